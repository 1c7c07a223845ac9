#pragma once
// The view tree of a run: AppRestartRoot > SessionScope > the session's provider scope > PobiApp.

#include "platform/backend/backend_client.h"
#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace app {

class SessionRestart;

// The backend client keeps its session (and a PKCE verifier waiting for its code) in the
// preferences store under one key each.
class PrefsSessionStore : public pobi::SessionStore {
 public:
  static inline const QString kSessionKey = QStringLiteral("supabase.auth.session");
  static inline const QString kVerifierKey = QStringLiteral("supabase.auth.pkce_verifier");

  PrefsSessionStore(pobi::Prefs& prefs, QString key) : prefs_(&prefs), key_(std::move(key)) {}
  std::optional<QString> get() override { return prefs_->getString(key_); }
  void set(const QString& value) override { prefs_->setString(key_, value); }
  void remove() override { prefs_->remove(key_); }

 private:
  pobi::Prefs* prefs_;
  QString key_;
};

struct AppRootOptions {
  // Added after the runner's own overrides (tests).
  std::vector<pobi::Override> overrides = {};
  pobi::Clock* clock = nullptr;
};

// Builds the root view over the initialised client and the opened store. `restart` outlives it.
[[nodiscard]] QWidget* buildAppRoot(pobi::BackendClient& client, pobi::Prefs& prefs, SessionRestart& restart,
                                    AppRootOptions options = {});

}  // namespace app
