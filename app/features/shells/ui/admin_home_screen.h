#pragma once
// The manager's first tab: the greeting and who is on the clock right now.

#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class StyledText;

class AdminHomeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AdminHomeScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  // The number on the clock as shown; none while today's shifts load for the first time.
  [[nodiscard]] std::optional<int> runningShown() const { return running_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void render();
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  QWidget* column_ = nullptr;
  QString shownKey_;
  std::optional<int> running_;
};

}  // namespace app
