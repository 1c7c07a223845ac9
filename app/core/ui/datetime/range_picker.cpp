/*
 * Keeps the picked span in start_ and end_, where an empty end_ means the second tap is still to
 * come. A tap on a month grid reaches tap, which stores the new span and calls refresh; refresh
 * pushes it to the header line, the grids and the save button. Month cards run from the month of
 * the opening start to the last permitted month, and earlier ones are added above on request. A
 * confirmed span leaves through popSheet, while Cancel pops without a value.
 */
#include "app/core/ui/datetime/range_picker.h"

#include "app/core/theme/app_theme.h"
#include "app/core/time/calendar_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/datetime/month_grid.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

class MonthCard : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, r, 18, AppTheme::colors().surface);
    strokeRounded(p, r, 18, AppTheme::colors().hairline, 1);
  }
};

}  // namespace

// The dates run first, end, start, last, with end ahead of start. All are QDate, so a swapped pair
// still compiles; the constructor takes the same order.
QCoro::Task<std::optional<QPair<QDate, QDate>>> showGlassRangePicker(QWidget* context, QString eyebrow, QDate first,
                                                                    QDate end, QDate start, QDate last, QDate today) {
  auto* body = new GlassRangePicker(std::move(eyebrow), first, end, start, last, today);
  co_return co_await showLiquidGlassSheet<QPair<QDate, QDate>>(context, body);
}

// from_ is the first of the start's month, so the list opens there and not at the earliest
// permitted month. The header, the cards and the save button must exist before the closing
// refresh, which writes to them.
GlassRangePicker::GlassRangePicker(QString eyebrow, QDate first, QDate end, QDate start, QDate last, QDate today,
                                   QWidget* parent)
    : QWidget(parent), first_(first), last_(last), today_(today), start_(start), end_(end), from_(firstOfMonth(start)) {
  setObjectName(QStringLiteral("picker-range"));
  const AppLocalizations& t = AppLocalizations::of(this);
  GlassSheetHeader::Options h;
  h.eyebrow = eyebrow;
  h.title = t.pickerSelectRange();
  h.subtitle = subtitle();
  h.closeKey = QStringLiteral("picker-close");
  header_ = new GlassSheetHeader(h);

  cards_ = new QWidget;
  auto* column = new QVBoxLayout(cards_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  for (const QDate& m : monthsBetween(from_, last_)) column->addWidget(monthCard(m));

  auto* foot = new QWidget;
  auto* row = new QHBoxLayout(foot);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  GlassSheetButton::Options cancel;
  cancel.label = t.commonCancel();
  cancel.onPressed = [this] { popSheet(this); };
  cancel.key = QStringLiteral("picker-cancel");
  row->addWidget(new GlassSheetButton(cancel), 36);
  GlassSheetButton::Options save;
  save.primary = true;
  save.key = QStringLiteral("picker-confirm");
  save_ = new GlassSheetButton(save);
  row->addWidget(save_, 64);

  auto* sheet = new GlassFullSheet({header_, {cards_}, foot, QStringLiteral("picker-range-list")});
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(sheet);
  refresh();
}

// Besides returning the card, this appends its grid to grids_, which is how refresh reaches it. A
// caller that adds cards out of month order has to move that entry itself, as showEarlierMonths
// does.
QWidget* GlassRangePicker::monthCard(QDate month) {
  auto* card = new MonthCard;
  card->setObjectName(QStringLiteral("range-month-%1-%2").arg(month.year()).arg(month.month()));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(14, 14, 14, 10);
  MonthGridOptions o;
  o.month = month;
  o.first = first_;
  o.last = last_;
  o.today = today_;
  o.now = today_;
  o.keyPrefix = QStringLiteral("range-%1-%2-").arg(month.year()).arg(month.month());
  o.onPick = [this](QDate d) { tap(d); };
  o.onMonth = [](QDate) {};
  auto* grid = new GlassMonthGrid(o);
  l->addWidget(grid);
  grids_.push_back(grid);
  return card;
}

QString GlassRangePicker::subtitle() const {
  const AppLocalizations& t = AppLocalizations::of(this);
  if (!end_) return t.pickerPickEnd();
  return t.pickerRangeDays(spanText(start_, *end_, t.localeName()), spanDayCount(start_, *end_));
}

void GlassRangePicker::tap(QDate day) {
  AppHaptics::tick();
  const DaySpan next = tappedSpan({start_, end_}, day);
  start_ = next.start;
  end_ = next.end;
  refresh();
}

void GlassRangePicker::showEarlierMonths() {
  const QDate firstMonth = firstOfMonth(first_);
  const QDate from = earlierMonths(from_, firstMonth);
  auto* column = static_cast<QVBoxLayout*>(cards_->layout());
  // While the pill exists it holds index 0 of the column, so new cards start below it at 1.
  const int at = earlier_ ? 1 : 0;
  std::vector<GlassMonthGrid*> added;
  int offset = 0;
  // from_ still holds the old first month here and ends the loop, so it may move only afterwards.
  // Going from May back to March inserts March, then April, and May follows them.
  for (QDate m = from; m < from_; m = m.addMonths(1)) {
    column->insertWidget(at + offset++, monthCard(m));
    // monthCard has just put this grid at the back of grids_. Collecting the batch and inserting
    // it at the front keeps grids_ in calendar order.
    added.push_back(grids_.back());
    grids_.pop_back();
  }
  grids_.insert(grids_.begin(), added.begin(), added.end());
  from_ = from;
  refresh();
}

void GlassRangePicker::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  if (auto* line = header_->findChild<StyledText*>(QStringLiteral("glass-header-subtitle"))) line->setText(subtitle());
  const bool earlier = from_ > firstOfMonth(first_);
  if (earlier && !earlier_) {
    earlier_ = new QWidget;
    auto* row = new QHBoxLayout(earlier_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(new FrameAddPill(t.pickerEarlierMonths(), [this] { showEarlierMonths(); },
                                    QStringLiteral("picker-earlier")));
    row->addStretch(1);
    static_cast<QVBoxLayout*>(cards_->layout())->insertWidget(0, earlier_);
  } else if (!earlier && earlier_) {
    // This can run inside the pill's own callback, through showEarlierMonths, so the widget is
    // hidden now and deleted only once control is back in the event loop.
    earlier_->hide();
    earlier_->deleteLater();
    earlier_ = nullptr;
  }
  for (GlassMonthGrid* grid : grids_) {
    MonthGridOptions o = grid->options();
    o.rangeStart = start_;
    // After the first of two taps the range is passed on as a single day, with start and end
    // equal.
    o.rangeEnd = end_ ? *end_ : start_;
    grid->setOptions(o);
  }
  GlassSheetButton::Options save = save_->options();
  if (end_) {
    save.label = t.pickerSaveRange(spanText(start_, *end_, t.localeName()));
    // The handler reads the span when pressed, not when set. Dereferencing end_ holds because tap
    // ends in refresh, which clears the handler whenever end_ is empty.
    save.onPressed = [this] { popSheet(this, QVariant::fromValue(QPair<QDate, QDate>(start_, *end_))); };
  } else {
    save.label = t.commonSave();
    save.onPressed = {};
  }
  save_->setOptions(save);
}

}  // namespace app
