// Day routes against the local backend: the office reads a worker's route of the day built from
// their pings, a worker reads only their own, and a ping that arrives later joins the next read.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/work_clock.h"
#include "app/features/tracking/data/day_route_providers.h"
#include "app/features/tracking/data/route_geometry.h"
#include "tests/backend/support/backend_support.h"
#include "tests/support/member_client.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace day_routes_live {

using namespace app;

QString q(const std::string& s) { return QString::fromStdString(s); }

void sql(const std::string& statement) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  tx.exec(statement);
  tx.commit();
}

// A member's app: their client, store and profile in one container.
struct App {
  std::unique_ptr<pobi::BackendClient> client;
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::unique_ptr<pobi::ProviderContainer> c;

  App(const pobitest::TestMember& m, const std::string& orgId, const char* role)
      : client(pobitest::signedIn(m)) {
    const Profile me = Profile::fromJson(
        QJsonObject{{"id", q(m.id)}, {"org_id", q(orgId)}, {"role", role}, {"full_name", "Wes Walker"}});
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      profileProvider.overrideWithValue(ProfileValue(me))}});
  }
  template <typename P>
  auto read(const P& provider) {
    auto reading = c->future(provider);
    return pobitest::run(std::move(reading), 20'000);
  }
};

std::string clockIn(const pobitest::TestMember& m) {
  auto in = m.client().post("shifts", nlohmann::json::object(), {{"Prefer", "return=representation"}});
  EXPECT_EQ(in.status, 201) << in.body;
  return in.json()[0]["id"].get<std::string>();
}

// Pings of a shift, `minutesAgo` apart in the past, at these latitudes.
void pings(const std::string& orgId, const std::string& worker, const std::string& shift,
           std::initializer_list<std::pair<int, double>> minutesAgoAndLat) {
  for (const auto& [ago, lat] : minutesAgoAndLat)
    sql("insert into public.location_pings (org_id, shift_id, worker_id, lat, lng, accuracy_m, recorded_at) values ('" +
        orgId + "', '" + shift + "', '" + worker + "', " + std::to_string(lat) + ", -0.12, 8, now() - interval '" +
        std::to_string(ago) + " minutes')");
}

QList<double> latsOf(const QList<LocationPing>& list) {
  QList<double> out;
  for (const auto& p : list) out << std::round(p.lat() * 1000) / 1000;
  return out;
}

TEST(DayRoutesLive, TheOfficeReadsAWorkersCleanedRouteAndAWorkerOnlyTheirOwn) {
  const auto org = pobitest::makeOrg({"manager", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& worker = org.byRole("worker");
  const auto& colleague = org.byRole("worker", 1);
  sql("update public.profiles set full_name = 'Wes Walker' where id = '" + worker.id + "'");
  const std::string shift = clockIn(worker);
  const std::string theirs = clockIn(colleague);
  // The third reading jumps 100 km in a minute: a bad fix the route leaves out.
  pings(org.id, worker.id, shift, {{4, 51.500}, {3, 51.502}, {2, 52.400}, {1, 51.504}});
  pings(org.id, colleague.id, theirs, {{2, 51.600}});

  App office(manager, org.id, "manager");
  const QDate day = orgLocal(pobi::Instant::now(), office.read(orgTimezoneProvider)).date();
  const std::optional<WorkerDayRoute> route = office.read(workerDayRouteProvider({day, q(worker.id)}));
  ASSERT_TRUE(route.has_value());
  EXPECT_EQ(route->name, "Wes Walker");
  ASSERT_EQ(route->shifts.size(), 1);
  EXPECT_EQ(route->shifts[0].id(), q(shift));
  EXPECT_EQ(latsOf(route->allPings()), (QList<double>{51.5, 51.502, 52.4, 51.504}));
  EXPECT_EQ(latsOf(shiftGeometryOf(route->shifts[0], route->allPings()).pings), (QList<double>{51.5, 51.502, 51.504}));
  EXPECT_EQ(office.read(dayRoutesProvider(day)).size(), 2) << "both workers on the office's map";
  EXPECT_FALSE(office.read(myDayRouteProvider(day)).has_value()) << "the manager has no shift of their own";

  // A ping that arrives later joins the next read of the day, which asks only for what is new.
  const auto accumulator = office.c->read(dayPingsProvider(day));
  const std::optional<pobi::Instant> cursor = accumulator->cursor();
  ASSERT_TRUE(cursor.has_value());
  pings(org.id, worker.id, shift, {{0, 51.506}});
  office.c->invalidate(dayRoutesProvider(day));
  const auto again = office.read(workerDayRouteProvider({day, q(worker.id)}));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(latsOf(again->allPings()).last(), 51.506);
  EXPECT_GT(*office.c->read(dayPingsProvider(day))->cursor(), *cursor);

  // A clock-out elsewhere reaches the routes through the live feed's refresh of the day's shifts.
  sql("update public.shifts set clock_out_at = now(), status = 'completed' where id = '" + theirs + "'");
  LiveInvalidations::instance().run(QStringLiteral("invalidateShiftsIn"), *office.c);
  const auto after = office.read(workerDayRouteProvider({day, q(colleague.id)}));
  ASSERT_TRUE(after.has_value());
  EXPECT_FALSE(after->isOnTheClock());

  App mine(worker, org.id, "worker");
  const auto own = mine.read(myDayRouteProvider(day));
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->workerId, q(worker.id));
  EXPECT_EQ(own->pings.value(q(shift)).size(), 5);
  const QList<WorkerDayRoute> seen = mine.read(dayRoutesProvider(day));
  ASSERT_EQ(seen.size(), 1) << "a worker's map holds only their own route";
  EXPECT_EQ(seen[0].workerId, q(worker.id));
  EXPECT_FALSE(mine.read(workerDayRouteProvider({day, q(colleague.id)})).has_value());
}

}  // namespace day_routes_live
