// The housekeeper's outbox: 1,000 writes queued on the device (25 flats, each a start, 38 ticks and a
// finish) replayed through the local backend's gateway as the replay sends them (in order, several
// to a call). Prints the replay's time beside what the same writes cost sent straight, one call
// each, and checks that every write landed. Aim: under 10 s. Run by hand with the local backend up:
//   build/<preset>/bench/hk_outbox_bench
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "app/core/app/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/features/housekeeping/data/hk_outbox.h"
#include "app/features/housekeeping/data/housekeeping_providers.h"
#include "bench/bench_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace app;

namespace {

constexpr int kFlats = 25;
constexpr int kLines = 38;
constexpr int kStraight = 100;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const auto org = pobitest::makeOrg({"worker"});
  const auto& hana = org.byRole("worker");
  std::vector<std::string> places;
  std::vector<std::vector<std::string>> lines(kFlats);
  std::vector<std::string> baseline;
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    const std::string round = tx.exec1("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" +
                                       o + ", current_date, " + tx.quote(hana.id) + ") returning id")[0].c_str();
    for (int f = 0; f < kFlats; ++f) {
      const std::string flat =
          tx.exec1("insert into public.flats (org_id, name) values (" + o + ", 'Flat " + std::to_string(f) + "') returning id")[0]
              .c_str();
      places.push_back(tx.exec1("insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order) values (" +
                                o + ", " + tx.quote(round) + ", " + tx.quote(flat) + ", " + std::to_string(f) +
                                ") returning id")[0].c_str());
      for (const auto& row : tx.exec("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, "
                                     "sort_order) select " + o + ", " + tx.quote(places.back()) + ", 'Line ' || n, n "
                                     "from generate_series(1, " + std::to_string(kLines) + ") n returning id"))
        lines[f].push_back(row[0].c_str());
    }
    const std::string extra =
        tx.exec1("insert into public.flats (org_id, name) values (" + o + ", 'Flat straight') returning id")[0].c_str();
    const std::string extraPlace =
        tx.exec1("insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order) values (" + o + ", " +
                 tx.quote(round) + ", " + tx.quote(extra) + ", " + std::to_string(kFlats) + ") returning id")[0]
            .c_str();
    for (const auto& row : tx.exec("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, "
                                   "sort_order) select " + o + ", " + tx.quote(extraPlace) + ", 'Line ' || n, n "
                                   "from generate_series(1, " + std::to_string(kStraight) + ") n returning id"))
      baseline.push_back(row[0].c_str());
    tx.exec("insert into public.shifts (org_id, worker_id, clock_in_at, status) values (" + o + ", " + tx.quote(hana.id) +
            ", now() - interval '2 hours', 'active')");
    tx.commit();
  }

  const auto& env = pobitest::backendEnv();
  pobi::BackendClient client(q(env.url), q(env.anonKey), nullptr,
                             pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(),
                                               .autoRefreshToken = false});
  pobitest::run(client.auth().signInWithPassword({.email = q(hana.email), .password = q(hana.password)}));
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  const HkOwner owner{q(org.id), q(hana.id)};

  // Queued as the write routines queue them when the network is missing.
  const HkOutboxStore store(prefs);
  const pobi::Instant start = pobi::Instant::now().addSecs(-1800);
  int n = 0;
  auto queue = [&](HkWaiting e) {
    e.id = QString("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    e.at = start.addMicros(qint64(n) * 1000);
    ++n;
    store.add(owner, e);
  };
  for (int f = 0; f < kFlats; ++f) {
    HkWaiting progress{.kind = HkKind::progress, .flat = q(places[f]), .place = "Flat"};
    progress.progress = "in_progress";
    queue(progress);
    for (const std::string& line : lines[f]) {
      HkWaiting tick{.kind = HkKind::item, .flat = q(places[f]), .place = "Flat"};
      tick.item = q(line);
      tick.status = "done";
      queue(tick);
    }
    progress.progress = "finished";
    progress.via = "checklist";
    queue(progress);
  }

  const Profile me = Profile::fromJson(QJsonObject{{"id", owner.userId}, {"org_id", owner.orgId}, {"role", "worker"}});
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(&client), sharedPreferencesProvider.overrideWithValue(&prefs),
                    currentUserIdProvider.overrideWithValue(owner.userId),
                    profileProvider.overrideWithValue(ProfileValue(me))}});
  // The same kind of write sent straight, one after another: what the network and the server cost.
  double straightMs = 0;
  {
    const HousekeepingRepository direct = c.read(housekeepingRepositoryProvider);
    QElapsedTimer straight;
    straight.start();
    for (int i = 0; i < kStraight; ++i)
      pobitest::run(direct.replayItemStatus(start, owner.userId, q(baseline[std::size_t(i)]), std::nullopt,
                                            ChecklistStatus::done));
    straightMs = double(straight.elapsed()) / kStraight;
    std::printf("sent %d ticks straight, one call each: %lld ms (%.1f ms a write)\n", kStraight,
                static_cast<long long>(straight.elapsed()), straightMs);
  }
  HkOutbox& outbox = c.notifier(hkOutboxProvider);
  std::printf("queued: %d writes\n", int(store.waiting(owner).size()));
  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  QElapsedTimer replay;
  replay.start();
  pobitest::run(outbox.flush(), 600'000);
  const qint64 ms = replay.elapsed();
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const std::string finished =
      tx.exec_params1("select count(*) filter (where progress = 'finished')::text || ' ' || "
                      "(select count(*) filter (where status = 'done') from public.assignment_checklist_items i "
                      "join public.assignment_flats f on f.id = i.assignment_flat_id "
                      "where i.org_id = $1 and f.sort_order < $2)::text from public.assignment_flats where org_id = $1",
                      org.id, kFlats)[0].c_str();
  std::printf("replayed 1,000 queued writes through the gateway: %lld ms (%.1f ms a write); sent straight they "
              "would take about %.0f ms; aim under 10000 ms\n",
              static_cast<long long>(ms), ms / 1000.0, straightMs * 1000);
  std::printf("left waiting %d, refused %d; flats finished and lines done: %s\n", int(store.waiting(owner).size()),
              int(store.notSaved(owner).size()), finished.c_str());
  std::printf("load after: %s\n", benchsupport::loadAverage().c_str());
  return store.waiting(owner).isEmpty() && store.notSaved(owner).isEmpty() ? 0 : 1;
}
