#pragma once
// The shells' bell: the unread count of the inbox on a bell. Pressing it reads the inbox again, then
// runs its action, or pushes the inbox as a page when it has none.

#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class NotificationBell : public QWidget {
  Q_OBJECT
 public:
  NotificationBell(pobi::ProviderContainer& container, std::function<void()> onTap = {}, QWidget* parent = nullptr);
  [[nodiscard]] int count() const { return count_; }
  void press();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void placeBadge();
  pobi::ProviderContainer& container_;
  std::function<void()> onTap_;
  int count_ = 0;
  QWidget* badge_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
};

}  // namespace app
