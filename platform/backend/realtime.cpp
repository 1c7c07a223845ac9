/*
 * Runs publish/subscribe channels over one WebSocket per client, speaking the Phoenix channel
 * protocol in JSON. A channel collects listeners; subscribe() sends its change listeners in a
 * join, and the reply gives them the server ids by which later changes are matched. Outgoing
 * messages pass through RealtimeClient::push(), which queues them and opens the socket when
 * needed; incoming ones go from onText() to the channel's handle(). Calls awaiting a reply sit in
 * pending_ under their ref until a reply, a timeout or the channel's end settles them. A lost
 * socket fails the joined channels, which then need a new subscribe().
 */
#include "platform/backend/realtime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <coroutine>

namespace pobi {

QString realtimeStatusName(RealtimeSubscribeStatus status) {
  switch (status) {
    case RealtimeSubscribeStatus::subscribed: return QStringLiteral("SUBSCRIBED");
    case RealtimeSubscribeStatus::channelError: return QStringLiteral("CHANNEL_ERROR");
    case RealtimeSubscribeStatus::timedOut: return QStringLiteral("TIMED_OUT");
    case RealtimeSubscribeStatus::closed: return QStringLiteral("CLOSED");
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new one is not handled.
  return {};
}

// These names are protocol text: subscribe() sends them in the join and handle() compares them
// with the server's echo, so changing one breaks the binding check.
QString postgresChangeEventName(PostgresChangeEvent event) {
  switch (event) {
    case PostgresChangeEvent::all: return QStringLiteral("*");
    case PostgresChangeEvent::insert: return QStringLiteral("INSERT");
    case PostgresChangeEvent::update: return QStringLiteral("UPDATE");
    case PostgresChangeEvent::remove: return QStringLiteral("DELETE");
  }
  return {};
}

namespace {

// Inverse of postgresChangeEventName() for the three concrete events; an unknown or empty name
// falls back to all.
PostgresChangeEvent rtEventFromName(const QString& name) {
  if (name == QLatin1String("INSERT")) return PostgresChangeEvent::insert;
  if (name == QLatin1String("UPDATE")) return PostgresChangeEvent::update;
  if (name == QLatin1String("DELETE")) return PostgresChangeEvent::remove;
  return PostgresChangeEvent::all;
}

// Presences as callers see them: the tracked payload with "presence_ref" for the server's ref.
QJsonObject rtPresenceOf(QJsonObject meta) {
  // take() removes the old key while handing over its value, so the ref appears under the new name
  // only.
  meta.insert(QStringLiteral("presence_ref"), meta.take(QStringLiteral("phx_ref")));
  meta.remove(QStringLiteral("phx_ref_prev"));
  return meta;
}

// Reads the list out of a presence group {"metas": [...]}. A missing key or a value of another
// type gives an empty list, which handle() relies on for keys absent from a new state.
QList<QJsonObject> rtMetasOf(const QJsonValue& group) {
  QList<QJsonObject> out;
  for (const auto& m : group.toObject().value(QStringLiteral("metas")).toArray()) out.append(m.toObject());
  return out;
}

// Keeps the order of metas; one without a ref contributes an empty string.
QStringList rtRefsOf(const QList<QJsonObject>& metas) {
  QStringList refs;
  for (const auto& m : metas) refs << m.value(QStringLiteral("phx_ref")).toString();
  return refs;
}

// Brings refs to the text form makeRef() produces, so 7 and "7" compare equal. Null or a missing
// value becomes empty, which onText() reads as "no join ref".
QString rtRefText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toInteger());
  return {};
}

}  // namespace

// ---- channel ----

RealtimeChannel::RealtimeChannel(RealtimeClient* client, QString name, RealtimeChannelOptions options)
    : QObject(client), client_(client), name_(std::move(name)), options_(std::move(options)) {}

// Whoever still waits on a push hears false rather than nothing.
RealtimeChannel::~RealtimeChannel() { settleAll(); }

// Register change listeners before subscribe(): the join carries the list as it stands then, and
// the reply must match bindings_ one for one. A listener added once joined keeps serverId -1 until
// the next join.
RealtimeChannel& RealtimeChannel::onPostgresChanges(PostgresChangeEvent event, const QString& schema,
                                                    const QString& table, const QString& filter,
                                                    ChangeCallback callback) {
  bindings_.push_back(Binding{event, schema.isEmpty() ? QStringLiteral("public") : schema, table, filter,
                              std::move(callback), -1});
  return *this;
}

// Matched by name on this side only, so it may be added at any time, also after the join; "*"
// receives every broadcast.
RealtimeChannel& RealtimeChannel::onBroadcast(const QString& event, BroadcastCallback callback) {
  broadcasts_.emplace_back(event, std::move(callback));
  return *this;
}

RealtimeChannel& RealtimeChannel::onPresenceSync(std::function<void()> callback) {
  presenceSync_.push_back(std::move(callback));
  return *this;
}

RealtimeChannel& RealtimeChannel::onPresenceJoin(PresenceCallback callback) {
  presenceJoin_.push_back(std::move(callback));
  return *this;
}

RealtimeChannel& RealtimeChannel::onPresenceLeave(PresenceCallback callback) {
  presenceLeave_.push_back(std::move(callback));
  return *this;
}

// While joining or joined this only swaps in a new callback, if one is given. From the other
// states it starts a fresh join, which is also how a channel comes back after an error; an empty
// callback then keeps the earlier one.
RealtimeChannel& RealtimeChannel::subscribe(StatusCallback callback, int timeoutMs) {
  if (callback) statusCallback_ = std::move(callback);
  if (state_ == State::joining || state_ == State::joined) return *this;
  QJsonArray changes;
  for (const auto& b : bindings_) {
    QJsonObject c{{"event", postgresChangeEventName(b.event)}, {"schema", b.schema}, {"table", b.table}};
    // The key is left out when there is no filter; the check in handle() reads a missing filter as
    // empty, so both sides still agree.
    if (!b.filter.isEmpty()) c.insert(QStringLiteral("filter"), b.filter);
    changes.append(c);
  }
  QJsonObject config{
      {"broadcast", QJsonObject{{"ack", options_.broadcastAck}, {"self", options_.broadcastSelf}}},
      {"presence", QJsonObject{{"key", options_.presenceKey}}},
      {"postgres_changes", changes},
      {"private", options_.isPrivate},
  };
  QJsonObject payload{{"config", config}};
  if (!client_->accessToken().isEmpty()) payload.insert(QStringLiteral("access_token"), client_->accessToken());
  // The join's own ref doubles as the channel's join ref. A new one per attempt lets late replies
  // and messages of an earlier attempt be told apart.
  joinRef_ = client_->makeRef();
  // State, ref and timer are set before the push, because the push may open the socket and a
  // failure there reaches the channel through socketLost(), which acts on a joining channel.
  state_ = State::joining;
  QPointer<RealtimeChannel> self(this);
  const QString ref = joinRef_;
  // A negative timeout selects the default. The ref is captured so that a timer from an earlier
  // attempt cannot fail a later one.
  joinTimer_.start(client_->clock(), timeoutMs < 0 ? RealtimeClient::kDefaultTimeoutMs : timeoutMs, [self, ref] {
    if (!self || self->state_ != State::joining || self->joinRef_ != ref) return;
    // A late acceptance must not leave a channel open on the server.
    self->client_->push(self->topic(), QStringLiteral("phx_leave"), {}, self->client_->makeRef(), ref);
    self->setStatus(State::errored, RealtimeSubscribeStatus::timedOut);
  });
  client_->push(topic(), QStringLiteral("phx_join"), payload, joinRef_, joinRef_);
  return *this;
}

// Single place where a status is reported. The state is updated first, so the callback sees the
// new one and may call subscribe() again; it runs last, so no member is touched after it should it
// destroy the channel.
void RealtimeChannel::setStatus(State state, std::optional<RealtimeSubscribeStatus> status, const QString& error) {
  state_ = state;
  if (state != State::joining) joinTimer_.cancel();
  // A closed or failed join answers none of its pushes.
  if (state == State::closed || state == State::errored) settleAll();
  if (status && statusCallback_) {
    auto callback = statusCallback_;  // the callback may replace it
    callback(*status, error);
  }
}

// Called by the client for each channel when the socket goes. A joined or joining channel becomes
// errored, while one that was leaving has got what it wanted and counts as closed; other states
// stay as they are.
void RealtimeChannel::socketLost() {
  settleAll();
  if (state_ == State::joining || state_ == State::joined)
    setStatus(State::errored, RealtimeSubscribeStatus::channelError, QStringLiteral("connection lost"));
  else if (state_ == State::leaving)
    setStatus(State::closed, RealtimeSubscribeStatus::closed);
}

// A push waiting for its reply. Its waiter is resumed from the event loop, never inside the message
// or close being handled, and at most once; a waiter whose coroutine is gone is not resumed.
struct RealtimePendingPush {
  // Empty until answered; afterwards it holds the result that await_resume() returns.
  std::optional<bool> ok;
  std::coroutine_handle<> waiter;
  Timer timeout;

  // Stores the answer at once but resumes the waiter in a later event loop turn. The lambda holds
  // the shared pointer, so the push outlives its removal from pending_ and even the channel.
  static void finish(const std::shared_ptr<RealtimePendingPush>& push, bool ok) {
    push->timeout.cancel();
    push->ok = ok;
    QTimer::singleShot(0, [push] {
      // The handle is cleared before resuming, since the resumed coroutine destroys its awaiter,
      // which writes to the same field.
      if (auto waiter = std::exchange(push->waiter, {})) waiter.resume();
    });
  }
};

namespace {

// Awaiter that ties a coroutine to its pending push. If the coroutine is destroyed while
// suspended, the destructor clears the handle, so finish() has nothing stale to resume. Copying is
// disabled because a dying copy would clear the handle of a live waiter.
struct RtPushWait {
  std::shared_ptr<RealtimePendingPush> push;

  explicit RtPushWait(std::shared_ptr<RealtimePendingPush> p) : push(std::move(p)) {}
  RtPushWait(const RtPushWait&) = delete;
  RtPushWait& operator=(const RtPushWait&) = delete;
  ~RtPushWait() { push->waiter = {}; }

  // An answer that is already there is returned without suspending; the resume queued by finish()
  // then finds no handle and does nothing.
  [[nodiscard]] bool await_ready() const noexcept { return push->ok.has_value(); }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { push->waiter = waiter; }
  [[nodiscard]] bool await_resume() const noexcept { return push->ok.value_or(false); }
};

}  // namespace

// An unknown ref is ignored. That covers replies arriving after the timeout and replies to pushes
// nobody waits for, such as access_token or a broadcast without ack.
void RealtimeChannel::settle(const QString& ref, bool ok) {
  const auto it = std::find_if(pending_.begin(), pending_.end(), [&ref](const auto& p) { return p.first == ref; });
  if (it == pending_.end()) return;
  const auto push = std::move(it->second);
  // Removed before finishing, so a second reply with the same ref finds nothing.
  pending_.erase(it);
  RealtimePendingPush::finish(push, ok);
}

void RealtimeChannel::settleAll() {
  // Empties pending_ first; the pushes live on in the local list and in the lambdas queued by
  // finish().
  const auto pushes = std::exchange(pending_, {});
  for (const auto& [ref, push] : pushes) RealtimePendingPush::finish(push, false);
}

// Registers the ref and waits; false stands for a refusal, a timeout or the end of the channel
// alike. Callers send first and register afterwards, which works because replies are handled from
// the event loop and there is no suspension in between. After resuming only the awaiter in the
// frame is used, so the channel may be gone by then.
QCoro::Task<bool> RealtimeChannel::awaitReply(QString ref) {
  auto push = std::make_shared<RealtimePendingPush>();
  pending_.emplace_back(ref, push);
  // Every push gets an answer in bounded time: the reply, the channel's end or this timer.
  QPointer<RealtimeChannel> self(this);
  // The timer finds the push through its ref rather than a shared pointer, otherwise the push
  // would keep itself alive through its own timer.
  push->timeout.start(client_->clock(), RealtimeClient::kDefaultTimeoutMs, [self, ref] {
    if (self) self->settle(ref, false);
  });
  RtPushWait wait(std::move(push));
  co_return co_await wait;
}

// False without sending unless joined; otherwise true once the server has answered "ok". The
// payload is taken by value because the coroutine can outlive the caller's argument.
QCoro::Task<bool> RealtimeChannel::track(QJsonObject payload) {
  if (state_ != State::joined) co_return false;
  const QString ref = client_->makeRef();
  client_->push(topic(), QStringLiteral("presence"),
                QJsonObject{{"type", "presence"}, {"event", "track"}, {"payload", payload}}, ref, joinRef_);
  co_return co_await awaitReply(ref);
}

QCoro::Task<bool> RealtimeChannel::untrack() {
  if (state_ != State::joined) co_return false;
  const QString ref = client_->makeRef();
  client_->push(topic(), QStringLiteral("presence"), QJsonObject{{"type", "presence"}, {"event", "untrack"}}, ref,
                joinRef_);
  co_return co_await awaitReply(ref);
}

QCoro::Task<bool> RealtimeChannel::sendBroadcast(QString event, QJsonObject payload) {
  if (state_ != State::joined) co_return false;
  const QString ref = client_->makeRef();
  client_->push(topic(), QStringLiteral("broadcast"),
                QJsonObject{{"type", "broadcast"}, {"event", event}, {"payload", payload}}, ref, joinRef_);
  // Without ack no reply is awaited, so true means only that the message was handed to the client,
  // not that the server took it.
  if (!options_.broadcastAck) co_return true;
  co_return co_await awaitReply(ref);
}

// Ends as closed whether the server confirms, refuses or stays silent until the timeout. A second
// call while the first is still leaving closes the channel at once; that settles the first call's
// wait, which then finds the state closed and reports nothing again.
QCoro::Task<void> RealtimeChannel::unsubscribe() {
  if (state_ != State::joined && state_ != State::joining) {
    if (state_ != State::closed) setStatus(State::closed, RealtimeSubscribeStatus::closed);
    co_return;
  }
  QPointer<RealtimeChannel> self(this);
  const QString ref = client_->makeRef();
  state_ = State::leaving;
  joinTimer_.cancel();
  // With no open socket there is no reply to wait for, so the channel closes directly.
  if (!client_->isConnected()) {
    setStatus(State::closed, RealtimeSubscribeStatus::closed);
    co_return;
  }
  client_->push(topic(), QStringLiteral("phx_leave"), {}, ref, joinRef_);
  co_await awaitReply(ref);
  // The channel may have been destroyed or closed during the wait, for example by phx_close or a
  // lost socket; checking for leaving keeps the closed status from being reported twice.
  if (self && self->state_ == State::leaving) self->setStatus(State::closed, RealtimeSubscribeStatus::closed);
}

// presence_ stores the metas as received, because the diffs are matched by phx_ref; the public
// form is made here on each call.
QMap<QString, QList<QJsonObject>> RealtimeChannel::presenceState() const {
  QMap<QString, QList<QJsonObject>> out;
  for (auto it = presence_.begin(); it != presence_.end(); ++it) {
    QList<QJsonObject> list;
    for (const auto& m : it.value()) list.append(rtPresenceOf(m));
    out.insert(it.key(), list);
  }
  return out;
}

// Applies joins before leaves. When a key changes its meta from ref 1 to ref 2, its list goes [1],
// [1,2], [2], so the key does not vanish in between. Listeners may destroy the channel, hence the
// check after each callback.
void RealtimeChannel::applyPresenceDiff(const QJsonObject& joins, const QJsonObject& leaves) {
  QPointer<RealtimeChannel> self(this);
  auto publicList = [](const QList<QJsonObject>& metas) {
    QList<QJsonObject> out;
    for (const auto& m : metas) out.append(rtPresenceOf(m));
    return out;
  };
  for (auto it = joins.begin(); it != joins.end(); ++it) {
    const QList<QJsonObject> before = presence_.value(it.key());
    const QList<QJsonObject> joined = rtMetasOf(it.value());
    const QStringList joinedRefs = rtRefsOf(joined);
    // New metas replace old ones with the same ref, and the remaining old ones are put in front
    // one at a time, which reverses them: refs [1,2] joined by [3] give [2,1,3].
    QList<QJsonObject> next = joined;
    for (const auto& m : before)
      if (!joinedRefs.contains(m.value(QStringLiteral("phx_ref")).toString())) next.prepend(m);
    presence_.insert(it.key(), next);
    // Listeners get the key, the list as it was before the join and the metas that joined;
    // presence_ already holds the merged list.
    for (const auto& cb : presenceJoin_) {
      cb(it.key(), publicList(before), publicList(joined));
      if (!self) return;
    }
  }
  for (auto it = leaves.begin(); it != leaves.end(); ++it) {
    // A leave for a key that is not known changes nothing and calls no leave listener.
    if (!presence_.contains(it.key())) continue;
    const QList<QJsonObject> before = presence_.value(it.key());
    const QList<QJsonObject> left = rtMetasOf(it.value());
    const QStringList leftRefs = rtRefsOf(left);
    QList<QJsonObject> next;
    for (const auto& m : before)
      if (!leftRefs.contains(m.value(QStringLiteral("phx_ref")).toString())) next.append(m);
    // A key exists only while it has at least one meta, so presenceState() lists no empty entries.
    if (next.isEmpty())
      presence_.remove(it.key());
    else
      presence_.insert(it.key(), next);
    for (const auto& cb : presenceLeave_) {
      cb(it.key(), publicList(before), publicList(left));
      if (!self) return;
    }
  }
  // Runs once per state or diff, after all joins and leaves are in place, even when nothing
  // changed.
  for (const auto& cb : presenceSync_) {
    cb();
    if (!self) return;
  }
}

// Dispatches one message that onText() has matched to this channel by topic and join ref. Events
// not named here are ignored.
void RealtimeChannel::handle(const QString& event, const QJsonObject& payload, const QString& ref) {
  QPointer<RealtimeChannel> self(this);
  if (event == QLatin1String("phx_reply")) {
    const bool ok = payload.value(QStringLiteral("status")).toString() == QLatin1String("ok");
    const QJsonObject response = payload.value(QStringLiteral("response")).toObject();
    // The join reply is recognised by its ref and only while joining; it is not in pending_. All
    // other replies, including those to leave, go to settle().
    if (ref == joinRef_ && state_ == State::joining) {
      if (!ok) {
        setStatus(State::errored, RealtimeSubscribeStatus::channelError,
                  response.value(QStringLiteral("reason")).toString());
        return;
      }
      // The server answers with one id per listener, in the order they were sent.
      const QJsonArray ids = response.value(QStringLiteral("postgres_changes")).toArray();
      // Ids are assigned by position, so count and content must both agree: a listener added
      // between join and reply makes the sizes differ and fails the join.
      bool matches = ids.size() == qsizetype(bindings_.size());
      for (qsizetype i = 0; matches && i < ids.size(); ++i) {
        const QJsonObject s = ids.at(i).toObject();
        const Binding& b = bindings_[size_t(i)];
        matches = s.value(QStringLiteral("event")).toString() == postgresChangeEventName(b.event) &&
                  s.value(QStringLiteral("schema")).toString() == b.schema &&
                  s.value(QStringLiteral("table")).toString() == b.table &&
                  s.value(QStringLiteral("filter")).toString() == b.filter;
      }
      if (!matches) {
        // The server considers the channel joined at this point, so it is told to leave before the
        // channel is marked errored here.
        client_->push(topic(), QStringLiteral("phx_leave"), {}, client_->makeRef(), joinRef_);
        setStatus(State::errored, RealtimeSubscribeStatus::channelError,
                  QStringLiteral("mismatch between server and client bindings for postgres changes"));
        return;
      }
      // From here on changes are routed by these ids: with listeners given 10 and 11, a message
      // with ids [11] reaches only the second.
      for (qsizetype i = 0; i < ids.size(); ++i)
        bindings_[size_t(i)].serverId = ids.at(i).toObject().value(QStringLiteral("id")).toInteger();
      setStatus(State::joined, RealtimeSubscribeStatus::subscribed);
      return;
    }
    settle(ref, ok);
    return;
  }
  if (event == QLatin1String("postgres_changes")) {
    if (state_ != State::joined) return;
    const QJsonArray ids = payload.value(QStringLiteral("ids")).toArray();
    const QJsonObject data = payload.value(QStringLiteral("data")).toObject();
    // The hosted service names the fields type/record/old_record on the wire; both spellings are read.
    auto field = [&data](const char* name, const char* hostedName) {
      const QJsonValue v = data.value(QLatin1String(name));
      // Falls back only when the first key is absent; an explicit null counts as present and turns
      // into an empty object or text below.
      return v.isUndefined() ? data.value(QLatin1String(hostedName)) : v;
    };
    PostgresChangePayload change{
        data.value(QStringLiteral("schema")).toString(),
        data.value(QStringLiteral("table")).toString(),
        data.value(QStringLiteral("commit_timestamp")).toString(),
        rtEventFromName(field("eventType", "type").toString()),
        field("new", "record").toObject(),
        field("old", "old_record").toObject(),
        data.value(QStringLiteral("errors")),
    };
    // Copies: a callback may add listeners or remove this channel.
    std::vector<ChangeCallback> hits;
    // A change can carry several ids, so one message may call several listeners, in the order they
    // were registered.
    for (const auto& b : bindings_)
      for (const auto& id : ids)
        if (id.toInteger() == b.serverId && b.callback) hits.push_back(b.callback);
    for (const auto& cb : hits) {
      cb(change);
      if (!self) return;
    }
    return;
  }
  if (event == QLatin1String("broadcast")) {
    const QString name = payload.value(QStringLiteral("event")).toString();
    std::vector<BroadcastCallback> hits;
    for (const auto& [e, cb] : broadcasts_)
      if (e == QLatin1String("*") || e == name) hits.push_back(cb);
    for (const auto& cb : hits) {
      // Listeners receive the whole message payload, with the event name still in it, not just the
      // inner payload that was sent.
      cb(payload);
      if (!self) return;
    }
    return;
  }
  if (event == QLatin1String("presence_state")) {
    // The state replaces what was known: what is gone left, what is new joined.
    QJsonObject joins, leaves;
    // Reduces the full state to a diff by ref, so listeners see only real changes. Known refs
    // [1,2] against a state of [2,3] give a leave for 1 and a join for 3; a key missing from the
    // state leaves entirely.
    for (auto it = presence_.begin(); it != presence_.end(); ++it) {
      const QList<QJsonObject> now = rtMetasOf(payload.value(it.key()));
      const QStringList nowRefs = rtRefsOf(now);
      QJsonArray gone;
      for (const auto& m : it.value())
        if (!nowRefs.contains(m.value(QStringLiteral("phx_ref")).toString())) gone.append(m);
      if (!gone.isEmpty()) leaves.insert(it.key(), QJsonObject{{"metas", gone}});
    }
    for (auto it = payload.begin(); it != payload.end(); ++it) {
      const QStringList knownRefs = rtRefsOf(presence_.value(it.key()));
      QJsonArray fresh;
      for (const auto& m : rtMetasOf(it.value()))
        if (!knownRefs.contains(m.value(QStringLiteral("phx_ref")).toString())) fresh.append(m);
      if (!fresh.isEmpty()) joins.insert(it.key(), QJsonObject{{"metas", fresh}});
    }
    applyPresenceDiff(joins, leaves);
    return;
  }
  if (event == QLatin1String("presence_diff")) {
    applyPresenceDiff(payload.value(QStringLiteral("joins")).toObject(),
                      payload.value(QStringLiteral("leaves")).toObject());
    return;
  }
  if (event == QLatin1String("phx_close")) {
    // Settling only queues the waiters, so the state is already closed when a waiting
    // unsubscribe() resumes.
    settleAll();
    if (self && state_ != State::closed) setStatus(State::closed, RealtimeSubscribeStatus::closed);
    return;
  }
  if (event == QLatin1String("phx_error")) {
    settleAll();
    // A leaving channel is not marked errored: its unsubscribe() has just been answered and will
    // close it.
    if (self && (state_ == State::joined || state_ == State::joining))
      setStatus(State::errored, RealtimeSubscribeStatus::channelError, payload.value(QStringLiteral("reason")).toString());
    return;
  }
}

// ---- client ----

RealtimeClient::RealtimeClient(QUrl endpoint, QByteArray apiKey, Clock* clock, QObject* parent)
    : QObject(parent), endpoint_(std::move(endpoint)), apiKey_(std::move(apiKey)), clock_(clock) {}

// Going idle and dropping the connections first keeps abort() from calling back into a
// half-destroyed client. Channels are child objects, deleted later by the QObject base when the
// client's own members are gone, so a channel's destructor must not use client_.
RealtimeClient::~RealtimeClient() {
  socketState_ = SocketState::idle;
  if (!socket_) return;
  socket_->disconnect(this);
  socket_->abort();
}

// A null clock selects the shared instance; the timers of the client and its channels all run on
// the clock returned here.
Clock& RealtimeClient::clock() const { return clock_ ? *clock_ : Clock::instance(); }

QUrl RealtimeClient::endpointUrl() const {
  QUrl url = endpoint_;
  QUrlQuery query(url);
  // An apikey already present in the endpoint is replaced rather than sent twice.
  query.removeAllQueryItems(QStringLiteral("apikey"));
  query.addQueryItem(QStringLiteral("apikey"), QString::fromUtf8(apiKey_));
  query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
  url.setQuery(query);
  return url;
}

// Makes a new channel on each call, even for a name in use. The client owns it as its QObject
// parent, while channels_ only observes it through guarded pointers.
RealtimeChannel* RealtimeClient::channel(const QString& name, RealtimeChannelOptions options) {
  auto* ch = new RealtimeChannel(this, name, std::move(options));
  channels_.append(ch);
  return ch;
}

QList<RealtimeChannel*> RealtimeClient::channels() const {
  QList<RealtimeChannel*> out;
  for (const auto& c : channels_)
    if (c) out.append(c.data());
  // A snapshot of the live channels, so callers can loop over it while callbacks add or remove
  // entries in channels_.
  return out;
}

// Leaves first, then forgets the channel. Client and channel can both disappear during the wait,
// so both are held through guarded pointers.
QCoro::Task<void> RealtimeClient::removeChannel(RealtimeChannel* channel) {
  if (!channel) co_return;
  QPointer<RealtimeClient> self(this);
  QPointer<RealtimeChannel> ch(channel);
  co_await channel->unsubscribe();
  if (!self) co_return;
  channels_.removeAll(ch);
  channels_.removeAll(QPointer<RealtimeChannel>());
  // Deferred deletion, since a caller further up the stack may still be running inside the
  // channel.
  if (ch) ch->deleteLater();
  // The socket is kept only while there are channels; the next push() opens it again.
  if (channels_.isEmpty()) disconnectSocket();
}

QCoro::Task<void> RealtimeClient::removeAllChannels() {
  const auto all = channels();
  for (auto* c : all) co_await removeChannel(c);
}

// Passes a changed token on to the joined channels under their own join refs; an unchanged one
// sends nothing. An empty token means signed out, and the API key takes its place.
void RealtimeClient::setAuth(const QString& accessToken) {
  if (accessToken == accessToken_) return;
  accessToken_ = accessToken;
  const QString token = accessToken.isEmpty() ? QString::fromUtf8(apiKey_) : accessToken;
  for (auto* c : channels())
    if (c->state() == RealtimeChannel::State::joined)
      push(c->topic(), QStringLiteral("access_token"), QJsonObject{{"access_token", token}}, makeRef(), c->joinRef_);
}

bool RealtimeClient::isConnected() const { return socketState_ == SocketState::open; }

// One counter for the whole client, so joins, pushes and heartbeats of all channels never share a
// ref.
QString RealtimeClient::makeRef() { return QString::number(++nextRef_); }

void RealtimeClient::push(const QString& topic, const QString& event, const QJsonObject& payload, const QString& ref,
                          const QString& joinRef) {
  QJsonObject message{{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}};
  // The key is always present: messages outside a channel, such as heartbeats, carry null.
  message.insert(QStringLiteral("join_ref"), joinRef.isEmpty() ? QJsonValue() : QJsonValue(joinRef));
  const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
  if (socketState_ == SocketState::open) {
    socket_->sendTextMessage(text);
    return;
  }
  // Kept in order and sent by onConnected(). If the attempt fails, onClosed() discards the queue
  // along with the joins it holds.
  outbox_.append(text);
  ensureConnected();
}

void RealtimeClient::ensureConnected() {
  // Does nothing while connecting or open, so repeated pushes share one attempt.
  if (socketState_ != SocketState::idle) return;
  // The socket and its signal connections are made once and reused for later attempts.
  if (!socket_) {
    socket_ = std::make_unique<QWebSocket>();
    QWebSocket* socket = socket_.get();
    connect(socket, &QWebSocket::connected, this, &RealtimeClient::onConnected);
    connect(socket, &QWebSocket::disconnected, this, &RealtimeClient::onClosed);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
              // Only a failed attempt is handled here; the loss of an open connection arrives
              // through the disconnected signal.
              if (socketState_ != SocketState::connecting) return;
              onClosed();
              emit connectFailed();
            });
    connect(socket, &QWebSocket::textMessageReceived, this, &RealtimeClient::onText);
  }
  socketState_ = SocketState::connecting;
  socket_->open(endpointUrl());
}

void RealtimeClient::disconnectSocket() {
  if (socketState_ == SocketState::idle) return;
  socket_->close();
  // close() may report the disconnect itself, now or later; onClosed() returns at once when
  // already idle, so the extra call is harmless.
  onClosed();
}

void RealtimeClient::onConnected() {
  socketState_ = SocketState::open;
  pendingHeartbeat_.clear();
  // The queue goes out before connectionChanged is emitted, so waiting joins precede whatever a
  // slot sends in response.
  const QStringList queued = std::exchange(outbox_, {});
  for (const auto& text : queued) socket_->sendTextMessage(text);
  heartbeatTimer_.start(clock(), kHeartbeatIntervalMs, [this] { heartbeat(); });
  emit connectionChanged(true);
}

// Sends one beat and arms the timer for the next. With interval T, a beat sent at T and still
// unanswered at 2T ends the connection.
void RealtimeClient::heartbeat() {
  if (socketState_ != SocketState::open) return;
  if (!pendingHeartbeat_.isEmpty()) {
    // The last heartbeat went unanswered: the connection is dead even if the socket says otherwise.
    socket_->abort();
    onClosed();
    return;
  }
  pendingHeartbeat_ = makeRef();
  push(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, pendingHeartbeat_, {});
  heartbeatTimer_.start(clock(), kHeartbeatIntervalMs, [this] { heartbeat(); });
}

// Common end for failed attempts, lost sockets and deliberate disconnects; the idle check makes
// repeated calls harmless.
void RealtimeClient::onClosed() {
  if (socketState_ == SocketState::idle) return;
  const bool wasOpen = socketState_ == SocketState::open;
  // State and outbox are reset before the channels are told, because a status callback may
  // subscribe again: that must start a new attempt, and its queued join must not be cleared.
  socketState_ = SocketState::idle;
  heartbeatTimer_.cancel();
  pendingHeartbeat_.clear();
  outbox_.clear();
  QPointer<RealtimeClient> self(this);
  for (auto* c : channels()) {
    QPointer<RealtimeChannel> guard(c);
    c->socketLost();
    if (!self) return;
  }
  // An attempt that never opened is not reported as a lost connection.
  if (wasOpen) emit connectionChanged(false);
}

// Text that is not a JSON object yields empty fields instead of an error.
void RealtimeClient::onText(const QString& text) {
  const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
  const QString topic = m.value(QStringLiteral("topic")).toString();
  const QString event = m.value(QStringLiteral("event")).toString();
  const QString ref = rtRefText(m.value(QStringLiteral("ref")));
  const QString joinRef = rtRefText(m.value(QStringLiteral("join_ref")));
  if (topic == QLatin1String("phoenix")) {
    // Only the reply to the latest heartbeat counts; the topic belongs to the connection itself,
    // so nothing is passed on to channels.
    if (event == QLatin1String("phx_reply") && ref == pendingHeartbeat_) pendingHeartbeat_.clear();
    return;
  }
  for (auto* c : channels()) {
    // Messages of an earlier join of the same topic are stale.
    if (c->topic() != topic) continue;
    // After a rejoin under ref 9, a message still marked 5 is skipped here, but another channel
    // with the same topic may take it. Messages without a join ref are accepted.
    if (!joinRef.isEmpty() && joinRef != c->joinRef_) continue;
    c->handle(event, m.value(QStringLiteral("payload")).toObject(), ref);
    // Stops at the first match, and touches nothing after handle(), whose callbacks may have
    // destroyed the client.
    return;
  }
}

}  // namespace pobi
