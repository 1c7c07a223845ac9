/*
 * Pushes sign-in pages on the nearest navigator and, in wide windows, lays an opacity fade over
 * the pushed page. The route kind is the same either way; only the fade depends on the width.
 * AuthPageSlide does not move anything itself: it holds a value and a direction and signals
 * changes, and page frames below it look it up with `of()` and apply `shift()` to their column.
 */
#include "app/core/widgets/auth/auth_routes.h"

#include "app/core/theme/app_motion.h"
#include "platform/ui/desktop.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace app {

// The limit itself belongs to the fade: 1000 fades, 999 does not.
AuthRouteKind authRouteKindFor(double windowWidth) {
  return windowWidth >= kAuthFadeWidth ? AuthRouteKind::fade : AuthRouteKind::standard;
}

namespace {

// The page fades in over the route's 250 ms with an ease-out cubic curve; the effect goes once it
// is in, so a page at rest is drawn as it is.
void fadeIn(QWidget* page) {
  if (PobiMotion::isReduced()) return;
  auto* effect = new QGraphicsOpacityEffect(page);
  effect->setOpacity(0);
  page->setGraphicsEffect(effect);
  auto* anim = new QPropertyAnimation(effect, "opacity", page);
  anim->setObjectName(QStringLiteral("auth-fade"));
  anim->setDuration(kAuthFadeMs);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  // Removing the effect also deletes it, since the page owns it. The animation is a child of the
  // page, so a page closed halfway takes both along.
  QObject::connect(anim, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

pobi::Route* authRoute(QWidget* context, QWidget* page, const QString& name) {
  pobi::Navigator* nav = pobi::Navigator::maybeOf(context);
  if (!nav) {
    // The page was handed over, so it is deleted here when nothing can show it. After a nullptr
    // the caller must not use it again.
    delete page;
    return nullptr;
  }
  const bool fade = authRouteKindFor(pobi::Desktop::windowWidthOf(context)) == AuthRouteKind::fade;
  pobi::RouteOptions options;
  options.kind = pobi::RouteKind::Page;
  options.name = name;
  pobi::Route* route = nav->pushRoute(page, options);
  if (fade) fadeIn(page);
  return route;
}

// Without a navigator the answer is nullopt at once, with the page already deleted.
QCoro::Task<pobi::RouteResult> pushAuthPage(QWidget* context, QWidget* page, const QString& name) {
  pobi::Route* route = authRoute(context, page, name);
  if (!route) co_return std::nullopt;
  co_return co_await route->result();
}

AuthPageSlide::AuthPageSlide(QWidget* child, int direction, QWidget* parent)
    : QWidget(parent), child_(child), direction_(direction) {
  setObjectName(QStringLiteral("auth-page-slide"));
  if (child) child->setParent(this);
}

void AuthPageSlide::setValue(double value) {
  // Equal values are dropped, so `changed` always means that the shift may need to be applied
  // again.
  if (value == value_) return;
  value_ = value;
  emit changed();
}

void AuthPageSlide::setDirection(int direction) {
  if (direction == direction_) return;
  direction_ = direction;
  emit changed();
}

// With direction 1 and value 0.25 the shift is 12 x 0.75 = 9 to the right, and -9 in right-to-left
// text. At value 1, the starting value, it is 0.
double AuthPageSlide::shift() const {
  const double d = layoutDirection() == Qt::RightToLeft ? -1 : 1;
  return d * direction_ * kDistance * (1 - value_);
}

// The search begins at the parent, so a slide passed in does not find itself.
AuthPageSlide* AuthPageSlide::of(const QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* slide = qobject_cast<AuthPageSlide*>(p)) return slide;
  return nullptr;
}

void AuthPageSlide::resizeEvent(QResizeEvent* e) {
  if (child_) child_->setGeometry(QRect(QPoint(0, 0), e->size()));
}

}  // namespace app
