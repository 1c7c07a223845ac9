#pragma once
// The two app-wide providers every repository reads: the device's preferences store and the one
// backend client that start-up initialised.

#include "platform/backend/backend_client.h"
#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"

namespace app {

// The backend client start-up made; none before that. Kept for the whole run.
class AppBackend {
 public:
  AppBackend() = delete;
  [[nodiscard]] static pobi::BackendClient* client();
  // Start-up (and tests) only.
  static void setClient(pobi::BackendClient* client);
};

// Only usable through the override the app runner installs with the store opened at start-up.
inline const pobi::Provider<pobi::Prefs*> sharedPreferencesProvider{
    QStringLiteral("sharedPreferencesProvider"),
    [](pobi::Ref&) -> pobi::Prefs* { throw pobi::UnimplementedError("override in main"); }};

// The backend client start-up initialised; raises when there is none yet.
inline const pobi::Provider<pobi::BackendClient*> supabaseClientProvider{
    QStringLiteral("supabaseClientProvider"), [](pobi::Ref&) -> pobi::BackendClient* {
      pobi::BackendClient* client = AppBackend::client();
      if (!client) throw pobi::StateError("the backend client is not initialised");
      return client;
    }};

}  // namespace app
