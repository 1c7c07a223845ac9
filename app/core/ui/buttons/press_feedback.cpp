/*
 * Wraps a child widget and gives it a pressed look plus tap, long-press and keyboard handling. An
 * application-wide event filter sees mouse presses first, finds the innermost active wrapper and
 * calls its pointerDown, pointerMove and pointerUp, which drive one amount from 0 (at rest) to 1
 * (pressed). That amount feeds either the row overlay or the scale effect. The tap itself is
 * decided apart from this, in the widget's own mouse and key handlers, which run after the filter.
 * A single shared claim lets one wrapper at a time be pressed.
 */
#include "app/core/ui/buttons/press_feedback.h"

#include "app/core/theme/app_motion.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/glass_surface.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include <utility>

namespace app {

namespace {
// The wrapper now holding the press, shared by the router and all wrappers; a QPointer, so it
// reads as null once that wrapper is destroyed.
QPointer<PressFeedback>& claim() {
  static QPointer<PressFeedback> held;
  return held;
}
}  // namespace

// Sees every pointer press first, so the innermost active press feedback under the pointer reacts
// even when a child takes the press itself.
class PressRouter : public QObject {
 public:
  static void ensure() {
    static PressRouter* router = nullptr;
    // Without an application object nothing is stored, so the next wrapper constructed tries
    // again.
    if (router || !qApp) return;
    router = new PressRouter(qApp);
    qApp->installEventFilter(router);
  }
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        // The pointer is only compared, never read through, since the event may be gone by then; a
        // release clears it so that a later press at the same address still counts.
        if (e == lastPress_) break;
        lastPress_ = e;
        auto* me = static_cast<QMouseEvent*>(e);
        if (claim()) break;
        // The left button must be the only one down; a left press while the right is held starts
        // nothing.
        if (me->button() != Qt::LeftButton || me->buttons() != Qt::LeftButton) break;
        for (QObject* o = watched; o; o = o->parent()) {
          auto* pf = qobject_cast<PressFeedback*>(o);
          if (pf && pf->isActive()) {
            pf->pointerDown(me->globalPosition());
            break;
          }
          // Stops at the window, so a press in a dialog doesn't light up a wrapper that holds the
          // dialog's parent.
          if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) break;
        }
        break;
      }
      case QEvent::MouseMove:
        if (PressFeedback* pf = claim()) pf->pointerMove(static_cast<QMouseEvent*>(e)->globalPosition());
        break;
      case QEvent::MouseButtonRelease:
        if (PressFeedback* pf = claim()) pf->pointerUp();
        lastPress_ = nullptr;
        break;
      default:
        break;
    }
    // Nothing is consumed: the pressed widget still gets its event, after the feedback has
    // reacted.
    return false;
  }

 private:
  const QEvent* lastPress_ = nullptr;
};

// Paints the row darkening and the keyboard focus ring above the child.
class PressFeedback::Overlay : public QWidget {
 public:
  explicit Overlay(PressFeedback* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (owner_->kind_ == PressKind::row)
      GlassSurface::paintPressOverlay(p, rect(), Corners::all(owner_->radius_), owner_->amount_);
    paintFocusRing(p, this, QRectF(rect()), std::max(2.0, owner_->radius_), owner_);
  }

 private:
  PressFeedback* owner_;
};

// Draws the wrapper scaled about its centre and faded; installed only while pressed.
class PressFeedback::ScaleEffect : public QGraphicsEffect {
 public:
  explicit ScaleEffect(PressFeedback* owner) : QGraphicsEffect(owner), owner_(owner) {}

 protected:
  void draw(QPainter* p) override {
    QPoint offset;
    const QPixmap pm = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    const double s = owner_->currentScale();
    const QRectF src = boundingRect();
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->setOpacity(p->opacity() * owner_->currentOpacity());
    // Moves the centre to the origin, scales, then moves back: with a centre of 50 and a scale of
    // 0.9, the edge at 0 lands at 5.
    p->translate(src.center());
    p->scale(s, s);
    p->translate(-src.center());
    p->drawPixmap(offset, pm);
    p->restore();
  }

 private:
  PressFeedback* owner_;
};

PressFeedback::PressFeedback(QWidget* child, PressKind kind, QWidget* parent)
    : QWidget(parent), child_(child), kind_(kind) {
  PressRouter::ensure();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
  // The overlay stays out of the layout, so resizeEvent has to size it and keep it on top.
  overlay_ = new Overlay(this);
  overlay_->raise();
  refreshActive();
}

PressFeedback::~PressFeedback() {
  if (claim() == this) claim() = nullptr;
}

// The eased amount reached one first-frame time into the press; pointerDown jumps straight to it,
// so the press shows at once.
double PressFeedback::firstFrameAmount() {
  return Curves::easeOut().valueForProgress(double(kFirstFrameMicros) / kPressInMicros);
}

void PressFeedback::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  refreshActive();
}
void PressFeedback::setOnLongPress(std::function<void()> onLongPress) {
  onLongPress_ = std::move(onLongPress);
  refreshActive();
}
void PressFeedback::setBorderRadius(double r) {
  radius_ = r;
  overlay_->update();
}
void PressFeedback::setFeedbackOnly(bool watchOnly) {
  watchOnly_ = watchOnly;
  refreshActive();
}
void PressFeedback::setActiveWhenWatching(bool enabled) {
  watchEnabled_ = enabled;
  refreshActive();
}

// When only watching, the handlers don't count and watchEnabled_ decides; otherwise one handler is
// enough.
bool PressFeedback::isActive() const {
  if (!isEnabled()) return false;
  return watchOnly_ ? watchEnabled_ : (onTap_ || onLongPress_);
}

void PressFeedback::refreshActive() {
  const bool taps = !watchOnly_ && (onTap_ || onLongPress_);
  setFocusPolicy(taps ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (taps) setAccessibleRole(this, QAccessible::Button);
  // Losing the last handler or being disabled in mid-press must give up the claim, or no other
  // wrapper could react until the button is released.
  if (held_ && !isActive()) release();
}

// Runs linearly from 1 to pressedScale_: a pressedScale_ of 0.96 at amount 0.5 gives 0.98. Rows
// and reduced motion keep full size.
double PressFeedback::currentScale() const {
  if (kind_ == PressKind::row || PobiMotion::isReduced()) return 1;
  return 1 - (1 - pressedScale_) * amount_;
}

double PressFeedback::currentOpacity() const {
  if (kind_ == PressKind::row || !soften_) return 1;
  return 1 - (1 - pressedOpacity_) * amount_;
}

void PressFeedback::setAmount(double v) {
  amount_ = v;
  if (kind_ == PressKind::row) {
    overlay_->update();
  } else if (v > 0) {
    if (!effect_) {
      effect_ = new ScaleEffect(this);
      setGraphicsEffect(effect_);
    } else {
      effect_->update();
    }
  } else if (effect_) {
    // setGraphicsEffect deletes the old effect, so the pointer is dropped first.
    effect_ = nullptr;
    setGraphicsEffect(nullptr);  // an unpressed view costs nothing extra
  }
  emit amountChanged(v);
}

PressFeedback* PressFeedback::claimed() { return claim(); }

void PressFeedback::pointerDown(QPointF global) {
  if (!isActive() || held_ || claim()) return;
  claim() = this;
  held_ = true;
  downAt_ = global;
  longPressed_ = false;
  tapCancelled_ = false;
  // held_ is already true here, so a finished signal from the stopped spring can't reset the
  // amount.
  if (spring_) spring_->stop();
  const double first = firstFrameAmount();
  // A quick second press may find the spring still above the first-frame amount; that higher value
  // is kept to avoid a jump back.
  if (amount_ < first) setAmount(first);
  if (!pressIn_) {
    pressIn_ = new QVariantAnimation(this);
    pressIn_->setEasingCurve(Curves::easeOut());
    connect(pressIn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setAmount(v.toDouble()); });
  }
  pressIn_->stop();
  pressIn_->setStartValue(amount_);
  pressIn_->setEndValue(1.0);
  pressIn_->setDuration((kPressInMicros - kFirstFrameMicros) / 1000);
  pressIn_->start();
  if (onLongPress_ && !watchOnly_) {
    if (!longPress_) {
      longPress_ = new QTimer(this);
      longPress_->setSingleShot(true);
      longPress_->setInterval(500);
      connect(longPress_, &QTimer::timeout, this, [this] {
        // Stays set after release(), because the router ends the press before mouseReleaseEvent
        // reads it to suppress the tap.
        longPressed_ = true;
        if (onLongPress_) onLongPress_();
      });
    }
    longPress_->start();
  }
}

void PressFeedback::pointerMove(QPointF global) {
  if (!held_) return;
  // Past the slop distance the look springs back and the long-press timer stops, while the button
  // is still down.
  if (QLineF(downAt_, global).length() > kSlop) release();
}

void PressFeedback::pointerUp() {
  if (held_) release();
}

// Ends the hold and lets the amount spring back to 0; it decides nothing about the tap.
void PressFeedback::release() {
  if (claim() == this) claim() = nullptr;
  held_ = false;
  if (longPress_) longPress_->stop();
  double velocity = 0;
  if (pressIn_ && pressIn_->state() == QAbstractAnimation::Running) {
    // Estimates the easing curve's slope at this moment, so the spring starts at the speed of the
    // interrupted press. A slope of 1.5, a start of 0.2 and 100 ms give 1.5 * 0.8 / 0.1 = 12 per
    // second. A finished press-in leaves the velocity at 0.
    const double p = double(pressIn_->currentTime()) / pressIn_->duration();
    const double dp = 0.01;
    const double dv = (Curves::easeOut().valueForProgress(std::min(1.0, p + dp)) -
                       Curves::easeOut().valueForProgress(p)) / dp;
    velocity = dv * (1.0 - pressIn_->startValue().toDouble()) / (pressIn_->duration() / 1000.0);
    pressIn_->stop();
  }
  if (amount_ <= 0) return;
  if (!spring_) {
    spring_ = new SpringAnimation(this);
    // A spring can swing below 0, which would draw the child larger than its normal size.
    connect(spring_, &SpringAnimation::valueChanged, this, [this](double v) { setAmount(std::max(0.0, v)); });
    connect(spring_, &QAbstractAnimation::finished, this, [this] {
      // Lands on exactly 0, which removes the effect; skipped if a new press has begun meanwhile.
      if (!held_) setAmount(0);
    });
  }
  spring_->run(amount_, 0, velocity);
}

void PressFeedback::activate() {
  if (watchOnly_ || !isEnabled()) return;
  emit clicked();
  if (onTap_) onTap_();
}

void PressFeedback::mousePressEvent(QMouseEvent* e) {
  tapCancelled_ = false;
  // Accepting the press makes the release come here too; a wrapper that only watches or is
  // inactive leaves both to the base class.
  if (watchOnly_ || !isActive()) return QWidget::mousePressEvent(e);
  e->accept();
}

void PressFeedback::mouseReleaseEvent(QMouseEvent* e) {
  if (watchOnly_ || !isActive() || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  e->accept();
  if (longPressed_ || std::exchange(tapCancelled_, false)) return;
  if (rect().contains(e->position().toPoint())) {
    // A slot on clicked may delete this wrapper, so onTap_ is read only if it still exists.
    QPointer<PressFeedback> self(this);
    emit clicked();
    if (self && onTap_) onTap_();
  }
}

void PressFeedback::keyPressEvent(QKeyEvent* e) {
  // Keys trigger the tap handler only; a wrapper with just a long press passes them on.
  if (!watchOnly_ && onTap_ &&
      (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
    activate();
    return;
  }
  QWidget::keyPressEvent(e);
}

void PressFeedback::focusInEvent(QFocusEvent* e) {
  // The overlay draws the focus ring, so it must repaint when focus comes or goes.
  overlay_->update();
  QWidget::focusInEvent(e);
}

void PressFeedback::focusOutEvent(QFocusEvent* e) {
  overlay_->update();
  QWidget::focusOutEvent(e);
}

void PressFeedback::resizeEvent(QResizeEvent* e) {
  overlay_->setGeometry(rect());
  overlay_->raise();
  QWidget::resizeEvent(e);
}

void PressFeedback::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) refreshActive();
  QWidget::changeEvent(e);
}

}  // namespace app
