// The live map against the local backend: a housekeeper's new pings reach a manager's open map at
// its next timed refresh, and a manager of another organisation sees nobody.
#include "app/core/auth/auth_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/day_key.h"
#include "app/features/tracking/data/tile_loader.h"
#include "app/features/tracking/ui/admin_live_map_screen.h"
#include "tests/app/features/tracking/tile_server.h"
#include "tests/backend/support/backend_support.h"
#include "tests/support/member_client.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace map_live {

using namespace app;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Member order matters. The container is given raw pointers to client and prefs, and the screen is
// built on the container, so destruction in reverse order takes the screen down first, then the
// container, then what it points to.
struct Office {
  std::unique_ptr<pobi::BackendClient> client;
  QTemporaryDir dir;
  // Reads dir while being initialised, so dir has to be declared above it.
  pobi::Prefs prefs{dir.path()};
  std::unique_ptr<pobi::ProviderContainer> c;
  std::unique_ptr<AdminLiveMapScreen> screen;

  // The profile is built locally with the role fixed to "manager", while the client is signed in
  // as the member passed in; pass a member who holds that role in orgId.
  Office(const pobitest::TestMember& m, const std::string& orgId) : client(pobitest::signedIn(m)) {
    const Profile me = Profile::fromJson(
        QJsonObject{{"id", q(m.id)}, {"org_id", q(orgId)}, {"role", "manager"}, {"full_name", "Max Mason"}});
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      profileProvider.overrideWithValue(ProfileValue(me))}});
    screen = std::make_unique<AdminLiveMapScreen>(*c);
    screen->resize(1280, 800);
    screen->show();
  }
  // Returns -1 while the screen has no body, which keeps "not built yet" apart from 0, a map
  // without pings of this worker.
  [[nodiscard]] int pointsOf(const QString& worker) const {
    LiveMapBody* body = screen->body();
    if (!body) return -1;
    int n = 0;
    for (const RoutePoint& p : body->hitPoints())
      if (p.workerId == worker && p.kind == RoutePointKind::ping) ++n;
    return n;
  }
};

std::string clockIn(const pobitest::TestMember& m) {
  // The empty object names neither worker nor organisation. The Prefer header asks for the created
  // row back, which arrives in an array, hence the [0] below.
  auto in = m.client().post("shifts", nlohmann::json::object(), {{"Prefer", "return=representation"}});
  EXPECT_EQ(in.status, 201) << in.body;
  return in.json()[0]["id"].get<std::string>();
}

// One reading sent by the housekeeper's own app, as the recorder does.
void ping(const pobitest::TestMember& m, const std::string& orgId, const std::string& shift, double lat, int secondsAgo) {
  // The age is subtracted from the present: 120 records the reading two minutes ago, 0 records it
  // now.
  const QString at = isoUtc(pobi::Instant::now().addSecs(-secondsAgo));
  auto sent = m.client().post("location_pings",
                              {{"org_id", orgId}, {"shift_id", shift}, {"worker_id", m.id}, {"lat", lat}, {"lng", -0.12},
                               {"accuracy_m", 10}, {"recorded_at", at.toStdString()}});
  EXPECT_EQ(sent.status, 201) << sent.body;
}

TEST(LiveMapLive, AHousekeepersPingsReachTheOpenMapAndNoOtherOrganisation) {
  trackingtest::TileServer tiles;
  // The override outlives this scope, so the test clears it on its last line. The tile server is
  // declared before both offices and so is destroyed after them.
  TileSources::overrideForTests(TileSources{tiles.tileTemplate(), {}, QStringLiteral("© OpenStreetMap"), {}});
  const auto org = pobitest::makeOrg({"manager", "worker"});
  const auto other = pobitest::makeOrg({"manager"});
  const auto& housekeeper = org.byRole("worker");
  const std::string shift = clockIn(housekeeper);
  ping(housekeeper, org.id, shift, 51.500, 120);
  ping(housekeeper, org.id, shift, 51.501, 60);

  Office office(org.byRole("manager"), org.id);
  Office stranger(other.byRole("manager"), other.id);
  const QString hk = q(housekeeper.id);
  // Both earlier pings must be on the map before the third is sent; otherwise a count of 3 could
  // come from the first load instead of a refresh.
  ASSERT_TRUE(QTest::qWaitFor([&] { return office.pointsOf(hk) == 2; }, 20'000)) << office.pointsOf(hk);
  // Waiting for the empty card shows that this map has reached its empty state, so the missing row
  // checked next is not just a map still loading.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return stranger.screen->body() && stranger.screen->body()->findChild<QWidget*>(QStringLiteral("map-empty-card"));
  }, 20'000)) << "the other organisation's map says nobody is on the clock";
  EXPECT_EQ(stranger.screen->body()->findChild<QWidget*>(QStringLiteral("map-row-") + hk), nullptr);

  // A new reading: the map's own timer brings it, no reload asked (on a loaded machine a slow
  // read may leave it to the next tick).
  ping(housekeeper, org.id, shift, 51.502, 0);
  // Allows two full refresh intervals, plus 15 seconds for the reads themselves.
  EXPECT_TRUE(QTest::qWaitFor([&] { return office.pointsOf(hk) == 3; }, 2 * AdminLiveMapScreen::kRefreshMs + 15'000))
      << office.pointsOf(hk);
  // Exactly 0 is expected: a map that had lost its body would give -1 and fail here too.
  EXPECT_EQ(stranger.pointsOf(hk), 0);
  TileSources::overrideForTests(std::nullopt);
}

}  // namespace map_live
