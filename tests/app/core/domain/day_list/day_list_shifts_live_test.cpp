// Planned shifts and the area back-fill against the local backend: the office reads all of its
// organisation's shifts and members only the published ones, nobody reads another team's, a worker
// writes none; the back-fill puts the covered flats with a plan after the round's own places, once.
#include <gtest/gtest.h>

#include "app/core/domain/day_list/data/area_backfill.h"
#include "app/core/domain/scheduling/data/scheduling_repository.h"
#include "app/core/session/app_providers.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/member_client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace app;
using pobitest::refusalCode;
using pobitest::run;
using pobitest::signedIn;

// Named, so the unity build keeps these helpers apart from the other live tests' own.
namespace day_list_shifts_live {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string one(pqxx::work& tx, const std::string& sql) { return tx.exec1(sql)[0].c_str(); }

// A team with an area, a building and flats in them; shifts and rows are written as the database.
struct Crew {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker"});
  const pobitest::TestMember& manager = org.byRole("manager");
  const pobitest::TestMember& worker = org.byRole("worker");
  std::string area, building;
  std::vector<std::string> flats;  // Ash (area), Birch (building), Cedar (neither), Daisy (area)
  QDate day{2031, 6, 2};

  Crew() {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    area = one(tx, "insert into public.flat_options (org_id, kind, label) values (" + o + ", 'area', 'Old Town') returning id");
    building = one(tx, "insert into public.flat_options (org_id, kind, label) values (" + o +
                           ", 'building', 'Mill Court') returning id");
    int sort = 0;
    for (const auto& [name, where] : std::vector<std::pair<std::string, std::string>>{
             {"Ash", "area"}, {"Birch", "building"}, {"Cedar", ""}, {"Daisy", "area"}})
      flats.push_back(one(tx, "insert into public.flats (org_id, name, sort_order, area_option_id, building_option_id) "
                              "values (" + o + ", " + tx.quote(name) + ", " + std::to_string(sort++) + ", " +
                              (where == "area" ? tx.quote(area) : "null") + ", " +
                              (where == "building" ? tx.quote(building) : "null") + ") returning id"));
    tx.commit();
  }
  void sql(const std::string& statement) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec(statement);
    tx.commit();
  }
  // A shift of the worker on the day at 09:00 UTC covering the area.
  void shift(bool published, const std::string& kind = "cleaning") {
    sql("insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, published_at, area_option_ids, "
        "assign_kind) values ('" + org.id + "', '" + worker.id + "', '2031-06-02 09:00Z', '2031-06-02 17:00Z', " +
        (published ? "now()" : "null") + ", array['" + area + "']::uuid[], '" + kind + "')");
  }
  std::string scalar(const std::string& query) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    return tx.exec1(query)[0].c_str();
  }
  // The worker's places of the day as "flat name:sort order:occupancy", in sort order.
  std::string places() {
    return scalar("select coalesce(string_agg(f.name || ':' || af.sort_order || ':' || af.occupancy, ' ' "
                  "order by af.sort_order), '') from public.assignment_flats af "
                  "join public.daily_assignments da on da.id = af.assignment_id join public.flats f on f.id = af.flat_id "
                  "where da.org_id = '" + org.id + "' and da.housekeeper_id = '" + worker.id +
                  "' and da.work_date = '2031-06-02'");
  }
};

const pobi::Instant kFrom = *pobi::Instant::parse("2031-06-02T00:00:00Z");
const pobi::Instant kTo = *pobi::Instant::parse("2031-06-03T00:00:00Z");

TEST(PlannedShiftsLive, TheOfficeReadsAllMembersThePublishedNoneAnotherTeams) {
  Crew crew;
  Crew other;
  crew.shift(true);
  crew.shift(false);
  other.shift(true);
  crew.sql("insert into public.planned_shift_tasks (org_id, shift_id, label, sort_order) select org_id, id, 'Keys', 5 "
           "from public.planned_shifts where org_id = '" + crew.org.id + "' and published_at is not null");

  auto manager = signedIn(crew.manager);
  const QList<PlannedShift> all = run(SchedulingRepository(manager.get()).between(kFrom, kTo));
  ASSERT_EQ(all.size(), 2);
  for (const PlannedShift& s : all) EXPECT_EQ(s.orgId, q(crew.org.id));
  auto worker = signedIn(crew.worker);
  const QList<PlannedShift> mine = run(SchedulingRepository(worker.get()).between(kFrom, kTo));
  ASSERT_EQ(mine.size(), 1);
  EXPECT_TRUE(mine[0].publishedAt);
  EXPECT_EQ(mine[0].areaOptionIds, QStringList{q(crew.area)});
  EXPECT_EQ(mine[0].assignKind, ShiftAssignKind::cleaning);
  ASSERT_EQ(mine[0].tasks.size(), 1);
  EXPECT_EQ(mine[0].tasks[0].label, QString("Keys"));
  // The window's end is not in it.
  EXPECT_TRUE(run(SchedulingRepository(manager.get()).between(kTo, kTo.addSecs(86400))).isEmpty());

  // A worker writes no shift; the office names no stranger on one, nor another team's area.
  const auto insert = [&](pobi::BackendClient* client, const std::string& workerId, const std::string& areaId) {
    return refusalCode([&] {
      (void)run(client->from("planned_shifts")
                    .insert(QJsonObject{{"org_id", q(crew.org.id)}, {"worker_id", q(workerId)},
                                        {"starts_at", "2031-06-02T10:00:00Z"}, {"ends_at", "2031-06-02T11:00:00Z"},
                                        {"area_option_ids", QJsonArray{q(areaId)}}})
                    .execute());
    });
  };
  EXPECT_TRUE(insert(worker.get(), crew.worker.id, crew.area).has_value());
  // A worker's delete reaches no row.
  EXPECT_FALSE(refusalCode([&] { (void)run(worker->from("planned_shifts").remove().eq("org_id", q(crew.org.id)).execute()); }));
  EXPECT_EQ(insert(manager.get(), other.worker.id, crew.area), QString("PS002"));
  EXPECT_EQ(insert(manager.get(), crew.worker.id, other.area), QString("23503"));
  EXPECT_FALSE(insert(manager.get(), crew.worker.id, crew.area));
  EXPECT_EQ(crew.scalar("select count(*) from public.planned_shifts where org_id = '" + crew.org.id + "'"), "3");
  EXPECT_EQ(other.scalar("select count(*) from public.planned_shifts where org_id = '" + other.org.id + "'"), "1");
}

TEST(AreaBackfillLive, CoveredFlatsFollowTheRoundsOwnPlacesOnce) {
  Crew crew;
  const std::string o = crew.org.id;
  // Ash is already in the worker's round; Ash, Birch and Cedar have a plan; Daisy has none.
  crew.sql("insert into public.flat_day_status (org_id, flat_id, work_date, status) values ('" + o + "', '" +
           crew.flats[0] + "', '2031-06-02', 'turnover'), ('" + o + "', '" + crew.flats[1] + "', '2031-06-02', 'staying'), "
           "('" + o + "', '" + crew.flats[2] + "', '2031-06-02', 'turnover')");
  crew.sql("with r as (insert into public.daily_assignments (org_id, work_date, housekeeper_id) values ('" + o +
           "', '2031-06-02', '" + crew.worker.id + "') returning id) insert into public.assignment_flats (org_id, "
           "assignment_id, flat_id, sort_order, occupancy) select '" + o + "', id, '" + crew.flats[0] +
           "', 0, 'turnover' from r");
  auto client = signedIn(crew.manager);
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(client.get())}});
  const BackfillArgs args{.areaIds = {q(crew.area)},
                          .buildingIds = {q(crew.building)},
                          .days = {crew.day.addDays(1), crew.day, crew.day.addDays(2)},
                          .kind = ShiftAssignKind::cleaning,
                          .managerId = q(crew.manager.id),
                          .orgId = q(o),
                          .workerId = q(crew.worker.id)};
  EXPECT_EQ(run(backfillAreaAssignments(c, args)), 1);
  EXPECT_EQ(crew.places(), "Ash:0:turnover Birch:1:staying");
  EXPECT_EQ(run(backfillAreaAssignments(c, args)), 0);
  EXPECT_EQ(crew.places(), "Ash:0:turnover Birch:1:staying");

  // A maintenance-only shift makes no round; nothing here has the maintenance reminder.
  BackfillArgs jobs = args;
  jobs.kind = ShiftAssignKind::maintenance;
  EXPECT_EQ(run(backfillAreaAssignments(c, jobs)), 0);
  EXPECT_EQ(crew.scalar("select count(*) from public.daily_assignments where org_id = '" + o + "'"), "1");
  // Nothing covered: nothing read, nothing added.
  BackfillArgs nowhere = args;
  nowhere.areaIds.clear();
  nowhere.buildingIds.clear();
  EXPECT_EQ(run(backfillAreaAssignments(c, nowhere)), 0);
}

}  // namespace day_list_shifts_live
