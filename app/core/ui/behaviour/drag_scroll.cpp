#include "app/core/ui/behaviour/drag_scroll.h"

#include "app/core/theme/app_motion.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/sheets/sheet_drag.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariantAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace app {

namespace {

// A release faster than this (points per millisecond) runs on; the run covers what the pointer
// would have travelled in kReachMs at that speed.
constexpr double kFlingSpeed = 0.3;
constexpr double kReachMs = 180;
constexpr qint64 kSampleMs = 80;
// A spring back from past an end goes out at most this share of the view.
constexpr double kMostBounce = 0.15;
const char* const kWithinEnds = "pobiScrollWithinEnds";

// Any scroll view: a page's scroll area, or a list of painted rows (an item view).
QAbstractScrollArea* areaOfViewport(const QWidget* w) {
  auto* area = w ? qobject_cast<QAbstractScrollArea*>(w->parentWidget()) : nullptr;
  return area && area->viewport() == w ? area : nullptr;
}

// A scroll area with a content widget of its own, which a pull moves.
QScrollArea* scrollAreaOfViewport(const QWidget* w) { return qobject_cast<QScrollArea*>(areaOfViewport(w)); }

// The rows of a list: its viewport takes every press for its rows, and a drag on them still scrolls.
QAbstractItemView* listOfRows(const QWidget* w) { return qobject_cast<QAbstractItemView*>(areaOfViewport(w)); }

bool insideScrollView(const QWidget* w) {
  for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
    if (areaOfViewport(p)) return true;
  return false;
}

bool bounces(const QAbstractScrollArea* area) { return area && !area->property(kWithinEnds).toBool(); }

// What a pull past an end moves: a scroll area's content, or a list's whole viewport.
QWidget* pulledPart(QAbstractScrollArea* area) {
  if (auto* page = qobject_cast<QScrollArea*>(area)) return page->widget();
  return area ? area->viewport() : nullptr;
}

// One input event as it travels up from the view under the pointer. A pointer event reaches each
// view above the first as a copy, so its time and place tell it; a key event is the same object each
// time, while the next one may reuse its address.
struct EventMark {
  const QEvent* event = nullptr;
  QEvent::Type type = QEvent::None;
  quint64 time = 0;
  QPointF at;
  bool operator==(const EventMark&) const = default;
};

EventMark markOf(const QEvent* e) {
  const auto* input = static_cast<const QInputEvent*>(e);
  if (input->isPointerEvent())
    return {nullptr, e->type(), input->timestamp(), static_cast<const QSinglePointEvent*>(e)->globalPosition()};
  return {e, e->type(), input->timestamp(), {}};
}

// Every pointer drags: a touch or a pen reaches the views as the mouse presses the toolkit makes of
// them, so one path serves them all.
class PobiScrollBehavior : public QObject {
 public:
  explicit PobiScrollBehavior(QObject* parent) : QObject(parent), spring_(new SpringAnimation(this)) {
    connect(spring_, &SpringAnimation::valueChanged, this, [this](double v) { springMoved(v); });
    connect(spring_, &QAbstractAnimation::finished, this, [this] { springArea_ = nullptr; });
  }

  bool flinging() const {
    return (fling_ && fling_->state() == QAbstractAnimation::Running) || spring_->state() == QAbstractAnimation::Running;
  }
  bool dragging() const { return dragging_ && area_; }
  bool pulls(const QAbstractScrollArea* area) const { return area && pulled_ == area && shown_ != 0; }

  // The press going on belongs to a view of its own from now: no scroll view follows it, and one that
  // already does lets go where it stands.
  void takePress() {
    if (dragging_ && area_ && pull_ != 0) springBack(area_, vertical_, shown_, 0);
    pull_ = 0;
    dragging_ = false;
    origin_ = taker_ = nullptr;
    listPressed_ = nullptr;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!watched->isWidgetType() || endingListPress_) return false;
    auto* w = static_cast<QWidget*>(watched);
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:  // a second drag soon after the first
        return press(w, static_cast<QMouseEvent*>(e));
      case QEvent::MouseMove:
        return move(w, static_cast<QMouseEvent*>(e));
      case QEvent::MouseButtonRelease:
        return release(w, static_cast<QMouseEvent*>(e));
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
    listPressed_ = nullptr;
    dragging_ = false;
    if (e->button() != Qt::LeftButton || e->buttons() != Qt::LeftButton) return false;
    if (KeyboardDismiss::isEditableText(w) || !insideScrollView(w)) return false;
    origin_ = taker_ = w;
    pressAt_ = last_ = e->globalPosition();
    samples_.clear();
    return false;
  }

  bool move(QWidget* w, QMouseEvent* e) {
    if (markOf(e) == lastMove_) return false;
    lastMove_ = markOf(e);
    if (!origin_ || !(e->buttons() & Qt::LeftButton)) return false;
    const QPointF at = e->globalPosition();
    if (!dragging_) {
      const QPointF d = at - pressAt_;
      if (std::max(std::abs(d.x()), std::abs(d.y())) < QApplication::startDragDistance()) return false;
      // Only a tappable row, the rows of a list, or nothing at all took the press; any other view
      // drags for itself.
      auto* row = qobject_cast<PressFeedback*>(taker_.data());
      QAbstractItemView* list = listOfRows(taker_);
      if (!taker_ || (!row && !list && !taker_->isWindow())) {
        origin_ = nullptr;
        return false;
      }
      vertical_ = std::abs(d.y()) >= std::abs(d.x());
      // The nearest view that can scroll this way; content that fits drags all the same (and
      // bounces), so a short list behaves as a long one: no tap, and the field's focus goes down.
      area_ = nullptr;
      QAbstractScrollArea* fits = nullptr;
      for (QWidget* p = origin_; p && !p->isWindow(); p = p->parentWidget()) {
        QAbstractScrollArea* area = areaOfViewport(p);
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
      if (list) endListPress(list, e);
      position_ = bar(area_)->value();
      pull_ = 0;
      // Caught while it springs back: the pointer holds it where it is.
      if (pulled_ == area_ && pulledVertical_ == vertical_ && shown_ != 0) {
        spring_->stop();
        pull_ = std::copysign(PobiDrag::rubberbandInverse(std::abs(shown_), extent()), shown_);
      }
      last_ = pressAt_;
      if (QWidget* focused = QApplication::focusWidget(); focused && KeyboardDismiss::isEditableText(focused))
        focused->clearFocus();
    }
    if (!area_) return false;
    scrollBy(at - last_);
    last_ = at;
    samples_.push_back({qint64(e->timestamp()), at});
    while (samples_.size() > 2 && samples_.back().ms - samples_.front().ms > kSampleMs) samples_.pop_front();
    // The list's press has ended: its rows see none of the drag (they would select, and scroll to
    // the row under the pointer).
    return listPressed_ && w == listPressed_->viewport();
  }

  // A drag began on the rows of `list`: its press ends there, off every row, so none takes it for a
  // tap and no hold picks one up.
  void endListPress(QAbstractItemView* list, const QMouseEvent* e) {
    listPressed_ = list;
    QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-1, -1), e->scenePosition(), e->globalPosition(),
                     Qt::LeftButton, Qt::NoButton, e->modifiers(), e->pointingDevice());
    away.setTimestamp(e->timestamp());
    endingListPress_ = true;
    QCoreApplication::sendEvent(list->viewport(), &away);
    endingListPress_ = false;
  }

  bool release(QWidget* w, QMouseEvent* e) {
    if (markOf(e) == lastRelease_) return false;
    lastRelease_ = markOf(e);
    const bool dragged = dragging_ && area_;
    dragging_ = false;
    origin_ = taker_ = nullptr;
    const QPointer<QAbstractItemView> list = std::exchange(listPressed_, nullptr);
    if (!dragged) return false;
    const double speed = releaseSpeed(e->globalPosition(), qint64(e->timestamp()));
    if (pull_ != 0) {
      // Let go past an end: back it springs, at the speed the band was moving.
      const double bandSpeed = valueStep(speed) * 1000 * PobiDrag::rubberbandSlope(std::abs(pull_), extent());
      pull_ = 0;
      springBack(area_, vertical_, shown_, bandSpeed);
    } else {
      flingFrom(speed);
    }
    // The list's press ended when the drag began.
    return list && w == list->viewport();
  }

  QScrollBar* bar(QAbstractScrollArea* area) const {
    return vertical_ ? area->verticalScrollBar() : area->horizontalScrollBar();
  }

  // Content follows the pointer; a right-to-left strip counts its value from the right.
  static bool mirrored(const QAbstractScrollArea* area, bool vertical) {
    return !vertical && area->layoutDirection() == Qt::RightToLeft;
  }
  double valueStep(double along) const { return mirrored(area_, vertical_) ? along : -along; }

  // The length of the view along the drag: what the rubber band stretches over.
  double extent() const {
    const QWidget* vp = area_->viewport();
    return std::max(1, vertical_ ? vp->height() : vp->width());
  }

  // The pointer moved by `step`: the view scrolls within its ends, and what goes past an end pulls
  // the content against the rubber band. `pull_` is how far the pointer has gone past the end (in
  // scroll units: below 0 before the start, above 0 after the end).
  void scrollBy(QPointF step) {
    QScrollBar* b = bar(area_);
    const double lo = b->minimum(), hi = b->maximum();
    double rest = valueStep(vertical_ ? step.y() : step.x());
    if (pull_ != 0) {
      const double next = pull_ + rest;
      if (next != 0 && (next > 0) == (pull_ > 0)) {
        pull_ = next;
        rest = 0;
      } else {  // back within the ends, with what is left over
        pull_ = 0;
        rest = next;
      }
    }
    if (rest != 0) {
      const double next = position_ + rest;
      position_ = std::clamp(next, lo, hi);
      pull_ = bounces(area_) ? next - position_ : 0;
    }
    b->setValue(int(std::lround(position_)));
    const double shown = pull_ == 0 ? 0 : std::copysign(PobiDrag::rubberband(std::abs(pull_), extent()), pull_);
    if (shown != 0 || pulled_ == area_) showPull(area_, vertical_, shown);
  }

  // Along the drag, in points per millisecond; 0 when the pointer rested before the release.
  // Times are the events' own, so a burst of queued moves counts as fast as it was made.
  double releaseSpeed(QPointF at, qint64 now) const {
    if (samples_.empty()) return 0;
    const Sample first = samples_.front();
    const double ms = double(now - first.ms);
    if (ms <= 0 || ms > kSampleMs * 2) return 0;
    return (vertical_ ? at.y() - first.at.y() : at.x() - first.at.x()) / ms;
  }

  void flingFrom(double speed) {
    const int duration = PobiMotion::of(area_).scroll;
    if (std::abs(speed) < kFlingSpeed || duration <= 0) return;
    QScrollBar* b = bar(area_);
    const double from = b->value();
    const double to = from + valueStep(speed * kReachMs);
    const bool bouncy = bounces(area_);
    const double target = bouncy ? to : std::clamp(to, double(b->minimum()), double(b->maximum()));
    if (std::lround(target) == b->value()) return;
    fling_ = new QVariantAnimation(this);
    fling_->setStartValue(0.0);
    fling_->setEndValue(1.0);
    fling_->setDuration(duration);
    fling_->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QScrollBar> flung(b);
    QPointer<QAbstractScrollArea> area(area_);
    const bool vertical = vertical_;
    connect(fling_, &QVariantAnimation::valueChanged, this, [this, flung, area, vertical, from, target, duration](const QVariant& v) {
      if (!flung || !area) return stopFling();
      const double at = from + (target - from) * v.toDouble();
      const double end = std::clamp(at, double(flung->minimum()), double(flung->maximum()));
      flung->setValue(int(std::lround(end)));
      if (at == end) return;
      // Reached an end still moving: it runs on past it and springs back.
      const double t = std::clamp(double(fling_->currentTime()) / duration, 0.0, 1.0);
      const double speedThere = (target - from) * 3 * (1 - t) * (1 - t) * 1000 / duration;
      stopFling();
      showPull(area, vertical, 0);
      springBack(area, vertical, 0, speedThere);
    });
    fling_->start(QAbstractAnimation::DeleteWhenStopped);
  }

  void stopFling() {
    if (fling_) fling_->stop();
  }

  // The content of `area` drawn `amount` past its end (scroll units, signed as `pull_`); 0 puts it
  // back where its scroll view places it. The view may place it anew meanwhile (its size changed):
  // the pull then counts from there. One view at a time is pulled.
  void showPull(QAbstractScrollArea* area, bool vertical, double amount) {
    if (pulled_ && pulled_ != area) {
      if (springArea_ == pulled_) spring_->stop();
      showPull(pulled_, pulledVertical_, 0);
    }
    QWidget* content = pulledPart(area);
    if (!content) {
      pulled_ = nullptr;
      shown_ = 0;
      return;
    }
    if (pulled_ != area || content->pos() != placed_) rest_ = content->pos();
    pulled_ = area;
    pulledVertical_ = vertical;
    shown_ = amount;
    const int off = int(std::lround(mirrored(area, vertical) ? amount : -amount));
    placed_ = rest_ + (vertical ? QPoint(0, off) : QPoint(off, 0));
    content->move(placed_);
    if (amount == 0) pulled_ = nullptr;
  }

  // From `amount` past the end back to it, leaving at `speed` (scroll units a second); at once where
  // motion is reduced.
  void springBack(QAbstractScrollArea* area, bool vertical, double amount, double speed) {
    if (!area || PobiMotion::of(area).scroll <= 0) return showPull(area, vertical, 0);
    const QWidget* vp = area->viewport();
    const SpringDescription snap = PobiSprings::snap();
    // From the end, a critically damped spring goes out at most v / (ω e).
    const double omega = std::sqrt(snap.stiffness / snap.mass);
    const double most = kMostBounce * (vertical ? vp->height() : vp->width()) * omega * std::exp(1.0);
    spring_->stop();
    springArea_ = area;
    springVertical_ = vertical;
    springSide_ = amount != 0 ? amount : speed;
    spring_->run(amount, 0, std::clamp(speed, -most, most), snap);
  }

  void springMoved(double v) {
    if (!springArea_) return spring_->stop();
    // Back at the end it stops, rather than swing on past it into the content.
    const bool crossed = v != 0 && (v > 0) != (springSide_ > 0);
    showPull(springArea_, springVertical_, crossed ? 0 : v);
    if (crossed) spring_->stop();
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
  QPointer<QAbstractScrollArea> area_;
  // The list whose rows a drag began on, and whose press the drag has ended.
  QPointer<QAbstractItemView> listPressed_;
  bool endingListPress_ = false;
  QPointer<QVariantAnimation> fling_;
  bool dragging_ = false;
  bool vertical_ = true;
  QPointF pressAt_, last_;
  double position_ = 0;
  double pull_ = 0;
  std::deque<Sample> samples_;
  // The view drawn past its end: by how much, and where its content rests.
  QPointer<QAbstractScrollArea> pulled_;
  bool pulledVertical_ = true;
  double shown_ = 0;
  QPoint rest_, placed_;
  // The spring that takes it back.
  SpringAnimation* spring_;
  QPointer<QAbstractScrollArea> springArea_;
  bool springVertical_ = true;
  double springSide_ = 0;  // the side of the end it is on
};

PobiScrollBehavior*& scroller() {
  static PobiScrollBehavior* s = nullptr;
  return s;
}

}  // namespace

void DragScroll::install() {
  if (scroller() || !qApp) return;
  scroller() = new PobiScrollBehavior(qApp);
  qApp->installEventFilter(scroller());
}

bool DragScroll::flinging() { return scroller() && scroller()->flinging(); }

bool DragScroll::dragging() { return scroller() && scroller()->dragging(); }

bool DragScroll::pulled(const QAbstractScrollArea* area) { return scroller() && scroller()->pulls(area); }

void DragScroll::takePress() {
  if (scroller()) scroller()->takePress();
}

void DragScroll::keepWithinEnds(QAbstractScrollArea* area) {
  if (area) area->setProperty(kWithinEnds, true);
}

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
    QScrollArea* area = scrollAreaOfViewport(p);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(from)) continue;
    const QPoint centre = from->mapTo(area->widget(), caret.center());
    area->ensureVisible(centre.x(), centre.y(), 20, std::max(caret.height(), 24));
    return;
  }
}

}  // namespace app
