#pragma once
// Signing out: send what the device still holds (each queue for at most 5 s), then end the session.

#include "app/core/auth/auth_providers.h"
#include "platform/async/clock.h"
#include "platform/state/provider.h"

#include <exception>
#include <functional>

namespace app {

// Set while a sign-out runs and for 2 s after it, so a sign-out the member asked for is told apart
// from one the backend forced. One for the whole process.
class SigningOut {
 public:
  SigningOut() = delete;
  static constexpr qint64 kLingerMs = 2'000;
  [[nodiscard]] static bool isSet();
  static void begin();
  // Lowers the flag kLingerMs later, unless another sign-out began meanwhile.
  static void endAfterLinger(pobi::Clock& clock);
};

inline constexpr qint64 kFlushBeforeSignOutMs = 5'000;

// The queues of writes that wait on the device: the time clock's punches (of the loaded profile's
// organisation) and the housekeeping outbox. Leaving sends them first, but core does not know them:
// the features say here, at start-up, how each is sent. A sender throws what it could not send.
struct WaitingQueues {
  using Send = std::function<QCoro::Task<void>(pobi::ProviderContainer&)>;
  Send sendPunches;
  Send sendOutbox;
  static WaitingQueues& instance();
};

AsyncAction makeFlushPunchesBeforeSignOut(pobi::Ref& ref);
AsyncAction makeFlushHkOutboxBeforeSignOut(pobi::Ref& ref);
AsyncAction makeSignOut(pobi::Ref& ref);

// Sends the member's waiting punches for the loaded profile's organisation. Swallows failures.
inline const pobi::Provider<AsyncAction> flushPunchesBeforeSignOutProvider{
    QStringLiteral("flushPunchesBeforeSignOutProvider"), makeFlushPunchesBeforeSignOut};
// Replays the housekeeping outbox. Swallows failures.
inline const pobi::Provider<AsyncAction> flushHkOutboxBeforeSignOutProvider{
    QStringLiteral("flushHkOutboxBeforeSignOutProvider"), makeFlushHkOutboxBeforeSignOut};

// Waits for `flush` at most kFlushBeforeSignOutMs and never raises: leaving must not hang on a queue.
QCoro::Task<void> flushWithinLimit(AsyncAction flush, pobi::Clock& clock);

inline const pobi::Provider<AsyncAction> signOutProvider{QStringLiteral("signOutProvider"), makeSignOut};

// Runs the client's sign-out so a failed server call does not keep the member signed in: when the
// local session is gone anyway the failure is reported (unless it only says the network is missing)
// and the sign-out counts as done; when a session is still held the failure is raised.
QCoro::Task<void> signOutSettles(std::function<void(std::exception_ptr)> report, AsyncAction action,
                                 std::function<bool()> stillSignedIn);

}  // namespace app
