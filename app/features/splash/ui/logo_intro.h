#pragma once
// The brand's animated logo: played once, held on its last frame; the drawn logo takes its place
// when the animation cannot be shown in time. Reports once that the intro is over.

#include "platform/async/clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace app {

class LogoAnimation;

// The logo as it stands at the end of the animation: the icon over the wordmark.
class RestingLogo : public QWidget {
  Q_OBJECT
 public:
  explicit RestingLogo(double size, QWidget* parent = nullptr);
};

class LogoIntro : public QWidget {
  Q_OBJECT
 public:
  // The side at which the icon of the last frame is 88 points wide.
  static constexpr double kSizeForTile = 352.4438181413631;
  static constexpr qint64 kGiveUpMs = 3000;
  static constexpr const char* kAsset = ":/assets/brand/logo_intro.json";

  enum class Phase { loading, playing, held, resting };

  LogoIntro(std::function<void()> whenDone, double size, bool play, QWidget* parent = nullptr);
  ~LogoIntro() override;

  [[nodiscard]] Phase phase() const;
  [[nodiscard]] bool finished() const { return finished_; }
  [[nodiscard]] bool still() const { return still_; }
  [[nodiscard]] double progress() const { return progress_; }
  [[nodiscard]] QVariantAnimation* controller() const { return c_; }

  // Tests: another asset (none: the built-in one) and a delay before it has loaded.
  static void setAssetForTests(std::optional<QString> path);
  static void setLoadDelayForTests(qint64 ms);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void readSettings();
  void load();
  void loaded(std::unique_ptr<LogoAnimation> animation);
  void loadFailed();
  void giveUp();
  void finish();
  void finishAfterFrame();
  void rest();
  void paintFrame(QPainter& p);

  std::function<void()> whenDone_;
  double size_;
  bool play_;
  QVariantAnimation* c_;
  pobi::Timer giveUpTimer_;
  pobi::Timer loadTimer_;
  std::unique_ptr<LogoAnimation> animation_;
  QPointer<RestingLogo> resting_;
  QPixmap iconPix_, wordPix_;
  double progress_ = 0;
  bool settingsRead_ = false;
  bool still_ = false;
  bool finished_ = false;
  bool finishOnPaint_ = false;
};

}  // namespace app
