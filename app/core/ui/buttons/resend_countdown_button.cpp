/*
 * Counts a wait down with a timer that each tick arms again, and lets the button be pressed once
 * no seconds are left. secondsLeft_ is the one state behind the label, cursor, colours and
 * pressing, so start() and tick() both end in refresh() to bring the look in line. Mouse and keys
 * meet in press(), which calls back and then returns to start().
 */
#include "app/core/ui/buttons/resend_countdown_button.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace app {

ResendCountdownButton::ResendCountdownButton(Options options, QWidget* parent)
    : QWidget(parent), o_(std::move(options)) {
  setAccessibleRole(this, QAccessible::Button);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(44);
  start();
}

void ResendCountdownButton::start() {
  timer_.cancel();
  // Whole seconds, rounded down: 30,500 ms counts from 30, and anything under 1,000 ms leaves the
  // button pressable at once.
  secondsLeft_ = int(o_.waitMs / 1000);
  if (secondsLeft_ > 0) timer_.start(pobi::Clock::instance(), 1000, [this] { tick(); });
  refresh();
}

void ResendCountdownButton::tick() {
  secondsLeft_ -= 1;
  if (secondsLeft_ > 0) timer_.start(pobi::Clock::instance(), 1000, [this] { tick(); });
  refresh();
}

void ResendCountdownButton::refresh() {
  setCursor(canPress() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAccessibleName(shownLabel());
  setProperty("enabledButton", canPress());
  // The label changes its width as it counts, so the layout has to ask sizeHint() again.
  updateGeometry();
  update();
}

QString ResendCountdownButton::shownLabel() const {
  if (canPress() || !o_.labelFor) return o_.label;
  return o_.labelFor(secondsLeft_);
}

void ResendCountdownButton::setLabels(QString label, std::function<QString(int)> labelFor) {
  o_.label = std::move(label);
  o_.labelFor = std::move(labelFor);
  refresh();
}

void ResendCountdownButton::press() {
  // The widget stays enabled for Qt during the wait, so clicks and keys still arrive and are
  // dropped here.
  if (!canPress()) return;
  if (o_.onResend) o_.onResend();
  start();
}

QSize ResendCountdownButton::sizeHint() const {
  const TextStyle style = AppType::style(600, 15);
  return {int(textWidth(style, shownLabel())) + 24, 44};
}

void ResendCountdownButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  if (canPress() && underMouse()) fillRounded(p, rect(), 12, AppTheme::hoverTint());
  if (canPress()) paintFocusRing(p, this, QRectF(rect()), 12);
  drawText(p, rect(), AppType::style(600, 15, canPress() ? c.accent : c.disabledText), shownLabel(),
           {.align = Qt::AlignCenter, .wrap = false});
}

void ResendCountdownButton::mouseReleaseEvent(QMouseEvent* e) {
  // Letting go outside the button backs out of the press.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) press();
}

void ResendCountdownButton::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
    press();
  else
    QWidget::keyPressEvent(e);
}

}  // namespace app
