// The live board of a day of 2,000 flats in 100 rounds: the time from opening the board to its
// first painted frame (the cards in view; the rest follow in idle turns), then live changes
// (one flat each, as the live feed brings them; 300 unless --changes N): their frames' p50, p99 and
// the longest. The data comes
// from the providers directly, so the figures are the board's own.
// Runs offscreen:  build/<preset>/bench/live_board_bench [--changes N]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "app/core/data/providers_of.h"
#include "app/features/housekeeping/ui/admin_live_board_screen.h"
#include "bench/bench_support.h"
#include "tests/app/features/housekeeping/board_day_overrides.h"

using namespace app;

namespace {

constexpr int kRounds = 100;
constexpr int kPlacesPerRound = 20;
// Live changes, each a not-started flat moved on (--changes N, at most a third of the flats); enough
// that the p99 is not the single worst frame.
int gChanges = 300;

std::shared_ptr<boardtest::BoardDay> makeDay(const QDate& day) {
  auto out = std::make_shared<boardtest::BoardDay>();
  out->day = day;
  const pobi::Instant start = pobi::Instant::fromDateTime(QDateTime(day, QTime(8, 0), QTimeZone::utc()));
  for (int r = 0; r < kRounds; ++r) {
    const QString person = QStringLiteral("hk-%1").arg(r);
    out->people.insert(Profile::fromJson(QJsonObject{{"id", person}, {"org_id", "o"}, {"role", "worker"},
                                                     {"full_name", QStringLiteral("Housekeeper %1").arg(r)}}));
    DailyAssignment round;
    round.id = QStringLiteral("round-%1").arg(r);
    round.housekeeperId = person;
    round.workDate = day;
    for (int p = 0; p < kPlacesPerRound; ++p) {
      const int n = r * kPlacesPerRound + p;
      const Flat flat = Flat::fromJson(QJsonObject{{"id", QStringLiteral("flat-%1").arg(n)}, {"org_id", "o"},
                                                   {"name", QStringLiteral("Flat %1").arg(n)}, {"sort_order", n}});
      out->flats.append(flat);
      AssignmentFlat place;
      place.id = QStringLiteral("place-%1").arg(n);
      place.assignmentId = round.id;
      place.housekeeperId = person;
      place.flatId = flat.id();
      place.flat = flat;
      place.sortOrder = p;
      // A day under way: a third finished, a third running.
      if (p % 3 != 2) place.startedAt = start;
      if (p % 3 == 0) place.progress = Progress::finished, place.finishedAt = start;
      else if (p % 3 == 1) place.progress = Progress::inProgress;
      round.flats.append(place);
    }
    out->rounds.append(round);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (int i = 1; i + 1 < argc; ++i)
    if (QByteArray(argv[i]) == "--changes")
      gChanges = std::clamp(QByteArray(argv[i + 1]).toInt(), 1, kRounds * (kPlacesPerRound / 3));
  const QDate day(2032, 1, 20);
  const std::shared_ptr<boardtest::BoardDay> data = makeDay(day);
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path() + QStringLiteral("/prefs"));
  const Profile me = Profile::fromJson(QJsonObject{{"id", "manager"}, {"org_id", "o"}, {"role", "manager"}, {"full_name", "Mila"}});
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{.overrides = boardtest::boardDayOverrides(data, &prefs, me)});

  const auto pump = [&c](const std::function<bool()>& done) {
    for (int i = 0; i < 100'000 && !done(); ++i) {
      c.flush();
      QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
  };

  QWidget window;
  window.resize(1280, 800);
  ProvidersOf::setScope(&window, &c);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QElapsedTimer timer;
  timer.start();
  auto* board = new AdminLiveBoardScreen(c);
  layout->addWidget(board);
  window.show();
  // The first frame: the cards in view; the others are built in idle turns after it.
  pump([&] { return !board->cardOrder().isEmpty(); });
  window.repaint();
  const double firstPaintMs = timer.nsecsElapsed() / 1e6;
  const QString last = QStringLiteral("place-%1").arg(kRounds * kPlacesPerRound - 1);
  pump([&] { return board->cardsWaiting() == 0 && board->flatRow(last) != nullptr; });

  // Live changes: each moves one not-started flat on, as a fresh read of the rounds brings it.
  std::vector<double> frames;
  for (int i = 0; i < gChanges; ++i) {
    const int round = i % kRounds;
    const int place = 2 + 3 * (i / kRounds);
    AssignmentFlat& f = data->rounds[round].flats[place];
    f.progress = Progress::inProgress;
    f.startedAt = pobi::Instant::fromDateTime(QDateTime::currentDateTimeUtc());
    BoardFlatRow* row = board->flatRow(f.id);
    timer.restart();
    c.invalidate(dayAssignmentsProvider(day));
    pump([&] { return row->input().flat.progress == Progress::inProgress; });
    window.repaint();
    frames.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::printf("live board, %d flats in %d rounds (load %s)\n", kRounds * kPlacesPerRound, kRounds,
              benchsupport::loadAverage().c_str());
  std::printf("  first paint:               %8.1f ms\n", firstPaintMs);
  benchsupport::printCosts("  frames of a live change (aim: p99 under 16 ms, worst under 33 ms)", frames, "changes");
  return 0;
}
