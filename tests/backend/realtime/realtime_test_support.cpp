#include "tests/backend/realtime/realtime_test_support.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace rttest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

RealtimeGateway::RealtimeGateway(int port) {
  const auto& env = pobitest::backendEnv();
  ctx_.config.host = "127.0.0.1";
  // The gateway's own login role, so the grants it relies on are the ones under test.
  ctx_.config.databaseUrl = "host=" + env.pgHost + " port=" + env.pgPort + " dbname=" + env.pgDatabase +
                            " user=authenticator application_name=realtime-test";
  ctx_.config.jwtSecret = env.jwtSecret;
  ctx_.config.anonKey = env.anonKey;
  ctx_.config.serviceKey = env.serviceKey;
  ctx_.config.mailboxDir = (std::filesystem::temp_directory_path() / "realtime-test-mailbox").string();
  ctx_.config.poolSize = 4;
  pool_ = std::make_unique<gw::DbPool>(ctx_.config.databaseUrl, ctx_.config.poolSize);
  ctx_.pool = pool_.get();
  ctx_.nowSeconds = [] { return static_cast<long long>(std::time(nullptr)); };
  cache_ = std::make_unique<gw::SchemaCache>(ctx_.config.databaseUrl);
  cache_->reload();
  gateway_ = std::make_unique<gw::Gateway>(ctx_, *cache_);
  realtime_ = std::make_unique<gw::RealtimeService>(ctx_, *cache_);
  realtime_->start();
  server_ = std::make_unique<gw::Server>(
      "127.0.0.1", port, [this](const gw::Request& r) { return gateway_->handle(r); }, ctx_.config.maxHeaderBytes,
      ctx_.config.maxBodyBytes);
  server_->setUpgradeHook({gw::RealtimeService::handles, [this](tcp::socket s, http::request<http::string_body> r) {
                             realtime_->accept(std::move(s), std::move(r));
                           }});
  server_->start(1, 2);
  port_ = server_->port();
}

RealtimeGateway::~RealtimeGateway() {
  realtime_->stop();
  server_->stop();
  server_.reset();  // closes the sockets
  realtime_.reset();
}

RealtimeGateway& sharedGateway() {
  static RealtimeGateway gateway;
  return gateway;
}

std::string topicOf(const std::string& name) { return "realtime:" + name; }

struct WsClient::Impl {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buffer;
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

void WsClient::send(const json& message) { impl_->ws.write(asio::buffer(message.dump())); }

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
    bool done = false;
    beast::error_code error;
    impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, std::size_t) {
      error = ec;
      done = true;
    });
    impl_->io.restart();
    impl_->io.run_until(deadline);
    if (!done) {
      beast::get_lowest_layer(impl_->ws).cancel();
      impl_->io.restart();
      impl_->io.run();
      throw std::runtime_error("no matching message in time");
    }
    if (error) throw std::runtime_error("websocket closed: " + error.message());
    json m = json::parse(beast::buffers_to_string(impl_->buffer.data()));
    impl_->buffer.consume(impl_->buffer.size());
    if (match(m)) return m;
    kept_.push_back(std::move(m));
  }
}

json WsClient::reply(const std::string& ref, int boundMs) {
  return waitFor([&](const json& m) { return m["event"] == "phx_reply" && m["ref"] == ref; }, boundMs);
}

json WsClient::next(const std::string& topic, const std::string& event, int boundMs) {
  return waitFor([&](const json& m) { return m["topic"] == topic && m["event"] == event; }, boundMs);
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
