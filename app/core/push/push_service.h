#pragma once
// Push messages. The desktop has no operating-system push: the service's calls answer at once with
// fixed values, the registration still runs its rules so a platform with push only has to fill the
// service in, and the tap, foreground and badge providers the app's root keeps alive hold nothing.

#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QObject;

namespace app {

class PushService {
 public:
  using ClientOf = std::function<pobi::BackendClient*()>;
  using LanguageOf = std::function<QString()>;

  explicit PushService(ClientOf clientOf, LanguageOf languageOf = {})
      : clientOf_(std::move(clientOf)), languageOf_(std::move(languageOf)) {}
  virtual ~PushService() = default;

  // Whether this device can receive push messages at all (the desktop cannot).
  [[nodiscard]] virtual bool available() const;
  // Whether the system lets the app show notifications; none when it cannot tell (the desktop).
  virtual QCoro::Task<std::optional<bool>> allowed();
  // Registers the device for push; `prompt`: the system may ask the member now. Whether it is
  // registered (the desktop: true, doing nothing).
  virtual QCoro::Task<bool> registerDevice(bool prompt);
  // Sign-out: forgets this device's registration.
  virtual QCoro::Task<void> unregister();
  // Start-up, on a service made with the client getter only.
  virtual QCoro::Task<void> init();
  // Files the registration again with the app's current language.
  virtual QCoro::Task<void> refile();

 protected:
  ClientOf clientOf_;
  LanguageOf languageOf_;
};

// The app's one push service.
std::shared_ptr<PushService> makePushService(pobi::Ref& ref);
inline const pobi::Provider<std::shared_ptr<PushService>> pushServiceProvider{QStringLiteral("pushServiceProvider"),
                                                                              makePushService};

// Whom the device was registered for last; a new member registers again.
class PushRegistrationLatch {
 public:
  // None forgets the member and answers false; another member is stored and answers true; the same
  // member answers false.
  bool claim(const std::optional<QString>& userId);
  void release() { userId_.reset(); }
  [[nodiscard]] bool holdsMember() const { return userId_.has_value(); }

 private:
  std::optional<QString> userId_;
};

// The first-run notification card is still waiting to ask; any failure reads as false.
[[nodiscard]] bool notifCardPendingIn(pobi::ProviderContainer& container);

// The language code the app shows its texts in: the profile's language, the device's choice, the
// platform's preferred locales, English. A source that cannot be read counts as absent.
[[nodiscard]] QString appLanguageOf(pobi::ProviderContainer& container);

// Registers the device once per signed-in member when their profile appears. The system may ask for
// permission only when the first-run card is not waiting to ask itself. A registration that does not
// answer true is tried again with the next profile value. A change of the app's language files the
// registration again, once per actual change of the language code.
std::monostate runPushRegistration(pobi::Ref& ref);
inline const pobi::Provider<std::monostate> pushRegistrationProvider{QStringLiteral("pushRegistrationProvider"),
                                                                     runPushRegistration};

// A notification tap parked until a shell is up. The desktop parks nothing; whatever a platform's push
// handling parks is held here, the same object taken back only by whoever holds it.
class PendingPushTap {
 public:
  // The parked notification target, compared by identity.
  using Target = std::shared_ptr<const void>;

  PendingPushTap() = delete;
  static void park(Target target, qint64 atMs);
  // The parked target, marking it claimed; a tap parked more than 120 s before `nowMs` is dropped.
  [[nodiscard]] static Target claim(qint64 nowMs);
  // Clears the holder only when `target` is the very object parked.
  static bool takeIf(const Target& target);
  [[nodiscard]] static bool claimed();
  // What is parked now, without claiming it.
  [[nodiscard]] static Target parkedNow();
  // How often the parked tap was opened; a second opening means the tree was rebuilt under it.
  static int countOpen();
  static void clear();
};

// Records that the app was opened (build, patch, platform). Never fails outward: a failure is logged.
using AppOpenRecorder = std::function<QCoro::Task<void>()>;
AppOpenRecorder makeRecordAppOpen(pobi::Ref& ref);
inline const pobi::Provider<AppOpenRecorder> recordAppOpenProvider{QStringLiteral("recordAppOpenProvider"),
                                                                   makeRecordAppOpen};
// The platform's delivered notifications marked seen; the desktop shows none, so this does nothing.
inline const pobi::Provider<AppOpenRecorder> markNotificationsSeenProvider{
    QStringLiteral("markNotificationsSeenProvider"),
    [](pobi::Ref&) -> AppOpenRecorder { return []() -> QCoro::Task<void> { co_return; }; }};

inline const pobi::Provider<std::monostate> appBadgeSyncProvider{QStringLiteral("appBadgeSyncProvider"),
                                                                 [](pobi::Ref&) { return std::monostate{}; }};
// Asks `condition` every 100 ms until it holds or the time is up; its last answer.
QCoro::Task<bool> waitUntil(std::function<bool()> condition,
                            std::chrono::milliseconds timeout = std::chrono::seconds(15));
// The router's path lies inside one of the two shells.
[[nodiscard]] bool isInsideShell(const QString& path);

// What the tap road needs from above core: the router's current path, the root navigator's context
// and the opening of a parked target there. The app's root fills it in; the context is only held
// here, the root's own opening reads it as the widget it is.
struct PushTapRoad {
  std::function<QString(pobi::ProviderContainer&)> path;
  std::function<QObject*(pobi::ProviderContainer&)> context;
  std::function<QCoro::Task<void>(QObject* context, pobi::ProviderContainer&, PendingPushTap::Target)> open;
  static PushTapRoad& instance();
};

// Opens a parked tap once a shell shows (within 60 s, else it is reported and dropped), and takes it
// 3 s after opening, so a tree rebuilt in between opens it again only under the open count's eye.
std::monostate runPushTap(pobi::Ref& ref);
inline const pobi::Provider<std::monostate> pushTapProvider{QStringLiteral("pushTapProvider"), runPushTap};
inline const pobi::Provider<std::monostate> foregroundPushProvider{QStringLiteral("foregroundPushProvider"),
                                                                   [](pobi::Ref&) { return std::monostate{}; }};

}  // namespace app
