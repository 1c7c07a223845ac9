/*
 * Draws one month of cleaning days and, under it, the count of unfinished flats. A watch scope
 * runs the screen's render, which reads the month's summaries and the organisation's today and
 * builds a whole new body in place of the old one; moving to another month changes the stored date
 * and renders again. Opening a day or the unfinished list waits for the pushed page to close and
 * then invalidates the data it may have changed, which brings the watchers back to render. The
 * unfinished card has a watch scope of its own, so its loading or failure leaves the month alone.
 */
#include "app/features/housekeeping/ui/screens/admin_calendar_screen.h"

#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/logic/day_plan.h"
#include "app/core/widgets/housekeeping/widgets/month_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/plan_look.h"
#include "app/core/ui/behaviour/shown_when_placed.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/beside_or_under.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/housekeeping/ui/screens/admin_day_builder_screen.h"
#include "app/features/housekeeping/ui/screens/admin_flats_screen.h"
#include "app/features/housekeeping/ui/screens/unfinished_flats_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace P = PlanLook;

namespace {

// Loading and failure share this height, so the card below does not move when one turns into the
// other.
constexpr int kStateBox = 415;

// A bar of the legend's colour and its word.
QWidget* legendKey(const QColor& color, const QString& label) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* bar = new QWidget;
  bar->setFixedSize(int(P::kLegendBar), int(P::kBarHeight));
  paintBehind(bar, [color](QPainter& p, QWidget& b) { fillRounded(p, QRectF(b.rect()), P::kBarRadius, color); });
  row->addWidget(bar, 0, Qt::AlignVCenter);
  auto* text = new StyledText(label, [] { return AppType::bodySmall(); });
  text->setNoWrap(true);
  row->addWidget(text);
  return w;
}

// takeAt hands the layout item over, so it is deleted here; its widget is hidden at once because
// deleteLater leaves it standing until the event loop runs again.
void dropCardRows(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
}

QCoro::Task<void> openDayThenRefresh(QPointer<AdminCalendarScreen> screen, pobi::ProviderContainer* providers,
                                     QDate day, QDate month) {
  // The month comes in by value, so the one shown at the tap is read again even if the screen has
  // moved on, and the container is a plain pointer because the screen may be gone when the page
  // closes.
  auto opening = pushDayBuilder(screen, day);
  co_await std::move(opening);
  // What was planned shows on the month, also when the calendar closed meanwhile.
  providers->invalidate(monthSummariesProvider(month));
}

QCoro::Task<void> openUnfinished(QPointer<QWidget> from, pobi::ProviderContainer* providers) {
  auto opening = pushPage(from, new UnfinishedFlatsScreen(*providers), &AppLocalizations::unfinishedNotCleanedTitle);
  co_await std::move(opening);
  providers->invalidate(unfinishedPastFlatsProvider);
}

}  // namespace

AdminCalendarScreen::AdminCalendarScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("admin-calendar"));
  const QDate today = OrgClock::today();
  // The stored date is the first of its month: on 17 May 2025 it becomes 1 May 2025.
  month_ = QDate(today.year(), today.month(), 1);
  QWidget* column = ShellPages::scrolledColumn(this, QStringLiteral("calendar-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(16, 12, 16, 24);
  column_->setSpacing(P::kListGap);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// The title row's one action: the way into the flats setup.
std::vector<QWidget*> AdminCalendarScreen::titleActions() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<AdminCalendarScreen> self(this);
  auto* inventory = new ActionPill(
      t.calCleaningSettings(),
      [self] {
        if (!self) return;
        [[maybe_unused]] auto opening = pushPage(self, new AdminFlatsScreen(self->providers_), &AppLocalizations::calFlatsAndChecklist);
      },
      LumoGlyph::houseFlats, true);
  inventory->setObjectName(QStringLiteral("calendar-inventory"));
  return {inventory};
}

void AdminCalendarScreen::shiftMonth(int delta) {
  // The app:: prefix is needed, as the plain name would find this member function. The month is
  // part of the provider's key, so the rebuild watches another month's summaries.
  month_ = app::shiftMonth(month_, delta);
  watch_->rebuildNow();
}

void AdminCalendarScreen::openDay(const QDate& day) {
  [[maybe_unused]] auto opening = openDayThenRefresh(this, &providers_, day, month_);
}

void AdminCalendarScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto summaries = w.watch(monthSummariesProvider(month_));
  const auto todayValue = w.watch(orgTodayProvider);
  // Until the watched date has arrived, the organisation clock's own answer marks today.
  const QDate today = todayValue.hasValue() ? todayValue.value() : OrgClock::today();

  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(P::kListGap);
  l->addWidget(new MonthHeader(month_, [this] { shiftMonth(-1); }, [this] { shiftMonth(1); }));
  if (summaries.hasValue()) {
    const DayCounts counts = summaries.value();
    l->addWidget(new MonthGrid({.statFor = [counts, today](const QDate& d) { return cleaningStatOf(counts.value(d), d, today); },
                                .days = monthGridDates(month_),
                                .month = month_,
                                .today = today,
                                .onTapDay = [this](const QDate& d) { openDay(d); }}));
    const std::optional<DaySummary> now = counts.value(today);
    // The legend needs an entry for today with at least one place: 5 flats and 2 waiting show as
    // 7, while 0 and 0 show no legend.
    if (now && now->flats + now->waiting > 0) {
      auto* keys = new QWidget;
      auto* kr = new QHBoxLayout(keys);
      kr->setContentsMargins(0, 0, 0, 0);
      kr->setSpacing(12);
      kr->addWidget(legendKey(P::brass(), t.calLegendCleaned()));
      kr->addWidget(legendKey(P::red(), t.calLegendNotAll()));
      kr->addStretch(1);
      auto* flats = new StyledText(t.calLegendFlats(now->flats + now->waiting, now->housekeepers),
                                   [] { return AppType::style(600, 13, AppTheme::colors().softInk); });
      flats->setNoWrap(true);
      auto* legend = new BesideOrUnder(flats, keys);
      legend->setObjectName(QStringLiteral("calendar-legend"));
      l->addWidget(legend);
    }
  } else {
    // The retry holds the month that failed by value and invalidates that one.
    QWidget* state = summaries.hasError()
                         ? static_cast<QWidget*>(new AppErrorState(
                               t.calendarLoadFailed(),
                               [this, m = month_] { providers_.invalidate(monthSummariesProvider(m)); },
                               summaries.error()))
                         : new SkeletonList(4, 64, AsyncLoadingShape::cards);
    state->setFixedHeight(kStateBox);
    l->addWidget(state);
  }
  l->addSpacing(4);
  l->addWidget(new UnfinishedFlatsCard(providers_));
  // The old body may hold the very button whose press led here, so it is taken out and hidden now
  // but deleted later.
  if (body_) column_->removeWidget(body_), body_->hide(), body_->deleteLater();
  body_ = body;
  column_->insertWidget(0, body_);
  // After the first insert the column counts 1 and gets its stretch; later renders take one body
  // out and put one in, so the count stays 2 and no second stretch is added.
  if (column_->count() == 1) column_->addStretch(1);
}

// ---- the unfinished card

UnfinishedFlatsCard::UnfinishedFlatsCard(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("unfinished-flats-card"));
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void UnfinishedFlatsCard::render() {
  // The watch comes before the early return, so an empty or failed read still brings this method
  // back when the list changes.
  const auto flats = watch_->watch(unfinishedPastFlatsProvider);
  dropCardRows(layout());
  shown_ = nullptr;
  if (!flats.hasValue() || flats.value().isEmpty()) {
    setShownWhenPlaced(this, false);
    return;
  }
  const AppLocalizations& t = uiTexts(this);
  QList<QDate> days;
  // One date goes in per flat, so three flats of the same day give that day three times.
  for (const UnfinishedFlat& f : flats.value()) days.append(f.workDay);
  shown_ = new MonthNotDoneCard(LumoGlyph::broom, t.unfinishedNotCleanedTitle(), notDoneLine(t, days),
                                [this] { [[maybe_unused]] auto opening = openUnfinished(this, &providers_); },
                                int(flats.value().size()));
  layout()->addWidget(shown_);
  setShownWhenPlaced(this, true);
}

}  // namespace app
