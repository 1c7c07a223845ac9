/*
 * Shows one month of maintenance as a grid of day cells, with a row leading to the step template
 * above it and the unfinished jobs below. render reads the watched providers and builds a whole
 * new body each time, which then replaces the old one in the column. Changing the month sets
 * month_ and asks the watch scope for a rebuild. The counts last read are kept beside the month
 * they belong to, so a repeated reading of that month does not blank the grid. Opening a day ends
 * with the month's counts being invalidated, since jobs may have changed there.
 */
#include "app/features/maintenance/ui/maintenance_calendar_screen.h"

#include "app/core/domain/housekeeping/logic/day_summary.h"
#include "app/core/widgets/housekeeping/widgets/month_pieces.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/plan_look.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/maintenance/ui/maintenance_day_screen.h"
#include "app/features/maintenance/ui/maintenance_template_screen.h"
#include "app/features/maintenance/ui/unfinished_jobs_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace P = PlanLook;

namespace {

// One height for both the loading and the error state, so the card below does not move when one
// replaces the other.
constexpr int kStateBox = 415;

// Waits for the pushed day page and then has the month read again. The month is a copy taken at
// the tap, so paging to another month meanwhile does not change which one is refreshed. The last
// step uses the container and not the screen, so the container must outlive the page.
QCoro::Task<void> openDayThenRefresh(QPointer<MaintenanceCalendarScreen> screen, pobi::ProviderContainer* providers,
                                     QDate day, QDate month) {
  auto opening = pushPage(screen, new MaintenanceDayScreen(*providers, day), &AppLocalizations::tileMaintenance);
  co_await std::move(opening);
  providers->invalidate(maintenanceMonthProvider(month));
}

}  // namespace

// The painted body sits inside the press layer, which sits inside a plain outer widget. Callers
// name that outer widget, as render does, without touching the press layer. The press has the same
// corner radius as the painted card.
QWidget* monthRowCard(LumoGlyph glyph, const QString& title, const QString& line, std::function<void()> onTap) {
  auto* body = new QWidget;
  paintBehind(body, [](QPainter& p, QWidget& w) {
    fillRounded(p, QRectF(w.rect()), P::kCardRadius, AppTheme::colors().surface);
  });
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(16, 14, 12, 14);
  row->setSpacing(12);
  auto* well = new LumoIcon(glyph, 20, P::brass());
  well->setFixedSize(int(P::kWell), int(P::kWell));
  paintBehind(well, [](QPainter& p, QWidget& w) { fillRounded(p, QRectF(w.rect()), 12, P::brassWell()); });
  row->addWidget(well, 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(new StyledText(title, [] { return AppType::titleSmall(); }));
  auto* sub = new StyledText(line, [] { return AppType::bodySmall(); });
  sub->setObjectName(QStringLiteral("month-row-line"));
  words->addWidget(sub);
  row->addLayout(words, 1);
  row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 18, P::brass()), 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(body, PressKind::card);
  press->setBorderRadius(P::kCardRadius);
  press->setOnTap(std::move(onTap));
  press->setAccessibleName(title);
  auto* card = new QWidget;
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press);
  return card;
}

std::optional<MonthStat> maintenanceStatOf(const AppLocalizations& texts, int count, const QDate& day,
                                           const QDate& today, const QSet<QDate>& lateDays) {
  // A day without jobs gets no cell even if it is listed as late. With 3 jobs on 4 June and today
  // 6 June, the cell has progress 1.0; if 4 June is in lateDays it has progress 0.0 and is missed.
  // Today and later days get 0.0 and are not missed.
  if (count <= 0) return std::nullopt;
  const bool past = day < today;
  const bool late = past && lateDays.contains(day);
  return MonthStat{.count = count, .progress = past && !late ? 1.0 : 0.0, .missed = late,
                   .label = texts.maintJobCount(count)};
}

MaintenanceCalendarScreen::MaintenanceCalendarScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("maintenance-calendar"));
  const QDate today = OrgClock::today();
  // month_ is kept on the first of the month; it is also the key for the month's provider, so two
  // dates in one month must not lead to two readings.
  month_ = QDate(today.year(), today.month(), 1);
  QWidget* column = ShellPages::scrolledColumn(this, QStringLiteral("maintenance-calendar-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(20, 14, 20, 16);
  column_->setSpacing(P::kListGap);
  // render works through watch_ and column_, so both have to be set before the first rebuild is
  // asked for.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void MaintenanceCalendarScreen::shiftMonth(int delta) {
  // The qualifier is needed: inside the class, the plain name finds this member and hides the free
  // function.
  month_ = app::shiftMonth(month_, delta);
  watch_->rebuildNow();
}

void MaintenanceCalendarScreen::openDay(const QDate& day) {
  [[maybe_unused]] auto opening = openDayThenRefresh(this, &providers_, day, month_);
}

void MaintenanceCalendarScreen::openTemplate() {
  [[maybe_unused]] auto opening = pushPage(this, new MaintenanceTemplateScreen(providers_), &AppLocalizations::maintTemplateTitle);
}

void MaintenanceCalendarScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto counts = w.watch(maintenanceMonthProvider(month_));
  const auto todayValue = w.watch(orgTodayProvider);
  const QDate today = todayValue.hasValue() ? todayValue.value() : OrgClock::today();
  const auto steps = w.watch(maintenanceTemplateProvider);
  const auto unfinished = w.watch(unfinishedPastJobsProvider);
  // Several unfinished jobs on one day collapse into one entry. Until the list has been read the
  // set is empty, and past days with jobs are drawn as done.
  QSet<QDate> late;
  if (unfinished.hasValue())
    for (const UnfinishedJob& j : unfinished.value()) late.insert(j.workDate());

  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(P::kListGap);
  auto* settings = monthRowCard(LumoGlyph::taskLines, t.maintSettingsButton(),
                                steps.hasValue() ? t.maintChecklistRowLine(steps.value().size()) : QString(),
                                [this] { openTemplate(); });
  settings->setObjectName(QStringLiteral("maintenance-settings"));
  l->addWidget(settings);
  l->addWidget(new MonthHeader(month_, [this] { shiftMonth(-1); }, [this] { shiftMonth(1); }));
  // Three cases: a value replaces the kept counts; no value for the same month leaves them, so the
  // grid stays up while it reads again; no value for another month drops them, so June's numbers
  // cannot appear under July. An error shows the error state even if counts are kept.
  if (counts.hasValue()) {
    lastCounts_ = counts.value();
    lastMonth_ = month_;
  } else if (lastMonth_ != month_) {
    lastCounts_.reset();
  }
  if (counts.hasValue() || (lastCounts_ && !counts.hasError())) {
    const QHash<QDate, int> byDay = *lastCounts_;
    const AppLocalizations* texts = &t;
    // The grid may call this after render has returned, so the counts, today and the late days are
    // captured as copies. A date missing from the hash yields 0 and therefore no cell.
    l->addWidget(new MonthGrid(
        {.statFor = [byDay, today, late, texts](const QDate& d) {
           return maintenanceStatOf(*texts, byDay.value(d), d, today, late);
         },
         .days = monthGridDates(month_),
         .month = month_,
         .today = today,
         .onTapDay = [this](const QDate& d) { openDay(d); }}));
  } else {
    QWidget* state = counts.hasError()
                         ? static_cast<QWidget*>(new AppErrorState(
                               t.calendarLoadFailed(),
                               [this, m = month_] { providers_.invalidate(maintenanceMonthProvider(m)); },
                               counts.error()))
                         : new SkeletonList(4, 64, AsyncLoadingShape::cards);
    state->setFixedHeight(kStateBox);
    l->addWidget(state);
  }
  l->addSpacing(4);
  l->addWidget(new UnfinishedJobsCard(providers_));
  // The old body goes through deleteLater because render can be running from a press inside it,
  // such as the month arrows; deleting it at once would destroy a widget whose handler is still on
  // the stack.
  if (body_) column_->removeWidget(body_), body_->hide(), body_->deleteLater();
  body_ = body;
  column_->insertWidget(0, body_);
  // The count is 1 only on the first render. After that the stretch stays in the layout, so taking
  // out the old body leaves 1 item, the new one makes 2, and no second stretch is added.
  if (column_->count() == 1) column_->addStretch(1);
}

}  // namespace app
