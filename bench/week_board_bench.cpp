// The managers' week board on a desktop window with 50 people x 7 days x 3 shifts, beside an empty
// board: the time from opening it to its first painted frame, then the frames of 100 shifts moved to
// another day one at a time, as a fresh read of the week brings each: p50, p99 and the worst, and how
// many shift cards each frame painted (the board builds and paints only the cards that changed or
// moved, not the week). A frame ends when the window has painted what the change left dirty. The
// data comes from the providers directly, so the figures are the board's own.
// Runs offscreen:  build/<preset>/bench/week_board_bench [--moves N]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/work_clock.h"
#include "app/features/scheduling/ui/admin_schedule_screen.h"
#include "bench/bench_support.h"
#include "platform/async/clock.h"
#include "platform/prefs/prefs.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace app;

namespace {

constexpr int kPeople = 50;
constexpr int kShiftsPerDay = 3;
int gMoves = 100;  // --moves N
// This week's Monday, so that the board opens on it.
QDate kMonday;

struct Week {
  QList<PlannedShift> shifts;
  ProfilesById people;
  int reads = 0;
};

std::shared_ptr<Week> makeWeek(bool empty) {
  auto out = std::make_shared<Week>();
  QList<Profile> people;
  for (int p = 0; p < kPeople; ++p)
    people << Profile::fromJson({{"id", QStringLiteral("w%1").arg(p)}, {"org_id", "o"}, {"role", "worker"},
                                 {"full_name", QStringLiteral("Worker %1").arg(p)}});
  out->people = ProfilesById(people);
  if (empty) return out;
  for (int d = 0; d < 7; ++d)
    for (int p = 0; p < kPeople; ++p)
      for (int k = 0; k < kShiftsPerDay; ++k) {
        PlannedShift s;
        s.id = QStringLiteral("s-%1-%2-%3").arg(d).arg(p).arg(k);
        s.orgId = QStringLiteral("o");
        s.workerId = QStringLiteral("w%1").arg(p);
        const QDateTime start(kMonday.addDays(d), QTime(6 + 5 * k, 0), QTimeZone::utc());
        s.startsAt = pobi::Instant::fromDateTime(start);
        s.endsAt = pobi::Instant::fromDateTime(start.addSecs(4 * 3600));
        s.publishedAt = pobi::Instant::fromDateTime(start.addDays(-7));
        if (k == 1) s.colour = QStringLiteral("olive");
        out->shifts << s;
      }
  std::sort(out->shifts.begin(), out->shifts.end(),
            [](const PlannedShift& a, const PlannedShift& b) { return a.startsAt < b.startsAt || (a.startsAt == b.startsAt && a.id < b.id); });
  return out;
}

QCoro::Task<QList<PlannedShift>> weekOf(std::shared_ptr<Week> w, QDate monday) {
  if (monday == kMonday) ++w->reads;
  co_return monday == kMonday ? w->shifts : QList<PlannedShift>{};
}
QCoro::Task<ProfilesById> peopleOf(std::shared_ptr<Week> w) { co_return w->people; }
QCoro::Task<QList<Shift>> noClockIns() { co_return QList<Shift>{}; }
QCoro::Task<QList<Unavailability>> noAway() { co_return QList<Unavailability>{}; }
QCoro::Task<QList<SwapRequest>> noSwaps() { co_return QList<SwapRequest>{}; }
QCoro::Task<std::optional<DailyNote>> noNote() { co_return std::nullopt; }

// What this thread used so far: its processor time, the pages it faulted in and how often it was
// made to wait for another; a frame slower than its processor time waited, not worked.
struct Usage {
  double cpuMs = 0;
  long faults = 0;
  long preempted = 0;
  static Usage now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    return {ts.tv_sec * 1e3 + ts.tv_nsec / 1e6, ru.ru_minflt + ru.ru_majflt, ru.ru_nivcsw};
  }
  Usage operator-(const Usage& o) const { return {cpuMs - o.cpuMs, faults - o.faults, preempted - o.preempted}; }
};

struct Run {
  double firstPaintMs = 0;
  std::vector<double> frames;
  std::vector<double> paints;  // the part of each frame after the board had its new cards: layout and paint
  double cardsPainted = 0;  // per frame, on average
  double cardsMeasured = 0;
  int firstMeasures = 0;  // card measures up to the first paint
  Usage firstUsage;
  std::vector<Usage> frameUsage;  // of each frame of frames
};

// Counts the paints of shift cards.
class CardPaints : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint && watched->objectName().startsWith(QLatin1String("planned-"))) ++count;
    return false;
  }
};

// What the window shows next: the layout the change asked for, then the paint of what it left dirty.
void nextFrame() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
}

Run runBoard(bool empty) {
  const std::shared_ptr<Week> week = makeWeek(empty);
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path() + QStringLiteral("/prefs"));
  auto http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  const Profile me = Profile::fromJson({{"id", "m"}, {"org_id", "o"}, {"role", "manager"}, {"full_name", "Mila"},
                                        {"timezone", "Europe/London"}});
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(me)),
                    supabaseClientProvider.overrideWithValue(&client),
                    sharedPreferencesProvider.overrideWithValue(&prefs),
                    currentUserIdProvider.overrideWithValue(std::optional<QString>("m")),
                    orgTimezoneProvider.overrideWithValue(QString("Europe/London")),
                    orgProfilesProvider.overrideWith([week](pobi::Ref&) { return peopleOf(week); }),
                    orgTodayShiftsProvider.overrideWith([](pobi::Ref&, const QDate&) { return noClockIns(); }),
                    weekScheduleProvider.overrideWith([week](pobi::Ref&, const QDate& d) { return weekOf(week, d); }),
                    openSwapsProvider.overrideWith([](pobi::Ref&) { return noSwaps(); }),
                    dailyNoteProvider.overrideWith([](pobi::Ref&, const QDate&) { return noNote(); }),
                    weekUnavailabilityProvider.overrideWith([](pobi::Ref&, const QDate&) { return noAway(); })}});
  const auto pump = [&c](const std::function<bool()>& done) {
    for (int i = 0; i < 100'000 && !done(); ++i) {
      c.flush();
      QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
  };

  Run run;
  QWidget window;
  window.resize(1280, 800);
  ProvidersOf::setScope(&window, &c);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  const int measuresAtStart = AdminScheduleScreen::cardMeasures();
  const Usage usageAtStart = Usage::now();
  QElapsedTimer timer;
  timer.start();
  auto* board = new AdminScheduleScreen(c);
  layout->addWidget(board);
  window.show();
  const int wanted = empty ? 0 : kPeople * kShiftsPerDay;
  pump([&] { return !board->model().cell(0).loading && board->model().cell(0).cards.size() == wanted; });
  window.repaint();
  run.firstPaintMs = timer.nsecsElapsed() / 1e6;
  run.firstUsage = Usage::now() - usageAtStart;
  run.firstMeasures = AdminScheduleScreen::cardMeasures() - measuresAtStart;
  nextFrame();
  CardPaints paints;
  qApp->installEventFilter(&paints);
  const int measuresBefore = AdminScheduleScreen::cardMeasures();
  if (empty) {
    // The empty board's frames: the same fresh reads, nothing to move.
    for (int i = 0; i < gMoves; ++i) {
      const int before = week->reads;
      timer.restart();
      c.invalidate(weekScheduleProvider(kMonday));
      pump([&] { return week->reads > before && !c.read(weekScheduleProvider(kMonday)).isLoading(); });
      nextFrame();
      run.frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    qApp->removeEventFilter(&paints);
    return run;
  }
  // Each move takes one shift of Monday to Tuesday at the same wall time.
  for (int i = 0; i < gMoves; ++i) {
    PlannedShift& s = week->shifts[i];
    s.startsAt = s.startsAt.addSecs(24 * 3600);
    s.endsAt = s.endsAt.addSecs(24 * 3600);
    const int before = board->cellBuilds(1);
    const Usage usageBefore = Usage::now();
    timer.restart();
    c.invalidate(weekScheduleProvider(kMonday));
    pump([&] { return board->cellBuilds(1) > before; });
    const qint64 built = timer.nsecsElapsed();
    nextFrame();
    run.frames.push_back(timer.nsecsElapsed() / 1e6);
    run.paints.push_back((timer.nsecsElapsed() - built) / 1e6);
    run.frameUsage.push_back(Usage::now() - usageBefore);
  }
  qApp->removeEventFilter(&paints);
  run.cardsPainted = double(paints.count) / gMoves;
  run.cardsMeasured = double(AdminScheduleScreen::cardMeasures() - measuresBefore) / gMoves;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  for (int i = 1; i + 1 < argc; ++i)
    if (QByteArray(argv[i]) == "--moves") gMoves = std::max(1, QByteArray(argv[i + 1]).toInt());
  OrgClock::setTimezone(QStringLiteral("Europe/London"));
  const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Europe/London")).date();
  kMonday = today.addDays(1 - today.dayOfWeek());
  std::printf("week board at 1280 x 800 (load %s)\n", benchsupport::loadAverage().c_str());
  const Run empty = runBoard(true);
  const Run full = runBoard(false);
  std::printf("  first paint, empty board:                 %8.1f ms\n", empty.firstPaintMs);
  std::printf("  first paint, %d people x 7 days x %d:     %8.1f ms\n", kPeople, kShiftsPerDay, full.firstPaintMs);
  benchsupport::printCosts("  frames of a fresh read, empty board", empty.frames, "reads");
  benchsupport::printCosts("  frames of a shift moved a day, full board", full.frames, "moves");
  benchsupport::printCosts("    of which layout and paint", full.paints, "moves");
  std::printf("  shift cards painted per move:             %8.1f\n", full.cardsPainted);
  std::printf("  cards measured per move:                  %8.1f\n", full.cardsMeasured);
  std::printf("  card measures up to the first paint:      %8d\n", full.firstMeasures);
  std::printf("  first paint, full board, on this thread:  cpu %.1f ms, %ld page faults, %ld times preempted\n",
              full.firstUsage.cpuMs, full.firstUsage.faults, full.firstUsage.preempted);
  // The median and the slowest moved frame, each with what its thread used.
  std::vector<size_t> order(full.frames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return full.frames[a] < full.frames[b]; });
  if (!order.empty())
    for (const auto& [name, i] : {std::pair{"median", order[order.size() / 2]}, std::pair{"slowest", order.back()}}) {
      const Usage& u = full.frameUsage[i];
      std::printf("  %-7s moved frame (move %zu): wall %.2f, cpu %.2f ms, %ld page faults, %ld times preempted\n",
                  name, i + 1, full.frames[i], u.cpuMs, u.faults, u.preempted);
    }
  return 0;
}
