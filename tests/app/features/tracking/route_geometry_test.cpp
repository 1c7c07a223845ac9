// The route maths: which readings are believed, how far the worker went, the drawn line, the arrows
// along it and their spacing on screen; ping rows, a worker's day route and the day's accumulator.
#include "app/features/tracking/data/day_route.h"
#include "app/features/tracking/data/ping_accumulator.h"
#include "app/features/tracking/data/route_geometry.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/app/features/tracking/tracking_test_support.h"
#include "tests/support/event_wait.h"

#include <QFuture>

#include <QCoroTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace trackingtest;
using app::LocationPing;
using app::RoutePosition;

// Clock-in time of the geometry tests; the pings are placed in seconds after it, so elapsed times
// read straight from the cases.
constexpr const char* kIn = "2026-03-02T08:00:00Z";
// Degrees of latitude for a distance north on the local plane.
double north(double metres) { return metres / app::kMetresPerDegree; }

// Latitude alone tells the readings apart where this is used, since those pings all lie on
// longitude 0.
QList<double> latsOf(const QList<LocationPing>& pings) {
  QList<double> out;
  for (const LocationPing& p : pings) out << p.lat();
  return out;
}

// Each case puts one reading after a first at (0, 0), so two survivors mean the second was
// believed and one means it was dropped. The shifts here carry no clock-in position, so the first
// ping has nothing before it to be measured against.
TEST(RouteCleaning, EachTestOfAReadingHasItsEdge) {
  struct Case {
    const char* name;
    ShiftPoints shift;
    LocationPing second;  // after a first ping at (0, 0), recorded at kIn + 0 s
    bool kept;
  };
  const ShiftPoints none{};
  // Speed is distance over elapsed time: 301 m in 6 s is 50.2 m/s or 180.6 km/h and passes, 400 m
  // in 6 s is 66.7 m/s or 240 km/h and does not. Two readings of the same instant have no speed,
  // so there a distance bound decides, somewhere between 900 m and 1100 m. An accuracy of exactly
  // 500 m still counts as good enough.
  const std::vector<Case> cases{
      {"301 m in 6 s is 180.6 km/h", none, ping(north(301), 0, secondsAfter(kIn, 6)), true},
      {"400 m in 6 s is 240 km/h", none, ping(north(400), 0, secondsAfter(kIn, 6)), false},
      {"300 m at once passes whatever the time", none, ping(north(300), 0, at(kIn)), true},
      {"900 m at the same instant", none, ping(north(900), 0, at(kIn)), true},
      {"1100 m at the same instant", none, ping(north(1100), 0, at(kIn)), false},
      {"accuracy exactly 500 m", none, ping(north(10), 0, secondsAfter(kIn, 60), 500.0), true},
      {"accuracy 500.5 m", none, ping(north(10), 0, secondsAfter(kIn, 60), 500.5), false},
      {"a not-a-number longitude", none, ping(0, std::nan(""), secondsAfter(kIn, 60)), false},
      {"an infinite latitude", none, ping(INFINITY, 0, secondsAfter(kIn, 60)), false},
  };
  for (const Case& c : cases) {
    const auto kept = app::plausiblePings(shiftAt(kIn, c.shift), {ping(0, 0, at(kIn)), c.second});
    EXPECT_EQ(kept.size(), c.kept ? 2 : 1) << c.name;
  }
  // The range bounds themselves pass; a hair beyond does not (the first reading has nothing to jump
  // from).
  for (const auto& [lat, lng, kept] : std::vector<std::tuple<double, double, bool>>{
           {90, 180, true}, {-90, -180, true}, {90.000001, 0, false}, {0, -180.000001, false}}) {
    // One reading alone leaves no distance or time to judge, so only the coordinate range can
    // decide here.
    EXPECT_EQ(app::plausiblePings(shiftAt(kIn), {ping(lat, lng, at(kIn))}).size(), kept ? 1 : 0) << lat << "," << lng;
  }
}

TEST(RouteCleaning, AWildReadingIsDroppedAndTheRouteGoesOnFromTheLastGoodPoint) {
  // The clock-in is the first point: a reading 5 km off one minute later is a jump.
  const app::Shift shift = shiftAt(kIn, {.inLat = 0, .inLng = 0});
  // In time order, 5000 m after 60 s is 300 km/h from the clock-in and goes; 50 m at 90 s and 100
  // m at 120 s stay. 9000 m at 150 s is 8900 m in 30 s and goes. 150 m at 180 s is measured from
  // the 100 m point and stays; measured from the dropped 9000 m reading it would look like a jump
  // too.
  const QList<LocationPing> pings{ping(north(5000), 0, secondsAfter(kIn, 60)),
                                  ping(north(100), 0, secondsAfter(kIn, 120)),
                                  ping(north(50), 0, secondsAfter(kIn, 90)),  // out of order
                                  ping(north(9000), 0, secondsAfter(kIn, 150)),
                                  ping(north(150), 0, secondsAfter(kIn, 180))};
  EXPECT_EQ(latsOf(app::plausiblePings(shift, pings)), (QList<double>{north(50), north(100), north(150)}));
  // Without clock-in coordinates the first usable reading is taken as it is.
  EXPECT_EQ(latsOf(app::plausiblePings(shiftAt(kIn), {pings.at(0), pings.at(1)})), QList<double>{north(5000)});
  // No pings give no readings: the clock-in position serves as a starting point to measure from
  // and is not itself returned.
  EXPECT_TRUE(app::plausiblePings(shift, {}).isEmpty());
}

// Distance is counted from an anchor that moves only when a reading lies far enough away to be
// more than noise. The pings share one instant, so time plays no part in the result.
TEST(RouteDistance, JitterInsideTheReadingsUncertaintyAddsNothing) {
  const double twenty = north(20);
  const double thirty = north(30);
  struct Case {
    const char* name;
    QList<LocationPing> pings;
    double metres;
  };
  // north() converts with the local plane's metres per degree, while the route is measured on a
  // sphere of radius 6371000 m. The expected length is therefore the same angle turned back into
  // metres on that sphere, not a flat 30.
  const double haversine30 = 30 * (6371000.0 * std::numbers::pi / 180) / app::kMetresPerDegree;
  // Without accuracies the threshold lies above 20 m and no higher than about 30 m. In the last
  // case 20 m and 10 m are both too close to the anchor at 0, and 30 m is then measured from 0.
  // Had the anchor followed to 20 m or 10 m, the remaining steps would each be 20 m or less and
  // the total would be 0.
  const std::vector<Case> cases{
      {"one ping", {ping(0, 0, at(kIn))}, 0},
      {"20 m without accuracy", {ping(0, 0, at(kIn)), ping(twenty, 0, at(kIn))}, 0},
      {"30 m without accuracy", {ping(0, 0, at(kIn)), ping(thirty, 0, at(kIn))}, haversine30},
      {"80 m with accuracies 60 and 150: threshold 100",
       {ping(0, 0, at(kIn), 60.0), ping(north(80), 0, at(kIn), 150.0)},
       0},
      {"standing still, then away: the anchor stays",
       {ping(0, 0, at(kIn)), ping(twenty, 0, at(kIn)), ping(north(10), 0, at(kIn)), ping(thirty, 0, at(kIn))},
       haversine30},
  };
  for (const Case& c : cases) EXPECT_NEAR(app::routeMetres(c.pings), c.metres, 0.01) << c.name;
}

TEST(RouteShape, TheLineRunsFromClockInThroughThePingsToClockOut) {
  // The later ping is listed first, so the expected order shows that the line is sorted by
  // recorded time. The points are over 100 km apart and a minute between them, yet all are drawn:
  // routePositions leaves the plausibility check to plausiblePings.
  const QList<LocationPing> pings{ping(2, 2, secondsAfter(kIn, 120)), ping(1, 1, secondsAfter(kIn, 60))};
  const QList<RoutePosition> running = app::routePositions(shiftAt(kIn, {.inLat = 0, .inLng = 0}), pings);
  EXPECT_EQ(running, (QList<RoutePosition>{{0, 0}, {1, 1}, {2, 2}})) << "a running shift ends at its last ping";
  const auto done = app::routePositions(
      shiftAt(kIn, {.inLat = 0, .inLng = 0, .outAt = "2026-03-02T16:00:00Z", .outLat = 3, .outLng = 3}), pings);
  EXPECT_EQ(done.last(), (RoutePosition{3, 3}));
  EXPECT_EQ(app::routePositions(shiftAt(kIn, {.inLat = 0}), pings).first(), (RoutePosition{1, 1}))
      << "half a clock-in position is none";
}

TEST(RouteArrows, AtMostFortyPickedEvenlyAndPointingTheWayTravelled) {
  // A line of candidates + 1 points has that many steps, each about 111 m and so well over the 25
  // m an arrow needs. Every step is then a candidate, and only the cap of forty thins them out.
  auto arrowsFor = [](int candidates) {
    QList<RoutePosition> line;
    for (int i = 0; i <= candidates; ++i) line << RoutePosition{0, i * 0.001};  // ~111 m steps east
    return app::routeArrows(line);
  };
  // An arrow sits in the middle of its step, so step i lies at longitude (i + 0.5) * 0.001. Taking
  // off the half step and dividing gives i back, and rounding absorbs the floating-point error.
  auto indicesOf = [](const QList<app::RouteArrow>& arrows) {
    QList<int> out;
    for (const auto& a : arrows) out << int(std::lround((a.lng - 0.0005) / 0.001));
    return out;
  };
  struct Case {
    int candidates;
    QList<int> firstFew;
    int last;
  };
  // The picks match k * candidates / 40 rounded down, for k from 0 to 39. With 100 candidates that
  // is 0, 2.5, 5, 7.5, 10, giving 0, 2, 5, 7, 10, and the last is 97.5, giving 97. With 41 the
  // last pick is 39, so the final step goes without an arrow.
  for (const Case& c : {Case{41, {0, 1, 2}, 39}, Case{80, {0, 2, 4}, 78}, Case{100, {0, 2, 5, 7, 10}, 97}}) {
    const QList<int> got = indicesOf(arrowsFor(c.candidates));
    ASSERT_EQ(got.size(), 40) << c.candidates;
    EXPECT_EQ(got.mid(0, c.firstFew.size()), c.firstFew) << c.candidates;
    EXPECT_EQ(got.last(), c.last) << c.candidates;
  }
  // Angles are in radians clockwise from north, so east is a quarter turn.
  EXPECT_NEAR(arrowsFor(1).first().angle, std::numbers::pi / 2, 1e-9) << "east";
  const auto south = app::routeArrows({{0.001, 0}, {0, 0}});
  ASSERT_EQ(south.size(), 1);
  // South is half a turn either way, so pi and -pi both count as right.
  EXPECT_NEAR(std::abs(south.first().angle), std::numbers::pi, 1e-9);
  EXPECT_NEAR(south.first().lat, 0.0005, 1e-7) << "the Mercator middle";
  // A step of exactly 25 m gives an arrow; shorter does not.
  EXPECT_EQ(app::routeArrows({{0, 0}, {north(25), 0}}).size(), 1);
  EXPECT_TRUE(app::routeArrows({{0, 0}, {north(24.9), 0}}).isEmpty());
}

TEST(RouteArrows, SpacingForAZoomAndTheHeadsShape) {
  const app::RouteArrow a{0, 0, 0};
  EXPECT_EQ(app::spaceArrows({a}, 50, 10).size(), 1);
  // At zoom 0 a degree of longitude is 256/360 px: 100 degrees apart is 71 px.
  const QList<app::RouteArrow> row{a, {0, 10, 0}, {0, 100, 0}, {0, 170, 0}};
  // Distance is measured from the last arrow kept. At zoom 0 longitude 10 is 7 px from the first
  // and drops, 100 is 71 px away and stays, and 170 is 49.8 px from 100 and just misses 50. At
  // zoom 1 that last gap is 99.6 px, so it stays, while longitude 10 at 14 px still drops.
  EXPECT_EQ(app::spaceArrows(row, 50, 0).size(), 2) << "70 degrees is 49.8 px";
  EXPECT_EQ(app::spaceArrows(row, 50, 1).size(), 3) << "twice the zoom, twice the pixels";
  // A comparison with not-a-number is false, so the spacing test has to ask whether an arrow is
  // far enough to keep; asking whether it is too close to keep would let this one through.
  EXPECT_EQ(app::spaceArrows({a, {std::nan(""), 100, 0}}, 1, 0).size(), 1) << "a not-a-number distance drops";

  // Offsets are from the arrow's centre with y growing downwards, as on screen, so a tip of -10 is
  // half the size of 20 above it. The corners run tip, side, notch, side, and for north the two
  // sides mirror each other.
  const auto head = app::arrowHead(0, 20);
  EXPECT_NEAR(head[0].dx, 0, 1e-9);
  EXPECT_NEAR(head[0].dy, -10, 1e-9) << "the tip points up for north";
  EXPECT_NEAR(head[2].dy, 4.5, 1e-9) << "the notch sits behind the centre";
  EXPECT_NEAR(head[1].dx, -head[3].dx, 1e-9);
  EXPECT_NEAR(head[1].dy, head[3].dy, 1e-9);
}

// The route has exactly kBackgroundGeometryPings pings. Steps of 40 m a minute are a slow walk, so
// no reading is dropped as a jump, and they are long enough to bear arrows, so the arrow count
// reaches its cap.
TEST(RouteGeometry, LongShiftsAreShapedOffTheUiThreadWithTheSameAnswer) {
  const app::Shift shift = shiftAt(kIn, {.inLat = 51.5, .inLng = -0.12});
  QList<LocationPing> pings;
  for (int i = 0; i < app::kBackgroundGeometryPings; ++i)
    pings << ping(51.5 + i * north(40), -0.12, secondsAfter(kIn, 60.0 * (i + 1)));
  QFuture<app::ShiftGeometry> running = app::shiftGeometryAsync(shift, pings);
  const app::ShiftGeometry inline_ = app::shiftGeometryOf(shift, pings);
  // This blocks the thread without turning its event loop, so the background work must be able to
  // finish without anything being delivered here.
  running.waitForFinished();
  const app::ShiftGeometry& background = running.result();
  EXPECT_EQ(background.pings, inline_.pings);
  EXPECT_EQ(background.positions, inline_.positions);
  EXPECT_EQ(background.arrows.size(), app::kMaxRouteArrows);
  // The extra position is the clock-in. The first ping lies on the same spot, so the count also
  // shows that a repeated point is not merged.
  EXPECT_EQ(background.positions.size(), app::kBackgroundGeometryPings + 1);
}

}  // namespace

namespace {

using app::LocationPing;
using trackingtest::at;

// The position is fixed because these tests tell pings apart by id and times. Recorded and created
// times are separate: the first places a ping on the route, the second is what the accumulator's
// cursor follows.
LocationPing rowPing(qint64 id, const char* shift, const char* recorded, const char* created) {
  return LocationPing::fromJson({{"id", double(id)},
                                 {"org_id", "o1"},
                                 {"shift_id", shift},
                                 {"worker_id", "w1"},
                                 {"lat", 51.5},
                                 {"lng", -0.1},
                                 {"accuracy_m", QJsonValue()},
                                 {"recorded_at", recorded},
                                 {"created_at", created}});
}

TEST(LocationPingRows, ColumnsAreReadStrictly) {
  // The fraction of the id is cut off, 7.9 becoming 7, and 08:00 at +01:00 is read as 07:00 UTC.
  // accuracy_m and created_at are left out on purpose, as both may be missing.
  QJsonObject row{{"id", 7.9}, {"org_id", "o1"}, {"shift_id", "s1"}, {"worker_id", "w1"}, {"lat", 1},
                  {"lng", 2},  {"recorded_at", "2026-03-02T08:00:00+01:00"}};
  const LocationPing p = LocationPing::fromJson(row);
  EXPECT_EQ(p.id(), 7);
  EXPECT_EQ(p.recordedAt(), at("2026-03-02T07:00:00Z"));
  EXPECT_EQ(p.createdAt(), p.recordedAt()) << "without created_at";
  EXPECT_FALSE(p.accuracyM());
  // A boolean is the wrong type for number, text and time columns alike, so one value serves for
  // all of these keys. Each round starts from a fresh copy, which leaves just one bad column at a
  // time.
  for (const char* key : {"id", "lat", "org_id", "worker_id", "shift_id", "recorded_at"}) {
    QJsonObject bad = row;
    bad.insert(key, QJsonValue(true));
    EXPECT_THROW((void)LocationPing::fromJson(bad), app::PingFormatError) << key;
  }
}

TEST(DayRoutes, DrawnShiftsLatestPingAndPingsOfItsOwnShifts) {
  // The status follows from the clock-out, so a row cannot say active and carry an end time as
  // well.
  auto shift = [](const char* id, const char* in, std::optional<const char*> out) {
    QJsonObject r{{"id", id},       {"org_id", "o1"},   {"worker_id", "w1"}, {"clock_in_at", in},
                  {"status", out ? "completed" : "active"}, {"source", "app"}, {"created_at", in}};
    if (out) r.insert("clock_out_at", *out);
    return app::Shift::fromJson(r);
  };
  const app::Shift blink = shift("a", "2026-03-02T08:00:00Z", "2026-03-02T08:00:59Z");
  const app::Shift minute = shift("b", "2026-03-02T09:00:00Z", "2026-03-02T09:01:00Z");
  const app::Shift running = shift("c", "2026-03-02T10:00:00Z", std::nullopt);
  // A full minute is the least that is drawn; the shorter shift goes only when something else is
  // left to draw. A running shift has no end to measure and is drawn even just after it began.
  EXPECT_EQ(app::drawableShifts({blink, minute}).size(), 1) << "59 s is not drawn beside another shift";
  EXPECT_EQ(app::drawableShifts({blink}).size(), 1) << "alone, it is";
  EXPECT_EQ(app::drawableShifts({blink, running}).first().id(), "c");

  app::WorkerDayRoute route{"w1", "Hannah", {minute, running}, {}};
  EXPECT_TRUE(route.isOnTheClock());
  EXPECT_FALSE(route.latestPing()) << "a worker with shifts but no pings";
  // withPings returns a new route, so the result has to be assigned. Ping 9 is the latest of all
  // but belongs to a shift this route lacks; had it been let in, it would have been the latest
  // ping below.
  route = route.withPings({{"b", {rowPing(1, "b", "2026-03-02T09:00:30Z", "2026-03-02T09:00:30Z")}},
                           {"c", {rowPing(2, "c", "2026-03-02T10:00:00Z", "2026-03-02T10:00:00Z"),
                                  rowPing(3, "c", "2026-03-02T10:00:00Z", "2026-03-02T10:00:00Z")}},
                           {"z", {rowPing(9, "z", "2026-03-02T11:00:00Z", "2026-03-02T11:00:00Z")}}});
  EXPECT_FALSE(route.pings.contains("z")) << "only its own shifts";
  EXPECT_EQ(route.allPings().size(), 3);
  EXPECT_EQ(route.latestPing()->id(), 3) << "of equal times, the later one";
}

// The accumulator keeps the pings it has read and a cursor, the newest created time among them,
// and passes the cursor to the reader as the point to read from. The fetches below build on each
// other's state, so their order matters.
TEST(PingAccumulatorTest, ReadsEverythingOnceThenOnlyWhatArrivedSince) {
  app::PingAccumulator acc;
  QList<std::optional<pobi::Instant>> sinces;
  app::PingAccumulator::Pings next;
  // The reader notes the since it was asked with and answers whatever next holds, so each step
  // sets next before it fetches.
  auto reader = [&](QStringList, std::optional<pobi::Instant> since) -> QCoro::Task<app::PingAccumulator::Pings> {
    sinces << since;
    co_return next;
  };
  next = {{"s1", {rowPing(1, "s1", "2026-03-02T08:00:00Z", "2026-03-02T08:00:01Z")}}};
  EXPECT_EQ(pobitest::run(acc.fetch({"s1"}, reader)).value("s1").size(), 1);
  EXPECT_FALSE(sinces.last()) << "the first fetch reads everything";

  // A ping queued offline arrives late with an old recorded time, and ping 1 again at the cursor.
  next = {{"s1", {rowPing(1, "s1", "2026-03-02T08:00:00Z", "2026-03-02T08:00:01Z"),
                  rowPing(2, "s1", "2026-03-02T07:30:00Z", "2026-03-02T09:00:00Z")}}};
  auto got = pobitest::run(acc.fetch({"s1"}, reader));
  // The cursor is ping 1's created time, not its recorded 08:00:00. Ping 2 was recorded at 07:30,
  // before anything held, and a cursor over recorded times would pass it by.
  EXPECT_EQ(sinces.last(), at("2026-03-02T08:00:01Z"));
  // A read from the cursor includes the cursor's own instant, so ping 1 comes back and has to be
  // recognised by its id.
  ASSERT_EQ(got.value("s1").size(), 2) << "held once";
  EXPECT_EQ(got.value("s1").first().id(), 2) << "sorted into place by its recorded time";

  next = {{"s2", {rowPing(3, "s2", "2026-03-02T09:30:00Z", "2026-03-02T09:30:00Z")}}};
  got = pobitest::run(acc.fetch({"s1", "s2"}, reader));
  // The cursor stood at 09:00 for s1 alone. Pings of s2 created before that would be missed by a
  // read from the cursor, so a shift not asked for before forces a read from the beginning.
  EXPECT_FALSE(sinces.last()) << "a new shift: a full read";
  EXPECT_FALSE(got.contains("s1")) << "lists are rebuilt from the full read";
  EXPECT_EQ(acc.cursor(), at("2026-03-02T09:30:00Z"));

  next = {};
  got = pobitest::run(acc.fetch({"s2"}, reader));
  EXPECT_TRUE(sinces.last().has_value()) << "losing a shift stays incremental";
  // The read returned nothing, so s2 is answered from what is held, and s1 is gone because it was
  // not asked for.
  EXPECT_EQ(got.keys(), QStringList{"s2"});
  EXPECT_TRUE(pobitest::run(acc.fetch({}, reader)).isEmpty());
  EXPECT_FALSE(acc.cursor()) << "an empty ask clears";
}

// The one who asked goes while the read runs (a session ending): the accumulator stays until the read
// is done, then goes.
TEST(PingAccumulatorTest, AHeldFetchKeepsItsAccumulatorUntilTheReadIsDone) {
  auto acc = std::make_shared<app::PingAccumulator>();
  // A weak pointer watches the accumulator without keeping it alive, so expired() shows when its
  // last owner lets go.
  std::weak_ptr<app::PingAccumulator> weak = acc;
  // The read stays unfinished until this turns true. It is declared outside the inner block
  // because the read still looks at it after the asker's task is gone.
  bool answer = false;
  auto reader = [&](QStringList, std::optional<pobi::Instant>) -> QCoro::Task<app::PingAccumulator::Pings> {
    while (!answer) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return app::PingAccumulator::Pings{{"s1", {rowPing(1, "s1", "2026-03-02T08:00:00Z", "2026-03-02T08:00:01Z")}}};
  };
  {
    auto fetching = app::PingAccumulator::fetchHeld(acc, {"s1"}, reader);
    // This gives up the test's own reference, so from here only the fetch can keep the accumulator
    // alive.
    acc.reset();
  }  // the asker's task goes too
  EXPECT_FALSE(weak.expired()) << "held by the read under way";
  answer = true;
  EXPECT_TRUE(pobitest::waitUntil([&] { return weak.expired(); }, 5000)) << "let go once the read is done";
}

}  // namespace
