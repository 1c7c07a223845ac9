// The housekeeping repository against the local backend: reads with their embeds, the device
// copies, linen writes and the linen plan, and what the access rules let each member read and write.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/time/day_key.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_repository.h"
#include "platform/backend/backend_client.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/member_client.h"
#include "tests/support/event_wait.h"

#include <QTemporaryDir>

#include <algorithm>

using namespace app;
using pobitest::refusalCode;
using pobitest::run;
using pobitest::signedIn;

namespace {

// libpqxx works in std::string and the repository in QString, so ids and dates cross between the
// two here; both directions go through UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

}  // namespace

// One organisation with a manager and two housekeepers, its flats and options, rounds on several
// days with checklist lines and photos, and guest movements, made straight in the database.
namespace {

// The constructor does all the work in one superuser transaction, which row security does not hold
// back, so rows of several members can be made at once. The public fields keep the ids the tests
// compare against. Every date is counted from day: rounds lie three, two and one days before it
// and on it, and a flat status also on the day after.
struct Seed {
  pobitest::TestOrg org;
  std::string manager, hannah, harry;
  std::string building, studio, one;
  std::vector<std::string> flats;
  QDate day{2031, 5, 14};
  std::string hannahRound, harryRound;
  std::string placeA, placeB, placeC, harryPlace, pastOpen, pastDone;

  // exec1 throws unless the query gives exactly one row, so a failed insert stops the seed here
  // instead of leaving an empty id for later statements. The text is copied into the returned
  // string before the row goes away.
  static std::string one1(pqxx::work& tx, const std::string& query) { return tx.exec1(query)[0].c_str(); }

  Seed() {
    // The order of the roles matters: worker 0 is Hannah and worker 1 is Harry, and the tests sign
    // in with byRole("worker", 0) when they need Hannah's client.
    org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
    manager = org.byRole("manager").id;
    hannah = org.byRole("worker", 0).id;
    harry = org.byRole("worker", 1).id;
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    tx.exec("update public.profiles set is_housekeeper = true where org_id = " + o + " and role = 'worker'");
    // Hannah is on the clock: a housekeeper's ticks need it.
    tx.exec("insert into public.shifts (org_id, worker_id, clock_in_at, status) values (" + o + ", " + tx.quote(hannah) +
            ", now() - interval '1 hour', 'active')");
    building = one1(tx, "insert into public.flat_options (org_id, kind, label) values (" + o +
                            ", 'building', 'Mill Court') returning id");
    studio = one1(tx, "insert into public.flat_options (org_id, kind, label) values (" + o +
                          ", 'type', 'Studio') returning id");
    one = one1(tx, "insert into public.flat_options (org_id, kind, label) values (" + o +
                       ", 'number', '1') returning id");
    // sort_order is i % 2, so F2, F4 and F6 get 0 and F1, F3 and F5 get 1: a read by sort order
    // and then name differs from the order of insertion. F6 is the only inactive flat and must
    // stay out of the lists, which leaves five. All six share the building, type and number
    // option, so one linen rule can cover them.
    for (int i = 1; i <= 6; ++i)
      flats.push_back(one1(tx, "insert into public.flats (org_id, name, sort_order, type_option_id, number_option_id, "
                               "building_option_id, address, active) values (" + o + ", 'F" + std::to_string(i) +
                               "', " + std::to_string(i % 2) + ", " + tx.quote(studio) + ", " + tx.quote(one) + ", " +
                               tx.quote(building) + ", '" + std::to_string(i) + " Mill Lane', " +
                               (i == 6 ? "false" : "true") + ") returning id"));
    auto round = [&](const std::string& who, const QDate& date) {
      return one1(tx, "insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" + o + ", " +
                          tx.quote(s(dayKey(date))) + ", " + tx.quote(who) + ") returning id");
    };
    // An empty flat or building id is written as SQL null, so a place points either at a flat or
    // at a whole building. Each call here fills exactly one of the two.
    auto place = [&](const std::string& r, const std::string& flat, const std::string& buildingId, int sort,
                     const std::string& progress) {
      return one1(tx, "insert into public.assignment_flats (org_id, assignment_id, flat_id, building_option_id, "
                      "sort_order, progress, occupancy) values (" + o + ", " + tx.quote(r) + ", " +
                          (flat.empty() ? "null" : tx.quote(flat)) + ", " +
                          (buildingId.empty() ? "null" : tx.quote(buildingId)) + ", " + std::to_string(sort) + ", " +
                          tx.quote(progress) + ", 'checkout') returning id");
    };
    hannahRound = round(hannah, day);
    harryRound = round(harry, day);
    // The sort numbers run against the order of insertion: A has 30, B 10 and C 20, so a correct
    // read gives B, C, A. The three also differ in progress, which the counts and the kept
    // checklists depend on.
    placeA = place(hannahRound, flats[0], "", 30, "finished");
    placeB = place(hannahRound, flats[1], "", 10, "not_started");
    placeC = place(hannahRound, "", building, 20, "in_progress");
    harryPlace = place(harryRound, flats[2], "", 10, "not_started");
    // This older round mixes an open and a finished place, so a search for unfinished work has to
    // filter the places inside a round and not just whole rounds.
    const std::string past = round(hannah, day.addDays(-3));
    pastOpen = place(past, flats[3], "", 10, "in_progress");
    pastDone = place(past, flats[4], "", 20, "finished");
    // A round with every place finished, and one on a day with no places at all.
    place(round(harry, day.addDays(-2)), flats[3], "", 10, "finished");
    (void)round(harry, day.addDays(-1));
    // Checklists: A has 3 lines (2 ticked, 1 issue), B has 2, plus a proof and a check photo on A.
    for (int i = 0; i < 3; ++i)
      tx.exec("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, sort_order, ticked, "
              "status) values (" + o + ", " + tx.quote(placeA) + ", 'Line " + std::to_string(i) + "', " +
              std::to_string(3 - i) + ", " + (i < 2 ? "true" : "false") + ", " + (i == 2 ? "'issue'" : "'done'") + ")");
    // B's lines name no ticked or status value and so start with the column defaults; the write
    // test ticks them later.
    for (int i = 0; i < 2; ++i)
      tx.exec("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, sort_order) values (" +
              o + ", " + tx.quote(placeB) + ", 'B" + std::to_string(i) + "', " + std::to_string(i) + ")");
    // Harry's place needs a line of its own: without one, an empty answer to Hannah would not show
    // that the access rules hide anything.
    tx.exec("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label) values (" + o + ", " +
            tx.quote(harryPlace) + ", 'Harry line')");
    for (const char* kind : {"proof", "check"})
      tx.exec("insert into public.assignment_flat_media (org_id, assignment_flat_id, kind, storage_path) values (" + o +
              ", " + tx.quote(placeA) + ", '" + kind + "', " + tx.quote(org.id + "/" + placeA + "/" + kind + ".jpg") + ")");
    // A flat waiting on a day that has no rounds, and one waiting on the round day.
    tx.exec("insert into public.flat_day_status (org_id, flat_id, work_date, status) values (" + o + ", " +
            tx.quote(flats[4]) + ", " + tx.quote(s(dayKey(day.addDays(1)))) + ", 'turnover'), (" + o + ", " +
            tx.quote(flats[4]) + ", " + tx.quote(s(dayKey(day))) + ", 'checkin'), (" + o + ", " +
            tx.quote(flats[0]) + ", " + tx.quote(s(dayKey(day))) + ", 'turnover')");
    // Without the commit the transaction rolls back when tx is destroyed, and the signed-in
    // clients, which use other connections, would find no rows.
    tx.commit();
  }
};

// Keeps the order of the round's places, so comparing the result checks the sorting as well as the
// ids.
QStringList placeIds(const DailyAssignment& round) {
  QStringList out;
  for (const auto& p : round.flats) out << p.id;
  return out;
}

// All tests of this suite share one Seed, and rows a test writes stay for those after it. The
// write test therefore uses dates of its own for new rounds (20 May and 1 June 2031), so that the
// counts around the seed day hold. A new test that changes seeded rows must leave alone what the
// others expect.
class HousekeepingLiveTest : public ::testing::Test {
 protected:
  // Seeding waits until the suite starts, so loading the test program or running only other suites
  // does not touch the database.
  static void SetUpTestSuite() { seed = new Seed(); }
  static void TearDownTestSuite() {
    delete seed;
    seed = nullptr;
  }
  static Seed* seed;
};
Seed* HousekeepingLiveTest::seed = nullptr;

TEST_F(HousekeepingLiveTest, RoundsAndPlacesReadWithTheirEmbeds) {
  auto client = signedIn(seed->org.byRole("manager"));
  // The repository gets a bare pointer, so the client is declared first and outlives it. nullopt
  // means there is no device cache, so these reads can only be answered by the backend.
  const HousekeepingRepository repo(client.get(), std::nullopt);

  const QList<DailyAssignment> day = run(repo.assignmentsForDay(seed->day));
  ASSERT_EQ(day.size(), 2);
  const auto hannahs = std::find_if(day.begin(), day.end(), [&](const auto& r) { return r.id == q(seed->hannahRound); });
  ASSERT_NE(hannahs, day.end());
  EXPECT_EQ(placeIds(*hannahs), QStringList({q(seed->placeB), q(seed->placeC), q(seed->placeA)}));
  const AssignmentFlat& a = hannahs->flats[2];
  EXPECT_EQ(a.housekeeperId, q(seed->hannah));
  EXPECT_EQ(a.flat->name(), "F1");
  EXPECT_EQ(a.flat->buildingOptionId(), q(seed->building));
  EXPECT_EQ(a.flat->address(), "1 Mill Lane");
  // Columns the embedded flat does not carry read as none.
  EXPECT_EQ(a.flat->linenLocationId(), std::nullopt);
  EXPECT_EQ(a.checklistTotal, 3);
  EXPECT_EQ(a.checklistTicked, 2);
  EXPECT_EQ(a.checklistIssues, 1);
  EXPECT_EQ(a.proofCount, 1);
  EXPECT_EQ(a.checkPhotoCount, 1);
  // C is a place for a whole building: it has the building's label and no flat, so code that walks
  // through places must test flat before using it.
  EXPECT_EQ(hannahs->flats[1].buildingLabel, "Mill Court");
  EXPECT_FALSE(hannahs->flats[1].flat.has_value());

  const auto alone = run(repo.assignmentFlatById(q(seed->placeA)));
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->housekeeperId, q(seed->hannah));
  EXPECT_EQ(alone->checklistTotal, 3);
  // The organisation's id belongs to no place, which makes this the not-found case: the answer is
  // none, not an error.
  EXPECT_EQ(run(repo.assignmentFlatById(q(seed->org.id))), std::nullopt);

  // Both ends of the range count: one round on each of the three earlier days and two on the seed
  // day make 5. The round without places is among them.
  const QList<DailyAssignment> range = run(repo.assignmentsInRange(seed->day.addDays(-3), seed->day));
  QList<QDate> days;
  for (const auto& r : range) days << r.workDate;
  EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
  EXPECT_EQ(range.size(), 5);

  // Only unfinished places, and no round whose places are all finished.
  const auto unfinished = run(repo.unfinishedAssignmentsBefore(seed->day.addDays(-10), seed->day));
  // The seed day has unfinished places too, so a single round in the answer also shows that the
  // end day is left out. Of the round three days back only the in_progress place remains.
  ASSERT_EQ(unfinished.size(), 1);
  EXPECT_EQ(placeIds(unfinished[0]), QStringList({q(seed->pastOpen)}));

  // Days with planned places; the empty round's day is skipped.
  const auto last = run(repo.lastPlannedDayBefore(seed->day));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->day, seed->day.addDays(-2));
  EXPECT_EQ(last->flats, 1);

  // The second day has no round, only a flat status, and still gets an entry. A day must not need
  // a round to show up in the counts.
  const DayCounts counts = run(repo.dayCountsInRange(seed->day, seed->day.addDays(1)));
  ASSERT_EQ(counts.size(), 2);
  EXPECT_EQ(counts.entries()[0].first, seed->day);
  // The 4 is the three places of Hannah plus the one of Harry, and the 2 is the two housekeepers.
  // The day has two flat status rows, yet the last figure is 1, so that figure is not a plain
  // count of the rows.
  EXPECT_EQ(counts.value(seed->day), (DaySummary{4, 2, 1, 1}));
  EXPECT_EQ(counts.value(seed->day.addDays(1)), (DaySummary{0, 0, 0, 1}));

  const auto flats = run(repo.flats());
  QStringList names;
  for (const auto& f : flats) names << f.name();
  // F2 and F4 have sort order 0 and come first, then F1, F3 and F5 with 1; within the same number
  // the name decides. The inactive F6 is missing.
  EXPECT_EQ(names, QStringList({"F2", "F4", "F1", "F3", "F5"}));
  // The lines were stored with sort orders 3, 2 and 1, so the last one inserted comes first.
  EXPECT_EQ(run(repo.checklist(q(seed->placeA))).first().label, "Line 2");
  EXPECT_EQ(run(repo.flatProofs(q(seed->placeA))).size(), 2);
  EXPECT_EQ(run(repo.flatOptions(FlatOptionKind::building)).first().id, q(seed->building));
}

// The calendar counts as housekeepers only the members with the housekeeper flag who have places
// that day: a manager's own round adds its flats, not a housekeeper.
TEST(HousekeepingDayCounts, AManagersRoundIsNoHousekeeper) {
  // An organisation of its own keeps these counts apart from the shared seed. Only worker 0 gets
  // the housekeeper flag below; the manager and worker 1 stay without it.
  const auto org = pobitest::makeOrg({"manager", "worker", "worker"});
  const QDate day(2031, 7, 1);
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    tx.exec("update public.profiles set is_housekeeper = true where id = " + tx.quote(org.byRole("worker", 0).id));
    const std::string flat = Seed::one1(tx, "insert into public.flats (org_id, name) values (" + o + ", 'Ash') returning id");
    // The manager and a housekeeper with a place each; a worker who is no housekeeper with an empty round.
    for (const auto* who : {&org.byRole("manager"), &org.byRole("worker", 0), &org.byRole("worker", 1)}) {
      const std::string round = Seed::one1(tx, "insert into public.daily_assignments (org_id, work_date, housekeeper_id) "
                                               "values (" + o + ", " + tx.quote(s(dayKey(day))) + ", " +
                                               tx.quote(who->id) + ") returning id");
      // This compares addresses, not ids, and so relies on byRole handing out the same object on
      // each call. Worker 1 keeps a round with no places.
      if (who != &org.byRole("worker", 1))
        tx.exec("insert into public.assignment_flats (org_id, assignment_id, flat_id) values (" + o + ", " +
                tx.quote(round) + ", " + tx.quote(flat) + ")");
    }
    tx.commit();
  }
  auto client = signedIn(org.byRole("manager"));
  const HousekeepingRepository repo(client.get(), std::nullopt);
  const auto counts = run(repo.dayCountsInRange(day, day));
  ASSERT_TRUE(counts.value(day));
  // Three rounds, two places, one housekeeper: the manager has a place but no flag, and worker 1
  // has neither. Both places point at the same flat and still make 2, so flats counts places, not
  // different flats.
  EXPECT_EQ(counts.value(day)->housekeepers, 1);
  EXPECT_EQ(counts.value(day)->flats, 2);
}

TEST_F(HousekeepingLiveTest, TheHousekeepersDayIsKeptOnTheDevice) {
  const auto& member = seed->org.byRole("worker", 0);
  auto client = signedIn(member);
  // The order of declaration matters: locals are destroyed in reverse, so the folder is removed
  // only after the repository, cache and prefs that use it are gone.
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  const RowCache cache(prefs);
  const HousekeepingRepository repo(client.get(), cache);
  const QString org = q(seed->org.id);

  const auto mine = run(repo.myDay(seed->day, q(seed->hannah), org));
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->id, q(seed->hannahRound));
  // The kept copy must hold the same places in the same order as the live answer. It is looked up
  // by organisation and day, so another organisation's id finds nothing, as the next check shows.
  EXPECT_EQ(placeIds(*cachedMyDay(&cache, seed->day, org)), placeIds(*mine));
  EXPECT_EQ(cachedMyDay(&cache, seed->day, QStringLiteral("another-org")), std::nullopt);
  // The unfinished places' lines are kept once the read has answered.
  ASSERT_TRUE(pobitest::waitUntil([&] { return cachedChecklist(&cache, q(seed->placeB), org).has_value(); }, 10'000));
  // B is unfinished, so its two lines are kept. A is finished and is not fetched ahead, which is
  // why its copy is still missing at this point.
  EXPECT_EQ(cachedChecklist(&cache, q(seed->placeB), org)->size(), 2);
  EXPECT_EQ(cachedChecklist(&cache, q(seed->placeA), org), std::nullopt);

  // A finished place read afterwards joins the kept lines.
  (void)run(repo.checklist(q(seed->placeA)));
  EXPECT_EQ(cachedChecklist(&cache, q(seed->placeA), org)->size(), 3);

  // A day without a round answers none and keeps an empty copy; nothing unfinished empties the lines.
  EXPECT_EQ(run(repo.myDay(seed->day.addDays(5), q(seed->hannah), org)), std::nullopt);
  // The typed read gives none both for a day never read and for a day known to be empty. The raw
  // entry checked next tells them apart: it exists and has size 0.
  EXPECT_EQ(cachedMyDay(&cache, seed->day.addDays(5), org), std::nullopt);
  EXPECT_EQ(cache.read(myDayCacheKey(org, seed->day.addDays(5)))->size(), 0);
  // The kept lines are cleared after myDay has already answered, so the test has to wait here too.
  // The entry itself stays behind, empty, and is not deleted.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !cachedChecklist(&cache, q(seed->placeB), org); }, 10'000));
  EXPECT_EQ(cache.read(myChecklistsCacheKey(org))->size(), 0);

  // The plain flats read also fills the device copy, which is then read back without a further
  // request. Both hold the five active flats.
  EXPECT_EQ(run(repo.flats()).size(), 5);
  EXPECT_EQ(cachedFlats(&cache)->size(), 5);
}

TEST_F(HousekeepingLiveTest, WorkersReadOnlyTheirOwnRoundsAndOtherTeamsNothing) {
  auto hannah = signedIn(seed->org.byRole("worker", 0));
  const HousekeepingRepository mine(hannah.get(), std::nullopt);
  const auto day = run(mine.assignmentsForDay(seed->day));
  ASSERT_EQ(day.size(), 1);
  EXPECT_EQ(day[0].housekeeperId, q(seed->hannah));
  // A place the member may not read looks just like one that does not exist: none for a single
  // place, an empty list for its lines. Callers cannot tell the two cases apart.
  EXPECT_EQ(run(mine.assignmentFlatById(q(seed->harryPlace))), std::nullopt);
  EXPECT_TRUE(run(mine.checklist(q(seed->harryPlace))).isEmpty());
  EXPECT_EQ(run(mine.flats()).size(), 5);
  // Counts follow what the member may read.
  EXPECT_EQ(run(mine.dayCountsInRange(seed->day, seed->day)).value(seed->day)->flats, 3);

  // The other team's member is an admin on purpose: even that role reaches nothing outside its own
  // organisation. The reads come back empty instead of failing.
  const auto stranger = pobitest::makeOrg({"admin"});
  auto theirs = signedIn(stranger.admin());
  const HousekeepingRepository other(theirs.get(), std::nullopt);
  EXPECT_TRUE(run(other.assignmentsForDay(seed->day)).isEmpty());
  EXPECT_TRUE(run(other.flats()).isEmpty());
  EXPECT_TRUE(run(other.checklist(q(seed->placeA))).isEmpty());
  EXPECT_TRUE(run(other.flatProofs(q(seed->placeA))).isEmpty());
  EXPECT_TRUE(run(other.flatOptions(FlatOptionKind::building)).isEmpty());
  EXPECT_EQ(run(other.assignmentFlatById(q(seed->placeA))), std::nullopt);
  EXPECT_EQ(run(other.dayCountsInRange(seed->day, seed->day)).size(), 0);
}

TEST_F(HousekeepingLiveTest, WritesAreScopedAndNamedByTheServer) {
  auto manager = signedIn(seed->org.byRole("manager"));
  auto worker = signedIn(seed->org.byRole("worker", 0));
  const auto stranger = pobitest::makeOrg({"admin"});
  auto theirs = signedIn(stranger.admin());

  // A worker sets nothing up.
  EXPECT_EQ(refusalCode([&] {
              // 42501 is PostgreSQL's code for insufficient privilege. The worker names their own
              // organisation, so it is the role that is refused, not the organisation.
              run(worker->from("flats").insert(QJsonObject{{"org_id", q(seed->org.id)}, {"name", "Sneaky"}}).execute());
            }),
            "42501");
  // Another team's manager cannot point at this team's rows, and an organisation given by the caller
  // is replaced by their own.
  EXPECT_EQ(refusalCode([&] {
              // 23503 is a foreign key violation. The building option does exist, but a row made
              // by another team's admin cannot refer to it.
              run(theirs->from("flats")
                      .insert(QJsonObject{{"name", "Borrowed"}, {"building_option_id", q(seed->building)}})
                      .execute());
            }),
            "23503");
  const QJsonObject made = run(theirs->from("flats")
                                   .insert(QJsonObject{{"org_id", q(seed->org.id)}, {"name", "Mine"}})
                                   .select("org_id")
                                   .single());
  // The request named the seeded organisation and the stored row carries the caller's. An org_id
  // sent by a client is overwritten without an error, so only reading the row back shows it.
  EXPECT_EQ(made.value("org_id").toString(), q(stranger.id));
  // The same rule for people: another team's housekeeper cannot be put on a round.
  EXPECT_EQ(refusalCode([&] {
              run(theirs->from("daily_assignments")
                      .insert(QJsonObject{{"work_date", "2031-05-20"}, {"housekeeper_id", q(seed->hannah)}})
                      .execute());
            }),
            "23503");

  // Rounds name their maker, whoever the request says made them.
  const QJsonObject round = run(manager->from("daily_assignments")
                                    .insert(QJsonObject{{"work_date", "2031-06-01"},
                                                        {"housekeeper_id", q(seed->harry)},
                                                        {"created_by", q(seed->hannah)}})
                                    .select("org_id,created_by")
                                    .single());
  EXPECT_EQ(round.value("created_by").toString(), q(seed->manager));
  EXPECT_EQ(round.value("org_id").toString(), q(seed->org.id));
  // One round per housekeeper and day.
  EXPECT_EQ(refusalCode([&] {
              // 23505 is a unique violation. It depends on the round inserted just above for the
              // same day and housekeeper, so the two requests must stay in this order.
              run(manager->from("daily_assignments")
                      .insert(QJsonObject{{"work_date", "2031-06-01"}, {"housekeeper_id", q(seed->harry)}})
                      .execute());
            }),
            "23505");
  // A housekeeper ticks their own lines, not someone else's.
  const QJsonArray ticked = run(worker->from("assignment_checklist_items")
                                    .update({{"ticked", true}, {"status", "done"}})
                                    .eq("assignment_flat_id", q(seed->placeB))
                                    .select("id")
                                    .rows());
  // An update returns the rows it changed, and B has two lines. The seed's active shift for Hannah
  // is needed here; see the note where it is inserted.
  EXPECT_EQ(ticked.size(), 2);
  // ... but only their state: the lines themselves and the plan are the managers'.
  EXPECT_EQ(refusalCode([&] {
              run(worker->from("assignment_checklist_items")
                      .update({{"label", "Renamed"}})
                      .eq("assignment_flat_id", q(seed->placeB))
                      .execute());
            }),
            "42501");
  // B is Hannah's own place, so this refusal concerns what she changes and not whose place it is:
  // the verdict of a check is not hers to write.
  EXPECT_EQ(refusalCode([&] {
              run(worker->from("assignment_flats").update({{"check_verdict", "ok"}}).eq("id", q(seed->placeB)).execute());
            }),
            "42501");
  // Someone else's line gives no error code: the update matches no row and succeeds with nothing
  // changed. The test must therefore look at the returned rows, as refusalCode would have no
  // refusal to report.
  const QJsonArray notMine = run(worker->from("assignment_checklist_items")
                                     .update({{"ticked", true}})
                                     .eq("assignment_flat_id", q(seed->harryPlace))
                                     .select("id")
                                     .rows());
  EXPECT_TRUE(notMine.isEmpty());
}

TEST_F(HousekeepingLiveTest, LinenListsAndThePlan) {
  auto manager = signedIn(seed->org.byRole("manager"));
  const HousekeepingRepository repo(manager.get(), std::nullopt);
  const QString org = q(seed->org.id);
  std::string store, sheet, towel;
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(seed->org.id);
    // The stock is set up directly in the database: one store, which the building option points
    // to, and two items. Sheets are counted at 3 on the day before the round; towels get no count
    // at all.
    store = tx.exec1("insert into public.stock_locations (org_id, name) values (" + o + ", 'Store') returning id")[0].c_str();
    sheet = tx.exec1("insert into public.stock_items (org_id, name, sort_order) values (" + o + ", 'Sheet', 1) returning id")[0].c_str();
    towel = tx.exec1("insert into public.stock_items (org_id, name, sort_order) values (" + o + ", 'Towel', 2) returning id")[0].c_str();
    tx.exec("update public.flat_options set linen_location_id = " + tx.quote(store) + " where id = " +
            tx.quote(seed->building));
    tx.exec("insert into public.stock_counts (org_id, location_id, item_id, quantity, counted_at) values (" + o + ", " +
            tx.quote(store) + ", " + tx.quote(sheet) + ", 3, " + tx.quote(s(dayKey(seed->day.addDays(-1)))) + ")");
    tx.commit();
  }
  const LinenSet bed = run(repo.addLinenSet("Bed", org, 0));
  EXPECT_TRUE(bed.active);
  const LinenSet towels = run(repo.addLinenSet("Towels", org, 1));
  run(repo.renameLinenSet(towels.id, "Bath"));
  // One bed set holds 2 sheets and one bath set 1 towel. The rules and lists below count sets, so
  // the plan multiplies: 1 bed set in a rule means 2 sheets for each flat it covers.
  run(repo.setLinenSetContents({{q(sheet), 2}}, org, bed.id));
  run(repo.setLinenSetContents({{q(towel), 1}}, org, towels.id));
  // This rule is for studios with number option 1, which fits every seeded flat. The next one is
  // for studios without a number; its 4 bed sets would change the sums below, but it is removed
  // before the plan is read.
  run(repo.setLinenRule({{bed.id, 1}, {towels.id, 2}}, q(seed->one), org, q(seed->studio)));
  run(repo.setLinenRule({{bed.id, 4}}, std::nullopt, org, q(seed->studio)));
  run(repo.setFlatLinen(q(seed->flats[1]), {{towels.id, 1}}, org, true));
  run(repo.setBuildingLinen(q(seed->building), {{bed.id, 1}}, org));

  const auto sets = run(repo.linenSets());
  ASSERT_EQ(sets.size(), 2);
  EXPECT_EQ(sets[1].name, "Bath");
  EXPECT_EQ(run(repo.linenSetItems()).size(), 2);
  EXPECT_EQ(run(repo.flatLinenLines()).size(), 1);
  EXPECT_EQ(run(repo.buildingLinenLines()).size(), 1);
  auto rules = run(repo.linenRuleLines());
  // The numbered rule has two lines, one for each set, and the other rule has one, which makes 3.
  // Saving an empty list deletes a rule, so 2 remain afterwards.
  EXPECT_EQ(rules.size(), 3);
  // Removing a rule without a setup leaves the one with a setup alone.
  run(repo.setLinenRule({}, std::nullopt, org, q(seed->studio)));
  rules = run(repo.linenRuleLines());
  ASSERT_EQ(rules.size(), 2);
  EXPECT_EQ(rules[0].numberOptionId, q(seed->one));
  // The call switches the set off but does not take it out of the lists that use it: the plan
  // below still has two items, sheets and towels.
  run(repo.setLinenSetActive(towels.id));
  EXPECT_FALSE(run(repo.linenSets())[1].active);

  // The plan of the round day: F2 (own list: 1 towel set), F1 (rule: 1 bed + 2 towel sets), the building
  // (1 bed set). Hannah's building entry and both flats draw on the building's store.
  const LinenPlan plan = run(repo.linenPlan({}, seed->day, {}, seed->day));
  // Each place of the day is a clean: Hannah's three and Harry's one. The finished place A counts
  // as well, so progress does not lower the need.
  EXPECT_EQ(plan.cleans, 4);
  // No flat is left without a store, although the seeded flats name none themselves: the store set
  // on their building option serves them.
  EXPECT_EQ(plan.shortage.unplacedFlats, 0);
  ASSERT_EQ(plan.places.size(), 1);
  const PlanPlace& place = plan.places[0];
  EXPECT_EQ(place.place, "Store");
  ASSERT_EQ(place.items.size(), 2);
  EXPECT_EQ(place.items[0].item, "Sheet");
  // Sheets: F1 and F3 by the rule (2 each), the building's set (2): 6, counted 3 the day before.
  EXPECT_EQ(place.items[0].neededInPeriod, 6);
  // 6 needed less 3 on hand leaves 3 short.
  EXPECT_EQ(place.items[0].shortAmount, 3);
  // Towels were never counted, so the amount on hand is unknown and reads as none, not as zero.
  EXPECT_EQ(place.items[1].onHand, std::nullopt);
  ASSERT_EQ(plan.shortage.places.size(), 1);
  EXPECT_EQ(plan.shortage.places[0].items[0].shortAmount, 3);
  // An empty first list plans all the flats of the period; naming only F2 brings the 4 cleans down
  // to 1.
  const LinenPlan onlyF2 = run(repo.linenPlan({q(seed->flats[1])}, seed->day, {}, seed->day));
  EXPECT_EQ(onlyF2.cleans, 1);

  auto worker = signedIn(seed->org.byRole("worker", 0));
  const HousekeepingRepository workers(worker.get(), std::nullopt);
  try {
    (void)run(workers.linenPlan({}, seed->day, {}, seed->day));
    // FAIL returns from the test body, so the check on long periods after this block would not run
    // in that case. The try block is used instead of EXPECT_THROW because the reason inside the
    // exception is checked too.
    FAIL() << "a worker's plan must be refused";
  } catch (const LinenPlanRefused& refused) {
    EXPECT_EQ(refused.error(), "admin_only");
  }
  // The manager's plan for a single day worked above, so what is refused here is the length of the
  // period, not the member.
  EXPECT_THROW((void)run(repo.linenPlan({}, seed->day, {}, seed->day.addDays(400))), LinenPlanRefused);
}

TEST_F(HousekeepingLiveTest, ProvidersReadThroughTheRepository) {
  auto client = signedIn(seed->org.byRole("worker", 0));
  // The profile is built by hand and has to match the signed-in client: the providers take the
  // member and organisation from it, while the backend goes by the client's login.
  const auto me = Profile::fromJson(QJsonObject{{"id", q(seed->hannah)}, {"org_id", q(seed->org.id)},
                                                {"role", "worker"}, {"is_housekeeper", true}});
  pobi::ProviderContainer c({.overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                                           profileProvider.overrideWithValue(me)}});
  // Listens, waits until the provider stops loading and returns its state. The subscription lives
  // until the state has been read, so the provider has a listener during the whole wait. After ten
  // seconds the expectation fails but the state is still returned, so callers check hasValue or
  // hasError first.
  auto settled = [&](const auto& provider) {
    auto sub = c.listen(provider, [] {}, false);
    EXPECT_TRUE(pobitest::waitUntil([&] { return !c.read(provider).isLoading(); }, 10'000));
    return c.read(provider);
  };
  const auto day = settled(myDayProvider(seed->day));
  ASSERT_TRUE(day.hasValue()) << day.errorText().toStdString();
  EXPECT_EQ(day.value()->id, q(seed->hannahRound));
  const auto options = settled(flatOptionsByIdProvider);
  ASSERT_TRUE(options.hasValue()) << options.errorText().toStdString();
  // The seed made one option of each kind: building, type and number.
  EXPECT_EQ(options.value().size(), 3);
  EXPECT_EQ(options.value().value(q(seed->building)).kind, FlatOptionKind::building);
  // Only Hannah's round, since the provider reads with her client; the manager's read of this day
  // gives two.
  EXPECT_EQ(settled(dayAssignmentsProvider(seed->day)).value().size(), 1);
  // A worker's plan is refused, and the refusal is not asked again.
  const auto plan = settled(linenPlanProvider(linenPlanKey(seed->day, seed->day)));
  ASSERT_TRUE(plan.hasError());
  EXPECT_TRUE(plan.errorText().contains("admin_only")) << plan.errorText().toStdString();
}

TEST(HousekeepingTables, EveryTableAnnouncesItsChanges) {
  auto db = pobitest::superuser();
  pqxx::read_transaction tx(*db);
  // Asks for the listed tables that lack a trigger named realtime_announce, so an empty answer is
  // the good case. A name that is no table at all makes the regclass cast fail, and the test ends
  // with a database error. A new table is only checked once it is added to this array.
  const auto silent = tx.exec(
      "select t from unnest(array['flats','flat_options','checklist_sets','checklist_items','daily_assignments',"
      "'assignment_flats','assignment_checklist_items','assignment_flat_media','flat_day_status','linen_sets',"
      "'linen_set_items','flat_linen_lines','linen_rule_lines','building_linen_lines','stock_locations','stock_items',"
      "'stock_counts']) t where not exists (select 1 from pg_trigger g where g.tgrelid = ('public.' || t)::regclass "
      "and g.tgname = 'realtime_announce')");
  // The missing tables are joined into one string, so a failure prints their names and not just a
  // number.
  std::string names;
  for (const auto& row : silent) names += std::string(row[0].c_str()) + " ";
  EXPECT_EQ(names, "");
}

}  // namespace
