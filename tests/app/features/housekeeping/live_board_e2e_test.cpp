// The manager's live board against the local backend. The manager follows today's rounds while the
// housekeeper, in her own session, ticks and finishes a flat: the flat's row changes in place, the
// other rows are left alone; the handyman's job moves on the board as he starts it and ticks a step.
// The manager reopens a finished flat and reads the whole-day sheet; a manager of another
// organisation sees nothing of this one.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_repository.h"
#include "app/core/domain/housekeeping/logic/progress_machine.h"
#include "app/core/widgets/housekeeping/widgets/board_pieces.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/timeclock/data/shift_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/media/media_gallery.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/housekeeping/ui/admin_live_board_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>

using namespace app;

namespace live_board_e2e {

// Seeds a fresh organisation for each test straight through SQL, signs real accounts in and mounts
// the board widget on a manager's provider container. Changes then come from a second session,
// from SQL or from the manager's own taps, and the tests wait with until(), which keeps the
// container and the Qt event queue moving until the board shows them. A Session has to be declared
// before the window that shows its board, so that the widgets are destroyed before the container
// they read from.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Reads one column past the app and past any session, so a test can tell what is stored from what
// the board shows. The column goes into the SQL unquoted and must therefore be a fixed expression
// from the test. exec1 throws unless exactly one row matches.
std::string progressOf(const std::string& placeId, const char* column = "progress::text") {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  // Callers cast to text because coalesce needs one common type for the column and 'none'; a null
  // then reads as "none".
  const auto row = tx.exec1(std::string("select coalesce(") + column + ", 'none') from public.assignment_flats where id = " +
                            tx.quote(placeId));
  return row[0].c_str();
}

// The member order matters, since destruction runs backwards: the subscription ends first, then
// the container, then the client to which the container holds a bare pointer.
struct Session {
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;
  pobi::Subscription live;
};

// GoogleTest builds a new fixture for each test, so each one gets its own organisation and rows.
// org must stay the first member, because the member references below point into it.
struct LiveBoardDay : ::testing::Test {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker", "worker", "worker"});
  const pobitest::TestMember& mila = org.byRole("manager");
  const pobitest::TestMember& hana = org.byRole("worker");
  const pobitest::TestMember& omar = org.byRole("worker", 1);
  const pobitest::TestMember& ivo = org.byRole("worker", 2);
  // Read once and used both for the seeded rows and for the day the board is told, so the two
  // agree even if midnight passes during a test.
  QDate today = QDate::currentDate();
  std::vector<std::string> hanaPlaces, omarPlaces;
  std::string tapJob, tapSteps[2];
  // The checklist lines of Hana's first flat only, the one she finishes.
  std::vector<std::string> firstLines;
  QTemporaryDir dir;
  // Declared after dir, so it is gone before the directory holding its file is removed.
  pobi::Prefs prefs{dir.path() + "/prefs"};
  // Taken while the fixture is built, before SetUp switches the language; TearDown puts it back.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  void SetUp() override {
    // The tests compare visible text such as "Not started", so the language has to be fixed.
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    const std::string d = tx.quote(today.toString(Qt::ISODate).toStdString());
    // For inserts that end in "returning id": gives back the new id, and throws if the statement
    // yields anything but one row.
    auto one = [&](const std::string& sql) { return std::string(tx.exec1(sql)[0].c_str()); };
    tx.exec("update public.profiles set full_name = 'Hana Berg', is_housekeeper = true where id = " + tx.quote(hana.id));
    tx.exec("update public.profiles set full_name = 'Omar Haddad', is_housekeeper = true where id = " + tx.quote(omar.id));
    const std::string studio = one("insert into public.flat_options (org_id, kind, label, max_minutes) values (" + o +
                                   ", 'type', 'Studio', 60) returning id");
    // Every studio takes one double set of two pillowcases.
    const std::string pillow = one("insert into public.stock_items (org_id, name) values (" + o + ", 'Pillowcase') returning id");
    const std::string set = one("insert into public.linen_sets (org_id, name) values (" + o + ", 'Double bed') returning id");
    tx.exec("insert into public.linen_set_items (org_id, set_id, item_id, quantity) values (" + o + ", " + tx.quote(set) +
            ", " + tx.quote(pillow) + ", 2)");
    // The rule names a type but no setup. The flats below have no setup either, so this is the
    // rule that fits them.
    tx.exec("insert into public.linen_rule_lines (org_id, type_option_id, set_id, quantity) values (" + o + ", " +
            tx.quote(studio) + ", " + tx.quote(set) + ", 1)");
    const char* names[] = {"Harbour 1", "Harbour 2", "Harbour 3", "Mill Lane 4", "Mill Lane 5"};
    std::vector<std::string> flats;
    for (int i = 0; i < 5; ++i)
      flats.push_back(one("insert into public.flats (org_id, name, sort_order, type_option_id) values (" + o + ", '" +
                          names[i] + "', " + std::to_string(i) + ", " + tx.quote(studio) + ") returning id"));
    auto round = [&](const pobitest::TestMember& who) {
      return one("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" + o + ", " + d + ", " +
                 tx.quote(who.id) + ") returning id");
    };
    const std::string hanaRound = round(hana), omarRound = round(omar);
    // Flats 0 to 2 go to Hana without a progress value, so they start out as not started. Each
    // gets two checklist lines.
    for (int i = 0; i < 3; ++i) {
      const std::string place = one("insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order) values (" +
                                    o + ", " + tx.quote(hanaRound) + ", " + tx.quote(flats[i]) + ", " + std::to_string(i) +
                                    ") returning id");
      hanaPlaces.push_back(place);
      for (int l = 0; l < 2; ++l) {
        const std::string line = one("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, "
                                     "sort_order) values (" + o + ", " + tx.quote(place) + ", 'Line " + std::to_string(l) +
                                     "', " + std::to_string(l) + ") returning id");
        if (i == 0) firstLines.push_back(line);
      }
    }
    // Flats 3 and 4 go to Omar already finished, which gives the reopen and photo tests a finished
    // row without playing a round through.
    for (int i = 3; i < 5; ++i)
      omarPlaces.push_back(one("insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order, progress, "
                               "started_at, finished_at, finished_via) values (" + o + ", " + tx.quote(omarRound) + ", " +
                               tx.quote(flats[i]) + ", " + std::to_string(i) + ", 'finished', now() - interval '90 minutes', "
                               "now() - interval '40 minutes', 'checklist') returning id"));
    // Ivo, the handyman, has a tap to fix at Harbour 2 (two steps) and a finished job at Mill Lane 4.
    tx.exec("update public.profiles set full_name = 'Ivo Marsh', is_handyman = true where id = " + tx.quote(ivo.id));
    // The E'' form turns \n into a real line break, so the note has two lines. The board shows the
    // first and counts the rest as "1 more".
    tapJob = one("insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id, admin_note, sort_order) "
                 "values (" + o + ", " + d + ", " + tx.quote(ivo.id) + ", " + tx.quote(flats[1]) +
                 ", E'Fix the dripping tap\\nCheck the boiler', 0) returning id");
    for (int i = 0; i < 2; ++i)
      tapSteps[i] = one("insert into public.maintenance_job_checklist_items (org_id, job_id, label, sort_order) values (" + o +
                        ", " + tx.quote(tapJob) + ", 'Step " + std::to_string(i) + "', " + std::to_string(i) + ") returning id");
    // Placed at flats[3], which Omar cleans. With the tap job at flats[1], cleaned by Hana, two
    // flats have both a clean and a job.
    const std::string doneJob =
        one("insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id, admin_note, sort_order, progress, "
            "started_at, finished_at) values (" + o + ", " + d + ", " + tx.quote(ivo.id) + ", " + tx.quote(flats[3]) +
            ", 'Replace the bulb', 1, 'finished', now() - interval '3 hours', now() - interval '150 minutes') returning id");
    tx.exec("insert into public.maintenance_job_checklist_items (org_id, job_id, label, sort_order, status, ticked) values (" +
            o + ", " + tx.quote(doneJob) + ", 'Bulb', 0, 'done', true)");
    tx.exec("insert into public.flat_day_status (org_id, flat_id, work_date, status) values (" + o + ", " +
            tx.quote(flats[0]) + ", " + d + ", 'turnover'), (" + o + ", " + tx.quote(flats[4]) + ", " + d + ", 'checkout')");
    // Without the commit the transaction would roll back, and the signed-in sessions, which use
    // other connections, would find nothing.
    tx.commit();
  }
  // Runs after the test body has returned, so its windows and sessions are already gone.
  void TearDown() override {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }

  // Signs in for real, so the backend answers as this person, but hands the app its user id,
  // profile and day as fixed values. The role given here shapes only what the app believes; the
  // backend goes by the account. The profile's name comes from the TestMember and not from the row
  // that SetUp renamed.
  void open(Session& s, const pobitest::TestMember& who, const std::string& orgId, const char* role) {
    // A memory store of its own keeps two people signed in side by side within one process.
    s.client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), nullptr,
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(s.client->initialize());
    pobitest::run(s.client->auth().signInWithPassword({.email = q(who.email), .password = q(who.password)}));
    const Profile me = Profile::fromJson(
        QJsonObject{{"id", q(who.id)}, {"org_id", q(orgId)}, {"role", role}, {"full_name", q(who.fullName)}});
    // Copied so that the stream's closure does not hold on to the fixture.
    const QDate d0 = today;
    s.c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(s.client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(q(who.id)),
                      profileProvider.overrideWithValue(ProfileValue(me)),
                      orgTodayProvider.overrideWith([d0](pobi::Ref&) {
                        // Sends the day once and then stays silent, so the board's date cannot
                        // move during a test.
                        return pobi::Stream<QDate>([d0](pobi::StreamHandlers<QDate> h) {
                          h.onData(d0);
                          return pobi::StreamSubscription();
                        });
                      })}});
  }
  // Flushing the container can post Qt events, and handling those can dirty providers again, hence
  // several rounds. Deferred deletes are sent explicitly because processEvents leaves them waiting
  // outside a running event loop; without that, replaced widgets would still be found and a
  // QPointer would not turn null.
  static void settle(Session& s) {
    for (int i = 0; i < 6; ++i) {
      s.c->flush();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Settles this session before each check. Only the session passed in is pumped, so name the one
  // whose board is watched. Wrap the call in ASSERT_TRUE when the next lines use what it waited
  // for, so the test stops there instead of following a null pointer.
  static bool until(Session& s, const std::function<bool()>& done, int ms = 20'000) {
    return sheettest::pumpUntil([&] {
      settle(s);
      return done();
    }, ms);
  }
  // Tells whether the organisation's live channel is up. Tests wait for this before another person
  // writes, since a change made earlier might not arrive as a live event.
  static bool joined(pobi::BackendClient& client) {
    for (auto* ch : client.realtime().channels())
      if (ch->name().startsWith(QStringLiteral("org-live-")) && ch->state() == pobi::RealtimeChannel::State::joined) return true;
    return false;
  }
  // The scope is set on the window before the screen is built inside it. The layout hands the
  // screen to w.base, so the returned pointer is good only as long as the window lives.
  AdminLiveBoardScreen* board(sheettest::Window& w, Session& s) {
    ProvidersOf::setScope(&w.window, s.c.get());
    auto* layout = new QVBoxLayout(w.base);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new AdminLiveBoardScreen(*s.c);
    layout->addWidget(screen);
    return screen;
  }
};

TEST_F(LiveBoardDay, AHousekeepersTickAndFinishChangeHerRowInPlace) {
  Session manager;
  open(manager, mila, org.id, "manager");
  // The callback is empty: listening is what keeps the watchdog provider, and with it the live
  // channel, running until the session ends.
  manager.live = manager.c->listen(orgLiveWatchdogProvider, [] {});
  sheettest::Window w(1280, 800);
  AdminLiveBoardScreen* screen = board(w, manager);
  const QString first = q(hanaPlaces[0]);
  ASSERT_TRUE(until(manager, [&] { return screen->flatRow(first) && screen->flatRow(q(omarPlaces[0])); }));
  ASSERT_TRUE(until(manager, [&] { return joined(*manager.client); }));
  // Hana's round is under way before Omar's finished one; Omar's card is compact.
  EXPECT_EQ(screen->cardOrder(), (QStringList{q(hana.id), q(omar.id)}));
  // A QPointer turns null when its widget is deleted. The waits below test it first, so a row that
  // was rebuilt instead of updated fails the test rather than crashing it.
  QPointer<BoardFlatRow> row = screen->flatRow(first);
  QPointer<BoardFlatRow> other = screen->flatRow(q(hanaPlaces[1]));
  // The count before any change, for Harbour 2, which nobody touches in this test.
  const int otherBuilds = other->builds();
  EXPECT_EQ(row->statusText(), "Not started");

  // Hana, in her own session, clocks in, ticks both lines and finishes the flat.
  Session housekeeper;
  open(housekeeper, hana, org.id, "worker");
  auto clockingIn = housekeeper.c->read(shiftRepositoryProvider)->clockIn(std::nullopt, true, q(org.id), std::nullopt, q(hana.id));
  pobitest::run(std::move(clockingIn), 30'000);
  const HousekeepingRepository hanaRepo = housekeeper.c->read(housekeepingRepositoryProvider);
  // Start and finish are sent apart, with a wait on the manager's side between them, so both steps
  // are seen to arrive on the board.
  pobitest::run(hanaRepo.applyProgress(first, kStartChange));
  // The live feed's turn may be long on a loaded machine: each change is waited for as long as a clock-in.
  ASSERT_TRUE(until(manager, [&] { return row && row->statusText() == "In progress"; }, 30'000));
  for (const std::string& line : firstLines) pobitest::run(hanaRepo.tickItem(q(hana.id), q(line), true));
  pobitest::run(hanaRepo.applyProgress(first, ProgressChange{Progress::finished, false, true, QStringLiteral("checklist")}));
  // Checks the data handed to the row, not its text, so the wait does not hang on the wording for
  // a finished flat.
  ASSERT_TRUE(until(manager, [&] { return row && row->input().flat.progress == Progress::finished; }, 30'000));
  // The same row object took the change; the untouched flat was not built again.
  EXPECT_EQ(screen->flatRow(first), row.data());
  ASSERT_TRUE(other);
  // An equal count shows that the neighbour was not merely left with the same look but was not
  // rebuilt.
  EXPECT_EQ(other->builds(), otherBuilds);
  EXPECT_TRUE(row->findChild<QWidget*>(QStringLiteral("board-reopen-") + first));
  EXPECT_TRUE(row->findChild<QWidget*>(QStringLiteral("board-check-") + first));

  // Screens of the demo day, both sizes and languages.
  pobitest::shootVariants(QStringLiteral("live-board"), [&](const pobitest::ShotVariant&) {
    // Each variant gets a new screen on the same container. It stands outside the test window, so
    // it needs a scope of its own, and it is settled before it is returned for the picture.
    auto* shot = new AdminLiveBoardScreen(*manager.c);
    ProvidersOf::setScope(shot, manager.c.get());
    settle(manager);
    return shot;
  });
}

TEST_F(LiveBoardDay, AHandymansJobMovesOnTheBoardAsHeWorks) {
  Session manager;
  open(manager, mila, org.id, "manager");
  manager.live = manager.c->listen(orgLiveWatchdogProvider, [] {});
  sheettest::Window w(1280, 800);
  AdminLiveBoardScreen* screen = board(w, manager);
  const QString job = q(tapJob);
  ASSERT_TRUE(until(manager, [&] { return screen->jobRow(job) != nullptr; }));
  ASSERT_TRUE(until(manager, [&] { return joined(*manager.client); }));
  EXPECT_EQ(screen->handymanOrder(), QStringList{q(ivo.id)});
  // Held through both changes; the pointer comparison further down proves that one row object took
  // them.
  QPointer<BoardJobRow> row = screen->jobRow(job);
  EXPECT_EQ(row->statusText(), "Not started");
  EXPECT_EQ(row->workText(), QString::fromUtf8("Fix the dripping tap \u00b7 1 more"));
  // Gives an empty string while the row or the chip is missing, so a wait built on it keeps
  // polling instead of failing on null.
  const auto chip = [&](const char* key) {
    const auto* c = row ? row->findChild<QWidget*>(QString::fromLatin1(key) + job) : nullptr;
    return c ? c->accessibleName() : QString();
  };
  EXPECT_EQ(chip("board-job-steps-"), "0/2");
  // Harbour 2 and Mill Lane 4 each have a clean and a job: the summary counts two jobs, both needing both.
  const auto figure = [&](const char* key) {
    const auto* stat = w.window.findChild<QWidget*>(key);
    const auto texts = stat ? stat->findChildren<StyledText*>() : QList<StyledText*>{};
    return texts.isEmpty() ? QString() : texts.first()->text();
  };
  // The tap job and the finished bulb job make 2. This is waited for because the figures may come
  // in after the rows.
  ASSERT_TRUE(until(manager, [&] { return figure("board-stat-maintenance") == "2"; }));
  EXPECT_EQ(figure("board-stat-both"), "2");

  // Ivo, in his own session, starts the job and ticks a step.
  Session handyman;
  open(handyman, ivo, org.id, "worker");
  const MaintenanceRepository repo = handyman.c->read(maintenanceRepositoryProvider);
  pobitest::run(repo.setProgress(job, JobProgress::inProgress));
  // The live feed's turn may be long on a loaded machine: each change is waited for as long as a clock-in.
  ASSERT_TRUE(until(manager, [&] { return row && row->statusText() == "In progress"; }, 30'000));
  pobitest::run(repo.setStepStatus(q(tapSteps[0]), std::nullopt, ChecklistStatus::done));
  // One of the two seeded steps is done, so the chip goes from 0/2 to 1/2.
  ASSERT_TRUE(until(manager, [&] { return chip("board-job-steps-") == "1/2"; }, 10'000));
  // The same row took both changes.
  EXPECT_EQ(screen->jobRow(job), row.data());
  EXPECT_TRUE(row->timesText().startsWith("In ")) << row->timesText().toStdString();

  // A ten-minute pause of one of Omar's flats reaches its row as a line, and its times line opens it.
  {
    // The braces close the transaction and the connection before the wait begins.
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    // An hour ago, or from the day's start when the day is younger: the board shows today's pauses.
    const std::string zone = "public.hk_org_zone(" + tx.quote(org.id) + ")";
    // greatest() keeps the start within the organisation's day and least() keeps the end out of
    // the future. At 00:30 the start 70 minutes back would be 23:20 yesterday, so the pause runs
    // 00:00 to 00:10; at 00:05 it ends at 00:05. The stored length is 600 seconds either way.
    tx.exec("insert into public.work_pauses (org_id, worker_id, assignment_flat_id, paused_at, resumed_at, seconds) "
            "select " + tx.quote(org.id) + ", " + tx.quote(omar.id) + ", " + tx.quote(omarPlaces[0]) +
            ", p, least(p + interval '10 minutes', now()), 600 from (select greatest(now() - interval '70 minutes', "
            "date_trunc('day', now() at time zone " + zone + ") at time zone " + zone + ") as p) at_start");
    // The total on the flat is written by hand to match the pause row: 600 seconds, the "10 min"
    // expected below.
    tx.exec("update public.assignment_flats set paused_seconds = 600 where id = " + tx.quote(omarPlaces[0]));
    tx.commit();
  }
  const QString paused = q(omarPlaces[0]);
  ASSERT_TRUE(until(manager, [&] {
    // Looked up afresh on each try, so it does not matter here whether the row is replaced while
    // the pause arrives.
    const BoardFlatRow* flat = screen->flatRow(paused);
    return flat && flat->hasPauses() && flat->findChild<QWidget*>(QStringLiteral("board-pause-lines-") + paused);
  }, 10'000));
  EXPECT_TRUE(screen->flatRow(paused)->timesText().endsWith(QString::fromUtf8("\u00b7 paused 10 min")))
      << screen->flatRow(paused)->timesText().toStdString();

  // The maintenance section in view, both sizes and languages.
  pobitest::shootVariants(
      QStringLiteral("live-board-maintenance"),
      [&](const pobitest::ShotVariant&) {
        auto* shot = new AdminLiveBoardScreen(*manager.c);
        ProvidersOf::setScope(shot, manager.c.get());
        settle(manager);
        return shot;
      },
      [&](QWidget* shot) {
        // Settled again before measuring, because the heading's position is only right once the
        // rows above it are laid out.
        settle(manager);
        auto* scroll = shot->findChild<QScrollArea*>("board-scroll");
        auto* heading = shot->findChild<QWidget*>("board-maintenance-heading");
        // Leaves 120 pixels above the heading: at y 900 the view scrolls to 780. For a heading
        // nearer the top the value would be negative, and the scroll bar holds it at its minimum.
        if (scroll && heading) scroll->verticalScrollBar()->setValue(heading->mapTo(scroll->widget(), QPoint()).y() - 120);
      });
}

// The writes here are the manager's own, made through the screen's sheets, so the test neither
// subscribes to the watchdog nor waits for the channel.
TEST_F(LiveBoardDay, TheManagerReopensAFlatAndReadsTheWholeDay) {
  Session manager;
  open(manager, mila, org.id, "manager");
  sheettest::Window w(390, 844);
  AdminLiveBoardScreen* screen = board(w, manager);
  const QString done = q(omarPlaces[1]);
  ASSERT_TRUE(until(manager, [&] { return screen->flatRow(done) != nullptr; }));

  // The whole-day sheet, once the day's rows are counted: no flat is checked yet.
  ASSERT_TRUE(until(manager, [&] { return w.window.findChild<QWidget*>("board-summary-open") != nullptr; }));
  // The call finishes only when the sheet is closed, so it is not waited for here. The watcher is
  // a flag that is read once the close button has been tapped.
  auto sheet = sheettest::watchVoid(screen->openWholeDay());
  sheettest::finishMotion(w.nav);
  ASSERT_TRUE(until(manager, [&] { return w.window.findChild<QWidget*>("whole-day-sheet") != nullptr; }));
  // A wait of its own, since the sheet can be open before its counts are in.
  ASSERT_TRUE(until(manager, [&] { return w.window.findChild<QWidget*>("whole-day-checked") != nullptr; }));
  EXPECT_EQ(w.window.findChild<QWidget*>("whole-day-checked")->accessibleName(), "Checked 0");
  // Five cleanings take five sets; unfolded, they come to ten pillowcases.
  ASSERT_TRUE(until(manager, [&] { return w.window.findChild<QWidget*>("whole-day-comes-to") != nullptr; }));
  // Hidden widgets are skipped, because folded content may already exist in the tree without being
  // on screen.
  auto shows = [&](const QString& name) {
    const auto all = w.window.findChildren<QWidget*>();
    return std::any_of(all.cbegin(), all.cend(), [&](QWidget* v) { return v->isVisible() && v->accessibleName() == name; });
  };
  EXPECT_TRUE(shows("Double bed 5"));
  // Checked before the tap, so that its later appearance is down to the unfolding. 5 flats × 1 set
  // × 2 pillowcases = 10.
  EXPECT_FALSE(shows("Pillowcase 10"));
  sheettest::tap(w.window.findChild<QWidget*>("whole-day-comes-to"));
  ASSERT_TRUE(until(manager, [&] { return shows("Pillowcase 10"); }));
  pobitest::saveScreenshot(&w.window, QStringLiteral("live-board-whole-day-390x844-en"));
  sheettest::tap(w.window.findChild<QWidget*>("whole-day-close"));
  sheettest::finishMotion(w.nav);
  // The sheet's call has to be over before the reopen question is put up in the same window.
  ASSERT_TRUE(until(manager, [&] { return *sheet; }));

  // Reopen: cancel changes nothing, "Reopen" sets the flat back to not started.
  const AssignmentFlat flat = screen->flatRow(done)->input().flat;
  // Cancel has to come first: it must find the flat finished and leave it so, which could not be
  // told after a confirmed reopen.
  for (const char* answer : {"reopen-cancel", "reopen-confirm"}) {
    auto flow = sheettest::watchVoid(screen->reopen(flat, QStringLiteral("Omar")));
    sheettest::finishMotion(w.nav);
    ASSERT_TRUE(until(manager, [&] { return w.window.findChild<QWidget*>(answer) != nullptr; }));
    if (QString::fromLatin1(answer) == "reopen-confirm") pobitest::saveScreenshot(&w.window, QStringLiteral("live-board-reopen-390x844-en"));
    sheettest::tap(w.window.findChild<QWidget*>(answer));
    sheettest::finishMotion(w.nav);
    ASSERT_TRUE(until(manager, [&] { return *flow; }));
    // Asked of the database, so a board that only changed its own display would not pass.
    EXPECT_EQ(progressOf(omarPlaces[1]), QString::fromLatin1(answer) == "reopen-cancel" ? "finished" : "not_started") << answer;
  }
  ASSERT_TRUE(until(manager, [&] { return screen->flatRow(done) && screen->flatRow(done)->statusText() == "Not started"; }));
  // "none" stands for null here: reopening also clears the time of finishing.
  EXPECT_EQ(progressOf(omarPlaces[1], "finished_at::text"), "none");
}

TEST_F(LiveBoardDay, AFinishedRowOpensTheHousekeepersOwnPhotosInTheGallery) {
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    const std::string place = tx.quote(omarPlaces[0]);
    // The ages of 3, 2 and 1 minutes fix the order and put the manager's check photo between
    // Omar's picture and his clip. If it were let in, the gallery would count 3 and the clip would
    // move to the third page.
    tx.exec("insert into public.assignment_flat_media (org_id, assignment_flat_id, kind, storage_path, file_name, mime_type, "
            "uploaded_by, created_at) values (" + o + ", " + place + ", 'proof', 'p/a.jpg', 'a.jpg', 'image/jpeg', " +
            tx.quote(omar.id) + ", now() - interval '3 minutes'), (" + o + ", " + place + ", 'check', 'p/c.jpg', 'c.jpg', "
            "'image/jpeg', " + tx.quote(mila.id) + ", now() - interval '2 minutes'), (" + o + ", " + place +
            ", 'proof', 'p/v.mp4', 'v.mp4', 'video/mp4', " + tx.quote(omar.id) + ", now() - interval '1 minute')");
    tx.commit();
  }
  Session manager;
  open(manager, mila, org.id, "manager");
  sheettest::Window w(390, 844);
  AdminLiveBoardScreen* screen = board(w, manager);
  const QString withPhotos = q(omarPlaces[0]);
  const QString without = q(omarPlaces[1]);
  ASSERT_TRUE(until(manager, [&] { return screen->flatRow(withPhotos) && screen->flatRow(without); }));
  // Omar's other finished flat has no media and so no pill, which shows that finishing alone does
  // not bring one.
  EXPECT_FALSE(screen->flatRow(without)->findChild<QWidget*>(QStringLiteral("board-photos-") + without));
  QWidget* pill = screen->flatRow(withPhotos)->findChild<QWidget*>(QStringLiteral("board-photos-") + withPhotos);
  ASSERT_TRUE(pill);
  sheettest::tap(pill);
  MediaGalleryScreen* gallery = nullptr;
  // The condition also stores the gallery it finds, so the pointer is set once this assertion has
  // passed.
  ASSERT_TRUE(until(manager, [&] { return (gallery = w.window.findChild<MediaGalleryScreen*>()) != nullptr; }));
  // The manager's check photo is not among them; the clip is the second page.
  EXPECT_EQ(gallery->count(), 2);
  EXPECT_EQ(gallery->index(), 0);
  // Pages count from 0: the picture is page 0 and the clip page 1.
  EXPECT_TRUE(gallery->findChild<QWidget*>(QStringLiteral("gallery-video-1")));
}

TEST_F(LiveBoardDay, AManagerOfAnotherOrganisationSeesNothingOfThisOne) {
  const auto elsewhere = pobitest::makeOrg({"manager"});
  Session stranger;
  open(stranger, elsewhere.byRole("manager"), elsewhere.id, "manager");
  sheettest::Window w(390, 844);
  AdminLiveBoardScreen* screen = board(w, stranger);
  // Waits for the empty notice first, since a board still loading has no cards either and would
  // prove nothing.
  ASSERT_TRUE(until(stranger, [&] { return w.window.findChild<QWidget*>("board-empty") != nullptr; }));
  EXPECT_TRUE(screen->cardOrder().isEmpty());
  EXPECT_EQ(screen->flatRow(q(hanaPlaces[0])), nullptr);
  // Nor can its manager reopen a flat of this one: the row stays finished.
  const HousekeepingRepository repo = stranger.c->read(housekeepingRepositoryProvider);
  // To the stranger the row looks as if it did not exist, so the call ends in RoundRowGone.
  EXPECT_THROW(pobitest::run(repo.reopenFlat(q(omarPlaces[0]))), RoundRowGone);
  // Read through the superuser connection, because the stranger's own view could not show whether
  // the row had changed.
  EXPECT_EQ(progressOf(omarPlaces[0]), "finished");
}

}  // namespace live_board_e2e
