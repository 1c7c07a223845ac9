/*
 * Shows one month as rows of seven day cells with dots for the planned shifts, either to browse
 * days or to pick one. Each run of render reads the profile and the weeks' shifts through the
 * watch scope, sorts the shifts by day into byDay_ and rebuilds the whole page. Changed data or a
 * month step leads to another run. A tap closes the page with the day or opens a sheet of that
 * day's shifts, using the byDay_ and zone_ of the latest run.
 */
#include "app/features/scheduling/ui/schedule_month_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/schedule_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace L = ScheduleLook;

namespace {

QColor dark() { return QColor(0x1A, 0x1A, 0x18); }
QColor grey() { return QColor(0x70, 0x70, 0x6A); }
QColor todayFill() { return QColor(0xEF, 0xE6, 0xD9); }
QColor draftOchre() { return QColor(0xB3, 0x7A, 0x18); }
QColor shiftBrown() { return QColor(0x8F, 0x63, 0x29); }

// Falls back to brown whenever the palette yields no colour. monthDayDots asks for it only on
// published shifts, showDay on every shift.
QColor labelColour(const PlannedShift& s) { return L::paletteColour(s.colour).value_or(shiftBrown()); }

constexpr int kCellHeight = 56;
constexpr int kDot = 6;

class MonthCell : public QWidget {
 public:
  MonthCell(QDate day, bool inMonth, bool today, MonthDayDots dots)
      : day_(day), inMonth_(inMonth), today_(today), dots_(std::move(dots)) {
    setFixedHeight(kCellHeight);
    setMinimumWidth(30);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    fillRounded(p, r, 12, today_ ? todayFill() : AppTheme::colors().surface);
    const TextStyle s = AppType::style(today_ ? 600 : 400, 15, inMonth_ ? dark() : grey());
    // Inside the 56 high cell the number takes 10 to 32 and the dots 37 to 43, so a change to one
    // offset has to leave room for the other.
    drawText(p, QRectF(r.left(), r.top() + 9, r.width(), 22), s, QString::number(day_.day()),
             {.align = Qt::AlignHCenter | Qt::AlignVCenter, .maxLines = 1, .wrap = false});
    if (dots_.dots.isEmpty()) return;
    const TextStyle moreStyle = AppType::style(500, 10, grey());
    const QString more = dots_.more > 0 ? QStringLiteral("+%1").arg(dots_.more) : QString();
    const double moreWidth = more.isEmpty() ? 0 : textWidth(moreStyle, more) + 2;
    // Three dots without a count take 3 * 6 + 2 * 3 = 24, so the first starts 12 left of the
    // centre. A count widens the group, which then moves left to stay centred as a whole.
    const double width = dots_.dots.size() * kDot + (dots_.dots.size() - 1) * 3 + moreWidth;
    double x = r.center().x() - width / 2;
    const double y = r.top() + 36;
    p.setPen(Qt::NoPen);
    for (const QColor& c : dots_.dots) {
      p.setBrush(c);
      p.drawEllipse(QRectF(x, y, kDot, kDot));
      // After the last dot x already stands 3 past its edge, so the count, drawn from x - 1,
      // begins 2 after the dot. Its box from y - 4, 14 high, has the same middle as the dots.
      x += kDot + 3;
    }
    if (!more.isEmpty())
      drawText(p, QRectF(x - 1, y - 4, moreWidth + 2, 14), moreStyle, more,
               {.align = Qt::AlignLeft | Qt::AlignVCenter, .maxLines = 1, .wrap = false});
  }

 private:
  QDate day_;
  bool inMonth_;
  bool today_;
  MonthDayDots dots_;
};

// The button is 36 square around a glyph of 22, so the area that takes the tap is larger than the
// drawing. The key becomes the object name.
QWidget* chevron(LumoGlyph glyph, const QString& key, std::function<void()> onTap) {
  auto* icon = new LumoIcon(glyph, 22, AppTheme::colors().ink);
  icon->setFixedSize(36, 36);
  auto* press = new PressFeedback(icon, PressKind::pill);
  press->setObjectName(key);
  press->setFixedSize(36, 36);
  press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

// Takes the first three shifts in the order given and counts the rest: five shifts give three dots
// and a "+2". An unpublished shift is ochre whatever its label colour, so drafts stand out.
MonthDayDots monthDayDots(const QList<PlannedShift>& shifts) {
  MonthDayDots out;
  for (const PlannedShift& s : shifts) {
    if (out.dots.size() == 3) break;
    out.dots << (s.publishedAt ? labelColour(s) : draftOchre());
  }
  out.more = std::max(0, int(shifts.size()) - 3);
  return out;
}

// Gives the Monday of each week that touches the month. September 2026 starts on a Tuesday, so the
// list runs from 31 August to 28 September, five weeks. A February of 28 days that starts on a
// Monday gives only four.
QList<QDate> monthWeekStarts(QDate month) {
  const QDate first(month.year(), month.month(), 1);
  const QDate last = first.addMonths(1).addDays(-1);
  QList<QDate> starts;
  for (QDate w = first.addDays(1 - first.dayOfWeek()); w <= last; w = w.addDays(7)) starts << w;
  return starts;
}

ScheduleMonthScreen::ScheduleMonthScreen(pobi::ProviderContainer& container, QDate initialDay, bool showDays,
                                         QWidget* parent)
    : QWidget(parent), container_(container), showDays_(showDays),
      month_(QDate(initialDay.year(), initialDay.month(), 1)) {
  setObjectName(QStringLiteral("schedule-month"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new PobiGlassAppBar({.title = &AppLocalizations::schedMonth}));
  auto* holder = new QWidget;
  page->addWidget(holder, 1);
  auto* column = ShellPages::scrolledColumn(holder, QStringLiteral("month-scroll"));
  body_ = new QVBoxLayout(column);
  body_->setContentsMargins(withFoot(this, QMargins(16, 8, 16, 24)));
  body_->setSpacing(10);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // The first run comes last because render writes into body_ and goes through watch_, so both
  // must be set by then.
  watch_->rebuildNow();
}

ScheduleMonthScreen::~ScheduleMonthScreen() = default;

// month_ is always the first of a month, so adding months never has to shorten the day, as going
// from 31 January to February would. The scope doesn't watch month_, so the rebuild is asked for
// here.
void ScheduleMonthScreen::stepMonth(int months) {
  month_ = month_.addMonths(months);
  watch_->rebuildNow();
}

// The watches are made anew in each run, which ties the page to the weeks of the month now shown.
void ScheduleMonthScreen::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  const auto profile = w.watch(profileProvider);
  const ProfileValue* me = profile.valueOrNull();
  // The profile can be missing in two ways, not loaded yet or loaded without one, and both pass
  // null. As the profile is watched, its arrival brings another run with the proper zone.
  zone_ = viewerZoneOf(me && *me ? &**me : nullptr);
  const pobi::Instant now = pobi::Instant::fromEpochMicros(pobi::Clock::instance().nowMs() * 1000);
  // Today is taken in the same zone that sorts the shifts, so the highlighted cell and the dots
  // follow one calendar, not the device's.
  const QDate today = orgLocal(now, zone_).date();
  // One read per week window; a week still loading or failed shows no dots.
  byDay_.clear();
  // The windows are whole weeks, so the days of the neighbouring months at the grid's edges get
  // their dots too.
  const QList<QDate> weeks = monthWeekStarts(month_);
  for (const QDate& week : weeks) {
    const auto value = w.watch(weekScheduleProvider(week));
    if (const QList<PlannedShift>* list = value.valueOrNull())
      for (const PlannedShift& s : *list) byDay_[s.dayIn(zone_)] << s;
  }

  // A chevron's tap arrives here through stepMonth while that chevron is still handling it, so the
  // old widgets are hidden now and deleted later. Deleting them directly would destroy the chevron
  // during its own call.
  while (QLayoutItem* item = body_->takeAt(0)) {
    if (QWidget* v = item->widget()) {
      v->hide();
      v->deleteLater();
    }
    delete item;
  }
  auto* head = new QWidget;
  auto* hl = new QHBoxLayout(head);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->addWidget(chevron(LumoGlyph::chevronBack, QStringLiteral("month-prev"), [this] { stepMonth(-1); }));
  auto* title = new StyledText(formatWallPattern(WallTime(month_), QStringLiteral("MMMM yyyy"), locale),
                               [] { return AppType::style(600, 17, AppTheme::colors().ink); });
  title->setAlignment(Qt::AlignCenter);
  hl->addWidget(title, 1);
  hl->addWidget(chevron(LumoGlyph::chevronNext, QStringLiteral("month-next"), [this] { stepMonth(1); }));
  body_->addWidget(new SectionCard(head, std::nullopt, nullptr, {}, 10));

  auto* names = new QWidget;
  auto* nl = new QHBoxLayout(names);
  nl->setContentsMargins(0, 4, 0, 0);
  nl->setSpacing(4);
  // 7 September 2026 is a Monday, so the names run in the same Monday-first order as the cells
  // below.
  for (int i = 0; i < 7; ++i) {
    auto* name = new StyledText(formatWallPattern(WallTime(QDate(2026, 9, 7).addDays(i)), QStringLiteral("E"), locale),
                                [] { return AppType::style(500, 12, grey()); });
    name->setAlignment(Qt::AlignCenter);
    nl->addWidget(name, 1);
  }
  body_->addWidget(names);

  for (const QDate& week : weeks) {
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(4);
    for (int i = 0; i < 7; ++i) {
      const QDate day = week.addDays(i);
      // Comparing month numbers without the year is enough, because the grid reaches only into the
      // two neighbouring months. value gives an empty list for a day without shifts and adds
      // nothing to byDay_.
      auto* cell = new MonthCell(day, day.month() == month_.month(), day == today, monthDayDots(byDay_.value(day)));
      auto* press = new PressFeedback(cell, PressKind::card);
      // The month is part of the name because a day number can occur twice in a grid, such as 31
      // August above 31 of the month shown.
      press->setObjectName(QStringLiteral("month-day-%1-%2").arg(day.day()).arg(day.month()));
      press->setOnTap([this, day] { tapDay(day); });
      rl->addWidget(press, 1);
    }
    body_->addWidget(row);
  }
  body_->addStretch(1);
}

// When picking, the day is the page's result, which pickDayInMonth is waiting for. Otherwise the
// sheet opens and the task is dropped, as nothing here depends on its end.
void ScheduleMonthScreen::tapDay(QDate day) {
  if (!showDays_) {
    popSheet(this, QVariant(day));
    return;
  }
  [[maybe_unused]] auto opening = showDay(day, byDay_.value(day), zone_);
}

// The shifts and zone are taken by value and the rows are built once, so a render that refills
// byDay_ doesn't alter an open sheet. Everything that needs this screen happens before the wait,
// and nothing touches it afterwards.
QCoro::Task<void> ScheduleMonthScreen::showDay(QDate day, QList<PlannedShift> shifts, QString zone) {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  auto* content = new QWidget;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  v->addWidget(new GlassSheetHeader({.title = formatWallPattern(WallTime(day), QStringLiteral("EEEE d MMM"), locale),
                                     .closeKey = QStringLiteral("month-sheet-close")}));
  if (shifts.isEmpty()) {
    v->addWidget(new StyledText(t.schedNoShiftsThisDay(), [] { return AppType::style(400, 15, grey()); }));
  } else {
    std::vector<QWidget*> rows;
    for (const PlannedShift& s : shifts) {
      const QColor colour = labelColour(s);
      auto* tile = new QWidget;
      tile->setFixedSize(40, 40);
      // The colour is captured by value because the tile paints long after this pass of the loop
      // has ended.
      paintBehind(tile, [colour](QPainter& p, QWidget& self) {
        p.setRenderHint(QPainter::Antialiasing);
        fillRounded(p, QRectF(self.rect()), 12, AppTheme::alpha(colour, 0.16));
        LumoIcon::paint(p, QRectF(self.rect()), LumoGlyph::clockRound, colour, 20);
      });
      // Absent and empty texts are both left out, so the dot stands only between two real ones.
      // With neither, the row has no second line.
      QStringList line;
      if (s.title && !s.title->isEmpty()) line << *s.title;
      if (s.address && !s.address->isEmpty()) line << *s.address;
      rows.push_back(new FrameRow({.title = formatViewerRange(s.startsAt, s.endsAt, locale, zone, true),
                                   .line = line.isEmpty() ? std::nullopt : std::optional(line.join(QStringLiteral(" · "))),
                                   .leading = tile,
                                   .key = QStringLiteral("month-sheet-") + s.id}));
    }
    v->addWidget(new FrameListCard({.rows = rows}));
  }
  v->addStretch(1);
  auto opening = showLiquidGlassSheet<bool>(this, content);
  (void)co_await std::move(opening);
}

// Opens the month in its picking mode. No navigator around the context counts as no choice.
QCoro::Task<std::optional<QDate>> pickDayInMonth(QWidget* context, pobi::ProviderContainer& container,
                                                 QDate initialDay) {
  pobi::Navigator* nav = pobi::Navigator::maybeOf(context, true);
  if (!nav) co_return std::nullopt;
  auto pushing = nav->pushPage(new ScheduleMonthScreen(container, initialDay, false), QStringLiteral("schedule-month"));
  const pobi::RouteResult result = co_await std::move(pushing);
  // The page can close without any result or with a value that isn't a day, and both count as no
  // choice.
  if (!result || !result->canConvert<QDate>()) co_return std::nullopt;
  co_return result->toDate();
}

}  // namespace app
