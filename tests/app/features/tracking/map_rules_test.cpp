// The live map's pure rules: a colour per person, pins clustered by zoom, who the panel lists and in
// which order, the opening camera; and the route layers' thinning, picking and "how long ago".
#include "app/features/tracking/logic/panel_order.h"
#include "app/features/tracking/logic/people_filter.h"
#include "app/features/tracking/logic/people_search.h"
#include "app/features/tracking/logic/person_colours.h"
#include "app/features/tracking/logic/pin_clusters.h"
#include "app/features/tracking/ui/admin_live_map_screen.h"
#include "app/features/tracking/ui/widgets/map_sheet.h"
#include "app/features/tracking/ui/widgets/route_layers.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/features/tracking/tracking_test_support.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace app;
using trackingtest::at;

// The id doubles as the full name. Without a date the "member_since" key is left out of the row
// entirely, which is how the tests get a person with no join date.
Profile member(const QString& id, std::optional<const char*> since, const char* role = "worker", bool hk = false,
               bool handy = false) {
  QJsonObject row{{"id", id}, {"org_id", "o1"}, {"role", role}, {"full_name", id}, {"is_housekeeper", hk},
                  {"is_handyman", handy}};
  if (since) row.insert("member_since", QString::fromLatin1(*since));
  return Profile::fromJson(row);
}

// The clock-out time and the status both follow from "out", so a shift made here is either open
// and active or closed and completed, with no mixture of the two.
Shift shiftOf(const QString& id, const QString& worker, const char* in, std::optional<const char*> out = {}) {
  return Shift::fromJson({{"id", id},
                          {"org_id", "o1"},
                          {"worker_id", worker},
                          {"clock_in_at", in},
                          {"clock_out_at", out ? QJsonValue(QString::fromLatin1(*out)) : QJsonValue()},
                          {"status", out ? "completed" : "active"},
                          {"source", "app"},
                          {"created_at", in}});
}

WorkerDayRoute routeOf(const QString& worker, const QString& name, QList<Shift> shifts,
                       std::optional<const char*> lastPing = {}) {
  WorkerDayRoute r{worker, name, shifts, {}};
  // The ping is filed under the first shift's id, the key by which pings belong to a shift. With
  // no shifts there is no such key, and the ping is left out.
  if (lastPing && !shifts.isEmpty())
    r.pings.insert(shifts.first().id(), {LocationPing::at(51.5, -0.1, at(*lastPing), 10, 1, shifts.first().id())});
  return r;
}

// Joins the names in list order, so one comparison of strings checks both who is in the list and
// in which order.
QString names(const QList<WorkerDayRoute>& routes) {
  QStringList out;
  for (const WorkerDayRoute& r : routes) out << r.name;
  return out.join(' ');
}

TEST(PersonColours, JoinOrderPicksThePaletteAndAStrangerGetsOneFromTheId) {
  QList<Profile> nine;
  for (int i = 1; i <= 9; ++i)
    nine << member(QStringLiteral("m%1").arg(i), QString("2030-01-0%1T00:00:00Z").arg(i).toLatin1().constData());
  // The order given is not the join order.
  std::reverse(nine.begin(), nine.end());
  // The list arrives last joiner first, so taking it as given would hand m9 the first colour by
  // position. Sorted by date, m1 is first and m8 eighth; the ninth starts the palette again and
  // shares m1's colour.
  const PersonColours colours = personColourMap(nine);
  EXPECT_EQ(colours.value("m1"), QColor::fromRgb(0x2C5C63u));
  EXPECT_EQ(colours.value("m9"), QColor::fromRgb(0x2C5C63u));
  EXPECT_EQ(colours.value("m8"), QColor::fromRgb(0x8C8575u));

  // Same instant: by id; no join date: after everyone with one.
  const PersonColours tie = personColourMap({member("b", "2030-01-01T00:00:00Z"), member("none", std::nullopt),
                                             member("a", "2030-01-01T00:00:00Z")});
  EXPECT_EQ(tie.value("a"), personPalette()[0]);
  EXPECT_EQ(tie.value("b"), personPalette()[1]);
  EXPECT_EQ(tie.value("none"), personPalette()[2]);

  struct Case {
    const char* id;
    QColor expected;
  };
  // With no one in the map, the colour comes from the id alone. The expected colours are fixed, so
  // a change in how the id is turned into a palette entry would recolour people and fail here.
  for (const Case& c : {Case{"abc", QColor::fromRgb(0x23221Eu)}, Case{"", QColor::fromRgb(0x2C5C63u)}})
    EXPECT_EQ(personColourOf({}, c.id), c.expected) << c.id;
  // Someone who is in the map gets the colour found there, not the one their id would give.
  EXPECT_EQ(personColourOf(tie, "b"), personPalette()[1]);
}

TEST(PinClusters, ItemsJoinTheFirstGroupWithin44PixelsOfItsMovingCentre) {
  // Points laid along the equator at zoom 10: pixels convert to longitude exactly there.
  const double zoom = 10;
  // At zoom 10 the world is 256 * 1024 = 262144 pixels wide, so one pixel is about 0.00137 degrees
  // of longitude.
  const double degPerPx = 360.0 / (256 * std::pow(2.0, zoom));
  const auto along = [&](std::initializer_list<double> px) {
    QList<GeoPoint> out;
    for (double x : px) out << GeoPoint{0, x * degPerPx};
    return out;
  };
  // The clustering asks a function for an item's position; here the items are positions
  // themselves, so it hands them back.
  const std::function<GeoPoint(const GeoPoint&)> self = [](const GeoPoint& p) { return p; };
  struct Case {
    const char* name;
    QList<GeoPoint> items;
    double zoom;
    QList<int> counts;
  };
  // The limit itself still joins: 44 does and 45 doesn't. For 0, 40 and 60 the first two have
  // their centre at 20, which is 40 from the third, so it joins, though it lies 60 from the first
  // point. The groups are compared in the order they come back.
  const Case cases[] = {
      {"nothing", {}, zoom, {}},
      {"one", along({0}), zoom, {1}},
      {"44 apart join", along({0, 44}), zoom, {2}},
      {"45 apart do not", along({0, 45}), zoom, {1, 1}},
      {"one level up, 44 becomes 88", along({0, 44}), zoom + 1, {1, 1}},
      {"0, 40, 60: the centre moves to 20 and takes 60", along({0, 40, 60}), zoom, {3}},
      {"0, 40, 80: 80 is 60 from the centre", along({0, 40, 80}), zoom, {2, 1}},
  };
  for (const Case& c : cases) {
    QList<int> counts;
    for (const auto& cl : clusterPins<GeoPoint>(c.items, self, c.zoom)) counts << int(cl.count());
    EXPECT_EQ(counts, c.counts) << c.name;
  }
  const auto two = clusterPins<GeoPoint>(along({0, 40}), self, zoom);
  EXPECT_NEAR(two.first().point.lng, 20 * degPerPx, 1e-12);
}

TEST(PanelRules, FilterSearchOrderAndCount) {
  // Role and trade are separate: "boss" is an admin who also does housekeeping and so appears
  // under two filters, and "both" has two trades. "gone" is missing from this list on purpose, and
  // so is found under "all" alone.
  const ProfilesById people({member("hk", "2030-01-01T00:00:00Z", "worker", true),
                             member("both", "2030-01-01T00:00:00Z", "worker", true, true),
                             member("boss", "2030-01-01T00:00:00Z", "admin", true),
                             member("mgr", "2030-01-01T00:00:00Z", "manager")});
  const QList<WorkerDayRoute> routes{routeOf("hk", "Hannah", {shiftOf("1", "hk", "2031-06-02T08:00:00Z")}),
                                     routeOf("both", "Bo", {shiftOf("2", "both", "2031-06-02T08:00:00Z")}),
                                     routeOf("boss", "Olivia", {shiftOf("3", "boss", "2031-06-02T08:00:00Z")}),
                                     routeOf("mgr", "Max", {shiftOf("4", "mgr", "2031-06-02T08:00:00Z")}),
                                     routeOf("gone", "Zed", {shiftOf("5", "gone", "2031-06-02T08:00:00Z")})};
  struct Case {
    MapPeopleFilter filter;
    const char* expected;
  };
  for (const Case& c : {Case{MapPeopleFilter::all, "Hannah Bo Olivia Max Zed"},
                        Case{MapPeopleFilter::housekeepers, "Hannah Bo Olivia"}, Case{MapPeopleFilter::handymen, "Bo"},
                        Case{MapPeopleFilter::managers, "Olivia Max"}})
    EXPECT_EQ(names(filterRoutesByPeople(routes, people, c.filter)), c.expected) << mapPeopleFilterName(c.filter).toStdString();
  EXPECT_EQ(mapPeopleFilterNamed("handymen"), MapPeopleFilter::handymen);
  // The name is matched with its exact case, and one that isn't recognised falls back to showing
  // everybody.
  EXPECT_EQ(mapPeopleFilterNamed("Handymen"), MapPeopleFilter::all);

  const QList<WorkerDayRoute> named{routeOf("1", "Anna", {}), routeOf("2", "Joanne", {}), routeOf("3", "Zoë", {}),
                                    routeOf("4", "Bob", {})};
  struct Search {
    const char* query;
    const char* expected;
  };
  // Blanks count as no search and keep the whole list. "ANN" is found inside Joanne too, whatever
  // the case, but accents matter: "zoe" doesn't find Zoë, while "zoë" does.
  for (const Search& s : {Search{"   ", "Anna Joanne Zoë Bob"}, Search{"ANN", "Anna Joanne"}, Search{"zoe", ""},
                          Search{"zoë", "Zoë"}, Search{"nobody", ""}})
    EXPECT_EQ(names(filterRoutesByQuery(named, s.query)), s.expected) << s.query;

  // On the clock: newest ping first, then without a ping; off the clock: latest clock-out first, then
  // none, then by lower-cased name.
  const QList<WorkerDayRoute> mixed{
      routeOf("a", "early out", {shiftOf("a", "a", "2031-06-02T08:00:00Z", "2031-06-02T16:00:00Z")}),
      routeOf("b", "Z late out", {shiftOf("b", "b", "2031-06-02T08:00:00Z", "2031-06-02T17:30:00Z")}),
      routeOf("c", "on, no ping", {shiftOf("c", "c", "2031-06-02T08:00:00Z")}),
      routeOf("d", "on 09:50", {shiftOf("d", "d", "2031-06-02T08:00:00Z")}, "2031-06-02T09:50:00Z"),
      routeOf("e", "on 10:05", {shiftOf("e", "e", "2031-06-02T08:00:00Z")}, "2031-06-02T10:05:00Z"),
      routeOf("f", "b same out", {shiftOf("f", "f", "2031-06-02T08:00:00Z", "2031-06-02T16:00:00Z")}),
      routeOf("g", "a same out", {shiftOf("g", "g", "2031-06-02T08:00:00Z", "2031-06-02T16:00:00Z")})};
  // The three on the clock come first, 10:05 before 09:50 before no ping. Then comes the clock-out
  // at 17:30, and the three at 16:00 are settled by name: "a same out", "b same out", "early out".
  EXPECT_EQ(names(orderRoutesForPanel(mixed)),
            "on 10:05 on 09:50 on, no ping Z late out a same out b same out early out");
  EXPECT_EQ(onTheClockCount(mixed), 3);
  EXPECT_EQ(onTheClockCount({}), 0);
  // This person has an open shift and a finished one. The count is of people, so the answer is 1.
  EXPECT_EQ(onTheClockCount({routeOf("x", "x", {shiftOf("x1", "x", "2031-06-02T08:00:00Z"),
                                                 shiftOf("x2", "x", "2031-06-02T06:00:00Z", "2031-06-02T07:00:00Z")})}),
            1);
}

TEST(LiveMapCamera, OpensAtThePunchesWhenNoLineIsKnown) {
  // One argument decides the clock-out's time, its place and the status together, so a finished
  // shift made here has coordinates at both ends.
  const auto withPunch = [](const QString& id, double lat, double lng, std::optional<std::pair<double, double>> out) {
    QJsonObject row{{"id", id}, {"org_id", "o1"}, {"worker_id", "w"}, {"clock_in_at", "2031-06-02T08:00:00Z"},
                    {"clock_in_lat", lat}, {"clock_in_lng", lng}, {"status", out ? "completed" : "active"},
                    {"source", "app"}, {"created_at", "2031-06-02T08:00:00Z"}};
    if (out) {
      row.insert("clock_out_at", "2031-06-02T12:00:00Z");
      row.insert("clock_out_lat", out->first);
      row.insert("clock_out_lng", out->second);
    }
    return Shift::fromJson(row);
  };
  EXPECT_EQ(openingCameraOf({}), std::nullopt);
  // The shift exists but its punch has no coordinates, so there is still nowhere to open, and the
  // answer is none rather than a made-up position.
  EXPECT_EQ(openingCameraOf({routeOf("w", "W", {shiftOf("s", "w", "2031-06-02T08:00:00Z")})}), std::nullopt);
  EXPECT_EQ(openingCameraOf({routeOf("w", "W", {withPunch("s", 51.5, -0.1, std::nullopt)})}),
            (OpeningCamera{{51.5, -0.1}, 14}));
  // Two punches open the map at the middle between them: (51.5 + 51.7) / 2 = 51.6 and (-0.1 - 0.3)
  // / 2 = -0.2, one zoom level further out than for a single punch.
  EXPECT_EQ(openingCameraOf({routeOf("w", "W", {withPunch("s", 51.5, -0.1, std::pair{51.7, -0.3})})}),
            (OpeningCamera{{51.6, -0.2}, 13}));
}

TEST(RouteLayers, ThinningPickingAndHowLongAgo) {
  QList<int> items;
  for (int i = 0; i < 501; ++i) items << i;
  // With 501 items just one has to go. The first and the last must stay, as they are the ends of
  // the route; a list of 500 comes back unchanged below.
  const QList<int> thin = thinEvenly(items);
  ASSERT_EQ(thin.size(), 500);
  EXPECT_EQ(thin.first(), 0);
  EXPECT_EQ(thin.last(), 500);
  items.removeLast();
  EXPECT_EQ(thinEvenly(items), items);

  // A single point has nothing to connect, so no line is drawn. One stretch between two points
  // gives two lines, one drawn over the other.
  EXPECT_TRUE(routePolylines({{51.5, -0.1}}).isEmpty());
  EXPECT_EQ(routePolylines({{51.5, -0.1}, {51.51, -0.1}}).size(), 2);
  EXPECT_EQ(personRoutePolylines({{51.5, -0.1}, {51.51, -0.1}}, Qt::red, true).last().width, 6);

  // At zoom 16 near London a pixel is about 1.49 m: 22 px reach about 33 m.
  const GeoPoint here{51.5, -0.1};
  const double metresPerDegLat = 111'250;
  const auto north = [&](double metres) { return GeoPoint{here.lat + metres / metresPerDegLat, here.lng}; };
  // The two points are equally far from the tap, 20 m north and 20 m south, about 13 pixels. The
  // first is also the earlier in time.
  const RoutePoint a{north(20), at("2031-06-02T08:00:00Z"), {}, "A", {}, RoutePointKind::ping, "w"};
  const RoutePoint b{north(-20), at("2031-06-02T08:01:00Z"), {}, "B", {}, RoutePointKind::ping, "w"};
  // 45 m is about 30 pixels at this zoom, beyond the reach of 22, so a tap there picks nothing
  // instead of the nearest point at whatever distance.
  const RoutePoint far{north(45), at("2031-06-02T08:02:00Z"), {}, "F", {}, RoutePointKind::ping, "w"};
  EXPECT_EQ(nearestPoint({far}, here, 16), std::nullopt) << "45 m is beyond 22 px";
  EXPECT_EQ(nearestPoint({a, b}, here, 16)->name, "A") << "the earlier of equal distances";
  EXPECT_EQ(nearestPoint({}, here, 16), std::nullopt);

  const AppLocalizations& t = AppLocalizations::of();
  const pobi::Instant now = at("2031-06-02T12:00:00Z");
  struct Ago {
    qint64 secondsBefore;
    const char* expected;
  };
  // Whole units are counted and the rest dropped, so 3 h 59 min reads "3 h ago" and 59 seconds
  // still read "now". A time 30 seconds ahead, as from a clock that runs fast, also reads "now"
  // and not a negative number.
  for (const Ago& c : {Ago{59, "now"}, Ago{-30, "now"}, Ago{59 * 60, "59 min ago"}, Ago{60, "1 min ago"},
                       Ago{60 * 60, "1 h ago"}, Ago{3 * 3600 + 59 * 60, "3 h ago"}})
    EXPECT_EQ(WorkerCallout::ago(t, now.addSecs(-c.secondsBefore), now), c.expected) << c.secondsBefore;

  struct Short {
    qint64 seconds;
    const char* expected;
  };
  // Seconds are dropped as well, but from an hour on the minutes are shown even when they are
  // zero: 120 minutes read "2h 0m".
  for (const Short& c : {Short{59, "Under 1m"}, Short{59 * 60, "59m"}, Short{61 * 60, "1h 1m"}, Short{120 * 60, "2h 0m"}})
    EXPECT_EQ(shortDuration(std::chrono::seconds(c.seconds), t), c.expected) << c.seconds;
}

}  // namespace
