/*
 * Hides a content change by fading the child out, awaiting an action and fading back in, and
 * separately reports a child's laid-out size. The fades are coroutines that can outlast the
 * widget, so they share a flag with it and test that flag after each wait before using a member.
 */
#include "app/core/ui/motion/scroll_fade.h"

#include "app/core/ui/motion/motion.h"

#include <QCoroTimer>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <chrono>

namespace app {

ScrollFade::ScrollFade(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  setObjectName(QStringLiteral("scroll-fade"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(child_);
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(kFadeMs);
  anim_->setEasingCurve(Curves::easeOutCubic());
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOpacity(v.toDouble()); });
}

ScrollFade::~ScrollFade() { *alive_ = false; }

void ScrollFade::setOpacity(double v) {
  opacity_ = v;
  if (v >= 1) {
    // Removing the effect deletes it and lets the child paint directly again; the next fade
    // creates a new one.
    child_->setGraphicsEffect(nullptr);
    return;
  }
  auto* e = qobject_cast<QGraphicsOpacityEffect*>(child_->graphicsEffect());
  if (!e) {
    e = new QGraphicsOpacityEffect(child_);
    child_->setGraphicsEffect(e);
  }
  e->setOpacity(v);
}

QCoro::Task<bool> ScrollFade::fadeTo(double target) {
  // The copy keeps the flag readable in the coroutine after the widget and its own pointer are
  // gone.
  auto alive = alive_;
  anim_->stop();
  anim_->setStartValue(opacity_);
  anim_->setEndValue(target);
  anim_->start();
  QTimer tick;
  // The flag comes first: once it is false, `anim_` must not be touched.
  while (*alive && anim_->state() == QAbstractAnimation::Running) {
    tick.start(std::chrono::milliseconds(8));
    co_await qCoro(tick).waitForTimeout();
  }
  co_return *alive;
}

QCoro::Task<void> ScrollFade::jump(std::function<QCoro::Task<void>()> action) {
  auto alive = alive_;
  if (!co_await fadeTo(0)) co_return;
  if (!*alive) co_return;
  co_await action();
  if (!*alive) co_return;
  co_await fadeTo(1);
}

SizeReport::SizeReport(QWidget* child, std::function<void(QSize)> onSize, QWidget* parent)
    : QWidget(parent), onSize_(std::move(onSize)) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(child);
}

void SizeReport::resizeEvent(QResizeEvent*) {
  const QSize now = size();
  if (last_ && *last_ == now) return;
  last_ = now;
  // Waiting for the event loop lets the callback change the layout outside the running resize.
  // With `this` as context, the call is dropped if the widget goes first.
  QTimer::singleShot(0, this, [this, now] {
    if (onSize_) onSize_(now);
  });
}

}  // namespace app
