/*
 * Watches the profile while the app runs and ends the session of a member found inactive or
 * removed. An inactive profile leads straight to a sign-out, whereas a missing row first goes
 * through a check of the authentication user, which can end in a sign-out, a session restart or
 * just a report. The listener and the tasks it starts share one ForcedState, whose flags keep
 * checks and sign-outs from overlapping. An answer that settles nothing, such as a failed refresh,
 * leaves the member signed in.
 */
#include "app/core/auth/forced_sign_out.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/auth/sign_in_memory.h"
#include "app/core/auth/sign_out.h"
#include "app/core/data/row_cache.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/perf/bad_state.h"
#include "app/core/support/crash_reporting.h"

#include <QDebug>
#include <QPointer>

#include <memory>

namespace app {

QString forcedSignOutReasonName(ForcedSignOutReason reason) {
  return reason == ForcedSignOutReason::removed ? QStringLiteral("removed") : QStringLiteral("inactive");
}

// The inverse of forcedSignOutReasonName; the texts are stored on the device, so changing one
// makes a value stored earlier read as none.
std::optional<ForcedSignOutReason> forcedSignOutReasonFrom(const QString& name) {
  if (name == QLatin1String("removed")) return ForcedSignOutReason::removed;
  if (name == QLatin1String("inactive")) return ForcedSignOutReason::inactive;
  return std::nullopt;
}

void reportForcedSignOut(ForcedSignOutReason reason) {
  CrashReporting::report(QStringLiteral("forced sign-out"),
                         BadState(QStringLiteral("profile ") + forcedSignOutReasonName(reason)));
}

namespace {

// "gone" is a definite answer about the user, while "refused" may concern the token alone and
// calls for a second try.
enum class UserAnswer { found, gone, refused, unknown };

// An absent status compares unequal to each text, so an error without one is no refusal and ends
// as unknown.
bool isRefusalStatus(const std::optional<QString>& status) {
  return status == QLatin1String("401") || status == QLatin1String("403") || status == QLatin1String("404");
}

// The guarded pointer turns null if the client is destroyed while a caller is suspended, hence the
// test before each use.
QCoro::Task<UserAnswer> askForUser(QPointer<pobi::AuthClient> auth) {
  try {
    if (!auth) co_return UserAnswer::unknown;
    const pobi::AuthUser user = co_await auth->getUser();
    co_return user.id().isEmpty() ? UserAnswer::gone : UserAnswer::found;
  } catch (const pobi::AuthSessionMissingException&) {
    co_return UserAnswer::unknown;
  } catch (const pobi::AuthException& e) {
    // Only this says the token was good and its user is not there.
    if (e.code == QLatin1String("user_not_found")) co_return UserAnswer::gone;
    co_return isRefusalStatus(e.statusCode) ? UserAnswer::refused : UserAnswer::unknown;
  } catch (...) {
    co_return UserAnswer::unknown;
  }
}

}  // namespace

QCoro::Task<AuthUserExists> authUserExistsOn(pobi::AuthClient* client) {
  QPointer<pobi::AuthClient> auth(client);
  if (!auth || !auth->currentSession()) co_return AuthUserExists::unknown;
  const UserAnswer first = co_await askForUser(auth);
  if (first == UserAnswer::found) co_return AuthUserExists::yes;
  if (first == UserAnswer::gone) co_return AuthUserExists::no;
  if (first == UserAnswer::unknown) co_return AuthUserExists::unknown;
  // Refused: an expired or revoked token looks the same as a missing member until a fresh one is
  // refused too. A refresh that fails leaves it open.
  try {
    if (!auth) co_return AuthUserExists::unknown;
    co_await auth->refreshSession();
  } catch (...) {
    co_return AuthUserExists::unknown;
  }
  const UserAnswer second = co_await askForUser(auth);
  if (second == UserAnswer::found) co_return AuthUserExists::yes;
  if (second == UserAnswer::unknown) co_return AuthUserExists::unknown;
  // Reached when the user is gone, or when a token refreshed a moment ago is refused as well,
  // which rules out a stale token.
  co_return AuthUserExists::no;
}

AuthUserCheck makeAuthUserExists(pobi::Ref& ref) {
  QPointer<pobi::BackendClient> client(ref.read(supabaseClientProvider));
  return [client]() -> QCoro::Task<AuthUserExists> {
    // A client that no longer exists is passed on as null, which authUserExistsOn answers with
    // unknown.
    return authUserExistsOn(client ? &client->auth() : nullptr);
  };
}

namespace {

// Held by shared pointer because the tasks started by the listener run on after its callback has
// returned.
struct ForcedState {
  bool seenProfile = false;
  bool checking = false;
  bool signingOut = false;  // one forced sign-out at a time, whatever reloads meanwhile
};

// Null means that the preferences could not be read; callers then go on without storing or
// clearing anything.
pobi::Prefs* prefsOf(pobi::ProviderContainer& c) {
  try {
    return c.read(sharedPreferencesProvider);
  } catch (...) {
    return nullptr;
  }
}

QCoro::Task<void> signOutWithReason(std::weak_ptr<pobi::ContainerCore> core, std::shared_ptr<ForcedState> state,
                                    ForcedSignOutReason reason) {
  if (state->signingOut) co_return;
  // Set before the first suspension, so a profile reload during the sign-out cannot start another.
  // It is cleared on the failures caught below, which lets a later reload try again, and stays set
  // after a success.
  state->signingOut = true;
  pobi::Prefs* prefs = nullptr;
  AsyncAction signOut;
  try {
    pobi::ProviderContainer& c = liveContainer(core);
    prefs = prefsOf(c);
    // Stored before the sign-out runs, so that the reason is already there when the sign-in screen
    // appears.
    if (prefs) rememberForcedSignOut(*prefs, forcedSignOutReasonName(reason));
    c.read(forcedSignOutReporterProvider)(reason);
    signOut = c.read(signOutProvider);
  } catch (const std::exception& e) {
    qWarning() << "forced sign-out could not start:" << e.what();
    state->signingOut = false;
    co_return;
  }
  try {
    co_await signOut();
  } catch (const std::exception& e) {
    // Still signed in: the reason would explain a sign-out that did not happen.
    if (prefs) forgetForcedSignOut(*prefs);
    qWarning() << "forced sign-out failed:" << e.what();
    state->signingOut = false;
  }
}

QCoro::Task<void> confirmRemoval(std::weak_ptr<pobi::ContainerCore> core, std::shared_ptr<ForcedState> state) {
  AuthUserExists exists = AuthUserExists::unknown;
  try {
    exists = co_await liveContainer(core).read(authUserExistsProvider)();
  } catch (const std::exception& e) {
    qWarning() << "forced sign-out: the account check failed:" << e.what();
  }
  // Clearing the flag without acting lets the next settled profile read ask again.
  if (exists == AuthUserExists::unknown) {
    state->checking = false;
    co_return;
  }
  if (exists == AuthUserExists::no) {
    state->checking = false;
    co_await signOutWithReason(core, state, ForcedSignOutReason::removed);
    co_return;
  }
  // The row is gone but the member is not: out of this organisation, maybe out of every one.
  QList<OrgMembership> memberships;
  try {
    pobi::ProviderContainer& c = liveContainer(core);
    // Invalidated first so that the decision rests on a fresh list, not on one loaded before the
    // row vanished.
    c.invalidate(myMembershipsProvider);
    memberships = co_await c.future(myMembershipsProvider);
  } catch (...) {
    state->checking = false;
    co_return;
  }
  try {
    pobi::ProviderContainer& c = liveContainer(core);
    // Without any membership the cached rows are dropped and the session restarts. With at least
    // one, the unreadable row is only reported and the member stays signed in.
    if (memberships.isEmpty()) {
      if (pobi::Prefs* prefs = prefsOf(c)) RowCache(*prefs).clearNow();
      c.read(restartSessionProvider)();
    } else {
      CrashReporting::report(QStringLiteral("profile row invisible"),
                             BadState(QStringLiteral("own profile read empty while the auth user exists")));
    }
  } catch (...) {
  }
  state->checking = false;
}

}  // namespace

std::monostate runForcedSignOut(pobi::Ref& ref) {
  auto state = std::make_shared<ForcedState>();
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  // Firing at once covers a profile that was loaded before this listener was attached.
  ref.listen(
      profileProvider,
      [state, core](const pobi::AsyncValue<ProfileValue>& now) {
        const ProfileValue* value = now.valueOrNull();
        // Two levels of absence meet here: a null value means nothing has been read, while a value
        // holding no profile means the read found no row.
        const Profile* profile = value && *value ? &**value : nullptr;
        if (profile && profile->active()) {
          state->seenProfile = true;
          return;
        }
        // Only a settled read counts: a reload, or a read that failed, says nothing about the member.
        if (!value || now.isLoading() || now.hasError()) return;
        auto c = core.lock();
        // After an ordinary sign-out the profile is empty too, so without a current user there is
        // nobody to sign out.
        if (!c || c->disposed || !c->owner || !c->owner->read(currentUserIdProvider)) return;
        if (profile) {
          // The row itself says the member is inactive, so no account check is needed. The task is
          // not awaited and runs on by itself.
          signOutWithReason(core, state, ForcedSignOutReason::inactive);
          return;
        }
        // A newcomer has no row yet, so a missing one counts only after an active profile has been
        // seen; the second flag stops a reload from starting a parallel check.
        if (!state->seenProfile || state->checking) return;
        state->checking = true;
        confirmRemoval(core, state);
      },
      /*fireImmediately=*/true);
  return {};
}

}  // namespace app
