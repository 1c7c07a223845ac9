#pragma once
// Hides a jump of its content (a scroll to another place, a swap) behind a 75 ms fade out and in.

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace app {

class ScrollFade : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 75;
  explicit ScrollFade(QWidget* child, QWidget* parent = nullptr);
  ~ScrollFade() override;
  // Fades out, runs `action` (which may wait), fades back in. Stops quietly when the view goes.
  QCoro::Task<void> jump(std::function<QCoro::Task<void>()> action);
  [[nodiscard]] double opacity() const { return opacity_; }

 private:
  QCoro::Task<bool> fadeTo(double target);
  void setOpacity(double v);
  QWidget* child_;
  QVariantAnimation* anim_;
  double opacity_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Tells its owner the size its child was laid out at, once per change, after the frame.
class SizeReport : public QWidget {
  Q_OBJECT
 public:
  SizeReport(QWidget* child, std::function<void(QSize)> onSize, QWidget* parent = nullptr);
  void setOnSize(std::function<void(QSize)> onSize) { onSize_ = std::move(onSize); }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  std::function<void(QSize)> onSize_;
  std::optional<QSize> last_;
};

}  // namespace app
