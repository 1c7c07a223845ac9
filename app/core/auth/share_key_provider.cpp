/*
 * Builds the ShareKeyKeeper from callbacks over the backend client, the app configuration and the
 * clock. The keeper gets functions rather than values, so each call sees the session and
 * configuration of that moment.
 */
#include "app/core/auth/share_key_provider.h"

#include "app/core/auth/password_gate.h"
#include "app/core/env/app_config.h"
#include "app/core/platform/share_in.h"
#include "app/core/session/app_providers.h"

#include <QDateTime>

namespace app {

namespace {

// Name and parameters are taken by value, so the coroutine owns them while the call is suspended.
QCoro::Task<QJsonValue> callProcedure(pobi::BackendClient* client, QString name, QJsonObject params) {
  co_return co_await client->rpc(name, params).value();
}

}  // namespace

std::shared_ptr<ShareKeyKeeper> makeShareKeyKeeper(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.read(supabaseClientProvider);
  ShareKeyKeeper::Deps deps;
  deps.rpc = [client](QString name, QJsonObject params) {
    return callProcedure(client, std::move(name), std::move(params));
  };
  // An absent session and an empty user id both come out as none, so the keeper has one signed-out
  // case to handle.
  deps.userId = [client]() -> std::optional<QString> {
    const std::optional<pobi::Session> session = client->auth().currentSession();
    if (!session || session->user.id().isEmpty()) return std::nullopt;
    return session->user.id();
  };
  // The session id is derived from the access token, hence none without a token.
  deps.sessionId = [client]() -> std::optional<QString> {
    const std::optional<pobi::Session> session = client->auth().currentSession();
    if (!session || session->accessToken.isEmpty()) return std::nullopt;
    return sessionIdOf(session->accessToken);
  };
  deps.config = []() -> std::optional<ShareKeyKeeper::Backend> {
    if (!AppConfig::current) return std::nullopt;
    return ShareKeyKeeper::Backend{AppConfig::current->backendUrl, AppConfig::current->backendKey};
  };
  deps.nowSeconds = [] { return QDateTime::currentSecsSinceEpoch(); };
  return std::make_shared<ShareKeyKeeper>(ShareInPlatform::instance(), std::move(deps));
}

}  // namespace app
