// A realtime channel lives no longer than the access token it was joined with.
#include <atomic>
#include <ctime>

#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_test_support.h"

namespace {

using rttest::json;

// The realtime websocket over the shared database, on a clock the test moves.
class ClockedRealtime {
 public:
  ClockedRealtime() : now_(static_cast<long long>(std::time(nullptr))) {
    const auto& env = pobitest::backendEnv();
    ctx_.config.host = "127.0.0.1";
    ctx_.config.databaseUrl = "host=" + env.pgHost + " port=" + env.pgPort + " dbname=" + env.pgDatabase +
                              " user=authenticator application_name=security-realtime-test";
    ctx_.config.jwtSecret = env.jwtSecret;
    ctx_.config.anonKey = env.anonKey;
    ctx_.config.serviceKey = env.serviceKey;
    ctx_.config.poolSize = 2;
    pool_ = std::make_unique<gw::DbPool>(ctx_.config.databaseUrl, ctx_.config.poolSize);
    ctx_.pool = pool_.get();
    ctx_.nowSeconds = [this] { return now_.load(); };
    cache_ = std::make_unique<gw::SchemaCache>(ctx_.config.databaseUrl);
    cache_->reload();
    gateway_ = std::make_unique<gw::Gateway>(ctx_, *cache_);
    realtime_ = std::make_unique<gw::RealtimeService>(ctx_, *cache_);
    realtime_->start();
    server_ = std::make_unique<gw::Server>(
        "127.0.0.1", 0, [this](const gw::Request& r) { return gateway_->handle(r); }, ctx_.config.maxHeaderBytes,
        ctx_.config.maxBodyBytes);
    server_->setUpgradeHook({gw::RealtimeService::handles, [this](auto socket, auto request) {
                               realtime_->accept(std::move(socket), std::move(request));
                             }});
    server_->start(1, 2);
  }
  ~ClockedRealtime() {
    realtime_->stop();
    server_->stop();
    server_.reset();
    realtime_.reset();
  }
  int port() const { return server_->port(); }
  void advance(long long seconds) { now_ += seconds; }

 private:
  std::atomic<long long> now_;
  gw::Context ctx_;
  std::unique_ptr<gw::DbPool> pool_;
  std::unique_ptr<gw::SchemaCache> cache_;
  std::unique_ptr<gw::Gateway> gateway_;
  std::unique_ptr<gw::RealtimeService> realtime_;
  std::unique_ptr<gw::Server> server_;
};

TEST(RealtimeRules, ChannelStopsWhenItsTokenExpires) {
  auto org = pobitest::makeOrg({"admin"});
  ClockedRealtime gw;
  rttest::WsClient ws(gw.port(), pobitest::backendEnv().anonKey);
  const std::string name = "expiry-" + org.id;
  json reply = ws.join(name,
                       {{"postgres_changes", json::array({{{"event", "INSERT"}, {"schema", "public"},
                                                           {"table", "work_pauses"}}})}},
                       pobitest::accessTokenFor(org.admin().id, "authenticated", 60));
  ASSERT_EQ(reply["status"], "ok") << reply.dump();
  const std::string topic = rttest::topicOf(name);
  ASSERT_EQ(ws.next(topic, "system")["payload"].value("status", ""), "ok");  // subscribed

  gw.advance(120);
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec_params("insert into public.work_pauses (org_id) values ($1)", org.id);
    tx.commit();
  }
  // The next word on the channel is the notice that it ended, not the change.
  json first = ws.waitFor([&](const json& m) {
    return m.value("topic", "") == topic && m.value("event", "") != "presence_state";
  });
  EXPECT_EQ(first["event"], "system") << first.dump();
  EXPECT_EQ(first["payload"].value("status", ""), "error") << first.dump();
  EXPECT_NE(first["payload"].value("message", "").find("expired"), std::string::npos) << first.dump();
  EXPECT_EQ(ws.next(topic, "phx_close")["event"], "phx_close");
}

}  // namespace
