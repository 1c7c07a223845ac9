#include "tests/backend/realtime/realtime_test_support.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sys/socket.h>
#include <stdexcept>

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

}  // namespace rttest
