#include "app/features/timesheets/ui/admin_workers_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/money/money.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/features/shells/ui/shell_frame.h"
#include "app/features/timesheets/logic/pay_math.h"
#include "app/features/timesheets/ui/widgets/period_navigator.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

AdminWorkersScreen::AdminWorkersScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("admin-workers"));
  const AppLocalizations& t = uiTexts(this);
  // The organisation's current Monday-to-Sunday week, whatever day its weeks start on.
  start_ = startOfWeek(OrgClock::today(), 1);
  end_ = start_.addDays(6);
  auto* page = new QWidget;
  column_ = ShellFrame::scrolledColumn(page, QStringLiteral("workers-scroll"));
  auto* host = new DetailHost(page, LumoGlyph::receipt, t.peopleChooseOne());
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(host);
  columnLayout_ = new QVBoxLayout(column_);
  const QMargins pad = FootReserve::scrollPaddingOf(this);
  columnLayout_->setContentsMargins(16, 12, 16, pad.bottom());
  columnLayout_->setSpacing(12);
  QPointer<AdminWorkersScreen> self(this);
  navigator_ = new PeriodNavigator(start_, end_, [self](QDate s, QDate e) { if (self) self->setRange(s, e); });
  columnLayout_->addWidget(navigator_, 0, Qt::AlignHCenter);
  search_ = new GlassSearchField({.hint = t.peopleSearch(),
                                  .onChanged = [self](const QString& text) { if (self) self->setQuery(text); },
                                  .fieldKey = QStringLiteral("workers-search"),
                                  .onPage = true});
  columnLayout_->addWidget(search_);
  columnLayout_->addWidget(new GlassSectionLabel(t.reportPeople()));
  body_ = new QWidget;
  auto* bodyBox = new QVBoxLayout(body_);
  bodyBox->setContentsMargins(0, 0, 0, 0);
  bodyBox->setSpacing(10);
  columnLayout_->addWidget(body_, 1);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void AdminWorkersScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  TopReserve::applyTo(columnLayout_, this, 8);
}

void AdminWorkersScreen::setRange(QDate start, QDate end) {
  start_ = start;
  end_ = end;
  navigator_->setRange(start, end);
  watch_->rebuildNow();
}

void AdminWorkersScreen::setQuery(const QString& text) {
  query_ = text.trimmed().toLower();
  watch_->rebuildNow();
}

QList<WorkerPeriodTotal> AdminWorkersScreen::rowsFor(const QList<WorkerPeriodTotal>& rows,
                                                     std::optional<bool> viewerIsAdmin, const QString& query) {
  QList<WorkerPeriodTotal> out;
  for (const WorkerPeriodTotal& r : rows) {
    if (viewerIsAdmin && !*viewerIsAdmin && r.profile.role() != AppRole::worker) continue;
    if (!query.isEmpty() && !r.profile.name().value_or(QStringLiteral("Unnamed")).toLower().contains(query)) continue;
    out.append(r);
  }
  return out;
}

QWidget* AdminWorkersScreen::row(const WorkerPeriodTotal& total, bool money) {
  const AppLocalizations& t = uiTexts(this);
  QStringList parts{formatMinutesClock(total.minutes)};
  if (money) parts << (total.payPence ? formatMoney(*total.payPence) : QStringLiteral("—"));
  const Profile who = total.profile;
  QPointer<AdminWorkersScreen> self(this);
  auto* r = new FrameRow({.title = who.displayName(t.tsWorkerFallback()),
                          .line = parts.join(QStringLiteral(" · ")),
                          .leading = new PersonAvatar({.profile = who, .radius = 20, .container = &container_}),
                          .trailing = new FrameRowChevron,
                          .onTap =
                              [self, who] {
                                if (!self) return;
                                auto* screen = new WorkerTimesheetScreen(
                                    self->container_, who,
                                    {.standalone = true, .initialStart = self->start_, .initialEnd = self->end_});
                                (void)pushDetail(self->column_, screen, who.id());
                              },
                          .key = QStringLiteral("worker-row-") + who.id()});
  return r;
}

void AdminWorkersScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto summary = watch_->watch(orgPeriodSummaryProvider(DateRange{start_, end_}));
  const auto viewer = watch_->watch(profileProvider);
  std::optional<bool> admin;
  if (const ProfileValue* v = viewer.valueOrNull()) admin = *v && (*v)->role() == AppRole::admin;
  auto* box = static_cast<QVBoxLayout*>(body_->layout());
  while (QLayoutItem* item = box->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  shown_.clear();
  const OrgPeriodSummary* loaded = summary.valueOrNull();
  if (!loaded && summary.hasError()) {
    QPointer<AdminWorkersScreen> self(this);
    box->addWidget(new AppErrorState(t.peopleLoadFailed(), [self] {
      if (!self) return;
      self->container_.invalidate(orgRosterProvider);
      self->container_.invalidate(orgMembersProvider);
      self->container_.invalidate(orgPeriodSummaryProvider);
    }, summary.error()));
    return;
  }
  if (!loaded) {
    box->addWidget(new SkeletonList(5, 76, AsyncLoadingShape::rows));
    return;
  }
  shown_ = rowsFor(loaded->rows, admin, query_);
  if (shown_.isEmpty()) {
    box->addWidget(query_.isEmpty()
                       ? new AppEmptyState(t.workersNoneTitle(), t.workersNoneBody(), LumoGlyph::peopleGroup)
                       : new AppEmptyState(t.peopleNoMatchTitle(search_->text().trimmed()), t.peopleNoMatchBody(),
                                           LumoGlyph::search));
    return;
  }
  std::vector<QWidget*> rows;
  for (const WorkerPeriodTotal& total : shown_) rows.push_back(row(total, admin.value_or(false)));
  box->addWidget(new FrameListCard({.rows = rows}));
  box->addStretch(1);
}

}  // namespace app
