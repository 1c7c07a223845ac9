#include "app/core/ui/paint/shadow_underlay.h"

#include "app/core/ui/paint/soft_shadow.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

bool movesShadow(QEvent::Type type) {
  switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange:
    case QEvent::LayoutRequest:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Lives in the box, so the underlay (a child of some ancestor) goes when the box goes.
class ShadowUnderlay::Tie : public QObject {
 public:
  Tie(QWidget* box, ShadowUnderlay* underlay) : QObject(box), underlay_(underlay) {}
  ~Tie() override { delete underlay_; }
  [[nodiscard]] ShadowUnderlay* underlay() const { return underlay_; }

 private:
  QPointer<ShadowUnderlay> underlay_;
};

ShadowUnderlay::ShadowUnderlay(QWidget* box, int room, Paint paint)
    : QWidget(box), box_(box), room_(room), paint_(std::move(paint)) {
  hide();
  setObjectName(QStringLiteral("shadow-underlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

ShadowUnderlay* ShadowUnderlay::cast(QWidget* box, int room, Paint paint) {
  if (ShadowUnderlay* old = of(box)) {
    old->paint_ = std::move(paint);
    old->setRoom(room);
    return old;
  }
  auto* underlay = new ShadowUnderlay(box, room, std::move(paint));
  new Tie(box, underlay);
  underlay->follow();
  return underlay;
}

int ShadowUnderlay::reachOf(const Shadows& shadows) { return int(std::ceil(shadowReach(shadows))); }

ShadowUnderlay* ShadowUnderlay::castSoft(QWidget* box, double radius, Shadows shadows, QMarginsF inset) {
  const int room = reachOf(shadows);
  return cast(box, room, [box, radius, shadows = std::move(shadows), inset](QPainter& p, const QRectF& at) {
    paintShadows(p, at.marginsRemoved(inset), radius, softShadow(box, shadows), true);
  });
}

ShadowUnderlay* ShadowUnderlay::of(const QWidget* box) {
  if (!box) return nullptr;
  for (QObject* child : box->children())
    if (const auto* tie = dynamic_cast<const Tie*>(child)) return tie->underlay();
  return nullptr;
}

void ShadowUnderlay::setRoom(int room) {
  if (room == room_) return;
  room_ = room;
  follow();
}

void ShadowUnderlay::setCasting(bool casting) {
  if (casting == casting_) return;
  casting_ = casting;
  follow();
}

// The nearest ancestor with room for the shadow, as much of it as the window shows (a sheet at the
// window's foot casts past the edge). The last third of the reach is too faint to see, so a host
// need not hold it: cards in a padded column stay in the column and do not follow its scrolling.
// The climb stops at a window and at a scrolled area's viewport, which clip what they hold anyway.
QWidget* ShadowUnderlay::host() const {
  QWidget* found = box_->parentWidget();
  if (!found) return nullptr;
  const QWidget* window = box_->window();
  const int seen = (2 * room_ + 2) / 3;
  const QRect need = QRect(box_->mapTo(window, QPoint(0, 0)), box_->size()).adjusted(-seen, -seen, seen, seen) &
                     window->rect();
  for (QWidget* w = found; w; w = w->parentWidget()) {
    found = w;
    if (w->rect().contains(QRect(w->mapFrom(window, need.topLeft()), need.size()))) break;
    if (w->isWindow() || qobject_cast<QAbstractScrollArea*>(w->parentWidget())) break;
  }
  return found;
}

void ShadowUnderlay::follow() {
  if (following_) return;
  following_ = true;
  QWidget* h = box_ ? host() : nullptr;
  // Moves of the box and of anything between it and the host move the shadow too.
  for (const QPointer<QWidget>& w : watched_)
    if (w) w->removeEventFilter(this);
  watched_.clear();
  for (QWidget* w = box_; w && h; w = w->parentWidget()) {
    w->installEventFilter(this);
    watched_.emplace_back(w);
    if (w == h) break;
  }
  if (box_ && !h) box_->installEventFilter(this);  // waits for a parent
  if (!h) {
    hide();
    following_ = false;
    return;
  }
  if (parentWidget() != h) setParent(h);
  const QRect b(box_->mapTo(h, QPoint(0, 0)), box_->size());
  setGeometry(b.adjusted(-room_, -room_, room_, room_));
  if (casting_ && box_->isVisibleTo(h)) {
    QWidget* branch = box_;
    while (branch->parentWidget() != h) branch = branch->parentWidget();
    stackUnder(branch);
    show();
    update();
  } else {
    hide();
  }
  following_ = false;
}

bool ShadowUnderlay::eventFilter(QObject* watched, QEvent* e) {
  if (watched != this && movesShadow(e->type())) follow();
  return QWidget::eventFilter(watched, e);
}

void ShadowUnderlay::paintEvent(QPaintEvent*) {
  if (!casting_ || !box_ || !paint_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paint_(p, QRectF(room_, room_, box_->width(), box_->height()));
}

}  // namespace app
