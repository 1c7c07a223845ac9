#pragma once
// Realtime channels over the backend's websocket (Phoenix channel protocol): row-change listeners
// with an optional equality filter, presence, broadcast and the subscription status. The client
// reports failures (CHANNEL_ERROR, TIMED_OUT, CLOSED) and lets the caller subscribe again; when and
// how often to re-join is the caller's business.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebSocket>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/clock.h"

namespace pobi {

enum class RealtimeSubscribeStatus { subscribed, channelError, timedOut, closed };
// "SUBSCRIBED", "CHANNEL_ERROR", "TIMED_OUT", "CLOSED".
[[nodiscard]] QString realtimeStatusName(RealtimeSubscribeStatus status);

enum class PostgresChangeEvent { all, insert, update, remove };
// "*", "INSERT", "UPDATE", "DELETE".
[[nodiscard]] QString postgresChangeEventName(PostgresChangeEvent event);

struct PostgresChangePayload {
  QString schema;
  QString table;
  QString commitTimestamp;
  PostgresChangeEvent eventType = PostgresChangeEvent::all;
  QJsonObject newRecord;  // empty for deletions
  QJsonObject oldRecord;  // the key columns for updates and deletions
  QJsonValue errors;
};

struct RealtimeChannelOptions {
  bool isPrivate = false;     // the backend's access rules decide who may join
  QString presenceKey{};      // empty: the server picks one
  bool broadcastSelf = false;  // receive one's own broadcasts
  bool broadcastAck = false;   // the server confirms each broadcast
};

class RealtimeClient;
struct RealtimePendingPush;

class RealtimeChannel : public QObject {
  Q_OBJECT

 public:
  enum class State { closed, joining, joined, leaving, errored };
  using StatusCallback = std::function<void(RealtimeSubscribeStatus status, const QString& error)>;
  using ChangeCallback = std::function<void(const PostgresChangePayload& change)>;
  using BroadcastCallback = std::function<void(const QJsonObject& message)>;  // {type, event, payload}
  // key, the presences held under it before, the presences that joined or left.
  using PresenceCallback =
      std::function<void(const QString& key, const QList<QJsonObject>& current, const QList<QJsonObject>& changed)>;

  ~RealtimeChannel() override;

  [[nodiscard]] QString name() const { return name_; }
  [[nodiscard]] QString topic() const { return QStringLiteral("realtime:") + name_; }
  [[nodiscard]] State state() const { return state_; }

  // Listeners are registered before subscribe(). filter: empty, or "column=eq.value".
  RealtimeChannel& onPostgresChanges(PostgresChangeEvent event, const QString& schema, const QString& table,
                                     const QString& filter, ChangeCallback callback);
  // event "*" hears every broadcast event.
  RealtimeChannel& onBroadcast(const QString& event, BroadcastCallback callback);
  RealtimeChannel& onPresenceSync(std::function<void()> callback);
  RealtimeChannel& onPresenceJoin(PresenceCallback callback);
  RealtimeChannel& onPresenceLeave(PresenceCallback callback);

  // Joins; again after an error, a time-out or a close. The callback hears every status change.
  RealtimeChannel& subscribe(StatusCallback callback = {}, int timeoutMs = -1);

  // true when the server confirmed.
  QCoro::Task<bool> track(QJsonObject payload);
  QCoro::Task<bool> untrack();
  // With broadcastAck the server's confirmation is awaited, else true once sent.
  QCoro::Task<bool> sendBroadcast(QString event, QJsonObject payload);
  // Leaves; CLOSED follows.
  QCoro::Task<void> unsubscribe();

  // Per presence key the presences (their tracked payloads, with "presence_ref").
  [[nodiscard]] QMap<QString, QList<QJsonObject>> presenceState() const;

 private:
  friend class RealtimeClient;
  RealtimeChannel(RealtimeClient* client, QString name, RealtimeChannelOptions options);

  struct Binding {
    PostgresChangeEvent event;
    QString schema, table, filter;
    ChangeCallback callback;
    qint64 serverId = -1;
  };

  void handle(const QString& event, const QJsonObject& payload, const QString& ref);
  void setStatus(State state, std::optional<RealtimeSubscribeStatus> status, const QString& error = {});
  void socketLost();
  QCoro::Task<bool> awaitReply(QString ref);
  void settle(const QString& ref, bool ok);
  void settleAll();
  void applyPresenceDiff(const QJsonObject& joins, const QJsonObject& leaves);

  RealtimeClient* client_;
  QString name_;
  RealtimeChannelOptions options_;
  State state_ = State::closed;
  QString joinRef_;
  StatusCallback statusCallback_;
  std::vector<Binding> bindings_;
  std::vector<std::pair<QString, BroadcastCallback>> broadcasts_;
  std::vector<std::function<void()>> presenceSync_;
  std::vector<PresenceCallback> presenceJoin_, presenceLeave_;
  QMap<QString, QList<QJsonObject>> presence_;
  // Pushes awaiting a reply, in the order sent; each is settled once, by whichever comes first.
  std::vector<std::pair<QString, std::shared_ptr<RealtimePendingPush>>> pending_;
  Timer joinTimer_;
};

class RealtimeClient : public QObject {
  Q_OBJECT

 public:
  static constexpr int kHeartbeatIntervalMs = 25'000;
  static constexpr int kDefaultTimeoutMs = 10'000;

  // endpoint: the websocket address, e.g. ws://host/realtime/v1/websocket (apikey and vsn are added).
  RealtimeClient(QUrl endpoint, QByteArray apiKey, Clock* clock = nullptr, QObject* parent = nullptr);
  ~RealtimeClient() override;

  // A new channel; "realtime:" is put before the name on the wire.
  RealtimeChannel* channel(const QString& name, RealtimeChannelOptions options = {});
  [[nodiscard]] QList<RealtimeChannel*> channels() const;
  // Leaves (when joined) and deletes the channel; the socket closes with the last channel.
  QCoro::Task<void> removeChannel(RealtimeChannel* channel);
  QCoro::Task<void> removeAllChannels();

  // The token that joins carry and joined channels are told of; empty: the public key alone.
  void setAuth(const QString& accessToken);
  [[nodiscard]] QString accessToken() const { return accessToken_; }

  [[nodiscard]] bool isConnected() const;
  [[nodiscard]] QUrl endpointUrl() const;
  // The address the next connection opens; an open socket stays where it is.
  void setEndpoint(QUrl endpoint) { endpoint_ = std::move(endpoint); }
  void disconnectSocket();

 signals:
  void connectionChanged(bool connected);
  // A connection could not be opened.
  void connectFailed();

 private:
  friend class RealtimeChannel;
  QString makeRef();
  // Sends now, or when the socket is open (opening it when needed).
  void push(const QString& topic, const QString& event, const QJsonObject& payload, const QString& ref,
            const QString& joinRef);
  void ensureConnected();
  void onConnected();
  void onClosed();
  void onText(const QString& text);
  void heartbeat();
  Clock& clock() const;

  QUrl endpoint_;
  QByteArray apiKey_;
  Clock* clock_;
  // Made on the first connect: building one loads TLS, which a client that never joins (the
  // sign-in page) should not pay for at start-up.
  std::unique_ptr<QWebSocket> socket_;
  enum class SocketState { idle, connecting, open } socketState_ = SocketState::idle;
  QStringList outbox_;
  QList<QPointer<RealtimeChannel>> channels_;
  QString accessToken_;
  qint64 nextRef_ = 0;
  QString pendingHeartbeat_;
  Timer heartbeatTimer_;
};

}  // namespace pobi
