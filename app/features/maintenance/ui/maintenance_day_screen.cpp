#include "app/features/maintenance/ui/maintenance_day_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/ui/workday/day_navigator.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/housekeeping/data/housekeeping_providers.h"
#include "app/features/maintenance/data/maintenance_providers.h"
#include "app/features/maintenance/logic/day_groups.h"
#include "app/features/maintenance/ui/handyman_today_screen.h"
#include "app/features/maintenance/ui/maintenance_job_screen.h"
#include "app/features/maintenance/ui/maintenance_calendar_screen.h"
#include "app/features/maintenance/ui/widgets/new_job_flow.h"
#include "app/features/work_moves/data/moved_away.h"
#include "app/core/ui/prompts/past_date_sheet.h"
#include "app/features/housekeeping/ui/widgets/month_pieces.h"
#include "app/features/maintenance/ui/unfinished_jobs_screen.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/features/maintenance/ui/maintenance_view_bits.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QLocale>
#include <QPointer>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace L = FlatWorkLook;

namespace mv = maintenance_views;

MaintenanceDayScreen::MaintenanceDayScreen(pobi::ProviderContainer& providers, std::optional<QDate> day, QWidget* parent)
    : QWidget(parent), providers_(providers), day_(day) {
  setObjectName(QStringLiteral("maintenance-day"));
  const AppLocalizations& t = uiTexts(this);
  const mv::DayPage frame = mv::buildDayPage(this, t.jobsChooseOne());
  header_ = frame.header;
  column_ = frame.column;
  navigator_ = new DayNavigator({.day = QDate::currentDate(), .today = QDate::currentDate(),
                                 .step = [this](int d) { shift(d); }, .refresh = {}, .latest = QDate::currentDate().addDays(90)});
  navigator_->setObjectName(QStringLiteral("maintenance-day-nav"));
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(navigator_, 1);
  auto* door = new MonthDoor(t.tileMaintenance(), [this] { return new MaintenanceCalendarScreen(providers_); });
  door->setObjectName(QStringLiteral("maintenance-month-door"));
  top->addWidget(door, 0, Qt::AlignVCenter);
  header_->addLayout(top);
  auto* add = new InkPillButton({.glyph = LumoGlyph::plus, .label = t.maintAssignJob(), .onTap = [this] { newJob(); }});
  add->setObjectName(QStringLiteral("maintenance-new-job"));
  column_->addWidget(add);
  column_->addWidget(new UnfinishedJobsCard(providers_));
  stateSlot_ = new mv::StateSlot;
  column_->addWidget(stateSlot_);
  groups_ = new QWidget;
  auto* g = new QVBoxLayout(groups_);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(L::kListGap);
  column_->addWidget(groups_);
  column_->addStretch(1);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void MaintenanceDayScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  TopReserve::applyTo(header_, this, 12);
}

void MaintenanceDayScreen::shift(int delta) {
  if (!day_) return;
  day_ = day_->addDays(delta);
  watch_->rebuildNow();
}

void MaintenanceDayScreen::open(const QString& jobId) {
  QPointer<MaintenanceDayScreen> self = this;
  [](QPointer<MaintenanceDayScreen> self, QWidget* page, QString key) -> QCoro::Task<void> {
    auto pushing = pushDetail(self, page, key);
    co_await std::move(pushing);
    if (self) invalidateMaintenance(self);
  }(self, new MaintenanceJobScreen(providers_, jobId), jobId);
}

void MaintenanceDayScreen::newJob() {
  if (!day_) return;
  [](QPointer<MaintenanceDayScreen> self, pobi::ProviderContainer* providers, QDate day) -> QCoro::Task<void> {
    const auto today = providers->read(orgTodayProvider);
    const bool go = co_await confirmPastDate(self, day, today.hasValue() ? std::optional(today.value()) : std::nullopt);
    if (!go || !self) co_return;
    co_await showNewJobFlow(self, *providers, day);
  }(this, &providers_, *day_);
}

void MaintenanceDayScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto today = w.watch(orgTodayProvider);
  if (!day_ && !today.hasValue()) {
    stateSlot_->showState(new SkeletonList(3, 96, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  if (!day_) day_ = today.value();
  const QDate todayDate = today.hasValue() ? today.value() : *day_;
  navigator_->setOptions({.day = *day_, .today = todayDate, .step = [this](int d) { shift(d); },
                          .refresh = [this] { providers_.invalidate(maintenanceDayProvider(*day_)); },
                          .latest = todayDate.addDays(90)});
  const auto jobs = w.watch(maintenanceDayProvider(*day_));
  const ProfilesById names = orgProfilesNow(w);
  if (!jobs.hasValue()) {
    groups_->hide();
    if (jobs.hasError())
      stateSlot_->showState(new AppErrorState(t.maintDayLoadFailed(), [this] { providers_.invalidate(maintenanceDayProvider(*day_)); }, jobs.error()),
                QStringLiteral("error"));
    else stateSlot_->showState(new SkeletonList(3, 96, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  if (jobs.value().isEmpty()) {
    groups_->hide();
    auto* nothing = new AppEmptyState(t.maintNothingBookedTitle(), t.maintNothingBookedBody(), LumoGlyph::wrenchSoft);
    nothing->setObjectName(QStringLiteral("maintenance-day-nothing"));
    stateSlot_->showState(nothing, QStringLiteral("nothing"));
    return;
  }
  stateSlot_->showState(nullptr, QString());
  groups_->show();
  // Jobs moved to tasks during this sign-in are gone before the day reads again.
  const QSet<QString> gone = w.watch(movedAwayProvider);
  QList<MaintenanceJob> shown;
  for (const MaintenanceJob& j : jobs.value())
    if (!gone.contains(j.id)) shown << j;
  const QList<HandymanDay> days = groupJobsByHandyman(
      shown, [&](const QString& id) { return personName(names.find(id), t.commonSomeone()); },
      t.maintUnassigned());
  QString key;
  for (const HandymanDay& d : days) {
    key += d.name + QLatin1Char(':');
    for (const MaintenanceJob& j : d.jobs)
      key += j.id + QString::number(int(j.progress)) + QString::number(j.tickedCount()) + QString::number(j.issueCount()) +
             (j.pausedAt ? QStringLiteral("p") : QString()) + QString::number(j.needsAttention()) + QLatin1Char(',');
  }
  if (key == shownKey_) return;
  shownKey_ = key;
  mv::clearRows(groups_->layout());
  for (const HandymanDay& d : days) {
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("maintenance-group-") + d.id.value_or(QStringLiteral("none")));
    auto* col = new QVBoxLayout(group);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    int finished = 0;
    for (const MaintenanceJob& j : d.jobs) finished += j.progress == JobProgress::finished;
    col->addWidget(new SectionLabel(d.name, t.progressDoneSlash(finished, int(d.jobs.size()))));
    for (const MaintenanceJob& j : d.jobs) {
      const QString id = j.id;
      auto* card = new MyJobCard(j, [this, id] { open(id); });
      col->addWidget(new SelectedRowMark(j.id, card, true, L::kCardRadius));
    }
    groups_->layout()->addWidget(group);
  }
}

}  // namespace app
