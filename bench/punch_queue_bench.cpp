// The time clock's punch queue: 1,000 punches queued on the device (clock-ins and clock-outs in
// turn, as a member offline for a long time would leave them). Prints, each beside its reference:
//  - queuing: the UI thread's cost of each punch (p50, p99, the worst, the total; aim under 1 ms a
//    punch at any length of queue), beside the same queue rewritten into the preferences file and
//    synced at every punch, as the queue kept it before its journal;
//  - how long the 1,000 take to be on the disk, and one punch until it is answered kept, off the UI
//    thread.
// Needs no backend:  build/<preset>/bench/punch_queue_bench
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/core/domain/timeclock/data/punch_queue.h"
#include "bench/bench_support.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace app;

namespace {

constexpr int kPunches = 1000;

double msOf(qint64 ns) { return double(ns) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const pobi::Instant start = pobi::Instant::now().addSecs(-3 * 86400);
  std::vector<PendingPunch> punches;
  for (int i = 0; i < kPunches; ++i) {
    const pobi::Instant at = start.addSecs(qint64(i) * 60);
    const PunchKind kind = i % 2 ? PunchKind::clockOut : PunchKind::clockIn;
    punches.push_back(PendingPunch::create(QStringLiteral("12 Harbour Road"), at, kind, 51.5 + i * 1e-6, -0.12,
                                           QStringLiteral("org"), {}, {},
                                           kind == PunchKind::clockOut
                                               ? std::optional<QString>(provisionalShiftId(start.addSecs(qint64(i - 1) * 60)))
                                               : std::nullopt,
                                           QStringLiteral("Europe/London")));
  }
  std::printf("load before queuing: %s\n", benchsupport::loadAverage().c_str());
  {
    // The reference: the whole queue rewritten into the preferences file and synced at every punch.
    QTemporaryDir dir;
    pobi::Prefs prefs(dir.path());
    QJsonArray list;
    std::vector<double> costs;
    QElapsedTimer t;
    for (const PendingPunch& p : punches) {
      t.start();
      list.append(p.toJson());
      prefs.setString(PunchQueue::kPendingKey + QStringLiteral(".member"),
                      QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
      prefs.flush();
      costs.push_back(msOf(t.nsecsElapsed()));
    }
    benchsupport::printCosts("reference, queuing into the preferences file (UI thread)", costs, "punches");
  }
  {
    QTemporaryDir dir;
    pobi::Prefs prefs(dir.path());
    const PunchQueue queue(prefs, [] { return std::optional<QString>(QStringLiteral("member")); });
    std::vector<double> costs;
    QElapsedTimer t;
    QElapsedTimer all;
    all.start();
    for (const PendingPunch& p : punches) {
      t.start();
      queue.add(p);
      costs.push_back(msOf(t.nsecsElapsed()));
    }
    benchsupport::printCosts("queuing into the journal (UI thread; aim under 1 ms each)", costs, "punches");
    const bool landed = queue.waitOnDisk();
    std::printf("all 1,000 on the disk %lld ms after the first was queued (%s)\n", static_cast<long long>(all.elapsed()),
                landed ? "kept" : "NOT kept");
  }
  {
    // How long one punch waits for its "kept", one at a time, off the UI thread.
    QTemporaryDir dir;
    pobi::Prefs prefs(dir.path());
    const PunchQueue queue(prefs, [] { return std::optional<QString>(QStringLiteral("member")); });
    std::vector<double> waits;
    QElapsedTimer t;
    for (int i = 0; i < 100; ++i) {
      t.start();
      queue.add(punches[std::size_t(i)]);
      const bool kept = pobitest::run(queue.onDisk());
      waits.push_back(msOf(t.nsecsElapsed()));
      if (!kept) std::printf("punch %d NOT kept\n", i);
    }
    benchsupport::printCosts("one punch queued until answered kept (synced off the UI thread)", waits, "punches");
  }
  std::printf("load after: %s\n", benchsupport::loadAverage().c_str());
  return 0;
}
