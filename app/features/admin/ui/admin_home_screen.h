#pragma once
// The manager's first tab: the greeting, who is on the clock right now, the first steps of a new
// team, the tools and what needs the manager.

#include "app/core/ui/shell/page_title.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class NotificationsAskHost;
struct NeedsYouItem;

class AdminHomeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AdminHomeScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  // The number on the clock as shown; none while today's shifts load for the first time.
  [[nodiscard]] std::optional<int> runningShown() const { return running_; }
  // The timesheets tool's status: when the soonest pay period ends, counted in calendar days.
  [[nodiscard]] static std::optional<QString> periodLine(const AppLocalizations& t, std::optional<QDate> periodEnd,
                                                         std::optional<QDate> day, bool peopleKnown);

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void render();
  // Reloads the day's shifts and counts; the other cards follow their own live feeds.
  void refresh();
  // A registered manager place opened over the home; none when its screen does not exist.
  [[nodiscard]] std::function<void()> opener(const QString& id, PageTitle title, bool fullPage = false);
  // The time off requests, with the one the needs-you row names in view.
  [[nodiscard]] std::function<void()> timeOffOpener(std::optional<QString> focus);
  // The stock hub on its supplies tab, pushed as a full page.
  [[nodiscard]] std::function<void()> linenOpener();
  // The only request waiting on me opens itself; otherwise the list.
  [[nodiscard]] std::function<void()> ordersOpener();
  void hideRow(const NeedsYouItem& row, bool always);
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  NotificationsAskHost* ask_;
  QWidget* column_ = nullptr;
  QString shownKey_;
  QString dayKey_;
  std::optional<int> running_;
  bool startHidden_ = false;
  QString startOrg_;
};

}  // namespace app
