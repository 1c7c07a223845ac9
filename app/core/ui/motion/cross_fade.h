#pragma once
// The standard switch between two views: the new one fades in and takes taps at once, the old one
// fades out over it and takes none while it goes.

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace app {

class FadeScaleEffect;
class MotionValue;

class CrossFadeSwitcher : public QWidget {
  Q_OBJECT
 public:
  explicit CrossFadeSwitcher(QWidget* child = nullptr, QWidget* parent = nullptr);
  // Shows `next` (taken over) in place of the current view, over the motion's `quick` duration
  // unless another is given.
  void switchTo(QWidget* next, std::optional<int> durationMs = std::nullopt,
                QEasingCurve::Type curve = QEasingCurve::Linear);
  [[nodiscard]] QWidget* current() const { return current_; }
  // The view still fading out, if any.
  [[nodiscard]] QWidget* leaving() const { return leaving_; }
  // Ends a running switch at once.
  void finish();

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void step(double t);
  QPointer<QWidget> current_;
  QPointer<QWidget> leaving_;
  QPointer<FadeScaleEffect> inEffect_;
  QPointer<FadeScaleEffect> outEffect_;
  MotionValue* t_;
};

}  // namespace app
