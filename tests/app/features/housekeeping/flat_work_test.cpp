// The housekeeper's flat work on fakes, offscreen: the start modes of a first tick, one flat at a
// time, finishing with open lines, the fix of a check's remarks, ticks made without network that show
// at once and after reopening, lines updated in place, the check sheet's remarks rule, the managers'
// records button; and the screenshots of each screen.
#include <gtest/gtest.h>

#include "app/core/data/providers_of.h"
#include "app/core/widgets/admin/day_confirm_views.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/widgets/day_list/widgets/eta_chip.h"
#include "app/core/widgets/day_list/widgets/reminder_tags.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/check_clean.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/widgets/housekeeping/widgets/status_chips.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/media/outbox_files.h"
#include "app/core/net/network_health.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"
#include "app/features/housekeeping/ui/screens/flat_checklist_screen.h"
#include "app/features/housekeeping/ui/screens/housekeeper_today_screen.h"
#include "app/features/place_history/ui/place_history_screen.h"
#include "platform/device/device.h"
#include "app/core/ui/behaviour/scroll_place.h"
#include "app/core/ui/forms/glass_rows.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"
#include "tests/support/destination_frame.h"
#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"

#include <memory>

#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace app;

namespace flat_work_test {

// A transport on which every request ends as timeclocktest::offline answers it. Queued writes
// therefore stay in the outbox, where the tests can count them, and whatever a screen shows has to
// come from the overridden providers or from those waiting writes.
class Unreachable : public pobi::HttpTransport {
 public:
  // A turn passes before the refusal, as on a real network, so what a screen shows meanwhile is seen.
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    QTimer turn;
    // Starting the timer before the await loses nothing: even at zero milliseconds it fires only
    // from the event loop, and by then the coroutine is already listening.
    turn.setSingleShot(true);
    turn.start(0);
    co_await qCoro(&turn, &QTimer::timeout);
    co_return timeclocktest::offline(request);
  }
};

using sheettest::tap;

// A flat of round r1 for housekeeper w1, with a building derived from its id ("af1" gives "af1-b")
// and no flatId. Any state but not started gets a start at 08:00 UTC on 2 March 2026, an hour
// before the rig's clock. lines fills only the total on the card; the checklist's own lines come
// from linesOf.
AssignmentFlat place(const char* id, const char* name, Progress progress, int lines) {
  AssignmentFlat f;
  f.id = QString::fromLatin1(id);
  f.orgId = "o1";
  f.assignmentId = "r1";
  f.housekeeperId = "w1";
  f.buildingOptionId = QString::fromLatin1(id) + "-b";
  f.buildingLabel = QString::fromUtf8(name);
  f.progress = progress;
  f.checklistTotal = lines;
  if (progress != Progress::notStarted) f.startedAt = pobi::Instant::fromEpochMicros(1'772'438'400'000'000);
  return f;
}

QList<AssignmentChecklistItem> linesOf(const QString& flatId, int count) {
  QList<AssignmentChecklistItem> out;
  for (int i = 0; i < count; ++i) {
    AssignmentChecklistItem item;
    item.id = flatId + "-l" + QString::number(i);
    item.assignmentFlatId = flatId;
    item.label = "Line " + QString::number(i + 1);
    item.sortOrder = i;
    out << item;
  }
  return out;
}

// The bench for the screens: providers answered from the fields below and a client that reaches
// nothing. A test fills round, checklists, mode, role, etas and dayFlags first, then calls
// start(), which copies them into a new container; a later change to a field is not seen until
// start() runs again.
struct FlatWorkRig : ::testing::Test {
  // Time stands at 09:00 UTC on the round's day, so lengths worked out from the fixed start times
  // come out the same on every run.
  pobi::FakeClock clock{timeclocktest::at("2026-03-02T09:00:00Z").epochMillis()};
  pobi::ScopedClock scoped{clock};
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  // Declared before the container, which holds the client's raw pointer, so the client is
  // destroyed after it.
  std::unique_ptr<pobi::BackendClient> client = timeclocktest::signedInClient(std::make_shared<Unreachable>());
  std::unique_ptr<pobi::ProviderContainer> c;
  pobi::Subscription keep;
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();
  QDate today{2026, 3, 2};
  DailyAssignment round;
  // The lines of each flat by the id of its place in the round, as checklistProvider asks for
  // them. A flat without an entry has an empty list.
  QHash<QString, QList<AssignmentChecklistItem>> checklists;
  StartMode mode = StartMode::manualStart;
  AppRole role = AppRole::worker;
  // Keyed by flatId ("f1") and not by the id of the place in the round ("af1"), like dayFlags
  // below.
  QHash<QString, QTime> etas;
  QHash<QString, DayFlags> dayFlags;

  FlatWorkRig() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    OutboxFiles::resetForTests();
    round.id = "r1";
    round.orgId = "o1";
    round.workDate = today;
    round.housekeeperId = "w1";
  }
  // The listener goes before the container it belongs to, and the container before the folders are
  // taken away. The folders, the network state and the language are process-wide, so the next test
  // would inherit them if they were not put back.
  ~FlatWorkRig() override {
    AppFeedback::removeOver();
    keep = {};
    c.reset();
    OutboxFiles::resetForTests();
    pobi::Device::instance().setFolders(nullptr);
    NetworkHealth::instance().state.setValue(NetworkState::online);
    AppLocalizations::setCurrent(before);
  }
  // Keeps the card's side and the checklist's side of a flat together. The count should be the one
  // given to place(), or the card's total and the list of lines disagree. A flat added again under
  // the same id replaces its lines but is appended to the round, so loops clear round.flats first.
  void add(const AssignmentFlat& f, int lines) {
    round.flats << f;
    checklists.insert(f.id, linesOf(f.id, lines));
  }
  // Makes the container from the fields as they stand and settles it, so the first reads are
  // answered when it returns. It can be called again for the next case, once the windows over the
  // old container are gone.
  pobi::ProviderContainer& start() {
    // The signed-in member is always w1, as a manager too. Tests where a manager follows somebody
    // else's work therefore give the flat the housekeeper w2.
    const Profile me = Profile::fromJson(QJsonObject{
        {"id", "w1"}, {"org_id", "o1"}, {"role", role == AppRole::worker ? "worker" : "manager"}, {"full_name", "Hana Novak"}});
    // Copies, because the provider functions run later and more than once, while the test may by
    // then have changed the fields for its next case.
    const DailyAssignment r = round;
    const QDate d = today;
    const auto lists = checklists;
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(QString("w1")),
                      profileProvider.overrideWithValue(ProfileValue(me)),
                      startModeProvider.overrideWithValue(mode),
                      orgProfilesProvider.overrideWithValue(ProfilesById(QList<Profile>{me})),
                      flatProofsProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<QList<FlatProof>> {
                        co_return QList<FlatProof>{};
                      }),
                      checklistProvider.overrideWith(
                          [lists](pobi::Ref&, const QString& id) -> QCoro::Task<QList<AssignmentChecklistItem>> {
                            co_return lists.value(id);
                          }),
                      myDayProvider.overrideWith(
                          [r, d](pobi::Ref&, const QDate& day) -> QCoro::Task<std::optional<DailyAssignment>> {
                            // Only the rig's day has a round; another date reads as a day without
                            // work, not as a failure.
                            if (day != d) co_return std::nullopt;
                            co_return r;
                          }),
                      flatDayEtasProvider.overrideWith(
                          [e = etas](pobi::Ref&, const QDate&) -> QCoro::Task<QHash<QString, QTime>> { co_return e; }),
                      flatDayFlagsProvider.overrideWith(
                          [f = dayFlags](pobi::Ref&, const QDate&) -> QCoro::Task<QHash<QString, DayFlags>> { co_return f; }),
                      orgTodayProvider.overrideWith([d](pobi::Ref&) {
                        return pobi::Stream<QDate>([d](pobi::StreamHandlers<QDate> h) {
                          h.onData(d);
                          return pobi::StreamSubscription();
                        });
                      })},
        .clock = &clock});
    // Holds the outbox in use while pages come and go, so that a page opened again meets the same
    // waiting writes.
    keep = c->listen(hkOutboxProvider, [] {});
    settle();
    return *c;
  }
  // Works through the clock, the providers and Qt's events in turn, eight times, because each can
  // wake the others. The container may be gone when a test settles between cases.
  void settle() {
    for (int i = 0; i < 8; ++i) {
      clock.flush();
      if (c) c->flush();
      QCoreApplication::processEvents();
    }
  }
  // The state at this moment. A wait has to call it again on each turn instead of holding on to
  // the first answer.
  HkOutboxState outbox() { return c->read(hkOutboxProvider); }
  // A window with a navigator whose page holds `screen`, inside the providers' scope.
  std::unique_ptr<sheettest::Window> host(QWidget* screen, int width = 390, int height = 844) {
    // The window takes over the screen through its layout, so resetting the returned pointer
    // deletes the screen as well, and pointers into it end there. The window has to go before the
    // container the screen refers to.
    auto w = std::make_unique<sheettest::Window>(width, height);
    ProvidersOf::setScope(&w->window, c.get());
    auto* l = new QVBoxLayout(w->base);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen);
    w->window.resize(width, height);
    settle();
    return w;
  }
  QStringList texts(QWidget* root) {
    QStringList out;
    // Texts hidden within root are left out, while root itself need not be on the screen for its
    // texts to count.
    for (StyledText* t : root->findChildren<StyledText*>())
      if (t->isVisibleTo(root)) out << t->text();
    return out;
  }
  QString toast(QWidget* place) {
    ToastBar* bar = ToastHost::of(place)->current();
    // No toast reads as an empty string, so a test can wait until the text is no longer empty.
    if (!bar) return {};
    auto* title = bar->findChild<StyledText*>(QStringLiteral("toast-title"));
    return title ? title->text() : QString();
  }
};

TEST_F(FlatWorkRig, TheStartModeDecidesWhatTheFirstTickOfANotStartedFlatDoes) {
  // A case gives the mode and the answer to the start question, then what must follow from it. The
  // tick and the start go together: declining queues neither, while confirming or the automatic
  // mode queues both.
  struct Case {
    const char* what;
    StartMode mode;
    const char* answer;  // the start question's button, or none when it must not be asked
    bool ticked;
    bool startQueued;
  } cases[] = {
      {"manual start, declined", StartMode::manualStart, "sheet-confirm-cancel", false, false},
      {"manual start, confirmed", StartMode::manualStart, "sheet-confirm-yes", true, true},
      {"started by the first tick", StartMode::autoOnFirstTick, nullptr, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The list is emptied because add() appends; each case then has the same single flat, not
    // started, with three open lines.
    round.flats.clear();
    mode = k.mode;
    add(place("af1", "Flat 1", Progress::notStarted, 3), 3);
    start();
    auto* screen = new FlatChecklistScreen(*c, round.flats[0], today);
    auto w = host(screen);
    screen->toggle("af1-l0", true);
    settle();
    sheettest::finishMotion(w->nav);
    // The confirming button stands for the whole question: it must be there when the case has an
    // answer to give and missing in the automatic mode.
    QWidget* asked = w->window.findChild<QWidget*>("sheet-confirm-yes");
    EXPECT_EQ(asked != nullptr, k.answer != nullptr);
    if (k.answer) {
      EXPECT_TRUE(texts(&w->window).contains("Press Start first"));
      tap(w->window.findChild<QWidget*>(k.answer));
      sheettest::finishMotion(w->nav);
    }
    ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return screen->lines().size() == 3; }));
    settle();
    // A queued write counts once it is on the disk, a moment later.
    sheettest::pumpUntil([&] {
      settle();
      return outbox().progressOf("af1").has_value() == k.startQueued &&
             outbox().itemsOf("af1").contains("af1-l0") == k.ticked;
    }, 15'000);
    // The page and the outbox are compared separately. In the declined case the wait above is met
    // at once, as nothing is queued, and these checks show that the line also went back to open.
    EXPECT_EQ(screen->lines()[0].isDone(), k.ticked);
    EXPECT_EQ(outbox().progressOf("af1").has_value(), k.startQueued);
    EXPECT_EQ(outbox().itemsOf("af1").contains("af1-l0"), k.ticked);
    // The listener, the window and the container go in this order, so nothing still uses the
    // container when it is destroyed.
    keep = {};
    w.reset();
    c.reset();
    const HkOwner owner{"o1", "w1"};
    // The prefs outlive the container, and the next case uses flat af1 again. A start left waiting
    // here would make that flat look started, and its question would never be asked.
    for (const HkWaiting& e : HkOutboxStore(prefs).waiting(owner)) HkOutboxStore(prefs).remove(owner, e.id);
  }
}

TEST_F(FlatWorkRig, TicksMadeOfflineShowAtOnceWithTheirWaitingMarkAndAfterReopening) {
  add(place("af1", "Flat 1", Progress::inProgress, 4), 4);
  start();
  auto* screen = new FlatChecklistScreen(*c, round.flats[0], today);
  auto w = host(screen);
  ChecklistLine* second = screen->lineView("af1-l1");
  ASSERT_TRUE(second);
  // One line is ticked through its disc, as a finger does, and one through the screen's method;
  // both have to end as a waiting write.
  tap(screen->lineView("af1-l0")->doneDisc());
  screen->toggle("af1-l2", true);
  ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return outbox().itemsOf("af1").size() == 2; }));
  settle();
  EXPECT_TRUE(screen->lines()[0].isDone());
  EXPECT_TRUE(screen->lines()[2].isDone());
  EXPECT_TRUE(w->window.findChild<QWidget*>("item-waiting-af1-l0"));
  // The other lines are updated in place, never made again.
  EXPECT_EQ(screen->lineView("af1-l1"), second);
  EXPECT_EQ(second->builds(), 1);
  // Four lines less the two ticked leave two, counted with the waiting writes, since the provider
  // still returns all four as open.
  EXPECT_EQ(screen->tray()->line(), "2 items not answered yet");

  // Opened again (the read still has them open): the waiting writes show.
  w.reset();
  // Only the page is new; the container and its outbox are the same, so what shows is the read
  // lines with the waiting writes laid over them.
  auto* again = new FlatChecklistScreen(*c, round.flats[0], today);
  auto w2 = host(again);
  EXPECT_TRUE(again->lines()[0].isDone());
  EXPECT_TRUE(again->lines()[2].isDone());
  EXPECT_FALSE(again->lines()[1].isDone());
}

TEST_F(FlatWorkRig, FinishingIsOffWhileLinesAreOpenAndAFlaggedLineCountsAsAnswered) {
  add(place("af1", "Flat 1", Progress::inProgress, 3), 3);
  start();
  auto* screen = new FlatChecklistScreen(*c, round.flats[0], today);
  auto w = host(screen);
  EXPECT_FALSE(screen->tray()->button()->enabledButton());
  EXPECT_EQ(screen->tray()->line(), "3 items not answered yet");
  screen->toggle("af1-l0", true);
  screen->toggle("af1-l1", true);
  // Waits until both ticks are in the outbox, so the count of three after the flag can only come
  // from the flag's own write.
  ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return outbox().itemsOf("af1").size() == 2; }));
  screen->raiseIssue("af1-l2");
  ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return outbox().itemsOf("af1").size() == 3; }));
  sheettest::finishMotion(w->nav);
  // Every line answered: the "All done?" question; declining it leaves the tray.
  if (QWidget* no = w->window.findChild<QWidget*>("sheet-confirm-cancel")) {
    tap(no);
    sheettest::finishMotion(w->nav);
  }
  settle();
  // Two ticked and one flagged make three answered out of three, so the flat may be finished
  // although one line was never ticked.
  EXPECT_TRUE(screen->tray()->button()->enabledButton());
  EXPECT_EQ(screen->tray()->line(), "1 flagged item \u2014 the office is told when you finish");
  screen->finish();
  ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return outbox().progressOf("af1") == QString("finished"); }));
  settle();
  EXPECT_EQ(screen->shownProgress(), Progress::finished);
  // Finishing locks the lines and takes the tray away while the finish itself still waits on the
  // device.
  EXPECT_TRUE(screen->lineView("af1-l0")->state().locked);
  EXPECT_FALSE(screen->tray()->isVisible());
}

// The last open line raised as an issue: "All done?" waits for its "What's wrong?" note (the field
// takes the typing, a click on its caption writes there), then says what was answered, not that
// every item is ticked, and "Not now" leaves the list where the member was, at its end.
TEST_F(FlatWorkRig, RaisingTheLastLineAsksWithWhatWasAnsweredAndKeepsThePlace) {
  add(place("af1", "Flat 1", Progress::inProgress, 12), 12);
  start();
  auto* screen = new FlatChecklistScreen(*c, round.flats[0], today);
  auto w = host(screen);
  for (int i = 0; i < 10; ++i) screen->toggle(QStringLiteral("af1-l%1").arg(i), true);
  ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return outbox().itemsOf("af1").size() == 10; }));
  screen->raiseIssue("af1-l10");
  ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return outbox().itemsOf("af1").size() == 11; }));
  // A click on the caption of a raised line writes in its field; leaving it, with a line still open,
  // asks nothing.
  auto* caption = screen->lineView("af1-l10")->findChild<QWidget*>(QStringLiteral("issue-note-caption-af1-l10"));
  ASSERT_NE(caption, nullptr);
  tap(caption);
  ASSERT_NE(screen->lineView("af1-l10")->noteField(), nullptr);
  EXPECT_TRUE(screen->lineView("af1-l10")->noteField()->entry()->hasFocus()) << "the caption's click";
  // Moving the focus to the screen is what leaving the note's field means here.
  screen->setFocus();
  settle();
  auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("checklist-scroll"));
  ASSERT_NE(scroll, nullptr);
  QScrollBar* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // At the very end of the list, the place where a change in the height of the list or the tray
  // would most easily move it.
  bar->setValue(bar->maximum());
  settle();
  // Raised from the line's own disc, as the member does.
  tap(screen->lineView("af1-l11")->findChild<QWidget*>(QStringLiteral("issue-af1-l11")));
  GlassPlainField* note = nullptr;
  ASSERT_TRUE(sheettest::pumpUntil([&] {
    settle();
    // Fetched again on each turn, as the field appears only after the line has been raised.
    note = screen->lineView("af1-l11")->noteField();
    return note && note->entry()->hasFocus();
  })) << "the note takes the typing";
  settle();
  EXPECT_FALSE(w->window.findChild<QWidget*>("sheet-confirm-cancel")) << "no question over the note";
  QTest::keyClicks(note->entry(), QStringLiteral("Mirror"));
  // A click on the field's own caption is not leaving the field: no question, the typing stays.
  tap(screen->lineView("af1-l11")->findChild<QWidget*>(QStringLiteral("issue-note-caption-af1-l11")));
  settle();
  EXPECT_FALSE(w->window.findChild<QWidget*>("sheet-confirm-cancel")) << "asked when the caption was clicked";
  // Read anew after the click, in case the line made its field again; the words typed before must
  // still be in it, as the joined text below shows.
  note = screen->lineView("af1-l11")->noteField();
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->entry()->hasFocus());
  QTest::keyClicks(note->entry(), QStringLiteral(" cracked"));
  EXPECT_EQ(note->text(), "Mirror cracked");
  // Return ends the note. All twelve lines are answered and no note is being written, so the
  // question may now come.
  QTest::keyClick(note->entry(), Qt::Key_Return);
  QWidget* no = nullptr;
  ASSERT_TRUE(sheettest::pumpUntil([&] {
    settle();
    return (no = w->window.findChild<QWidget*>("sheet-confirm-cancel")) != nullptr;
  }));
  sheettest::finishMotion(w->nav);
  settle();
  auto* message = w->window.findChild<StyledText*>("sheet-confirm-message");
  ASSERT_NE(message, nullptr);
  // Ten ticked and two raised: the message has to say answered, with the two issues named, as not
  // every item is ticked.
  EXPECT_EQ(message->text(), "Every item is answered and 2 are raised as issues. Mark this flat as finished?");
  EXPECT_TRUE(sheettest::pumpUntil([&] {
    settle();
    return outbox().itemsOf("af1").value("af1-l11").note == QStringLiteral("Mirror cracked");
  })) << "the issue is explained";
  // Measured once the question stands: raising the line changes the list's height and the tray's.
  QWidget* line = screen->lineView("af1-l11");
  // The line's height within the visible part of the list, not within its whole content, so it
  // changes when the list scrolls as well as when something above the line grows.
  const int lineAt = line->mapTo(scroll->viewport(), QPoint()).y();
  tap(no);
  sheettest::finishMotion(w->nav);
  settle();
  EXPECT_EQ(line->mapTo(scroll->viewport(), QPoint()).y(), lineAt) << "the list keeps its place";
  EXPECT_TRUE(screen->tray()->button()->enabledButton());
}

// The page open while the language changes says all of it in the new words at once, its title and
// its lines' captions and signatures too, and back again.
TEST_F(FlatWorkRig, AnOpenPageFollowsAChangeOfLanguageAtOnce) {
  role = AppRole::manager;
  // Another member's flat, so the manager's page shows who ticked and who raised each line; those
  // signatures are among the texts that have to change language.
  AssignmentFlat flat = place("af1", "Flat 1", Progress::inProgress, 3);
  flat.housekeeperId = "w2";
  add(flat, 3);
  // A reference into the hash, good only until another flat is added. The lines are altered before
  // start(), which takes its copy of them.
  QList<AssignmentChecklistItem>& lines = checklists["af1"];
  lines[0].status = ChecklistStatus::done;
  lines[0].ticked = true;
  lines[0].tickedAt = timeclocktest::at("2026-03-02T08:40:00Z");
  lines[0].tickedBy = "w2";
  lines[1].status = ChecklistStatus::issue;
  lines[1].issueNote = "Mirror cracked";
  lines[1].issueAt = timeclocktest::at("2026-03-02T08:45:00Z");
  lines[1].issueBy = "w2";
  start();
  auto* screen = new FlatChecklistScreen(*c, round.flats[0], today);
  auto w = host(screen, 1280, 800);
  const QStringList english = pobitest::shownTexts(&w->window);
  // Makes sure the title and a signature are on the page in English first; without them, finding
  // no English after the switch would prove nothing.
  ASSERT_TRUE(english.contains("Flat")) << english.join(" | ").toStdString();
  ASSERT_TRUE(std::any_of(english.begin(), english.end(), [](const QString& s) { return s.startsWith("Ticked"); }))
      << english.join(" | ").toStdString();
  // The words are replaced and the direction is set before the window is told, because the event
  // is delivered at once and the page reads both while it handles it.
  const auto speak = [&](const char* language) {
    AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(language))));
    QApplication::setLayoutDirection(QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
    QEvent changed(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&w->window, &changed);
    settle();
    pobitest::settleView();
  };
  speak("ar");
  // Lists what is shown in the old language still, so an empty list is the pass and a failure
  // prints the words that stayed behind.
  EXPECT_EQ(pobitest::textsLeftIn(&w->window, "en", "ar"), QStringList());
  speak("en");
  EXPECT_EQ(pobitest::textsLeftIn(&w->window, "ar", "en"), QStringList());
}

// Scrolled to its end, the page holds the room-proof tile clear of the finishing tray, so a click on
// the tile reaches it, on a phone-size and a desktop-size window and for a short or a long list; the
// tray's button stands under the list's column.
TEST_F(FlatWorkRig, TheProofTileClearsTheFinishingTray) {
  // Nine lines for a page that scrolls and one line for a short page, since the tile has to stay
  // clear of the tray in both.
  add(place("af1", "Flat 1", Progress::inProgress, 9), 9);
  add(place("af2", "Flat 2", Progress::inProgress, 1), 1);
  start();
  struct Case {
    int flat;
    QSize size;
  };
  for (const Case& k : {Case{0, {390, 844}}, Case{0, {1280, 800}}, Case{1, {390, 844}}, Case{1, {390, 700}}}) {
    SCOPED_TRACE(std::to_string(k.flat) + " " + std::to_string(k.size.width()) + "x" + std::to_string(k.size.height()));
    auto* screen = new FlatChecklistScreen(*c, round.flats[k.flat], today);
    auto w = host(screen, k.size.width(), k.size.height());
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("checklist-scroll"));
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    QWidget* tile = screen->findChild<QWidget*>(QStringLiteral("add-flat-proof"));
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(screen->tray()->isVisible());
    // The tile lies inside the scrolled content, so it is mapped into the screen's coordinates
    // before it is compared with the tray.
    const QRect tileBox(tile->mapTo(screen, QPoint(0, 0)), tile->size());
    // QRect::bottom() is the last row inside the rectangle, so a tile that ends right where the
    // tray begins passes.
    EXPECT_LE(tileBox.bottom(), screen->tray()->geometry().top());
    // Asks for the widget a click in the middle of the tile would reach. It may be the tile or
    // something inside it; a tray lying over it would be found instead.
    QWidget* hit = screen->childAt(tileBox.center());
    EXPECT_TRUE(hit == tile || tile->isAncestorOf(hit)) << (hit ? hit->objectName().toStdString() : "nothing");
    // The tray's button keeps to the list's column, as wide as the card of lines above it.
    QWidget* button = screen->tray()->button();
    auto* card = screen->findChild<QWidget*>(QStringLiteral("checklist-lines"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(button->mapTo(screen, QPoint(0, 0)).x(), card->mapTo(screen, QPoint(0, 0)).x());
    EXPECT_EQ(button->width(), card->width());
  }
}

// A flagged line is answered: the card, its Mark Cleaned and the open checklist count alike.
TEST_F(FlatWorkRig, TheCardAndItsChecklistCountTheSameAnsweredLines) {
  // done and issues together are the answered lines: 3 and 1 of 8 read 4/8 and keep the button
  // off, 2 and 2 of 4 read complete and turn it on.
  struct Case {
    int done, issues, lines;
    const char* card;
    const char* checklist;
    bool mayClean;
  } cases[] = {
      {1, 0, 4, "Checklist 1/4 \u2014 finish it to mark this flat cleaned", "1/4", false},
      {3, 1, 8, "Checklist 4/8 \u2014 finish it to mark this flat cleaned", "4/8", false},
      {2, 2, 4, "Checklist complete", "4/4", true},
  };
  for (const Case& k : cases) {
    // The window of the previous case went at the end of its turn, so the old container can go
    // now, before the fields are filled for the next one.
    keep = {};
    c.reset();
    round.flats.clear();
    checklists.clear();
    AssignmentFlat f = place("af1", "Flat 1", Progress::inProgress, k.lines);
    // As the backend counts them: ticked lines are the done ones.
    f.checklistTicked = k.done;
    // The counters on the flat and the status of each line are set separately, as the day's card
    // counts from the flat and the open checklist from its lines. Both have to describe the same
    // work.
    f.checklistIssues = k.issues;
    add(f, k.lines);
    // The first lines are the done ones, the next are the issues and the rest stay open: with 3
    // and 1 of 8, indices 0 to 2 are done, 3 is flagged and 4 to 7 are open.
    for (int i = 0; i < k.done + k.issues; ++i) {
      AssignmentChecklistItem& line = checklists["af1"][i];
      line.status = i < k.done ? ChecklistStatus::done : ChecklistStatus::issue;
      line.ticked = i < k.done;
    }
    start();
    {
      // Inside this block the name today is the screen and hides the rig's date, which the
      // checklist below takes once the block has ended and its window is gone.
      auto* today = new HousekeeperTodayScreen(*c);
      auto w = host(today);
      auto* line = w->window.findChild<StyledText*>("flat-checklist-line-af1");
      ASSERT_TRUE(line) << k.checklist;
      EXPECT_EQ(line->text(), QString::fromUtf8(k.card));
      auto* clean = w->window.findChild<InkPillButton*>("flat-clean-af1");
      ASSERT_TRUE(clean);
      EXPECT_EQ(clean->enabledButton(), k.mayClean) << k.checklist;
    }
    auto* screen = new FlatChecklistScreen(*c, round.flats[0], today);
    auto w = host(screen);
    auto* answered = w->window.findChild<StyledText*>("checklist-answered");
    ASSERT_TRUE(answered) << k.checklist;
    EXPECT_EQ(answered->text(), QString::fromLatin1(k.checklist));
  }
}

// An action that changes a list (a flat started on My flats, a line ticked on its checklist) keeps
// the row she tapped under the pointer, so the next tap lands on what she sees.
TEST_F(FlatWorkRig, AnActionKeepsTheTappedRowWhereItWas) {
  // The rig does not install this, so the test does it itself before it builds a screen.
  ScrollPlace::install();
  // Eight flats make the day's list scroll, and thirty lines in the first flat make its checklist
  // scroll.
  for (int i = 0; i < 8; ++i)
    add(place(qPrintable(QStringLiteral("af%1").arg(i)), qPrintable(QStringLiteral("Flat %1").arg(i + 1)),
              Progress::notStarted, i == 0 ? 30 : 2),
        i == 0 ? 30 : 2);
  // With the automatic start the tick goes through at once; in the manual mode a question would
  // stand between the tap and the result.
  mode = StartMode::autoOnFirstTick;
  start();
  struct Case {
    const char* what;
    std::function<QWidget*()> screen;
    const char* scroll;
    const char* tapped;
    const char* row;  // the row of what she tapped
    std::function<bool()> done;
  } cases[] = {
      {"Start on My flats", [&] { return new HousekeeperTodayScreen(*c); }, "today-scroll", "flat-start-af6",
       "flat-card-af6", [&] { return outbox().progressOf("af6").has_value(); }},
      {"a line ticked", [&] { return new FlatChecklistScreen(*c, round.flats[0], today); }, "checklist-scroll",
       "done-af0-l26", "done-af0-l26", [&] { return outbox().itemsOf("af0").contains("af0-l26"); }},
  };
  for (const Case& k : cases) {
    QWidget* screen = k.screen();
    auto w = host(screen);
    auto* scroll = screen->findChild<QScrollArea*>(QString::fromLatin1(k.scroll));
    ASSERT_TRUE(scroll) << k.what;
    // Looked up by name on each call, because the action may rebuild the list and the row seen
    // before may be gone.
    auto row = [&] { return screen->findChild<QWidget*>(QString::fromLatin1(k.row)); };
    QWidget* target = screen->findChild<QWidget*>(QString::fromLatin1(k.tapped));
    ASSERT_TRUE(target && row()) << k.what;
    QScrollBar* bar = scroll->verticalScrollBar();
    // Scrolls so that the target's top lies 200 points above the lower edge of the view. With the
    // target at 2000 and a view 700 high the bar goes to 1500, and the target shows at 500, away
    // from both edges.
    bar->setValue(target->mapTo(scroll->widget(), QPoint()).y() - scroll->viewport()->height() + 200);
    settle();
    ASSERT_GT(bar->value(), 0) << k.what;
    const int before = row()->mapTo(scroll->viewport(), QPoint()).y();
    // A pill takes its press on the PressFeedback inside it, so the tap goes there; the disc of a
    // line is tapped directly.
    if (auto* pill = qobject_cast<InkPillButton*>(target)) target = pill->findChild<PressFeedback*>();
    tap(target);
    // The write in the outbox tells that the action was carried out. Without this wait the place
    // would be compared before the list had a chance to change.
    ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return k.done(); })) << k.what;
    settle();
    ASSERT_TRUE(row()) << k.what;
    EXPECT_EQ(row()->mapTo(scroll->viewport(), QPoint()).y(), before) << k.what;
  }
}

TEST_F(FlatWorkRig, OneFlatAtATimeAStartWaitingForAnotherFlatStopsTheNext) {
  // Flats without lines, so no checklist has a say in starting them.
  add(place("af1", "Flat 1", Progress::notStarted, 0), 0);
  add(place("af2", "Flat 2", Progress::notStarted, 0), 0);
  start();
  auto* screen = new HousekeeperTodayScreen(*c);
  auto w = host(screen);
  ASSERT_EQ(screen->cards().size(), 2);
  screen->card("af1")->start();
  ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return outbox().progressOf("af1").has_value(); }));
  settle();
  // The start has not reached the backend, and the card shows it from the outbox. The same waiting
  // start is what has to stop Flat 2.
  EXPECT_EQ(screen->card("af1")->flat().progress, Progress::inProgress);
  EXPECT_TRUE(w->window.findChild<QWidget*>("flat-waiting-af1"));
  screen->card("af2")->start();
  ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return !toast(screen).isEmpty(); }));
  EXPECT_EQ(toast(screen), "Finish or pause Flat 1 first.");
  // The refusal has to come before anything is queued; a start waiting for Flat 2 would be sent
  // later, when the network is back.
  EXPECT_FALSE(outbox().progressOf("af2").has_value());
}

TEST_F(FlatWorkRig, MarkCleanedWaitsForEveryLineAndAFailedFixOfRemarksComesBack) {
  AssignmentFlat open = place("af1", "Flat 1", Progress::inProgress, 4);
  // Three of four ticked: one open line is enough to keep Mark Cleaned off.
  open.checklistTicked = 3;
  AssignmentFlat checked = place("af2", "Flat 2", Progress::finished, 0);
  // Two remarks with an empty line between them. The card has to show two texts, so the empty line
  // makes no remark of its own.
  checked.check = FlatCheck{.verdict = CheckVerdict::remarks, .note = "Mirror smudged\n\nBin not emptied",
                            .checkedBy = "m1", .checkedAt = pobi::Instant::fromEpochMicros(1'772'445'600'000'000)};
  add(open, 4);
  add(checked, 0);
  start();
  auto* screen = new HousekeeperTodayScreen(*c);
  auto w = host(screen);
  auto* clean = w->window.findChild<InkPillButton*>("flat-clean-af1");
  ASSERT_TRUE(clean);
  EXPECT_FALSE(clean->enabledButton());
  EXPECT_TRUE(w->window.findChild<QWidget*>("hk-check-tag-af2"));
  EXPECT_EQ(w->window.findChild<QWidget*>("hk-check-remarks-af2")->findChildren<StyledText*>().size(), 2);
  TodayFlatCard* card = screen->card("af2");
  card->markFixed();
  // Shown fixed at once; the write fails without network and the remarks come back.
  EXPECT_TRUE(card->check()->fixedAt.has_value());
  // The fix is not kept for later like a tick: when its request fails, the remarks are open again
  // and the button to fix them is back.
  ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return !card->check()->fixedAt.has_value(); }));
  EXPECT_TRUE(w->window.findChild<QWidget*>("hk-fix-af2"));
}

TEST_F(FlatWorkRig, AFlatCardCarriesTheGuestsArrivalAndTheDaysReminders) {
  for (const char* id : {"1", "2"}) {
    AssignmentFlat flat = place(qPrintable(QString("af") + id), "Flat", Progress::notStarted, 0);
    // The building is removed and a flatId given, because the arrivals and reminders of the day
    // are looked up by flatId.
    flat.buildingOptionId.reset();
    flat.flatId = QString("f") + id;
    add(flat, 0);
  }
  // Only f1 has an arrival and reminders, so the second card shows that one flat's facts do not
  // spill over to another.
  etas = {{"f1", QTime(15, 30)}};
  dayFlags = {{"f1", DayFlags{.deepCleaning = true, .lateCheckout = true}}};
  start();
  auto* screen = new HousekeeperTodayScreen(*c);
  auto w = host(screen);
  auto* chip = screen->card("af1")->findChild<EtaChip*>();
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->value(), QTime(15, 30));
  auto* tags = w->window.findChild<ReminderTags*>("reminders-af1");
  ASSERT_TRUE(tags);
  // Two flags are set on the day, so there are two tags.
  EXPECT_EQ(tags->texts().size(), 2);
  EXPECT_FALSE(screen->card("af2")->findChild<EtaChip*>());
  EXPECT_FALSE(w->window.findChild<QWidget*>("reminders-af2"));
}

TEST_F(FlatWorkRig, TheCheckSheetWantsARemarkForNeedsWorkAndTheChipsTakeTheirColours) {
  add(place("af1", "Flat 1", Progress::finished, 0), 0);
  role = AppRole::manager;
  start();
  auto* sheet = new CheckCleanSheet(*c, round.flats[0], QString("Hana"), true);
  auto w = host(sheet);
  EXPECT_FALSE(sheet->viewing());
  EXPECT_EQ(sheet->verdict(), CheckVerdict::ok);
  sheet->chooseVerdict(CheckVerdict::remarks);
  // Spaces and line breaks only: the sign-off has to treat this as no remark and stay on the sheet
  // with the remark marked as missing.
  sheet->setRemarks("  \n ");
  sheet->signOff();
  EXPECT_TRUE(sheet->remarksMissing());
  sheet->setRemarks("Mirror smudged");
  // A real remark clears the mark straight away, without a second sign-off.
  EXPECT_FALSE(sheet->remarksMissing());

  struct Chip {
    Progress progress;
    bool paused;
    // The pause counts only while the work is in progress; a flat not started or already finished
    // keeps its own label even when paused is set.
    const char* label;
  } chips[] = {{Progress::inProgress, true, "Paused"}, {Progress::notStarted, true, "Not started"},
               {Progress::finished, true, "Finished"}};
  for (const Chip& k : chips) EXPECT_EQ(progressChipLabel(k.progress, k.paused, *AppLocalizations::current()), k.label);
  EXPECT_EQ(progressColors(Progress::inProgress).second, QColor(0x8A, 0x5A, 0x00));
  EXPECT_EQ(occupancyColors(Occupancy::staying), PillColors(QColor(0xF1, 0xEB, 0xE1), AppTheme::colors().confirmGreen));
  // Every green of a flat's and a job's pills and bars is the palette's.
  const PillColors done(AppTheme::colors().confirmWell, AppTheme::colors().confirmGreen);
  EXPECT_EQ(progressColors(Progress::finished), done);
  EXPECT_EQ(occupancyColors(Occupancy::checkin), done);
}

TEST_F(FlatWorkRig, Screenshots) {
  AssignmentFlat a = place("af1", "Flat 1 · Rose Court", Progress::inProgress, 5);
  a.checklistTicked = 2;
  a.adminNote = "Guests arrive at 15:00";
  // Counted back from the current time, so the running flat shows about 25 minutes of work
  // whatever the clock says.
  a.startedAt = pobi::Instant::fromEpochMicros(pobi::Instant::now().epochMicros() - 25 * 60'000'000LL);
  AssignmentFlat b = place("af2", "Flat 2", Progress::notStarted, 3);
  AssignmentFlat done = place("af3", "Flat 3", Progress::finished, 0);
  done.check = FlatCheck{.verdict = CheckVerdict::remarks, .note = "Mirror smudged", .checkedBy = "w1",
                         .checkedAt = pobi::Instant::fromEpochMicros(1'772'445'600'000'000)};
  add(a, 5);
  add(b, 3);
  add(done, 0);
  checklists["af1"][0].status = ChecklistStatus::done;
  checklists["af1"][0].ticked = true;
  checklists["af1"][1].status = ChecklistStatus::issue;
  checklists["af1"][1].issueNote = "Tap is dripping";
  start();
  // Wraps a screen in a frame that carries the providers' scope. The frame has no parent, so
  // whoever receives it has to delete it; the first use below holds it in a unique_ptr.
  auto scoped = [this](QWidget* screen) {
    auto* frame = new QWidget;
    ProvidersOf::setScope(frame, c.get());
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen);
    return frame;
  };
  auto settled = [this](QWidget*) { settle(); };
  {
    // The housekeeper's day with flats asks her to confirm she has seen it.
    std::unique_ptr<QWidget> frame(scoped(new HousekeeperTodayScreen(*c)));
    settle();
    auto* banner = frame->findChild<DayConfirmBanner*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->asking());
    // On a phone the filled button is as wide as its label: the question keeps the rest of the row.
    frame->resize(390, 844);
    frame->show();
    settle();
    auto* gotIt = banner->findChild<QWidget*>(QStringLiteral("day-confirm-got-it"));
    ASSERT_NE(gotIt, nullptr);
    // The button is measured against its own label in the button's text style, with a floor of 64
    // for short words, so the check still holds when the wording changes.
    EXPECT_LE(gotIt->width(), std::max(64.0, textWidth(AppType::style(600, 16), uiTexts().confirmBannerGotIt())) + 49);
    // The question is a direct child of the row that holds the button. Looking at direct children
    // only keeps the button's own label from being found instead; the empty name matches any text.
    auto* ask = gotIt->parentWidget()->findChild<StyledText*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(ask, nullptr);
    EXPECT_GE(ask->width(), banner->width() - gotIt->width() - 16 - 12 - 12 - 1);
    // On a wide window the day stands above the list it chooses, not across the open flat's pane.
    frame->resize(1280, 800);
    settle();
    QWidget* day = frame->findChild<QWidget*>(QStringLiteral("today-day"));
    QWidget* list = frame->findChild<QWidget*>(QStringLiteral("detail-list-pane"));
    ASSERT_TRUE(day && list);
    // Both boxes are mapped into the frame, as the two widgets have different parents and their
    // own positions could not be compared.
    const QRect dayBox(day->mapTo(frame.get(), QPoint()), day->size());
    const QRect listBox(list->mapTo(frame.get(), QPoint()), list->size());
    EXPECT_TRUE(listBox.contains(dayBox)) << dayBox.x() << "+" << dayBox.width() << " over " << listBox.x() << "+"
                                          << listBox.width();
  }
  EXPECT_EQ(pobitest::shootVariants("hk-today", [&](const pobitest::ShotVariant&) {
              return scoped(new HousekeeperTodayScreen(*c));
            }, settled).size(), 5);
  EXPECT_EQ(pobitest::shootVariants("hk-checklist", [&](const pobitest::ShotVariant&) {
              return scoped(new FlatChecklistScreen(*c, round.flats[0], today));
            }, settled).size(), 5);
  // The third flat is finished and has a check with remarks, so this is the locked page and not
  // the one with a tray.
  EXPECT_EQ(pobitest::shootVariants("hk-checklist-finished", [&](const pobitest::ShotVariant&) {
              return scoped(new FlatChecklistScreen(*c, round.flats[2], today));
            }, settled).size(), 5);
  EXPECT_EQ(pobitest::shootVariants("hk-check-sheet", [&](const pobitest::ShotVariant&) {
              return scoped(new CheckCleanSheet(*c, round.flats[2], QString("Hana Novak"), true));
            }, settled).size(), 5);
  // An id that no flat of the round has, for the picture of a place that is gone.
  EXPECT_EQ(pobitest::shootVariants("hk-assignment-flat-gone", [&](const pobitest::ShotVariant&) {
              return scoped(new AssignmentFlatScreen(*c, "nothing-here"));
            }, settled).size(), 5);
  // The day as the shell shows it, the first flat's checklist open beside the list on the desktop.
  EXPECT_EQ(pobitest::shootVariants("hk-today-open", [&](const pobitest::ShotVariant& v) {
              return pobitest::destinationFrame(*c, v.size, uiTexts().workerTitleMyFlats(), new HousekeeperTodayScreen(*c));
            }, [this](QWidget* frame) {
              // The day has to be loaded before its card can be asked for; it is settled again
              // after the checklist is opened beside it, so the picture shows both.
              settle();
              TodayFlatCard* card = frame->findChild<HousekeeperTodayScreen*>()->card("af1");
              ASSERT_TRUE(card);
              [[maybe_unused]] auto open = pushDetail(card, new FlatChecklistScreen(*c, card->flat(), today), card->flat().id);
              settle();
            }).size(), 5);
}

TEST_F(FlatWorkRig, ManagersOpenTheRecordsOfTheFlatOrElseOfItsBuilding) {
  using Key = PlaceHistoryKey;
  // opens is the key of the records the button leads to: the flat's when it has an id, else the
  // building's, and none when the place has neither or a worker is looking.
  struct Case {
    const char* what;
    AppRole role;
    std::optional<QString> flatId, buildingId;
    std::optional<Key> opens;  // none: the bar has no history button
  } cases[] = {
      {"manager, flat and building", AppRole::manager, "f1", "b1", Key{.flatId = "f1"}},
      {"manager, building only", AppRole::manager, std::nullopt, "b1", Key{.buildingId = "b1"}},
      {"manager, neither", AppRole::manager, std::nullopt, std::nullopt, std::nullopt},
      {"worker", AppRole::worker, "f1", "b1", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    round.flats.clear();
    role = k.role;
    AssignmentFlat f = place("af1", "Flat 1", Progress::inProgress, 2);
    f.flatId = k.flatId;
    // Replaces the building that place() derived from the id, so that a case without one really
    // has none.
    f.buildingOptionId = k.buildingId;
    add(f, 2);
    start();
    auto* screen = new FlatChecklistScreen(*c, round.flats[0], today);
    auto w = host(screen);
    QWidget* button = screen->findChild<QWidget*>("flat-history");
    // A button that was never made and one that is hidden both count as no button.
    ASSERT_EQ(button != nullptr && button->isVisibleTo(screen), k.opens.has_value());
    if (k.opens) {
      EXPECT_EQ(button->toolTip(), "Records");
      tap(button);
      settle();
      sheettest::finishMotion(w->nav);
      settle();
      EXPECT_NE(w->window.findChild<PlaceHistoryScreen*>(), nullptr);
      // The provider exists only for a key somebody has asked for, so this shows which records the
      // page opened with and not merely that a page opened.
      EXPECT_TRUE(c->exists(placeHistoryProvider(*k.opens)));
      // A flat with its own id never opens the building's records.
      EXPECT_EQ(c->exists(placeHistoryProvider(Key{.buildingId = "b1"})), !k.flatId.has_value());
    }
    // Same order as in the destructor: the listener and the window go before the container, and
    // the next case starts a new one.
    keep = {};
    w.reset();
    c.reset();
  }

  // A manager following a housekeeper's flat: the bar carries the history button.
  round.flats.clear();
  role = AppRole::manager;
  AssignmentFlat f = place("af1", "Flat 1 · Rose Court", Progress::inProgress, 4);
  f.flatId = "f1";
  // The signed-in manager is w1, so a flat of w2 is one the manager follows and does not work on.
  f.housekeeperId = "w2";
  f.startedAt = pobi::Instant::fromEpochMicros(pobi::Instant::now().epochMicros() - 25 * 60'000'000LL);
  add(f, 4);
  start();
  EXPECT_EQ(pobitest::shootVariants("hk-checklist-manager", [&](const pobitest::ShotVariant&) {
              auto* frame = new QWidget;
              ProvidersOf::setScope(frame, c.get());
              auto* l = new QVBoxLayout(frame);
              l->setContentsMargins(0, 0, 0, 0);
              l->addWidget(new FlatChecklistScreen(*c, round.flats[0], today));
              return frame;
            }, [this](QWidget*) { settle(); }).size(), 5);

  // A desktop-size window titles the bar "Flat" and heads the page with the place; a phone titles the
  // bar with the place. The screen follows the window when it changes form.
  QWidget frame;
  // The frame is local to the test, so it and its screen are destroyed before the rig's container.
  ProvidersOf::setScope(&frame, c.get());
  auto* l = new QVBoxLayout(&frame);
  l->setContentsMargins(0, 0, 0, 0);
  auto* screen = new FlatChecklistScreen(*c, round.flats[0], today);
  l->addWidget(screen);
  const auto barTitle = [&] {
    // The bar in use: a bar made again leaves the old one hidden until it is deleted.
    for (PobiGlassAppBar* bar : screen->findChildren<PobiGlassAppBar*>())
      if (!bar->isHidden())
        if (auto* title = bar->findChild<StyledText*>("pobi-top-title")) return title->text();
    return QString();
  };
  // The phone size comes twice: the step back from the desktop shows that the bar and the heading
  // change in both directions on the same screen.
  for (const auto& [size, title, heading] : {std::tuple{QSize(390, 844), "Flat 1 · Rose Court", false},
                                             std::tuple{QSize(1280, 800), "Flat", true},
                                             std::tuple{QSize(390, 844), "Flat 1 · Rose Court", false}}) {
    frame.resize(size);
    frame.show();
    settle();
    EXPECT_EQ(barTitle(), title) << size.width();
    EXPECT_EQ(screen->findChild<StyledText*>("checklist-heading")->isVisibleTo(screen), heading) << size.width();
  }
  EXPECT_NE(screen->findChild<QWidget*>("flat-history"), nullptr) << "the history button stays with the new bar";
}

TEST(LeadCard, TheTimeLineOrTheAttentionBandOfFinishedWork) {
  const AppLocalizations& t = uiTexts();
  const pobi::Instant start = pobi::Instant::fromEpochMicros(1'772'445'600'000'000);
  // The pause is added to the finishing time, so minutes is the work without it: 50 minutes with a
  // pause of 600 seconds end 60 minutes after the start and still read as "Took 50 min".
  const auto finished = [&](int minutes, bool attention, int pausedSeconds = 0) {
    LeadFacts f;
    f.progress = Progress::finished;
    f.startedAt = start;
    f.finishedAt = pobi::Instant::fromEpochMicros(start.epochMicros() + (qint64(minutes) * 60 + pausedSeconds) * 1'000'000);
    f.pausedSeconds = pausedSeconds;
    f.usualMinutes = 45;
    f.needsAttention = attention;
    return f;
  };
  using K = LeadTimeLine::Kind;
  LeadFacts noteOnly = finished(40, true);
  noteOnly.why = t.checklistNoteLeft();
  LeadFacts overPaused = finished(50, true, 600);
  LeadFacts job = finished(50, true);
  // A job also took 50 minutes where 45 are usual, yet its band carries the note it was given and
  // says nothing of the time.
  job.isFlatWork = false;
  job.attentionNote = QStringLiteral("Ana left a note");
  LeadFacts running = finished(50, false);
  running.progress = Progress::inProgress;
  // Against a usual 45 minutes, 50 gives the band and exactly 45 the plain line, so only more than
  // usual counts as over. A pause of 10 minutes is mentioned under the title and one of 30 seconds
  // is not.
  struct Case {
    const char* what;
    LeadFacts facts;
    LeadTimeLine want;
  } cases[] = {
      {"over, nothing else", finished(50, false), {K::band, QStringLiteral("Took 50 min · usual 45 min"), std::nullopt}},
      {"exactly the usual", finished(45, false), {K::line, QStringLiteral("Usual 45 min · took 45 min"), std::nullopt}},
      {"a note within time", noteOnly, {K::band, QStringLiteral("Needs attention"), QStringLiteral("A note was left · Took 40 min")}},
      {"over with a long pause", overPaused,
       {K::band, QStringLiteral("Took 50 min · usual 45 min"), QStringLiteral("Needs attention · included a 10 min pause")}},
      {"over, short pause", finished(50, true, 30), {K::band, QStringLiteral("Took 50 min · usual 45 min"), QStringLiteral("Needs attention")}},
      {"a job", job, {K::band, QStringLiteral("Needs attention"), QStringLiteral("Ana left a note")}},
      {"still running", running, {}},
  };
  for (const Case& c : cases) {
    // Static and given all its facts, so the rule is checked without building a card.
    const LeadTimeLine got = ChecklistLeadCard::timeLineOf(c.facts, t, start);
    EXPECT_EQ(int(got.kind), int(c.want.kind)) << c.what;
    EXPECT_EQ(got.title, c.want.title) << c.what;
    EXPECT_EQ(got.subtitle, c.want.subtitle) << c.what;
  }

  const auto pause = [&](qint64 minutes) {
    return WorkPause{.id = "p", .pausedAt = start, .resumedAt = pobi::Instant::fromEpochMicros(start.epochMicros() + minutes * 60'000'000)};
  };
  EXPECT_EQ(ChecklistLeadCard::pauseLength(pause(75), t), QStringLiteral("Paused 1 h 15 min"));
  // A pause that ends before it begins, as two clocks that disagree can produce, reads as zero and
  // not as a negative length.
  EXPECT_EQ(ChecklistLeadCard::pauseLength(pause(-5), t), QStringLiteral("Paused 0 min"));

  AssignmentFlat f = place("af1", "Flat 1", Progress::finished, 5);
  // Three ticked and one flagged of five: the reason says two not ticked, which is five less
  // three, so the flagged line is counted in that part as well.
  f.checklistTicked = 3;
  f.checklistIssues = 1;
  f.workerNote = "Broken lamp";
  EXPECT_EQ(flatWhy(f, t), QStringLiteral("1 item flagged · 2 items not ticked · A note was left"));
  // With every line ticked, no issue and no note there is no reason at all: the result is empty,
  // not an empty text.
  f.checklistTicked = 5, f.checklistIssues = 0, f.workerNote.reset();
  EXPECT_EQ(flatWhy(f, t), std::nullopt);
}

// The label keeps its one line: the trailing text stands beside it, wraps beside it, or goes under it.
TEST(LeadCard, ASectionLabelNeverBreaksItsTitle) {
  struct Case {
    int width;
    const char* trailing;
    bool under;
  } cases[] = {
      {390, "2 of 4", false},
      {300, "3 of 3 · ticked by Hugo Handyman, 21:04", false},  // wraps beside the title
      {200, "3 of 3 · abgehakt-von-Hugo-Handyman", true},
  };
  for (const Case& c : cases) {
    ChecklistSectionLabel label(QStringLiteral("Checkliste"), QString::fromUtf8(c.trailing));
    // Sized to the height the label asks for at this width, as a layout would do, so the checks
    // below judge the real wrapping.
    label.resize(c.width, label.heightForWidth(c.width));
    label.show();
    auto* title = label.findChildren<StyledText*>().first();
    // At least its natural width, which is what keeps the title on one line.
    EXPECT_GE(title->width(), title->sizeHint().width()) << c.trailing;
    const bool under = label.findChild<StyledText*>(QStringLiteral("section-label-trailing-under")) != nullptr;
    EXPECT_EQ(under, c.under) << c.trailing;
    // The trailing text has another name when it goes under the title, so it is found by the
    // beginning the two names share.
    auto* trailing = label.findChildren<StyledText*>(QRegularExpression(QStringLiteral("^section-label-trailing"))).value(0);
    ASSERT_TRUE(trailing) << c.trailing;
    // Tall enough for its text at the width it got, so a wrapped text is not cut off; the next
    // check keeps it within the label on the right.
    EXPECT_GE(trailing->height(), trailing->heightForWidth(trailing->width())) << c.trailing;
    EXPECT_LE(trailing->geometry().right(), c.width) << c.trailing;
  }
}

// A tick rebuilds the card: the count it showed before goes with the rest.
TEST(LeadCard, ANewCountReplacesTheOldOne) {
  LeadFacts f;
  f.progress = Progress::inProgress;
  f.startedAt = pobi::Instant::fromEpochMicros(1'772'445'600'000'000);
  f.total = 4;
  f.answered = 1;
  QHash<QString, Profile> names;
  // The card is given the address of names, so names is declared first and outlives it.
  ChecklistLeadCard card(f, &names, QStringLiteral("Europe/London"));
  card.show();
  f.answered = 4;
  card.setFacts(f);
  QCoreApplication::processEvents();
  QStringList shown;
  // An old text may still hang on the card until it is deleted, so only the visible ones count;
  // exactly one has to be left, with the new count.
  for (StyledText* t : card.findChildren<StyledText*>(QStringLiteral("checklist-answered")))
    if (t->isVisibleTo(&card)) shown << t->text();
  EXPECT_EQ(shown, QStringList{QStringLiteral("4/4")});
}

TEST(LeadCard, PauseRowsChipsAndTheirWrap) {
  const pobi::Instant start = pobi::Instant::fromEpochMicros(1'772'445'600'000'000);
  LeadFacts f;
  f.progress = Progress::finished;
  f.occupancyLabel = QStringLiteral("Out → In");
  f.entryLabel = QStringLiteral("Entry allowed");
  f.startedAt = start;
  f.finishedAt = pobi::Instant::fromEpochMicros(start.epochMicros() + 3'600'000'000LL);
  // p1 was resumed and p2 has no end. Only a pause that has ended has a length to tell, so only p1
  // gets a row.
  f.pauses = {WorkPause{.id = "p1", .pausedAt = start, .resumedAt = f.finishedAt}, WorkPause{.id = "p2", .pausedAt = start}};
  QHash<QString, Profile> names;
  ChecklistLeadCard card(f, &names, QStringLiteral("Europe/London"));
  EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("checklist-who-pause-p1")), nullptr);
  EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("checklist-who-pause-p2")), nullptr) << "a running pause has no row";
  EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("checklist-zone")), nullptr) << "not running: the zone note";
  QWidget* chips = card.findChild<QWidget*>(QStringLiteral("checklist-chips"));
  ASSERT_NE(chips, nullptr);
  // The width the chips want on one line. The two checks stand on both sides of that edge: at this
  // width or wider the height stays the same, and one point less makes it grow.
  const int needed = chips->sizeHint().width();
  EXPECT_EQ(chips->heightForWidth(needed), chips->heightForWidth(needed + 100)) << "fits: one line";
  EXPECT_GT(chips->heightForWidth(needed - 1), chips->heightForWidth(needed)) << "one point short: wrapped";
}

}  // namespace flat_work_test
