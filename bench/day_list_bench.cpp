// The day list of 2,000 flats: reading the day's rows (parsing 2,000 "flat_day_status" rows and
// 100 rounds), ordering and grouping them into the list's entries, then 100 changes of one flat each
// (as the live feed brings them) with the time to update the flat's entry and its group's heading in
// the list, and to repaint what changed. Then a mouse drag on the list at 390 x 844, as the app has
// it (its style, a drag scrolls and bounces): the frames of the rows following the pointer in the
// middle of the day, of the rows pulled past their top against the band, and of their spring back
// once let go; each frame ends when the window has painted.
// Runs offscreen, without a backend:  build/<preset>/bench/day_list_bench
#include <QAnimationDriver>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointingDevice>
#include <QScrollBar>
#include <QVBoxLayout>

#include <ctime>
#include <cstdio>

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/core/ui/paint/kit_style.h"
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

// The animation clock, moved by hand a frame at a time: a spring's frames come one by one, each
// measured from its step to the end of its paint, however busy the machine.
class HandDriver : public QAnimationDriver {
 public:
  // Since the clock last started, as Qt's own counts.
  [[nodiscard]] qint64 elapsed() const override { return now_ - started_; }
  void step(int ms) {
    now_ += ms;
    advance();
  }

 protected:
  void start() override {
    started_ = now_;
    QAnimationDriver::start();
  }

 private:
  qint64 now_ = 0;
  qint64 started_ = 0;
};

constexpr int kFrameMs = 16;
constexpr int kDragFrames = 300;
// What a frame of a drag should cost: the p99 well within a frame of 60 a second.
constexpr double kAimDragP99 = 10;

// What the window does in one frame: the events waiting, then the paint of what they left dirty.
void paintPending() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// The mouse on the list's rows, at `at` in the window; the drag reads the pointer's place on the screen.
class Pointer {
 public:
  Pointer(QWidget* window, QWidget* rows) : window_(window), rows_(rows) {}
  void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    time_ += kFrameMs;
    const QPointF global = window_->mapToGlobal(QPointF(at));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, rows_->mapFromGlobal(global), window_->mapFromGlobal(global), global, button, buttons, {},
                  QPointingDevice::primaryPointingDevice());
    e.setTimestamp(time_);
    QApplication::sendEvent(rows_, &e);
  }

 private:
  QWidget* window_;
  QWidget* rows_;
  quint64 time_ = 1000;
};

// This thread's processor time: a frame slower than it waited for the machine, it did not work.
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct DragFrames {
  std::vector<double> follow, pull, spring;
  std::vector<double> followCpu, pullCpu, springCpu;
  int pulledAtMost = 0;  // how far past the top the rows were drawn
};

int over(const std::vector<double>& v, double limit) {
  return int(std::count_if(v.begin(), v.end(), [limit](double x) { return x > limit; }));
}

// The pointer's path of a drag: 100 frames down, then up and down 50 at a time, 3 points a frame; it
// never goes back above where it began.
QPoint dragStep(int frame) {
  const int leg = frame < 100 ? 1 : ((frame - 100) / 50) % 2 == 0 ? -1 : 1;
  return {0, 3 * leg};
}

// The drag of `kDragFrames` frames from the middle of the day (the rows follow), then the same drag
// from the top (the rows are pulled past it), let go there, and the spring back.
DragFrames dragOn(DayListView& view, QWidget& window, HandDriver& clock) {
  DragFrames out;
  QScrollBar* bar = view.verticalScrollBar();
  Pointer mouse(&window, view.viewport());
  const QPoint start(195, 300);
  QElapsedTimer timer;
  const auto drag = [&](std::vector<double>& frames, std::vector<double>& cpu) {
    QPoint at = start;
    mouse.send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    paintPending();
    for (int f = 0; f < kDragFrames; ++f) {
      at += dragStep(f);
      const double cpuBefore = cpuMs();
      timer.start();
      mouse.send(QEvent::MouseMove, at, Qt::LeftButton);
      paintPending();
      frames.push_back(ms(timer));
      cpu.push_back(cpuMs() - cpuBefore);
      out.pulledAtMost = std::max(out.pulledAtMost, view.viewport()->y() - view.contentsRect().top());
    }
    return at;
  };
  bar->setValue(bar->maximum() / 2);
  paintPending();
  const QPoint end = drag(out.follow, out.followCpu);
  mouse.send(QEvent::MouseButtonRelease, end, Qt::NoButton);
  for (int i = 0; i < 200 && DragScroll::flinging(); ++i) clock.step(kFrameMs);
  paintPending();
  out.pulledAtMost = 0;
  bar->setValue(0);
  paintPending();
  const QPoint let = drag(out.pull, out.pullCpu);
  // Let go after a rest: the rows spring back from where the band holds them.
  mouse.send(QEvent::MouseButtonRelease, let, Qt::NoButton);
  paintPending();
  for (int i = 0; i < 200 && DragScroll::flinging(); ++i) {
    const double cpuBefore = cpuMs();
    timer.start();
    clock.step(kFrameMs);
    paintPending();
    out.spring.push_back(ms(timer));
    out.springCpu.push_back(cpuMs() - cpuBefore);
  }
  return out;
}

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

  // A mouse drag on the list at 390 x 844, in the app's style, as many times as asked (--drags N).
  int drags = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (QByteArray(argv[i]) == "--drags") drags = std::max(1, QByteArray(argv[i + 1]).toInt());
  AppTheme::apply();
  KitStyle::install();
  DragScroll::install();
  HandDriver ticks;
  ticks.install();
  std::printf("a drag on the list at 390 x 844, %d frames each (aim: p99 under %.0f ms), load %s\n", kDragFrames,
              kAimDragP99, benchsupport::loadAverage().c_str());
  for (int run = 1; run <= drags; ++run) {
    QWidget window;
    window.resize(390, 844);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* list = new DayListView;
    column->addWidget(list);
    window.show();
    list->dayModel()->setEntries(body.entries);
    paintPending();
    const DragFrames d = dragOn(*list, window, ticks);
    const auto follow = benchsupport::percentiles(d.follow);
    const auto pull = benchsupport::percentiles(d.pull);
    const auto spring = benchsupport::percentiles(d.spring);
    std::printf("  run %d (load %s), rows drawn up to %d px past the top\n", run, benchsupport::loadAverage().c_str(),
                d.pulledAtMost);
    benchsupport::printCosts("    frames of the rows following the pointer", d.follow, "frames");
    benchsupport::printCosts("    frames of the rows pulled past the top", d.pull, "frames");
    benchsupport::printCosts("    frames of the spring back", d.spring, "frames");
    std::printf("    over 16 ms: following %d, pulled %d, springing back %d; p99 pulled %.2f ms, springing back %.2f ms "
                "(aim: under %.0f ms)%s, following %.2f ms\n",
                over(d.follow, 16), over(d.pull, 16), over(d.spring, 16), pull.p99, spring.p99, kAimDragP99,
                pull.p99 < kAimDragP99 && spring.p99 < kAimDragP99 ? "" : "  MISSED", follow.p99);
    std::printf("    on this thread's processor: p99 pulled %.2f ms, springing back %.2f ms, following %.2f ms\n",
                benchsupport::percentiles(d.pullCpu).p99, benchsupport::percentiles(d.springCpu).p99,
                benchsupport::percentiles(d.followCpu).p99);
  }
  ticks.uninstall();
  return 0;
}
