#pragma once
// Where the office decides the time off and can't-work days that wait, and looks back at decided ones.
// A decision is taken once: an entry decided elsewhere, or taken back by its member, meanwhile is
// refused and the screen says so.
#include "app/core/domain/scheduling/data/availability_models.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QVBoxLayout;
class QResizeEvent;

namespace pobi {
class WatchScope;
}

namespace app {

class Profile;
class DetailHost;
class PobiGlassAppBar;

// Whether the viewer may decide the entry: never their own, and another manager's only as an admin
// (a member not found counts as no manager).
[[nodiscard]] bool mayDecideTimeOff(const Profile& viewer, const Unavailability& entry, const Profile* member);

class AdminTimeOffScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AdminTimeOffScreen(pobi::ProviderContainer& container, std::optional<QString> requestId = {},
                              QWidget* parent = nullptr);
  [[nodiscard]] bool showsDecided() const { return showDecided_.value_or(false); }
  // The entry it was opened on, if any.
  [[nodiscard]] const std::optional<QString>& focus() const { return focus_; }
  void showDecided(bool decided);

  QCoro::Task<void> decide(Unavailability entry, bool approve);
  // A decided entry's menu: new days, or ended for good.
  QCoro::Task<void> menu(Unavailability entry);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  // `then` runs once a decision step has ended, whatever it did (the pane closes).
  QWidget* waitingCard(const Unavailability& entry, std::function<void()> then = {});
  QWidget* decidedCard(const Unavailability& entry);
  // A desktop's compact row: tapping it opens the full card in the pane beside the list.
  QWidget* row(const Unavailability& entry, bool decided);
  void openPane(const Unavailability& entry, bool decided);

  pobi::ProviderContainer& container_;
  std::optional<QString> focus_;
  QSet<QString> hidden_;
  std::optional<bool> showDecided_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* page_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QWidget* listBox_ = nullptr;
  DetailHost* host_ = nullptr;
  PobiGlassAppBar* bar_ = nullptr;
  bool renderedDesktop_ = false;
  bool paneTitled_ = false;
  bool paneOpened_ = false;  // the request it was opened on, opened beside the list once
  QWidget* body_ = nullptr;
};

}  // namespace app
