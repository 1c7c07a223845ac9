/*
 * Runs a sign-out from start to end: raises the process-wide flag, sends the two waiting queues
 * one after the other, drops what the device holds for the member, ends the client's session and
 * schedules the lowering of the flag. The make functions turn a Ref into actions that can run
 * later, and runSignOut fixes the order. Queue failures are swallowed, while a failure in the
 * later steps reaches the caller once the flag's lowering is scheduled.
 */
#include "app/core/auth/sign_out.h"

#include "app/core/net/offline.h"
#include "app/core/push/push_service.h"
#include "app/core/media/media_startup.h"
#include "app/core/auth/share_key_provider.h"
#include "app/core/platform/share_in/share_suggestions.h"
#include "app/core/support/crash_reporting.h"
#include "platform/async/timeout.h"

namespace app {

namespace {
bool gSigningOut = false;
// Counts the begin() calls, so a delayed lowering can tell whether it still belongs to the latest
// sign-out.
quint64 gSignOutRun = 0;
}  // namespace

bool SigningOut::isSet() { return gSigningOut; }

void SigningOut::begin() {
  gSigningOut = true;
  ++gSignOutRun;
}

void SigningOut::endAfterLinger(pobi::Clock& clock) {
  const quint64 run = gSignOutRun;
  // With run 1 ending at 0 ms and run 2 beginning at 1500 ms, the timer at 2000 ms compares 1 with
  // 2 and leaves the flag up; run 2 schedules its own lowering.
  clock.schedule(kLingerMs, [run] {
    if (run == gSignOutRun) gSigningOut = false;
  });
}

WaitingQueues& WaitingQueues::instance() {
  static WaitingQueues queues;
  return queues;
}

QCoro::Task<void> flushWithinLimit(AsyncAction flush, pobi::Clock& clock) {
  try {
    co_await pobi::withTimeout(flush(), kFlushBeforeSignOutMs, &clock);
  } catch (...) {
    // Whatever did not go now waits on the device for the member's next sign-in.
  }
}

namespace {

// Sends one waiting queue of the container, if a feature registered it. Swallows failures.
QCoro::Task<void> sendQuietly(WaitingQueues::Send send, std::weak_ptr<pobi::ContainerCore> core) {
  // A queue without a registered sender counts as sent.
  if (!send) co_return;
  try {
    co_await send(liveContainer(core));
  } catch (...) {
  }
}

}  // namespace

AsyncAction makeFlushPunchesBeforeSignOut(pobi::Ref& ref) {
  // Held weakly, so keeping the action around does not keep the container alive.
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core]() { return sendQuietly(WaitingQueues::instance().sendPunches, core); };
}

namespace {

QCoro::Task<void> signOutOfClient(pobi::BackendClient* client) { co_await client->auth().signOut(); }

}  // namespace

AsyncAction makeFlushHkOutboxBeforeSignOut(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core] { return sendQuietly(WaitingQueues::instance().sendOutbox, core); };
}

QCoro::Task<void> signOutSettles(std::function<void(std::exception_ptr)> report, AsyncAction action,
                                 std::function<bool()> stillSignedIn) {
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // Decided by the session left behind, not by the kind of error.
  if (stillSignedIn()) std::rethrow_exception(failure);
  if (!looksOffline(failure)) report(failure);
}

namespace {

QCoro::Task<void> runSignOut(pobi::Clock* clock, pobi::BackendClient* client, AsyncAction flushPunches,
                          AsyncAction flushOutbox, std::shared_ptr<ShareKeyKeeper> shareKey,
                          std::shared_ptr<ShareSuggestions> suggestions) {
  SigningOut::begin();
  co_await flushWithinLimit(flushPunches, *clock);
  co_await flushWithinLimit(flushOutbox, *clock);
  // Kept until after endAfterLinger, so a failed sign-out also gets its flag lowered.
  std::exception_ptr failure;
  try {
    // Device-side cleanup comes before the session ends; a throw in one step skips those after it.
    PushService push([client] { return client; });
    co_await push.unregister();
    co_await shareKey->revoke();
    co_await suggestions->forget();
    co_await MediaCache::clear();
    const auto report = [](std::exception_ptr e) { CrashReporting::report(QStringLiteral("sign_out_server"), e); };
    const auto signOutHere = [client] { return signOutOfClient(client); };
    const auto stillSignedIn = [client] { return client->auth().currentSession().has_value(); };
    co_await signOutSettles(report, signOutHere, stillSignedIn);
  } catch (...) {
    failure = std::current_exception();
  }
  SigningOut::endAfterLinger(*clock);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

AsyncAction makeSignOut(pobi::Ref& ref) {
  // Taken now: the sign-out outlives this container, which the ended session replaces.
  pobi::Clock* clock = &ref.clock();
  pobi::BackendClient* client = ref.read(supabaseClientProvider);
  AsyncAction flushPunches = ref.read(flushPunchesBeforeSignOutProvider);
  AsyncAction flushOutbox = ref.read(flushHkOutboxBeforeSignOutProvider);
  std::shared_ptr<ShareKeyKeeper> shareKey = ref.read(shareKeyProvider);
  std::shared_ptr<ShareSuggestions> suggestions = ref.read(shareSuggestionsProvider);
  // Passes its captures by value into runSignOut, whose coroutine frame then owns copies that
  // outlast this action.
  return [clock, client, flushPunches, flushOutbox, shareKey, suggestions] {
    return runSignOut(clock, client, flushPunches, flushOutbox, shareKey, suggestions);
  };
}

}  // namespace app
