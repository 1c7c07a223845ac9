#pragma once
// One app-wide network state fed by every backend request, and the per-request time limits.
#include <QObject>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>

#include "platform/async/clock.h"
#include "platform/backend/http_transport.h"

namespace app {

enum class NetworkState { online, poor, offline };

// The state with a change signal; listeners run synchronously on every change.
class NetworkStateValue : public QObject {
  Q_OBJECT
 public:
  [[nodiscard]] NetworkState value() const { return value_; }
  void setValue(NetworkState state);

 signals:
  void changed(app::NetworkState state);

 private:
  NetworkState value_ = NetworkState::online;
};

class NetworkHealth {
 public:
  NetworkHealth() = default;
  NetworkHealth(const NetworkHealth&) = delete;
  NetworkHealth& operator=(const NetworkHealth&) = delete;

  // The one for the whole run, never reset (not by sign-out nor a session restart).
  static NetworkHealth& instance();

  NetworkStateValue state;
  // Set once at start-up: a request sent through the NetworkWatchClient, so its outcome moves
  // `state`. Empty until then.
  std::function<QCoro::Task<void>()> probe;

  // Moves to poor or offline when the failure says so; other failures change nothing.
  void sawFailure(const std::exception& failure);
  void sawFailure(std::exception_ptr failure);
  void sawSuccess();
};

// What a failure says about the network: poor for time-outs, offline for a missing network, and
// online when it says nothing about the network.
[[nodiscard]] NetworkState classifyNetworkFailure(const std::exception& failure);
[[nodiscard]] NetworkState classifyNetworkFailure(std::exception_ptr failure);

// Milliseconds: storage reads 60 s, other storage calls 180 s, server functions 100 s, else 20 s.
[[nodiscard]] qint64 requestLimitFor(const QByteArray& method, const QUrl& url);
[[nodiscard]] qint64 requestLimitFor(const pobi::HttpRequest& request);

// Every backend request goes through here: it gets its time limit (also as the idle limit of its
// body, so a body that stops arriving fails with "body stalled"), and its outcome feeds the health.
class NetworkWatchClient : public pobi::HttpTransport {
 public:
  using LimitFor = std::function<qint64(const pobi::HttpRequest&)>;

  explicit NetworkWatchClient(std::shared_ptr<pobi::HttpTransport> inner,
                              NetworkHealth* health = nullptr,  // null: NetworkHealth::instance()
                              LimitFor limitFor = {});          // empty: requestLimitFor

  // Any HTTP answer counts as reaching the network; a failure is reported, then raised unchanged.
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override;

  [[nodiscard]] const std::shared_ptr<pobi::HttpTransport>& inner() const { return inner_; }

 private:
  std::shared_ptr<pobi::HttpTransport> inner_;
  NetworkHealth* health_;
  LimitFor limitFor_;
};

// The start-up probe: GET <backend>/auth/v1/health with the "apikey" header through `client`
// (the NetworkWatchClient, so its outcome moves the state), abandoned after 8 s.
[[nodiscard]] std::function<QCoro::Task<void>()> healthProbe(std::shared_ptr<pobi::HttpTransport> client,
                                                              QUrl backendUrl, QString backendKey,
                                                              pobi::Clock* clock = nullptr);
inline constexpr qint64 kHealthProbeLimitMs = 8'000;

}  // namespace app
