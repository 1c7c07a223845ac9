/*
 * Paints the parts of a month calendar with QPainter and lets PressFeedback wrappers handle their
 * taps. MonthGrid asks statFor for each day once, while it is built, and gives the answer to a
 * Cell; monthBarOf turns that answer into a kind of bar when the cell paints. A resize picks the
 * narrow or the wide form, places each wrapper and passes the form on to its cell. Days, numbers
 * and today are fixed at construction, so a change in them needs a new grid. Right-to-left order
 * is worked out by hand in the painting code.
 */
#include "app/core/widgets/housekeeping/widgets/month_pieces.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/plan_look.h"
#include "app/core/time/day_key.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace P = PlanLook;

namespace {

// A glyph button with the pressed look, a tooltip and an accessible name.
QWidget* monthGlyphButton(LumoGlyph glyph, const QString& tip, std::function<void()> onTap, const QString& key,
                     QColor color, double size = 20) {
  auto* icon = new LumoIcon(glyph, size, color);
  // The box is 44 by 44 while the glyph keeps its own size, so the tap area is larger than the
  // drawing.
  icon->setFixedSize(44, 44);
  auto* press = new PressFeedback(icon, PressKind::pill);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  press->setToolTip(tip);
  // A glyph carries no text, so a screen reader gets the tooltip's words as the name.
  press->setAccessibleName(tip);
  setAccessibleRole(press, QAccessible::Button);
  return press;
}

// The text shrunk to fit the width on one line.
TextStyle fittedFigure(TextStyle style, const QString& text, double width) {
  const double w = textWidth(style, text);
  // The size is scaled by the ratio of room to text: size 14 with a text 28 wide in a room of 20
  // becomes 10. It stops at 6, where a long text can still be wider than the room. Text of no
  // width returns early, which also keeps the division away from zero.
  if (w <= width || w <= 0) return style;
  return AppType::style(style.weight, std::max(6.0, style.size * width / w), style.color);
}

}  // namespace

// ---- header

MonthHeader::MonthHeader(QDate month, std::function<void()> onPrevious, std::function<void()> onNext, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("month-header"));
  const AppLocalizations& t = uiTexts(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(monthGlyphButton(LumoGlyph::chevronBack, t.calPreviousMonth(), std::move(onPrevious),
                             QStringLiteral("month-prev"), AppTheme::colors().inkText));
  // The title is formatted once, in the locale of the texts, so showing another month takes a new
  // header.
  const QString title = formatWallPattern(WallTime(month), QStringLiteral("MMMM yyyy"), t.localeName());
  auto* label = new StyledText(title, [] { return AppType::titleSmall(); });
  label->setObjectName(QStringLiteral("month-label"));
  label->setAlignment(Qt::AlignCenter);
  label->setNoWrap(true);
  // The label takes all the stretch, which keeps the two buttons at the edges whatever the length
  // of the month's name.
  row->addWidget(label, 1);
  row->addWidget(monthGlyphButton(LumoGlyph::chevronNext, t.calNextMonth(), std::move(onNext), QStringLiteral("month-next"),
                             AppTheme::colors().inkText));
  setFixedHeight(int(P::kHeaderHeight) + 2);
}

// The height repeats the fixed height set in the constructor; change the two together.
QSize MonthHeader::sizeHint() const { return {320, int(P::kHeaderHeight) + 2}; }

void MonthHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A stroke of width 1 is centred on its path, so the half-unit inset keeps the whole line inside
  // the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, P::kCellRadius, AppTheme::colors().surface);
  strokeRounded(p, box, P::kCellRadius, P::cellBorder(), 1);
}

// ---- grid

MonthBar monthBarOf(bool isPast, const MonthStat& stat) {
  // The order of the tests decides: a missed past day stays missed even at progress 1. A day that
  // is not past, today included, is ahead whatever its numbers say. What remains is a past day
  // that is neither, such as one at progress 0.4, which is behind.
  if (isPast && stat.missed) return MonthBar::missed;
  if (isPast && stat.progress >= 1) return MonthBar::done;
  if (!isPast) return MonthBar::ahead;
  return MonthBar::behind;
}

// Paints one day from values fixed at construction; only the narrow form can change later. It
// handles no tap itself: MonthGrid wraps it in a PressFeedback that does, and copies the
// accessible name onto the wrapper.
class MonthGrid::Cell : public QWidget {
 public:
  Cell(QDate date, bool inMonth, bool isToday, bool isPast, std::optional<MonthStat> stat)
      : date_(date), inMonth_(inMonth), isToday_(isToday), isPast_(isPast), stat_(std::move(stat)) {
    const QString key = MonthGrid::dayKey(date);
    setObjectName((inMonth ? QStringLiteral("month-cell-") : QStringLiteral("month-dashed-")) + key);
    QString name = QLocale().toString(date, QLocale::LongFormat);
    // The numbers join the spoken date only when no label stands in for them, the same choice
    // paintNumbers makes.
    if (stat_ && !stat_->label)
      name += QStringLiteral(", ") + QString::number(stat_->count) + QStringLiteral(" · ") + QString::number(stat_->people);
    setAccessibleName(name);
  }
  void setNarrow(bool narrow) {
    narrow_ = narrow;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (inMonth_) {
      fillRounded(p, box, P::kCellRadius, AppTheme::colors().surface);
      strokeRounded(p, box, P::kCellRadius, isToday_ ? P::todayInk() : P::cellBorder(),
                    isToday_ ? P::kTodayBorder : 1.0);
    } else {
      QPainterPath outline;
      outline.addRoundedRect(box, P::kCellRadius, P::kCellRadius);
      QPen pen(P::dashed(), 1.0);
      pen.setDashPattern({P::kDash, P::kDash});
      p.setPen(pen);
      p.drawPath(outline);
    }
    const QRectF inner = QRectF(rect()).adjusted(5, 6, -5, -6);
    const QString day = QString::number(date_.day());
    if (isToday_) {
      // The disc starts at the inner top, and the plain figure of other days gets a row of the
      // same height, so the numbers below begin at one level in both cases.
      const QRectF disc(inner.center().x() - P::kTodayDisc / 2, inner.top(), P::kTodayDisc, P::kTodayDisc);
      p.setPen(Qt::NoPen);
      p.setBrush(P::todayInk());
      p.drawEllipse(disc);
      drawText(p, disc, AppType::style(700, 12, P::todayFigure()), day, {.align = Qt::AlignCenter, .wrap = false});
    } else {
      const TextStyle style = AppType::style(600, 14, inMonth_ ? P::dayInk() : P::dayOutside());
      drawText(p, QRectF(inner.left(), inner.top(), inner.width(), P::kTodayDisc), fittedFigure(style, day, inner.width()),
               day, {.align = Qt::AlignCenter, .wrap = false});
    }
    // A day without a stat shows only its figure. The painting helpers rely on this return, as
    // they read stat_ unchecked.
    if (!stat_) return;
    const QRectF bar(inner.left(), inner.bottom() - P::kBarHeight, inner.width(), P::kBarHeight);
    paintNumbers(p, QRectF(inner.left(), inner.top() + P::kTodayDisc, inner.width(),
                           bar.top() - 4 - inner.top() - P::kTodayDisc));
    paintBar(p, bar);
  }

 private:
  void paintNumbers(QPainter& p, const QRectF& area) {
    const TextStyle strong = AppType::style(600, 10.5, AppTheme::colors().inkText);
    const TextStyle light = AppType::style(500, 10.5, AppTheme::colors().faint);
    const TextLayoutOptions one{.align = Qt::AlignHCenter | Qt::AlignBottom, .wrap = false};
    // A label replaces both numbers, in the narrow form as well as the wide one.
    if (stat_->label) {
      drawText(p, area, fittedFigure(strong, *stat_->label, area.width()), *stat_->label, one);
      return;
    }
    const QString count = QString::number(stat_->count);
    const QString people = QString::number(stat_->people);
    if (narrow_) {
      // Each number gets half the height and is shrunk by itself, so a wide count does not make
      // the people below it smaller.
      const double line = area.height() / 2;
      drawText(p, QRectF(area.left(), area.top(), area.width(), line), fittedFigure(strong, count, area.width()), count, one);
      drawText(p, QRectF(area.left(), area.top() + line, area.width(), line), fittedFigure(light, people, area.width()),
               people, one);
      return;
    }
    // The count, a dot and the people, each placed on its own so the order follows the layout.
    const QString dot = QStringLiteral(" · ");
    const double total = textWidth(strong, count) + textWidth(light, dot + people);
    // One factor shrinks both styles, which keeps the parts in proportion: a total of 50 in an
    // area of 40 gives 0.8 and a font size of 8.4. Unlike fittedFigure, this has no lower limit.
    const double scale = total > area.width() && total > 0 ? area.width() / total : 1.0;
    const TextStyle s = AppType::style(600, 10.5 * scale, strong.color);
    const TextStyle l = AppType::style(500, 10.5 * scale, light.color);
    // Measured again at the final size, since text width need not scale exactly with font size;
    // the centring and the steps of x both use these values.
    const double widths[] = {textWidth(s, count), textWidth(l, dot), textWidth(l, people)};
    const QString parts[] = {count, dot, people};
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = area.left() + (area.width() - widths[0] - widths[1] - widths[2]) / 2;
    for (int i = 0; i < 3; ++i) {
      // In right-to-left layouts k runs 2, 1, 0, so from the left come people, dot, count. Each
      // part is drawn with one unit of spare width that x does not count.
      const int k = rtl ? 2 - i : i;
      drawText(p, QRectF(x, area.top(), widths[k] + 1, area.height()), k == 0 ? s : l, parts[k],
               {.align = Qt::AlignLeft | Qt::AlignBottom, .wrap = false, .direction = Qt::LeftToRight});
      x += widths[k];
    }
  }
  void paintBar(QPainter& p, const QRectF& bar) {
    if (inMonth_) {
      paintBarOn(p, bar);
      return;
    }
    // Outside the month the whole bar fades as one, so the fill does not show the track through it.
    const QRect area = bar.toAlignedRect();
    const qreal dpr = p.device()->devicePixelRatioF();
    // The layer is sized in device pixels: at a ratio of 2, an area of 40 by 5 becomes 80 by 10.
    // Setting the ratio on it lets the painter keep using the widget's units.
    QImage layer(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
      // This painter has its own block so that it has finished with the layer before the layer is
      // drawn.
      QPainter lp(&layer);
      lp.setRenderHint(QPainter::Antialiasing);
      paintBarOn(lp, bar.translated(-area.topLeft()));
    }
    p.save();
    p.setOpacity(0.5);
    p.drawImage(area.topLeft(), layer);
    p.restore();
  }
  void paintBarOn(QPainter& p, const QRectF& bar) {
    QColor track;
    QColor fill;
    double fraction = 1;
    // Missed and done use one colour for track and fill and leave the fraction at 1, which gives a
    // solid bar. For the other two, progress sets the length of the fill.
    switch (monthBarOf(isPast_, *stat_)) {
      case MonthBar::missed: track = fill = P::red(); break;
      case MonthBar::done: track = fill = P::brass(); break;
      case MonthBar::ahead:
        track = P::futureTrack();
        fill = P::brass();
        fraction = stat_->progress;
        break;
      case MonthBar::behind:
        track = P::pastTrack();
        fill = P::red();
        fraction = stat_->progress;
        break;
    }
    fillRounded(p, bar, P::kBarRadius, track);
    // Progress is cut to the range 0 to 1, so 1.3 fills the bar and no more, and at 0 only the
    // track shows.
    const double w = bar.width() * std::clamp(fraction, 0.0, 1.0);
    if (w <= 0) return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    fillRounded(p, QRectF(rtl ? bar.right() - w : bar.left(), bar.top(), w, bar.height()), P::kBarRadius, fill);
  }

  QDate date_;
  bool inMonth_;
  bool isToday_;
  bool isPast_;
  std::optional<MonthStat> stat_;
  bool narrow_ = false;
};

MonthGrid::MonthGrid(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("month-grid"));
  for (const QDate& date : o_.days) {
    // The year is compared as well as the month. Without a statFor function no day has a stat, and
    // the cells show bare figures.
    auto* cell = new Cell(date, date.month() == o_.month.month() && date.year() == o_.month.year(), date == o_.today,
                          date < o_.today, o_.statFor ? o_.statFor(date) : std::nullopt);
    // The wrapper is the grid's child and the cell sits inside the wrapper; layOut depends on this
    // when it reaches the wrapper through parentWidget.
    auto* press = new PressFeedback(cell, PressKind::card, this);
    press->setObjectName(QStringLiteral("month-day-") + dayKey(date));
    press->setAccessibleName(cell->accessibleName());
    press->setBorderRadius(P::kCellRadius);
    setAccessibleRole(press, QAccessible::Button);
    press->setOnTap([this, date] {
      if (o_.onTapDay) o_.onTapDay(date);
    });
    cells_.append(cell);
  }
}

QString MonthGrid::dayKey(const QDate& date) { return app::dayKey(date); }

QWidget* MonthGrid::cellOf(const QDate& date) const {
  // This finds the wrapper that takes the tap, not the painted cell, and gives null for a date
  // that is not in the grid.
  return findChild<QWidget*>(QStringLiteral("month-day-") + dayKey(date));
}

// The switch lies between 295 and 296: at 295 the left side is 26.86, under the limit of 26.88,
// and at 296 it is 27.
bool MonthGrid::narrowAt(double width) { return (width - 30) / 7 - 11 < 10.5 * 3.2 * 0.8; }

// The narrow form stacks the count over the people, so each cell grows by 11.55.
double MonthGrid::cellHeight(bool narrow) { return P::kCellHeight + (narrow ? 10.5 * 1.1 : 0); }

namespace {
constexpr double kHeads = 16;
constexpr double kHeadGap = 9;
}  // namespace

int MonthGrid::heightForWidth(int w) const {
  // Part weeks round up: 35 days give 5 rows, 36 give 6 and an empty list gives 0. The max below
  // keeps the gap term from going negative for that empty list.
  const int rows = int((o_.days.size() + 6) / 7);
  return int(std::ceil(kHeads + kHeadGap + rows * cellHeight(narrowAt(w)) + std::max(0, rows - 1) * P::kCellGap));
}

QSize MonthGrid::sizeHint() const { return {360, heightForWidth(360)}; }
// At 210 wide the grid is in its narrow form, so this height already includes the taller cells.
QSize MonthGrid::minimumSizeHint() const { return {7 * 30, heightForWidth(7 * 30)}; }

void MonthGrid::resizeEvent(QResizeEvent*) { layOut(); }

// Places the wrappers by hand in the order of the days, seven to a row. The list has to start on a
// Monday, because paintEvent heads the columns from Monday on whatever the dates are.
void MonthGrid::layOut() {
  narrow_ = narrowAt(width());
  const double cw = (width() - 6 * P::kCellGap) / 7;
  const double ch = cellHeight(narrow_);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 0; i < cells_.size(); ++i) {
    const int col = i % 7;
    const int row = i / 7;
    // Only the column is mirrored: in right-to-left layouts the first day of a week goes to column
    // 6 and the last to column 0.
    const int shownCol = rtl ? 6 - col : col;
    auto* press = static_cast<QWidget*>(cells_[i]->parentWidget());
    press->setGeometry(QRectF(shownCol * (cw + P::kCellGap), kHeads + kHeadGap + row * (ch + P::kCellGap), cw, ch)
                           .toAlignedRect());
    cells_[i]->setNarrow(narrow_);
  }
}

void MonthGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppLocalizations& t = uiTexts(this);
  // The column width has to match the one in layOut, or the heads drift away from their cells.
  const double cw = (width() - 6 * P::kCellGap) / 7;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 0; i < 7; ++i) {
    // The dates used here run from a Monday to a Sunday and serve only to get the seven weekday
    // names from the formatter.
    const QString head = formatWallPattern(WallTime(QDate(2024, 1, 1 + i)), QStringLiteral("EEEEE"), t.localeName());
    const int col = rtl ? 6 - i : i;
    drawText(p, QRectF(col * (cw + P::kCellGap), 0, cw, kHeads), AppType::style(600, 11, AppTheme::colors().faint),
             head, {.align = Qt::AlignCenter, .wrap = false});
  }
}

// ---- not-done card

MonthNotDoneCard::MonthNotDoneCard(LumoGlyph glyph, const QString& title, const QString& line,
                                   std::function<void()> onSee, std::optional<int> count, QWidget* parent)
    : QWidget(parent), counted_(count.has_value()) {
  const AppLocalizations& t = uiTexts(this);
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(counted_ ? 16 : 19, 14, 12, 14);
  row->setSpacing(12);
  auto* well = new LumoIcon(glyph, 20, P::red());
  well->setFixedSize(int(P::kWell), int(P::kWell));
  paintBehind(well, [](QPainter& p, QWidget& w) { fillRounded(p, QRectF(w.rect()), 12, P::redWell()); });
  row->addWidget(well, 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(new StyledText(title, [] { return AppType::titleSmall(); }));
  auto* sub = new StyledText(line, [] { return AppType::bodySmall(); });
  sub->setObjectName(QStringLiteral("month-not-done-line"));
  words->addWidget(sub);
  row->addLayout(words, 1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  // The form depends on whether a count was passed, not on its size, so a count of 0 still makes
  // the whole card the button. Both forms give their button the same object name.
  if (counted_) {
    auto* number = new StyledText(QString::number(*count), [] { return AppType::style(700, 26, P::red()); });
    number->setObjectName(QStringLiteral("month-not-done-count"));
    row->addWidget(number, 0, Qt::AlignVCenter);
    row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 18, P::brass()), 0, Qt::AlignVCenter);
    auto* press = new PressFeedback(body, PressKind::card);
    press->setObjectName(QStringLiteral("month-not-done-see"));
    press->setBorderRadius(P::kCountedRadius);
    press->setOnTap(std::move(onSee));
    press->setAccessibleName(title + QStringLiteral(", ") + QString::number(*count));
    setAccessibleRole(press, QAccessible::Button);
    l->addWidget(press);
  } else {
    auto* see = new StyledText(t.commonSee(), [] { return AppType::style(600, 15, P::brass()); });
    see->setAlignment(Qt::AlignCenter);
    see->setMinimumSize(44, 44);
    auto* press = new PressFeedback(see, PressKind::pill);
    press->setObjectName(QStringLiteral("month-not-done-see"));
    press->setOnTap(std::move(onSee));
    press->setAccessibleName(t.commonSee());
    setAccessibleRole(press, QAccessible::Button);
    row->addWidget(press, 0, Qt::AlignVCenter);
    l->addWidget(body);
  }
}

void MonthNotDoneCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  const double radius = counted_ ? P::kCountedRadius : P::kCardRadius;
  fillRounded(p, box, radius, AppTheme::colors().surface);
  strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), radius, P::cellBorder(), 1);
  if (counted_) return;
  // The strip is a plain rectangle, so it is clipped to the rounded outline to keep its corners
  // from sticking out of the card.
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  p.setClipPath(clip);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  p.fillRect(QRectF(rtl ? box.right() - P::kStrip : box.left(), box.top(), P::kStrip, box.height()), P::red());
}

// ---- door

MonthDoor::MonthDoor(PageTitle title, std::function<QWidget*()> makeCalendar, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("day-title-month"));
  auto* icon = new LumoIcon(LumoGlyph::calendarGrid, 20, P::brass());
  icon->setFixedSize(int(P::kDoor), int(P::kDoor));
  auto* press = new PressFeedback(icon, PressKind::pill);
  // name() writes through press_, so the field has to be set before that call.
  press_ = press;
  name();
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap([this, title = std::move(title), makeCalendar = std::move(makeCalendar)] {
    // makeCalendar runs anew on each tap and is called unchecked, so it must hold a function. The
    // handler keeps the title for later taps.
    [[maybe_unused]] auto opening = pushPage(this, makeCalendar(), title);
  });
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press);
  setFixedSize(int(P::kDoor), int(P::kDoor));
}

QSize MonthDoor::sizeHint() const { return {int(P::kDoor), int(P::kDoor)}; }

void MonthDoor::name() {
  const QString month = uiTexts(this).pickerTypeMonth();
  press_->setToolTip(month);
  press_->setAccessibleName(month);
}

void MonthDoor::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The tooltip and the accessible name are stored strings, so a language change has to set them
  // again.
  if (e->type() == QEvent::LanguageChange) name();
}

void MonthDoor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, P::kCellRadius, AppTheme::colors().surface);
  strokeRounded(p, box, P::kCellRadius, P::cellBorder(), 1);
}

}  // namespace app
