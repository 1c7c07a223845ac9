/*
 * Shows today's shifts as one card per calendar day and keeps the totals of running days current.
 * A change in todayShiftsProvider reaches render(), which hands the value to the AsyncView
 * together with build() as the maker of the page. build() creates a whole new page and notes each
 * day's total label in totals_ with the data behind it. syncTicking() then arms a timer for the
 * next full minute, and each tick rewrites the running totals and arms the next one. Showing the
 * screen catches up and starts the ticking again; hiding it stops it.
 */
#include "app/features/timeclock/ui/worker_today_shifts_screen.h"

#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

using namespace std::chrono;

std::chrono::microseconds ShiftDay::total(const pobi::Instant& now) const {
  microseconds sum{0};
  for (const Shift& s : shifts) sum += s.activeElapsed(s.clockOutAt() ? *s.clockOutAt() : now);
  return sum;
}

bool ShiftDay::running() const {
  return std::any_of(shifts.begin(), shifts.end(), [](const Shift& s) { return s.isActive(); });
}

QList<ShiftDay> groupShiftsByDay(const QList<Shift>& shifts) {
  QList<ShiftDay> days;
  for (const Shift& s : shifts) {
    // The day is that of the clock-in in the shift's own zone, so a shift that runs past midnight
    // stays whole under the day it began on.
    const QDate date = OrgClock::inZone(s.clockInAt(), s.tz()).date();
    // Only the last group is compared. Dates in the order 4th, 5th, 4th make three groups, with
    // the 4th twice, so a caller that wants one card per date must pass the shifts sorted.
    if (!days.isEmpty() && days.last().date == date)
      days.last().shifts << s;
    else
      days << ShiftDay{date, {s}};
  }
  return days;
}

QString dayTotalText(const AppLocalizations& texts, microseconds total) {
  // Whole minutes are cut only after the shifts are summed: two of 30 min 40 s make 61 min 20 s
  // and count as 61 minutes, where cutting each one first would give 60.
  return formatDuration(texts, duration_cast<minutes>(total).count(), /*compact=*/true);
}

namespace {

class Dot : public QWidget {
 public:
  explicit Dot(QColor color) : color_(color) { setFixedSize(8, 14); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    // The circle fills only the lower 8 of the widget's 14 pixels, which sets it beside the first
    // text line although the row aligns the dot to the top.
    p.drawEllipse(QRectF(0, 6, 8, 8));
  }

 private:
  QColor color_;
};

// The row comes back without a parent, so the caller has to put it in a layout or it leaks. `key`
// names the row, and its time and place labels get the same name with a suffix, so keys must
// differ between shifts and between in and out.
QWidget* punchLine(const QString& label, const std::optional<WallTime>& time, const QString& zone,
                   const std::optional<QString>& place, QColor dot, const QString& key) {
  auto* row = new QWidget;
  row->setObjectName(key);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  h->addWidget(new Dot(dot), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  auto* name = new StyledText(label, [] { return AppType::style(600, 13, AppTheme::colors().muted); });
  // The same fixed width in both rows lines up the in and out times, however long the translated
  // labels are.
  name->setFixedWidth(30);
  name->setShrinkToFit(true);
  top->addWidget(name);
  // Without a time the dash stands alone, with no zone after it.
  const QString text = time ? formatWallSkeleton(*time, QStringLiteral("jm"), AppLocalizations::of().localeName()) +
                                  QLatin1Char(' ') + zone
                            : QStringLiteral("—");
  auto* at = new StyledText(text, [] { return AppType::numeric(); });
  at->setObjectName(key + QStringLiteral("-time"));
  top->addWidget(at, 1);
  col->addLayout(top);
  if (place && !place->isEmpty()) {
    auto* where = new StyledText(*place, [] { return AppType::style(400, 13, AppTheme::colors().muted, 1.35); });
    where->setObjectName(key + QStringLiteral("-place"));
    where->setMaxLines(2);
    where->setContentsMargins(30, 0, 0, 0);
    col->addWidget(where);
  }
  h->addLayout(col, 1);
  return row;
}

QColor darkGold() { return AppTheme::colors().deepBrass; }

}  // namespace

WorkerTodayShiftsScreen::WorkerTodayShiftsScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("worker-today-shifts"));
  view_ = new AsyncView([this] { reload(); }, &AppLocalizations::todayShiftsLoadFailed, 3, AsyncLoadingShape::cards);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(view_);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // render() uses both view_ and watch_, so the first build has to wait until both are set.
  watch_->rebuildNow();
}

void WorkerTodayShiftsScreen::reload() { container_.invalidate(todayShiftsProvider); }

void WorkerTodayShiftsScreen::render() {
  view_->setValue<QList<Shift>>(watch_->watch(todayShiftsProvider),
                                [this](const QList<Shift>& shifts) { return build(shifts); });
}

pobi::Instant WorkerTodayShiftsScreen::now() const {
  return pobi::Instant::fromEpochMicros(container_.clock().nowMs() * 1000);
}

void WorkerTodayShiftsScreen::refreshTotals() {
  const AppLocalizations& t = AppLocalizations::of(this);
  const pobi::Instant at = now();
  // A label whose page has been deleted reads as null through its QPointer and is skipped. Days
  // without a running shift keep the text they were built with.
  for (const auto& [label, day] : totals_)
    if (label && day.running()) label->setText(dayTotalText(t, day.total(at)));
}

// One timer, at each minute, only while a running day's total is on screen.
void WorkerTodayShiftsScreen::syncTicking() {
  const bool running = std::any_of(totals_.begin(), totals_.end(), [](const auto& e) { return e.first && e.second.running(); });
  // Ends the chain of ticks when no running total is left or the screen is hidden; showEvent()
  // starts it again.
  if (!running || !isVisible()) {
    tick_.cancel();
    return;
  }
  if (tick_.isActive()) return;
  // The wait runs to the next full minute of the clock: at 125,000 ms it is 60,000 - 5,000 =
  // 55,000 ms. Exactly on a minute it is 60,000, never 0, so a tick can't fire again at once.
  tick_.start(container_.clock(), 60'000 - container_.clock().nowMs() % 60'000, [this] {
    refreshTotals();
    syncTicking();
  });
}

void WorkerTodayShiftsScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The totals stood still while the screen was hidden, so they are rewritten now and not only at
  // the next minute.
  refreshTotals();
  syncTicking();
}

void WorkerTodayShiftsScreen::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  tick_.cancel();
}

QWidget* WorkerTodayShiftsScreen::build(const QList<Shift>& shifts) {
  const AppLocalizations& t = AppLocalizations::of(this);
  // The old entries belong to the page being replaced. They go before new labels are added, and
  // the pending tick with them, so that syncTicking() below decides from the new shifts alone.
  totals_.clear();
  tick_.cancel();
  auto* page = new QWidget;
  auto* column = ShellPages::scrolledColumn(page, QStringLiteral("today-shifts-scroll"));
  auto* c = new QVBoxLayout(column);
  c->setContentsMargins(withFoot(this, QMargins(16, 16, 16, 32)));
  c->setSpacing(12);
  if (shifts.isEmpty()) {
    c->addSpacing(80);
    c->addWidget(new AppEmptyState(t.todayNothingTitle(), t.todayNothingBody(), LumoGlyph::clockPlain));
  }
  const QString locale = t.localeName();
  for (const ShiftDay& day : groupShiftsByDay(shifts)) {
    auto* section = new QWidget;
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(new StyledText(formatWallPattern(WallTime(day.date), QStringLiteral("EEEE d MMMM"), locale),
                                   [] { return AppType::titleSmall(); }),
                    1);
    auto* total = new StyledText(dayTotalText(t, day.total(now())), [] { return AppType::numeric().withColor(darkGold()); });
    total->setObjectName(QStringLiteral("today-day-total"));
    // The day is copied along with its label, so a tick can work out the total again without
    // reading the provider.
    totals_.emplace_back(total, day);
    head->addWidget(total);
    v->addLayout(head);
    v->addSpacing(4);
    for (const Shift& s : day.shifts) {
      const QString zone = OrgClock::zoneLabel(s.tz());
      // A skipped location takes precedence over any address the shift holds. With neither,
      // punchLine() leaves the place out.
      v->addWidget(punchLine(t.punchIn(), OrgClock::inZone(s.clockInAt(), s.tz()), zone,
                             s.locationSkipped() ? std::optional(t.shiftNoLocation()) : s.clockInAddress(),
                             AppTheme::colors().confirmGreen, QStringLiteral("today-in-") + s.id()));
      if (s.isActive()) {
        auto* still = new StyledText(t.stillOnTheClock(), [] { return AppType::style(600, 13, darkGold()); });
        still->setObjectName(QStringLiteral("today-still-") + s.id());
        still->setContentsMargins(22, 0, 0, 0);
        v->addWidget(still);
      } else {
        // A shift that is not active but has no clock-out time still gets its row, with the dash
        // for the time.
        const std::optional<WallTime> out =
            s.clockOutAt() ? std::optional(OrgClock::inZone(*s.clockOutAt(), s.tz())) : std::nullopt;
        v->addWidget(punchLine(t.punchOut(), out, zone, s.clockOutAddress(), AppTheme::colors().danger,
                               QStringLiteral("today-out-") + s.id()));
      }
      v->addSpacing(4);
    }
    c->addWidget(new SectionCard(section));
  }
  c->addStretch(1);
  // Must follow the loop, which fills totals_. Before the screen is first shown isVisible() is
  // false and nothing is armed; showEvent() does it then.
  syncTicking();
  return page;
}

}  // namespace app
