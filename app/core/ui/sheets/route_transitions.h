#pragma once
// How the kit's modal routes come and go: phone sheets slide with their open fraction (and fade in
// place under reduced motion), cards and popovers fade and grow. Effects stand on the route's box
// only while it moves; a box at rest is drawn as it is.

#include "app/core/ui/sheets/sheet_drag.h"
#include "platform/ui/navigator.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>

#include <utility>
#include <vector>

namespace app {

// Draws its widget at an opacity and a scale about an anchor (fractions of the widget's size).
// The widget is pictured once and the picture drawn on every frame; a new size or pixel ratio
// pictures it again. An effect stands only while its box moves, so what the widget shows is
// held for that short while.
class FadeScaleEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  explicit FadeScaleEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}
  void set(double opacity, double scale, QPointF anchor);
  [[nodiscard]] double opacity() const { return opacity_; }
  [[nodiscard]] double scale() const { return scale_; }

 protected:
  void draw(QPainter* p) override;
  void sourceChanged(ChangeFlags flags) override;

 private:
  double opacity_ = 1;
  double scale_ = 1;
  QPointF anchor_{0.5, 0.5};
  QPixmap picture_;
  QPoint pictureOffset_;
  QRectF pictureBox_;
  bool pictureBlank_ = false;
};

// Puts `effect`'s look on `box` while it is not plain, and takes it away at rest.
void applyFadeScale(QWidget* box, QPointer<FadeScaleEffect>& effect, double opacity, double scale, QPointF anchor);

// The shadows cast by views inside a route's box that lie outside it (the glass's deep shadow):
// they fade and grow with the box, about the same point.
class OutsideShadows {
 public:
  void find(QWidget* box);
  void apply(double opacity, double scale, QPointF anchor);

 private:
  QPointer<QWidget> box_;
  std::vector<std::pair<QPointer<QWidget>, QPointer<FadeScaleEffect>>> shadows_;
};

class SheetTransition : public pobi::ModalTransition {
  Q_OBJECT
 public:
  // Takes over `route`.
  explicit SheetTransition(SheetRouteController* route);
  void setOffset(MotionValue* offset);
  // The sheet's drag: its offset moves the box, and while a hand drags it the backdrop is held.
  void followDrag(SheetDrag* drag);
  [[nodiscard]] SheetRouteController* route() const { return route_; }

  [[nodiscard]] QPoint boxOffset(const QRect& rest) const override;
  [[nodiscard]] double barrierOpacity() const override { return route_->value(); }
  [[nodiscard]] bool holdsBackdrop() const override { return drag_ && drag_->dragging(); }
  void entered(pobi::Route* route) override;
  void leave(std::function<void()> gone) override;

 private:
  void refresh();
  SheetRouteController* route_;
  QPointer<MotionValue> offset_;
  QPointer<SheetDrag> drag_;
  QPointer<QWidget> box_;
  QPointer<FadeScaleEffect> effect_;
  OutsideShadows shadows_;
};

class FadeScaleTransition : public pobi::ModalTransition {
  Q_OBJECT
 public:
  struct Spec {
    int inMs = 200;
    int outMs = 200;
    QEasingCurve fade;
    QEasingCurve grow;
    double scaleFrom = 1;         // 1: no scaling
    QPointF anchor{0.5, 0.5};     // where the box grows from, as fractions of its size
  };
  explicit FadeScaleTransition(Spec spec);
  // The desktop card: 200 ms ease-out-cubic fade and growth from 0.96; 150 ms fade only when reduced.
  [[nodiscard]] static Spec card(bool reduced, int overlayMs);

  [[nodiscard]] double barrierOpacity() const override;
  // Part of the way in or out, only the box and the barrier change.
  [[nodiscard]] bool holdsBackdrop() const override { return t_.value() > 0 && t_.value() < 1; }
  void entered(pobi::Route* route) override;
  void leave(std::function<void()> gone) override;
  [[nodiscard]] MotionValue& progress() { return t_; }

 private:
  void refresh();
  Spec spec_;
  MotionValue t_;
  QPointer<QWidget> box_;
  QPointer<FadeScaleEffect> effect_;
  OutsideShadows shadows_;
};

}  // namespace app
