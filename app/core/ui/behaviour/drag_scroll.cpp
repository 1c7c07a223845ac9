#include "app/core/ui/behaviour/drag_scroll.h"

#include "app/core/theme/app_motion.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/fields/keyboard_dismiss.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <deque>

namespace app {

namespace {

// A release faster than this (points per millisecond) runs on; the run covers what the pointer
// would have travelled in kReachMs at that speed.
constexpr double kFlingSpeed = 0.3;
constexpr double kReachMs = 180;
constexpr qint64 kSampleMs = 80;

QScrollArea* areaOfViewport(const QWidget* w) {
  auto* area = w ? qobject_cast<QScrollArea*>(w->parentWidget()) : nullptr;
  return area && area->viewport() == w ? area : nullptr;
}

bool insideScrollView(const QWidget* w) {
  for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
    if (areaOfViewport(p)) return true;
  return false;
}

// One pointer event as it travels up from the view under the pointer: the same object each time,
// while the next event may reuse its address.
struct EventMark {
  const QEvent* event = nullptr;
  QEvent::Type type = QEvent::None;
  quint64 time = 0;
  bool operator==(const EventMark&) const = default;
};

EventMark markOf(const QEvent* e) {
  const auto* input = static_cast<const QInputEvent*>(e);
  return {e, e->type(), input->timestamp()};
}

class DragScroller : public QObject {
 public:
  using QObject::QObject;

  bool flinging() const { return fling_ && fling_->state() == QAbstractAnimation::Running; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:  // a second drag soon after the first
        return press(w, static_cast<QMouseEvent*>(e));
      case QEvent::MouseMove:
        return move(static_cast<QMouseEvent*>(e));
      case QEvent::MouseButtonRelease:
        return release(static_cast<QMouseEvent*>(e));
      case QEvent::Wheel:
        stopFling();
        break;
      case QEvent::KeyPress:
        if (markOf(e) != lastKey_) {
          lastKey_ = markOf(e);
          typedIn(w);
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  bool press(QWidget* w, QMouseEvent* e) {
    if (markOf(e) == lastPress_) {
      // Passed on: whatever was below let it go. The last view to see it is the one that took it.
      taker_ = w;
      return false;
    }
    lastPress_ = markOf(e);
    stopFling();
    origin_ = taker_ = nullptr;
    dragging_ = false;
    if (e->button() != Qt::LeftButton || e->buttons() != Qt::LeftButton) return false;
    if (KeyboardDismiss::isEditableText(w) || !insideScrollView(w)) return false;
    origin_ = taker_ = w;
    pressAt_ = last_ = e->globalPosition();
    samples_.clear();
    return false;
  }

  bool move(QMouseEvent* e) {
    if (markOf(e) == lastMove_) return false;
    lastMove_ = markOf(e);
    if (!origin_ || !(e->buttons() & Qt::LeftButton)) return false;
    const QPointF at = e->globalPosition();
    if (!dragging_) {
      const QPointF d = at - pressAt_;
      if (std::max(std::abs(d.x()), std::abs(d.y())) < QApplication::startDragDistance()) return false;
      // Only a tappable row, or nothing at all, took the press; any other view drags for itself.
      auto* row = qobject_cast<PressFeedback*>(taker_.data());
      if (!taker_ || (!row && !taker_->isWindow())) {
        origin_ = nullptr;
        return false;
      }
      vertical_ = std::abs(d.y()) >= std::abs(d.x());
      // The nearest view that can scroll this way; content that fits drags all the same (it stays
      // put), so a short list behaves as a long one: no tap, and the field's focus goes down.
      area_ = nullptr;
      QScrollArea* fits = nullptr;
      for (QWidget* p = origin_; p && !p->isWindow(); p = p->parentWidget()) {
        QScrollArea* area = areaOfViewport(p);
        if (!area) continue;
        if (bar(area)->maximum() > bar(area)->minimum()) {
          area_ = area;
          break;
        }
        const Qt::ScrollBarPolicy policy = vertical_ ? area->verticalScrollBarPolicy() : area->horizontalScrollBarPolicy();
        if (!fits && policy != Qt::ScrollBarAlwaysOff) fits = area;
      }
      if (!area_) area_ = fits;
      if (!area_) {
        origin_ = nullptr;
        return false;
      }
      dragging_ = true;
      if (row) row->cancelTap();
      position_ = bar(area_)->value();
      last_ = pressAt_;
      if (QWidget* focused = QApplication::focusWidget(); focused && KeyboardDismiss::isEditableText(focused))
        focused->clearFocus();
    }
    if (!area_) return false;
    scrollBy(at - last_);
    last_ = at;
    samples_.push_back({qint64(e->timestamp()), at});
    while (samples_.size() > 2 && samples_.back().ms - samples_.front().ms > kSampleMs) samples_.pop_front();
    return false;
  }

  bool release(QMouseEvent* e) {
    if (markOf(e) == lastRelease_) return false;
    lastRelease_ = markOf(e);
    const bool dragged = dragging_ && area_;
    dragging_ = false;
    origin_ = taker_ = nullptr;
    if (dragged) flingFrom(e->globalPosition(), qint64(e->timestamp()));
    return false;
  }

  QScrollBar* bar(QScrollArea* area) const { return vertical_ ? area->verticalScrollBar() : area->horizontalScrollBar(); }

  // Content follows the pointer; a right-to-left strip counts its value from the right.
  double valueStep(double along) const {
    const bool mirrored = !vertical_ && area_->layoutDirection() == Qt::RightToLeft;
    return mirrored ? along : -along;
  }

  void scrollBy(QPointF step) {
    QScrollBar* b = bar(area_);
    position_ = std::clamp(position_ + valueStep(vertical_ ? step.y() : step.x()), double(b->minimum()),
                           double(b->maximum()));
    b->setValue(int(std::lround(position_)));
  }

  // Times are the events' own, so a burst of queued moves counts as fast as it was made.
  void flingFrom(QPointF at, qint64 now) {
    if (samples_.empty()) return;
    const Sample first = samples_.front();
    const double ms = double(now - first.ms);
    if (ms <= 0 || ms > kSampleMs * 2) return;
    const double speed = (vertical_ ? at.y() - first.at.y() : at.x() - first.at.x()) / ms;
    const int duration = PobiMotion::of(area_).scroll;
    if (std::abs(speed) < kFlingSpeed || duration <= 0) return;
    QScrollBar* b = bar(area_);
    const int target = std::clamp(int(std::lround(b->value() + valueStep(speed * kReachMs))), b->minimum(), b->maximum());
    if (target == b->value()) return;
    fling_ = new QPropertyAnimation(b, "value", b);
    fling_->setStartValue(b->value());
    fling_->setEndValue(target);
    fling_->setDuration(duration);
    fling_->setEasingCurve(QEasingCurve::OutCubic);
    fling_->start(QAbstractAnimation::DeleteWhenStopped);
  }

  void stopFling() {
    if (fling_) fling_->stop();
  }

  // After the key has changed the text, the caret is where the scroll view must show.
  void typedIn(QWidget* w) {
    if (!KeyboardDismiss::isEditableText(w) || !insideScrollView(w)) return;
    QPointer<QWidget> field(w);
    QTimer::singleShot(0, this, [field] {
      if (field && field->hasFocus()) DragScroll::revealCaret(field);
    });
  }

  struct Sample {
    qint64 ms;
    QPointF at;
  };

  EventMark lastPress_, lastMove_, lastRelease_, lastKey_;
  QPointer<QWidget> origin_, taker_;
  QPointer<QScrollArea> area_;
  QPointer<QPropertyAnimation> fling_;
  bool dragging_ = false;
  bool vertical_ = true;
  QPointF pressAt_, last_;
  double position_ = 0;
  std::deque<Sample> samples_;
};

DragScroller*& scroller() {
  static DragScroller* s = nullptr;
  return s;
}

}  // namespace

void DragScroll::install() {
  if (scroller() || !qApp) return;
  scroller() = new DragScroller(qApp);
  qApp->installEventFilter(scroller());
}

bool DragScroll::flinging() { return scroller() && scroller()->flinging(); }

void DragScroll::revealCaret(QWidget* field) {
  if (!field) return;
  QRect caret = field->rect();
  QWidget* from = field;
  for (QWidget* p = field; p; p = p->parentWidget()) {
    if (auto* line = qobject_cast<QLineEdit*>(p)) {
      caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      from = line;
      break;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(p)) {
      caret = plain->cursorRect();
      from = plain->viewport();
      break;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(p)) {
      caret = rich->cursorRect();
      from = rich->viewport();
      break;
    }
  }
  for (QWidget* p = from->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
    QScrollArea* area = areaOfViewport(p);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(from)) continue;
    const QPoint centre = from->mapTo(area->widget(), caret.center());
    area->ensureVisible(centre.x(), centre.y(), 20, std::max(caret.height(), 24));
    return;
  }
}

}  // namespace app
