#pragma once
// Where the office decides the time off and can't-work days that wait, and looks back at decided ones.
// A decision is taken once: an entry decided elsewhere, or taken back by its member, meanwhile is
// refused and the screen says so.
#include "app/features/scheduling/data/availability_models.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class Profile;

// Whether the viewer may decide the entry: never their own, and another manager's only as an admin
// (a member not found counts as no manager).
[[nodiscard]] bool mayDecideTimeOff(const Profile& viewer, const Unavailability& entry, const Profile* member);

class AdminTimeOffScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AdminTimeOffScreen(pobi::ProviderContainer& container, std::optional<QString> requestId = {},
                              QWidget* parent = nullptr);
  [[nodiscard]] bool showsDecided() const { return showDecided_.value_or(false); }
  void showDecided(bool decided);

  QCoro::Task<void> decide(Unavailability entry, bool approve);
  // A decided entry's menu: new days, or ended for good.
  QCoro::Task<void> menu(Unavailability entry);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void render();
  QWidget* waitingCard(const Unavailability& entry);
  QWidget* decidedCard(const Unavailability& entry);

  pobi::ProviderContainer& container_;
  std::optional<QString> focus_;
  QSet<QString> hidden_;
  std::optional<bool> showDecided_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* page_ = nullptr;
  QWidget* body_ = nullptr;
};

}  // namespace app
