// The day report screen over a fixed report: the date bar's notes, the sections' folds and the
// fold-all action, a tile that unfolds its section, the show-all row; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/card_folds.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/motion/fold_pieces.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/reports/data/day_report_providers.h"
#include "app/features/reports/ui/day_report_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QJsonObject>

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Runs the day report screen over one report built by hand, with the date, the people and the
// linen data fixed in a container, so neither a clock nor a backend takes part. The screen is
// worked through its named buttons; each press changes the folds held in the container, and the
// tests compare those folds with the widgets that are built from them. The report's provider
// counts its reads, which is how the refresh key is checked. The last test leaves the screen aside
// and follows the folds into a store that outlives two containers.
const QDate kReportDay(2026, 3, 7);
// The sample's times are offsets from this moment, so 09:00 UTC is the point to reckon them from.
const pobi::Instant kMorning = *pobi::Instant::parse(QStringLiteral("2026-03-07T09:00:00Z"));

// Makes one flat whose times agree with its progress: none when not started, a start when in
// progress, and an end forty minutes later when finished. The assignment's id and the flat's
// differ, 1 against f-1; the screen's keys use the first.
AssignmentFlat reportFlat(const char* id, const char* name, Progress progress, Occupancy occupancy) {
  AssignmentFlat f;
  f.id = QString::fromLatin1(id);
  f.flat = Flat::fromJson({{"id", QStringLiteral("f-") + id}, {"org_id", "o1"}, {"name", name}});
  f.progress = progress;
  f.occupancy = occupancy;
  if (progress != Progress::notStarted) f.startedAt = kMorning;
  if (progress == Progress::finished) f.finishedAt = kMorning.addSecs(40 * 60);
  return f;
}

// Builds the report from raw facts through buildDayReport, so the sections the screen shows are
// derived by the real rules and not set by hand.
DayReport sample() {
  DailyAssignment hannah;
  hannah.housekeeperId = QStringLiteral("w1");
  // Flats 1 and 2 are finished, 3 is in progress and 4 to 7 are not started; odd ones are
  // turnovers, even ones check-ins. The byte arrays behind the two names last until the end of the
  // statement, which is enough because the helper copies them into strings.
  for (int i = 1; i <= 7; ++i)
    hannah.flats << reportFlat(QString::number(i).toLatin1().constData(), QStringLiteral("Harbour %1").arg(i).toLatin1().constData(),
                         i <= 2 ? Progress::finished : i == 3 ? Progress::inProgress : Progress::notStarted,
                         i % 2 ? Occupancy::turnover : Occupancy::checkin);
  // Index 1 is flat 2, the one expected under attention; the proof below goes to flat 1.
  hannah.flats[1].workerNote = QStringLiteral("The shower drain is slow");
  hannah.flats[0].proofCount = 1;
  // Planned from 08:00 to 15:00 and published the day before, with no clock-in given for this
  // worker.
  PlannedShift planned;
  planned.workerId = QStringLiteral("w2");
  planned.startsAt = kMorning.addSecs(-3600);
  planned.endsAt = kMorning.addSecs(6 * 3600);
  planned.publishedAt = kMorning.addSecs(-86400);
  Task overdue;
  overdue.id = QStringLiteral("t1");
  overdue.title = QStringLiteral("Replace the hallway bulb");
  overdue.dueAt = kMorning.addSecs(-3600);
  // The report is made as of 10:30, ninety minutes after the base time. By then the 08:00 shift
  // has begun without its worker, and the task due at 08:00 is overdue.
  return buildDayReport({hannah}, {}, {}, {}, {}, {}, {}, {}, kMorning.addSecs(90 * 60), {planned}, {}, {overdue},
                        QStringLiteral("UTC"));
}

// Holds the container the screens read from and the count of report reads. Screens are local to a
// test, so they are gone before the container is.
struct ReportScreen : ::testing::Test {
  std::unique_ptr<pobi::ProviderContainer> c;
  // Shared with the provider's closure, which adds to it, so the count stays valid for as long as
  // either side holds it.
  std::shared_ptr<int> reads = std::make_shared<int>(0);
  void SetUp() override {
    const Profile max = Profile::fromJson({{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Max Field"}});
    const Profile hannah = Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Reed"}});
    const Profile harry = Profile::fromJson({{"id", "w2"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Harry Cole"}});
    const DayReport report = sample();
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(max)),
                      orgProfilesProvider.overrideWithValue(ProfilesById({max, hannah, harry})),
                      orgTodayProvider.overrideWith([](pobi::Ref&) {
                        // Today arrives as a stream that gives the fixed day once and then stays
                        // quiet, so the notes for today and yesterday do not depend on when the
                        // test runs.
                        return pobi::Stream<QDate>([](pobi::StreamHandlers<QDate> h) {
                          h.onData(kReportDay);
                          return pobi::StreamSubscription();
                        });
                      }),
                      dayReportProvider.overrideWith(
                          [report, reads = reads](pobi::Ref&, const QDate&) -> QCoro::Task<DayReport> {
                            // Counted when the provider's body runs, so a report served from what
                            // is already held does not add to it.
                            ++*reads;
                            // The same report is given whatever day is asked for; moving between
                            // days changes the date bar but not the sections.
                            co_return report;
                          }),
                      dayReportSuppliesProvider.overrideWith(
                          [](pobi::Ref&, const QDate&) -> QCoro::Task<QList<DayListRow>> { co_return {}; }),
                      linenSetsProvider.overrideWithValue(QList<LinenSet>{}),
                      linenRulesProvider.overrideWithValue(LinenRules{}),
                      flatLinenProvider.overrideWithValue(LinenByOwner{})}});
  }
  static QString text(QWidget* in, const QString& key) {
    auto* s = in->findChild<StyledText*>(key);
    return s ? s->text() : QStringLiteral("<none>");
  }
  // Activates the button directly, with no mouse event, then lets the screen settle. The press may
  // rebuild the page, so a test looks its widgets up again afterwards. A missing button ends only
  // this helper, not the test.
  static void tap(QWidget* in, const QString& key) {
    auto* p = in->findChild<PressFeedback*>(key);
    ASSERT_NE(p, nullptr) << key.toStdString();
    p->activate();
    pobitest::settleView();
  }
};

// One long walk over a single screen: the steps build on each other, as the folds left by one are
// the starting point of the next.
TEST_F(ReportScreen, DaysFoldsTilesAndShowAll) {
  DayReportScreen screen(*c, kReportDay);
  ProvidersOf::setScope(&screen, c.get());
  screen.resize(390, 844);
  screen.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.findChild<QWidget*>(QStringLiteral("report-verdict")); }, 3000));
  const AppLocalizations& t = uiTexts();
  // Each day's page is read afresh; wait for the one asked for rather than the first settled frame.
  const auto noteBecomes = [&](const QString& want) {
    return pobitest::waitUntil([&] { return text(&screen, "report-date-note") == want; }, 3000);
  };
  EXPECT_TRUE(noteBecomes(t.pickerToday())) << text(&screen, "report-date-note").toStdString();
  tap(&screen, QStringLiteral("report-prev"));
  EXPECT_TRUE(noteBecomes(t.dayYesterday())) << text(&screen, "report-date-note").toStdString();
  tap(&screen, QStringLiteral("report-prev"));
  EXPECT_TRUE(noteBecomes(QStringLiteral("<none>"))) << text(&screen, "report-date-note").toStdString();
  EXPECT_EQ(screen.shownDay(), kReportDay.addDays(-2));
  screen.showDay(kReportDay);
  ASSERT_TRUE(noteBecomes(t.pickerToday()));
  // Back on today the sections are built again once the report is there, so the checks below wait
  // for one of their rows.
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.findChild<QWidget*>(QStringLiteral("report-show-all-not-ready")); }, 3000));

  // "ready" starts folded, the rest open; the not-ready list is cut at five.
  const QStringList folds = c->read(cardFoldsProvider(kReportFoldGroup));
  EXPECT_FALSE(reportCardOpen(folds, QStringLiteral("ready")));
  EXPECT_TRUE(reportCardOpen(folds, QStringLiteral("quick")));
  // A folded section's rows are not built at all, so flat 1 cannot be found although it is in the
  // report.
  EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("report-ready-flat-1")), nullptr);
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("report-show-all-not-ready")), nullptr);
  tap(&screen, QStringLiteral("report-show-all-not-ready"));
  EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("report-show-all-not-ready")), nullptr);
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("report-not-ready-flat-7")), nullptr);

  // Fold all, then a tile opens its own section again.
  tap(&screen, QStringLiteral("report-fold-all"));
  // Read anew for each section, so the check covers the stored state itself and not only what the
  // screen draws.
  for (const QString& key : kReportSections)
    EXPECT_FALSE(reportCardOpen(c->read(cardFoldsProvider(kReportFoldGroup)), key)) << key.toStdString();
  auto* foldAll = screen.findChild<PressFeedback*>(QStringLiteral("report-fold-all"));
  ASSERT_NE(foldAll, nullptr);
  EXPECT_NE(foldAll->findChild<StyledText*>(), nullptr);
  // With the sections folded, the same button now offers the opposite step.
  EXPECT_EQ(foldAll->findChild<StyledText*>()->text(), t.reportOpenAll());
  tap(&screen, QStringLiteral("report-tile-not-ready"));
  EXPECT_TRUE(reportCardOpen(c->read(cardFoldsProvider(kReportFoldGroup)), QStringLiteral("not-ready")));
  // The tile has left one section open, so the first press folds again and only the second opens
  // them all. Were one open section enough for the first press to open the rest, the second would
  // fold them and the check below would fail.
  tap(&screen, QStringLiteral("report-fold-all"));
  tap(&screen, QStringLiteral("report-fold-all"));
  EXPECT_TRUE(reportCardOpen(c->read(cardFoldsProvider(kReportFoldGroup)), QStringLiteral("ready"))) << "open all opens ready too";

  // The flagged flat quotes its note; the late member has not come in.
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("report-attention-flat-2")), nullptr);
  EXPECT_TRUE(text(&screen, "report-quote").contains(QStringLiteral("shower drain")));
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("report-person-w2")), nullptr);
  EXPECT_EQ(text(&screen, "report-count-tasks"), QStringLiteral("1"));
  // With the day list's supplies loaded, the rounds' flats without a rule are not listed.
  EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("report-linen-flat-1")), nullptr);
  // No linen rules are set, so the rounds' flats add nothing and the count is a plain zero.
  EXPECT_EQ(text(&screen, "report-count-linen"), QStringLiteral("0"));

  // A header's tap folds its section with a slide; the next build stands still.
  tap(&screen, QStringLiteral("report-fold-quick"));
  EXPECT_FALSE(reportCardOpen(c->read(cardFoldsProvider(kReportFoldGroup)), QStringLiteral("quick")));
  // The sliding body exists only for the build that follows the tap; showing the same day again
  // builds the section without it.
  EXPECT_NE(screen.findChild<FoldBody*>(QStringLiteral("report-body-quick")), nullptr);
  screen.showDay(kReportDay);
  pobitest::settleView();
  EXPECT_EQ(screen.findChild<FoldBody*>(QStringLiteral("report-body-quick")), nullptr);

  // The folds belong to the container and not to a screen, so the pages built for the pictures all
  // start from the state set here.
  setAllReportCards(*c, false);
  pobitest::shootVariants(QStringLiteral("day-report"), [&](const pobitest::ShotVariant&) {
    auto* page = new DayReportScreen(*c, kReportDay);
    ProvidersOf::setScope(page, c.get());
    return page;
  });
}

// F5 reads the shown day's report again and keeps the one on screen until it is there.
TEST_F(ReportScreen, TheRefreshKeyReadsTheShownDayAgain) {
  DayReportScreen screen(*c, kReportDay);
  ProvidersOf::setScope(&screen, c.get());
  screen.resize(1280, 800);
  screen.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.findChild<QWidget*>(QStringLiteral("report-verdict")); }, 3000));
  // Taken once the report is on screen, so the first load is already counted and only a new read
  // can raise the number.
  const int before = *reads;
  // Sent straight to the screen and handled before the call returns, so the key needs no focus and
  // the event can live on the stack.
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QCoreApplication::sendEvent(&screen, &f5);
  EXPECT_TRUE(pobitest::waitUntil([&] { return *reads > before; }, 3000));
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("report-verdict")), nullptr);
}

// The report's folds stand under "report.folded." and the member; what the shared form held is taken
// over once and no longer read.
TEST(ReportFolds, KeptUnderTheReportsOwnKeyAndTheEarlierOneReadOnce) {
  // Keeps the lists in memory. A key never written gives nullopt and not an empty list, so the
  // reader can tell nothing stored yet from stored with no folds.
  struct MemoryStore final : FoldStore {
    QHash<QString, QStringList> lists;
    std::optional<QStringList> readList(const QString& key) override {
      return lists.contains(key) ? std::optional(lists.value(key)) : std::nullopt;
    }
    void writeList(const QString& key, const QStringList& ids) override { lists.insert(key, ids); }
  };
  auto store = std::make_shared<MemoryStore>();
  // A plain name marks a section as folded. The open: prefix marks one that starts folded and was
  // opened, as ready does.
  store->lists.insert(QStringLiteral("folds.report.m1"), {QStringLiteral("people"), QStringLiteral("open:ready")});
  // Each call makes a new container over the same store, much as a restart of the app would: only
  // what was written to the store carries over.
  const auto open = [&] {
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {cardFoldsSourceProvider.overrideWithValue(CardFoldsSource{QStringLiteral("m1"), store})}});
  };
  {
    // The first container is gone at the end of this block, so what follows can rest only on the
    // store.
    auto c = open();
    const QStringList folds = c->read(cardFoldsProvider(kReportFoldGroup));
    EXPECT_FALSE(reportCardOpen(folds, QStringLiteral("people")));
    EXPECT_TRUE(reportCardOpen(folds, QStringLiteral("ready")));
    setReportCardOpen(*c, QStringLiteral("quick"), false);
  }
  // The two entries taken over keep their order and the new fold is added after them, under the
  // report's own key.
  EXPECT_EQ(store->lists.value(QStringLiteral("report.folded.m1")),
            (QStringList{QStringLiteral("people"), QStringLiteral("open:ready"), QStringLiteral("quick")}));
  // Changes the earlier key after the takeover. If it were read again, tasks would come out folded
  // and quick open, the reverse of what is checked.
  store->lists.insert(QStringLiteral("folds.report.m1"), {QStringLiteral("tasks")});
  auto again = open();
  const QStringList folds = again->read(cardFoldsProvider(kReportFoldGroup));
  EXPECT_TRUE(reportCardOpen(folds, QStringLiteral("tasks"))) << "the earlier key is read only once";
  EXPECT_FALSE(reportCardOpen(folds, QStringLiteral("quick")));
}

}  // namespace
