// The housekeeper's outbox: 1,000 writes (25 flats, each a start, 38 ticks and a finish) queued on
// the device, then replayed through the local backend's gateway as the replay sends them (in order,
// several to a call). Prints, each beside its reference:
//  - queuing: the UI thread's cost of each write (p50, p99, the worst, the total; aim under 1 ms a
//    write at any length of list), beside the same list rewritten into the preferences file and synced
//    at every write, as the outbox kept it before its journal; and how long a write waits to be on the
//    disk, off the UI thread;
//  - the replay's time beside what the same writes cost sent straight, one call each;
//  - the server's time for a call of 50 writes, beside the same call resolving the caller at every
//    look-up of its row rules.
// Checks that every write landed. Run by hand with the local backend up:
//   build/<preset>/bench/hk_outbox_bench
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/day_key.h"
#include "bench/bench_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace app;

namespace {

constexpr int kFlats = 25;
constexpr int kLines = 38;
constexpr int kStraight = 100;

QString q(const std::string& s) { return QString::fromStdString(s); }

double msOf(qint64 ns) { return double(ns) / 1e6; }

// The server's own time for one call of `writes`, through `function`, as the member, rolled back.
double serverMs(pqxx::connection& db, const std::string& member, const std::string& function, const QJsonArray& writes) {
  pqxx::work tx(db);
  tx.exec("set local role authenticated");
  tx.exec_params("select set_config('request.jwt.claim.sub', $1, true), set_config('request.jwt.claims', $2, true)",
                 member, "{\"sub\":\"" + member + "\",\"role\":\"authenticated\"}");
  const std::string body = QJsonDocument(writes).toJson(QJsonDocument::Compact).toStdString();
  QElapsedTimer t;
  t.start();
  const std::string answers = tx.exec_params1("select " + function + "($1::jsonb)::text", body)[0].c_str();
  const double ms = msOf(t.nsecsElapsed());
  if (answers.find("\"done\"") == std::string::npos || answers.find("code") != std::string::npos)
    std::printf("unexpected answers from %s: %s\n", function.c_str(), answers.substr(0, 200).c_str());
  tx.abort();
  return ms;
}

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

  // Queued as the write routines queue them when the network is missing; each add timed on this
  // thread, then the journal left to land.
  const HkOutboxStore store(prefs);
  const pobi::Instant start = pobi::Instant::now().addSecs(-1800);
  std::vector<HkWaiting> writes;
  int n = 0;
  auto make = [&](HkWaiting e) {
    e.id = QString("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    e.at = start.addMicros(qint64(n) * 1000);
    ++n;
    writes.push_back(e);
  };
  for (int f = 0; f < kFlats; ++f) {
    HkWaiting progress{.kind = HkKind::progress, .flat = q(places[f]), .place = "Flat"};
    progress.progress = "in_progress";
    make(progress);
    for (const std::string& line : lines[f]) {
      HkWaiting tick{.kind = HkKind::item, .flat = q(places[f]), .place = "Flat"};
      tick.item = q(line);
      tick.status = "done";
      make(tick);
    }
    progress.progress = "finished";
    progress.via = "checklist";
    make(progress);
  }
  std::printf("load before queuing: %s\n", benchsupport::loadAverage().c_str());
  {
    // The reference: the whole list rewritten into the preferences file and synced at every write.
    QTemporaryDir refDir;
    pobi::Prefs refPrefs(refDir.path());
    QJsonArray list;
    std::vector<double> costs;
    QElapsedTimer t;
    for (const HkWaiting& e : writes) {
      t.start();
      list.append(e.toJson());
      refPrefs.setString("pobi_hk_outbox.member.org", QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
      refPrefs.flush();
      costs.push_back(msOf(t.nsecsElapsed()));
    }
    benchsupport::printCosts("reference, queuing into the preferences file (UI thread)", costs, "writes");
  }
  {
    std::vector<double> costs;
    QElapsedTimer t;
    QElapsedTimer all;
    all.start();
    for (const HkWaiting& e : writes) {
      t.start();
      store.add(owner, e);
      costs.push_back(msOf(t.nsecsElapsed()));
    }
    benchsupport::printCosts("queuing into the journal (UI thread; aim under 1 ms each)", costs, "writes");
    const bool landed = store.waitOnDisk(owner);
    std::printf("all 1,000 on the disk %lld ms after the first was queued (%s)\n", static_cast<long long>(all.elapsed()),
                landed ? "kept" : "NOT kept");
  }
  {
    // How long one write waits for its "kept", one at a time, off the UI thread.
    QTemporaryDir oneDir;
    pobi::Prefs onePrefs(oneDir.path());
    const HkOutboxStore one(onePrefs);
    std::vector<double> waits;
    QElapsedTimer t;
    for (int i = 0; i < 100; ++i) {
      HkWaiting e = writes[std::size_t(i)];
      t.start();
      one.add(owner, e);
      pobitest::run(one.onDisk(owner));
      waits.push_back(msOf(t.nsecsElapsed()));
    }
    benchsupport::printCosts("one write queued until answered kept (synced off the UI thread)", waits, "writes");
  }

  const Profile me = Profile::fromJson(QJsonObject{{"id", owner.userId}, {"org_id", owner.orgId}, {"role", "worker"}});
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(&client), sharedPreferencesProvider.overrideWithValue(&prefs),
                    currentUserIdProvider.overrideWithValue(owner.userId),
                    profileProvider.overrideWithValue(ProfileValue(me))}});
  // The server alone: a call of 50 ticks of the extra flat, beside the call as it was before its
  // caller was resolved once (the earlier procedure, made again for this session only).
  {
    QFile earlier(QStringLiteral(POBI_SOURCE_DIR "/backend/migrations/0125_hk_replay_in_order.sql"));
    if (earlier.open(QIODevice::ReadOnly)) {
      QString sql = QString::fromUtf8(earlier.readAll());
      sql.remove(QRegularExpression("^(revoke|grant) [^\n]*\n", QRegularExpression::MultilineOption));
      sql.replace("public.hk_replay_v1", "pg_temp.hk_replay_before");
      auto db = pobitest::superuser();
      {
        pqxx::work tx(*db);
        tx.exec(sql.toStdString());
        tx.exec("grant execute on function pg_temp.hk_replay_before(jsonb) to authenticated");
        tx.commit();
      }
      QJsonArray call;
      for (int i = 0; i < 50; ++i)
        call.append(QJsonObject{{"kind", "item"}, {"line", q(baseline[std::size_t(i)])}, {"status", "done"},
                                {"at", isoUtc(start)}});
      std::vector<double> now;
      std::vector<double> before;
      for (int round = 0; round < 7; ++round) {
        before.push_back(serverMs(*db, hana.id, "pg_temp.hk_replay_before", call));
        now.push_back(serverMs(*db, hana.id, "public.hk_replay_v1", call));
      }
      const double nowMs = benchsupport::percentiles(now).p50;
      const double beforeMs = benchsupport::percentiles(before).p50;
      std::printf("server, a call of 50 writes (median of 7): %.1f ms (%.2f ms a write); resolving the caller at "
                  "every look-up: %.1f ms (%.2f ms a write)\n",
                  nowMs, nowMs / 50, beforeMs, beforeMs / 50);
    } else {
      std::printf("server figures skipped: %s not readable\n", qPrintable(earlier.fileName()));
    }
  }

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
              "would take about %.0f ms; reference before: 2200 ms; aim under 10000 ms\n",
              static_cast<long long>(ms), ms / 1000.0, straightMs * 1000);
  std::printf("left waiting %d, refused %d; flats finished and lines done: %s\n", int(store.waiting(owner).size()),
              int(store.notSaved(owner).size()), finished.c_str());
  std::printf("load after: %s\n", benchsupport::loadAverage().c_str());
  return store.waiting(owner).isEmpty() && store.notSaved(owner).isEmpty() ? 0 : 1;
}
