// Who is on the clock now, against the local backend, on a pinned clock at two moments with shifts
// begun before the organisation's midnight: twenty past midnight in London, and seven in the morning
// with the organisation in Auckland. The manager's home, the clock day, the live map and a day route,
// the live board, the day report's break line and the worker's own home and route count every running
// shift, whatever day it began; the days' own lists keep each shift on the day it began.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/admin/ui/admin_home_screen.h"
#include "app/features/housekeeping/ui/admin_live_board_screen.h"
#include "app/features/reports/data/day_report_providers.h"
#include "app/features/timeclock/ui/admin_clock_day_screen.h"
#include "app/features/timeclock/ui/worker_home_screen.h"
#include "app/features/tracking/data/tile_loader.h"
#include "app/features/tracking/ui/admin_day_route_screen.h"
#include "app/features/tracking/ui/admin_live_map_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/features/tracking/tile_server.h"
#include "tests/backend/support/backend_support.h"
#include "tests/support/drawn_text.h"
#include "tests/support/event_wait.h"
#include "tests/support/member_client.h"
#include "tests/support/shifted_clock.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace on_the_clock_live {

using namespace app;

QString q(const std::string& s) { return QString::fromStdString(s); }
const AppLocalizations& texts() { return AppLocalizations::of(); }

enum Who { hugo, max, harry, nina };
const char* const kNames[] = {"Hugo Hale", "Max Moss", "Harry Hart", "Nina Nye"};

// A wall time of the organisation's clock, "2026-02-17T23:30".
QDateTime wallIn(const char* zone, const char* wall) {
  const QDateTime plain = QDateTime::fromString(QString::fromLatin1(wall), Qt::ISODate);
  return QDateTime(plain.date(), plain.time(), QTimeZone(QByteArray(zone))).toUTC();
}

struct Punch {
  Who who;
  const char* in;
  const char* out = nullptr;       // none: still running
  const char* pausedAt = nullptr;  // on a break since then
  const char* shownIn = nullptr;   // a running one's clock-in as today's lists write it
};

// The head of someone's route of today: the time worked today, from midnight for a shift begun
// before it, and the route's shifts.
struct RouteHead {
  Who who;
  const char* worked;
  int shifts;
};

struct Moment {
  const char* name;
  const char* zone;
  const char* now;
  std::vector<Punch> punches;
  const char* planStart;      // today's published plans of `planned` begin then
  std::vector<Who> planned;
  std::vector<Who> onTheClock;
  int paused;
  int longShifts;             // at 16 hours
  Who sinceBefore;            // on the clock from before the organisation's midnight, on a break
  std::vector<Who> missed;
  std::vector<RouteHead> heads;
  Punch beganToday;           // running since after midnight (added when not among the punches)
  const char* dateLineBefore; // the worker's home a moment before midnight, and after it
  const char* dateLine;
};

void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

const Moment kMoments[] = {
    // Hugo in since 23:30 and on a break, Max since 10:45 the day before, Harry since 00:10; Nina
    // worked the day before only. Max's 13 hours 35 are not yet long.
    {"LondonAtTwentyPastMidnight", "Europe/London", "2026-02-18T00:20",
     {{hugo, "2026-02-17T23:30", nullptr, "2026-02-18T00:05", "Tue 23:30"},
      {max, "2026-02-17T10:45", nullptr, nullptr, "Tue 10:45"},
      {harry, "2026-02-18T00:10", nullptr, nullptr, "00:10"},
      {nina, "2026-02-17T09:00", "2026-02-17T17:00"}},
     "2026-02-18T00:00", {hugo, nina}, {hugo, max, harry}, 1, 0, hugo, {nina},
     {{hugo, "5m", 1}, {max, "20m", 1}, {harry, "10m", 1}},
     {harry, "2026-02-18T00:10"}, "TUESDAY 17 FEB", "WEDNESDAY 18 FEB"},
    // Harry in since 22:00 and on a break, Max since 10:45 the day before (20 hours 15: long);
    // Hugo came and went this morning; nobody clocked in on the organisation's today is running.
    // Nina worked the day before.
    {"AucklandAtSevenInTheMorning", "Pacific/Auckland", "2026-06-17T07:00",
     {{harry, "2026-06-16T22:00", nullptr, "2026-06-17T06:40", "Tue 22:00"},
      {max, "2026-06-16T10:45", nullptr, nullptr, "Tue 10:45"},
      {hugo, "2026-06-17T05:00", "2026-06-17T06:00"},
      {nina, "2026-06-16T09:00", "2026-06-16T17:00"}},
     "2026-06-17T06:00", {harry, nina}, {harry, max}, 1, 1, harry, {nina},
     {{harry, "6h 40m", 1}, {max, "7h 0m", 1}, {hugo, "1h 0m", 1}},
     {hugo, "2026-06-17T06:30"}, "TUESDAY 16 JUN", "WEDNESDAY 17 JUN"},
};

struct OnTheClockLive : ::testing::TestWithParam<Moment> {
  const Moment& m = GetParam();
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker", "worker", "worker", "worker"});
  std::map<Who, std::string> running;  // the shift id of each one on the clock
  QDate today;
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  std::unique_ptr<pobitest::ShiftedClock> pinned;
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;
  std::unique_ptr<QWidget> host;

  const pobitest::TestMember& member(Who w) const { return org.byRole("worker", int(w)); }
  QString id(Who w) const { return q(member(w).id); }

  void SetUp() override {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec_params("update public.org_settings set timezone = $2 where org_id = $1", org.id, std::string(m.zone));
    for (Who w : {hugo, max, harry, nina})
      tx.exec_params("update public.profiles set full_name = $2 where id = $1", member(w).id, std::string(kNames[w]));
    const auto utc = [&](const char* wall) { return wallIn(m.zone, wall).toString(Qt::ISODateWithMs).toStdString(); };
    for (const Punch& p : m.punches) punch(tx, p);
    for (Who w : m.planned)
      tx.exec_params("insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, published_at) "
                     "values ($1, $2, $3::timestamptz, $3::timestamptz + interval '8 hours', "
                     "$3::timestamptz - interval '2 days')",
                     org.id, member(w).id, utc(m.planStart));
    tx.commit();
    const QDateTime now = wallIn(m.zone, m.now);
    today = now.toTimeZone(QTimeZone(QByteArray(m.zone))).date();
    pinned = std::make_unique<pobitest::ShiftedClock>(now);
  }
  void punch(pqxx::work& tx, const Punch& p) {
    const auto utc = [&](const char* wall) { return wallIn(m.zone, wall).toString(Qt::ISODateWithMs).toStdString(); };
    const auto row = tx.exec_params1(
        "insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status, paused_at) "
        "values ($1, $2, $3::timestamptz, $4::timestamptz, $5, $6::timestamptz) returning id",
        org.id, member(p.who).id, utc(p.in), p.out ? std::optional(utc(p.out)) : std::nullopt,
        std::string(p.out ? "completed" : "active"), p.pausedAt ? std::optional(utc(p.pausedAt)) : std::nullopt);
    if (!p.out) running[p.who] = row[0].c_str();
  }
  void TearDown() override {
    host.reset();
    c.reset();
    client.reset();
    pinned.reset();
    OrgClock::setTimezone(QStringLiteral("Europe/London"));
  }

  // A session of `who` (the manager when none), with an empty window that holds its screens.
  pobi::ProviderContainer& signIn(std::optional<Who> who = std::nullopt) {
    const pobitest::TestMember& me = who ? member(*who) : org.byRole("manager");
    client = pobitest::signedIn(me);
    const Profile profile = Profile::fromJson(QJsonObject{{"id", q(me.id)},
                                                          {"org_id", q(org.id)},
                                                          {"role", who ? "worker" : "manager"},
                                                          {"full_name", who ? kNames[*who] : "Mia Manager"}});
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(std::optional(q(me.id))),
                      profileProvider.overrideWithValue(ProfileValue(profile))}});
    host = std::make_unique<QWidget>();
    ProvidersOf::setScope(host.get(), c.get());
    new QVBoxLayout(host.get());
    host->resize(390, 844);
    host->show();
    // The app starts on the organisation's zone, remembered or read; so does every screen here.
    pobitest::run(c->future(orgTimezoneProvider), 20'000);
    return *c;
  }
  void signOut() {
    host.reset();
    c.reset();
    client.reset();
  }
  template <typename Screen>
  Screen* put(Screen* screen) {
    host->layout()->addWidget(screen);
    return screen;
  }
  QString textOf(const char* key) const {
    auto* s = host->findChild<StyledText*>(QString::fromLatin1(key));
    return s ? s->text() : QStringLiteral("<none>");
  }
  // The texts of the view's own text pieces, each whole.
  static QStringList textsIn(const QWidget* view) {
    QStringList out;
    if (view)
      for (const StyledText* t : view->findChildren<StyledText*>()) out << t->text();
    return out;
  }
  QString lineOf(const QString& key) const {
    auto* row = host->findChild<QWidget*>(key);
    auto* line = row ? row->findChild<StyledText*>(QStringLiteral("map-row-line")) : nullptr;
    return line ? line->text() : QStringLiteral("<none>");
  }
  // Every text the view paints, whoever paints it.
  static QString drawnBy(QWidget* view) {
    pobitest::DrawnTextDevice device(view->size().expandedTo(QSize(1, 1)));
    view->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    QStringList out;
    for (const pobitest::DrawnText& d : device.drawn()) out << d.text;
    return out.join(QLatin1Char('\n'));
  }
  QString count() const { return QString::number(m.onTheClock.size()); }
  QDate dayOf(const char* wall) const { return QDateTime::fromString(QString::fromLatin1(wall), Qt::ISODate).date(); }
};

TEST_P(OnTheClockLive, TheManagersHomeCountsEveryRunningShift) {
  auto& c = signIn();
  auto* home = put(new AdminHomeScreen(c));
  const QString pause = texts().homeToolOnPause(m.paused);
  const bool shown = pobitest::waitUntil([&] {
    return home->runningShown() == int(m.onTheClock.size()) && textOf("home-of-staff").endsWith(pause) &&
           textOf("home-stat-long") == QString::number(m.longShifts);
  }, 20'000);
  EXPECT_TRUE(shown);
  EXPECT_EQ(home->runningShown(), int(m.onTheClock.size()));
  EXPECT_EQ(textOf("home-running"), count());
  EXPECT_TRUE(textOf("home-of-staff").endsWith(pause)) << textOf("home-of-staff").toStdString();
  EXPECT_EQ(textOf("home-stat-long"), QString::number(m.longShifts));
}

TEST_P(OnTheClockLive, TheClockDayHoldsEveryRunningShiftAndMissesNobodyOnTheClock) {
  auto& c = signIn();
  auto* day = put(new AdminTodayScreen(c));
  ASSERT_EQ(day->selectedDate(), today);
  const auto rowOf = [&](Who w) { return day->findChild<QWidget*>(QStringLiteral("clock-row-") + q(running[w])); };
  const bool shown = pobitest::waitUntil([&] {
    return day->shown() == AdminTodayScreen::Shown::list && textOf("clock-summary-count") == count() &&
           rowOf(m.sinceBefore) && day->findChild<QWidget*>(QStringLiteral("clock-out-") + id(nina));
  }, 20'000);
  EXPECT_TRUE(shown);
  EXPECT_EQ(textOf("clock-summary-count"), count());
  for (Who w : m.onTheClock) EXPECT_NE(rowOf(w), nullptr) << kNames[w] << " runs";
  // A clock-in of an earlier day carries its weekday; one of today its time alone.
  for (const Punch& p : m.punches)
    if (p.shownIn)
      EXPECT_TRUE(textsIn(rowOf(p.who)).contains(texts().clockInAt(q(p.shownIn))))
          << kNames[p.who] << ": " << textsIn(rowOf(p.who)).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(textOf("clock-stat-long-count"), QString::number(m.longShifts));
  for (Who w : {hugo, max, harry, nina}) {
    const bool missed = std::find(m.missed.begin(), m.missed.end(), w) != m.missed.end();
    EXPECT_EQ(day->findChild<QWidget*>(QStringLiteral("clock-out-") + id(w)) != nullptr, missed) << kNames[w];
  }

  // The day before keeps the shifts begun on it, and only those.
  day->changeDay(-1);
  int before = 0;
  for (const Punch& p : m.punches) before += dayOf(p.in) < today;
  const auto clocked = [&] {
    return textOf("clock-summary-count").toInt() + textOf("clock-stat-finished-count").toInt();
  };
  ASSERT_TRUE(pobitest::waitUntil([&] {
    return day->shown() == AdminTodayScreen::Shown::list && !day->stale() && clocked() == before;
  }, 20'000)) << clocked();
  EXPECT_NE(rowOf(m.sinceBefore), nullptr);
}

TEST_P(OnTheClockLive, TheLiveMapAndTheDayRouteShowEveryRunningShift) {
  trackingtest::TileServer tiles;
  TileSources::overrideForTests(TileSources{tiles.tileTemplate(), {}, QStringLiteral("© OpenStreetMap"), {}});
  const auto restore = qScopeGuard([] { TileSources::overrideForTests(std::nullopt); });
  auto& c = signIn();
  host->resize(1280, 800);
  auto* map = put(new AdminLiveMapScreen(c));
  const auto rowOf = [&](Who w) { return map->findChild<QWidget*>(QStringLiteral("map-row-") + id(w)); };
  const bool shown = pobitest::waitUntil([&] {
    return textOf("map-sheet-number") == count() &&
           std::all_of(m.onTheClock.begin(), m.onTheClock.end(), [&](Who w) { return rowOf(w) != nullptr; });
  }, 20'000);
  EXPECT_TRUE(shown);
  EXPECT_EQ(textOf("map-sheet-number"), count());
  for (Who w : m.onTheClock) EXPECT_NE(rowOf(w), nullptr) << kNames[w] << " is listed";
  for (const Punch& p : m.punches)
    if (p.shownIn)
      EXPECT_TRUE(lineOf(QStringLiteral("map-row-") + id(p.who)).startsWith(texts().mapRowStillIn(q(p.shownIn), QString())))
          << lineOf(QStringLiteral("map-row-") + id(p.who)).toStdString();
  delete map;

  auto* route = put(new AdminDayRouteScreen(c, {.day = today, .workerId = id(m.sinceBefore)}));
  const auto card = [&] { return route->findChild<QWidget*>(QStringLiteral("route-shift-") + q(running[m.sinceBefore])); };
  EXPECT_TRUE(pobitest::waitUntil([&] { return card() != nullptr; }, 20'000))
      << "today's route holds the shift begun before midnight";
  const auto since = std::find_if(m.punches.begin(), m.punches.end(), [&](const Punch& p) { return p.who == m.sinceBefore; });
  EXPECT_TRUE(textsIn(card()).contains(q(since->shownIn))) << textsIn(card()).join(QLatin1Char('|')).toStdString();
}

struct LocalTiles {
  trackingtest::TileServer tiles;
  LocalTiles() { TileSources::overrideForTests(TileSources{tiles.tileTemplate(), {}, QStringLiteral("© OpenStreetMap"), {}}); }
  ~LocalTiles() { TileSources::overrideForTests(std::nullopt); }
};

TEST_P(OnTheClockLive, TodaysRouteCountsACarriedShiftFromMidnightAndKeepsIt) {
  LocalTiles tiles;
  auto& c = signIn();
  host->resize(1280, 800);
  for (const RouteHead& h : m.heads) {
    SCOPED_TRACE(kNames[h.who]);
    // The moment again for each route: its time is read to the minute.
    pinned->moveTo(wallIn(m.zone, m.now));
    auto* route = put(new AdminDayRouteScreen(c, {.day = today, .workerId = id(h.who)}));
    const QString line = texts().routeShiftsAndPoints(h.shifts, 0);
    const bool shown = pobitest::waitUntil([&] {
      return textOf("map-sheet-line") == line && (!h.worked || textOf("map-sheet-number") == q(h.worked));
    }, 20'000);
    EXPECT_TRUE(shown) << textOf("map-sheet-number").toStdString() << " / " << textOf("map-sheet-line").toStdString();
    if (running.count(h.who)) {
      EXPECT_NE(route->findChild<QWidget*>(QStringLiteral("route-shift-") + q(running[h.who])), nullptr);
      const auto* chip = route->findChild<QWidget*>(QStringLiteral("map-status-chip"));
      EXPECT_TRUE(chip && chip->accessibleName() == texts().calloutOnTheClock());
    }
    delete route;
  }
}

// The day before shows the shifts begun on it, and none begun since, running or not.
TEST_P(OnTheClockLive, TheDayBeforesMapAndRoutesLeaveOutTodaysRunningShifts) {
  if (!running.count(m.beganToday.who)) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    punch(tx, m.beganToday);
    tx.commit();
  }
  const Who late = m.beganToday.who;
  std::set<Who> before;
  for (const Punch& p : m.punches)
    if (dayOf(p.in) < today) before.insert(p.who);
  ASSERT_EQ(before.count(late), 0u);
  LocalTiles tiles;
  auto& c = signIn();
  host->resize(1280, 800);
  auto* map = put(new AdminLiveMapScreen(c));
  const auto rowOf = [&](Who w) { return map->findChild<QWidget*>(QStringLiteral("map-row-") + id(w)); };
  ASSERT_TRUE(pobitest::waitUntil([&] { return rowOf(late) != nullptr; }, 20'000)) << "today lists the late one";
  map->shiftDay(-1);
  const bool shown = pobitest::waitUntil([&] {
    return textOf("map-sheet-number") == QString::number(before.size()) &&
           std::all_of(before.begin(), before.end(), [&](Who w) { return rowOf(w) != nullptr; });
  }, 20'000);
  EXPECT_TRUE(shown) << textOf("map-sheet-number").toStdString();
  EXPECT_EQ(rowOf(late), nullptr);
  delete map;

  // The day before's route of the one on the clock since then is that day's as it was.
  auto* route = put(new AdminDayRouteScreen(c, {.day = today.addDays(-1), .workerId = id(m.sinceBefore)}));
  EXPECT_TRUE(pobitest::waitUntil([&] {
    return route->findChild<QWidget*>(QStringLiteral("route-shift-") + q(running[m.sinceBefore])) &&
           textOf("map-sheet-line") == texts().routeShiftsAndPoints(1, 0);
  }, 20'000)) << textOf("map-sheet-line").toStdString();
  delete route;
  route = put(new AdminDayRouteScreen(c, {.day = today.addDays(-1), .workerId = id(late)}));
  EXPECT_TRUE(pobitest::waitUntil([&] { return route->findChild<QWidget*>(QStringLiteral("route-no-shift")); }, 20'000));
  EXPECT_EQ(route->findChild<QWidget*>(QStringLiteral("route-shift-") + q(running[late])), nullptr);

  // Her own route of the day before too.
  signOut();
  auto& hers = signIn(late);
  route = put(new AdminDayRouteScreen(hers, {.day = today.addDays(-1), .ownRoute = true}));
  EXPECT_TRUE(pobitest::waitUntil([&] { return route->findChild<QWidget*>(QStringLiteral("route-no-shift")); }, 20'000));
  EXPECT_EQ(route->findChild<QWidget*>(QStringLiteral("route-shift-") + q(running[late])), nullptr);
}

TEST_P(OnTheClockLive, TheBoardAndTheDayReportSayWhoIsOnTheClockAndOnABreakNow) {
  // The one on the clock from before midnight has a round today.
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string day = today.toString(Qt::ISODate).toStdString();
    const auto one = [&](const char* sql, const auto&... args) {
      return std::string(tx.exec_params1(sql, args...)[0].c_str());
    };
    const std::string flat =
        one("insert into public.flats (org_id, name, sort_order) values ($1, 'Harbour 1', 0) returning id", org.id);
    const std::string round = one("insert into public.daily_assignments (org_id, work_date, housekeeper_id) "
                                  "values ($1, $2::date, $3) returning id",
                                  org.id, day, member(m.sinceBefore).id);
    tx.exec_params("insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order) "
                   "values ($1, $2, $3, 0)",
                   org.id, round, flat);
    tx.exec_params("update public.profiles set is_housekeeper = true where id = $1", member(m.sinceBefore).id);
    tx.commit();
  }
  auto& c = signIn();
  const DayReport report = pobitest::run(c.future(dayReportProvider(today)), 20'000);
  EXPECT_EQ(report.pausedNow, QStringList{id(m.sinceBefore)}) << "on a break now";

  put(new AdminLiveBoardScreen(c));
  const std::string key = "board-last-seen-" + member(m.sinceBefore).id;
  const QString onTheClock = QStringLiteral(" · ") + texts().homeOnTheClock();
  EXPECT_TRUE(pobitest::waitUntil([&] { return textOf(key.c_str()).endsWith(onTheClock); }, 20'000))
      << textOf(key.c_str()).toStdString();
}

TEST_P(OnTheClockLive, TheWorkersHomeNeverSaysNothingIsClockedWhileSheIsOnTheClock) {
  auto& c = signIn(m.sinceBefore);
  auto* home = put(new WorkerHomeScreen(c));
  const auto door = [&] { return home->findChild<QWidget*>(QStringLiteral("home-door-today")); };
  const bool live =
      pobitest::waitUntil([&] { return door() && drawnBy(door()).contains(texts().todayDoorLive()); }, 20'000);
  ASSERT_TRUE(live) << (door() ? drawnBy(door()).toStdString() : "no door");
  const QString all = drawnBy(home);
  EXPECT_FALSE(all.contains(texts().todayNothingClocked())) << all.toStdString();
  EXPECT_FALSE(all.contains(texts().todayNothingTitle())) << all.toStdString();
  delete home;

  // Her own route of today holds the shift she is on.
  auto* route = put(new AdminDayRouteScreen(c, {.day = today, .ownRoute = true}));
  EXPECT_TRUE(pobitest::waitUntil([&] {
    return route->findChild<QWidget*>(QStringLiteral("route-shift-") + q(running[m.sinceBefore])) != nullptr;
  }, 20'000));
}

// A moment before the organisation's midnight her home shows the day ending; at midnight it turns
// to the new day by itself: its date, its greeting and today's shifts.
TEST_P(OnTheClockLive, TheWorkersHomeTurnsToTheNewDayAtTheOrganisationsMidnight) {
  const QDateTime midnight = QDateTime(today, QTime(0, 0), QTimeZone(QByteArray(m.zone)));
  pinned.reset();
  pinned = std::make_unique<pobitest::ShiftedClock>(midnight.addSecs(-12));
  auto& c = signIn(nina);
  auto* home = put(new WorkerHomeScreen(c));
  const auto door = [&] {
    // The row paints its line; a dot keeps to the word before it.
    auto* d = home->findChild<QWidget*>(QStringLiteral("home-door-today"));
    return d ? drawnBy(d).replace(QChar(0x00A0), QLatin1Char(' ')) : QString();
  };
  const QString done = texts().todayDoorDone(formatDuration(texts(), 8 * 60, true), 1);
  const bool evening = pobitest::waitUntil([&] {
    return textOf("home-date-line") == q(m.dateLineBefore) && door().contains(done);
  }, 9'000);
  ASSERT_TRUE(evening && pobi::Clock::instance().nowMs() < midnight.toMSecsSinceEpoch())
      << textOf("home-date-line").toStdString() << " / " << door().toStdString();
  EXPECT_EQ(textOf("home-greeting"), texts().homeGreeting(texts().greetingEvening(), QStringLiteral("Nina")));

  const bool morning = pobitest::waitUntil([&] {
    return textOf("home-date-line") == q(m.dateLine) && door().contains(texts().todayNothingClocked());
  }, 30'000);
  EXPECT_TRUE(morning) << textOf("home-date-line").toStdString() << " / " << door().toStdString();
  EXPECT_EQ(textOf("home-greeting"), texts().homeGreeting(texts().greetingMorning(), QStringLiteral("Nina")));
}

INSTANTIATE_TEST_SUITE_P(Moments, OnTheClockLive, ::testing::ValuesIn(kMoments),
                         [](const ::testing::TestParamInfo<Moment>& info) { return std::string(info.param.name); });

}  // namespace on_the_clock_live
