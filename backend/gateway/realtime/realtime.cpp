/*
 * Serves realtime channels over WebSocket: accept() checks the API key, each Connection reads
 * frames, and its messages go through handleMessage and dispatch on a worker pool. Channels live
 * in each connection under its own mutex; the connection list, presence and lanes live in the
 * service under `mu`. Where both locks are needed, `mu` is taken first. Code that finds an expired
 * or refused channel while holding a lock notes it and closes it after letting go, since
 * closeChannel takes the locks itself. A watch thread periodically closes channels whose session
 * ended or whose private access is gone.
 */
#include "backend/gateway/realtime/realtime.h"

#include <algorithm>
#include <ctime>
#include <iostream>

#include <boost/asio.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>

#include "backend/gateway/http_types.h"
#include "backend/gateway/json_text.h"
#include "backend/gateway/jwt.h"
#include "backend/gateway/realtime/realtime_internal.h"
#include "backend/gateway/sessions.h"

namespace gw {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using rt::json;

namespace rt {

// `ref` and `join_ref` are present in the object even when nothing is passed, as null, because
// arrayFrame reads all five fields by name.
std::string message(const std::string& topic, const std::string& event, const json& payload,
                    const std::optional<std::string>& ref, const std::optional<std::string>& joinRef) {
  json m = {{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", nullptr}, {"join_ref", nullptr}};
  if (ref) m["ref"] = *ref;
  if (joinRef) m["join_ref"] = *joinRef;
  return jsonText(m);
}

// Positions carry the meaning here: join_ref, ref, topic, event, payload. A push without refs on
// topic "realtime:a" becomes [null,null,"realtime:a",event,payload].
std::string arrayFrame(const std::string& objectText) {
  json m = json::parse(objectText);
  return jsonText(json::array({m["join_ref"], m["ref"], m["topic"], m["event"], m["payload"]}));
}

// A string comes back without JSON quotes, anything else as its JSON text: "5" and 5 both give 5,
// and null gives the word null.
std::string scalarText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

// Entries sharing a key are gathered under it: two entries of u1 and one of u2 give
// {"u1":{"metas":[a,b]},"u2":{"metas":[c]}}. Starting from an object makes an empty list come out
// as {} and not null.
json presenceGroup(const std::vector<PresenceEntry>& entries) {
  json out = json::object();
  for (auto& e : entries) out[e.key]["metas"].push_back(e.meta);
  return out;
}

// A quote inside the name is doubled, so a"b becomes "a""b" and stays one identifier.
std::string quoteIdent(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The `true` in each set_config limits the setting to the current transaction, so a pooled
// connection carries nothing over to its next user. Calling this again in the same transaction
// replaces the caller, which closeUnauthorisedPrivate relies on. A bare number for
// statement_timeout counts as milliseconds.
void setCallerIn(pqxx::transaction_base& tx, const Caller& caller, bool switchRole, int statementTimeoutMs) {
  tx.exec_params(
      "select set_config('request.jwt.claims', $1, true), set_config('request.jwt.claim.sub', $2, true), "
      "set_config('request.jwt.claim.role', $3, true), set_config('statement_timeout', $4, true)",
      caller.claims.dump(), caller.userId, caller.role, std::to_string(statementTimeoutMs));
  // Without the switch the queries run under the connection's own database role and only see the
  // caller through the settings above.
  if (switchRole) tx.exec_params("select set_config('role', $1, true)", caller.role);
}

// The query passes the name alone, so setCallerIn must have run in the same transaction to say who
// is asking. No row and a null answer both count as a no.
bool mayHoldPrivate(pqxx::transaction_base& tx, const std::string& name) {
  auto r = tx.exec_params("select pobi_meta.realtime_may_join($1)", name);
  return !r.empty() && !r[0][0].is_null() && r[0][0].as<bool>();
}

std::string unauthorisedFor(const std::string& name) {
  return "Unauthorized: You do not have permissions to read from this Channel topic: " + name;
}

// `work` is a strand on the shared pool: messages of one connection run one at a time and in
// order, while different connections can run side by side.
Connection::Connection(std::shared_ptr<RealtimeService::Impl> svc, tcp::socket socket, Caller key, bool arrays)
    : keyCaller(std::move(key)), arrayFrames(arrays), work(asio::make_strand(svc->workers->get_executor())), svc_(svc),
      ws_(std::move(socket)) {}

Connection::~Connection() = default;

void Connection::start(http::request<http::string_body> request) {
  websocket::stream_base::timeout opts{};
  opts.handshake_timeout = std::chrono::seconds(30);
  // A client heartbeats every 25-30 s; a minute of silence means it is gone.
  opts.idle_timeout = std::chrono::seconds(60);
  // With pings on, the peer's automatic pongs would count as activity and a client that stopped
  // sending heartbeats would never reach the idle timeout.
  opts.keep_alive_pings = false;
  ws_.set_option(opts);
  // 1 << 20 is 1,048,576 bytes. A longer message makes the read fail, and that ends the connection
  // like any other read error.
  ws_.read_message_max(1 << 20);
  ws_.text(true);
  // The handshake reads the request after this function has returned, so the handler shares
  // ownership of it.
  auto req = std::make_shared<http::request<http::string_body>>(std::move(request));
  ws_.async_accept(*req, [self = shared_from_this(), req](beast::error_code ec) {
    if (ec) {
      self->closed_ = true;
      RealtimeService::Impl* svc = self->svc_.get();
      if (!svc->stopping) asio::post(self->work, [svc, self] { svc->dropConnection(self.get()); });
      return;
    }
    // Must be set before the loop: write() appends to `outbox_` while the handshake is open, and
    // would then grow the very vector being walked.
    self->accepted_ = true;
    for (auto& f : self->outbox_) self->write(f);
    self->outbox_.clear();
    self->read();
  });
}

void Connection::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    // Work handlers run only while the pool (inside the service) exists, so a plain pointer will do.
    RealtimeService::Impl* svc = self->svc_.get();
    if (ec || svc->stopping) {
      self->closed_ = true;
      self->outbox_.clear();
      // Queued on the same strand as the messages, so the drop runs after those already read. A
      // join still waiting there cannot leave a channel or presence behind it.
      if (!svc->stopping) asio::post(self->work, [svc, self] { svc->dropConnection(self.get()); });
      return;
    }
    std::string text = beast::buffers_to_string(self->buffer_.data());
    // The next read appends to the buffer, so without this the following message would arrive
    // glued to this one.
    self->buffer_.consume(self->buffer_.size());
    // A waiting message does not keep its connection alive by itself; if the connection is gone by
    // its turn, the message is dropped.
    std::weak_ptr<Connection> weak = self;
    asio::post(self->work, [svc, weak, text = std::move(text)] {
      auto conn = weak.lock();
      if (!conn) return;
      // The worker pool ends the process on an escaped exception; no message may do that.
      try {
        svc->handleMessage(conn, text);
      } catch (...) {
        std::cerr << "realtime: a message could not be handled\n";
      }
    });
    // The next read starts without waiting for the worker; the strand keeps the handling in order
    // of arrival.
    self->read();
  });
}

void Connection::send(std::string text) {
  // Messages are built once as objects and fanned out; only version 2 sockets pay for the reshaping.
  if (arrayFrames) text = arrayFrame(text);
  sendFrame(std::move(text));
}

// Posting only queues the write, so workers may call this from any thread and while holding a
// mutex. The text must already have the socket's frame shape, as send() is what reshapes it.
void Connection::sendFrame(std::string text) {
  asio::post(ws_.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable { self->write(text); });
}

// One handler writes the whole batch in the order given. Like sendFrame, it does no reshaping for
// version 2 sockets.
void Connection::sendFrames(std::vector<std::string> frames) {
  asio::post(ws_.get_executor(), [self = shared_from_this(), frames = std::move(frames)]() mutable {
    for (auto& f : frames) self->write(f);
  });
}

// Runs on the socket's executor. Frames for a closed socket are discarded, those that come before
// the handshake wait in `outbox_`, and the rest go out at once. A waiting frame is moved from, so
// the caller must not use it again.
void Connection::write(std::string& frame) {
  if (closed_) return;
  if (!accepted_) {
    outbox_.push_back(std::move(frame));
    return;
  }
  ws_.next_layer().writeText(frame);
}

}  // namespace rt

namespace {

constexpr const char* kSessionEnded = "Session has ended";
constexpr size_t kMaxTopicBytes = 255;

// A clock set in the context wins over the system's; both token verification and tokenExpired read
// the time through here.
long long rtNow(const Context& ctx) {
  return ctx.nowSeconds ? ctx.nowSeconds() : static_cast<long long>(std::time(nullptr));
}

// The caller of a channel: its access token when one came with the join, else the API key's.
std::variant<Caller, std::string> rtCallerFromToken(const Context& ctx, const std::string& token) {
  // The result holds either the caller or the text of the refusal, which callers pass on to the
  // client as it is.
  auto res = verifyJwtCached(token, ctx.config.jwtSecret, rtNow(ctx));
  if (!res.claims) {
    if (res.error == JwtError::Expired) return std::string("Token has expired");
    return std::string("Invalid token");
  }
  Caller c;
  c.claims = *res.claims;
  // A missing role, or one that is not a string, makes the caller anon. A role that is given must
  // be one of the three below, or the token is refused.
  c.role = c.claims.contains("role") && c.claims["role"].is_string() ? c.claims["role"].get<std::string>() : "anon";
  if (c.role != "anon" && c.role != "authenticated" && c.role != "service_role")
    return std::string("Token role is not allowed: " + c.role);
  if (c.claims.contains("sub") && c.claims["sub"].is_string()) c.userId = c.claims["sub"].get<std::string>();
  // An unanswered session question refuses the token here. The periodic check in
  // closeEndedSessions decides the other way and leaves existing channels open.
  switch (sessionState(ctx, c.claims)) {
    case SessionState::Open: break;
    case SessionState::Ended: return std::string(kSessionEnded);
    case SessionState::Unreachable: return std::string("Unable to check the token now");
  }
  return c;
}

// Answers on the raw socket, so it fits only before the WebSocket handshake. Errors are ignored
// because the socket is closed next whatever the peer does.
void rtWriteHttpError(tcp::socket& socket, int status, const std::string& body) {
  http::response<http::string_body> res{static_cast<http::status>(status), 11};
  res.set(http::field::content_type, "application/json");
  res.keep_alive(false);
  res.body() = body;
  res.prepare_payload();
  beast::error_code ec;
  http::write(socket, res, ec);
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
}

}  // namespace

// `mu` is released before the caller sees the list, so callers may lock a connection or close
// channels, which takes `mu` again. The shared pointers keep the connections alive meanwhile.
std::vector<std::shared_ptr<rt::Connection>> RealtimeService::Impl::liveConnections() {
  std::vector<std::shared_ptr<rt::Connection>> out;
  std::lock_guard<std::mutex> lock(mu);
  for (auto& [ptr, weak] : conns)
    if (auto c = weak.lock()) out.push_back(std::move(c));
  return out;
}

namespace {

// Presence of one connection on one topic goes; the others of the topic hear of it.
void rtUntrack(RealtimeService::Impl& svc, rt::Connection* conn, const std::string& topic) {
  // Held until each diff has been queued, so the diffs of a topic reach a socket's queue in the
  // order the presence list changed.
  std::unique_lock<std::mutex> lock(svc.mu);
  auto it = svc.presence.find(topic);
  if (it == svc.presence.end()) return;
  std::vector<rt::PresenceEntry> gone;
  auto& list = it->second;
  for (auto e = list.begin(); e != list.end();) {
    if (e->conn == conn) {
      gone.push_back(*e);
      e = list.erase(e);
    } else {
      ++e;
    }
  }
  // An empty list is removed, so a topic missing from `presence` means nobody is tracked there;
  // join answers that with an empty object.
  if (list.empty()) svc.presence.erase(it);
  if (gone.empty()) return;
  std::string diff = rt::message(topic, "presence_diff", {{"joins", json::object()}, {"leaves", rt::presenceGroup(gone)}});
  std::vector<std::shared_ptr<rt::Connection>> expired;
  for (auto& [ptr, weak] : svc.conns) {
    auto other = weak.lock();
    if (!other) continue;
    std::lock_guard<std::mutex> l2(other->mu);
    auto ch = other->channels.find(topic);
    if (ch == other->channels.end()) continue;
    if (svc.tokenExpired(ch->second))
      expired.push_back(other);
    else
      other->send(diff);
  }
  // Closing a channel locks `mu` and the connection again, and a std::mutex taken twice by one
  // thread would deadlock.
  lock.unlock();
  for (auto& other : expired) svc.closeExpired(other, topic);
  if (svc.relay) svc.relay->presenceChanged(topic, {}, gone);
}

}  // namespace

// Locks one connection at a time. The text is built per receiver because `withJoinRef` puts in the
// receiver's own join reference. `except` may be null, and then nobody is skipped.
void RealtimeService::Impl::sendToTopic(const std::string& topic, const std::string& event, const json& payload,
                                        bool withJoinRef, const rt::Connection* except) {
  std::vector<std::shared_ptr<rt::Connection>> expired;
  for (auto& other : liveConnections()) {
    if (other.get() == except) continue;
    std::lock_guard<std::mutex> lock(other->mu);
    auto it = other->channels.find(topic);
    if (it == other->channels.end()) continue;
    if (tokenExpired(it->second))
      expired.push_back(other);
    else
      other->send(rt::message(topic, event, payload, std::nullopt,
                              withJoinRef ? std::optional<std::string>(it->second.joinRef) : std::nullopt));
  }
  for (auto& other : expired) closeExpired(other, topic);
}

long long RealtimeService::Impl::now() const { return rtNow(ctx); }

// Claims without a numeric `exp` never expire. The bound is inclusive: with exp 100 the channel is
// live at 99 and expired at 100.
bool RealtimeService::Impl::tokenExpired(const rt::Channel& ch) const {
  const json& claims = ch.caller.claims;
  if (!claims.is_object() || !claims.contains("exp") || !claims["exp"].is_number()) return false;
  return claims["exp"].get<double>() <= static_cast<double>(now());
}

// Removes the channel first, then its presence, then tells the client why. Must be called without
// `mu` or the connection's mutex held. A topic not held returns silently, so of two racing calls
// only one sends the closing messages.
void RealtimeService::Impl::closeChannel(const std::shared_ptr<rt::Connection>& conn, const std::string& topic,
                                         const std::string& why, const std::function<bool(const rt::Channel&)>& onlyIf) {
  std::string joinRef;
  {
    std::lock_guard<std::mutex> lock(conn->mu);
    auto it = conn->channels.find(topic);
    // `onlyIf` is judged under the same lock as the erase, so a rejoin cannot slip in between the
    // test and the removal.
    if (it == conn->channels.end() || (onlyIf && !onlyIf(it->second))) return;
    joinRef = it->second.joinRef;
    conn->channels.erase(it);
  }
  fanOut->subscribersChanged();
  rtUntrack(*this, conn.get(), topic);
  // Nine is the length of "realtime:", so "realtime:room" is shown as "room"; a topic without the
  // prefix is shown whole.
  const std::string name = topic.rfind("realtime:", 0) == 0 ? topic.substr(9) : topic;
  conn->send(rt::message(topic, "system",
                         {{"status", "error"}, {"extension", "system"}, {"message", why}, {"channel", name}},
                         std::nullopt, joinRef));
  conn->send(rt::message(topic, "phx_close", json::object(), joinRef, joinRef));
}

// Row changes leave each lane in commit order (a row read as a later transaction left it goes in that
// transaction's place), and a lane keeps every change of its connections, so a socket hears its
// changes in commit order, of all tables alike. Lanes go at their own pace (one
// that lost its database waits and asks again), so a member's sockets share their member's lane: the
// first join settles it, and a socket that goes on to join as someone else keeps it. Between
// gateways no order holds but each socket's: every gateway hears the same commits in order, but
// checks and sends them at its own pace.
void RealtimeService::Impl::settleLane(rt::Connection& conn, const Caller& caller) {
  if (conn.laneSettled) return;
  conn.laneSettled = true;
  // Callers without a member id share nothing, so their socket gets a lane of its own and
  // `laneMember` stays empty.
  if (caller.role != "authenticated" || caller.userId.empty()) {
    conn.lane = nextLane++;
    return;
  }
  // A new entry starts with zero holders, which is the sign to give it a lane. If u1's first
  // socket gets lane 4, holders becomes 1; the second finds 1, keeps lane 4 and makes it 2.
  auto& [lane, holders] = memberLanes[caller.userId];
  if (holders++ == 0) lane = nextLane++;
  conn.lane = lane;
  conn.laneMember = caller.userId;
}

// A second call for the same connection finds nothing in `conns` and returns, so the member's lane
// holders are counted down once per connection. The last one out removes the entry, and a later
// join takes a new lane.
void RealtimeService::Impl::dropConnection(rt::Connection* conn) {
  std::vector<std::string> topics;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = conns.find(conn);
    if (it == conns.end()) return;
    if (!conn->laneMember.empty()) {
      auto held = memberLanes.find(conn->laneMember);
      if (held != memberLanes.end() && --held->second.second == 0) memberLanes.erase(held);
    }
    if (auto c = it->second.lock()) {
      std::lock_guard<std::mutex> l2(c->mu);
      for (auto& [t, ch] : c->channels) topics.push_back(t);
      c->channels.clear();
    }
    conns.erase(it);
  }
  fanOut->subscribersChanged();
  // Done from a copy of the topics because rtUntrack locks `mu` itself.
  for (auto& t : topics) rtUntrack(*this, conn, t);
}

// Text that cannot be decoded gets an error reply only if the decoder marked it answerable;
// otherwise it is ignored and the socket stays open.
void RealtimeService::Impl::handleMessage(const std::shared_ptr<rt::Connection>& conn, const std::string& text) {
  rt::Decoded decoded = rt::decodeClientMessage(text);
  if (!decoded.message) {
    if (decoded.answerable)
      conn->send(rt::message(decoded.topic, "phx_reply", {{"status", "error"}, {"response", {{"reason", decoded.refusal}}}},
                             decoded.ref, decoded.joinRef));
    return;
  }
  const rt::ClientMessage& m = *decoded.message;
  // Captures the message by reference, so it may be used only while this call is running.
  auto reply = [&](const std::string& status, const json& response) {
    conn->send(rt::message(m.topic, "phx_reply", {{"status", status}, {"response", response}}, m.ref, m.joinRef));
  };
  auto refuse = [&](const std::string& reason) { reply("error", {{"reason", reason}}); };
  try {
    dispatch(conn, m, reply, refuse);
  } catch (const std::exception& e) {
    // Whatever went wrong stays with this message; the socket and the process go on.
    std::cerr << "realtime " << m.event << " on " << m.topic << ": " << e.what() << "\n";
    refuse("The message could not be handled");
  }
}

// Checks everything before it changes anything: a refused rejoin returns early and leaves the
// channel held so far as it was. The stored channel is replaced only once the caller, tables,
// filters and private access have passed.
void RealtimeService::Impl::join(const std::shared_ptr<rt::Connection>& conn, const rt::ClientMessage& m,
                                 const Reply& reply, const Refuse& refuse) {
  const rt::JoinRequest& request = m.join;
  const std::string& topic = m.topic;
  // A topic goes into an index of the database when its presence travels between gateways.
  if (topic.size() > kMaxTopicBytes) return refuse("Topic is too long");
  const std::string name = rt::channelName(topic);
  rt::Channel ch;
  ch.topic = topic;
  // The join's own reference, else its message reference, else empty. Later pushes on the channel
  // carry it back to the client.
  ch.joinRef = m.joinRef.value_or(m.ref.value_or(""));
  // Tells this join from a later one of the same topic, so the periodic checks close only the join
  // they looked at.
  ch.serial = nextId++;
  ch.caller = conn->keyCaller;
  if (request.accessToken) {
    auto who = rtCallerFromToken(ctx, *request.accessToken);
    if (auto* why = std::get_if<std::string>(&who)) return refuse(*why);
    ch.caller = std::get<Caller>(who);
  }
  // Some topics are private whatever the client asked: their presence and broadcasts are the members'.
  ch.isPrivate = request.askedPrivate || rt::serverPrivateTopic(name);
  ch.broadcastSelf = request.broadcastSelf;
  ch.broadcastAck = request.broadcastAck;
  // A member is present under their own id, so nobody shows up as someone else.
  ch.presenceKey = ch.caller.role == "authenticated" && !ch.caller.userId.empty() ? ch.caller.userId
                                                                                  : request.presenceKey;

  auto cat = cache.current();
  if (!cat) return refuse("Unable to join the channel now");
  json accepted = json::array();
  std::vector<std::pair<std::string, std::string>> casts;  // value, type
  for (const auto& asked : request.changes) {
    const std::string unable = "Unable to subscribe to changes with given parameters. " + asked.describe();
    // Only tables of the cached schema can be watched; another schema is refused just like an
    // unknown table or a view.
    const RelationInfo* rel = asked.schema == cat->schema ? cat->relation(asked.table) : nullptr;
    if (!rel || rel->isView) return refuse(unable + ": no such table");
    rt::Binding b;
    b.event = asked.event;
    b.schema = asked.schema;
    b.table = asked.table;
    b.filter = asked.filter;
    if (!b.filter.empty()) {
      b.filterColumn = asked.filterColumn;
      b.filterValue = asked.filterValue;
      const ColumnInfo* col = rel->column(b.filterColumn);
      if (!col) return refuse(unable + ": no column " + b.filterColumn);
      b.filterType = col->type;
      // Only collected here, so that all filter values are tried later in one transaction.
      casts.emplace_back(b.filterValue, b.filterType);
    }
    b.id = nextId++;
    json out = {{"id", b.id}, {"event", b.event}, {"schema", b.schema}, {"table", b.table}};
    if (!b.filter.empty()) out["filter"] = b.filter;
    accepted.push_back(out);
    ch.bindings.push_back(std::move(b));
  }
  if (ch.isPrivate && ch.caller.role == "anon") return refuse(rt::unauthorisedFor(name));
  // A public channel without filters needs no database connection to join.
  if (!casts.empty() || ch.isPrivate) {
    try {
      auto lease = ctx.pool->acquire();
      pqxx::read_transaction tx(*lease);
      rt::setCallerIn(tx, ch.caller, false, ctx.config.statementTimeoutMs);
      if (ch.isPrivate && !rt::mayHoldPrivate(tx, name)) return refuse(rt::unauthorisedFor(name));
      for (auto& [value, type] : casts) {
        try {
          // The server itself decides whether the value fits: "abc" for an integer column fails
          // the cast and refuses the join. The type comes from the cached column, since a type
          // name cannot be a bound parameter; the client's value is bound.
          pqxx::subtransaction sub(tx);
          sub.exec_params("select $1::" + type, value);
        } catch (const pqxx::sql_error&) {
          return refuse("Unable to subscribe to changes with given parameters: filter value " + value +
                        " is not a valid " + type);
        }
      }
    } catch (const std::exception& e) {
      std::cerr << "realtime join " << topic << ": " << e.what() << "\n";
      return refuse("Unable to join the channel now");
    }
  }
  // A second join of a topic replaces the first.
  bool rejoined = false;
  {
    std::lock_guard<std::mutex> lock(conn->mu);
    rejoined = conn->channels.count(topic) > 0;
  }
  // Runs with the connection's mutex released, as rtUntrack takes `mu` first and then the
  // connections' locks. The old channel is still stored, so this socket hears its own leave too.
  if (rejoined) rtUntrack(*this, conn.get(), topic);
  bool hasBindings = !ch.bindings.empty();
  unsigned lane;
  {
    // settleLane changes the shared lane tables as well as the connection, so both locks are held,
    // `mu` first as elsewhere.
    std::lock_guard<std::mutex> lanes(mu);
    std::lock_guard<std::mutex> lock(conn->mu);
    settleLane(*conn, ch.caller);
    lane = conn->lane;
    // Copied, not moved: the caller, bindings and join reference are still used below.
    conn->channels[topic] = ch;
  }
  // Before the answer: a change written once the client has it reaches the channel.
  fanOut->subscribersChanged();
  reply("ok", {{"postgres_changes", accepted}});
  if (hasBindings) fanOut->connectSoon(lane, ch.caller, ch.bindings);
  if (hasBindings)
    conn->send(rt::message(topic, "system",
                           {{"status", "ok"}, {"message", "Subscribed to PostgreSQL"},
                            {"extension", "postgres_changes"}, {"channel", name}},
                           std::nullopt, ch.joinRef));
  json state;
  {
    // The state is copied under the lock and completed by the relay after it, so that step does
    // not hold up the other topics.
    std::lock_guard<std::mutex> lock(mu);
    auto it = presence.find(topic);
    state = it == presence.end() ? json::object() : rt::presenceGroup(it->second);
  }
  if (relay) {
    try {
      relay->addRemotePresence(topic, state);
    } catch (const std::exception& e) {
      // The join stands; the other gateways' members show up with their next change.
      std::cerr << "realtime presence of " << topic << ": " << e.what() << "\n";
    }
  }
  conn->send(rt::message(topic, "presence_state", state, std::nullopt, ch.joinRef));
}

void RealtimeService::Impl::dispatch(const std::shared_ptr<rt::Connection>& conn, const rt::ClientMessage& m,
                                     const Reply& reply, const Refuse& refuse) {
  using Kind = rt::ClientMessage::Kind;
  const std::string& topic = m.topic;
  // This topic belongs to the socket and not to a channel: heartbeats are answered and anything
  // else on it is ignored.
  if (topic == "phoenix") {
    if (m.kind == Kind::Heartbeat) reply("ok", json::object());
    return;
  }
  if (m.kind == Kind::Join) return join(conn, m, reply, refuse);

  // A copy, so no lock is held during token and database checks. The stored channel may change
  // meanwhile, so later steps that modify it look it up again.
  rt::Channel ch;
  {
    std::lock_guard<std::mutex> lock(conn->mu);
    auto it = conn->channels.find(topic);
    if (it == conn->channels.end()) return refuse("unmatched topic");
    ch = it->second;
  }

  switch (m.kind) {
    case Kind::Leave: {
      {
        std::lock_guard<std::mutex> lock(conn->mu);
        // Erased before rtUntrack, so the leaving socket gets the reply and the close but no diff
        // about itself.
        conn->channels.erase(topic);
      }
      fanOut->subscribersChanged();
      rtUntrack(*this, conn.get(), topic);
      reply("ok", json::object());
      conn->send(rt::message(topic, "phx_close", json::object(), ch.joinRef, ch.joinRef));
      return;
    }
    // A good token replaces the stored caller without any reply; a bad one closes the channel with
    // the reason. A channel held by u1 is closed by a token for u2, and also by one without a user
    // id.
    case Kind::AccessToken: {
      auto who = m.accessToken.empty() ? std::variant<Caller, std::string>(std::string("Invalid token"))
                                       : rtCallerFromToken(ctx, m.accessToken);
      // Another member (or none) on the same channel would inherit the first one's subscriptions.
      if (auto* next = std::get_if<Caller>(&who); next && next->userId != ch.caller.userId)
        who = std::string("The token belongs to another member");
      // A token that no longer holds ends the channel, as the hosted service does.
      if (auto* why = std::get_if<std::string>(&who)) return closeChannel(conn, topic, *why);
      // So does a member who may no longer hold a private channel, whatever their token says.
      if (ch.isPrivate) {
        // Starts as true so that a failed question leaves the channel open; only a clear no closes
        // it.
        bool mayHold = true;
        try {
          auto lease = ctx.pool->acquire();
          pqxx::read_transaction tx(*lease);
          rt::setCallerIn(tx, std::get<Caller>(who), false, ctx.config.statementTimeoutMs);
          mayHold = rt::mayHoldPrivate(tx, rt::channelName(topic));
        } catch (const std::exception& e) {
          // Not known now: the periodic check asks again.
          std::cerr << "realtime access token on " << topic << ": " << e.what() << "\n";
        }
        if (!mayHold) return closeChannel(conn, topic, rt::unauthorisedFor(rt::channelName(topic)));
      }
      {
        std::lock_guard<std::mutex> lock(conn->mu);
        // The mutex was free during the checks, so the channel may have been closed since; then
        // there is nothing to update.
        auto it = conn->channels.find(topic);
        if (it != conn->channels.end()) {
          it->second.caller = std::get<Caller>(who);
          it->second.checker.reset();
        }
      }
      fanOut->subscribersChanged();
      return;
    }
    case Kind::Track: {
      if (tokenExpired(ch)) return closeExpired(conn, topic);
      json meta = m.presenceMeta;
      // Refs name one entry across every gateway of the database.
      meta["phx_ref"] = "p" + (relay ? relay->gatewayId().substr(0, 8) + "-" : std::string()) + std::to_string(nextId++);
      // Without a presence key the connection's address serves as one, which no other live
      // connection on this gateway shares.
      std::string key = ch.presenceKey.empty() ? "c" + std::to_string(reinterpret_cast<std::uintptr_t>(conn.get()))
                                               : ch.presenceKey;
      std::vector<std::shared_ptr<rt::Connection>> expired;
      std::unique_lock<std::mutex> lock(mu);
      // Creates the list for the topic's first member. `mu` stays held until the diffs are queued,
      // as in rtUntrack.
      auto& list = presence[topic];
      std::vector<rt::PresenceEntry> gone;
      for (auto e = list.begin(); e != list.end();) {
        if (e->conn == conn.get()) {
          // A connection has at most one entry per topic. Tracking again moves the old one to the
          // leaves and sends the new one as a join, in a single diff.
          gone.push_back(*e);
          e = list.erase(e);
        } else {
          ++e;
        }
      }
      rt::PresenceEntry entry{conn.get(), key, meta};
      list.push_back(entry);
      // Queued before the diff, so the sender sees its ok before the news of its own presence.
      reply("ok", json::object());
      std::string diff = rt::message(topic, "presence_diff",
                                     {{"joins", rt::presenceGroup({entry})}, {"leaves", rt::presenceGroup(gone)}});
      for (auto& [ptr, weak] : conns) {
        auto other = weak.lock();
        if (!other) continue;
        std::lock_guard<std::mutex> l2(other->mu);
        auto it = other->channels.find(topic);
        if (it == other->channels.end()) continue;
        if (tokenExpired(it->second))
          expired.push_back(other);
        else
          other->send(diff);
      }
      lock.unlock();
      for (auto& other : expired) closeExpired(other, topic);
      if (relay) relay->presenceChanged(topic, {entry}, gone);
      return;
    }
    case Kind::Untrack:
      rtUntrack(*this, conn.get(), topic);
      reply("ok", json::object());
      return;
    case Kind::Broadcast: {
      if (tokenExpired(ch)) return closeExpired(conn, topic);
      // Passing null as the exception lets the sender hear its own broadcast.
      sendToTopic(topic, "broadcast", m.payload, true, ch.broadcastSelf ? nullptr : conn.get());
      if (relay) relay->broadcast(topic, m.payload);
      if (ch.broadcastAck) reply("ok", json::object());
      return;
    }
    default:
      return refuse("unknown event " + m.event);
  }
}

RealtimeService::RealtimeService(Context& ctx, SchemaCache& cache) : impl_(std::make_shared<Impl>(ctx, cache)) {
  impl_->workers = std::make_unique<asio::thread_pool>(2);
}

RealtimeService::~RealtimeService() { stop(); }

// Returns copies taken one connection at a time, so callers can ask the database without a lock.
// The list may be out of date by then, hence the serial test when closing. `keep` runs under the
// connection's mutex and must not lock it.
std::vector<RealtimeService::Impl::HeldChannel> RealtimeService::Impl::channelsWhere(
    const std::function<bool(const rt::Channel&)>& keep) {
  std::vector<HeldChannel> held;
  for (auto& c : liveConnections()) {
    std::lock_guard<std::mutex> lock(c->mu);
    for (auto& [topic, ch] : c->channels)
      if (keep(ch)) held.push_back(HeldChannel{c, ch});
  }
  return held;
}

void RealtimeService::Impl::closeEndedSessions() {
  auto held = channelsWhere([](const rt::Channel& ch) {
    return ch.caller.claims.is_object() && ch.caller.claims.contains("session_id");
  });
  if (held.empty()) return;
  std::vector<const json*> claims;
  // These point into `held`, which must stay unchanged until the answer is in.
  for (const HeldChannel& h : held) claims.push_back(&h.channel.caller.claims);
  // Nobody is dropped on a question that got no answer; the next check asks again.
  const auto open = openSessionsAmong(ctx, claims);
  if (!open) return;
  for (const HeldChannel& h : held) {
    const json& sid = h.channel.caller.claims["session_id"];
    // A session_id that is not a string cannot match an open session, so its channel is closed.
    if (sid.is_string() && open->count(sid.get<std::string>())) continue;
    // Only the join that was checked: a rejoin with a fresh token was checked on its own.
    const long long serial = h.channel.serial;
    closeChannel(h.conn, h.channel.topic, kSessionEnded,
                 [serial](const rt::Channel& ch) { return ch.serial == serial; });
  }
}

// An empty `member` checks all private channels, which is what the watch thread does; an id limits
// it to that member's.
void RealtimeService::Impl::closeUnauthorisedPrivate(const std::string& member) {
  auto held = channelsWhere(
      [&](const rt::Channel& ch) { return ch.isPrivate && (member.empty() || ch.caller.userId == member); });
  if (held.empty()) return;
  // One answer per member and topic, however many sockets they hold it on.
  std::map<std::string, bool> answers;
  std::vector<const HeldChannel*> refused;
  try {
    auto lease = ctx.pool->acquire();
    pqxx::read_transaction tx(*lease);
    for (const HeldChannel& h : held) {
      const Caller& caller = h.channel.caller;
      const std::string name = rt::channelName(h.channel.topic);
      // The key holds the role, the whole claims and the channel name. Sockets with equal claims
      // share one answer, while a differing claim is asked about again. The `true` is a
      // placeholder, overwritten on the first use of a key.
      auto [at, fresh] = answers.emplace(caller.role + '\n' + caller.claims.dump() + '\n' + name, true);
      if (fresh) {
        rt::setCallerIn(tx, caller, false, ctx.config.statementTimeoutMs);
        at->second = rt::mayHoldPrivate(tx, name);
      }
      if (!at->second) refused.push_back(&h);
    }
  } catch (const std::exception& e) {
    // Nobody is dropped on a question that got no answer; the next check asks again.
    std::cerr << "realtime private channels: " << e.what() << "\n";
    return;
  }
  // Closing starts after the loop, with the database connection already given back. An error
  // halfway through therefore closes nobody, not even those already refused.
  for (const HeldChannel* h : refused) {
    // Only the join that was checked: a rejoin since then was checked on its own.
    const long long serial = h->channel.serial;
    closeChannel(h->conn, h->channel.topic, rt::unauthorisedFor(rt::channelName(h->channel.topic)),
                 [serial](const rt::Channel& ch) { return ch.serial == serial; });
  }
}

void RealtimeService::Impl::watchSessions() {
  // At least one second, so a setting of 0 or less does not turn the loop into a busy one.
  const auto period = std::chrono::seconds(std::max(1, ctx.config.sessionCheckSeconds));
  std::unique_lock<std::mutex> lock(stopMu);
  while (!stopping) {
    stopCv.wait_for(lock, period, [&] { return stopping.load(); });
    if (stopping) break;
    // Released during the checks, so stop() can take `stopMu` at once. It still waits for a
    // running check when it joins the thread.
    lock.unlock();
    try {
      closeEndedSessions();
      closeUnauthorisedPrivate();
    } catch (const std::exception& e) {
      std::cerr << "realtime sessions: " << e.what() << "\n";
    }
    lock.lock();
  }
}

void RealtimeService::start() {
  auto impl = impl_;
  if (impl_->ctx.config.gateways > 1) {
    impl_->relay = std::make_unique<rt::Relay>(*impl_);
    impl_->relay->start();
  }
  // The thread's own shared pointer keeps the service state alive for as long as it runs.
  impl_->listener = std::thread([impl] { impl->listen(); });
  impl_->sessionWatch = std::thread([impl] { impl->watchSessions(); });
  // Joins that succeed must not miss changes made right after them.
  std::unique_lock<std::mutex> lock(impl_->readyMu);
  // Waits at most ten seconds; after that start() returns even if the listener is not ready.
  impl_->readyCv.wait_for(lock, std::chrono::seconds(10), [&] { return impl_->listening; });
}

void RealtimeService::stop() {
  // Only the first call does the work. A later one, such as the destructor's after an explicit
  // stop, returns at once.
  if (impl_->stopping.exchange(true)) return;
  // The others hear at once that this gateway's members are gone, not only after the expiry.
  if (impl_->relay) impl_->relay->stop();
  {
    // Taking the mutex keeps the wake-up from falling between the watch's test of `stopping` and
    // its sleep, where it would be lost for a whole period.
    std::lock_guard<std::mutex> lock(impl_->stopMu);
    impl_->stopCv.notify_all();
  }
  if (impl_->listener.joinable()) impl_->listener.join();
  if (impl_->sessionWatch.joinable()) impl_->sessionWatch.join();
  impl_->fanOut->stop();
  // The threads that feed the workers end first, then the queued work runs out. The shared maps
  // are cleared last because the handlers still use them.
  impl_->workers->join();
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->conns.clear();
  impl_->presence.clear();
}

// The query is cut off before comparing, so "/realtime/v1/websocket?vsn=2.0.0" matches; a longer
// path does not.
bool RealtimeService::handles(const std::string& target) {
  std::string path = target.substr(0, target.find('?'));
  return path == "/realtime/v1/websocket" || path == "/realtime/v1/websocket/";
}

// All refusals come before the WebSocket handshake and go out as plain HTTP errors. After that the
// connection owns the socket and keeps `hold` for as long as it lives.
void RealtimeService::accept(tcp::socket socket, http::request<http::string_body> request, std::shared_ptr<void> hold) {
  Request probe;
  std::string target(request.target());
  auto q = target.find('?');
  probe.path = target.substr(0, q);
  if (q != std::string::npos) probe.query = target.substr(q + 1);
  for (auto& f : request) probe.headers[std::string(f.name_string())] = std::string(f.value());
  // The socket carries the API key in the query; a bearer header must not stand in for it here.
  probe.headers.erase("Authorization");
  auto who = identifyCaller(probe, impl_->ctx);
  if (auto* refusal = std::get_if<Response>(&who)) {
    rtWriteHttpError(socket, refusal->status, refusal->body);
    return;
  }
  // Clients that name no version speak the first one.
  std::string vsn = probe.queryParam("vsn").value_or("1.0.0");
  if (vsn != "1.0.0" && vsn != "2.0.0") {
    rtWriteHttpError(socket, 400, jsonText(json{{"message", "unsupported vsn " + vsn + ", use 1.0.0 or 2.0.0"}}));
    return;
  }
  if (impl_->stopping) {
    rtWriteHttpError(socket, 503, R"({"message":"shutting down"})");
    return;
  }
  auto conn = std::make_shared<rt::Connection>(impl_, std::move(socket), std::get<Caller>(who), vsn == "2.0.0");
  conn->hold = std::move(hold);
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    // Registered before start(), because a failed handshake calls dropConnection, which looks the
    // connection up here. The map holds it weakly; its pending socket operations keep it alive.
    impl_->conns[conn.get()] = conn;
  }
  conn->start(std::move(request));
}

}  // namespace gw
