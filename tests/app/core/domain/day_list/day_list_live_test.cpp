// The day list's repository against the local backend: each write keeps the other columns, the
// two bulk functions are all or nothing and managers' only, and no member reads another team's day.
#include <gtest/gtest.h>

#include "app/core/domain/day_list/data/day_list_repository.h"
#include "app/core/domain/housekeeping/data/housekeeping_repository.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/member_client.h"

using namespace app;
using pobitest::refusalCode;
using pobitest::run;
using pobitest::signedIn;

namespace {

// Runs the day list's repository as signed-in members of newly made teams and checks what the
// database then holds. Rows are prepared over a separate superuser connection, which commits
// before the repository acts, because other connections see only committed rows. Results are read
// back through the repository when a member's view matters, and directly from the tables when the
// places in a round do. Refusals are caught as error codes, and the tests then look again at the
// rows to show that a refused call changed nothing.
QString q(const std::string& s) { return QString::fromStdString(s); }

// For statements that give exactly one row, such as an insert returning its id; exec1 throws on
// any other number.
std::string one(pqxx::work& tx, const std::string& sql) { return tx.exec1(sql)[0].c_str(); }

// One organisation with a manager, a worker and three flats. Tests that need strangers simply make
// a second one.
struct Team {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker"});
  // Both members are looked up in org, which therefore has to be declared above them.
  const pobitest::TestMember& manager = org.byRole("manager");
  const pobitest::TestMember& worker = org.byRole("worker");
  std::vector<std::string> flats;
  // The same date is written out as 2031-06-02 in the SQL of this file, so the two must be changed
  // together.
  QDate day{2031, 6, 2};

  Team() {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    for (const char* name : {"Ash 1", "Birch 2", "Cedar 3"})
      flats.push_back(one(tx, "insert into public.flats (org_id, name) values (" + tx.quote(org.id) + ", " +
                                  tx.quote(std::string(name)) + ") returning id"));
    // Without the commit, the transaction would be rolled back when it goes out of scope and the
    // flats would be gone.
    tx.commit();
  }
  // Index 0 is Ash 1, 1 is Birch 2 and 2 is Cedar 3, in the order of the inserts.
  QString flat(int i) const { return q(flats[std::size_t(i)]); }
  QString orgId() const { return q(org.id); }
  // A round of the worker on the day with the flat at the given progress.
  void place(int flat, const char* progress) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    // A worker has one round a day, so a second flat placed on the day meets the existing round.
    // The update on conflict is what makes "returning id" give that round's id; with "do nothing"
    // there would be no row and exec1 would throw.
    const std::string round = one(tx, "insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" +
                                          tx.quote(org.id) + ", '2031-06-02', " + tx.quote(worker.id) +
                                          ") on conflict (org_id, work_date, housekeeper_id) do update set manual_order = false "
                                          "returning id");
    tx.exec("insert into public.assignment_flats (org_id, assignment_id, flat_id, progress) values (" + tx.quote(org.id) +
            ", " + tx.quote(round) + ", " + tx.quote(flats[std::size_t(flat)]) + ", " + tx.quote(std::string(progress)) + ")");
    tx.commit();
  }
  // Counts over all rounds and days as superuser, so the number does not depend on what a member
  // may read.
  int placesOn(int flat) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    return tx.exec1("select count(*) from public.assignment_flats where flat_id = " + tx.quote(flats[std::size_t(flat)]))[0]
        .as<int>();
  }
};

// An empty result means the flat has no row for the day, which differs from a row whose status is
// null.
std::optional<FlatDayStatusRow> rowOf(const QList<FlatDayStatusRow>& rows, const QString& flat) {
  for (const FlatDayStatusRow& r : rows)
    if (r.flatId == flat) return r;
  return std::nullopt;
}

}  // namespace

TEST(DayListLive, EachWriteKeepsTheOtherColumns) {
  Team team;
  auto client = signedIn(team.manager);
  const DayListRepository repo(client.get());
  // Three writes to the same flat and day, each giving a different column. The first creates the
  // row, and the comparison of the whole row afterwards fails if a later write resets an earlier
  // one.
  run(repo.setEta(team.orgId(), team.flat(0), team.day, QTime(7, 15)));
  run(repo.setStatus(team.orgId(), team.flat(0), team.day, DayStatus::turnover));
  run(repo.setFlags(team.orgId(), team.flat(0), team.day, DayFlags{.lateCheckout = true}));
  EXPECT_EQ(rowOf(run(repo.statusesForDay(team.day)), team.flat(0)),
            (FlatDayStatusRow{team.flat(0), {.lateCheckout = true}, DayStatus::turnover, QTime(7, 15)}));

  // Clearing the status writes null and keeps the time and the reminders.
  run(repo.setStatus(team.orgId(), team.flat(0), team.day, std::nullopt));
  EXPECT_EQ(rowOf(run(repo.statusesForDay(team.day)), team.flat(0)),
            (FlatDayStatusRow{team.flat(0), {.lateCheckout = true}, std::nullopt, QTime(7, 15)}));

  run(repo.setStatus(team.orgId(), team.flat(1), team.day.addDays(2), DayStatus::checkin));
  const auto range = run(repo.statusesInRange(team.day, team.day.addDays(3)));
  // Days without rows get no key: the window covers 2 to 5 June, but only the 2nd and the 4th
  // appear.
  EXPECT_EQ(range.keys(), QList<QDate>({team.day, team.day.addDays(2)}));
  EXPECT_TRUE(run(repo.statusesInRange(team.day.addDays(10), team.day.addDays(11))).isEmpty());
}

TEST(DayListLive, BulkStatusAddsRemindersAndIsAllOrNothing) {
  Team team;
  auto client = signedIn(team.manager);
  const DayListRepository repo(client.get());
  // A reminder set beforehand, to show that the bulk call adds its own and does not replace it.
  run(repo.setFlags(team.orgId(), team.flat(0), team.day, DayFlags{.deepCleaning = true}));
  // The result is the number of flats written. The second flat has no row yet, so the call has to
  // create one as well as change one.
  EXPECT_EQ(run(repo.setPlacesStatus(team.day, {team.flat(0), team.flat(1)}, DayStatus::checkout,
                                     DayFlags{.maintenance = true})),
            2);
  const auto rows = run(repo.statusesForDay(team.day));
  // Deep cleaning comes from the earlier write and maintenance from the bulk call.
  EXPECT_EQ(rowOf(rows, team.flat(0))->flags, (DayFlags{.deepCleaning = true, .maintenance = true}));
  EXPECT_EQ(rowOf(rows, team.flat(1))->status, DayStatus::checkout);

  // A flat of another team refuses the whole call; a worker may not call it at all.
  Team other;
  // The list mixes a flat of the team with a foreign one. 23503 is PostgreSQL's code for a foreign
  // key violation.
  EXPECT_EQ(refusalCode([&] { (void)run(repo.setPlacesStatus(team.day, {team.flat(2), other.flat(0)}, DayStatus::empty, {})); }),
            QString("23503"));
  // The team's own flat was first in the list and still has no row, so nothing of the refused call
  // was kept.
  EXPECT_FALSE(rowOf(run(repo.statusesForDay(team.day)), team.flat(2)));
  auto worker = signedIn(team.worker);
  // 42501 is PostgreSQL's code for insufficient privilege. The flat belongs to the worker's own
  // team, so it is the role that is refused.
  EXPECT_EQ(refusalCode([&] {
              (void)run(DayListRepository(worker.get()).setPlacesStatus(team.day, {team.flat(2)}, DayStatus::empty, {}));
            }),
            QString("42501"));
  // For the single write only the refusal itself is checked, not its code.
  EXPECT_EQ(refusalCode([&] {
              (void)run(DayListRepository(worker.get()).setStatus(team.orgId(), team.flat(2), team.day, DayStatus::empty));
            }).has_value(),
            true);
}

// One flat in two rounds: a new movement set for that flat alone reaches every place of it not
// started yet, as the bulk call does, so the board never shows the flat with two movements.
TEST(DayListLive, OneFlatsNewMovementReachesItsPlacesNotStarted) {
  Team team;
  std::string waiting, started, other;
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(team.org.id);
    // One round for each member, since the same flat has to stand in two rounds of the same day.
    const auto round = [&](const pobitest::TestMember& who) {
      return one(tx, "insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" + o +
                         ", '2031-06-02', " + tx.quote(who.id) + ") returning id");
    };
    // Each place begins as 'checkout', a value that no step below sets, so any change to it can be
    // seen.
    const auto place = [&](const std::string& r, int flat, const char* progress) {
      return one(tx, "insert into public.assignment_flats (org_id, assignment_id, flat_id, progress, occupancy) values (" +
                         o + ", " + tx.quote(r) + ", " + tx.quote(team.flats[std::size_t(flat)]) + ", '" + progress +
                         "', 'checkout') returning id");
    };
    const std::string mine = round(team.worker);
    waiting = place(mine, 0, "not_started");
    other = place(mine, 1, "not_started");
    // The same flat as the waiting place, but in the manager's round and already in progress.
    started = place(round(team.manager), 0, "in_progress");
    // Committed and closed before the repository writes, so that its connection finds these
    // places.
    tx.commit();
  }
  // Opens a new connection for each look, so it reads what the last repository call has committed.
  const auto occupancy = [](const std::string& place) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    return std::string(tx.exec1("select occupancy from public.assignment_flats where id = " + tx.quote(place))[0].c_str());
  };
  auto client = signedIn(team.manager);
  const DayListRepository repo(client.get());
  struct Step {
    std::optional<DayStatus> status;
    // The steps build on each other. Clearing the status in the last one leaves the waiting place
    // at "staying", the value from the step before, as there is no new movement to pass on.
    const char* waiting;
  } steps[] = {{DayStatus::turnover, "turnover"}, {DayStatus::staying, "staying"}, {std::nullopt, "staying"}};
  for (const Step& step : steps) {
    run(repo.setStatus(team.orgId(), team.flat(0), team.day, step.status));
    EXPECT_EQ(occupancy(waiting), step.waiting);
    EXPECT_EQ(occupancy(started), "checkout") << "a started clean keeps what it began with";
    EXPECT_EQ(occupancy(other), "checkout") << "another flat is not touched";
  }
}

TEST(DayListLive, ClearingKeepsStartedFlatsAndNamesThem) {
  Team team;
  auto client = signedIn(team.manager);
  const DayListRepository repo(client.get());
  // Both flats get a status first, so that the clearing below has a day row to remove for one and
  // to keep for the other.
  run(repo.setPlacesStatus(team.day, {team.flat(0), team.flat(1)}, DayStatus::turnover, {}));
  team.place(0, "in_progress");
  team.place(1, "not_started");
  // One flat was cleared, and the started one is returned by name instead of making the call fail.
  EXPECT_EQ(run(repo.clearPlaces(team.day, {team.flat(0), team.flat(1)})), (ClearedPlaces{1, {"Ash 1"}}));
  const auto rows = run(repo.statusesForDay(team.day));
  EXPECT_EQ(rowOf(rows, team.flat(0))->status, DayStatus::turnover);
  // Clearing removes the whole day row, not just its status, and the place in the round goes with
  // it. The started flat keeps both.
  EXPECT_FALSE(rowOf(rows, team.flat(1)));
  EXPECT_EQ(team.placesOn(0), 1);
  EXPECT_EQ(team.placesOn(1), 0);
}

TEST(DayListLive, NobodyReadsAnotherTeamsDay) {
  Team team;
  Team other;
  auto client = signedIn(team.manager);
  run(DayListRepository(client.get()).setStatus(team.orgId(), team.flat(0), team.day, DayStatus::staying));
  auto stranger = signedIn(other.manager);
  // Reading another team's day is not an error: the rows are simply not there. Writing, below, is
  // refused.
  EXPECT_TRUE(run(DayListRepository(stranger.get()).statusesForDay(team.day)).isEmpty());
  // Writing into the other team's flat is refused, and its row stays as it was.
  EXPECT_TRUE(refusalCode([&] {
                (void)run(DayListRepository(stranger.get()).setStatus(team.orgId(), team.flat(0), team.day, DayStatus::empty));
              }).has_value());
  auto worker = signedIn(team.worker);
  // Shows two things at once: a worker may read the own team's day, and the status is still the
  // manager's "staying", not the stranger's "empty".
  EXPECT_EQ(rowOf(run(DayListRepository(worker.get()).statusesForDay(team.day)), team.flat(0))->status,
            DayStatus::staying);
}

TEST(DayListLive, AWorkerChangesNoOnesDay) {
  Team team;
  auto manager = signedIn(team.manager);
  // Gives the day a known state, against which the refused writes are compared at the end.
  run(DayListRepository(manager.get()).setPlacesStatus(team.day, {team.flat(0), team.flat(1)}, DayStatus::turnover, {}));
  auto worker = signedIn(team.worker);
  const DayListRepository days(worker.get());
  const HousekeepingRepository rounds(worker.get(), std::nullopt);
  // Assigning, clearing, times and reminders: each refused, and the day stays as it was.
  EXPECT_TRUE(refusalCode([&] {
                (void)run(rounds.assignPlaces(team.day, {team.flat(0), team.flat(1)}, {q(team.worker.id)}));
              }).has_value());
  EXPECT_TRUE(refusalCode([&] { (void)run(days.clearPlaces(team.day, {team.flat(0)})); }).has_value());
  EXPECT_TRUE(refusalCode([&] { run(days.setEta(team.orgId(), team.flat(0), team.day, QTime(9, 0))); }).has_value());
  EXPECT_TRUE(refusalCode([&] { run(days.setFlags(team.orgId(), team.flat(0), team.day, {.deepCleaning = true})); }).has_value());
  // Counted directly in the table, so a place left behind by the refused assignment would show.
  EXPECT_EQ(team.placesOn(0), 0);
  const auto rows = run(DayListRepository(manager.get()).statusesForDay(team.day));
  // The whole row is compared: no reminder from the refused flags, no time from the refused 9:00,
  // and the manager's status untouched.
  EXPECT_EQ(rowOf(rows, team.flat(0)), (FlatDayStatusRow{team.flat(0), {}, DayStatus::turnover, std::nullopt}));

  // The manager's many-flat assignment lands on every flat in one call.
  run(HousekeepingRepository(manager.get(), std::nullopt).assignPlaces(team.day, {team.flat(0), team.flat(1), team.flat(2)},
                                                                       {q(team.worker.id)}));
  // The flats had no places before, so the sum counts this call alone. The third flat has no
  // status for the day and is assigned all the same.
  EXPECT_EQ(team.placesOn(0) + team.placesOn(1) + team.placesOn(2), 3);
}
