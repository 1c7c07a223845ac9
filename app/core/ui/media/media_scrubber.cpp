/*
 * Turns presses, drags and arrow keys into seek requests in milliseconds, and hands the painting
 * to the caller's track function. The shown position comes from setState() alone: seek() only
 * calls onSeek, so the track moves after a tap or a step once the owner reports the new position.
 * While a drag runs, drag_ holds its fraction and takes the place of that position, and letting go
 * turns the last fraction into one seek.
 */
#include "app/core/ui/media/media_scrubber.h"

#include "app/core/ui/media/viewer_rules.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace app {

namespace {
constexpr qint64 kStepMs = 5000;
constexpr double kDragStart = 3;  // pixels before a press becomes a drag
}  // namespace

MediaScrubber::MediaScrubber(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setFixedHeight(o_.height);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(scrubSpoken(0));
}

QSize MediaScrubber::sizeHint() const { return {120, o_.height}; }

void MediaScrubber::setState(qint64 positionMs, qint64 durationMs, bool enabled) {
  position_ = positionMs;
  duration_ = durationMs;
  enabled_ = enabled;
  setAccessibleName(scrubSpoken(position_));
  // A track that cannot seek also leaves the tab order.
  setFocusPolicy(live() ? Qt::StrongFocus : Qt::NoFocus);
  update();
}

bool MediaScrubber::live() const { return enabled_ && duration_ > 0; }

// The drag wins, so position updates arriving during it do not pull the track from under the
// pointer.
double MediaScrubber::fraction() const { return drag_ ? *drag_ : scrubFraction(position_, duration_); }

double MediaScrubber::fractionAt(double x) const {
  return scrubFractionAt(x, width(), layoutDirection() == Qt::RightToLeft);
}

qint64 MediaScrubber::at(double fraction) const { return scrubPositionAt(fraction, duration_); }

void MediaScrubber::seek(qint64 ms) {
  // Steps near an end stop there: 58000 + 5000 in a 60000 ms recording asks for 60000.
  if (o_.onSeek) o_.onSeek(std::clamp<qint64>(ms, 0, duration_));
}

void MediaScrubber::stepBy(int direction) {
  if (!live()) return;
  seek(position_ + direction * kStepMs);
}

void MediaScrubber::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (o_.track) o_.track(p, QRectF(rect()), fraction(), dragging());
  paintFocusRing(p, this, QRectF(rect()), height() / 2.0);
}

void MediaScrubber::mousePressEvent(QMouseEvent* e) {
  if (!live() || e->button() != Qt::LeftButton) return;
  pressed_ = true;
  pressX_ = e->position().x();
}

void MediaScrubber::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_ || !live()) return;
  const double x = e->position().x();
  // The distance counts only until the drag begins; moving back near the press point afterwards is
  // still dragging.
  if (!drag_ && std::abs(x - pressX_) < kDragStart) return;
  if (!drag_ && o_.onScrubStart) o_.onScrubStart();
  drag_ = fractionAt(x);
  if (o_.onScrub) o_.onScrub(at(*drag_));
  update();
}

void MediaScrubber::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_) return;
  pressed_ = false;
  if (drag_) {
    endDrag();
    return;
  }
  if (live()) seek(at(fractionAt(e->position().x())));
}

void MediaScrubber::endDrag() {
  const std::optional<double> last = drag_;
  // Cleared before the seek, so an onSeek handler that calls setState() already sees the plain
  // position.
  drag_.reset();
  if (last) seek(at(*last));
  update();
}

bool MediaScrubber::event(QEvent* e) {
  // A drag that the system cancels (the pointer grabbed away) still lands where it was.
  if ((e->type() == QEvent::UngrabMouse || e->type() == QEvent::TouchCancel) && drag_) {
    // Without this, a later release would count as a tap and seek again.
    pressed_ = false;
    endDrag();
  }
  return QWidget::event(e);
}

void MediaScrubber::keyPressEvent(QKeyEvent* e) {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Up) {
    // Only the sideways keys turn round in a right-to-left layout; up is forward in both.
    stepBy(e->key() == Qt::Key_Right && rtl ? -1 : 1);
    return;
  }
  if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Down) {
    stepBy(e->key() == Qt::Key_Left && rtl ? 1 : -1);
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace app
