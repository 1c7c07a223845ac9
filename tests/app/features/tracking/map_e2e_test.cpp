// The demo manager follows the team on the live map: Max signs in, opens the map, finds Harry's
// seeded route and Hannah on the clock, picks Hannah and opens her day route.
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/features/tracking/data/tile_loader.h"
#include "app/features/tracking/ui/admin_day_route_screen.h"
#include "app/features/tracking/ui/admin_live_map_screen.h"
#include "app/root/shells/shell_frame.h"
#include "tests/app/features/tracking/tile_server.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/demo_device.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <optional>

namespace map_e2e {

const std::string kDemoOrg = "00000000-0000-4000-8000-00000000de00";

std::string sql(const std::string& query) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::result r = tx.exec(query);
  tx.commit();
  return r.empty() || r[0][0].is_null() ? std::string("none") : std::string(r[0][0].c_str());
}

template <typename T>
T* shown(QWidget* root) {
  T* found = nullptr;
  for (T* w : root->findChildren<T*>())
    if (w->isVisible()) found = w;
  return found;
}

TEST(LiveMapE2e, TheDemoManagerPicksHannahOnTheMapAndOpensHerDayRoute) {
  trackingtest::TileServer tiles;
  app::TileSources::overrideForTests(app::TileSources{tiles.tileTemplate(), {}, QStringLiteral("© OpenStreetMap"), {}});
  const std::map<QString, pobitest::DemoMember> team = pobitest::seedDemoTeam();
  ASSERT_TRUE(team.count("max"));
  const std::string harry = sql("select id from public.profiles where org_id = '" + kDemoOrg + "' and username = 'harry'");
  const std::string hannah = sql("select id from public.profiles where org_id = '" + kDemoOrg + "' and username = 'hannah'");
  EXPECT_NE(sql("select count(*) from public.location_pings p join public.shifts s on s.id = p.shift_id "
                "where s.worker_id = '" + harry + "' and s.status = 'active' having count(*) > 0"),
            "none")
      << "the seed records a route for Harry's running shift";
  // Hannah clocked in an hour ago (or as the day began, in its first hour: the map shows today's shifts)
  // and walked along the quay, as her phone would have recorded.
  const std::string zone = "public.hk_org_zone('" + kDemoOrg + "')";
  sql("insert into public.shifts (org_id, worker_id, clock_in_at, clock_in_lat, clock_in_lng, clock_in_address, tz) "
      "select '" + kDemoOrg + "', '" + hannah + "', greatest(now() - interval '1 hour', ((now() at time zone " + zone +
      ")::date::timestamp at time zone " + zone + ") + interval '1 minute'), 51.5001, -0.0721, '14 Mill Lane', " +
      zone + " where not exists (select 1 from public.shifts where worker_id = '" + hannah + "' and status = 'active')");
  const std::string shift = sql("select id from public.shifts where worker_id = '" + hannah + "' and status = 'active'");
  sql("insert into public.location_pings (org_id, shift_id, worker_id, lat, lng, accuracy_m, recorded_at) "
      "select '" + kDemoOrg + "', s.id, '" + hannah + "', 51.5001 + i * 0.0003, -0.0721 + i * 0.0006, 9, "
      "s.clock_in_at + (now() - s.clock_in_at) * ((i + 1) / 19.0) from public.shifts s, generate_series(0, 17) i "
      "where s.id = '" + shift + "' and not exists (select 1 from public.location_pings where shift_id = s.id)");

  pobitest::DemoDevice d({1280, 800}, team.at("max"));
  ASSERT_TRUE(d.pastTheGate());
  auto* frame = d.find<app::ShellFrame>();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(app::ShellScreens::has(app::ShellKind::manager, "map"));
  frame->pick(QStringLiteral("map"));
  auto* map = d.find<app::AdminLiveMapScreen>();
  ASSERT_NE(map, nullptr);
  const QString hannahRow = QStringLiteral("map-row-") + QString::fromStdString(hannah);
  ASSERT_TRUE(pobitest::waitUntil([&] {
    return map->body() && map->body()->geometryReady() && map->body()->findChild<QWidget*>(hannahRow) &&
           map->body()->findChild<QWidget*>(QStringLiteral("map-row-") + QString::fromStdString(harry));
  }, 30'000));
  // The screen rebuilds its body, rows and maps on any change of what it watches, so nothing found
  // here is held across a wait: each wait finds it again.
  pobitest::waitUntil([&] { return map->body() && map->body()->map() && map->body()->map()->tilesShown() >= 4; }, 3000);
  pobitest::settleView();
  pobitest::saveScreenshot(d.root.get(), QStringLiteral("live-map-demo-1280x800-en"), QSize(1280, 800));

  // Picking her pin opens her callout; her row then opens the day route.
  ASSERT_NE(map->body(), nullptr);
  std::optional<app::RoutePoint> pin;
  for (const app::RoutePoint& p : map->body()->hitPoints())
    if (!pin && p.workerId == QString::fromStdString(hannah)) pin = p;
  ASSERT_TRUE(pin.has_value());
  map->body()->select(*pin);
  ASSERT_TRUE(pobitest::waitUntil([&] {
    return map->body() && map->body()->findChild<QWidget*>(QStringLiteral("worker-callout"));
  }, 5000));
  QPointer<QWidget> row;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    row = nullptr;
    if (map->body())
      for (QWidget* w : map->body()->findChildren<QWidget*>(hannahRow))
        if (w->isVisible()) row = w;
    return !row.isNull();
  }, 5000));
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
  QPointer<app::AdminDayRouteScreen> route;
  ASSERT_TRUE(pobitest::waitUntil([&] { return (route = shown<app::AdminDayRouteScreen>(d.root.get())) != nullptr; }, 20'000));
  EXPECT_EQ(route->title(), "Hannah Price");
  // A map on its way out (replaced, not yet deleted) is not the one shown.
  const auto shownRouteMap = [&]() -> app::RouteMap* {
    if (!route) return nullptr;
    for (app::RouteMap* m : route->findChildren<app::RouteMap*>())
      if (m->isVisible()) return m;
    return nullptr;
  };
  ASSERT_TRUE(pobitest::waitUntil([&] {
    app::RouteMap* routeMap = shownRouteMap();
    return routeMap && routeMap->geometryReady() && routeMap->findChild<QWidget*>(QStringLiteral("route-shift-") +
                                                                                  QString::fromStdString(shift));
  }, 20'000));
  EXPECT_GT(shownRouteMap()->metres(), 100);
  pobitest::waitUntil([&] {
    app::RouteMap* routeMap = shownRouteMap();
    return routeMap && routeMap->map() && routeMap->map()->tilesShown() >= 4;
  }, 3000);
  pobitest::settleView();
  pobitest::saveScreenshot(d.root.get(), QStringLiteral("day-route-demo-1280x800-en"), QSize(1280, 800));
  EXPECT_GT(tiles.requests, 0);
  app::TileSources::overrideForTests(std::nullopt);
}

}  // namespace map_e2e
