#include "tests/backend/realtime/realtime_test_support.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <stdexcept>
#include <thread>

namespace rttest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

RealtimeGateway::RealtimeGateway(int port)
    : gateway_(
          [](gw::Config& config) {
            config.databaseUrl = pobitest::authenticatorConnectionString("realtime-test");
            config.mailboxDir = (std::filesystem::temp_directory_path() / "realtime-test-mailbox").string();
            config.poolSize = 4;
          },
          pobitest::InProcessGateway::Options{.port = port, .realtime = true}) {}

RealtimeGateway& sharedGateway() {
  static RealtimeGateway gateway;
  return gateway;
}

std::string topicOf(const std::string& name) { return "realtime:" + name; }

std::string dbNow() {
  return pobitest::superuserValue("select to_char(now() at time zone 'utc', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"')");
}

bool writtenBefore(const json& message, const std::string& since) {
  if (message.value("event", "") != "postgres_changes") return false;
  const json data = message.value("payload", json::object()).value("data", json::object());
  const std::string at = data.value("commit_timestamp", "");
  return !at.empty() && at < since;
}

struct WsClient::Impl {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buffer;
  // A read under way, maybe begun by a wait that ran out: the next wait goes on with it, since a
  // cancelled read would end the websocket.
  bool reading = false;
  bool read = false;
  beast::error_code readError;
};

WsClient::WsClient(int port, const std::string& apiKey) : impl_(std::make_unique<Impl>()) {
  auto& lowest = beast::get_lowest_layer(impl_->ws);
  lowest.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  impl_->ws.handshake("127.0.0.1:" + std::to_string(port), "/realtime/v1/websocket?apikey=" + apiKey + "&vsn=1.0.0");
  impl_->ws.text(true);
}

WsClient::~WsClient() { close(); }

void WsClient::close() {
  if (!impl_->ws.is_open()) return;
  beast::error_code ec;
  beast::get_lowest_layer(impl_->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
  beast::get_lowest_layer(impl_->ws).socket().close(ec);
}

void WsClient::interrupt() {
  ::shutdown(beast::get_lowest_layer(impl_->ws).socket().native_handle(), SHUT_RDWR);
}

void WsClient::send(const json& message) { impl_->ws.write(asio::buffer(message.dump())); }

void WsClient::sendText(const std::string& text) { impl_->ws.write(asio::buffer(text)); }

std::string WsClient::push(const std::string& topic, const std::string& event, const json& payload,
                           const std::string& joinRef) {
  std::string ref = std::to_string(++ref_);
  json m = {{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}};
  m["join_ref"] = joinRef.empty() ? json(nullptr) : json(joinRef);
  send(m);
  return ref;
}

json WsClient::waitFor(const std::function<bool(const json&)>& match, int boundMs) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (match(*it)) {
      json found = *it;
      kept_.erase(it);
      return found;
    }
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (true) {
    if (!impl_->reading) {
      impl_->reading = true;
      impl_->read = false;
      impl_->ws.async_read(impl_->buffer, [impl = impl_.get()](beast::error_code ec, std::size_t) {
        impl->readError = ec;
        impl->read = true;
      });
    }
    impl_->io.restart();
    impl_->io.run_until(deadline);
    if (!impl_->read) throw std::runtime_error("no matching message in time");
    impl_->reading = false;
    if (impl_->readError) throw std::runtime_error("websocket closed: " + impl_->readError.message());
    json m = json::parse(beast::buffers_to_string(impl_->buffer.data()));
    impl_->buffer.consume(impl_->buffer.size());
    if (match(m)) return m;
    kept_.push_back(std::move(m));
  }
}

bool WsClient::readText(std::string& text) {
  beast::error_code ec;
  if (impl_->reading) {
    impl_->io.restart();
    while (!impl_->read && impl_->io.run_one() > 0) {
    }
    impl_->reading = false;
    ec = impl_->readError;
  } else {
    impl_->ws.read(impl_->buffer, ec);
  }
  if (ec) return false;
  text = beast::buffers_to_string(impl_->buffer.data());
  impl_->buffer.consume(impl_->buffer.size());
  return true;
}

json WsClient::reply(const std::string& ref, int boundMs) {
  return waitFor([&](const json& m) { return m["event"] == "phx_reply" && m["ref"] == ref; }, boundMs);
}

json WsClient::next(const std::string& topic, const std::string& event, int boundMs) {
  return waitFor([&](const json& m) { return m["topic"] == topic && m["event"] == event; }, boundMs);
}

json WsClient::nextChange(const std::string& topic, const std::string& since, int boundMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (true) {
    const auto left = deadline - std::chrono::steady_clock::now();
    json m = next(topic, "postgres_changes",
                  std::max(0, int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
    if (!writtenBefore(m, since)) return m;
  }
}

json WsClient::join(const std::string& name, const json& config, const std::string& accessToken) {
  json payload = {{"config", config}};
  if (!accessToken.empty()) payload["access_token"] = accessToken;
  std::string ref = std::to_string(ref_ + 1);
  push(topicOf(name), "phx_join", payload, ref);
  return reply(ref)["payload"];
}

int upgradeStatus(int port, const std::string& apiKey) {
  auto res = pobitest::httpRequestTo("127.0.0.1", port, "GET", "/realtime/v1/websocket?apikey=" + apiKey + "&vsn=1.0.0",
                                     {{"Connection", "Upgrade"},
                                      {"Upgrade", "websocket"},
                                      {"Sec-WebSocket-Version", "13"},
                                      {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}});
  return res.status;
}

std::vector<std::string> rowsOfAnotherOrgAcrossRejoins(const std::vector<int>& ports, int rounds) {
  const auto first = pobitest::makeOrg({"worker"});
  const auto second = pobitest::makeOrg({"worker"});
  const std::string& firstToken = first.members[0].token;
  const std::string& secondToken = second.members[0].token;
  const json config = {
      {"postgres_changes", json::array({{{"event", "INSERT"}, {"schema", "public"}, {"table", "work_pauses"}}})}};

  std::mutex mu;
  std::vector<std::string> strays;
  std::exception_ptr failure;
  auto run = [&](int port, int n) {
    WsClient ws(port, pobitest::backendEnv().anonKey);
    auto db = pobitest::superuser();
    // A burst of the first organisation's rows, of a size that changes from round to round.
    auto burst = [&](int round) {
      pqxx::nontransaction tx(*db);
      tx.exec_params("insert into public.work_pauses (org_id) select $1::uuid from generate_series(1, $2)", first.id,
                     1 + (round * 37 + n * 11) % 120);
    };
    const std::string topic = topicOf("rejoin-" + std::to_string(n) + "-" + first.id);
    // Everything that came before the answer to `ref` (kept ones too) is read past; a row of the
    // second's join is checked on the way.
    std::string secondJoin;
    std::string marker;
    std::string stage;
    auto readUntil = [&](const std::function<bool(const json&)>& stop) {
      while (true) {
        json m;
        try {
          m = ws.waitFor([](const json&) { return true; }, 20000);
        } catch (const std::exception& e) {
          throw std::runtime_error(stage + (marker.empty() ? "" : ", waiting for " + marker) + ": " + e.what());
        }
        if (m.value("event", "") == "postgres_changes" && !secondJoin.empty() &&
            m.value("join_ref", json()) == secondJoin) {
          const json& record = m["payload"]["data"]["record"];
          if (record.value("org_id", "") != second.id) {
            std::lock_guard<std::mutex> lock(mu);
            strays.push_back(record.dump());
          }
        }
        if (stop(m)) return m;
      }
    };
    auto answered = [&](const std::string& ref) {
      return [ref](const json& m) { return m.value("event", "") == "phx_reply" && m.value("ref", json()) == ref; };
    };
    auto join = [&](const std::string& token, const std::string& joinRef) {
      const std::string ref = ws.push(topic, "phx_join", {{"config", config}, {"access_token", token}}, joinRef);
      const json reply = readUntil(answered(ref));
      if (reply["payload"].value("status", "") != "ok") throw std::runtime_error("join refused: " + reply.dump());
    };
    for (int round = 0; round < rounds; ++round) {
      stage = "round " + std::to_string(round);
      join(firstToken, "a" + std::to_string(round));
      burst(round);
      readUntil(answered(ws.push(topic, "phx_leave", json::object(), "a" + std::to_string(round))));
      secondJoin = "b" + std::to_string(round);
      join(secondToken, secondJoin);
      burst(round + 1);
      // Rows come in commit order: once the second's own row is in, all before it have been heard.
      marker = pobitest::committedValue("insert into public.work_pauses (org_id) values ($1) returning id",
                                        {second.id});
      readUntil([&](const json& m) {
        return m.value("event", "") == "postgres_changes" && m.value("join_ref", json()) == secondJoin &&
               m["payload"]["data"]["record"].value("id", "") == marker;
      });
      readUntil(answered(ws.push(topic, "phx_leave", json::object(), secondJoin)));
      secondJoin.clear();
      marker.clear();
    }
  };
  std::vector<std::thread> sockets;
  for (size_t i = 0; i < ports.size(); ++i)
    sockets.emplace_back([&, i] {
      try {
        run(ports[i], static_cast<int>(i));
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(mu);
        if (!failure)
          failure = std::make_exception_ptr(std::runtime_error("socket " + std::to_string(i) + ": " + e.what()));
      }
    });
  for (auto& t : sockets) t.join();
  if (failure) std::rethrow_exception(failure);
  return strays;
}

std::string nulJoinsBesideAListener(int port) {
  const auto listened = pobitest::makeOrg({"worker"});
  const auto hostile = pobitest::makeOrg({"worker"});
  const std::string& token = hostile.members[0].token;
  const std::string nul(1, '\0');
  WsClient ws(port, pobitest::backendEnv().anonKey);
  auto pauses = [](const std::string& filter) {
    json c = {{"event", "INSERT"}, {"schema", "public"}, {"table", "work_pauses"}};
    if (!filter.empty()) c["filter"] = filter;
    return json{{"postgres_changes", json::array({c})}};
  };
  const std::string name = "nul-" + listened.id;
  if (ws.join(name, pauses(""), listened.members[0].token)["status"] != "ok") return "the listener was refused";
  ws.next(topicOf(name), "system");
  struct Case {
    const char* what;
    std::string topic;
    json payload;
  };
  const std::vector<Case> cases{
      {"a filter value", topicOf("nul-filter-" + hostile.id),
       {{"config", pauses("org_id=eq." + hostile.id + nul + "y")}, {"access_token", token}}},
      {"a topic", topicOf("presence:" + hostile.id) + nul + "x",
       {{"config", {{"private", true}, {"presence", {{"key", "k"}}}}}, {"access_token", token}}},
      {"a presence key", topicOf("nul-key-" + hostile.id),
       {{"config", {{"presence", {{"key", "k" + nul + "x"}}}}}, {"access_token", token}}},
      {"a token", topicOf("nul-token-" + hostile.id), {{"config", pauses("")}, {"access_token", token + nul + "x"}}},
  };
  for (const Case& c : cases) {
    const json reply = ws.reply(ws.push(c.topic, "phx_join", c.payload));
    if (reply["payload"].value("status", "") != "error" ||
        reply["payload"]["response"].value("reason", "").find("U+0000") == std::string::npos)
      return std::string("a join with U+0000 in ") + c.what + " was answered " + reply.dump();
  }
  const std::string row =
      pobitest::committedValue("insert into public.work_pauses (org_id) values ($1) returning id", {listened.id});
  try {
    const json heard = ws.next(topicOf(name), "postgres_changes", 10000);
    if (heard["payload"]["data"]["record"].value("id", "") != row) return "the listener heard " + heard.dump();
  } catch (const std::exception&) {
    return "the listener heard nothing of its organisation's row";
  }
  return "";
}

}  // namespace rttest
