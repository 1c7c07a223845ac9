#pragma once
// The first screen of every run: the logo intro, then a small spinner while the app decides where
// the member belongs, or a retry when their profile could not be loaded. It never navigates.

#include "platform/state/provider.h"

#include <QPointer>
#include <QWidget>

namespace pobi {
class WatchScope;
}

namespace app {

class CrossFadeSwitcher;
class LogoIntro;

class SplashScreen : public QWidget {
  Q_OBJECT
 public:
  enum class Status { wait, ring, failure };

  explicit SplashScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] Status status() const { return status_; }
  [[nodiscard]] LogoIntro* logo() const { return logo_; }
  // Top edge of the logo slot and of the status slot.
  [[nodiscard]] int columnTop() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  void place();
  QWidget* statusView(Status s);

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  LogoIntro* logo_;
  CrossFadeSwitcher* status_slot_;
  Status status_ = Status::wait;
};

}  // namespace app
