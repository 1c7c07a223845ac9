/*
 * Draws a date range between two arrows and turns taps into new ranges. An arrow goes through
 * shift and stepped, the range itself through pick and pickRange, and both paths end in the host's
 * callback without touching start_ or end_. Only setRange changes those, and it then has rebuild
 * replace the arrows and the label. A tap therefore shows nothing new until the host answers with
 * setRange.
 */
#include "app/core/widgets/timesheets/widgets/period_navigator.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/range_picker.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace app {

namespace {

constexpr double kPillHeight = 46;
constexpr double kPillRadius = 23;
constexpr int kArrowBox = 40;
constexpr double kArrowGlyph = 18;
constexpr double kCalendarGlyph = 16;
constexpr double kGap = 8;
constexpr double kLabelInset = 6;

// The range between the arrows: the calendar glyph (pill form) and the text, made smaller until it fits.
class RangeLabel : public QWidget {
 public:
  // The height is fixed for each form, so a long range changes the width or the text size but not
  // the row's height.
  RangeLabel(QString text, bool compact) : text_(std::move(text)), compact_(compact) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(compact ? 32 : 40);
  }
  // Asks for the text at full size. In the pill form a text 100 wide needs 16 + 8 for the glyph
  // and its gap, 12 for the two insets and 1 to spare, 137 in all.
  [[nodiscard]] QSize sizeHint() const override {
    return {int(std::ceil(glyphPart() + textWidth(style(), text_) + 2 * kLabelInset + 1)), height()};
  }
  // Far below the size hint on purpose: 64 in the pill form and 40 in the compact one. The layout
  // may squeeze the label, and paintEvent then shrinks the text.
  [[nodiscard]] QSize minimumSizeHint() const override { return {int(glyphPart() + 40), height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double room = width() - 2 * kLabelInset - glyphPart();
    TextStyle s = style();
    // Each turn takes 6% off the font size. The limit of 12 turns ends the loop at about 48% of
    // the full size even when room is zero or negative.
    for (int i = 0; i < 12 && textWidth(s, text_) > room; ++i) s.font.setPointSizeF(s.font.pointSizeF() * 0.94);
    const double used = glyphPart() + std::min(room, textWidth(s, text_));
    // Centres glyph and text as one group. With a width of 200 and a text 100 wide in the pill
    // form, used is 124 and x0 is 38: the glyph starts at 38 and the text at 62. Right to left the
    // same group is mirrored, with the text at 38 and the glyph at 146.
    const double x0 = (width() - used) / 2;
    if (!compact_) {
      const double gx = rtl ? width() - x0 - kCalendarGlyph : x0;
      LumoIcon::paint(p, QRectF(gx, (height() - kCalendarGlyph) / 2, kCalendarGlyph, kCalendarGlyph),
                      LumoGlyph::calendar, AppTheme::colors().accent, kCalendarGlyph);
    }
    const double tw = used - glyphPart();
    const double tx = rtl ? width() - x0 - glyphPart() - tw : x0 + glyphPart();
    drawText(p, QRectF(tx, 0, tw + 1, height()), s, text_,
             {.align = Qt::AlignHCenter | Qt::AlignVCenter, .maxLines = 1, .wrap = false});
  }

 private:
  [[nodiscard]] double glyphPart() const { return compact_ ? 0 : kCalendarGlyph + kGap; }
  [[nodiscard]] TextStyle style() const {
    return AppType::style(600, compact_ ? 14.5 : 15.5, AppTheme::colors().inkText);
  }
  QString text_;
  bool compact_;
};

// A chevron that points to the start of the line (back) or to its end, in the direction it is shown in.
class ArrowGlyph : public QWidget {
 public:
  ArrowGlyph(bool back, bool on) : back_(back), on_(on) { setFixedSize(kArrowBox, kArrowBox); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Back points left in a left-to-right layout and right in a right-to-left one; forward is the
    // opposite in both.
    const bool left = back_ != (layoutDirection() == Qt::RightToLeft);
    const QColor colour = on_ ? AppTheme::colors().softInk : AppTheme::colors().disabledText;
    LumoIcon::paint(p, rect(), left ? LumoGlyph::chevronBack : LumoGlyph::chevronNext, colour, kArrowGlyph);
  }

 private:
  bool back_, on_;
};

// An empty action makes a muted, disabled arrow, so the caller needs no separate flag for whether
// the arrow works.
QWidget* arrow(bool back, const QString& tip, std::function<void()> action, const QString& key) {
  // Read before the action is moved from, since a moved-from std::function can no longer be asked
  // whether it held anything.
  const bool on = bool(action);
  auto* press = new PressFeedback(new ArrowGlyph(back, on), PressKind::pill);
  press->setObjectName(key);
  press->setBorderRadius(22);
  press->setToolTip(tip);
  if (on) press->setOnTap(std::move(action));
  press->setEnabled(on);
  return press;
}

}  // namespace

PeriodNavigator::PeriodNavigator(QDate start, QDate end, OnChanged onChanged, Options options, QWidget* parent)
    : QWidget(parent), start_(start), end_(end), onChanged_(std::move(onChanged)), options_(std::move(options)) {
  setObjectName(options_.compact ? QStringLiteral("period-plain") : QStringLiteral("period-pill"));
  // Maximum keeps the pill from growing past its size hint, though it can still be made narrower.
  setSizePolicy(options_.expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setSpacing(0);
  row->setContentsMargins(options_.compact ? 0 : 6, 0, options_.compact ? 0 : 6, 0);
  if (!options_.compact) setFixedHeight(int(kPillHeight));
  // Comes after the layout is installed, because rebuild fetches that layout back and fills it.
  rebuild();
}

// Does not call onChanged_, so a host can set the range from inside its own callback without
// starting a loop. An unchanged range skips the rebuild.
void PeriodNavigator::setRange(QDate start, QDate end) {
  if (start == start_ && end == end_) return;
  start_ = start;
  end_ = end;
  rebuild();
}

// Needs no rebuild: the cadence is read at the next step and nothing drawn depends on it.
void PeriodNavigator::setCadence(std::optional<PayCadence> cadence) { options_.cadence = std::move(cadence); }

// daysTo leaves out the first day, hence the 1: from 3 to 9 March is 6 + 1 = 7 days.
int PeriodNavigator::lengthDays() const { return int(start_.daysTo(end_)) + 1; }

// Without a first day there is no limit, and the result is false.
bool PeriodNavigator::atFirst() const { return options_.first && start_ <= *options_.first; }

// With a cadence, its own previous and next choose the range. Without one the range moves by its
// full length, so 3 to 9 March steps forward to 10 to 16 March with no gap or overlap.
DateRange PeriodNavigator::stepped(const DateRange& range, int direction, const std::optional<PayCadence>& cadence,
                                   const std::optional<QDate>& first) {
  if (cadence) return direction < 0 ? cadence->previous(range) : cadence->next(range);
  const int n = int(range.start.daysTo(range.end)) + 1;
  DateRange out{range.start.addDays(qint64(direction) * n), range.end.addDays(qint64(direction) * n)};
  // Moves the range instead of cutting it, so its length holds. With 1 March as the first day,
  // stepping back from 5 to 11 March would begin in February and gives 1 to 7 March instead, which
  // overlaps the range it came from.
  if (direction < 0 && first && out.start < *first) out = {*first, first->addDays(n - 1)};
  return out;
}

// The limit is tested here too because shift is public and can be called without the arrow. Until
// the host calls setRange, a second call in the same direction reports the same range again.
void PeriodNavigator::shift(int direction) {
  if (direction < 0 && atFirst()) return;
  const DateRange next = stepped({start_, end_}, direction, options_.cadence, options_.first);
  if (onChanged_) onChanged_(next.start, next.end);
}

// Uses the default QLocale. The year is left out, so a range over New Year reads like "28 Dec – 3
// Jan".
QString PeriodNavigator::rangeText(QDate start, QDate end) {
  const QLocale locale;
  return locale.toString(start, QStringLiteral("d MMM")) + QStringLiteral(" \u2013 ") +
         locale.toString(end, QStringLiteral("d MMM"));
}

QCoro::Task<void> PeriodNavigator::pickRange(QWidget* context, QDate start, QDate end, QString title,
                                             std::optional<QDate> first, OnChanged onPicked) {
  const QDate today = QDate::currentDate();
  auto picking = showGlassRangePicker(context, title, first.value_or(QDate(2020, 1, 1)), end, start,
                                      QDate(today.year() + 1, 12, 31), today);
  const std::optional<QPair<QDate, QDate>> chosen = co_await picking;
  // Closing the picker without a choice reports nothing. onPicked is the coroutine's own copy, so
  // it is still there after the wait.
  if (chosen && onPicked) onPicked(chosen->first, chosen->second);
}

void PeriodNavigator::pick() {
  const QString title = options_.title.value_or(uiTexts(this).tileTimesheets());
  (void)pickRange(this, start_, end_, title, options_.first, onChanged_);
}

// Builds the row afresh instead of updating it, as the text, the tool tips and the back arrow's
// state can all change together.
void PeriodNavigator::rebuild() {
  auto* row = static_cast<QHBoxLayout*>(layout());
  while (QLayoutItem* item = row->takeAt(0)) {
    // Out of the tree at once, deleted later: the arrow being tapped may be one of them.
    if (QWidget* w = item->widget()) {
      w->hide();
      // Without a parent the widget is no longer deleted along with the navigator, which is why
      // the tap handlers below hold a QPointer instead of a bare this.
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt hands the item over to the caller, and deleting the item does not delete its widget.
    delete item;
  }
  const AppLocalizations& t = uiTexts(this);
  QPointer<PeriodNavigator> self(this);
  back_ = arrow(true, t.tsPreviousPeriod(),
                atFirst() ? std::function<void()>() : [self] { if (self) self->shift(-1); },
                QStringLiteral("period-back"));
  const QString range = rangeText(start_, end_);
  auto* label = new RangeLabel(range, options_.compact);
  auto* press = new PressFeedback(label, PressKind::pill);
  press->setObjectName(QStringLiteral("period-range"));
  press->setAccessibleName(range);
  press->setBorderRadius(12);
  press->setOnTap([self] { if (self) self->pick(); });
  label_ = press;
  row->addWidget(back_);
  // With expand the range takes all spare width, which pushes the arrows to the two edges.
  row->addWidget(press, options_.expand ? 1 : 0);
  row->addWidget(arrow(false, t.tsNextPeriod(), [self] { if (self) self->shift(1); },
                       QStringLiteral("period-next")));
  update();
}

// The month names and tool tips are fixed when the row is built, so a new language needs a new
// row.
void PeriodNavigator::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) rebuild();
}

void PeriodNavigator::paintEvent(QPaintEvent*) {
  if (options_.compact) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside the
  // widget. The shadow, the fill and the outline are then painted in that order, each over the
  // last.
  const QRectF r(0.5, 0.5, width() - 1, height() - 1);
  paintShadows(p, r, kPillRadius, softShadow(this, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06), {0, 2}, 8, 0}}));
  fillRounded(p, r, kPillRadius, AppTheme::colors().surface);
  strokeRounded(p, r, kPillRadius, AppTheme::colors().hairline, 1);
}

}  // namespace app
