#pragma once
// The page a member sees right after joining with an invite code: the two permissions their work
// depends on (notifications, and location while clocked in), each asked on its own card and then
// shown as answered. Nothing on it is compulsory: "Go to my work" and back hand over to the shell.

#include "app/core/domain/timeclock/data/location_service.h"
#include "app/core/ui/cards/permission_card.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace app {

class AppLifecycleListener;
class AuthScaffold;

// `unavailable`: this device cannot receive notifications, or has no way to learn its position.
enum class QuickNotif { asking, on, off, later, unavailable };
enum class QuickLocation { asking, on, rough, denied, serviceOff, later, unavailable };

[[nodiscard]] QuickLocation quickLocationOf(LocationPermissionResult result);

class TwoQuickThingsScreen : public QWidget {
  Q_OBJECT
 public:
  TwoQuickThingsScreen(pobi::ProviderContainer& container, std::function<void()> onDone, QWidget* parent = nullptr);
  ~TwoQuickThingsScreen() override;

  [[nodiscard]] QuickNotif notif() const { return notif_; }
  [[nodiscard]] QuickLocation location() const { return location_; }
  [[nodiscard]] bool notifBusy() const { return notifBusy_; }
  [[nodiscard]] bool locBusy() const { return locBusy_; }
  [[nodiscard]] bool openedSettings() const { return openedSettings_; }
  [[nodiscard]] AuthScaffold* page() const { return page_; }

  // The app came back to the foreground (from the system settings, say).
  void resumed();

 private:
  QCoro::Task<void> readCurrent();
  QCoro::Task<void> readLocation(bool firstLook);
  [[nodiscard]] PermissionCard::Options notifCard();
  [[nodiscard]] PermissionCard::Options locCard();
  [[nodiscard]] QString locBody() const;
  QCoro::Task<void> turnOnNotifications();
  void notifLater();
  void clearNotifCard();
  QCoro::Task<void> allowLocation();
  void locationLater();
  void openSettings();
  void go();
  void refresh();

  pobi::ProviderContainer& container_;
  std::weak_ptr<pobi::ContainerCore> core_;
  std::function<void()> onDone_;
  QuickNotif notif_ = QuickNotif::asking;
  QuickLocation location_ = QuickLocation::asking;
  bool notifBusy_ = false;
  bool locBusy_ = false;
  bool openedSettings_ = false;

  AuthScaffold* page_ = nullptr;
  PermissionCard* notifView_ = nullptr;
  PermissionCard* locView_ = nullptr;
  // What each card shows now, so a refresh that changes nothing leaves it alone.
  std::pair<QuickNotif, bool> notifShown_{QuickNotif::asking, false};
  std::pair<QuickLocation, bool> locShown_{QuickLocation::asking, false};
  AppLifecycleListener* lifecycle_ = nullptr;
};

}  // namespace app
