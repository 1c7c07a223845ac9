/*
 * Lets the user pick an hour and a minute on a round dial or by typing, and hands the time back as
 * the sheet's result. The sheet owns the state: dial and boxes report input through callbacks, the
 * sheet updates its hour and minute, and refresh() pushes the new state back into them. Those
 * state setters do not call back, so the circle ends there. The dial works in plain values, with
 * geometry and its inverse in two static functions that must stay in step.
 */
#include "app/core/widgets/day_list/widgets/eta_time_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/day_list_look.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/datetime/time_picker_rules.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace app {

namespace L = DayListLook;

// Pads to at least two digits, so 7 becomes 07.
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// ---- dial

EtaDial::EtaDial(bool minutes, int value, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), minutes_(minutes), value_(value), onChanged_(std::move(onChanged)) {
  setFixedSize(int(L::kDialSide), int(L::kDialSide));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setLayoutDirection(Qt::LeftToRight);
  refreshName();
}

// Called on every refresh of the sheet, so an unchanged state returns early without a repaint.
void EtaDial::setState(bool minutes, int value) {
  if (minutes == minutes_ && value == value_) return;
  minutes_ = minutes;
  value_ = value;
  refreshName();
  update();
}

void EtaDial::refreshName() {
  const AppLocalizations& t = uiTexts(this);
  setAccessibleName((minutes_ ? t.etaMinute() : t.etaHour()) + QLatin1Char(' ') + twoDigits(value_));
}

// Hours 0 to 11 lie on the outer ring and 12 to 23 on the inner one. Hour 15 gives position 3 and
// the inner radius, straight to the right of the centre; minute 47 gives 47 / 5 = 9, straight to
// the left. The quarter turn taken off puts position 0 at the top.
QPointF EtaDial::offsetFor(int value, bool hours) {
  const int position = hours ? value % 12 : (value / 5) % 12;
  const double radius = hours && value >= 12 ? L::kDialInner : L::kDialOuter;
  const double angle = position / 12.0 * 2 * std::numbers::pi - std::numbers::pi / 2;
  const double c = L::kDialSide / 2;
  return {c + radius * std::cos(angle), c + radius * std::sin(angle)};
}

// The inverse of offsetFor(), rounded to the nearest of twelve positions. A point straight to the
// right has angle 0, plus a quarter turn makes position 3: minute 15, hour 3 on the outer ring or
// hour 15 inside the split. Upper left angles come out negative and get a full turn added, and the
// modulo folds a rounded 12 back to 0.
int EtaDial::valueAt(QPointF point, bool minutes) {
  const double c = L::kDialSide / 2;
  const double dx = point.x() - c;
  const double dy = point.y() - c;
  double angle = std::atan2(dy, dx) + std::numbers::pi / 2;
  if (angle < 0) angle += 2 * std::numbers::pi;
  const int position = int(std::lround(angle / (2 * std::numbers::pi) * 12)) % 12;
  if (minutes) return position * 5;
  return std::hypot(dx, dy) >= L::kDialRingSplit ? position : position + 12;
}

// Does not set value_ itself: the callback reaches the owner, which answers with setState(). The
// tick is limited to real changes, so a drag within one position stays quiet.
void EtaDial::at(QPointF point, bool done) {
  const int v = valueAt(point, minutes_);
  if (v != value_) AppHaptics::tick();
  if (onChanged_) onChanged_(v, done);
}

void EtaDial::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  down_ = e->position();
  dragging_ = false;
}

void EtaDial::mouseMoveEvent(QMouseEvent* e) {
  if (!down_) return;
  // Movement under 4 still counts as a tap, which then selects on release.
  if (!dragging_ && (e->position() - *down_).manhattanLength() < 4) return;
  dragging_ = true;
  at(e->position(), false);
}

void EtaDial::mouseReleaseEvent(QMouseEvent* e) {
  if (!down_ || e->button() != Qt::LeftButton) return;
  down_.reset();
  if (dragging_) {
    dragging_ = false;
    // A drag ends with the value it last set, not with one worked out again from the release
    // point.
    if (onChanged_) onChanged_(value_, true);
  } else {
    at(e->position(), true);
  }
}

void EtaDial::keyPressEvent(QKeyEvent* e) {
  // Arrows step around the dial; Enter takes the value shown.
  const int step = minutes_ ? 5 : 1;
  const int span = minutes_ ? 60 : 24;
  switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
      // The value is first brought down to its step: minute 47 goes up to 50 and hour 23 wraps to
      // 0. Arrows report an unfinished choice, so the sheet does not move on from hours to
      // minutes.
      if (onChanged_) onChanged_(((value_ / step) * step + step) % span, false);
      return;
    case Qt::Key_Down:
    case Qt::Key_Left:
      // The span is added before the modulo to keep the result from going negative: minute 47 goes
      // to 45 - 5 + 60 = 100, which is 40, and hour 0 goes to 23.
      if (onChanged_) onChanged_(((value_ / step) * step - step + span) % span, false);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (onChanged_) onChanged_(value_, true);
      return;
    default: QWidget::keyPressEvent(e);
  }
}

void EtaDial::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const QRectF face(0, 0, L::kDialSide, L::kDialSide);
  p.setPen(Qt::NoPen);
  p.setBrush(c.surface);
  p.drawEllipse(face);
  p.setPen(QPen(c.hairline, 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(face.adjusted(2, 2, -2, -2));

  const bool hours = !minutes_;
  // Minutes off the fives point at the five below them and highlight no label.
  const bool onLabel = hours || value_ % 5 == 0;
  const QPointF centre(L::kDialSide / 2, L::kDialSide / 2);
  const QPointF tip = offsetFor(value_, hours);
  p.save();
  // An outer hour's hand passes the inner label on its spoke: it leaves a gap there, so the label
  // reads whole rather than struck through.
  if (hours && value_ < 12) {
    // The clip is the whole face minus a circle around the inner label; for hour 3 that is the
    // label 15. The restore() below lifts it again before the hub, highlight and labels are
    // painted.
    QPainterPath open;
    open.addRect(face);
    QPainterPath gap;
    gap.addEllipse(offsetFor(value_ + 12, true), L::kDialHandGap, L::kDialHandGap);
    p.setClipPath(open.subtracted(gap));
  }
  p.setPen(QPen(L::accent(), 2));
  p.drawLine(centre, tip);
  p.restore();
  p.setPen(Qt::NoPen);
  p.setBrush(L::accent());
  p.drawEllipse(centre, 4, 4);
  p.setBrush(AppTheme::alpha(L::accent(), 0.18));
  p.drawEllipse(tip, L::kDialHighlight, L::kDialHighlight);

  const int count = hours ? 24 : 12;
  for (int i = 0; i < count; ++i) {
    const int v = hours ? i : i * 5;
    const bool inner = hours && v >= 12;
    const bool current = onLabel && v == value_;
    const QString label = hours ? (v == 0 ? QStringLiteral("00") : QString::number(v)) : twoDigits(v);
    TextStyle style = AppType::style(current ? 650 : 500, inner ? 14.5 : 15,
                                     current ? L::darkAccent() : (inner ? c.muted : c.inkText), 1.0);
    const QPointF at = offsetFor(v, hours);
    drawText(p, QRectF(at.x() - 16, at.y() - 10, 32, 20), style, label,
             {Qt::AlignCenter, 1, false, Qt::LeftToRight});
  }
  FocusRing::paint(p, this, face, L::kDialSide / 2);
}

// ---- time box

EtaTimeBox::EtaTimeBox(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(o_.boxKey);
  setFixedHeight(o_.height);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  field_ = new QLineEdit(this);
  field_->setObjectName(o_.fieldKey);
  field_->setFrame(false);
  field_->setAlignment(Qt::AlignCenter);
  field_->setMaxLength(2);
  field_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), field_));
  field_->setInputMethodHints(Qt::ImhDigitsOnly);
  field_->setStyleSheet(QStringLiteral("background: transparent;"));
  // textEdited fires for the user's typing only, so setFieldText() does not set off onChanged.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (o_.onChanged) o_.onChanged(text);
  });
  setState(o_.value, o_.selected, o_.typing);
}

double EtaTimeBox::radius() const { return o_.height >= 80 ? 20 : 16; }

void EtaTimeBox::setFieldText(const QString& text) { field_->setText(text); }

// Leaves the field's text alone, because it runs after each keystroke: a typed 7 stays 7 instead
// of turning into 07 under the cursor.
void EtaTimeBox::setState(int value, bool selected, bool typing) {
  o_.value = value;
  o_.selected = selected;
  o_.typing = typing;
  const TextStyle s = AppType::style(600, o_.fontSize, selected ? L::darkAccent() : AppTheme::colors().inkText, 1.1,
                                     -0.02 * o_.fontSize);
  QFont f = s.font;
  field_->setFont(f);
  QPalette pal = field_->palette();
  pal.setColor(QPalette::Text, s.color);
  field_->setPalette(pal);
  field_->setGeometry(rect().adjusted(8, 4, -8, -4));
  field_->setVisible(typing);
  if (typing && selected && isVisible()) field_->setFocus(Qt::OtherFocusReason);
  setAccessibleName(twoDigits(value));
  update();
}

void EtaTimeBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // Repeated here because setState() may have run before the layout gave the box its size, as it
  // does in the constructor.
  field_->setGeometry(rect().adjusted(8, 4, -8, -4));
  const QRectF box = QRectF(rect()).adjusted(5, 5, -5, -5);
  const double r = radius();
  if (o_.selected) paintShadows(p, box, r, softShadow(this, {{AppTheme::alpha(L::accent(), 0.14), {0, 0}, 0, 4}}), true);
  fillRounded(p, box, r, c.surface);
  // The stroke is moved in by half its width and its radius reduced to match, so it follows the
  // edge of the fill: a border of 1.5 on radius 20 is drawn at 19.25.
  const double border = o_.selected ? 1.5 : 1.0;
  strokeRounded(p, box.adjusted(border / 2, border / 2, -border / 2, -border / 2), r - border / 2,
                o_.selected ? L::accent() : c.hairline, border);
  if (!o_.typing)
    drawText(p, box, AppType::style(600, o_.fontSize, o_.selected ? L::darkAccent() : c.inkText, 1.1, -0.02 * o_.fontSize),
             twoDigits(o_.value), {Qt::AlignCenter, 1, false, Qt::LeftToRight});
  FocusRing::paint(p, this, box, r);
}

void EtaTimeBox::mouseReleaseEvent(QMouseEvent* e) {
  // Letting go outside the box cancels the tap.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && o_.onTap) o_.onTap();
}

void EtaTimeBox::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && o_.onTap) return o_.onTap();
  QWidget::keyPressEvent(e);
}

// ---- sheet

EtaTimeSheet::EtaTimeSheet(QTime initial, QWidget* parent)
    : QWidget(parent), hour_(initial.hour()), minute_(initial.minute()) {
  setObjectName(QStringLiteral("eta-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new GlassSheetHeader({.title = t.etaPickTitle()}));
  column->addSpacing(16);

  // Hours then minutes, left to right, in every language.
  auto* boxes = new QWidget;
  boxes->setLayoutDirection(Qt::LeftToRight);
  auto* row = new QHBoxLayout(boxes);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  hourBox_ = new EtaTimeBox({.value = hour_,
                             .boxKey = QStringLiteral("eta-hour-box"),
                             .fieldKey = QStringLiteral("eta-hour-field"),
                             .onTap = [this] { tapBox(false); },
                             .onChanged = [this](const QString&) { typed(); },
                             .height = L::kEtaBoxHeight,
                             .fontSize = L::kEtaBoxDigits});
  minuteBox_ = new EtaTimeBox({.value = minute_,
                               .boxKey = QStringLiteral("eta-minute-box"),
                               .fieldKey = QStringLiteral("eta-minute-field"),
                               .onTap = [this] { tapBox(true); },
                               .onChanged = [this](const QString&) { typed(); },
                               .height = L::kEtaBoxHeight,
                               .fontSize = L::kEtaBoxDigits});
  auto* colon = new StyledText(QStringLiteral(":"), [] { return AppType::style(600, 40, AppTheme::colors().muted, 1.0); });
  colon->setFixedWidth(22);
  colon->setAlignment(Qt::AlignCenter);
  row->addWidget(hourBox_, 1);
  row->addWidget(colon, 0, Qt::AlignVCenter);
  row->addWidget(minuteBox_, 1);
  column->addWidget(boxes);
  column->addSpacing(12);

  // Takes the place of the dial while typing; refresh() shows one or the other.
  labels_ = new QWidget;
  labels_->setLayoutDirection(Qt::LeftToRight);
  auto* ll = new QHBoxLayout(labels_);
  ll->setContentsMargins(0, 0, 0, 0);
  for (const QString& text : {t.etaHour(), t.etaMinute()}) {
    auto* label = new StyledText(text, [] { return AppType::style(500, 13, AppTheme::colors().muted); });
    label->setAlignment(Qt::AlignCenter);
    ll->addWidget(label, 1);
  }
  column->addWidget(labels_);
  dial_ = new EtaDial(false, hour_, [this](int value, bool done) { pick(value, done); });
  dial_->setObjectName(QStringLiteral("eta-dial"));
  column->addWidget(dial_, 0, Qt::AlignHCenter);
  column->addSpacing(16);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addWidget(new GlassSheetButton({.label = t.commonCancel(),
                                           .onPressed = [this] { popSheet(this); },
                                           .key = QStringLiteral("eta-cancel")}),
                     10);
  // The callback reads hour_ and minute_ when pressed, not when built. The QTime in the result has
  // to match the type that showEtaTimeSheet() asks for.
  confirm_ = new GlassSheetButton({.label = confirmLabel(),
                                   .onPressed = [this] { popSheet(this, QVariant::fromValue(QTime(hour_, minute_))); },
                                   .primary = true,
                                   .key = QStringLiteral("eta-confirm")});
  buttons->addWidget(confirm_, 14);
  column->addLayout(buttons);
  refresh();
}

QString EtaTimeSheet::confirmLabel() const {
  return uiTexts(this).etaSetTo(twoDigits(hour_) + QLatin1Char(':') + twoDigits(minute_));
}

// A tap on the other box selects it, and a tap on the box already selected switches to typing.
// Once typing, a tap only moves the selection.
void EtaTimeSheet::tapBox(bool minuteBox) {
  if (minuteBox != minutes_ || typing_) {
    minutes_ = minuteBox;
  } else {
    typing_ = true;
    // Both fields are filled, not just the tapped one, because typed() reads both after any edit.
    hourBox_->setFieldText(twoDigits(hour_));
    minuteBox_->setFieldText(twoDigits(minute_));
  }
  refresh();
}

void EtaTimeSheet::typed() {
  // 23 and 59 are the upper limits, and the present value is passed along with each text.
  hour_ = typedClockValue(hourBox_->field()->text(), 23, hour_);
  minute_ = typedClockValue(minuteBox_->field()->text(), 59, minute_);
  refresh();
}

// A finished hour moves the dial on to minutes; a finished minute changes nothing more, as only
// the confirm button returns the time. From 15:00, a tap on the outer 9 gives 09:00 with minutes
// selected, and a tap at the bottom then gives 09:30.
void EtaTimeSheet::pick(int value, bool done) {
  if (minutes_) {
    minute_ = value;
  } else {
    hour_ = value;
    if (done) minutes_ = true;
  }
  refresh();
}

// Has to follow every change of hour_, minute_, minutes_ or typing_. The button gets new options
// each time because its label contains the time.
void EtaTimeSheet::refresh() {
  hourBox_->setState(hour_, !minutes_, typing_);
  minuteBox_->setState(minute_, minutes_, typing_);
  labels_->setVisible(typing_);
  dial_->setVisible(!typing_);
  dial_->setState(minutes_, minutes_ ? minute_ : hour_);
  GlassSheetButton::Options o{.label = confirmLabel(),
                              .onPressed = [this] { popSheet(this, QVariant::fromValue(QTime(hour_, minute_))); },
                              .primary = true,
                              .key = QStringLiteral("eta-confirm")};
  confirm_->setOptions(o);
}

// Starts at 15:00 when there is no time yet. The result is empty if the sheet closes without one,
// as with the cancel button.
QCoro::Task<std::optional<QTime>> showEtaTimeSheet(QWidget* context, std::optional<QTime> initial) {
  auto awaiting1 = showLiquidGlassSheet<QTime>(context, new EtaTimeSheet(initial.value_or(QTime(15, 0))));
  co_return co_await std::move(awaiting1);
}

}  // namespace app
