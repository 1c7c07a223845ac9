// The flat checklist at the size of a long day, printed: a checklist of 200 lines opened offscreen at
// 390 x 844 (time from the call to its first painted frame), then 50 lines ticked one after another
// without network, each tick followed by a real repaint of the window (the longest of those frames
// and their median). The ticks go to the outbox, as they would on a phone without signal.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/media/outbox_files.h"
#include "app/core/session/app_providers.h"
#include "app/features/housekeeping/ui/screens/flat_checklist_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/device/device.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace app;

namespace {

// Times the real checklist screen against a container whose providers are replaced by fixed
// values, over a transport that answers each request as if offline. A tick goes from the screen's
// toggle through the container, and shows only after the container is flushed and Qt's events have
// run, which is why the code keeps alternating the two. The device folders and the outbox's files
// are process-wide state: they are set up before the client and container exist and put back at
// the end.
class Unreachable : public pobi::HttpTransport {
 public:
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override { co_return timeclocktest::offline(request); }
};

// A flush can post Qt events and an event can leave providers to flush, so one round may not
// settle everything.
void pump(pobi::ProviderContainer& c, int rounds = 4) {
  for (int i = 0; i < rounds; ++i) {
    c.flush();
    QCoreApplication::processEvents();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before the QApplication is constructed, which is when Qt picks its platform
  // plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AppLocalizations::setCurrent(
      std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
  QTemporaryDir dir;
  // Points the device's folders at the temporary directory before the outbox is used, so its files
  // do not land in the real ones.
  pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
  OutboxFiles::resetForTests();
  pobi::Prefs prefs(dir.path() + "/prefs");
  auto client = timeclocktest::signedInClient(std::make_shared<Unreachable>());
  const Profile me = Profile::fromJson(QJsonObject{{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}});

  constexpr int kLines = 200;
  constexpr int kTicks = 50;
  AssignmentFlat flat;
  flat.id = "af1";
  flat.orgId = "o1";
  flat.housekeeperId = "w1";
  flat.buildingLabel = "Rose Court";
  flat.progress = Progress::inProgress;
  flat.startedAt = pobi::Instant::now();
  QList<AssignmentChecklistItem> lines;
  for (int i = 0; i < kLines; ++i) {
    AssignmentChecklistItem item;
    item.id = "l" + QString::number(i);
    item.assignmentFlatId = flat.id;
    item.label = "Line " + QString::number(i + 1) + " of the flat's checklist";
    item.sortOrder = i;
    lines << item;
  }
  // The container is given bare pointers to the client and the preferences. Both are declared
  // before it and so outlive it; keep that order.
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                    sharedPreferencesProvider.overrideWithValue(&prefs),
                    currentUserIdProvider.overrideWithValue(QString("w1")),
                    profileProvider.overrideWithValue(ProfileValue(me)),
                    startModeProvider.overrideWithValue(StartMode::manualStart),
                    flatProofsProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<QList<FlatProof>> {
                      co_return QList<FlatProof>{};
                    }),
                    checklistProvider.overrideWith(
                        [lines](pobi::Ref&, const QString&) -> QCoro::Task<QList<AssignmentChecklistItem>> {
                          // Each read gives back the same captured lines, so a tick counted at the
                          // end cannot have come from reading the checklist again.
                          co_return lines;
                        })}});
  // Held open until the end, so the outbox has a listener throughout the ticks and when its
  // waiting entries are counted.
  pobi::Subscription keep = c.listen(hkOutboxProvider, [] {});
  pump(c);
  // The checklist's read is already settled, as when the page is reopened from the kept copy.
  pobi::Subscription lines_ = c.listen(checklistProvider(flat.id), [] {});
  pump(c);

  QWidget window;
  ProvidersOf::setScope(&window, &c);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  window.resize(390, 844);
  window.show();
  // The empty window is shown and its events handled before the clock starts, so the cost of
  // creating it stays out of the first frame.
  QCoreApplication::processEvents();

  QElapsedTimer open;
  open.start();
  auto* screen = new FlatChecklistScreen(c, flat, QDate::currentDate());
  layout->addWidget(screen);
  // repaint paints at once, where update would only queue it, so the time covers building the
  // screen, laying it out and painting it.
  window.repaint();
  const double firstPaintMs = open.nsecsElapsed() / 1e6;
  std::printf("open a checklist of %d lines: first painted frame %.1f ms (%lld lines shown)\n", kLines, firstPaintMs,
              static_cast<long long>(screen->lines().size()));

  std::vector<double> frames;
  for (int i = 0; i < kTicks; ++i) {
    const QString id = "l" + QString::number(i);
    QElapsedTimer frame;
    frame.start();
    screen->toggle(id, true);
    // The tick shows once the screen's one rebuild of this turn ran.
    for (int round = 0; round < 20 && !(screen->lineView(id) && screen->lineView(id)->state().item.isDone); ++round) {
      // Ends as soon as the line shows its tick, or after 20 rounds. The line's view is checked
      // for null on each pass before its state is read. If the tick never shows, the frame is
      // still recorded.
      c.flush();
      QCoreApplication::processEvents();
    }
    window.repaint();
    frames.push_back(frame.nsecsElapsed() / 1e6);
    // Runs after the frame's time is taken, so work left over from this tick is counted neither in
    // its own frame nor in the next one.
    pump(c, 2);
  }
  // Sorted in a copy: the last is the longest, and of 50 frames index 25 is the upper of the two
  // middle ones, taken as the median.
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  // Printed beside the times as a check that the ticks took effect: 50 are expected.
  int ticked = 0;
  for (const AssignmentChecklistItem& line : screen->lines()) ticked += line.isDone() ? 1 : 0;
  std::printf("tick %d lines: longest frame %.1f ms, median %.1f ms (%d lines ticked, %lld waiting in the outbox)\n",
              kTicks, sorted.back(), sorted[sorted.size() / 2], ticked,
              static_cast<long long>(c.read(hkOutboxProvider).waiting.size()));
  keep.close();
  lines_.close();
  // Deleted by hand while the container it was built on is still alive. Deleting a child widget
  // also takes it out of its window, so the window does not delete it again.
  delete screen;
  OutboxFiles::resetForTests();
  // The folders point into the temporary directory, which is removed when main returns, so the
  // process-wide device must not keep them.
  pobi::Device::instance().setFolders(nullptr);
  return 0;
}
