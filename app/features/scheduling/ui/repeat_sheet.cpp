/*
 * Edits a repeat rule held as two values, a set of weekday numbers and a last day. The constructor
 * lays out fixed slots, and refresh fills them with chips, the until row and the summary, all
 * rebuilt from those two values. Chip taps and the day picker change a value through toggle or
 * setUntil, and both end in refresh. The two buttons close the sheet with a rule through popSheet,
 * and showRepeatSheet hands that rule to its caller.
 */
#include "app/features/scheduling/ui/repeat_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Monday 7 September 2026 begins the week the chips take their names from.
const QDate kNamingMonday(2026, 9, 7);

// Weekdays count from 1 for Monday to 7 for Sunday, as QDate does. Weekday 3 adds two days to the
// naming Monday, giving 9 September 2026, a Wednesday.
QString shortWeekdayName(int weekday, const QString& locale) {
  return formatWallPattern(WallTime(kNamingMonday.addDays(weekday - 1)), QStringLiteral("E"), locale);
}

constexpr double kChipText = 13;
constexpr int kChipPad = 6;  // both sides of a label together
constexpr int kChipHeight = 40;
constexpr int kChipGap = 6;

TextStyle chipStyle(double size, QColor colour) { return AppType::style(600, size, colour); }

class RepeatDayChip : public QWidget {
 public:
  RepeatDayChip(QString label, bool chosen) : label_(std::move(label)), chosen_(chosen) {
    setFixedHeight(kChipHeight);
    setMinimumWidth(24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    // The half pixel inset keeps the one pixel outline inside the widget, where it would otherwise
    // be cut at the edges.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, r, r.height() / 2, chosen_ ? c.inkText : c.surface);
    if (!chosen_) strokeRounded(p, r, r.height() / 2, c.hairline, 1);
    TextStyle s = chipStyle(kChipText, chosen_ ? c.surface : c.inkText);
    // Long names shrink to fit their chip on one line, never below the type scale's smallest size
    // (the row gives them room at that size).
    const double wide = textWidth(s, label_);
    // A chip 60 wide leaves 54 for its label. One that measures 65 at size 13 is drawn at 13 * 54
    // / 65 = 10.8, or at the smallest size if that is larger.
    if (wide > width() - kChipPad)
      s = chipStyle(std::max(AppType::kSmallestSize, kChipText * (width() - kChipPad) / wide), s.color);
    drawText(p, QRectF(rect()), s, label_, {.align = Qt::AlignCenter, .maxLines = 1, .wrap = false});
  }

 private:
  QString label_;
  bool chosen_;
};

// The seven chips in one row of equal widths; when a name does not fit its chip even at the smallest
// size (Arabic names its days in full), two rows of four and three give each chip room.
class DayChipRow : public QWidget {
 public:
  using QWidget::QWidget;
  // Replaces all chips and takes the new ones as children. The labels are passed separately
  // because the chips arrive as plain widgets whose text can't be read back.
  void setChips(std::vector<QWidget*> chips, const QStringList& labels) {
    // The old chips are hidden at once because deleteLater leaves them alive, and still children
    // of this row, until the event loop runs.
    for (QWidget* old : chips_) {
      old->hide();
      old->deleteLater();
    }
    chips_ = std::move(chips);
    widest_ = 0;
    // Measured at the smallest size, because the width only decides whether seven columns can work
    // at all. Each chip picks its real size when it paints.
    for (const QString& label : labels)
      widest_ = std::max(widest_, textWidth(chipStyle(AppType::kSmallestSize, Qt::black), label));
    for (QWidget* chip : chips_) {
      chip->setParent(this);
      chip->show();
    }
    // New labels can change the number of rows and so the height, which the surrounding layout
    // must ask for again. The chips are also placed directly, since an unchanged size brings no
    // resize event.
    updateGeometry();
    placeChips();
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // Seven chips in seven columns make one row, 40 high. In four columns they make (7 + 3) / 4 = 2
  // rows, 2 * 40 + 6 = 86 high. An empty row still counts as one.
  [[nodiscard]] int heightForWidth(int w) const override {
    const int count = int(chips_.size());
    const int columns = columnsAt(w);
    const int rows = std::max(1, (count + columns - 1) / columns);
    return rows * kChipHeight + (rows - 1) * kChipGap;
  }
  [[nodiscard]] QSize sizeHint() const override { return {7 * 44 + 6 * kChipGap, kChipHeight}; }
  // The narrowest width is that of four chips in a row, 4 * 24 + 3 * 6 = 114, because the row can
  // fall back to four columns.
  [[nodiscard]] QSize minimumSizeHint() const override { return {4 * 24 + 3 * kChipGap, kChipHeight}; }

 protected:
  void resizeEvent(QResizeEvent*) override { placeChips(); }

 private:
  // At a width of 344 each of seven chips gets (344 - 36) / 7 = 44, so the widest name may take 38
  // before the row changes to four columns. Height and placement both ask here, so they agree for
  // the same width.
  [[nodiscard]] int columnsAt(int w) const {
    const double each = (w - 6.0 * kChipGap) / 7;
    return widest_ + kChipPad <= each ? 7 : 4;
  }
  void placeChips() {
    const int columns = columnsAt(width());
    const int each = (width() - (columns - 1) * kChipGap) / columns;
    for (int i = 0; i < int(chips_.size()); ++i) {
      // With four columns, index 5 lands in the second column of the second row, at y = 46. No
      // layout manages these chips, so right-to-left order has to be mirrored by hand.
      const int x = (i % columns) * (each + kChipGap);
      const QRect at(isRightToLeft() ? width() - x - each : x, (i / columns) * (kChipHeight + kChipGap), each, kChipHeight);
      chips_[size_t(i)]->setGeometry(at);
    }
  }
  std::vector<QWidget*> chips_;
  double widest_ = 0;
};

// Empties a box that must already have a layout. takeAt hands over the layout item but not its
// widget, so each is disposed of separately. The widget goes through deleteLater so that one still
// handling an event isn't destroyed under it.
void clearRepeatBox(QWidget* box) {
  QLayout* l = box->layout();
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

}  // namespace

// Walks the week in order because a QSet has none: {5, 1} gives "Mon, Fri" in English. Numbers
// outside 1 to 7 are passed over, and an empty set gives an empty string.
QString weekdayList(const QSet<int>& weekdays, const QString& localeName) {
  QStringList names;
  for (int d = 1; d <= 7; ++d)
    if (weekdays.contains(d)) names << shortWeekdayName(d, localeName);
  // Arabic lists take its own comma.
  return names.join(localeName.startsWith(QLatin1String("ar")) ? QStringLiteral("\u060c ") : QStringLiteral(", "));
}

// Without an initial rule no weekday is chosen and the last day is four weeks on: a start on 7
// September proposes 5 October.
RepeatSheet::RepeatSheet(std::optional<RepeatRule> initial, QDate startDay, QWidget* parent)
    : QWidget(parent),
      startDay_(startDay),
      days_(initial ? initial->weekdays : QSet<int>()),
      until_(initial ? initial->lastDay : startDay.addDays(28)) {
  setObjectName(QStringLiteral("repeat-sheet"));
  const AppLocalizations& t = uiTexts(this);
  // The sheet's own room scrolls; the column stands in the sheet directly, so the sheet is as tall
  // as its wrapped texts and both buttons.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(new GlassSheetHeader(
      {.title = t.schedRepeats(), .subtitle = t.schedRepeatSub(), .closeKey = QStringLiteral("repeat-close")}));
  chips_ = new DayChipRow;
  column->addWidget(chips_);
  untilSlot_ = new QWidget;
  untilSlot_->setLayout(new QVBoxLayout);
  untilSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(untilSlot_);
  summarySlot_ = new QWidget;
  summarySlot_->setLayout(new QVBoxLayout);
  summarySlot_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(summarySlot_);
  // The callbacks hold a guarded pointer, which turns null when the sheet is destroyed, so a late
  // call does nothing.
  QPointer<RepeatSheet> self(this);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* never = new GlassSheetButton({.label = t.schedRepeatNever(),
                                      .onPressed = [self] { if (self) popSheet(self, QVariant::fromValue(RepeatRule{})); },
                                      .key = QStringLiteral("repeat-never")});
  auto* done = new GlassSheetButton({.label = t.schedDone(),
                                     .onPressed = [self] {
                                       // The rule is read when the button is pressed, not when it
                                       // is built. With no weekday chosen it means the same as the
                                       // other button's empty rule.
                                       if (self) popSheet(self, QVariant::fromValue(RepeatRule{self->days_, self->until_}));
                                     },
                                     .primary = true,
                                     .key = QStringLiteral("repeat-done")});
  buttons->addWidget(never, 1);
  buttons->addWidget(done, 1);
  column->addLayout(buttons);
  column->addStretch(1);
  // Comes last because refresh fills chips_ and both slots, which must exist by then.
  refresh();
}

// Counts by running the real expansion, so the rules for dates live in one place. The start day
// serves as both start and end because only the number of results is used.
int RepeatSheet::count() const {
  const WallTime day(startDay_);
  return int(expandRepeat(day, day, RepeatRule{days_, until_}).size());
}

// remove returns false when the weekday wasn't in the set, and only then is it inserted. The
// refresh replaces the tapped chip, which is why chips queue their call to this.
void RepeatSheet::toggle(int weekday) {
  if (!days_.remove(weekday)) days_.insert(weekday);
  refresh();
}

void RepeatSheet::setUntil(QDate day) {
  until_ = day;
  refresh();
}

// Rebuilds everything that depends on the days or the last day, and keeps no widget of its own
// from the run before.
void RepeatSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  QPointer<RepeatSheet> self(this);
  std::vector<QWidget*> chips;
  QStringList labels;
  for (int d = 1; d <= 7; ++d) {
    const bool chosen = days_.contains(d);
    auto* chip = new PressFeedback(new RepeatDayChip(shortWeekdayName(d, locale), chosen), PressKind::pill);
    chip->setObjectName(QStringLiteral("repeat-day-%1").arg(d));
    chip->setAccessibleName(shortWeekdayName(d, locale));
    chip->setAccessibleDescription(chosen ? QStringLiteral("selected") : QString());
    // Rebuilt after the chip has finished with its own tap.
    chip->setOnTap([self, d] {
      // The sheet can close between the tap and the queued call, so the pointer is checked both
      // when queuing and when running.
      if (self) QMetaObject::invokeMethod(self, [self, d] { if (self) self->toggle(d); }, Qt::QueuedConnection);
    });
    chips.push_back(chip);
    labels << shortWeekdayName(d, locale);
  }
  // The header knows chips_ only as a QWidget, since the row's type is local to this file. The
  // cast holds because the constructor puts nothing else there.
  static_cast<DayChipRow*>(chips_)->setChips(std::move(chips), labels);
  const QString lastDay = formatWallPattern(WallTime(until_), QStringLiteral("EEE d MMM"), locale);
  clearRepeatBox(untilSlot_);
  auto* until = new GlassDoorRow({.glyph = LumoGlyph::calendarRange,
                                  .title = t.schedRepeatUntil(),
                                  .value = lastDay,
                                  .valueSet = true,
                                  .onTap = [self] { if (self) [[maybe_unused]] auto p = self->pickUntil(); },
                                  .tapKey = QStringLiteral("repeat-until")});
  auto* untilInner = new QWidget;
  auto* untilColumn = new QVBoxLayout(untilInner);
  untilColumn->setContentsMargins(0, 0, 0, 0);
  untilColumn->addWidget(until);
  untilSlot_->layout()->addWidget(new GlassPanel(untilInner, QMargins(14, 2, 14, 2)));
  clearRepeatBox(summarySlot_);
  // With no weekday chosen the slot stays empty, as there is no repetition to sum up.
  if (!days_.isEmpty()) {
    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("repeat-summary"));
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new LumoIcon(LumoGlyph::repeat, 18, AppTheme::colors().inkText), 0, Qt::AlignTop);
    // The last day's last word, the dot and the count stay on one line together: a wrap never leaves
    // "days" alone on the last line, nor starts one with the dot.
    auto* text = new StyledText(t.schedRepeatEvery(weekdayList(days_, locale), lastDay) + QStringLiteral("\u00A0·\u00A0") +
                                    QString(t.schedRepeatDays(count())).replace(QLatin1Char(' '), QChar(QChar::Nbsp)),
                                [] { return AppType::style(500, 14, AppTheme::colors().inkText); });
    text->setObjectName(QStringLiteral("repeat-summary-text"));
    row->addWidget(text, 1);
    summarySlot_->layout()->addWidget(new GlassPanel(summary));
  }
}

// The sheet may be gone by the time the picker answers, so self is tested before it is used. A
// picker closed without a day leaves the last day as it was.
QCoro::Task<void> RepeatSheet::pickUntil() {
  QPointer<RepeatSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  // The range is counted from the shift's start day, which is also what the picker is given as
  // today.
  auto asking = showGlassDayPicker(this, {.eyebrow = t.schedRepeats(),
                                          .first = startDay_,
                                          .last = startDay_.addDays(kRepeatMaxDays),
                                          .title = t.schedRepeatUntil(),
                                          .today = startDay_,
                                          .initial = until_});
  const std::optional<QDate> day = co_await std::move(asking);
  if (day && self) setUntil(*day);
}

QCoro::Task<std::optional<RepeatRule>> showRepeatSheet(QWidget* context, std::optional<RepeatRule> initial,
                                                       QDate startDay) {
  auto showing = showLiquidGlassSheet<RepeatRule>(context, new RepeatSheet(std::move(initial), startDay));
  co_return co_await std::move(showing);
}

}  // namespace app
