// The map view: tile maths at the poles and the date line, fitting and repairing the camera, what it
// refuses to draw, the zoom bounds, tile requests while the camera moves, and how it looks with a
// route and markers over loopback tiles.
#include "app/features/tracking/ui/widgets/pobi_map.h"
#include "tests/app/features/tracking/tile_server.h"
#include "tests/support/screenshots.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using app::GeoPoint;
using app::MapCamera;
using app::PobiMap;

// NaN stands for a broken coordinate or zoom. It compares unequal even to itself, so the tests
// check what comes out after the repair or the refusal, not a camera that still holds it.
const double kNaN = std::nan("");

// The expected ranges follow from 256-pixel tiles. At zoom 3 the world is 8 tiles or 2048 pixels
// wide, so a view centred on 0, 0 covers pixels 768 to 1280. That is tiles 3 and 4, because the
// far edge, 1280 / 256 = 5, is exclusive. At the north pole the view runs from -256 to 256 and
// keeps row 0. At longitude 180 it runs from 1792 to 2304 and keeps column 7, with no wrap to
// column 0.
TEST(MapMaths, TilesAtThePolesAndTheDateLineStayInsideTheOneWorld) {
  struct Case {
    const char* name;
    MapCamera camera;
    int z, minX, maxX, minY, maxY;
  };
  // A 512 x 512 view is two tiles across at the camera's own zoom.
  const std::vector<Case> cases{
      {"the whole world at zoom 3", {{0, 0}, 3}, 3, 3, 4, 3, 4},
      {"the north pole clamps to the top row", {{90, 0}, 3}, 3, 3, 4, 0, 0},
      {"the south pole clamps to the bottom row", {{-90, 0}, 3}, 3, 3, 4, 7, 7},
      {"east of the date line is nothing", {{0, 180}, 3}, 3, 7, 7, 3, 4},
      {"west of the date line is nothing", {{0, -180}, 3}, 3, 0, 0, 3, 4},
      {"zoom 18.4 asks for zoom 18 tiles", {{51.5, -0.12}, 18.4}, 18, 130983, 130985, 87177, 87178},
      {"beyond 18 tiles are scaled up", {{51.5, -0.12}, 19}, 18, 130984, 130985, 87177, 87178},
  };
  // The two London rows show the scaling. Longitude -0.12 lies at column 130984.62 of zoom 18. At
  // 18.4 a tile is drawn about 338 pixels wide, so 512 pixels span 1.52 tiles, from 130983.86 to
  // 130985.38. At 19 a tile is drawn 512 pixels wide, so the span is one tile, from 130984.12 to
  // 130985.12.
  for (const Case& c : cases) {
    const app::TileRange r = app::tilesFor(c.camera, QSizeF(512, 512));
    EXPECT_EQ(r.z, c.z) << c.name;
    EXPECT_EQ(r.minX, c.minX) << c.name;
    EXPECT_EQ(r.maxX, c.maxX) << c.name;
    EXPECT_EQ(r.minY, c.minY) << c.name;
    EXPECT_EQ(r.maxY, c.maxY) << c.name;
  }
  // A centre that is not a number has to give an empty range, as it has no column or row to turn
  // into a whole number.
  EXPECT_TRUE(app::tilesFor({{kNaN, 0}, 3}, QSizeF(512, 512)).isEmpty());
  // World pixels and back, and the edges of the square world.
  for (const GeoPoint& p : {GeoPoint{51.5, -0.12}, GeoPoint{-33.9, 151.2}, GeoPoint{0, 179.9}}) {
    const GeoPoint back = app::geoOfWorldPixel(app::worldPixel(p, 12), 12);
    EXPECT_NEAR(back.lat, p.lat, 1e-9);
    EXPECT_NEAR(back.lng, p.lng, 1e-9);
  }
  // At zoom 0 the world is a single square of 256 pixels. Latitude 90 would lie infinitely far up
  // in this projection, so it has to be held at the latitude where the square ends, which gives y
  // = 0 here and y = 256 for -90.
  EXPECT_NEAR(app::worldPixel({90, 180}, 0).y(), 0, 1e-6);
  EXPECT_NEAR(app::worldPixel({90, 180}, 0).x(), 256, 1e-9);
  EXPECT_NEAR(app::worldPixel({-90, -180}, 0).y(), 256, 1e-6);
}

TEST(MapMaths, FittingAndRepairingTheCamera) {
  EXPECT_FALSE(app::fitCamera({{51.5, -0.1}}, {400, 400}, 40)) << "one point: no fit";
  // Two equal points have no extent, and dividing the view by it would give no finite zoom. The
  // fit then takes its upper bound.
  const auto same = app::fitCamera({{51.5, -0.1}, {51.5, -0.1}}, {400, 400}, 40);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->zoom, app::kFitMaxZoom);
  // The padding comes off both sides, which leaves 400 - 2 * 40 = 320 pixels. A span of 0.2
  // degrees of longitude fills them when 256 * 2^z * 0.2 / 360 = 320, so z is about 11.14. The
  // latitude span needs less room even after the projection stretches it, so the longitude
  // decides.
  const auto city = app::fitCamera({{51.45, -0.2}, {51.55, 0.0}}, {400, 400}, 40);
  ASSERT_TRUE(city);
  EXPECT_GT(city->zoom, 10);
  EXPECT_LT(city->zoom, 12);
  EXPECT_NE(city->zoom, std::floor(city->zoom)) << "not forced to a whole level";
  EXPECT_NEAR(city->center.lng, -0.1, 1e-9);
  // Both corners fall inside the view less the padding.
  for (const GeoPoint& p : {GeoPoint{51.45, -0.2}, GeoPoint{51.55, 0.0}}) {
    // Offsets are measured from the centre, so the limit is half of the 320 usable pixels; the
    // extra 0.001 allows for rounding.
    const QPointF off = app::worldPixel(p, city->zoom) - app::worldPixel(city->center, city->zoom);
    EXPECT_LE(std::abs(off.x()), 160.001);
    EXPECT_LE(std::abs(off.y()), 160.001);
  }

  // Centre and zoom are repaired apart from each other when there is no last good camera: the
  // third row loses its centre but keeps zoom 12, and the fourth loses its zoom but keeps its
  // centre.
  struct Case {
    const char* name;
    std::optional<MapCamera> lastGood;
    GeoPoint first;
    double firstZoom;
    MapCamera repaired;
  };
  const std::vector<Case> cases{
      {"the last good camera", MapCamera{{1, 2}, 9}, {51, 0}, 12, {{1, 2}, 9}},
      {"else the first centre and zoom", std::nullopt, {51, 0}, 12, {{51, 0}, 12}},
      {"an undrawable centre goes to 0, 0", std::nullopt, {91, 0}, 12, {{0, 0}, 12}},
      {"a zoom that is not a number goes to 3", std::nullopt, {51, 0}, kNaN, {{51, 0}, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(app::repairedCamera(c.lastGood, c.first, c.firstZoom), c.repaired) << c.name;
}

TEST(MapMaths, ALineIsThinnedToWhatTheScreenShows) {
  QList<QPointF> wobbly;
  // The points alternate between y = 0 and y = 0.2, and both ends lie at 0. No point is further
  // than 0.2 from the straight line between the ends, which is under the tolerance of 0.3, so just
  // the two ends remain.
  for (int i = 0; i <= 100; ++i) wobbly << QPointF(i, (i % 2) * 0.2);
  EXPECT_EQ(app::simplifiedLine(wobbly, 0.3).size(), 2);
  // The middle point lies about 35 pixels from the line between the ends, so it has to stay.
  const QList<QPointF> corner{{0, 0}, {50, 0}, {50, 50}};
  EXPECT_EQ(app::simplifiedLine(corner, 0.3), corner);
}

// Each test gets a new map of 400 by 400, so the view's middle is at 200, 200. The tile address is
// a loopback port, and the tests on this fixture judge cameras, counts and callbacks, not tile
// pictures.
struct MapFixture : ::testing::Test {
  std::unique_ptr<PobiMap> map = make({});

  static std::unique_ptr<PobiMap> make(PobiMap::Options o) {
    // A centre left at its default is replaced, so a test cannot ask for a default-valued centre
    // through this helper.
    if (o.center == GeoPoint{}) o.center = {51.5, -0.12};
    auto m = std::make_unique<PobiMap>(o, app::TileSources{"http://127.0.0.1:9/{z}/{x}/{y}.png", {}, "", {}});
    m->resize(400, 400);
    return m;
  }
};

// One marker of three can be drawn: latitude 91 is out of range and the last longitude is not a
// number. Bad entries are left out one by one and do not cost the good ones their place.
TEST_F(MapFixture, WhatCannotBeDrawnNeverReachesTheMap) {
  auto markers = std::make_shared<QList<app::MapMarker>>(QList<app::MapMarker>{
      {{51.5, -0.1}, {10, 10}}, {{91, 0}, {10, 10}}, {{51.5, kNaN}, {10, 10}}});
  map->setMarkers(markers);
  EXPECT_EQ(map->drawableMarkerCount(), 1);
  // Lists are told apart by their shared pointer, not by their content. That keeps repeated calls
  // cheap, and it means a changed list has to be handed over as a new one.
  map->setMarkers(markers);
  EXPECT_EQ(map->layerPasses(), 1) << "the same list is not looked at again";
  map->setMarkers(std::make_shared<QList<app::MapMarker>>(*markers));
  EXPECT_EQ(map->layerPasses(), 2) << "a new list with the same content is";

  // Longitude 181 is past the date line and is dropped, not wrapped round to -179.
  map->setDots(std::make_shared<QList<app::MapDot>>(QList<app::MapDot>{{{51.5, -0.1}}, {{0, 181}}}));
  EXPECT_EQ(map->drawableDotCount(), 1);
  map->setPolylines(std::make_shared<QList<app::MapPolyline>>(
      QList<app::MapPolyline>{{{{51.5, -0.1}, {kNaN, 0}, {51.6, -0.1}}, 4, Qt::red}}));
  ASSERT_EQ(map->drawablePolylines().size(), 1);
  EXPECT_EQ(map->drawablePolylines().first().size(), 2) << "drawn through its other points";
}

// The tile credit has room of its own: a tag the camera puts under it is not drawn there, so the
// credit and the tag never print over each other; the rest of the tag still shows.
TEST(MapLooks, PinsAndTagsKeepOutOfTheCreditsRoom) {
  // The card is the parent of both the map and the credit and deletes them, which is why neither
  // is freed here.
  QWidget card;
  card.resize(400, 400);
  auto* map = new PobiMap({.center = {51.5, -0.12}, .zoom = 14},
                          app::TileSources{"http://127.0.0.1:9/{z}/{x}/{y}.png", {}, "", {}}, &card);
  map->setGeometry(card.rect());
  // A wide tag centred on the camera (100..300 across, 180..220 down), in one colour.
  app::MapMarker tag{{51.5, -0.12}, {200, 40}, {0, 0}, [](QPainter& p, const QRectF& box) { p.fillRect(box, Qt::magenta); }};
  map->setMarkers(std::make_shared<QList<app::MapMarker>>(QList<app::MapMarker>{tag}));
  auto* credit = new QWidget(&card);
  credit->setGeometry(110, 190, 100, 20);
  map->keepMarkersOutOf(credit);
  card.show();
  QCoreApplication::processEvents();
  // Grabbing the map alone leaves out the credit, which is its sibling, so the pixel at 160, 200
  // shows what the map itself painted beneath it. Both sample points lie inside the tag, but x =
  // 260 is past the credit's right edge at 210.
  const QImage drawn = map->grab().toImage();
  EXPECT_NE(drawn.pixelColor(160, 200), QColor(Qt::magenta)) << "not under the credit";
  EXPECT_EQ(drawn.pixelColor(260, 200), QColor(Qt::magenta)) << "beside it";
  credit->hide();
  // Nothing is registered again after the hide: the map looks at whether the credit is visible
  // when it paints.
  const QImage bare = map->grab().toImage();
  EXPECT_EQ(bare.pixelColor(160, 200), QColor(Qt::magenta)) << "a hidden credit holds no room";
}

// Where words stay words (a PDF, a reader of what is written), a marker is drawn afresh instead of
// put down from the picture kept of it: its initials reach the page.
TEST(MapLooks, MarkersWriteTheirWordsWhereWordsAreKept) {
  PobiMap map({.center = {51.5, -0.12}, .zoom = 14}, app::TileSources{"http://127.0.0.1:9/{z}/{x}/{y}.png", {}, "", {}});
  map.resize(400, 400);
  map.setMarkers(std::make_shared<QList<app::MapMarker>>(
      QList<app::MapMarker>{app::WorkerMarker{"HK", true, false, false, std::nullopt}.at({51.5, -0.12})}));
  map.show();
  QCoreApplication::processEvents();
  // This device notes the text drawn on it. A marker put down as a picture would leave no text
  // behind, so finding the initials proves they were drawn as words.
  pobitest::DrawnTextDevice words(map.size());
  // Empty flags leave out child widgets and the window background, so the text found comes from
  // the map's own painting.
  map.render(&words, QPoint(), QRegion(), QWidget::RenderFlags());
  QStringList written;
  for (const pobitest::DrawnText& d : words.drawn()) written << d.text;
  EXPECT_TRUE(written.contains(QStringLiteral("HK"))) << written.join(" | ").toStdString();
}

TEST_F(MapFixture, ZoomStaysWithinItsBoundsAndABrokenCameraIsPutBack) {
  struct Case {
    double from;
    int step;
    double to;
  };
  // The bounds are 3 and 19. A step that would pass one stops on it: 18.5 + 1 gives 19, not 19.5,
  // and is not refused.
  for (const Case& c : {Case{19, 1, 19}, Case{3, -1, 3}, Case{18.5, 1, 19}, Case{10, -1, 9}}) {
    ASSERT_TRUE(map->moveTo({{51.5, -0.12}, c.from}));
    map->zoomBy(c.step);
    EXPECT_EQ(map->camera().zoom, c.to) << c.from << " by " << c.step;
  }
  EXPECT_FALSE(map->moveTo({{51.5, -0.12}, kNaN})) << "refused";

  auto fresh = make({.center = {48.85, 2.35}, .zoom = 11});
  // The map has not been moved yet, so there is no last good camera and the one it was built with
  // comes back.
  fresh->guardCamera({{kNaN, 0}, 5});
  EXPECT_EQ(fresh->camera(), (MapCamera{{48.85, 2.35}, 11})) << "no good camera yet: the first one";
  fresh->moveTo({{40, 3}, 7});
  // The zoom alone is broken, yet the whole camera is replaced: the result is 40, 3 at zoom 7, not
  // 0, 0 at zoom 7.
  fresh->guardCamera({{0, 0}, kNaN});
  EXPECT_EQ(fresh->camera(), (MapCamera{{40, 3}, 7})) << "the last good one";
}

TEST_F(MapFixture, DragKeysAndWheelMoveTheCameraAndTellTheScreen) {
  int userMoves = 0;
  QList<double> zooms;
  map->onUserMove = [&] { ++userMoves; };
  map->onZoom = [&](double z) { zooms << z; };
  map->show();
  const MapCamera start = map->camera();
  QTest::keyClick(map.get(), Qt::Key_Right);
  EXPECT_GT(map->camera().center.lng, start.center.lng);
  // The map follows the pointer, so dragging 100 pixels down brings in what lies above, and the
  // centre moves north.
  QTest::mousePress(map.get(), Qt::LeftButton, {}, QPoint(200, 200));
  QTest::mouseMove(map.get(), QPoint(210, 260));
  QTest::mouseMove(map.get(), QPoint(220, 300));
  QTest::mouseRelease(map.get(), Qt::LeftButton, {}, QPoint(220, 300));
  EXPECT_GT(map->camera().center.lat, start.center.lat) << "dragging down shows what is north";
  // An angle of 240 is two notches of a usual wheel and moves the zoom by one whole level.
  QWheelEvent wheel(QPointF(200, 200), map->mapToGlobal(QPointF(200, 200)), {}, {0, 240}, Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(map.get(), &wheel);
  EXPECT_DOUBLE_EQ(map->camera().zoom, start.zoom + 1);
  // The key, the drag and the wheel should each tell the screen. It is a lower bound because one
  // drag may report more than once.
  EXPECT_GE(userMoves, 3);
  EXPECT_EQ(zooms.last(), start.zoom + 1);
  GeoPoint tapped{};
  // The tap handler is set after the drag, so what it records comes from this click. The click is
  // at the view's middle and must therefore give the camera's centre.
  map->onTap = [&](GeoPoint p) { tapped = p; };
  QTest::mouseClick(map.get(), Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_NEAR(tapped.lat, map->camera().center.lat, 1e-6);
}

TEST_F(MapFixture, TilesFollowAMovingCameraAtMostOncePerWindow) {
  map->show();
  // Waiting out a full window first keeps the requests made by showing the map from counting
  // towards the moves below.
  QTest::qWait(PobiMap::kTileWindowMs + 50);
  const int before = map->tileRequests();
  // The five moves run without returning to the event loop, so they share one window. The first
  // asks at once, and the other four become a single request when the window ends. The counter
  // goes up per round and not per tile, since a 400-pixel view needs several tiles.
  for (int i = 1; i <= 5; ++i) map->moveTo({{51.5, -0.12 + i * 0.01}, 13});
  EXPECT_EQ(map->tileRequests(), before + 1) << "the first at once";
  QTest::qWait(PobiMap::kTileWindowMs + 50);
  EXPECT_EQ(map->tileRequests(), before + 2) << "then once for where the camera is at the window's end";
}

// A day's route with dots, tags and person markers over tiles from the loopback service.
QWidget* mapHost(trackingtest::TileServer& server) {
  auto* host = new QWidget;
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  QList<GeoPoint> route;
  for (int i = 0; i <= 60; ++i) {
    const double t = i / 60.0;
    route << GeoPoint{51.500 + 0.012 * t + 0.002 * std::sin(t * 9), -0.140 + 0.035 * t};
  }
  auto* map = new PobiMap({.center = route.first(),
                           .zoom = 14,
                           .fitPoints = {route.first(), route.last()},
                           .fitPadding = 56,
                           .showZoomControls = true},
                          app::TileSources{server.tileTemplate(), {}, "", {}}, host);
  layout->addWidget(map);
  map->setPolylines(std::make_shared<QList<app::MapPolyline>>(
      QList<app::MapPolyline>{{route, 5, app::AppTheme::colors().accent},
                              {{{51.506, -0.146}, {51.509, -0.128}, {51.503, -0.112}}, 4, QColor(70, 120, 200)}}));
  QList<app::MapDot> dots;
  // Every sixth of the 61 points gets a dot, from 0 to 60, which makes 11 with one at each end of
  // the route.
  for (int i = 0; i <= 60; i += 6)
    dots << app::MapDot{route.at(i), 4, app::AppTheme::colors().surface, app::AppTheme::colors().accent, 2};
  map->setDots(std::make_shared<QList<app::MapDot>>(dots));
  map->setMarkers(std::make_shared<QList<app::MapMarker>>(QList<app::MapMarker>{
      app::WorkerMarker{"HK", true, false, false, std::nullopt}.at(route.last()),
      app::WorkerMarker{"AB", true, false, true, QColor(70, 120, 200)}.at({51.503, -0.112}),
      app::WorkerMarker{"RD", false, true, false, std::nullopt}.at({51.498, -0.125}),
      app::WorkerMarker{"MS", false, false, true, std::nullopt}.at({51.509, -0.128})}));
  return host;
}

TEST(MapLooks, ARouteWithMarkersOverLoopbackTiles) {
  trackingtest::TileServer server;
  const QStringList shots = pobitest::shootVariants(
      "pobi-map", [&](const pobitest::ShotVariant&) { return mapHost(server); },
      [](QWidget* w) {
        auto* map = w->findChild<PobiMap*>();
        // The wait ends at four tiles or after three seconds, and its result is not checked, so
        // the picture is taken either way. The request count at the end shows that the map did ask
        // the server.
        QTest::qWaitFor([&] { return map->tilesShown() >= 4; }, 3000);
        QTest::qWait(150);
      });
  EXPECT_EQ(shots.size(), 5);
  EXPECT_GT(server.requests, 0);
}

}  // namespace
