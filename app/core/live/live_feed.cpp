/*
 * Adapts the backend client's realtime channels and one lookup call to the LiveFeed and
 * LiveChannel interfaces. The feed opens a channel per topic; callers add change handlers,
 * subscribe, and end it with remove() or by dropping the last reference. Client and channel are
 * held through QPointer, so either may be destroyed first. A shared flag silences the handlers
 * once a channel is removed.
 */
#include "app/core/live/live_feed.h"

#include "platform/backend/backend_client.h"

#include <QJsonArray>
#include <QPointer>

namespace app {

namespace {

// Takes both pointers by value because nobody awaits it: it may still be running after the channel
// object that called it is destroyed.
QCoro::Task<void> removeQuietly(QPointer<pobi::BackendClient> client, QPointer<pobi::RealtimeChannel> channel) {
  try {
    if (client && channel) co_await client->removeChannel(channel.data());
  } catch (...) {
    // A channel that cannot leave cleanly goes with its socket.
  }
}

class BackendLiveChannel final : public LiveChannel {
 public:
  BackendLiveChannel(pobi::BackendClient* client, pobi::RealtimeChannel* channel)
      : client_(client), channel_(channel) {}
  ~BackendLiveChannel() override { remove(); }

  QString topic() const override { return channel_ ? channel_->name() : QString(); }

  void onChange(pobi::PostgresChangeEvent event, const QString& table, const QString& filter,
                ChangeHandler handler) override {
    if (!channel_) return;
    // The callback captures the flag and not this, so a change delivered after this object is gone
    // reads false and is dropped.
    channel_->onPostgresChanges(event, QStringLiteral("public"), table, filter,
                                [alive = alive_, handler](const pobi::PostgresChangePayload& p) {
                                  if (*alive) handler(LiveChange{p.table, p.eventType, p.newRecord, p.oldRecord});
                                });
  }

  void subscribe(StatusHandler handler) override {
    if (!channel_) return;
    channel_->subscribe([alive = alive_, handler](pobi::RealtimeSubscribeStatus status, const QString&) {
      if (*alive) handler(status);
    });
  }

  void remove() override {
    // Makes removal happen once: the destructor calls this again after an explicit remove(). The
    // flag is cleared before the leave request starts, so nothing is handed on while it is under
    // way.
    if (!*alive_) return;
    *alive_ = false;
    removeQuietly(client_, channel_);
  }

 private:
  QPointer<pobi::BackendClient> client_;
  QPointer<pobi::RealtimeChannel> channel_;
  // Shared with each registered callback, which keeps the flag readable after this object is
  // destroyed.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class BackendLiveFeed final : public LiveFeed {
 public:
  explicit BackendLiveFeed(pobi::BackendClient* client) : client_(client) {}

  std::shared_ptr<LiveChannel> open(const QString& topic) override {
    // A missing client is an error here, unlike in the channel's own methods, because there is no
    // channel to return.
    if (!client_) throw pobi::StateError("the backend client is gone");
    return std::make_shared<BackendLiveChannel>(client_.data(), client_->channel(topic));
  }

  QCoro::Task<LiveTablesPresent> tablesPresent(QStringList tables) override {
    if (!client_) throw pobi::StateError("the backend client is gone");
    LiveTablesPresent present;
    QJsonArray rows;
    QJsonObject args;
    args.insert(QStringLiteral("p_tables"), QJsonArray::fromStringList(tables));
    // Built before the await, so client_ is not touched again if the client goes away while the
    // call runs.
    const auto call = client_->rpc(QStringLiteral("live_tables_present"), args);
    try {
      rows = co_await call.rows();
    } catch (const pobi::PostgrestException& e) {
      // A backend without the lookup: listen to everything, as before it existed.
      if (e.code != QLatin1String("PGRST202")) throw;
      // Tells "the lookup does not exist" apart from an empty answer, which means none of the
      // asked tables was reported. Other errors reach the caller.
      present.unknown = true;
      co_return present;
    }
    for (const QJsonValue& row : rows) {
      const QJsonObject o = row.toObject();
      // A table missing from the rows gets no entry, while false means it was reported without the
      // organisation column.
      present.hasOrgColumn.insert(o.value(QLatin1String("table_name")).toString(),
                                  o.value(QLatin1String("has_org_id")).toBool());
    }
    co_return present;
  }

 private:
  QPointer<pobi::BackendClient> client_;
};

}  // namespace

// The feed does not own the client, and once the client is destroyed both of its methods throw.
std::shared_ptr<LiveFeed> backendLiveFeed(pobi::BackendClient* client) {
  return std::make_shared<BackendLiveFeed>(client);
}

}  // namespace app
