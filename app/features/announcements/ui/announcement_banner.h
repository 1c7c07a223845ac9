#pragma once
// The home screens' banner: the newest post of the member's organisation they have not acknowledged,
// with "Got it"; a tap elsewhere opens the announcements page. Nothing while loading or after a failure.
#include <QWidget>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AnnouncementBanner : public QWidget {
  Q_OBJECT
 public:
  explicit AnnouncementBanner(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  // The post shown, or empty.
  [[nodiscard]] QString shownId() const { return shownId_; }

 private:
  void render();
  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* card_ = nullptr;
  QString shownId_;
};

}  // namespace app
