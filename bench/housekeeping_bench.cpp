// A manager's day of 2,000 flats: 50 rounds of 40 places, 8 checklist lines each. Times the read of
// the day through the housekeeping repository (rounds with their places, flats, building labels and
// counts) and building the live board's order from it, and prints both. Run by hand with the local
// backend up:  build/<preset>/bench/housekeeping_bench
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "app/core/domain/housekeeping/data/housekeeping_repository.h"
#include "app/core/time/day_key.h"
#include "app/features/housekeeping/logic/board_order.h"
#include "bench/bench_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace app;

namespace {

// Each round gets its own housekeeper, so this is also the number of users made; with
// kPlacesPerRound it gives 50 * 40 = 2,000 flats.
constexpr int kRounds = 50;
constexpr int kPlacesPerRound = 40;
constexpr int kRuns = 5;


// Ranks a round by its places: one place in progress makes the whole round inProgress. Without
// one, an unfinished place makes it notStarted, even if others are finished. A round with no
// places counts as finished.
BoardUrgency urgencyOf(const DailyAssignment& round) {
  bool started = false;
  bool open = false;
  for (const AssignmentFlat& p : round.flats) {
    started = started || p.progress == Progress::inProgress;
    open = open || p.progress != Progress::finished;
  }
  // The order of the tests matters, as a place in progress sets both flags.
  return started ? BoardUrgency::inProgress : open ? BoardUrgency::notStarted : BoardUrgency::finished;
}

}  // namespace

// Seeds and commits the day as superuser, then signs in as the manager and times the reads over
// that session.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QDate day(2032, 1, 20);
  std::vector<std::string> roles{"manager"};
  const auto org = pobitest::makeOrg(roles);
  std::vector<std::string> housekeepers;
  for (int i = 0; i < kRounds; ++i) housekeepers.push_back(pobitest::makeUser("Bench Housekeeper").id);
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    for (const auto& id : housekeepers) {
      // The is_housekeeper flag is what the insert of rounds below selects on, giving one round
      // for each flagged profile.
      tx.exec("insert into public.profiles (id, org_id, full_name, role, is_housekeeper) values (" + tx.quote(id) + ", " +
              o + ", 'Bench', 'worker', true)");
      tx.exec("insert into public.org_memberships (org_id, user_id) values (" + o + ", " + tx.quote(id) + ")");
    }
    tx.exec("insert into public.flat_options (org_id, kind, label) select " + o +
            ", 'building', 'Building ' || b from generate_series(1, 20) b");
    // Buildings are dealt out in turn: flat 19 goes to Building 20, flat 20 to Building 1, so each
    // building has 100 flats.
    tx.exec("insert into public.flats (org_id, name, address, sort_order, building_option_id) "
            "select " + o + ", 'Flat ' || i, i || ' Long Street', i, "
            "(select id from public.flat_options where org_id = " + o + " and label = 'Building ' || (1 + i % 20)) "
            "from generate_series(1, " + std::to_string(kRounds * kPlacesPerRound) + ") i");
    tx.exec("insert into public.daily_assignments (org_id, work_date, housekeeper_id) select " + o + ", " +
            tx.quote(dayKey(day).toStdString()) + ", id from public.profiles where org_id = " + o +
            " and is_housekeeper");
    // Rounds are numbered from 0 and whole-number division hands each 40 flats in a row: flats 1
    // to 40 go to round 0, flat 41 to round 1, flat 2,000 to round 49. Progress cycles with
    // sort_order % 3, so flat 3 is not started, flat 4 in progress and flat 5 finished. Each round
    // thus holds all three states, and urgencyOf ranks them all inProgress.
    tx.exec("insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order, progress) "
            "select " + o + ", r.id, f.id, f.sort_order, (array['not_started','in_progress','finished'])[1 + f.sort_order % 3] "
            "from (select id, row_number() over (order by id) - 1 as k from public.daily_assignments where org_id = " + o +
            ") r join public.flats f on f.org_id = " + o + " and (f.sort_order - 1) / " +
            std::to_string(kPlacesPerRound) + " = r.k");
    // Makes 16,000 lines; the even half has ticked and status set to agree.
    tx.exec("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, sort_order, ticked, status) "
            "select " + o + ", af.id, 'Line ' || n, n, n % 2 = 0, case when n % 2 = 0 then 'done' else 'pending' end "
            "from public.assignment_flats af, generate_series(1, 8) n where af.org_id = " + o);
    // Gives the planner statistics for the rows just inserted, so the timed queries don't run on
    // plans made without them.
    tx.exec("analyze public.assignment_flats; analyze public.assignment_checklist_items; analyze public.flats");
    // The client reads over another connection, which sees none of these rows until the commit.
    tx.commit();
  }

  const auto& env = pobitest::backendEnv();
  pobi::AuthOptions options;
  options.sessionStore = std::make_shared<pobi::MemorySessionStore>();
  pobi::BackendClient client(QString::fromStdString(env.url), QString::fromStdString(env.anonKey), nullptr, options);
  const auto& manager = org.byRole("manager");
  pobitest::run(client.auth().signInWithPassword(
      {.email = QString::fromStdString(manager.email), .password = QString::fromStdString(manager.password)}));
  const HousekeepingRepository repo(&client, std::nullopt);

  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  QList<DailyAssignment> rounds = pobitest::run(repo.assignmentsForDay(day), 60'000);  // warm-up
  // -1 means no run has been timed yet, so the first run always sets the best.
  qint64 readBest = -1;
  qint64 orderBest = -1;
  int places = 0;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer read;
    read.start();
    rounds = pobitest::run(repo.assignmentsForDay(day), 60'000);
    const qint64 readNs = read.nsecsElapsed();

    QElapsedTimer order;
    order.start();
    const std::function<bool(const AssignmentFlat&)> finished = [](const AssignmentFlat& p) {
      return p.progress == Progress::finished;
    };
    const std::function<bool(const AssignmentFlat&)> started = [](const AssignmentFlat& p) {
      return p.progress == Progress::inProgress;
    };
    QList<DailyAssignment> board;
    board.reserve(rounds.size());
    for (const DailyAssignment& r : rounds) {
      // Works on a copy, so the rounds as read keep their order; the copying counts towards the
      // ordering time.
      DailyAssignment sunk = r;
      sunk.flats = sinkFinished(r.flats, finished, started);
      board.append(std::move(sunk));
    }
    // Sinking the finished places first doesn't affect this sort, since urgencyOf ignores their
    // order.
    board = sortedByUrgency(board, std::function<BoardUrgency(const DailyAssignment&)>(urgencyOf));
    const qint64 orderNs = order.nsecsElapsed();
    // Starts again at each run, so the final check sees one board's places and not the sum of
    // five.
    places = 0;
    for (const auto& r : board) places += int(r.flats.size());
    if (readBest < 0 || readNs < readBest) readBest = readNs;
    if (orderBest < 0 || orderNs < orderBest) orderBest = orderNs;
  }
  // The same request without making records of its answer, to tell the backend's share from the app's.
  qint64 requestBest = -1;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer request;
    request.start();
    // The time still includes parsing the answer into a QJsonArray.
    const QJsonArray rows = pobitest::run(
        client.from("daily_assignments").select(kRoundSelect).eq("work_date", dayKey(day)).rows(), 60'000);
    const qint64 ns = request.nsecsElapsed();
    // Stops before any figure is printed, as the time of an answer with the wrong number of rounds
    // would mean nothing.
    if (rows.size() != kRounds) return 1;
    if (requestBest < 0 || ns < requestBest) requestBest = ns;
  }
  std::printf("read the day through the repository: %.1f ms (best of %d)\n", readBest / 1e6, kRuns);
  std::printf("rounds %lld, places %d\n", static_cast<long long>(rounds.size()), places);
  std::printf("  of which the request alone:        %.1f ms\n", requestBest / 1e6);
  std::printf("build the board order:               %.2f ms (best of %d)\n", orderBest / 1e6, kRuns);
  std::printf("load after: %s\n", benchsupport::loadAverage().c_str());
  // The exit code tells only whether the last board kept all 2,000 places; a slow run still
  // returns 0.
  return places == kRounds * kPlacesPerRound ? 0 : 1;
}
