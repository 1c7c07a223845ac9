/*
 * Lets the user choose a day by turning day, month and year wheels, alone or in a sheet that can
 * be awaited. Drags, clicks, the mouse wheel and keys all end in WheelColumn::setOffset, which
 * reports a new row under the band. DateWheels::changed then fits the day to the month, restyles
 * the wheels and passes the picked day on. The sheet stores that day and closes with it, and
 * showGlassDateWheels turns the closing value into its result.
 */
#include "app/core/ui/datetime/date_wheels.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/calendar_rules.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace app {

namespace {
// An odd number leaves one row in the middle for the band.
constexpr int kVisible = 5;

// The band is the distance from the selected row: 0 is large and bold, 1 is muted, and 2 stands
// for everything further away.
TextStyle labelStyle(int band) {
  const AppColorRoles& c = AppTheme::colors();
  TextStyle s = band == 0 ? AppType::style(600, 20, c.inkText, 1.0)
                          : AppType::style(400, 17, band == 1 ? c.muted : c.faint, 1.0);
  s.tabularFigures = true;
  return s;
}
}  // namespace

// ---- one wheel

WheelColumn::WheelColumn(int count, int selected, std::function<QString(int)> labelOf,
                         std::function<void(int)> onSelected, QWidget* parent)
    : QWidget(parent),
      count_(std::max(1, count)),
      selected_(std::clamp(selected, 0, count_ - 1)),
      reported_(selected_),
      labelOf_(std::move(labelOf)),
      onSelected_(std::move(onSelected)),
      run_(new QVariantAnimation(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(kVisible * kItemHeight);
  // The offset is a scroll distance in pixels; row i lies under the band when it equals i *
  // kItemHeight.
  offset_ = selected_ * double(kItemHeight);
  run_->setEasingCurve(Curves::easeOutCubic());
  connect(run_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toDouble()); });
}

int WheelColumn::underBand() const { return std::clamp(int(std::lround(offset_ / kItemHeight)), 0, count_ - 1); }

int WheelColumn::styleBand(int index, int selected) { return std::min(2, std::abs(index - selected)); }

// Changes only which row is drawn as selected; the wheel neither moves nor reports.
void WheelColumn::setSelectedForStyle(int selected) {
  selected_ = std::clamp(selected, 0, count_ - 1);
  update();
}

// Shortens or lengthens the wheel without calling onSelected_, so the caller must handle a lost
// row itself. Going from 31 rows to 28 with row 30 selected leaves row 27 selected.
void WheelColumn::setCount(int count) {
  count_ = std::max(1, count);
  if (selected_ >= count_) selected_ = count_ - 1;
  if (offset_ > maxOffset()) offset_ = maxOffset();
  reported_ = std::min(reported_, count_ - 1);
  update();
}

// Moves at once and silently. The run is stopped first, or its next frame would overwrite the
// offset, and reported_ is set so that the next setOffset does not announce this row as new.
void WheelColumn::jumpTo(int index) {
  run_->stop();
  selected_ = std::clamp(index, 0, count_ - 1);
  reported_ = selected_;
  offset_ = selected_ * double(kItemHeight);
  update();
}

// Clamping here lets the mouse wheel, keys and clicks ask for rows beyond the ends. The run starts
// from the current offset, so interrupting another one causes no jump.
void WheelColumn::animateTo(int index) {
  index = std::clamp(index, 0, count_ - 1);
  run_->stop();
  run_->setStartValue(offset_);
  run_->setEndValue(index * double(kItemHeight));
  run_->setDuration(std::max(1, PobiMotion::of(this).quick + 40));
  run_->start();
}

// Every movement except jumpTo and setCount comes through here, animation frames included, so rows
// passed on the way can be reported too, not just the final one.
void WheelColumn::setOffset(double offset) {
  offset_ = std::clamp(offset, 0.0, maxOffset());
  const int under = underBand();
  if (under != reported_) {
    // Stored before the callback, because the callback may call jumpTo on this same wheel and its
    // value must not be overwritten afterwards.
    reported_ = under;
    if (onSelected_) onSelected_(under);
  }
  update();
}

void WheelColumn::settle() { animateTo(underBand()); }

void WheelColumn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double mid = height() / 2.0;
  // Paints only the rows that reach into view. With 2.5 rows above the centre and the offset at
  // row 10, the range is floor(7.5) = 7 to ceil(12.5) = 13, then held within the list.
  const int first = std::max(0, int(std::floor((offset_ - mid) / kItemHeight)));
  const int last = std::min(count_ - 1, int(std::ceil((offset_ + mid) / kItemHeight)));
  for (int i = first; i <= last; ++i) {
    const double centre = mid + i * double(kItemHeight) - offset_;
    const QRectF box(2, centre - kItemHeight / 2.0, width() - 4, kItemHeight);
    TextStyle style = labelStyle(styleBand(i, selected_));
    const QString label = labelOf_(i);
    // Scaled down as a whole when the label does not fit.
    const double w = textWidth(style, label);
    if (w > box.width() && w > 0) {
      style.font.setPointSizeF(style.font.pointSizeF() * box.width() / w);
      style.size *= box.width() / w;
    }
    drawText(p, box, style, label, {Qt::AlignCenter, 1, false});
  }
  paintFocusRing(p, this, QRectF(rect()).adjusted(1, mid - kItemHeight / 2.0 - 3, -1, -(mid - kItemHeight / 2.0 - 3)), 15);
}

void WheelColumn::mousePressEvent(QMouseEvent* e) {
  // A press catches a turning wheel where it is.
  run_->stop();
  dragFrom_ = e->position().y();
  pressY_ = e->position().y();
  dragOffset_ = offset_;
  dragged_ = false;
}

void WheelColumn::mouseMoveEvent(QMouseEvent* e) {
  if (!dragFrom_) return;
  const double dy = e->position().y() - *dragFrom_;
  // The 4-pixel limit only tells a click from a drag; the wheel follows the pointer from the first
  // pixel. Once set, the flag stays set even if the pointer comes back.
  if (std::abs(e->position().y() - pressY_) > 4) dragged_ = true;
  // Measured from the offset at the press, not from the last move, so the row returns to the
  // pointer after a pull beyond the end. Dragging down shows earlier rows.
  setOffset(dragOffset_ - dy);
}

void WheelColumn::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragFrom_) return;
  dragFrom_.reset();
  if (!dragged_) {
    // A click on an item turns it under the band.
    const double mid = height() / 2.0;
    // The distance from the centre is added to the offset: a click one row above the band gives
    // the current row minus 1.
    animateTo(int(std::lround((offset_ + e->position().y() - mid) / kItemHeight)));
    return;
  }
  settle();
}

void WheelColumn::wheelEvent(QWheelEvent* e) {
  const int steps = e->angleDelta().y() / 120;
  if (steps == 0) return;
  // During a run the notches count from where it will end, not from the row now passing. If it is
  // heading for row 5, one more notch up makes the target 4.
  const int target = run_->state() == QAbstractAnimation::Running
                         ? int(std::lround(run_->endValue().toDouble() / kItemHeight))
                         : underBand();
  animateTo(target - steps);
  e->accept();
}

void WheelColumn::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up) {
    animateTo(underBand() - 1);
  } else if (e->key() == Qt::Key_Down) {
    animateTo(underBand() + 1);
  } else {
    QWidget::keyPressEvent(e);
  }
}

// ---- the three wheels

DateWheels::DateWheels(DateWheelsOptions options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("date-wheels-box"));
  // Less the margins of 10 above and below, this leaves 200 for the wheels, with the 40-high band
  // in paintEvent at its middle.
  setFixedHeight(220);
  // An initial day outside the limits is moved inside them before the wheels take their starting
  // rows from it.
  const QDate start = clampDay(o_.initial, o_.first, o_.last);
  day_ = start.day();
  month_ = start.month();
  year_ = start.year();
  picked_ = start;
  const AppLocalizations* texts = AppLocalizations::maybeOf(this);
  const QString language = texts ? texts->localeName() : QStringLiteral("en");
  const int firstYear = o_.first.year();
  days_ = new WheelColumn(daysInMonth(year_, month_), day_ - 1, [](int i) { return QString::number(i + 1); },
                          [this](int i) {
                            day_ = i + 1;
                            changed();
                          });
  days_->setObjectName(QStringLiteral("date-wheels-day"));
  // The date only carries the month into the formatter; the first is a day that every month has.
  months_ = new WheelColumn(
      12, month_ - 1,
      [language](int i) { return formatWallPattern(WallTime(QDate(2000, i + 1, 1)), QStringLiteral("MMMM"), language); },
      [this](int i) {
        month_ = i + 1;
        changed();
      });
  months_->setObjectName(QStringLiteral("date-wheels-month"));
  // Both end years are included: 2020 to 2025 gives 6 rows, and row 3 is 2023.
  years_ = new WheelColumn(o_.last.year() - firstYear + 1, year_ - firstYear,
                           [firstYear](int i) { return QString::number(firstYear + i); },
                           [this, firstYear](int i) {
                             year_ = firstYear + i;
                             changed();
                           });
  years_->setObjectName(QStringLiteral("date-wheels-year"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 10, 8, 10);
  row->setSpacing(4);
  row->addWidget(days_, 1);
  row->addWidget(months_, 1);
  row->addWidget(years_, 1);
}

// Runs after any wheel reports a row. The wheels offer all twelve months and full months of days
// even beyond the first and last day, so picked_ is kept apart from what the wheels show.
void DateWheels::changed() {
  const WheelsDay w = wheelsDay(day_, month_, year_, o_.first, o_.last);
  // The new length must be set before jumpTo, which clamps to it. Since jumpTo does not report,
  // this cannot call changed() again.
  days_->setCount(daysInMonth(year_, month_));
  if (w.dayCut) days_->jumpTo(w.day - 1);
  day_ = w.day;
  picked_ = w.picked;
  // A wheel does not move its own selected row while turning; without these three calls the bold
  // style would stay on the old row.
  days_->setSelectedForStyle(day_ - 1);
  months_->setSelectedForStyle(month_ - 1);
  years_->setSelectedForStyle(year_ - o_.first.year());
  if (o_.onChanged) o_.onChanged(picked_);
}

void DateWheels::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  fillRounded(p, rect(), 18, QColor(255, 255, 255, 153));
  // The band lies 80 to 120 below the top of the padded area, across its full width.
  fillRounded(p, QRectF(8, 10 + 80, width() - 16, 40), 12, AppTheme::alpha(AppTheme::colors().accent, 0.10));
}

namespace {

// Closing value that tells the remove button apart from a picked day and from a plain close.
const QString kRemoved = QStringLiteral("date-wheels-removed");

class DateWheelsSheet : public QWidget {
 public:
  DateWheelsSheet(QString title, QDate initial, QDate first, QDate last, std::optional<QString> removeLabel) {
    setObjectName(QStringLiteral("date-wheels"));
    const AppLocalizations& t = AppLocalizations::of(this);
    // DateWheels reports only changes, so this is what Done returns when no wheel was turned.
    picked_ = clampDay(initial, first, last);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* heading = new StyledText(title, [] { return AppType::style(600, 19); });
    top->addWidget(heading, 1, Qt::AlignVCenter);
    top->addWidget(new GlassCloseDisc([this] { popSheet(this); }, QStringLiteral("date-wheels-close")), 0, Qt::AlignTop);
    column->addLayout(top);
    column->addSpacing(14);
    column->addWidget(new DateWheels({initial, first, last, [this](QDate d) { picked_ = d; }}));
    column->addSpacing(14);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    GlassSheetButton::Options start;
    // Remove takes the place of Cancel; the disc at the top still closes without a value.
    if (removeLabel) {
      start.label = *removeLabel;
      start.key = QStringLiteral("date-wheels-remove");
      start.onPressed = [this] { popSheet(this, kRemoved); };
    } else {
      start.label = t.commonCancel();
      start.key = QStringLiteral("date-wheels-cancel");
      start.onPressed = [this] { popSheet(this); };
    }
    buttons->addWidget(new GlassSheetButton(start), 1);
    GlassSheetButton::Options done;
    done.label = t.commonDone();
    done.primary = true;
    done.glyph = LumoGlyph::tick;
    done.key = QStringLiteral("date-wheels-done");
    done.onPressed = [this] { popSheet(this, QVariant::fromValue(picked_)); };
    buttons->addWidget(new GlassSheetButton(done), 1);
    column->addLayout(buttons);
  }

 private:
  QDate picked_;
};

}  // namespace

QCoro::Task<std::optional<DateWheelsResult>> showGlassDateWheels(QWidget* context, QDate first, QDate initial,
                                                                 QDate last, std::optional<QString> removeLabel,
                                                                 QString title) {
  // The sheet takes the initial day before the limits, unlike this function; all three are QDate,
  // so a mix-up would compile.
  auto* body = new DateWheelsSheet(std::move(title), initial, first, last, std::move(removeLabel));
  const pobi::RouteResult result = co_await showLiquidGlassSheetResult(context, body);
  // Closing without a value, as Cancel and the disc do, means no choice was made.
  if (!result || !result->isValid()) co_return std::nullopt;
  // The marker is tested before the date because a QVariant holding a string also counts as
  // convertible to QDate.
  if (result->typeId() == QMetaType::QString && result->toString() == kRemoved)
    co_return std::optional<DateWheelsResult>(DateWheelsRemoved{});
  if (result->canConvert<QDate>()) co_return std::optional<DateWheelsResult>(DateWheelsPicked{result->toDate()});
  co_return std::nullopt;
}

}  // namespace app
