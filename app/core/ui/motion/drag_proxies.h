#pragma once
// The floating copy of an item that a reorderable list shows while the item is dragged: lifted by
// 3 % along the snap spring's curve (a row also gains a white rounded background and a shadow),
// with a haptic tick when it is picked up and again when it is dropped.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace app {

// The snap spring's step response over its first quarter second, scaled to end exactly at 1.
[[nodiscard]] double snapCurve(double t);
// The lift for the proxy animation's value: along the curve while lifting, along the flipped
// curve while the item settles back (`reverse`).
[[nodiscard]] double liftAmount(double value, bool reverse);

// The decorated proxy: the item drawn from a snapshot, scaled about its centre by 1 + 0.03 × lift.
// The list's animation runs forward (0 to 1) while the item is lifted and backward while it drops.
class LiftedProxy : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { card, row };
  LiftedProxy(QWidget* item, QVariantAnimation* animation, Kind kind, QWidget* parent = nullptr);
  ~LiftedProxy() override;
  // Moves the listener to another animation.
  void setAnimation(QVariantAnimation* animation);
  [[nodiscard]] double lift() const;
  [[nodiscard]] double scale() const { return 1 + 0.03 * lift(); }
  [[nodiscard]] int ticks() const { return (picked_ ? 1 : 0) + (dropped_ ? 1 : 0); }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void statusChanged();
  QPixmap snapshot_;
  Kind kind_;
  QPointer<QVariantAnimation> animation_;
  bool picked_ = false;
  bool dropped_ = false;
};

// The two decorations; `index` is ignored.
[[nodiscard]] LiftedProxy* cardDragProxy(QWidget* item, int index, QVariantAnimation* animation);
[[nodiscard]] LiftedProxy* rowDragProxy(QWidget* item, int index, QVariantAnimation* animation);

}  // namespace app
