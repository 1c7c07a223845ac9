#include "backend/gateway/realtime/realtime.h"

#include <algorithm>
#include <ctime>
#include <iostream>

#include <boost/asio.hpp>
#include <boost/beast/http.hpp>

#include "backend/gateway/http_types.h"
#include "backend/gateway/jwt.h"
#include "backend/gateway/realtime/realtime_internal.h"

namespace gw {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using rt::json;

namespace rt {

std::string message(const std::string& topic, const std::string& event, const json& payload,
                    const std::optional<std::string>& ref, const std::optional<std::string>& joinRef) {
  json m = {{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", nullptr}, {"join_ref", nullptr}};
  if (ref) m["ref"] = *ref;
  if (joinRef) m["join_ref"] = *joinRef;
  return m.dump();
}

std::string arrayFrame(const std::string& objectText) {
  json m = json::parse(objectText);
  return json::array({m["join_ref"], m["ref"], m["topic"], m["event"], m["payload"]}).dump();
}

std::optional<json> frameObject(json frame) {
  if (frame.is_array()) {
    if (frame.size() != 5) return std::nullopt;
    frame = json{{"join_ref", frame[0]}, {"ref", frame[1]}, {"topic", frame[2]}, {"event", frame[3]},
                 {"payload", frame[4]}};
  }
  if (!frame.is_object() || !frame.contains("topic") || !frame["topic"].is_string() || !frame.contains("event") ||
      !frame["event"].is_string())
    return std::nullopt;
  return frame;
}

std::string scalarText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

std::string quoteIdent(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void setCallerIn(pqxx::transaction_base& tx, const Caller& caller, bool switchRole, int statementTimeoutMs) {
  tx.exec_params(
      "select set_config('request.jwt.claims', $1, true), set_config('request.jwt.claim.sub', $2, true), "
      "set_config('request.jwt.claim.role', $3, true), set_config('statement_timeout', $4, true)",
      caller.claims.dump(), caller.userId, caller.role, std::to_string(statementTimeoutMs));
  if (switchRole) tx.exec_params("select set_config('role', $1, true)", caller.role);
}

Connection::Connection(std::shared_ptr<RealtimeService::Impl> svc, tcp::socket socket, Caller key, bool arrays)
    : keyCaller(std::move(key)), arrayFrames(arrays), work(asio::make_strand(svc->workers->get_executor())), svc_(svc),
      ws_(std::move(socket)) {}

Connection::~Connection() = default;

void Connection::start(http::request<http::string_body> request) {
  websocket::stream_base::timeout opts{};
  opts.handshake_timeout = std::chrono::seconds(30);
  // A client heartbeats every 25-30 s; a minute of silence means it is gone.
  opts.idle_timeout = std::chrono::seconds(60);
  opts.keep_alive_pings = false;
  ws_.set_option(opts);
  ws_.read_message_max(1 << 20);
  ws_.text(true);
  beast::get_lowest_layer(ws_).expires_never();
  auto req = std::make_shared<http::request<http::string_body>>(std::move(request));
  ws_.async_accept(*req, [self = shared_from_this(), req](beast::error_code ec) {
    if (ec) {
      self->closed_ = true;
      RealtimeService::Impl* svc = self->svc_.get();
      if (!svc->stopping) asio::post(self->work, [svc, self] { svc->dropConnection(self.get()); });
      return;
    }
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
      if (!svc->stopping) asio::post(self->work, [svc, self] { svc->dropConnection(self.get()); });
      return;
    }
    std::string text = beast::buffers_to_string(self->buffer_.data());
    self->buffer_.consume(self->buffer_.size());
    std::weak_ptr<Connection> weak = self;
    asio::post(self->work, [svc, weak, text = std::move(text)] {
      if (auto conn = weak.lock()) svc->handleMessage(conn, text);
    });
    self->read();
  });
}

void Connection::send(std::string text) {
  // Messages are built once as objects and fanned out; only version 2 sockets pay for the reshaping.
  if (arrayFrames) text = arrayFrame(text);
  asio::post(ws_.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
    if (self->closed_) return;
    self->outbox_.push_back(std::move(text));
    if (!self->writing_) self->writeNext();
  });
}

void Connection::writeNext() {
  if (outbox_.empty() || closed_) {
    writing_ = false;
    return;
  }
  writing_ = true;
  auto text = std::make_shared<std::string>(std::move(outbox_.front()));
  outbox_.pop_front();
  ws_.async_write(asio::buffer(*text), [self = shared_from_this(), text](beast::error_code ec, std::size_t) {
    if (ec) {
      self->closed_ = true;
      self->outbox_.clear();
      self->writing_ = false;
      return;
    }
    self->writeNext();
  });
}

}  // namespace rt

namespace {

long long rtNow(const Context& ctx) {
  return ctx.nowSeconds ? ctx.nowSeconds() : static_cast<long long>(std::time(nullptr));
}

// The caller of a channel: its access token when one came with the join, else the API key's.
std::variant<Caller, std::string> rtCallerFromToken(const Context& ctx, const std::string& token) {
  auto res = verifyJwt(token, ctx.config.jwtSecret, rtNow(ctx));
  if (!res.claims) {
    if (res.error == JwtError::Expired) return std::string("Token has expired");
    return std::string("Invalid token");
  }
  Caller c;
  c.claims = *res.claims;
  c.role = c.claims.contains("role") && c.claims["role"].is_string() ? c.claims["role"].get<std::string>() : "anon";
  if (c.role != "anon" && c.role != "authenticated" && c.role != "service_role")
    return std::string("Token role is not allowed: " + c.role);
  if (c.claims.contains("sub") && c.claims["sub"].is_string()) c.userId = c.claims["sub"].get<std::string>();
  return c;
}

std::string rtUpper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return s;
}

std::optional<std::string> rtRef(const json& m, const char* name) {
  if (!m.contains(name) || m[name].is_null()) return std::nullopt;
  return rt::scalarText(m[name]);
}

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

json rtPresenceGroup(const std::vector<rt::PresenceEntry>& entries) {
  json out = json::object();
  for (auto& e : entries) out[e.key]["metas"].push_back(e.meta);
  return out;
}

}  // namespace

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
  if (list.empty()) svc.presence.erase(it);
  if (gone.empty()) return;
  std::string diff = rt::message(topic, "presence_diff", {{"joins", json::object()}, {"leaves", rtPresenceGroup(gone)}});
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
  lock.unlock();
  for (auto& other : expired) svc.closeExpired(other, topic);
}

}  // namespace

long long RealtimeService::Impl::now() const { return rtNow(ctx); }

bool RealtimeService::Impl::tokenExpired(const rt::Channel& ch) const {
  const json& claims = ch.caller.claims;
  if (!claims.is_object() || !claims.contains("exp") || !claims["exp"].is_number()) return false;
  return claims["exp"].get<double>() <= static_cast<double>(now());
}

void RealtimeService::Impl::closeChannel(const std::shared_ptr<rt::Connection>& conn, const std::string& topic,
                                         const std::string& why, bool onlyIfExpired) {
  std::string joinRef;
  {
    std::lock_guard<std::mutex> lock(conn->mu);
    auto it = conn->channels.find(topic);
    if (it == conn->channels.end() || (onlyIfExpired && !tokenExpired(it->second))) return;
    joinRef = it->second.joinRef;
    conn->channels.erase(it);
  }
  rtUntrack(*this, conn.get(), topic);
  const std::string name = topic.rfind("realtime:", 0) == 0 ? topic.substr(9) : topic;
  conn->send(rt::message(topic, "system",
                         {{"status", "error"}, {"extension", "system"}, {"message", why}, {"channel", name}},
                         std::nullopt, joinRef));
  conn->send(rt::message(topic, "phx_close", json::object(), joinRef, joinRef));
}

void RealtimeService::Impl::dropConnection(rt::Connection* conn) {
  std::vector<std::string> topics;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = conns.find(conn);
    if (it == conns.end()) return;
    if (auto c = it->second.lock()) {
      std::lock_guard<std::mutex> l2(c->mu);
      for (auto& [t, ch] : c->channels) topics.push_back(t);
      c->channels.clear();
    }
    conns.erase(it);
  }
  for (auto& t : topics) rtUntrack(*this, conn, t);
}

void RealtimeService::Impl::handleMessage(const std::shared_ptr<rt::Connection>& conn, const std::string& text) {
  std::optional<json> parsed;
  try {
    parsed = rt::frameObject(json::parse(text));
  } catch (const std::exception&) {
  }
  if (!parsed) return;  // not a protocol message; nothing to answer to
  const json& m = *parsed;
  const std::string topic = m["topic"];
  const std::string event = m["event"];
  const json payload = m.contains("payload") && m["payload"].is_object() ? m["payload"] : json::object();
  const auto ref = rtRef(m, "ref");
  const auto joinRef = rtRef(m, "join_ref");
  auto reply = [&](const std::string& status, const json& response) {
    conn->send(rt::message(topic, "phx_reply", {{"status", status}, {"response", response}}, ref, joinRef));
  };
  auto refuse = [&](const std::string& reason) { reply("error", {{"reason", reason}}); };

  if (topic == "phoenix") {
    if (event == "heartbeat") reply("ok", json::object());
    return;
  }

  if (event == "phx_join") {
    json config = payload.contains("config") && payload["config"].is_object() ? payload["config"] : json::object();
    rt::Channel ch;
    ch.topic = topic;
    ch.joinRef = joinRef.value_or(ref.value_or(""));
    ch.caller = conn->keyCaller;
    if (payload.contains("access_token") && payload["access_token"].is_string()) {
      auto who = rtCallerFromToken(ctx, payload["access_token"].get<std::string>());
      if (auto* why = std::get_if<std::string>(&who)) return refuse(*why);
      ch.caller = std::get<Caller>(who);
    }
    const std::string name = topic.rfind("realtime:", 0) == 0 ? topic.substr(9) : topic;
    ch.isPrivate = config.value("private", false) == true;
    if (config.contains("broadcast") && config["broadcast"].is_object()) {
      ch.broadcastSelf = config["broadcast"].value("self", false);
      ch.broadcastAck = config["broadcast"].value("ack", false);
    }
    if (config.contains("presence") && config["presence"].is_object() && config["presence"].contains("key") &&
        config["presence"]["key"].is_string())
      ch.presenceKey = config["presence"]["key"];

    auto cat = cache.current();
    json accepted = json::array();
    std::vector<std::pair<std::string, std::string>> casts;  // value, type
    if (config.contains("postgres_changes") && !config["postgres_changes"].is_array() &&
        !config["postgres_changes"].is_null())
      return refuse("Invalid postgres_changes config");
    if (config.contains("postgres_changes") && config["postgres_changes"].is_array()) {
      for (auto& pc : config["postgres_changes"]) {
        if (!pc.is_object()) return refuse("Invalid postgres_changes config");
        rt::Binding b;
        b.event = rtUpper(pc.value("event", std::string("*")));
        b.schema = pc.value("schema", std::string("public"));
        b.table = pc.value("table", std::string());
        if (pc.contains("filter") && pc["filter"].is_string()) b.filter = pc["filter"];
        auto params = "[event: " + b.event + ", schema: " + b.schema + ", table: " + b.table +
                      ", filters: [" + b.filter + "]]";
        const std::string unable = "Unable to subscribe to changes with given parameters. " + params;
        if (b.event != "*" && b.event != "INSERT" && b.event != "UPDATE" && b.event != "DELETE")
          return refuse(unable + ": unknown event");
        const RelationInfo* rel = b.schema == cat->schema ? cat->relation(b.table) : nullptr;
        if (!rel || rel->isView) return refuse(unable + ": no such table");
        if (!b.filter.empty()) {
          auto eq = b.filter.find('=');
          if (eq == std::string::npos || b.filter.compare(eq + 1, 3, "eq.") != 0)
            return refuse(unable + ": only filters of the form column=eq.value are supported");
          b.filterColumn = b.filter.substr(0, eq);
          b.filterValue = b.filter.substr(eq + 4);
          const ColumnInfo* col = rel->column(b.filterColumn);
          if (!col) return refuse(unable + ": no column " + b.filterColumn);
          b.filterType = col->type;
          casts.emplace_back(b.filterValue, b.filterType);
        }
        b.id = nextId++;
        json out = {{"id", b.id}, {"event", b.event}, {"schema", b.schema}, {"table", b.table}};
        if (!b.filter.empty()) out["filter"] = b.filter;
        accepted.push_back(out);
        ch.bindings.push_back(std::move(b));
      }
    }
    if (ch.isPrivate && ch.caller.role == "anon")
      return refuse("Unauthorized: You do not have permissions to read from this Channel topic: " + name);
    if (!casts.empty() || ch.isPrivate) {
      try {
        auto lease = ctx.pool->acquire();
        pqxx::read_transaction tx(*lease);
        rt::setCallerIn(tx, ch.caller, false, ctx.config.statementTimeoutMs);
        if (ch.isPrivate) {
          auto r = tx.exec_params("select pobi_meta.realtime_may_join($1)", name);
          if (r.empty() || r[0][0].is_null() || !r[0][0].as<bool>())
            return refuse("Unauthorized: You do not have permissions to read from this Channel topic: " + name);
        }
        for (auto& [value, type] : casts) {
          try {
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
    if (rejoined) rtUntrack(*this, conn.get(), topic);
    bool hasBindings = !ch.bindings.empty();
    {
      std::lock_guard<std::mutex> lock(conn->mu);
      conn->channels[topic] = ch;
    }
    reply("ok", {{"postgres_changes", accepted}});
    if (hasBindings)
      conn->send(rt::message(topic, "system",
                             {{"status", "ok"}, {"message", "Subscribed to PostgreSQL"},
                              {"extension", "postgres_changes"}, {"channel", name}},
                             std::nullopt, ch.joinRef));
    json state;
    {
      std::lock_guard<std::mutex> lock(mu);
      auto it = presence.find(topic);
      state = it == presence.end() ? json::object() : rtPresenceGroup(it->second);
    }
    conn->send(rt::message(topic, "presence_state", state, std::nullopt, ch.joinRef));
    return;
  }

  rt::Channel ch;
  {
    std::lock_guard<std::mutex> lock(conn->mu);
    auto it = conn->channels.find(topic);
    if (it == conn->channels.end()) return refuse("unmatched topic");
    ch = it->second;
  }

  if (event == "phx_leave") {
    {
      std::lock_guard<std::mutex> lock(conn->mu);
      conn->channels.erase(topic);
    }
    rtUntrack(*this, conn.get(), topic);
    reply("ok", json::object());
    conn->send(rt::message(topic, "phx_close", json::object(), ch.joinRef, ch.joinRef));
    return;
  }

  if (event == "access_token") {
    std::string token = payload.contains("access_token") && payload["access_token"].is_string()
                            ? payload["access_token"].get<std::string>()
                            : std::string();
    auto who = token.empty() ? std::variant<Caller, std::string>(std::string("Invalid token"))
                             : rtCallerFromToken(ctx, token);
    // Another member (or none) on the same channel would inherit the first one's subscriptions.
    if (auto* next = std::get_if<Caller>(&who); next && next->userId != ch.caller.userId)
      who = std::string("The token belongs to another member");
    // A token that no longer holds ends the channel, as the hosted service does.
    if (auto* why = std::get_if<std::string>(&who)) return closeChannel(conn, topic, *why);
    std::lock_guard<std::mutex> lock(conn->mu);
    auto it = conn->channels.find(topic);
    if (it != conn->channels.end()) it->second.caller = std::get<Caller>(who);
    return;
  }

  if (event == "presence") {
    if (tokenExpired(ch)) return closeExpired(conn, topic);
    std::string type = payload.value("event", std::string());
    if (type == "track") {
      json meta = payload.contains("payload") && payload["payload"].is_object() ? payload["payload"] : json::object();
      meta["phx_ref"] = "p" + std::to_string(nextId++);
      std::string key = ch.presenceKey.empty() ? "c" + std::to_string(reinterpret_cast<std::uintptr_t>(conn.get()))
                                               : ch.presenceKey;
      std::vector<std::shared_ptr<rt::Connection>> expired;
      std::unique_lock<std::mutex> lock(mu);
      auto& list = presence[topic];
      std::vector<rt::PresenceEntry> gone;
      for (auto e = list.begin(); e != list.end();) {
        if (e->conn == conn.get()) {
          gone.push_back(*e);
          e = list.erase(e);
        } else {
          ++e;
        }
      }
      rt::PresenceEntry entry{conn.get(), key, meta};
      list.push_back(entry);
      reply("ok", json::object());
      std::string diff = rt::message(topic, "presence_diff",
                                     {{"joins", rtPresenceGroup({entry})}, {"leaves", rtPresenceGroup(gone)}});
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
      return;
    }
    if (type == "untrack") {
      rtUntrack(*this, conn.get(), topic);
      reply("ok", json::object());
      return;
    }
    return refuse("unknown presence event");
  }

  if (event == "broadcast") {
    if (tokenExpired(ch)) return closeExpired(conn, topic);
    std::vector<std::shared_ptr<rt::Connection>> expired;
    for (auto& other : liveConnections()) {
      if (other == conn && !ch.broadcastSelf) continue;
      std::lock_guard<std::mutex> lock(other->mu);
      auto it = other->channels.find(topic);
      if (it == other->channels.end()) continue;
      if (tokenExpired(it->second))
        expired.push_back(other);
      else
        other->send(rt::message(topic, "broadcast", payload, std::nullopt, it->second.joinRef));
    }
    for (auto& other : expired) closeExpired(other, topic);
    if (ch.broadcastAck) reply("ok", json::object());
    return;
  }

  refuse("unknown event " + event);
}

RealtimeService::RealtimeService(Context& ctx, SchemaCache& cache) : impl_(std::make_shared<Impl>(ctx, cache)) {
  impl_->workers = std::make_unique<asio::thread_pool>(2);
}

RealtimeService::~RealtimeService() { stop(); }

void RealtimeService::start() {
  auto impl = impl_;
  impl_->listener = std::thread([impl] { impl->listen(); });
  // Joins that succeed must not miss changes made right after them.
  std::unique_lock<std::mutex> lock(impl_->readyMu);
  impl_->readyCv.wait_for(lock, std::chrono::seconds(10), [&] { return impl_->listening; });
}

void RealtimeService::stop() {
  if (impl_->stopping.exchange(true)) return;
  if (impl_->listener.joinable()) impl_->listener.join();
  impl_->workers->join();
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->conns.clear();
  impl_->presence.clear();
}

bool RealtimeService::handles(const std::string& target) {
  std::string path = target.substr(0, target.find('?'));
  return path == "/realtime/v1/websocket" || path == "/realtime/v1/websocket/";
}

void RealtimeService::accept(tcp::socket socket, http::request<http::string_body> request) {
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
    rtWriteHttpError(socket, 400, json{{"message", "unsupported vsn " + vsn + ", use 1.0.0 or 2.0.0"}}.dump());
    return;
  }
  if (impl_->stopping) {
    rtWriteHttpError(socket, 503, R"({"message":"shutting down"})");
    return;
  }
  auto conn = std::make_shared<rt::Connection>(impl_, std::move(socket), std::get<Caller>(who), vsn == "2.0.0");
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->conns[conn.get()] = conn;
  }
  conn->start(std::move(request));
}

}  // namespace gw
