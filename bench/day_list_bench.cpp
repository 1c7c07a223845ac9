// The day list of 2,000 flats: reading the day's rows (parsing 2,000 "flat_day_status" rows and
// 100 rounds), ordering and grouping them into the list's entries, then 100 changes of one flat each
// (as the live feed brings them) with the time to update the flat's entry and its group's heading in
// the list, and to repaint what changed.
// Runs offscreen, without a backend:  build/<preset>/bench/day_list_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>

#include <cstdio>

#include "app/core/i18n/ui_texts.h"
#include "app/features/day_list/ui/day_list_entries.h"
#include "app/features/day_list/ui/day_list_view.h"
#include "bench/bench_support.h"

using namespace app;

namespace {

constexpr int kFlats = 2000;
constexpr int kRounds = 100;
constexpr int kChanges = 100;
const char* const kStatuses[] = {"turnover", "checkin", "checkout", "empty", "staying", "service"};

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const AppLocalizations& t = uiTexts();

  QList<Flat> flats;
  QJsonArray statusRows;
  for (int i = 0; i < kFlats; ++i) {
    QJsonObject flat{{"id", QStringLiteral("flat-%1").arg(i)}, {"org_id", "o"}, {"name", QStringLiteral("Flat %1").arg(i)},
                     {"sort_order", i}};
    if (i % 3 == 0) flat.insert("building", QStringLiteral("Block %1").arg(i % 40));
    flats << Flat::fromJson(flat);
    if (i % 4 != 3)
      statusRows.append(QJsonObject{{"flat_id", QStringLiteral("flat-%1").arg(i)},
                                    {"status", kStatuses[i % 6]},
                                    {"eta", i % 5 == 0 ? QJsonValue(QStringLiteral("%1:30:00").arg(8 + i % 10)) : QJsonValue()},
                                    {"deep_cleaning", i % 7 == 0}});
  }
  QList<DailyAssignment> rounds;
  for (int r = 0; r < kRounds; ++r) {
    DailyAssignment round{.id = QStringLiteral("round-%1").arg(r), .housekeeperId = QStringLiteral("hk-%1").arg(r)};
    for (int p = 0; p < 15; ++p)
      round.flats << AssignmentFlat{.id = QStringLiteral("place-%1-%2").arg(r).arg(p),
                                    .flatId = QStringLiteral("flat-%1").arg(r * 20 + p)};
    rounds << round;
  }

  // Reading and grouping the day.
  QElapsedTimer clock;
  clock.start();
  QHash<QString, DayStatus> statuses;
  QHash<QString, QTime> etas;
  QHash<QString, DayFlags> flags;
  for (const QJsonValue& v : statusRows)
    if (const auto row = FlatDayStatusRow::tryFromJson(v.toObject())) {
      if (row->status) statuses.insert(row->flatId, *row->status);
      if (row->eta) etas.insert(row->flatId, *row->eta);
      if (row->flags.any()) flags.insert(row->flatId, row->flags);
    }
  DayListBodyInput in{.groupBy = DayListGroupBy::building};
  in.rows = buildDayListRows(rounds, flats, {}, statuses, etas, flags);
  DayListBody body = dayListBody(in, t);
  const double readAndGroup = ms(clock);

  DayListView view;
  view.resize(1280, 800);
  view.show();
  clock.restart();
  view.dayModel()->setEntries(body.entries);
  QCoreApplication::processEvents();
  QPixmap frame(view.viewport()->size());
  view.viewport()->render(&frame);
  const double firstPaint = ms(clock);

  // One flat at a time: a reminder turned on, as a live change of "flat_day_status" brings it.
  std::vector<double> rebuilds;
  std::vector<double> frames;
  int repainted = 0;
  for (int c = 0; c < kChanges; ++c) {
    const QString id = QStringLiteral("flat-%1").arg((c * 37) % kFlats);
    clock.restart();
    DayFlags f = flags.value(id);
    f.lateCheckout = !f.lateCheckout;
    flags.insert(id, f);
    // The flat's own row takes the change; the body and the list change only where it shows.
    DayListRow& row = in.rows[(c * 37) % kFlats];
    row.flags = f;
    QList<int> changed;
    if (patchDayListBody(body, row, &changed)) {
      view.dayModel()->updateEntries(body.entries, changed);
    } else {
      body = dayListBody(in, t);
      view.dayModel()->setEntries(body.entries);
    }
    rebuilds.push_back(ms(clock));
    repainted += view.dayModel()->lastChanged();
    clock.restart();
    QCoreApplication::processEvents();
    view.viewport()->render(&frame);
    frames.push_back(ms(clock));
  }
  const auto p = benchsupport::percentiles(rebuilds);
  const auto f = benchsupport::percentiles(frames);
  std::printf("day list of %d flats (%d entries), load %s\n", kFlats, int(body.entries.size()),
              benchsupport::loadAverage().c_str());
  std::printf("  read and group the day: %.1f ms\n", readAndGroup);
  std::printf("  first paint of the list: %.1f ms\n", firstPaint);
  std::printf("  rebuild after one change (rows, groups, model): p50 %.2f ms, p99 %.2f ms (aim: under 16 ms); "
              "entries announced per change: %.2f\n",
              p.p50, p.p99, double(repainted) / kChanges);
  std::printf("  then the frame (a whole viewport painted): p50 %.2f ms, p99 %.2f ms\n", f.p50, f.p99);
  return 0;
}
