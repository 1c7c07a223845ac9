#pragma once
// The one pressed look of the app: cards and pills shrink a little and soften while pressed, rows
// darken. It shows on the first frame of a press, lets go when the pointer wanders more than 18
// away, and springs back. It either takes the tap itself or only adds the look to a child that
// handles its own taps. Nothing runs (and no effect is installed) while it is not pressed.

#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace app {

class SpringAnimation;

enum class PressKind { card, pill, row };

class PressFeedback : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kSlop = 18;
  static constexpr int kPressInMicros = 90000;
  static constexpr int kFirstFrameMicros = 16667;

  PressFeedback(QWidget* child, PressKind kind, QWidget* parent = nullptr);
  ~PressFeedback() override;

  void setOnTap(std::function<void()> onTap);
  void setOnLongPress(std::function<void()> onLongPress);
  void setBorderRadius(double r);
  void setSoften(bool soften) { soften_ = soften; }
  void setPressedScale(double s) { pressedScale_ = s; }
  void setPressedOpacity(double o) { pressedOpacity_ = o; }
  // Watch-only: the child takes the taps, this view adds the look while `enabled`.
  void setFeedbackOnly(bool watchOnly);
  void setActiveWhenWatching(bool enabled);

  [[nodiscard]] PressKind kind() const { return kind_; }
  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] double pressedAmount() const { return amount_; }
  [[nodiscard]] bool isActive() const;
  [[nodiscard]] bool isHeld() const { return held_; }
  // The scale and opacity the look gives at the current amount.
  [[nodiscard]] double currentScale() const;
  [[nodiscard]] double currentOpacity() const;
  // The value the press jumps to on its first frame (the ease-out curve at 16,667 / 90,000).
  [[nodiscard]] static double firstFrameAmount();

  // Runs the tap as a click would (keyboard and assistive technology).
  Q_INVOKABLE void activate();
  // The pointer that went down here went on to drag what lies under it: its release taps nothing.
  void cancelTap() { tapCancelled_ = true; }

  // Pointer handling, driven by the app-wide press router (and by tests).
  void pointerDown(QPointF global);
  void pointerMove(QPointF global);
  void pointerUp();
  // The view that holds the app-wide press, if any.
  [[nodiscard]] static PressFeedback* claimed();

 signals:
  void clicked();
  void amountChanged(double amount);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  class Overlay;
  class ScaleEffect;
  void release();
  void setAmount(double v);
  void refreshActive();

  QWidget* child_;
  PressKind kind_;
  Overlay* overlay_;
  std::function<void()> onTap_;
  std::function<void()> onLongPress_;
  double radius_ = 0;
  bool soften_ = true;
  double pressedScale_ = 0.97;
  double pressedOpacity_ = 0.85;
  bool watchOnly_ = false;
  bool watchEnabled_ = true;
  bool held_ = false;
  QPointF downAt_;
  double amount_ = 0;
  QVariantAnimation* pressIn_ = nullptr;
  SpringAnimation* spring_ = nullptr;
  QTimer* longPress_ = nullptr;
  bool longPressed_ = false;
  bool tapCancelled_ = false;
  ScaleEffect* effect_ = nullptr;
  friend class PressRouter;
};

}  // namespace app
