/*
 * Turns mouse drags on a row into an offset, and a release into a spring back or a removal. An
 * event filter on the content and its descendants feeds dragStart(), dragUpdate() and dragEnd();
 * the pure rules map the raw drag to the shown offset and decide the outcome. The spring animation
 * holds the current offset, and each change of it moves the content and sets the panel's strength.
 * A removal asks for confirmation, folds the height to 0 and only then tells the caller;
 * `committing_` shuts out new gestures meanwhile.
 */
#include "app/core/ui/motion/swipe_to_remove.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QChildEvent>
#include <QCoroSignal>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace app {

namespace SwipeRules {

double shown(double raw, double width, bool locked) {
  if (!locked) return std::clamp(raw, 0.0, std::max(width, 0.0));
  if (raw <= 0 || width <= 0) return 0;
  // On a locked row 200 wide, a raw drag of 200 gives (1 - 1 / 1.55) × 200, about 71.
  return (1 - 1 / (raw * 0.55 / width + 1)) * width;
}

double rawForShown(double y, double width) {
  if (y <= 0 || width <= 0) return 0;
  // The inverse of the rubber band grows without limit near the full width; the cap at 0.999 keeps
  // the division finite.
  const double c = std::clamp(y / width, 0.0, 0.999);
  return (1 / (1 - c) - 1) * width / 0.55;
}

double releaseVelocity(double v, double lastMovement) { return v * lastMovement < 0 ? 0 : v; }

// The factor is the sum of a throw that keeps 0.998 of its speed each millisecond: 0.998 / 0.002 =
// 499.
double projected(double raw, double v) { return raw + (v / 1000) * 0.998 / (1 - 0.998); }

Release decide(double raw, double v, double lastMovement, double width, bool locked) {
  const double travel = projected(raw, releaseVelocity(v, lastMovement));
  // At width 200, a drag of 40 released at 200 per second projects to 139.8, past the half at 100,
  // and commits. Released at rest it stays at 40 and springs back, as does a travel of exactly
  // half.
  if (travel <= width / 2) return Release::springBack;
  return locked ? Release::locked : Release::commit;
}

double lockedSpringVelocity(double v, double raw, double width) {
  if (raw <= 0 || width <= 0) return v;
  const double e = raw * 0.55 / width + 1;
  // This is the derivative of the locked formula in shown(). With the raw drag equal to the width,
  // e is 1.55 and the row moves at about 0.23 of the pointer's speed.
  return v * 0.55 / (e * e);
}

}  // namespace SwipeRules

namespace {

// The coloured backing behind the row. It takes no mouse events and draws nothing while the offset
// is 0.
class Panel : public QWidget {
 public:
  Panel(QColor color, LumoGlyph glyph, double radius, bool locked, QWidget* parent)
      : QWidget(parent), color_(color), glyph_(glyph), radius_(radius), locked_(locked) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setAmount(double a) {
    amount_ = a;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (amount_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fades in over the first 12 points: an offset of 3 paints at 0.25.
    p.setOpacity(std::clamp(amount_ / 12, 0.0, 1.0));
    fillRounded(p, rect(), radius_, locked_ ? AppTheme::colors().muted : color_);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The glyph stands at the end edge, where the row uncovers the panel.
    const double x = rtl ? 20 : width() - 20 - 22;
    LumoIcon::paint(p, QRectF(x, height() / 2.0 - 11, 22, 22), locked_ ? LumoGlyph::lock : glyph_, Qt::white, 22);
  }

 private:
  QColor color_;
  LumoGlyph glyph_;
  double radius_;
  bool locked_;
  double amount_ = 0;
};

}  // namespace

SwipeToRemove::SwipeToRemove(Options options, QWidget* parent)
    : QWidget(parent), o_(std::move(options)), move_(new SpringAnimation(this)), foldAnim_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("swipe-to-remove"));
  // Created before the content is taken in, so that the content stacks above it and covers it at
  // rest.
  panel_ = new Panel(o_.panelColor, o_.glyph, o_.radius, o_.locked, this);
  panel_->setObjectName(o_.panelKey);
  if (o_.content) {
    o_.content->setParent(this);
    o_.content->show();
    watch(o_.content);
  }
  connect(move_, &SpringAnimation::valueChanged, this, [this](double v) { showOffset(v); });
  foldAnim_->setEasingCurve(Curves::easeOutCubic());
  connect(foldAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    fold_ = v.toDouble();
    updateGeometry();
    // The fixed height makes the surrounding layout follow each step: content 60 high at a fold of
    // 0.5 gives 30.
    setFixedHeight(int(std::round((o_.content ? o_.content->sizeHint().height() : 0) * fold_)));
  });
  clock_.start();
}

SwipeToRemove::~SwipeToRemove() { *alive_ = false; }

// A row not yet laid out counts as 1 wide, which keeps the width positive for the rules.
double SwipeToRemove::rowWidth() const { return width() > 0 ? width() : 1; }
// The sign turns an offset into an x position and a pointer movement into an offset alike; being 1
// or -1, it is its own inverse.
double SwipeToRemove::direction() const { return layoutDirection() == Qt::RightToLeft ? 1 : -1; }
double SwipeToRemove::offset() const { return move_->value(); }

QSize SwipeToRemove::sizeHint() const {
  if (removed_) return {0, 0};
  const QSize s = o_.content ? o_.content->sizeHint() : QSize(0, 0);
  return {s.width(), int(std::round(s.height() * fold_))};
}

QSize SwipeToRemove::minimumSizeHint() const { return removed_ ? QSize(0, 0) : QSize(0, sizeHint().height()); }

bool SwipeToRemove::hasHeightForWidth() const { return o_.content && o_.content->hasHeightForWidth(); }

int SwipeToRemove::heightForWidth(int w) const {
  if (removed_ || !o_.content) return 0;
  return int(std::round(o_.content->heightForWidth(w) * fold_));
}

// Mouse events go to the innermost widget first, so the whole tree is watched; otherwise a drag
// begun on a nested child could be missed.
void SwipeToRemove::watch(QObject* o) {
  o->installEventFilter(this);
  for (QObject* child : o->children())
    if (child->isWidgetType()) watch(child);
}

void SwipeToRemove::resizeEvent(QResizeEvent*) {
  panel_->setGeometry(rect());
  showOffset(move_->value());
}

void SwipeToRemove::showOffset(double offset) {
  static_cast<Panel*>(panel_)->setAmount(offset);
  if (o_.content) {
    // Wrapped text inside the row is as tall as the row's width makes it.
    const double fullH = o_.content->hasHeightForWidth() ? o_.content->heightForWidth(width())
                                                         : o_.content->sizeHint().height();
    o_.content->setGeometry(QRectF(offset * direction(), 0, width(), std::max<double>(height(), fullH * fold_)).toRect());
  }
}

void SwipeToRemove::dragStart() {
  if (committing_) return;
  const double at = std::max(0.0, move_->value());
  move_->setValueNow(at);
  // Catches a moving row where it is. On a locked row the raw drag is worked back from the shown
  // offset, so the next update continues from there: 71 of 200 becomes about 200.
  raw_ = o_.locked ? SwipeRules::rawForShown(at, rowWidth()) : at;
}

void SwipeToRemove::dragUpdate(double delta) {
  if (committing_) return;
  // Movements of half a point or less do not count as a change of direction, so a tremble before
  // release does not cancel the throw.
  if (std::abs(delta) > 0.5) lastMovement_ = delta;
  // The raw drag has no upper limit: an unlocked row 200 wide dragged to 230 shows 200 and moves
  // again only after the pointer has come back 30.
  raw_ = std::max(0.0, raw_ + delta);
  move_->setValueNow(SwipeRules::shown(raw_, rowWidth(), o_.locked));
}

void SwipeToRemove::dragEnd(double velocity) {
  if (committing_) return;
  const double v = SwipeRules::releaseVelocity(velocity, lastMovement_);
  const auto decision = SwipeRules::decide(raw_, velocity, lastMovement_, rowWidth(), o_.locked);
  lastMovement_ = 0;
  const double springV = o_.locked ? SwipeRules::lockedSpringVelocity(v, raw_, rowWidth()) : v;
  // Cleared only now, since the decision and the spring's velocity both need the drag.
  raw_ = 0;
  switch (decision) {
    case SwipeRules::Release::springBack:
      springTo(0, springV);
      break;
    case SwipeRules::Release::locked:
      AppHaptics::failure();
      if (o_.onLocked) o_.onLocked();
      springTo(0, springV);
      break;
    case SwipeRules::Release::commit:
      // Must be set before commit(), which runs at once up to its first wait and clears the flag
      // itself on a refusal.
      committing_ = true;
      AppHaptics::tick();
      springTo(rowWidth(), springV);
      commit();
      break;
  }
}

void SwipeToRemove::springTo(double target, double velocity) { move_->run(move_->value(), target, velocity); }

QCoro::Task<void> SwipeToRemove::commit() {
  // A weak pointer expires together with the row's members, so it is tested after each wait on the
  // way to the removal.
  std::weak_ptr<bool> alive = alive_;
  bool yes = false;
  // Without a `confirm` callback the answer stays no and the row springs back.
  if (o_.confirm) yes = co_await o_.confirm();
  if (alive.expired()) co_return;
  if (!yes) {
    committing_ = false;
    // Hands over the speed of the outward spring if it is still running, so the turn is smooth.
    springTo(0, move_->velocity());
    co_return;
  }
  AppHaptics::commit();
  foldAnim_->setStartValue(1.0);
  foldAnim_->setEndValue(0.0);
  foldAnim_->setDuration(260);
  foldAnim_->start();
  co_await qCoro(foldAnim_, &QVariantAnimation::finished);
  if (alive.expired()) co_return;
  removed_ = true;
  if (o_.content) o_.content->hide();
  panel_->hide();
  setFixedHeight(0);
  // Comes last, when the row already takes no height; nothing here uses the row afterwards, and
  // `committing_` stays set.
  if (o_.onRemoved) co_await o_.onRemoved();
}

bool SwipeToRemove::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::ChildAdded:
      if (auto* c = static_cast<QChildEvent*>(e)->child(); c->isWidgetType()) watch(c);
      break;
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton || committing_) break;
      pressed_ = true;
      dragging_ = false;
      // Global positions are used because the content moves under the pointer, which would distort
      // local ones.
      pressAt_ = lastAt_ = m->globalPosition();
      velocity_ = 0;
      lastMs_ = clock_.elapsed();
      break;
    }
    case QEvent::MouseMove: {
      if (!pressed_) break;
      auto* m = static_cast<QMouseEvent*>(e);
      const QPointF at = m->globalPosition();
      if (!dragging_) {
        const QPointF d = at - pressAt_;
        // A drag needs 8 points sideways and at least as much sideways as vertical movement: (10,
        // 6) starts one, (10, 14) does not. Until then events pass through, so children still get
        // their clicks.
        if (std::abs(d.x()) < 8 || std::abs(d.x()) < std::abs(d.y())) break;
        dragging_ = true;
        dragStart();
      }
      const double delta = (at.x() - lastAt_.x()) * direction();
      const qint64 now = clock_.elapsed();
      // Two events in the same millisecond keep the earlier velocity, which avoids a division by
      // zero. A delta of 12 in 16 ms gives 750 per second.
      if (now > lastMs_) velocity_ = delta / double(now - lastMs_) * 1000.0;
      lastMs_ = now;
      lastAt_ = at;
      dragUpdate(delta);
      // Consumed, so the children do not react to a movement that drags the row.
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!pressed_) break;
      pressed_ = false;
      if (!dragging_) break;
      dragging_ = false;
      // A pause before letting go leaves no throw.
      dragEnd(clock_.elapsed() - lastMs_ > 100 ? 0 : velocity_);
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace app
