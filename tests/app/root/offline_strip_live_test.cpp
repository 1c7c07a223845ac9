// The offline strip in the real root, against a gateway of the test's own that it stops and starts
// again on the same port.
#include "tests/support/event_wait.h"
#include "app/root/app_runner.h"
#include "app/root/pobi_app.h"
#include "app/core/session/session_restart.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/net/network_health.h"
#include "app/core/support/support_codes.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/gateway_process.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Between the app's watch client and the network: counts health checks and requests under way.
class CountingTransport : public pobi::HttpTransport {
 public:
  explicit CountingTransport(std::shared_ptr<pobi::HttpTransport> inner) : inner_(std::move(inner)) {}

  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    // Counted before the request goes out, so a check that fails counts too. Only the end of the
    // path is compared, whatever stands before it.
    if (request.url.path().endsWith(QLatin1String("/auth/v1/health"))) ++healthChecks;
    ++inFlight;
    // The count must go down on both ways out, or one failed request would keep inFlight above
    // zero for good. The exception is thrown on, so the watch client wrapped around this transport
    // still learns of the failure.
    try {
      pobi::HttpResponse response = co_await inner_->send(std::move(request));
      --inFlight;
      co_return response;
    } catch (...) {
      --inFlight;
      throw;
    }
  }

  int healthChecks = 0;
  int inFlight = 0;

 private:
  std::shared_ptr<pobi::HttpTransport> inner_;
};

bool waitFor(const std::function<bool()>& done, int boundMs = 15'000) {
  return pobitest::waitUntil(done, boundMs);
}

// Null means either that no such widget exists or that it is hidden, so a strip that is kept but
// not shown counts as gone.
QWidget* shownStrip(QWidget* root, const char* name) {
  auto* strip = root->findChild<QWidget*>(QString::fromLatin1(name));
  return strip && strip->isVisible() ? strip : nullptr;
}

TEST(OfflineStripLive, ShowsWhenTheBackendGoesAwayAndLeavesAtTheFirstProbeAfterItIsBack) {
  const auto& env = pobitest::backendEnv();
  const auto org = pobitest::makeOrg({"manager"});
  // A pobi-backend of its own over the shared database; it comes back on the same port.
  pobitest::GatewayProcess gateway;
  gateway.start();

  // The root runs on this clock, so the probe's period passes only when the test advances it. The
  // network stays real, which is why replies are still awaited with waitFor.
  pobi::FakeClock clock;
  app::NetworkHealth& health = app::NetworkHealth::instance();
  // A request passes from the client through the watch client to the counter and then to the
  // network. The probe below is given the same watch client, so its health checks are counted as
  // well.
  auto counting = std::make_shared<CountingTransport>(std::make_shared<pobi::QNetworkTransport>());
  auto watched = std::make_shared<app::NetworkWatchClient>(counting);
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  pobi::AuthOptions auth;
  auth.sessionStore = std::make_shared<app::PrefsSessionStore>(prefs, app::PrefsSessionStore::kSessionKey);
  pobi::BackendClient client(gateway.url(), QString::fromStdString(env.anonKey), watched, auth);
  pobitest::run(client.initialize());
  const auto& manager = org.byRole("manager");
  pobitest::run(client.auth().signInWithPassword(
      {.email = QString::fromStdString(manager.email), .password = QString::fromStdString(manager.password)}));
  health.probe = app::healthProbe(watched, QUrl(gateway.url()), QString::fromStdString(env.anonKey));

  app::SessionRestart restart;
  std::unique_ptr<QWidget> root(app::buildAppRoot(client, prefs, restart, {.clock = &clock}));
  root->resize(1024, 768);
  root->show();
  auto container = [&root]() -> pobi::ProviderContainer& {
    return app::ProvidersOf::providers(root->findChild<app::PobiApp*>());
  };
  // Settled: the profile and the support codes are in and nothing is on the wire.
  ASSERT_TRUE(waitFor([&] {
    // A request still under way when the gateway stops could fail by itself and begin the outage
    // early, so the test first waits until none is left.
    return container().read(app::profileProvider).hasValue() &&
           !container().read(app::mySupportCodesProvider).isLoading() && counting->inFlight == 0;
  }));
  ASSERT_EQ(health.state.value(), app::NetworkState::online);
  EXPECT_EQ(shownStrip(root.get(), "offline-strip"), nullptr);

  gateway.stop();
  // This failing read is what makes the outage known: no health check has been sent by then, as
  // the count of 0 below confirms.
  EXPECT_THROW(pobitest::run(client.from("profiles").select("id").limit(1).rows()), std::exception);
  ASSERT_TRUE(waitFor([&] { return shownStrip(root.get(), "offline-strip") != nullptr; }));
  EXPECT_EQ(health.state.value(), app::NetworkState::offline);
  auto* title = shownStrip(root.get(), "offline-strip")->findChild<QLabel*>("network-strip-title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "You're offline");
  EXPECT_EQ(counting->healthChecks, 0) << "the first probe of an outage waits one period";

  gateway.start();
  // The gateway is already back, yet the strip stays: 14,999 ms is one short of the period, and
  // the next advance of 1 completes 15,000.
  clock.advance(14'999);
  EXPECT_EQ(counting->healthChecks, 0);
  EXPECT_NE(shownStrip(root.get(), "offline-strip"), nullptr);

  clock.advance(1);
  // Two waits, because the check is counted when it is sent and the strip leaves only after its
  // answer.
  ASSERT_TRUE(waitFor([&] { return counting->healthChecks == 1; }));
  ASSERT_TRUE(waitFor([&] { return shownStrip(root.get(), "offline-strip") == nullptr; }));
  EXPECT_EQ(health.state.value(), app::NetworkState::online);
  // The health object is shared by the whole process, so the probe, which was built on this test's
  // watch client, is dropped before the test ends.
  health.probe = {};
}

}  // namespace
