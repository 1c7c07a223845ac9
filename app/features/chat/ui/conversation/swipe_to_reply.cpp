/*
 * Turns mouse events on the list's viewport into a sideways pull on one row. The event filter
 * remembers a press, decides on later moves whether it is a swipe, and then drives begin(), move()
 * and end(), which can also be called by hand in that order. raw_ is the distance pulled and
 * offset_ the distance shown; both are measured along the swipe, and sign_ is applied only where
 * pointer or screen directions come in. After the release a spring brings offset_ back to 0.
 */
#include "app/features/chat/ui/conversation/swipe_to_reply.h"

#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/sheets/sheet_drag.h"

#include <QDateTime>
#include <QMouseEvent>

#include <algorithm>

namespace app {

// A pull of 144 is 72 past the band: 72 + 72 * (1 - 1 / 1.55) is about 97.5.
double swipeShown(double raw) {
  if (raw <= kSwipeBand) return raw;
  return kSwipeBand + kSwipeBand * (1 - 1 / (1 + (raw - kSwipeBand) * 0.55 / kSwipeBand));
}

// Has to undo swipeShown(), or a row caught in mid-spring would jump. Offsets below 0, as from a
// spring that overshoots, count as no pull.
double swipeRawOf(double offset) {
  if (offset <= kSwipeBand) return std::max(0.0, offset);
  return kSwipeBand + PobiDrag::rubberbandInverse(offset - kSwipeBand, kSwipeBand);
}

SwipeToReply::SwipeToReply(MessageListView* list, std::function<bool(const MessageRow&)> canReply,
                           std::function<void(const MessageRow&)> onReply)
    : QObject(list), list_(list), canReply_(std::move(canReply)), onReply_(std::move(onReply)),
      spring_(new SpringAnimation(this)) {
  connect(spring_, &SpringAnimation::valueChanged, this, [this](double v) { show(v); });
  connect(spring_, &QAbstractAnimation::finished, this, [this] {
    // Lands the row on exactly 0, unless a new drag has taken hold of it.
    if (!dragging_) show(0);
  });
  list_->viewport()->installEventFilter(this);
}

void SwipeToReply::show(double offset) {
  offset_ = offset;
  list_->messageDelegate()->setShift(key_, offset * sign_);
  list_->viewport()->update();
}

void SwipeToReply::begin(const QString& rowKey, int sign) {
  spring_->stop();
  // Compared before key_ is replaced: only the same row carries on from its present offset,
  // another one starts at rest.
  if (rowKey != key_) offset_ = 0;
  key_ = rowKey;
  sign_ = sign;
  raw_ = swipeRawOf(offset_);
  fired_ = false;
  dragging_ = true;
}

void SwipeToReply::move(double dx) {
  if (!dragging_) return;
  // Clamped at 0, so a row can't be pulled past its resting place the other way.
  raw_ = std::max(0.0, raw_ + dx * sign_);
  const double shown = swipeShown(raw_);
  // Fires during the drag, not at the release, and pulling back does not undo it. The row is
  // looked up by key at this moment because its index may have changed since the press.
  if (shown >= kSwipeFire && !fired_) {
    fired_ = true;
    AppHaptics::tick();
    const int row = list_->messageModel()->rowOfKey(key_);
    if (row >= 0) onReply_(list_->messageModel()->row(row));
  }
  show(shown);
}

void SwipeToReply::end(double velocity) {
  if (!dragging_) return;
  dragging_ = false;
  double speed = velocity * sign_;
  // Past the band the row moves slower than the pointer, so the spring gets the pointer's speed
  // times the slope of swipeShown(), 0.55 / b². At raw_ = 144, b is 1.55 and 1000 points a second
  // become about 229.
  if (raw_ > kSwipeBand) {
    const double b = 1 + (raw_ - kSwipeBand) * 0.55 / kSwipeBand;
    speed *= 0.55 / (b * b);
  }
  raw_ = 0;
  spring_->run(offset_, 0, speed);
}

bool SwipeToReply::eventFilter(QObject* watched, QEvent* e) {
  if (watched != list_->viewport()) return false;
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      pressAt_.reset();
      // The press is only noted and passed on, so taps and scrolling work as before until a swipe
      // is recognised.
      if (m->button() != Qt::LeftButton) return false;
      const QModelIndex index = list_->indexAt(m->position().toPoint());
      if (!index.isValid()) return false;
      const MessageRow& row = list_->messageModel()->row(index.row());
      if (!canReply_(row)) return false;
      // Along a voice note's bar a drag scrubs the note.
      if (list_->messageDelegate()->hitAt(index, m->position().toPoint()).part == MessageDelegate::Part::voiceBar)
        return false;
      pressAt_ = m->position();
      pressKey_ = row.key;
      return false;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (!(m->buttons() & Qt::LeftButton)) return false;
      const qint64 now = QDateTime::currentMSecsSinceEpoch();
      if (!dragging_) {
        // Once the list follows the pointer up or down, the row stays put.
        if (!pressAt_ || DragScroll::dragging()) return false;
        const QPointF d = m->position() - *pressAt_;
        // Needs 8 points sideways and 1.5 times as much across as down: 12 across and 9 down is no
        // swipe (12 < 13.5), 14 across is.
        if (std::abs(d.x()) < 8 || std::abs(d.x()) < std::abs(d.y()) * 1.5) return false;
        DragScroll::takePress();
        begin(pressKey_, list_->layoutDirection() == Qt::RightToLeft ? -1 : 1);
        // Counting from the press gives the row the points spent on recognising the swipe, so it
        // catches up with the pointer.
        lastAt_ = *pressAt_;
        lastMs_ = now;
      }
      const double dx = m->position().x() - lastAt_.x();
      // In points per second. Two events within one millisecond would divide by zero, hence the
      // test.
      if (now > lastMs_) velocity_ = dx * 1000.0 / double(now - lastMs_);
      lastAt_ = m->position();
      lastMs_ = now;
      move(dx);
      return true;
    }
    case QEvent::MouseButtonRelease:
      pressAt_.reset();
      if (!dragging_) return false;
      end(velocity_);
      return true;  // a swipe is not a tap
    default:
      return false;
  }
}

}  // namespace app
