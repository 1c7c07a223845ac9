/*
 * Draws one month as a grid of day cells, with a title, weekday initials and optional month
 * arrows. rebuild() turns the options into one DayCellLook per day and gives each cell its tap
 * handler; layOut() then places everything, and is also run on a resize or a change of reading
 * direction. The grid never changes its own month or pick: taps call onPick or onMonth, and the
 * owner answers with setOptions(), which runs rebuild() again. cells_ and presses_ run in
 * parallel, with day n at index n - 1.
 */
#include "app/core/ui/datetime/month_grid.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/calendar_rules.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

constexpr int kArrowBox = 40;
constexpr int kWeekdayHeight = 16;

// Falls back to English when the widget finds no localizations, so a grid can also be built
// outside a localized window.
QString interfaceLanguage(const QWidget* place) {
  const AppLocalizations* texts = AppLocalizations::maybeOf(place);
  return texts ? texts->localeName() : QStringLiteral("en");
}

TextStyle titleStyle() { return AppType::style(650, 17, AppTheme::colors().inkText, 1.3); }

// The light brass of bands and of the today dot on a filled day.
QColor lightBrass() { return AppTheme::alpha(AppTheme::colors().accent, 0.16); }

}  // namespace

// One day: the circle with its number, the ring, the dot and the band behind them.
class GlassMonthGrid::Cell : public QWidget {
 public:
  // The cell only paints; mouse events pass through it to the widget beneath, and the tap is
  // handled by PressFeedback.
  Cell() { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void setLook(const DayCellLook& look) {
    // An unchanged look asks for no repaint, as rebuild() sets the look of all days each time.
    if (look == look_) return;
    look_ = look;
    update();
  }
  [[nodiscard]] const DayCellLook& look() const { return look_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const double w = width(), h = height();
    if (look_.inBand) {
      // Caps follow the reading direction: the start side is on the right in right-to-left text.
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      const bool leftCap = rtl ? look_.bandEndCap : look_.bandStartCap;
      const bool rightCap = rtl ? look_.bandStartCap : look_.bandEndCap;
      // An uncapped side runs to the cell's edge, so the bands of neighbouring days join into one
      // strip; a capped side stops 2 short of it.
      const QRectF band(leftCap ? 2 : 0, 2, w - (leftCap ? 2 : 0) - (rightCap ? 2 : 0), h - 4);
      QPainterPath path;
      const double r = 18;
      const QRectF b = band;
      path.moveTo(b.left() + (leftCap ? r : 0), b.top());
      path.lineTo(b.right() - (rightCap ? r : 0), b.top());
      // Qt counts arc angles counter-clockwise from the right, so 90 with a sweep of -180 runs
      // from the top round the right side to the bottom. The left cap runs from 270 (bottom) round
      // to the top, which keeps the outline going one way.
      if (rightCap) path.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, b.height()), 90, -180);
      else path.lineTo(b.right(), b.bottom());
      path.lineTo(b.left() + (leftCap ? r : 0), b.bottom());
      if (leftCap) path.arcTo(QRectF(b.left(), b.top(), 2 * r, b.height()), 270, -180);
      else path.lineTo(b.left(), b.top());
      path.closeSubpath();
      p.fillPath(path, lightBrass());
    }
    const QRectF circle((w - 36) / 2, (h - 36) / 2, 36, 36);
    QColor number = look_.offered ? c.inkText : c.disabledText;
    if (look_.filled) {
      if (look_.brass) {
        paintShadows(p, circle, 18, softShadow(this, {{AppTheme::alpha(c.accent, 0.30), {0, 4}, 10, 0}}));
        fillRounded(p, circle, 18, c.accent);
        number = Qt::white;
      } else {
        fillRounded(p, circle, 18, c.ink);
        number = c.cream;
      }
    } else if (look_.isNow) {
      strokeRounded(p, circle.adjusted(0.75, 0.75, -0.75, -0.75), 17.25, c.accent, 1.5);
    }
    const bool strong = look_.isNow || look_.isToday || look_.filled;
    drawText(p, circle, AppType::style(strong ? 600 : 400, 15, number, 1.0), QString::number(look_.day),
             {Qt::AlignCenter, 1, false, Qt::LeftToRight});
    if (look_.isToday) {
      // The dot is 4 high and ends 4 above the circle's bottom. On a filled day it changes colour,
      // because an accent dot would vanish on the accent circle of a brass pick.
      const QRectF dot(circle.center().x() - 2, circle.bottom() - 4 - 4, 4, 4);
      fillRounded(p, dot, 2, look_.filled ? c.gold : c.accent);
    }
  }

 private:
  DayCellLook look_;
};

// A month arrow: accent with an action, pale and inert without one.
class GlassMonthGrid::Arrow : public QWidget {
 public:
  // The key goes to the PressFeedback, not to the arrow, so a lookup by object name finds the part
  // that takes the tap.
  Arrow(LumoGlyph glyph, const QString& key) : glyph_(glyph) {
    face_ = new Face(this);
    press_ = new PressFeedback(face_, PressKind::pill, this);
    press_->setObjectName(key);
    press_->setGeometry(0, 0, kArrowBox, kArrowBox);
    setFixedSize(kArrowBox, kArrowBox);
  }
  void setAction(std::function<void()> action) {
    // Must be read before the move below, which leaves `action` in an unspecified state. An empty
    // function makes the arrow pale and inert.
    enabled_ = bool(action);
    press_->setOnTap(std::move(action));
    face_->update();
  }
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  class Face : public QWidget {
   public:
    explicit Face(Arrow* owner) : owner_(owner) { setFixedSize(kArrowBox, kArrowBox); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const QColor ink = owner_->enabled_ ? AppTheme::colors().accent
                                          : AppTheme::alpha(AppTheme::colors().faint, 0.45);
      LumoIcon::paint(p, rect(), owner_->glyph_, ink, 18, std::nullopt, layoutDirection());
    }

   private:
    Arrow* owner_;
  };
  LumoGlyph glyph_;
  Face* face_;
  PressFeedback* press_;
  bool enabled_ = false;
};

// The arrows are created only here and only if asked for; without them back_ and next_ aren't
// used. titleView_ must exist before rebuild(), which sets its text.
GlassMonthGrid::GlassMonthGrid(MonthGridOptions options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("glass-month-grid"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  if (o_.arrows) {
    back_ = new Arrow(LumoGlyph::chevronBack, QStringLiteral("picker-prev"));
    next_ = new Arrow(LumoGlyph::chevronNext, QStringLiteral("picker-next"));
    back_->setParent(this);
    next_->setParent(this);
  }
  titleView_ = new StyledText(QString(), titleStyle, this);
  titleView_->setObjectName(o_.arrows ? QStringLiteral("picker-month") : o_.keyPrefix + QStringLiteral("month"));
  static_cast<StyledText*>(titleView_)->setNoWrap(true);
  if (o_.arrows) static_cast<StyledText*>(titleView_)->setAlignment(Qt::AlignCenter);
  rebuild();
}

// Keeps the `arrows` flag of the first options: layOut() uses back_ and next_ whenever it is set,
// so switching it on later would reach arrows that were never made.
void GlassMonthGrid::setOptions(MonthGridOptions options) {
  const bool arrows = o_.arrows;
  o_ = std::move(options);
  o_.arrows = arrows;  // the title's form is fixed when the grid is made
  rebuild();
}

// Any day of the month may be given in the options; the rest of the class works with the first of
// it.
QDate GlassMonthGrid::month() const { return firstOfMonth(o_.month); }

// Derives everything shown from o_. Within the same month the day widgets are kept and only their
// looks and handlers change; another month gets new ones.
void GlassMonthGrid::rebuild() {
  const QString language = interfaceLanguage(this);
  const QDate first = month();
  title_ = formatWallSkeleton(WallTime(first), QStringLiteral("yMMMM"), language);
  static_cast<StyledText*>(titleView_)->setText(title_);
  // The interface language's first day of the week (0 Sunday), not the organisation's week start.
  const int firstDay = firstDayOfWeek(language);
  const QStringList names = narrowWeekdayNames(language);
  weekdays_.clear();
  // The names start with Sunday, so a week beginning on Monday (firstDay 1) takes indexes 1 to 6
  // and then 0.
  for (int i = 0; i < 7; ++i) weekdays_ << names.value((firstDay + i) % 7);
  const MonthGridLayout grid = monthGridLayout(first, firstDay);
  leading_ = grid.leadingBlanks;
  rows_ = grid.rows;

  const int days = first.daysInMonth();
  // The number of days alone wouldn't do, as March and May both have 31; the month stored on the
  // first press widget settles it.
  const bool sameMonth = int(cells_.size()) == days && !cells_.empty() &&
                         presses_.front()->property("month").toDate() == first;
  if (!sameMonth) {
    for (PressFeedback* p : presses_) p->deleteLater();
    // Deletion waits for the event loop, so the old days are hidden now or they would show among
    // the new ones.
    for (PressFeedback* p : presses_) p->hide();
    cells_.clear();
    presses_.clear();
    for (int n = 1; n <= days; ++n) {
      auto* cell = new Cell;
      auto* press = new PressFeedback(cell, PressKind::pill, this);
      press->setObjectName(o_.keyPrefix + QStringLiteral("day-") + QString::number(n));
      press->setProperty("month", first);
      press->setAccessibleName(formatWallPattern(WallTime(QDate(first.year(), first.month(), n)),
                                                 QStringLiteral("EEEE d MMMM y"), language));
      press->setBorderRadius(18);
      press->show();
      cells_.push_back(cell);
      presses_.push_back(press);
    }
  }
  // A range whose two ends are the same day gets no band, just the filled circle.
  const bool band = o_.rangeStart && o_.rangeEnd && *o_.rangeStart != *o_.rangeEnd;
  for (int n = 1; n <= days; ++n) {
    const QDate d(first.year(), first.month(), n);
    // In a Monday week March 2026 starts on a Sunday, so leading_ is 6: day 1 falls in column (6 +
    // 1 - 1) % 7 = 6 and day 2 in column 0 of the next row.
    const int column = (leading_ + n - 1) % 7;
    DayCellLook look;
    look.day = n;
    look.offered = dayOffered(d, o_.first, o_.last);
    look.isNow = o_.now && *o_.now == d;
    look.isToday = o_.today == d;
    // Both ends of a range are filled like a pick. From the 5th to the 9th, those two get circles
    // and the 6th to 8th only the band.
    look.filled = (o_.picked && *o_.picked == d) || (o_.rangeStart && *o_.rangeStart == d) ||
                  (o_.rangeEnd && *o_.rangeEnd == d);
    look.brass = o_.brassPick;
    look.inBand = band && d >= std::min(*o_.rangeStart, *o_.rangeEnd) && d <= std::max(*o_.rangeStart, *o_.rangeEnd);
    // A band is also rounded where a week begins and ends, so one that runs over several rows
    // closes at each row's edge.
    look.bandStartCap = (o_.rangeStart && *o_.rangeStart == d) || column == 0;
    look.bandEndCap = (o_.rangeEnd && *o_.rangeEnd == d) || column == 6;
    cells_[size_t(n - 1)]->setLook(look);
    PressFeedback* press = presses_[size_t(n - 1)];
    if (look.offered) {
      // The handler holds its own copy of the callback, since a pick can lead back into
      // setOptions(), which replaces o_.
      auto pick = o_.onPick;
      press->setOnTap([pick, d] {
        if (pick) pick(d);
      });
    } else {
      // Clears a handler left from earlier options, when the bounds may have offered this day.
      press->setOnTap({});
    }
    setAccessibleSelected(press, look.filled);
  }
  if (back_) {
    // An arrow only reports the neighbouring month, and loses its action where the bounds offer
    // none. `first` is day 1, so addMonths() never has to clamp the day; January minus one gives 1
    // December of the year before.
    auto onMonth = o_.onMonth;
    back_->setAction(canShowEarlierMonth(first, o_.first) ? std::function<void()>([onMonth, first] {
      if (onMonth) onMonth(first.addMonths(-1));
    })
                                                          : std::function<void()>());
    next_->setAction(canShowLaterMonth(first, o_.last) ? std::function<void()>([onMonth, first] {
      if (onMonth) onMonth(first.addMonths(1));
    })
                                                       : std::function<void()>());
  }
  // Another month may need more or fewer rows, which changes the height. layOut() is called as
  // well because new cells need a place even if the grid's own size stays the same and no resize
  // follows.
  updateGeometry();
  layOut();
  update();
}

// None for a day outside the month shown; otherwise day n is found at index n - 1.
std::optional<DayCellLook> GlassMonthGrid::lookOf(QDate day) const {
  if (firstOfMonth(day) != month() || cells_.empty()) return std::nullopt;
  return cells_[size_t(day.day() - 1)]->look();
}

PressFeedback* GlassMonthGrid::cellOf(QDate day) const {
  if (firstOfMonth(day) != month() || presses_.empty()) return nullptr;
  return presses_[size_t(day.day() - 1)];
}

int GlassMonthGrid::titleHeight() const {
  return o_.arrows ? kArrowBox : int(std::ceil(titleStyle().lineHeight()));
}

// The width plays no part, as rows have a fixed height. With arrows the part above the days is 40
// + 8 + 16 + 4 = 68; layOut() and paintEvent() add up the same parts, so change them together.
int GlassMonthGrid::heightForWidth(int) const {
  return titleHeight() + 8 + kWeekdayHeight + 4 + rows_ * kCellHeight;
}

QSize GlassMonthGrid::sizeHint() const { return {320, heightForWidth(320)}; }

// 36 a column is just the width of a day's circle.
QSize GlassMonthGrid::minimumSizeHint() const { return {7 * 36, heightForWidth(7 * 36)}; }

void GlassMonthGrid::resizeEvent(QResizeEvent*) { layOut(); }

void GlassMonthGrid::changeEvent(QEvent* e) {
  // The children are placed by hand, so nothing else would mirror them.
  if (e->type() == QEvent::LayoutDirectionChange) layOut();
  QWidget::changeEvent(e);
}

// Places the arrows, the title and the days, mirrored in right-to-left text, where the back arrow
// stands on the right and column 0 becomes the rightmost.
void GlassMonthGrid::layOut() {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int w = width();
  if (o_.arrows) {
    back_->move(rtl ? w - kArrowBox : 0, 0);
    next_->move(rtl ? 0 : w - kArrowBox, 0);
    titleView_->setGeometry(kArrowBox, 0, std::max(0, w - 2 * kArrowBox), kArrowBox);
  } else {
    titleView_->setGeometry(0, 0, w, titleHeight());
  }
  const double col = w / 7.0;
  const int top = titleHeight() + 8 + kWeekdayHeight + 4;
  for (size_t i = 0; i < presses_.size(); ++i) {
    const int index = leading_ + int(i);
    const int row = index / 7, column = index % 7;
    const int visual = rtl ? 6 - column : column;
    // Each cell's right edge is rounded the same way as its neighbour's left edge, so no gaps
    // appear in a band. At width 320 a column is 45.71: the first cell spans 0 to 46, the second
    // 46 to 91.
    const int x0 = int(std::round(visual * col)), x1 = int(std::round((visual + 1) * col));
    presses_[i]->setGeometry(x0, top + row * kCellHeight, x1 - x0, kCellHeight);
  }
}

void GlassMonthGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double col = width() / 7.0;
  const double y = titleHeight() + 8;
  const TextStyle style = AppType::style(600, 12, AppTheme::colors().faint, 1.2);
  for (int i = 0; i < weekdays_.size(); ++i) {
    // The same mirroring as in layOut(), so each initial stays above its column.
    const int visual = rtl ? 6 - i : i;
    drawText(p, QRectF(visual * col, y, col, kWeekdayHeight), style, weekdays_[i], {Qt::AlignCenter, 1, false});
  }
}

}  // namespace app
