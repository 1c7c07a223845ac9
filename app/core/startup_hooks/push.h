#pragma once
// Push messages: the desktop has no push service, so start-up's and sign-out's calls finish at once
// and the providers the app's root keeps alive hold nothing.

#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>

#include <functional>
#include <variant>

namespace app {

class PushService {
 public:
  PushService() = delete;
  // Start-up: made with a getter of the backend client; nothing to register on this platform.
  static QCoro::Task<void> start(std::function<pobi::BackendClient*()> client);
  static QCoro::Task<void> unregister();
};

// A notification tap parked until a shell is up.
class PendingPushTap {
 public:
  PendingPushTap() = delete;
  static void clear();
};

inline const pobi::Provider<std::monostate> pushRegistrationProvider{QStringLiteral("pushRegistrationProvider"),
                                                                     [](pobi::Ref&) { return std::monostate{}; }};
inline const pobi::Provider<std::monostate> appBadgeSyncProvider{QStringLiteral("appBadgeSyncProvider"),
                                                                 [](pobi::Ref&) { return std::monostate{}; }};
inline const pobi::Provider<std::monostate> pushTapProvider{QStringLiteral("pushTapProvider"),
                                                            [](pobi::Ref&) { return std::monostate{}; }};
inline const pobi::Provider<std::monostate> foregroundPushProvider{QStringLiteral("foregroundPushProvider"),
                                                                   [](pobi::Ref&) { return std::monostate{}; }};

}  // namespace app
