#include "app/core/net/network_health.h"

#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "platform/async/timeout.h"

namespace app {

void NetworkStateValue::setValue(NetworkState state) {
  if (state == value_) return;
  value_ = state;
  emit changed(state);
}

NetworkHealth& NetworkHealth::instance() {
  static NetworkHealth health;
  return health;
}

void NetworkHealth::sawFailure(const std::exception& failure) {
  const NetworkState seen = classifyNetworkFailure(failure);
  if (seen != NetworkState::online) state.setValue(seen);
}

void NetworkHealth::sawFailure(std::exception_ptr failure) {
  const NetworkState seen = classifyNetworkFailure(failure);
  if (seen != NetworkState::online) state.setValue(seen);
}

void NetworkHealth::sawSuccess() { state.setValue(NetworkState::online); }

NetworkState classifyNetworkFailure(const std::exception& failure) {
  // Time-outs first: "Connection timed out" next to a network-down marker is still a slow link.
  if (dynamic_cast<const pobi::TimeoutException*>(&failure)) return NetworkState::poor;
  const QString text = failureText(failure);
  if (text.contains(QLatin1String("timed out"))) return NetworkState::poor;
  if (isOfflineNoiseText(text)) return NetworkState::offline;
  if (text.contains(QLatin1String("ClientException")) || text.contains(QLatin1String("Connection closed")))
    return NetworkState::offline;
  return NetworkState::online;
}

NetworkState classifyNetworkFailure(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return classifyNetworkFailure(e);
  } catch (...) {
  }
  return NetworkState::online;
}

qint64 requestLimitFor(const QByteArray& method, const QUrl& url) {
  const QString path = url.path();
  if (path.contains(QLatin1String("/storage/v1/object"))) return method == "GET" ? 60'000 : 180'000;
  if (path.contains(QLatin1String("/functions/v1/"))) return 100'000;
  return 20'000;
}

qint64 requestLimitFor(const pobi::HttpRequest& request) { return requestLimitFor(request.method, request.url); }

NetworkWatchClient::NetworkWatchClient(std::shared_ptr<pobi::HttpTransport> inner, NetworkHealth* health,
                                       LimitFor limitFor)
    : inner_(std::move(inner)),
      health_(health ? health : &NetworkHealth::instance()),
      limitFor_(limitFor ? std::move(limitFor) : LimitFor([](const pobi::HttpRequest& r) { return requestLimitFor(r); })) {}

QCoro::Task<pobi::HttpResponse> NetworkWatchClient::send(pobi::HttpRequest request) {
  // The transport cuts a request that stays silent this long: before the head as a plain
  // time-out, after it as "body stalled". Every chunk restarts the wait, so slow downloads live.
  request.idleTimeoutMs = int(limitFor_(request));
  // The head is the network's answer, whatever its status; report it before the body arrives.
  auto headSeen = std::make_shared<bool>(false);
  NetworkHealth* health = health_;
  request.onHead = [headSeen, health, callerOnHead = std::move(request.onHead)] {
    if (!*headSeen) {
      *headSeen = true;
      health->sawSuccess();
    }
    if (callerOnHead) callerOnHead();
  };
  std::optional<pobi::HttpResponse> response;
  try {
    response = co_await inner_->send(std::move(request));
  } catch (...) {
    health->sawFailure(std::current_exception());
    throw;
  }
  // A transport that hands back whole answers without the head call.
  if (!*headSeen) health->sawSuccess();
  co_return std::move(*response);
}

namespace {

// A free coroutine, so its arguments live in its own frame rather than in a lambda's captures.
QCoro::Task<void> runHealthProbe(std::shared_ptr<pobi::HttpTransport> client, QUrl url, QByteArray key,
                                 pobi::Clock* clock) {
  pobi::HttpRequest request;
  request.url = std::move(url);
  request.setHeader("apikey", key);
  (void)co_await pobi::withTimeout(client->send(std::move(request)), kHealthProbeLimitMs, clock);
}

}  // namespace

std::function<QCoro::Task<void>()> healthProbe(std::shared_ptr<pobi::HttpTransport> client, QUrl backendUrl,
                                               QString backendKey, pobi::Clock* clock) {
  QUrl url = std::move(backendUrl);
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  url.setPath(path + QStringLiteral("/auth/v1/health"));
  return [client = std::move(client), url, key = backendKey.toUtf8(), clock] {
    return runHealthProbe(client, url, key, clock);
  };
}

}  // namespace app
