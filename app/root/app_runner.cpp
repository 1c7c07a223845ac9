/*
 * Builds the root widget as nested factories, so that each layer can be made again without the
 * caller. The restart root calls the outer factory at the start and on every epoch change, and
 * that makes a session scope from the current session and the stream of later sign-ins. The
 * session scope receives the inner factory, which makes a provider container wired to the same
 * client, store and restart object.
 */
#include "app/root/app_runner.h"

#include "app/core/session/app_providers.h"
#include "app/root/app_restart_root.h"
#include "app/root/pobi_app.h"
#include "app/root/provider_scope.h"
#include "app/core/session/session_restart.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/root/session_scope.h"
#include "app/core/data/card_folds.h"
#include "app/core/perf/retry_policy.h"
#include "app/core/perf/slow_query_observer.h"

namespace app {

namespace {

// An empty user id counts as signed out, the same as having no session.
std::optional<QString> memberOf(const std::optional<pobi::Session>& session) {
  if (!session || session->user.id().isEmpty()) return std::nullopt;
  return session->user.id();
}

// Folds belong to whoever the profile says is signed in, kept in the device's store.
CardFoldsSource cardFoldsSourceOfSession(pobi::Ref& ref) {
  CardFoldsSource source;
  const auto profile = ref.watch(profileProvider);
  // Two checks: the profile may not have a value yet, and a known value may still hold no profile.
  // Either way memberId stays unset.
  if (const ProfileValue* known = profile.valueOrNull(); known && *known) source.memberId = (*known)->id();
  if (pobi::Prefs* prefs = ref.watch(sharedPreferencesProvider)) source.store = std::make_shared<PrefsFoldStore>(prefs);
  return source;
}

}  // namespace

QWidget* buildAppRoot(pobi::BackendClient& client, pobi::Prefs& prefs, SessionRestart& restart,
                      AppRootOptions options) {
  // The factories run again long after this function returns, so they hold pointers to the
  // caller's objects, which must outlive the root widget; `options` is copied instead.
  pobi::BackendClient* c = &client;
  pobi::Prefs* p = &prefs;
  SessionRestart* r = &restart;
  auto sessionScope = [c, p, r, options] {
    auto userIds = c->auth().onAuthStateChange().map([](const pobi::AuthState& s) { return memberOf(s.session); });
    auto builder = [c, p, r, options](int key) -> QWidget* {
      pobi::ProviderContainer::Options o;
      o.overrides = {sharedPreferencesProvider.overrideWithValue(p), supabaseClientProvider.overrideWithValue(c),
                     restartSessionProvider.overrideWithValue([r] { r->call(); }),
                     cardFoldsSourceProvider.overrideWith(cardFoldsSourceOfSession)};
      o.overrides.insert(o.overrides.end(), options.overrides.begin(), options.overrides.end());
      // A fresh observer per container: slow queries are reported once per session.
      o.observers = {std::make_shared<SlowQueryObserver>()};
      o.retry = appRetryPolicy;
      o.clock = options.clock;
      auto* scope = new ProviderScope(std::move(o), [](pobi::ProviderContainer& container) {
        return new PobiApp(container);
      });
      scope->setObjectName(QStringLiteral("provider-scope-%1").arg(key));
      return scope;
    };
    // The session is read when the scope is made, so a restart begins with whoever is signed in at
    // that moment.
    return new SessionScope(r, userIds, memberOf(c->auth().currentSession()), builder, p);
  };
  return new AppRestartRoot(AppEpoch::instance(), sessionScope);
}

}  // namespace app
