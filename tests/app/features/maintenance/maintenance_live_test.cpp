// Maintenance jobs against the local backend: what each member may read and write, a booking sent
// twice, a handyman working a job through its screen (start, steps, photos lost to a cut network
// and sent again, finish) while his manager's day plan follows it live, the office's moves of a job
// (another day, another handyman, a task instead), a task becoming a job and a job a task through
// the editors, the step template, and the day plan: a handyman's jobs dragged into order, searched,
// folded, given, moved and taken off the day.
#include <gtest/gtest.h>

#include "app/core/ui/behaviour/scroll_place.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/card_folds.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/admin/data/day_confirmations.h"
#include "app/core/widgets/day_list/widgets/eta_chip.h"
#include "app/core/widgets/day_list/widgets/reminder_tags.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/widgets/housekeeping/widgets/board_pieces.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/widgets/housekeeping/widgets/month_pieces.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/maintenance/data/maintenance_repository.h"
#include "app/core/domain/maintenance/logic/job_task_prefill.h"
#include "app/core/widgets/maintenance/widgets/new_job_flow.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/widgets/tasks/task_editor_sheet.h"
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/shift_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/work_moves/data/moved_away.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/orgs/org_members.h"
#include "app/core/media/batch_upload.h"
#include "app/core/media/media_cache.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/motion/swipe_to_remove.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/maintenance/ui/handyman_today_screen.h"
#include "app/features/maintenance/ui/maintenance_calendar_screen.h"
#include "app/features/maintenance/ui/maintenance_day_screen.h"
#include "app/features/maintenance/ui/maintenance_job_screen.h"
#include "app/features/maintenance/ui/maintenance_template_screen.h"
#include "app/features/work_moves/data/work_mover.h"
#include "app/features/work_moves/ui/work_move_actions.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/backend/errors.h"
#include "platform/device/device.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/cuttable_transport.h"
#include "tests/support/member_client.h"
#include "tests/support/screenshots.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>

using namespace app;

namespace maintenance_live {

// Members' ids, keys and addresses come from the test support as std::string while the app's types
// take QString, so nearly every call into a repository passes through here. The bytes are read as
// UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Runs one statement as the database's superuser and commits it, so a session polling afterwards
// sees the change. Only the first column of the first row comes back, as text. "none" stands for
// no row as well as for SQL null, so an update without "returning" also answers "none", while a
// count of nothing answers "0".
std::string sql(const std::string& query) {
  // Row level security does not apply to a PostgreSQL superuser. What this reads is therefore the
  // stored truth, not what some member may see, and the tests can hold it against a member's view.
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::result r = tx.exec(query);
  tx.commit();
  // The empty check stands first because r[0][0] of a result without rows must not be touched. The
  // condition covers both cases before the choice between "none" and the text is made.
  return r.empty() || r[0][0].is_null() ? std::string("none") : std::string(r[0][0].c_str());
}

// Hands back the fixture pictures, as the file dialog would.
class FixturePicker : public pobi::FilePicker {
 public:
  // The list needs at least one file, since pickOne takes the first without a check.
  explicit FixturePicker(QList<pobi::PickedFile> files) : files_(std::move(files)) {}
  // The kind and the filters asked for are ignored, so a test gets the same picture whichever
  // button of the app opened the dialog.
  QCoro::Task<std::optional<pobi::PickedFile>> pickOne(Kind, QStringList) override { co_return files_.first(); }
  QCoro::Task<QList<pobi::PickedFile>> pickMany(Kind) override { co_return files_; }

 private:
  QList<pobi::PickedFile> files_;
};

// One signed-in member with a client, a provider container and a network of his own. Members are
// destroyed in reverse order, so keep this order: the live subscription ends first, then the
// container goes, then the client whose raw pointer the container was given, and the transport
// last.
struct Session {
  std::shared_ptr<pobitest::CuttableTransport> transport = std::make_shared<pobitest::CuttableTransport>();
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;
  pobi::Subscription live;
  // Needs open() first, since the container is null until then. The repository is read from the
  // container at each call, so it works with the rights of the member signed in there.
  MaintenanceRepository repo() const { return c->read(maintenanceRepositoryProvider); }
};

// Googletest builds a new fixture for each test, so every test gets an organisation, a temporary
// folder and preferences of its own. Hugo and Otto are both plain workers in the role; the
// handyman flag is added in SetUp. Mila, Hugo and Otto are references into org, which therefore
// has to be declared before them.
struct MaintenanceDay : ::testing::Test {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker", "worker"});
  const pobitest::TestMember& mila = org.byRole("manager");
  const pobitest::TestMember& hugo = org.byRole("worker");
  // The index 1 picks the second of the two workers, where Hugo is the first.
  const pobitest::TestMember& otto = org.byRole("worker", 1);
  // Taken once from this computer's clock, then used both for the bookings and as the app's idea
  // of today. Queries written with current_date count on the database being on the same date.
  QDate today = QDate::currentDate();
  std::string flat, building;
  QTemporaryDir dir;
  // The path lies inside dir, so dir has to be built earlier and destroyed later than the
  // preferences. All sessions a test opens share this one object.
  pobi::Prefs prefs{dir.path() + "/prefs"};
  // Read while the fixture is being built, before SetUp switches to English, so that TearDown can
  // put back whatever the process had.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  // The wording checked in these tests is English, so the language is set before any screen is
  // built. The seed rows are written in one transaction, and then the device's folders and file
  // dialog are replaced by ones that stay within the temporary folder.
  void SetUp() override {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    // The flag is set in the database here, apart from the handyman argument of open(), which only
    // shapes the profile handed to the app. A session of a handyman needs both to agree.
    tx.exec("update public.profiles set full_name = 'Hugo Hand', is_handyman = true where id = " + tx.quote(hugo.id));
    tx.exec("update public.profiles set full_name = 'Otto Fix', is_handyman = true where id = " + tx.quote(otto.id));
    // exec1 insists on exactly one returned row, so an insert that yields no id stops the setup
    // here and not in a later check.
    flat = std::string(tx.exec1("insert into public.flats (org_id, name, address) values (" + o +
                                ", 'Harbour 2', '2 Quay Street') returning id")[0].c_str());
    // A building is not a flat but an option of kind "building". Jobs point to it through
    // buildingOptionId and leave flatId empty.
    building = std::string(tx.exec1("insert into public.flat_options (org_id, kind, label) values (" + o +
                                    ", 'building', 'Mill Court') returning id")[0].c_str());
    // The organisation's step template. A booking that names no steps of its own gets these two,
    // "Check" before "Fix" by the sort order 10 and 20.
    tx.exec("insert into public.maintenance_checklist_items (org_id, label, sort_order) values (" + o +
            ", 'Check', 10), (" + o + ", 'Fix', 20)");
    tx.commit();
    // What the app stores through the device's folders lands in the temporary folder and goes away
    // with it.
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    QList<pobi::PickedFile> files;
    // A real picture rather than loose bytes, because one test waits until a tile has decoded and
    // shows it. A new QImage holds undefined pixels until it is filled.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    image.save(dir.path() + "/proof.png", "PNG");
    files << pobi::PickedFile{QStringLiteral("proof.png"), dir.path() + "/proof.png"};
    pobi::Device::instance().setFilePicker(std::make_shared<FixturePicker>(files));
  }
  // The device and the language are global and outlive the fixture, so they are put back before
  // the temporary folder they point into is deleted. The sessions are locals of the test body and
  // are already gone by now.
  void TearDown() override {
    AppFeedback::removeOver();
    pobi::Device::instance().setFilePicker(nullptr);
    pobi::Device::instance().setFolders(nullptr);
    AppLocalizations::setCurrent(before);
  }
  // Signs the member in for real and then builds the container around that client. The role and
  // the handyman flag go only into the profile the app sees; what the server allows depends on the
  // account signed in. That is how a test can show a server refusal separately from a button the
  // app merely hides.
  void open(Session& s, const pobitest::TestMember& who, const std::string& orgId, const char* role, bool handyman = false) {
    // The transport is the session's own, so cutting it takes one member off the network while the
    // others stay connected. The login is kept in memory, so no session finds the login of
    // another.
    s.client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), s.transport,
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(s.client->initialize());
    pobitest::run(s.client->auth().signInWithPassword({.email = q(who.email), .password = q(who.password)}));
    // This profile replaces the one the app would load, so it has to repeat what SetUp wrote to
    // the database.
    const Profile me = Profile::fromJson(QJsonObject{{"id", q(who.id)}, {"org_id", q(orgId)}, {"role", role},
                                                     {"full_name", q(who.fullName)}, {"is_handyman", handyman}});
    // Copied out of the fixture so that the lambdas below hold a plain date and not a pointer to
    // the fixture.
    const QDate d0 = today;
    // The overrides give the container this client, the shared preferences, the member and the
    // fixed day. Everything not listed runs as in the app, against the local backend.
    s.c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(s.client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(q(who.id)),
                      profileProvider.overrideWithValue(ProfileValue(me)),
                      orgTodayProvider.overrideWith([d0](pobi::Ref&) {
                        // Hands out the day once at subscription and then stays silent. The app's
                        // day therefore does not change during a test, not even past midnight.
                        return pobi::Stream<QDate>([d0](pobi::StreamHandlers<QDate> h) {
                          h.onData(d0);
                          return pobi::StreamSubscription();
                        });
                      })}});
  }
  // Flushing providers can post Qt events, and handling events can change providers again, so the
  // two alternate for six rounds. Widgets given to deleteLater are deleted explicitly, as
  // processEvents may leave them pending outside a running event loop; a search by object name
  // could otherwise still find a replaced widget.
  static void settle(Session& s) {
    for (int i = 0; i < 6; ++i) {
      s.c->flush();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Polls the condition, settling the given session before each look, for up to ms milliseconds
  // (20 seconds unless told otherwise). Qt events are shared by the whole process, but only this
  // session's providers are flushed, so pass the session whose screen or data should change. The
  // condition runs many times; several tests use that to store the widget they were waiting for.
  static bool until(Session& s, const std::function<bool()>& done, int ms = 20'000) {
    return sheettest::pumpUntil([&] {
      settle(s);
      return done();
    }, ms);
  }
  // Puts the screen into the window's empty base and hands the same pointer back; from then on the
  // window owns it. The scope is set first, so that widgets looking up their providers through the
  // window find this session's. Call it once per window: a widget takes only one layout, so a
  // second screen is added to the existing one.
  template <typename Screen>
  Screen* show(sheettest::Window& w, Session& s, Screen* screen) {
    ProvidersOf::setScope(&w.window, s.c.get());
    auto* layout = new QVBoxLayout(w.base);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    return screen;
  }
  // The column is placed into the query as it stands, so a cast such as "work_date::text" works
  // too. The answer is "none" both when the column is null and when the job no longer exists.
  std::string job(const QString& id, const char* column) {
    return sql("select " + std::string(column) + " from public.maintenance_jobs where id = '" + id.toStdString() + "'");
  }
  // A booking for today at Harbour 2 with a new id at each call. Without steps the checklist stays
  // unset, which asks for the organisation's template; a given list is used instead of it. Tests
  // change the returned value for other places, days or nobody.
  NewJob booking(const pobitest::TestMember& who, std::optional<QStringList> steps = std::nullopt) {
    return {.id = newJobId(), .day = today, .handymanId = q(who.id), .flatId = q(flat), .note = QStringLiteral("Tap leaks"),
            .checklist = steps};
  }
  // Without braces and in lower case, which is how PostgreSQL prints a uuid, so ids can be
  // compared as plain text with what sql() returns.
  static QString newJobId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
};

// Goes through the repository alone, without a screen. Each right is tried from four sides: the
// manager, the job's handyman, another handyman and a manager of another organisation. What a
// refused call left behind is read back past the rights.
TEST_F(MaintenanceDay, EachMemberReadsAndWritesOnlyWhatIsTheirs) {
  Session manager, handyman, other, stranger;
  open(manager, mila, org.id, "manager");
  open(handyman, hugo, org.id, "worker", true);
  open(other, otto, org.id, "worker", true);

  // Booked twice with the same id: one job, with the template's steps.
  NewJob first = booking(hugo);
  // The id is made by the client and travels with the booking. Sending the same booking again
  // therefore finds the first job instead of adding a second, which is what makes a repeat after a
  // lost answer harmless.
  const MaintenanceJob made = pobitest::run(manager.repo().assign(first));
  EXPECT_EQ(pobitest::run(manager.repo().assign(first)).id, made.id);
  EXPECT_EQ(sql("select count(*) from public.maintenance_jobs where org_id = '" + org.id + "'"), "1");
  ASSERT_EQ(made.steps.size(), 2);
  EXPECT_EQ(made.steps[0].label, "Check");
  EXPECT_EQ(made.assignedBy, q(mila.id));
  // Its one given step replaces the two of the template. The flat is cleared and the building set,
  // so the place's name has to come from the option, "Mill Court".
  NewJob building_ = booking(otto, QStringList{"Oil the hinges"});
  building_.flatId.reset();
  building_.buildingOptionId = q(building);
  const MaintenanceJob ottos = pobitest::run(manager.repo().assign(building_));
  EXPECT_EQ(ottos.steps.size(), 1);
  EXPECT_EQ(ottos.placeName(AppLocalizations::of()), "Mill Court");

  // A handyman sees his own jobs only; a manager of another organisation sees none.
  EXPECT_EQ(pobitest::run(handyman.repo().jobsOn(today)).size(), 1);
  EXPECT_EQ(pobitest::run(other.repo().jobsOn(today)).first().id, ottos.id);
  EXPECT_EQ(pobitest::run(manager.repo().jobsOn(today)).size(), 2);
  // The server's count of the day agrees with the list, for whoever asks.
  EXPECT_EQ(pobitest::run(manager.repo().jobCountOn(today)), 2);
  // The same question as the manager's, answered with 1 instead of 2: the count follows the
  // asker's rights just as the list does.
  EXPECT_EQ(pobitest::run(handyman.repo().jobCountOn(today)), 1);
  EXPECT_EQ(pobitest::run(manager.repo().jobCountOn(today.addDays(1))), 0);
  const auto elsewhere = pobitest::makeOrg({"manager"});
  open(stranger, elsewhere.byRole("manager"), elsewhere.id, "manager");
  EXPECT_TRUE(pobitest::run(stranger.repo().jobsOn(today)).isEmpty());
  EXPECT_EQ(pobitest::run(stranger.repo().jobCountOn(today)), 0);
  // Reading a foreign job by its id fails outright, whereas the list and the count above answer
  // with nothing. The kind of error is left open here.
  EXPECT_ANY_THROW(pobitest::run(stranger.repo().job(made.id)));

  // The handyman changes progress and steps of his own job, nothing the office decides, and
  // nothing of another's job.
  EXPECT_EQ(pobitest::refusalCode([&] { pobitest::run(handyman.repo().updateJob(made.id, {.note = QStringLiteral("mine")})); }), "42501");
  // Otto's attempt on Hugo's job raises no error; an exception here would end the test. The write
  // simply reaches no row, so the proof is the progress read back from the database.
  pobitest::run(other.repo().setProgress(made.id, JobProgress::inProgress));
  EXPECT_EQ(job(made.id, "progress"), "not_started");
  // 42501 is PostgreSQL's code for insufficient privilege. Giving jobs away and nudging are
  // refused with it even when the handyman asks about his own jobs.
  EXPECT_EQ(pobitest::refusalCode([&] { pobitest::run(handyman.repo().reassignJobs(today, q(hugo.id), q(otto.id))); }), "42501");
  EXPECT_EQ(pobitest::refusalCode([&] { pobitest::run(handyman.repo().nudgeJobs({made.id})); }), "42501");

  // Moves: the day's unfinished jobs go to another handyman and back.
  EXPECT_EQ(pobitest::run(manager.repo().reassignJobs(today, q(hugo.id), q(otto.id))), 1);
  // Two this time: Hugo's job that has just come over, and the building job Otto had from the
  // start. Both now belong to Hugo, which is why the next step has to hand the building job back.
  EXPECT_EQ(pobitest::run(manager.repo().reassignJobs(today, q(otto.id), q(hugo.id))), 2);
  // One update changes the handyman and the day together: the building job returns to Otto and
  // moves to tomorrow.
  pobitest::run(manager.repo().updateJob(ottos.id, {.handymanId = std::optional<QString>(q(otto.id)), .workDate = today.addDays(1)}));
  EXPECT_EQ(job(ottos.id, "work_date::text"), today.addDays(1).toString(Qt::ISODate).toStdString());

  // A nudge once an hour.
  EXPECT_EQ(pobitest::run(manager.repo().nudgeJobs({made.id})), (std::pair{1, 0}));
  // The pair counts the jobs nudged and those held back. The first call gives 1 and 0, and the
  // repeat straight after it gives 0 and 1.
  EXPECT_EQ(pobitest::run(manager.repo().nudgeJobs({made.id})), (std::pair{0, 1}));

  // Removing a job takes its steps and photo rows with it.
  pobitest::run(manager.repo().addPhoto(QByteArray("jpegbytes"), QStringLiteral("brief.jpg"), PhotoFiling::brief, ottos.id,
                                        QStringLiteral("image/jpeg"), q(org.id), TaskAttachmentSource::upload, std::nullopt));
  // The job has one step and one photo at this point, so the two zero counts that follow show rows
  // going away and not tables that were empty anyway.
  pobitest::run(manager.repo().removeJob(ottos.id));
  EXPECT_EQ(sql("select count(*) from public.maintenance_job_checklist_items where job_id = '" + ottos.id.toStdString() + "'"), "0");
  EXPECT_EQ(sql("select count(*) from public.maintenance_job_photos where job_id = '" + ottos.id.toStdString() + "'"), "0");
}

// Two sessions run side by side: the handyman acts on his screen and the manager only watches.
// Nothing refreshes the manager's plan by hand, so each change of its status must have come
// through the live feed.
TEST_F(MaintenanceDay, AHandymanWorksAJobThroughWithPhotosWhileTheManagerFollowsLive) {
  Session manager, handyman;
  open(manager, mila, org.id, "manager");
  open(handyman, hugo, org.id, "worker", true);
  NewJob b = booking(hugo, QStringList{"Turn off the water", "Replace the washer"});
  // With this set the screen must refuse to finish until a proof photo is stored, even with all
  // steps done. The part with the cut network depends on it.
  b.photoRequired = true;
  b.permissionGranted = true;
  const MaintenanceJob made = pobitest::run(manager.repo().assign(b));

  // The manager's day plan, following the organisation's live feed.
  manager.live = manager.c->listen(orgLiveWatchdogProvider, [] {});
  sheettest::Window planWindow(1280, 800);
  auto* plan = show(planWindow, manager, new MaintenanceDayScreen(*manager.c));
  // A finished job shows a tick in place of its status text, so the tick is looked for first. The
  // widgets are searched anew at each call because the plan may rebuild them; an empty string
  // means neither is there yet.
  auto status = [&]() -> QString {
    if (planWindow.window.findChild<QWidget*>(QStringLiteral("day-tick-") + made.id)) return QStringLiteral("Finished");
    auto* text = planWindow.window.findChild<StyledText*>(QStringLiteral("day-status-") + made.id);
    return text ? text->text() : QString();
  };
  // The plan has to show the first state before the handyman starts. Otherwise a later "In
  // progress" could come from a first load and say nothing about the live feed.
  ASSERT_TRUE(until(manager, [&] { return status() == "Not started"; }));
  (void)plan;

  // The handyman, clocked in, opens the job from his day.
  auto clockingIn = handyman.c->read(shiftRepositoryProvider)->clockIn(std::nullopt, true, q(org.id), std::nullopt, q(hugo.id));
  // The task is held in a variable and so has to be moved into run. It gets 30 seconds.
  pobitest::run(std::move(clockingIn), 30'000);
  sheettest::Window w(390, 844);
  auto* day = show(w, handyman, new HandymanTodayScreen(*handyman.c));
  ASSERT_TRUE(until(handyman, [&] { return day->card(made.id) != nullptr; }));
  // The job stands in a window of its own while the day stays open in the other, both on the same
  // container.
  sheettest::Window jobWindow(390, 844);
  auto* screen = show(jobWindow, handyman, new MaintenanceJobScreen(*handyman.c, made.id));
  ASSERT_TRUE(until(handyman, [&] { return screen->job().has_value(); }));
  ASSERT_TRUE(screen->findChild<QWidget*>("job-start"));

  // Returns before the server has answered, so the outcome is awaited in the database and then in
  // the manager's plan.
  screen->start();
  ASSERT_TRUE(until(handyman, [&] { return job(made.id, "progress") == "in_progress"; }));
  EXPECT_EQ(job(made.id, "started_by"), hugo.id);
  // Waits with the manager's session, as his container is the one that has to take in the change.
  ASSERT_TRUE(until(manager, [&] { return status() == "In progress"; }, 20'000));

  // Steps: ticked at once, stamped by the server.
  for (const JobChecklistItem& s : made.steps) screen->setStepStatus(s.id, ChecklistStatus::done);
  ASSERT_TRUE(until(handyman, [&] { return screen->job() && screen->job()->pendingCount() == 0; }));
  EXPECT_EQ(sql("select count(*) from public.maintenance_job_checklist_items where ticked_by = '" + hugo.id + "'"), "2");
  // Without a proof photo the job cannot be finished yet.
  ASSERT_TRUE(until(handyman, [&] { return screen->findChild<QWidget*>("job-tray-hint") != nullptr; }));

  // A photo taken with the network cut waits as a failed tile, then lands when sent again.
  const QString target = jobUploadTarget(made.id, PhotoFiling::proof);
  // Cut before the picture is chosen, so that the very first attempt to send it fails.
  handyman.transport->cut = true;
  screen->addPhotos(PhotoFiling::proof);
  // The camera and library sheet: this build has no camera, so the photo comes from the computer.
  ASSERT_TRUE(until(handyman, [&] { return jobWindow.window.findChild<QWidget*>("photo-library") != nullptr; }));
  // Ends the sheet's opening motion first, so that the tap meets the button where it finally
  // stands.
  sheettest::finishMotion(jobWindow.nav);
  sheettest::tap(jobWindow.window.findChild<QWidget*>("photo-library"));
  // A failed upload is not dropped: it stays in the list of this job and filing with its error
  // set. Waiting for the error matters, since an upload still on its way also makes a list of one.
  ASSERT_TRUE(until(handyman, [&] {
    const QList<PendingUpload> parked = handyman.c->read(pendingUploadsProvider(target));
    return parked.size() == 1 && parked.first().error;
  }));
  // The failed attempt must not leave a row without a picture behind.
  EXPECT_EQ(sql("select count(*) from public.maintenance_job_photos where job_id = '" + made.id.toStdString() + "'"), "0");
  handyman.transport->cut = false;
  // As the failed tile's retry does: the entry goes, a fresh upload of the same photo starts.
  const PendingUpload failed = handyman.c->read(pendingUploadsProvider(target)).first();
  // Takes the failed entry out of the list. The entry was copied beforehand, so its retry can
  // still be called. If it stayed in, the list could not become empty and the wait below would run
  // out.
  handyman.c->notifier(pendingUploadsProvider(target)).landed(failed.id);
  failed.retry();
  // An upload that has landed leaves the list, so empty means the photo is stored.
  ASSERT_TRUE(until(handyman, [&] { return handyman.c->read(pendingUploadsProvider(target)).isEmpty(); }, 30'000));
  EXPECT_EQ(sql("select source || '/' || uploaded_by from public.maintenance_job_photos where job_id = '" +
                made.id.toStdString() + "'"), "proof_asked/" + hugo.id);
  // The steps were done long before; the stored proof photo is what makes finishing possible now.
  ASSERT_TRUE(until(handyman, [&] { return screen->job() && screen->job()->canFinish(); }));
  pobitest::saveScreenshot(screen, QStringLiteral("maintenance-job-working-390x844-en"));

  screen->finish();
  ASSERT_TRUE(until(handyman, [&] { return job(made.id, "progress") == "finished"; }));
  EXPECT_EQ(job(made.id, "finished_by"), hugo.id);
  // The status turns to "Finished" through the tick, since the text it showed before is gone.
  ASSERT_TRUE(until(manager, [&] { return status() == "Finished"; }, 20'000));

  // The clock-out guard now knows of no unfinished job of his.
  const QStringList left = pobitest::run(ClockDoorHooks::instance().unfinishedJobs(*handyman.c, today));
  // Asked through the same hook the clock-out uses, with the handyman's container. His one job is
  // finished, so no name is left to warn about.
  EXPECT_TRUE(left.isEmpty());

  // The builder runs for each variant, so every shot gets a new screen. It stands in no window of
  // show(), hence the scope is set on the screen itself, and settling gives it a first round of
  // answers before it is handed over.
  pobitest::shootVariants(QStringLiteral("maintenance-job"), [&](const pobitest::ShotVariant&) {
    auto* shot = new MaintenanceJobScreen(*manager.c, made.id);
    ProvidersOf::setScope(shot, manager.c.get());
    settle(manager);
    return shot;
  });
  pobitest::shootVariants(QStringLiteral("maintenance-day"), [&](const pobitest::ShotVariant&) {
    auto* shot = new MaintenanceDayScreen(*manager.c);
    ProvidersOf::setScope(shot, manager.c.get());
    settle(manager);
    return shot;
  });
  // Deletes the job screen before its window. Qt takes a deleted child out of its parent, so the
  // window does not delete it a second time.
  delete screen;
}

// A step ticked low on a long job keeps its row under the pointer while the screen rebuilds around
// the stamped step, so the next tick lands on the next step.
TEST_F(MaintenanceDay, AProofPhotoShowsOnTheJobWhileItIsStillUnderWay) {
  Session handyman;
  open(handyman, hugo, org.id, "worker", true);
  Session manager;
  open(manager, mila, org.id, "manager");
  const MaintenanceJob made = pobitest::run(manager.repo().assign(booking(hugo)));
  // The state is written straight into the row, so the job is under way before any screen has
  // looked at it and nothing about it needs to change later.
  sql("update public.maintenance_jobs set progress = 'in_progress', started_at = now(), started_by = '" + hugo.id +
      "' where id = '" + made.id.toStdString() + "'");
  // The fixture's own PNG. It has to be a real picture, because the test ends when a tile shows
  // it.
  QFile proof(dir.path() + "/proof.png");
  ASSERT_TRUE(proof.open(QIODevice::ReadOnly));
  // Sent through the repository and not through the screen, so no upload is pending and the job's
  // screen meets a photo that is already stored. No thumbnail is supplied with it.
  pobitest::run(handyman.repo().addPhoto(proof.readAll(), QStringLiteral("proof.png"), PhotoFiling::proof, made.id,
                                         QStringLiteral("image/png"), q(org.id), TaskAttachmentSource::camera,
                                         std::nullopt),
                20'000);
  // Opened where the app holds no copy of it (another computer, or after a restart).
  pobitest::run(MediaCache::clear());
  sheettest::Window w(390, 844);
  auto* screen = show(w, handyman, new MaintenanceJobScreen(*handyman.c, made.id));
  // True only when there is exactly one tile and it has drawn its picture. A tile that is still
  // loading, or a second one for the same photo, keeps the wait going.
  const auto filled = [&] {
    const QList<StampedMediaTile*> tiles = screen->findChildren<StampedMediaTile*>();
    return tiles.size() == 1 && tiles.first()->thumb()->showsPicture();
  };
  // Nothing of the job changes meanwhile: the tile fills by itself.
  ASSERT_TRUE(until(handyman, filled));
  // The job did not change state on the way, so no rebuild caused by progress can have filled the
  // tile.
  EXPECT_EQ(job(made.id, "progress"), "in_progress");
  pobitest::saveScreenshot(screen->findChildren<StampedMediaTile*>().first()->parentWidget(),
                           QStringLiteral("maintenance-job-proof-strip-390x844-en"));
}

// The position of a row is measured in the scroll area's viewport before the tick and again after
// the server's stamp has come back. Equal numbers mean the rebuild did not move the list under the
// finger.
TEST_F(MaintenanceDay, ATickedStepKeepsItsRowUnderThePointer) {
  // Installed before the screen is built, since keeping the place is what this test is about.
  ScrollPlace::install();
  Session handyman;
  open(handyman, hugo, org.id, "worker", true);
  QStringList steps;
  // Fourteen steps make the page longer than an 844 pixel window, so there is something to scroll.
  for (int i = 0; i < 14; ++i) steps << QStringLiteral("Step %1").arg(i + 1);
  Session manager;
  open(manager, mila, org.id, "manager");
  const MaintenanceJob made = pobitest::run(manager.repo().assign(booking(hugo, steps)));
  auto clockingIn = handyman.c->read(shiftRepositoryProvider)->clockIn(std::nullopt, true, q(org.id), std::nullopt, q(hugo.id));
  pobitest::run(std::move(clockingIn), 30'000);
  sheettest::Window w(390, 844);
  auto* screen = show(w, handyman, new MaintenanceJobScreen(*handyman.c, made.id));
  ASSERT_TRUE(until(handyman, [&] { return screen->job().has_value(); }));
  screen->start();
  // Waits for the database and for the screen's own copy of the job. The first may be ahead of the
  // second, and the measuring must not begin while that rebuild is still to come.
  ASSERT_TRUE(until(handyman, [&] { return job(made.id, "progress") == "in_progress" && screen->job() &&
                                            screen->job()->progress == JobProgress::inProgress; }));
  auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("job-scroll"));
  ASSERT_TRUE(scroll);
  // The eleventh step, low enough to need scrolling and not the last. Its id stays the same when
  // the row's widget is rebuilt.
  const QString id = made.steps.value(10).id;
  // Searched at each use, because ticking rebuilds the rows and a kept pointer could refer to a
  // deleted one.
  auto row = [&] { return screen->findChild<QWidget*>(QStringLiteral("job-step-") + id); };
  ASSERT_TRUE(row());
  QScrollBar* bar = scroll->verticalScrollBar();
  // Puts the top of the row 200 pixels above the lower edge of the view. With the row at 1400 and
  // a view 700 high the bar goes to 1400 - 700 + 200 = 900, which shows the row at 500. The bar
  // clamps values outside its range.
  bar->setValue(row()->mapTo(scroll->widget(), QPoint()).y() - scroll->viewport()->height() + 200);
  settle(handyman);
  // At the top of the page a jump back to the start would go unnoticed, so the list must really
  // have been scrolled.
  ASSERT_GT(bar->value(), 0);
  // Answers still arriving (names, the day's other reads) may move the rows: the place is taken once
  // the row stands still, as the finger would find it.
  int before = row()->mapTo(scroll->viewport(), QPoint()).y();
  // Compares the row's place with the one at the look before and stops once two in a row agree.
  // The variable then holds the resting place, which is the number the end of the test compares
  // with.
  ASSERT_TRUE(until(handyman, [&] {
    const int now = row()->mapTo(scroll->viewport(), QPoint()).y();
    const bool still = now == before;
    before = now;
    return still;
  }));
  sheettest::tap(row()->findChild<QWidget*>(QStringLiteral("done-") + id));
  // Waits for the server's stamp, since the rebuild that could shift the list comes with it and
  // not with the tick itself.
  ASSERT_TRUE(until(handyman, [&] {
    return sql("select ticked_by from public.maintenance_job_checklist_items where id = '" + id.toStdString() + "'") == hugo.id;
  }));
  // 14 steps less the ticked one leave 13 pending in the screen's copy.
  ASSERT_TRUE(until(handyman, [&] { return screen->job() && screen->job()->pendingCount() == 13; }));
  ASSERT_TRUE(row());
  EXPECT_EQ(row()->mapTo(scroll->viewport(), QPoint()).y(), before);
}

// Tries the handyman's refusals first, while the job is untouched, then the whole move by the
// manager, and last a move whose job was started in between. The move works in two halves: the
// task is created first, then the mover carries the files over and removes the job.
TEST_F(MaintenanceDay, TheOfficeMovesAJobToATaskAndAHandymanCannot) {
  Session manager, handyman;
  open(manager, mila, org.id, "manager");
  open(handyman, hugo, org.id, "worker", true);
  const MaintenanceJob made = pobitest::run(manager.repo().assign(booking(hugo, QStringList{"Look", "Fix"})));
  pobitest::run(manager.repo().addPhoto(QByteArray("jpegbytes"), QStringLiteral("brief.jpg"), PhotoFiling::brief, made.id,
                                        QStringLiteral("image/jpeg"), q(org.id), TaskAttachmentSource::upload, std::nullopt));
  // Read again because the job returned by the booking was made before the photo. The mover works
  // from the job it is given, so the photo has to be in it.
  const MaintenanceJob withPhoto = pobitest::run(manager.repo().job(made.id));
  ASSERT_EQ(withPhoto.photos.size(), 1);

  // The handyman can neither move, give away nor delete his job; its photo stays stored.
  EXPECT_EQ(pobitest::refusalCode([&] { pobitest::run(handyman.repo().updateJob(made.id, {.workDate = today.addDays(1)})); }), "42501");
  EXPECT_EQ(pobitest::refusalCode([&] {
              pobitest::run(handyman.repo().updateJob(made.id, {.handymanId = std::optional<QString>(q(otto.id))}));
            }), "42501");
  // Unlike the two changes above, a refused removal is reported with an exception of its own and
  // not with 42501.
  EXPECT_THROW(pobitest::run(handyman.repo().removeJob(made.id)), JobNotRemoved);
  EXPECT_EQ(job(made.id, "work_date::text"), today.toString(Qt::ISODate).toStdString());
  // A refused removal must leave the photo's file in storage too, not only the row.
  EXPECT_EQ(sql("select count(*) from storage.objects where name = '" + withPhoto.photos[0].storagePath.toStdString() + "'"), "1");

  // The office's move to a task: the task gets the steps and the photo, the job goes.
  const auto tasks = manager.c->read(taskRepositoryProvider);
  // The prefill turns the job into the contents of a task; creating it is a separate step. Until
  // the mover has finished, the job and the new task both exist.
  const TaskPrefill prefill = taskPrefillFromJob(AppLocalizations::of(), withPhoto);
  const Task task = pobitest::run(tasks->create(newTaskOf(prefill, q(mila.id))));
  const WorkMover mover = manager.c->read(workMoverProvider);
  EXPECT_EQ(pobitest::run(mover.finishJobToTask(withPhoto, q(mila.id), task)), MoveOutcome::moved);
  EXPECT_EQ(sql("select count(*) from public.maintenance_jobs where id = '" + made.id.toStdString() + "'"), "0");
  EXPECT_EQ(sql("select count(*) from public.task_attachments where task_id = '" + task.id.toStdString() + "'"), "1");
  // A task's steps are tasks themselves, tied to it by parent_task_id. Joining the titles by sort
  // order checks in one go that both came over and kept their order.
  EXPECT_EQ(sql("select string_agg(title, ',' order by sort_order) from public.tasks where parent_task_id = '" +
                task.id.toStdString() + "'"), "Look,Fix");
  EXPECT_EQ(sql("select count(*) from public.task_assignees where task_id = '" + task.id.toStdString() +
                "' and profile_id = '" + hugo.id + "'"), "1");

  // A job started meanwhile stays; the new task goes again.
  const MaintenanceJob second = pobitest::run(manager.repo().assign(booking(hugo)));
  // Made from the job as it was before the start below. The mover is then given this outdated copy
  // on purpose and has to notice that the stored job differs.
  const Task again = pobitest::run(tasks->create(newTaskOf(taskPrefillFromJob(AppLocalizations::of(), second), q(mila.id))));
  sql("update public.maintenance_jobs set progress = 'in_progress', started_at = now() where id = '" + second.id.toStdString() + "'");
  // The undo runs in the direction of the original: the started job stays as it is and the task
  // created for the move is removed.
  EXPECT_THROW(pobitest::run(mover.finishJobToTask(second, q(mila.id), again)), MoveOriginalChanged);
  EXPECT_EQ(job(second.id, "progress"), "in_progress");
  EXPECT_EQ(sql("select count(*) from public.tasks where id = '" + again.id.toStdString() + "'"), "0");
  // A pause and its resume leave one closed pause row of the job.
  pobitest::run(handyman.repo().setJobPaused(second.id, true));
  pobitest::run(handyman.repo().setJobPaused(second.id, false));
  // count(*) counts the pauses and count(resumed_at) only those with an end, so "1/1" is one pause
  // that is closed. The worker's id is wrapped in min() because it stands beside aggregates.
  EXPECT_EQ(sql("select count(*) || '/' || count(resumed_at) || '/' || min(worker_id::text) from public.work_pauses "
                "where maintenance_job_id = '" + second.id.toStdString() + "'"), "1/1/" + hugo.id);
}

// Drives the office's whole path through its sheets: the question about the document, the booking
// flow, the copying of the files. Afterwards the rows and the stored files are counted on both
// sides.
TEST_F(MaintenanceDay, ATaskWithPhotosAndADocumentBecomesAJobWithoutTheDocument) {
  Session manager;
  open(manager, mila, org.id, "manager");
  const auto tasks = manager.c->read(taskRepositoryProvider);
  // Two assignees, of whom only Hugo is a handyman, and a single place. This leaves the flow
  // nothing to ask about who and where.
  const Task task = pobitest::run(tasks->create({.assigneeIds = {q(hugo.id), q(mila.id)},
                                                 .description = QStringLiteral("Under the sink"),
                                                 .id = newJobId(),
                                                 .photoRequired = true,
                                                 .places = {FlatPlace{q(flat)}},
                                                 .stepTitles = {"Look", "Fix"},
                                                 .title = QStringLiteral("Tap leaks")}));
  // Given with the JPEG alone, so that a photo with a thumbnail and a video without one both go
  // through the move.
  const QByteArray thumb("thumbbytes");
  pobitest::run(tasks->addAttachment(QByteArray("jpegbytes"), "sink.jpg", "image/jpeg", q(org.id), TaskAttachmentSource::camera,
                                     task.id, thumb, q(mila.id)));
  pobitest::run(tasks->addAttachment(QByteArray("movbytes"), "drip.MOV", "video/quicktime", q(org.id),
                                     TaskAttachmentSource::upload, task.id, std::nullopt, q(mila.id)));
  pobitest::run(tasks->addAttachment(QByteArray("%PDF-1.4"), "plan.pdf", "application/pdf", q(org.id),
                                     TaskAttachmentSource::upload, task.id, std::nullopt, q(mila.id)));

  // The office asks for the move from a page; the one document is asked about first.
  sheettest::Window w(390, 844);
  auto* page = show(w, manager, new QWidget);
  // Collects what the move reports about being busy. The list has to outlive the move, as the
  // callback holds a reference to it.
  QList<bool> busy;
  // Starts the move without waiting for its end, because it stops at sheets the test has to
  // answer. The result is read from the returned watcher once that says done.
  auto moved = sheettest::watchTask(moveTaskToMaintenance(page, *manager.c, task, [&busy](bool on) { busy << on; }));
  QWidget* yes = nullptr;
  // Assigns inside the condition, so the button that ended the wait is the one tapped below.
  ASSERT_TRUE(until(manager, [&] { return (yes = w.window.findChild<QWidget*>("sheet-confirm-yes")) != nullptr; }));
  sheettest::finishMotion(w.nav);
  sheettest::tap(yes);

  // One place and one handyman among the assignees: the flow opens on the details.
  NewJobDetailsSheet* details = nullptr;
  ASSERT_TRUE(until(manager, [&] { return (details = w.window.findChild<NewJobDetailsSheet*>()) != nullptr; }));
  // The task's title and description become the job's note, one under the other, as a job has no
  // title of its own here.
  EXPECT_EQ(details->details().note, "Tap leaks\nUnder the sink");
  EXPECT_TRUE(details->details().photoRequired);
  details->assign();
  ASSERT_TRUE(until(manager, [&] { return moved->done; }, 30'000));
  EXPECT_EQ(moved->value, true);
  // Switched on once and off once over the whole move, so a page showing it does not flicker or
  // stay blocked.
  EXPECT_EQ(busy, (QList<bool>{true, false}));

  // The task and its files are gone; the job has its steps, the handyman and both media as brief photos.
  EXPECT_EQ(sql("select count(*) from public.tasks where id = '" + task.id.toStdString() + "'"), "0");
  // The paths of a task's files contain its id, so the search finds a file left behind under it
  // whatever its name.
  EXPECT_EQ(sql("select count(*) from storage.objects where bucket_id = 'task-attachments' and name like '%" +
                task.id.toStdString() + "%'"), "0");
  // The flat was made for this test alone, so the job on it can only be the one the move has
  // booked.
  const std::string jobId = sql("select id from public.maintenance_jobs where flat_id = '" + flat + "'");
  ASSERT_NE(jobId, "none");
  EXPECT_EQ(sql("select handyman_id from public.maintenance_jobs where id = '" + jobId + "'"), hugo.id);
  EXPECT_EQ(sql("select string_agg(label, ',' order by sort_order) from public.maintenance_job_checklist_items "
                "where job_id = '" + jobId + "'"), "Look,Fix");
  // One entry per photo: file name, source, origin, and whether there is a thumbnail. The origin
  // tells the camera picture from the uploaded video, and the PDF is missing because documents do
  // not come along.
  EXPECT_EQ(sql("select string_agg(file_name || '/' || source || '/' || origin || '/' || (thumb_path is not null), ',' "
                "order by file_name) from public.maintenance_job_photos where job_id = '" + jobId + "'"),
            "drip.MOV/brief/upload/false,sink.jpg/brief/camera/true");
  // Two media files and one thumbnail make three. The video's thumb_path is null and matches no
  // object.
  EXPECT_EQ(sql("select count(*) from storage.objects o join public.maintenance_job_photos p on o.name in "
                "(p.storage_path, p.thumb_path) where o.bucket_id = 'maintenance-photos' and p.job_id = '" + jobId + "'"),
            "3");
  EXPECT_TRUE(manager.c->read(movedAwayProvider).contains(task.id));
}

// Both cases call the second half of the move directly, with a job already booked. They end alike:
// the new job is taken away and the task stays, so a failed move loses nothing and leaves no
// double.
TEST_F(MaintenanceDay, AMoveOfATaskChangedMeanwhileOrWhoseFilesFailTakesTheNewJobAway) {
  Session manager;
  open(manager, mila, org.id, "manager");
  const auto tasks = manager.c->read(taskRepositoryProvider);
  const WorkMover mover = manager.c->read(workMoverProvider);
  auto newTask = [&] {
    return pobitest::run(tasks->create({.assigneeIds = {q(hugo.id)}, .id = newJobId(), .places = {FlatPlace{q(flat)}},
                                        .title = QStringLiteral("Door sticks")}));
  };
  // The table name is placed into the query as it stands; the callers below pass fixed names.
  auto count = [](const char* table, const QString& id) {
    return sql(std::string("select count(*) from public.") + table + " where id = '" + id.toStdString() + "'");
  };

  // Finished while the job was being booked: the task stays, the job goes.
  const Task done = newTask();
  const MaintenanceJob first = pobitest::run(manager.repo().assign(booking(hugo)));
  // The change goes past the copy held in the test, so the mover is handed a task that still looks
  // open.
  sql("update public.tasks set status = 'done' where id = '" + done.id.toStdString() + "'");
  EXPECT_THROW(pobitest::run(mover.finishTaskToJob(first, {}, done)), MoveOriginalChanged);
  EXPECT_EQ(count("maintenance_jobs", first.id), "0");
  EXPECT_EQ(count("tasks", done.id), "1");

  // A file that cannot be copied: nothing moves, the job goes.
  const Task openTask = newTask();
  const MaintenanceJob second = pobitest::run(manager.repo().assign(booking(hugo)));
  // Describes a file that was never uploaded. Its path lies in the task's own folder, but no
  // object stands behind it, so copying has to fail.
  TaskAttachment missing;
  missing.storagePath = q(org.id) + "/" + openTask.id + "/gone.jpg";
  missing.fileName = "gone.jpg";
  missing.mimeType = "image/jpeg";
  EXPECT_THROW(pobitest::run(mover.finishTaskToJob(second, {missing}, openTask)), MovePhotosFailed);
  EXPECT_EQ(count("maintenance_jobs", second.id), "0");
  EXPECT_EQ(count("tasks", openTask.id), "1");
}

// The counterpart of the move above, through the task editor. Saving the editor is only the middle
// of it: the photo still has to be copied and the job removed, so the test waits for the move and
// not for the save.
TEST_F(MaintenanceDay, AJobBecomesATaskThroughTheTaskEditor) {
  Session manager;
  open(manager, mila, org.id, "manager");
  const MaintenanceJob made = pobitest::run(manager.repo().assign(booking(hugo, QStringList{"Look", "Fix"})));
  pobitest::run(manager.repo().addPhoto(QByteArray("jpegbytes"), QStringLiteral("brief.jpg"), PhotoFiling::brief, made.id,
                                        QStringLiteral("image/jpeg"), q(org.id), TaskAttachmentSource::upload, std::nullopt));
  // Read again for the photo added after the booking. The name hides the fixture's job() helper
  // within this test, which is why the checks below write their queries out.
  const MaintenanceJob job = pobitest::run(manager.repo().job(made.id));

  sheettest::Window w(390, 844);
  auto* page = show(w, manager, new QWidget);
  QList<bool> busy;
  auto moved = sheettest::watchTask(moveJobToTasks(page, *manager.c, job, [&busy](bool on) { busy << on; }));
  TaskEditorSheet* editor = nullptr;
  ASSERT_TRUE(until(manager, [&] { return (editor = w.window.findChild<TaskEditorSheet*>()) != nullptr; }));
  EXPECT_EQ(editor->title(), "Maintenance — Harbour 2");
  EXPECT_EQ(editor->assignees(), QStringList{q(hugo.id)});
  // A task handed over to a move is a one-off.
  EXPECT_FALSE(editor->findChild<QWidget*>("repeat-repeats"));
  // Starts the save without blocking, since the move that opened the editor has to go on in the
  // same event loop.
  sheettest::watchVoid(editor->save());
  ASSERT_TRUE(until(manager, [&] { return moved->done; }, 30'000));
  EXPECT_EQ(moved->value, true);
  EXPECT_EQ(busy, (QList<bool>{true, false}));

  EXPECT_EQ(sql("select count(*) from public.maintenance_jobs where id = '" + made.id.toStdString() + "'"), "0");
  // The null parent leaves out the steps, which are tasks in the same table.
  const std::string taskId = sql("select id from public.tasks where title = 'Maintenance — Harbour 2' and parent_task_id is null");
  ASSERT_NE(taskId, "none");
  EXPECT_EQ(sql("select string_agg(title, ',' order by sort_order) from public.tasks where parent_task_id = '" + taskId + "'"),
            "Look,Fix");
  EXPECT_EQ(sql("select string_agg(file_name, ',') from public.task_attachments where task_id = '" + taskId + "'"),
            "brief.jpg");
  EXPECT_TRUE(manager.c->read(movedAwayProvider).contains(made.id));
}

// Covers what a job's place adds to it: arrival and reminders on the handyman's card, the office's
// menu, and the task made from a note. A flat's job and a building's job stand side by side, so
// each thing shown for the one can be checked as absent or worded differently for the other.
TEST_F(MaintenanceDay, TheHandymansCardShowsTheArrivalAndRemindersAndTheOfficeMakesATaskOfFindings) {
  Session manager, handyman;
  open(manager, mila, org.id, "manager");
  open(handyman, hugo, org.id, "worker", true);
  const MaintenanceJob flatJob = pobitest::run(manager.repo().assign(booking(hugo, QStringList{"Look"})));
  NewJob b = booking(hugo);
  b.flatId.reset();
  b.buildingOptionId = q(building);
  const MaintenanceJob buildingJob = pobitest::run(manager.repo().assign(b));
  // The day's facts hang on the flat and the date, not on the job. The job at the building has no
  // flat and therefore nothing to find here.
  sql("insert into public.flat_day_status (org_id, flat_id, work_date, eta, late_checkout) values ('" + org.id + "', '" +
      flat + "', '" + today.toString(Qt::ISODate).toStdString() + "', '14:30', true)");

  // The flat's job shows its guests' arrival and the reminder; the
  // building's job shows neither.
  sheettest::Window w(390, 844);
  auto* day = show(w, handyman, new HandymanTodayScreen(*handyman.c));
  // Looked up at each use, because a refresh may replace the card.
  auto flatCard = [&] { return day->card(flatJob.id); };
  ASSERT_TRUE(until(handyman, [&] { return flatCard() && flatCard()->findChild<EtaChip*>(); }));
  EXPECT_EQ(flatCard()->findChild<EtaChip*>()->value(), QTime(14, 30));
  EXPECT_TRUE(flatCard()->findChild<ReminderTags*>(QStringLiteral("reminders-") + flatJob.id));
  ASSERT_TRUE(day->card(buildingJob.id));
  EXPECT_FALSE(day->card(buildingJob.id)->findChild<EtaChip*>());
  EXPECT_FALSE(day->card(buildingJob.id)->findChild<ReminderTags*>());
  // A changed arrival shows after a refresh of the day.
  sql("update public.flat_day_status set eta = '09:15' where flat_id = '" + flat + "'");
  // This session does not listen to the live feed, so the changed time is fetched by asking for
  // it.
  day->refresh();
  ASSERT_TRUE(until(handyman, [&] {
    return flatCard() && flatCard()->findChild<EtaChip*>() && flatCard()->findChild<EtaChip*>()->value() == QTime(9, 15);
  }));

  // On a desktop window the day's pill stands over the list, in its pane, not across the window.
  w.resize(1280, 800);
  QWidget* datePill = nullptr;
  // The pill can exist and be hidden, so the wait asks for both: found and visible after the
  // window's change of size.
  ASSERT_TRUE(until(handyman, [&] {
    return (datePill = day->findChild<QWidget*>("handyman-day-date")) && datePill->isVisible();
  }));
  // Both boxes are brought into the coordinates of the day screen, as the pill and the card have
  // different parents. Equal left and right edges mean that the pill spans the list's pane
  // exactly.
  const QRect pillBox(datePill->mapTo(day, QPoint(0, 0)), datePill->size());
  const QRect cardBox(flatCard()->mapTo(day, QPoint(0, 0)), flatCard()->size());
  EXPECT_EQ(pillBox.left(), cardBox.left());
  EXPECT_EQ(pillBox.right(), cardBox.right());
  w.resize(390, 844);

  // Nothing raised yet: no task to make.
  sheettest::Window officeWindow(390, 844);
  auto* office = show(officeWindow, manager, new MaintenanceJobScreen(*manager.c, flatJob.id));
  ASSERT_TRUE(until(manager, [&] { return office->job().has_value(); }));
  EXPECT_FALSE(office->findChild<QWidget*>("make-task-from-job"));

  // The office's menu from the bar is the job's: its place as the title, its handyman now.
  ASSERT_TRUE(until(manager, [&] {
    // The menu names the present handyman. Without the members loaded, "Now Hugo Hand" could not
    // be expected of it.
    const auto members = manager.c->read(orgMembersProvider);
    return members.hasValue() && !members.value().isEmpty();
  }));
  settle(manager);
  sheettest::tap(office->findChild<QWidget*>("job-menu"));
  QWidget* menu = nullptr;
  // The motion is ended within the condition, since the sheet may only start to open during the
  // wait.
  ASSERT_TRUE(until(manager, [&] {
    sheettest::finishMotion(officeWindow.nav);
    return (menu = officeWindow.window.findChild<QWidget*>("job-menu-sheet")) && menu->isVisible();
  }));
  QStringList heads;
  for (StyledText* text : menu->findChild<GlassSheetHeader*>()->findChildren<StyledText*>()) heads << text->text();
  EXPECT_TRUE(heads.contains(QStringLiteral("Harbour 2"))) << heads.join(" | ").toStdString();
  EXPECT_EQ(menu->findChild<QWidget*>("job-menu-reassign")->findChild<PressFeedback*>()->accessibleName(),
            "Change handyman, Now Hugo Hand");
  sheettest::tap(menu->findChild<QWidget*>("job-menu-close"));
  // The menu must be off the stack before the test goes on, or it would still lie over the page
  // when the next button is tapped.
  ASSERT_TRUE(until(manager, [&] {
    sheettest::finishMotion(officeWindow.nav);
    return officeWindow.nav->depth() == 0;
  }));

  // The handyman's note raises it for the office, not for himself.
  pobitest::run(handyman.repo().setProgress(flatJob.id, JobProgress::inProgress));
  pobitest::run(handyman.repo().setWorkerNote(flatJob.id, QStringLiteral("The sink cabinet is swollen")));
  sheettest::Window ownWindow(390, 844);
  auto* own = show(ownWindow, handyman, new MaintenanceJobScreen(*handyman.c, flatJob.id));
  ASSERT_TRUE(until(handyman, [&] { return own->job() && own->job()->workerNote.has_value(); }));
  // The same job with the same note, seen by the handyman: the offer to make a task belongs to the
  // office.
  EXPECT_FALSE(own->findChild<QWidget*>("make-task-from-job"));
  // The note box asks about the place the job is at.
  const auto noteHint = [](QWidget* screen) {
    auto* field = screen->findChild<ChecklistComposer*>()->findChild<GlassPlainField*>();
    return field->entry()->accessibleName().toStdString();
  };
  // The note field's hint is read from its accessible name. It follows the kind of place: "flat"
  // here, "building" for the other job.
  EXPECT_EQ(noteHint(own), "Something wrong with this flat?");
  sheettest::Window buildingWindow(390, 844);
  auto* atBuilding = show(buildingWindow, handyman, new MaintenanceJobScreen(*handyman.c, buildingJob.id));
  ASSERT_TRUE(until(handyman, [&] { return atBuilding->job().has_value(); }));
  EXPECT_EQ(noteHint(atBuilding), "Something wrong with this building?");
  // The note came from another session and no live feed is running here, so the office's screen is
  // made to read the job again.
  manager.c->invalidate(maintenanceJobProvider(flatJob.id));
  QWidget* pill = nullptr;
  ASSERT_TRUE(until(manager, [&] { return (pill = office->findChild<QWidget*>("make-task-from-job")) != nullptr; }));
  sheettest::tap(pill->findChild<QWidget*>(QStringLiteral("ink-pill-press")));
  TaskEditorSheet* editor = nullptr;
  ASSERT_TRUE(until(manager, [&] { return (editor = officeWindow.window.findChild<TaskEditorSheet*>()) != nullptr; }));
  EXPECT_EQ(editor->title(), "Harbour 2 needs attention");
  // Otto is chosen explicitly for the task, while the job itself stays with Hugo.
  editor->setAssignees({q(otto.id)});
  sheettest::watchVoid(editor->save());
  ASSERT_TRUE(until(manager, [&] {
    return sql("select count(*) from public.tasks where org_id = '" + org.id + "' and title = 'Harbour 2 needs attention'") == "1";
  }, 30'000));
  // The job itself stays as it was.
  EXPECT_EQ(job(flatJob.id, "worker_note"), "The sink cabinet is swollen");

  pobitest::shootVariants(QStringLiteral("maintenance-job-attention"), [&](const pobitest::ShotVariant&) {
    auto* shot = new MaintenanceJobScreen(*manager.c, flatJob.id);
    ProvidersOf::setScope(shot, manager.c.get());
    settle(manager);
    return shot;
  }, [&](QWidget* shot) {
    // Down to the note and the pill that raises it.
    settle(manager);
    // Scrolls until the button is in view with 160 pixels to spare above or below, so that it is
    // not pressed against an edge in the shot. Where one of the two is missing, the shot is taken
    // unscrolled.
    auto* scroll = shot->findChild<QScrollArea*>(QStringLiteral("job-scroll"));
    QWidget* raise = shot->findChild<QWidget*>(QStringLiteral("make-task-from-job"));
    if (scroll && raise) scroll->ensureWidgetVisible(raise, 0, 160);
    pobitest::settleView();
  });
  pobitest::shootVariants(QStringLiteral("maintenance-handyman-day"), [&](const pobitest::ShotVariant&) {
    auto* shot = new HandymanTodayScreen(*handyman.c);
    ProvidersOf::setScope(shot, handyman.c.get());
    settle(handyman);
    return shot;
  });
}

// The job's foot stands under the page's column, its buttons as wide as the cards above, and the
// list ends with room for the whole foot, also when the page was laid out before it showed: the
// last control scrolls clear of the foot and takes a click.
TEST_F(MaintenanceDay, TheFootStandsUnderTheColumnAndTheListEndsClearOfIt) {
  // The geometry is measured on real widgets at a phone's and a desktop's size. Six steps make the
  // list long enough to reach behind the foot.
  Session manager, handyman;
  open(manager, mila, org.id, "manager");
  open(handyman, hugo, org.id, "worker", true);
  const MaintenanceJob made =
      pobitest::run(manager.repo().assign(booking(hugo, QStringList{"Look", "Fix", "Test", "Tidy", "Photo", "Lock"})));
  // Under way, so that the foot carries the pause and finish buttons whose edges are compared
  // below.
  pobitest::run(handyman.repo().setProgress(made.id, JobProgress::inProgress));
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    // Adds the width to a failure's message, which tells the two rounds of the loop apart.
    SCOPED_TRACE(std::to_string(size.width()));
    // Laid out while the window is still hidden, then shown.
    QWidget window;
    // This window is built by hand instead of through show(), since it must stay hidden while the
    // page is laid out.
    ProvidersOf::setScope(&window, handyman.c.get());
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new MaintenanceJobScreen(*handyman.c, made.id);
    layout->addWidget(screen);
    window.resize(size);
    // Waits for the foot's buttons and not merely for the job, so that the foot has its full
    // height before the window appears.
    ASSERT_TRUE(until(handyman, [&] { return screen->job() && screen->findChild<QWidget*>("job-pause"); }));
    window.show();
    settle(handyman);
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("job-scroll"));
    auto* tray = screen->findChild<QWidget*>(QStringLiteral("job-tray"));
    auto* steps = screen->findChild<QWidget*>(QStringLiteral("job-steps"));
    ASSERT_TRUE(scroll && tray && steps);
    // The maximum already includes the room kept free for the foot. If that room were too small,
    // the last control would stay behind the foot even here.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle(handyman);
    QWidget* last = screen->findChild<QWidget*>(QStringLiteral("add-photo-proof"));
    ASSERT_NE(last, nullptr);
    const QRect lastBox(last->mapTo(screen, QPoint(0, 0)), last->size());
    // The foot's geometry is relative to its parent, so this comparison takes the foot to be a
    // direct child of the screen.
    EXPECT_LE(lastBox.bottom(), tray->geometry().top());
    // Asks which widget would receive a click in the middle of the last control. It has to be the
    // control or something within it; a foot lying on top would be found instead.
    QWidget* hit = screen->childAt(lastBox.center());
    EXPECT_TRUE(hit == last || last->isAncestorOf(hit)) << (hit ? hit->objectName().toStdString() : "nothing");
    // The foot's buttons line up with the cards.
    auto* finish = screen->findChild<QWidget*>(QStringLiteral("job-finish"));
    ASSERT_NE(finish, nullptr);
    const int cardLeft = steps->mapTo(screen, QPoint(0, 0)).x();
    const int finishLeft = finish->mapTo(screen, QPoint(0, 0)).x();
    EXPECT_EQ(finishLeft, cardLeft);
    // Left edge plus width gives the right edge, so together with the check before it the button
    // is as wide as the cards.
    EXPECT_EQ(finishLeft + finish->width(), cardLeft + steps->width());
  }
}

// The manager reshapes the template and a handyman tries the same. After each group the labels are
// read anew from the server, so a write that quietly did nothing shows up as well as one that was
// refused.
TEST_F(MaintenanceDay, TheStepTemplateIsTheOfficesToKeep) {
  Session manager, handyman;
  open(manager, mila, org.id, "manager");
  open(handyman, hugo, org.id, "worker", true);
  const MaintenanceRepository repo = manager.repo();
  auto labels = [&] {
    QStringList out;
    for (const MaintenanceTemplateItem& s : pobitest::run(repo.templateSteps())) out << s.label;
    return out;
  };
  // Blanks around the label are given on purpose; the list below expects them trimmed.
  pobitest::run(repo.addTemplateStep(QStringLiteral("  Photo the meter "), q(org.id)));
  EXPECT_EQ(labels(), (QStringList{"Check", "Fix", "Photo the meter"}));
  // The indexes used from here on belong to this snapshot: 0 is "Check", 1 is "Fix" and 2 is
  // "Photo the meter". They do not follow the reordering.
  QList<MaintenanceTemplateItem> steps = pobitest::run(repo.templateSteps());
  pobitest::run(repo.reorderTemplateSteps({steps[2].id, steps[0].id, steps[1].id}));
  // Step by step: the reordering gives Photo the meter, Check, Fix; the renaming turns Fix into
  // Repair; the removal takes Check out. What is left is Photo the meter, Repair.
  pobitest::run(repo.renameTemplateStep(steps[1].id, QStringLiteral("Repair")));
  pobitest::run(repo.removeTemplateStep(steps[0].id));
  EXPECT_EQ(labels(), (QStringList{"Photo the meter", "Repair"}));
  // A new job starts with the template as it now stands.
  EXPECT_EQ(pobitest::run(repo.assign(booking(hugo))).steps.size(), 2);

  EXPECT_EQ(pobitest::refusalCode([&] { pobitest::run(handyman.repo().addTemplateStep(QStringLiteral("Mine"), q(org.id))); }), "42501");
  // Raises no error although the handyman may not rename. The write reaches no row, and the
  // unchanged labels below are the proof; adding and reordering are refused openly with 42501.
  pobitest::run(handyman.repo().renameTemplateStep(steps[2].id, QStringLiteral("Mine")));
  EXPECT_EQ(pobitest::refusalCode([&] { pobitest::run(handyman.repo().reorderTemplateSteps({steps[1].id, steps[2].id})); }), "42501");
  EXPECT_EQ(labels(), (QStringList{"Photo the meter", "Repair"}));

  // The template screen lists the active steps; the calendar counts the month's jobs.
  sheettest::Window w(390, 844);
  auto* screen = show(w, manager, new MaintenanceTemplateScreen(*manager.c));
  ASSERT_TRUE(until(manager, [&] { return screen->findChild<QWidget*>(QStringLiteral("template-row-") + steps[2].id); }));
  // The row of the removed step, which must not come back on the screen.
  EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("template-row-") + steps[0].id));
  auto* calendar = new MaintenanceCalendarScreen(*manager.c);
  // The window already got its layout from show(), so the calendar is added to that one, below the
  // template.
  w.base->layout()->addWidget(calendar);
  ASSERT_TRUE(until(manager, [&] { return calendar->findChild<MonthGrid*>() != nullptr; }));
  pobitest::shootVariants(QStringLiteral("maintenance-template"), [&](const pobitest::ShotVariant&) {
    auto* shot = new MaintenanceTemplateScreen(*manager.c);
    ProvidersOf::setScope(shot, manager.c.get());
    settle(manager);
    return shot;
  });
  pobitest::shootVariants(QStringLiteral("maintenance-calendar"), [&](const pobitest::ShotVariant&) {
    auto* shot = new MaintenanceCalendarScreen(*manager.c);
    ProvidersOf::setScope(shot, manager.c.get());
    settle(manager);
    return shot;
  });
}

// Everything a toast says, title and line.
QString toastText(QWidget* place) {
  // Without a toast the answer is an empty string. The day plan test relies on this when it waits
  // for an old message to be gone before provoking the same one again.
  ToastBar* bar = ToastHost::of(place)->current();
  if (!bar) return {};
  QStringList words;
  // The parts are joined with a blank, so a test can look for a phrase without knowing which of
  // them carries it.
  for (auto* t : bar->findChildren<StyledText*>()) words << t->text();
  return words.join(QLatin1Char(' '));
}

// A press on the handle, a drag straight down or up to the middle of `to`, and a release there.
void dragTo(QWidget* handle, QWidget* to) {
  // The handle's own centre gives the x, so the drag runs straight. The y comes from the middle of
  // the target, taken through global coordinates because the two widgets have different parents.
  const QPoint target(handle->rect().center().x(), handle->mapFromGlobal(to->mapToGlobal(to->rect().center())).y());
  QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
  // A stop halfway, so that the handle sees movement under way and not a single jump to the end.
  // The coordinates stay those of the handle throughout.
  QTest::mouseMove(handle, (handle->rect().center() + target) / 2);
  QTest::mouseMove(handle, target);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, target);
}

// Calls the server's function directly first, to reach the refusals and the raw answer, and the
// repository only at the end. Each job differs from the removable one in a single respect:
// started, another day, another handyman, or another organisation.
TEST_F(MaintenanceDay, TakingAHandymanOffADayRemovesOnlyHisJobsNotStartedOfThatDay) {
  Session manager, handyman, stranger;
  open(manager, mila, org.id, "manager");
  open(handyman, hugo, org.id, "worker", true);
  const MaintenanceJob waiting = pobitest::run(manager.repo().assign(booking(hugo)));
  const MaintenanceJob running = pobitest::run(manager.repo().assign(booking(hugo)));
  NewJob later = booking(hugo);
  later.day = today.addDays(1);
  const MaintenanceJob tomorrow = pobitest::run(manager.repo().assign(later));
  const MaintenanceJob ottos = pobitest::run(manager.repo().assign(booking(otto)));
  sql("update public.maintenance_jobs set progress = 'in_progress', started_at = now() where id = '" +
      running.id.toStdString() + "'");
  // The photo is a row without a stored file, which is enough here: the function answers with the
  // paths of the files that have lost their job, and these two are what it should name.
  const std::string folder = org.id + "/" + waiting.id.toStdString() + "/";
  sql("insert into public.maintenance_job_photos (org_id, job_id, storage_path, thumb_path, source) values ('" + org.id +
      "', '" + waiting.id.toStdString() + "', '" + folder + "a.jpg', '" + folder + "a.thumb.jpg', 'brief')");
  // Another organisation's handyman with a job on the same day.
  const auto elsewhere = pobitest::makeOrg({"manager", "worker"});
  // The other organisation's rows are written directly, as none of the sessions here could book
  // there.
  const std::string theirFlat = sql("insert into public.flats (org_id, name) values ('" + elsewhere.id +
                                    "', 'Far 1') returning id");
  const std::string theirs = sql("insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id) values ('" +
                                 elsewhere.id + "', '" + today.toString(Qt::ISODate).toStdString() + "', '" +
                                 elsewhere.byRole("worker").id + "', '" + theirFlat + "') returning id");
  open(stranger, elsewhere.byRole("manager"), elsewhere.id, "manager");
  // Both arguments are taken as JSON values so that a null can be sent in place of either. The
  // bare answer comes back, and an error of the server arrives as an exception that refusalCode
  // can read.
  auto call = [&](Session& s, QJsonValue handymanId, QJsonValue day) {
    const QJsonObject args{{"p_day", day}, {"p_handyman", handymanId}};
    return pobitest::run(s.client->rpc(QStringLiteral("remove_handyman_day"), args).value());
  };
  const QJsonValue day(today.toString(Qt::ISODate));
  auto exists = [&](const std::string& id) {
    return sql("select count(*) from public.maintenance_jobs where id = '" + id + "'") == "1";
  };

  // Only a manager, and only with a day and a handyman.
  EXPECT_EQ(pobitest::refusalCode([&] { call(handyman, q(hugo.id), day); }), "42501");
  // 22023 is PostgreSQL's code for an invalid parameter value. A missing handyman or day is
  // refused instead of being read as "everyone" or "every day".
  EXPECT_EQ(pobitest::refusalCode([&] { call(manager, QJsonValue(), day); }), "22023");
  EXPECT_EQ(pobitest::refusalCode([&] { call(manager, q(hugo.id), QJsonValue()); }), "22023");
  EXPECT_TRUE(exists(waiting.id.toStdString()));
  // Another organisation's handyman is out of reach, both ways.
  EXPECT_TRUE(call(manager, q(elsewhere.byRole("worker").id), day).toArray().isEmpty());
  EXPECT_TRUE(exists(theirs));
  // No refusal but an empty list: for a manager of another organisation there is simply nothing of
  // Hugo's to remove. The job is checked afterwards all the same.
  EXPECT_TRUE(call(stranger, q(hugo.id), day).toArray().isEmpty());
  EXPECT_TRUE(exists(waiting.id.toStdString()));

  // His job not started goes with its files' names; the started one, tomorrow's and Otto's stay.
  QStringList paths;
  for (const QJsonValue& v : call(manager, q(hugo.id), day).toArray()) paths << v.toString();
  // Sorted so that the comparison does not depend on the order in which the server lists the
  // paths.
  paths.sort();
  EXPECT_EQ(paths, (QStringList{q(folder) + "a.jpg", q(folder) + "a.thumb.jpg"}));
  EXPECT_FALSE(exists(waiting.id.toStdString()));
  EXPECT_EQ(sql("select count(*) from public.maintenance_job_photos where job_id = '" + waiting.id.toStdString() + "'"), "0");
  EXPECT_TRUE(exists(running.id.toStdString()));
  EXPECT_TRUE(exists(tomorrow.id.toStdString()));
  EXPECT_TRUE(exists(ottos.id.toStdString()));

  // Through the repository, Otto's day empties.
  pobitest::run(manager.repo().removeHandymanDay(today, q(otto.id)));
  // Otto had one job today and it was not started, so his day is empty after the call.
  EXPECT_FALSE(exists(ottos.id.toStdString()));
}

// One long path over a single plan, in which each part builds on the state the last one left.
// Moving a part changes the counts after it: Hugo starts with three jobs, Otto with one and nobody
// with one; after the assigning and the reassigning Hugo holds all five.
TEST_F(MaintenanceDay, TheDayPlanOrdersGivesMovesAndRemovesAHandymansJobs) {
  Session manager, handyman;
  open(manager, mila, org.id, "manager");
  open(handyman, hugo, org.id, "worker", true);
  const std::string dock = sql("insert into public.flats (org_id, name, address) values ('" + org.id +
                               "', 'Dock 5', '5 Dock Road') returning id");
  NewJob second = booking(hugo, QStringList{"Clear the gutter"});
  second.flatId.reset();
  second.buildingOptionId = q(building);
  second.note = QStringLiteral("Gutter");
  NewJob third = booking(hugo);
  third.flatId = q(dock);
  // Blank lines and trailing blanks are put in on purpose; the card is expected to show two tidy
  // lines.
  third.note = QStringLiteral("Boiler pressure\n\n  low  ");
  NewJob nobodys = booking(hugo);
  // A job without a handyman is shown in a group of its own, which the plan knows by the key
  // "unassigned".
  nobodys.handymanId.reset();
  nobodys.flatId = q(dock);
  nobodys.note = QStringLiteral("Smoke alarm");
  // Booked one after another, since the plan's first order for Hugo is expected to follow the
  // order of booking.
  const MaintenanceJob j1 = pobitest::run(manager.repo().assign(booking(hugo)));
  const MaintenanceJob j2 = pobitest::run(manager.repo().assign(second));
  const MaintenanceJob j3 = pobitest::run(manager.repo().assign(third));
  const MaintenanceJob j4 = pobitest::run(manager.repo().assign(booking(otto)));
  const MaintenanceJob j5 = pobitest::run(manager.repo().assign(nobodys));
  const QString H = q(hugo.id), O = q(otto.id);

  sheettest::Window w(1280, 800);
  auto* plan = show(w, manager, new MaintenanceDayScreen(*manager.c));
  ASSERT_TRUE(until(manager, [&] { return plan->shownJobIds(H).size() == 3 && plan->shownJobIds("unassigned").size() == 1; }));
  EXPECT_EQ(plan->shownJobIds(H), (QStringList{j1.id, j2.id, j3.id}));
  // The note's blank lines go; the unassigned job has its assign link, Hugo's jobs do not.
  EXPECT_EQ(plan->findChild<StyledText*>(QStringLiteral("day-note-") + j3.id)->text(), "Boiler pressure\nlow");
  EXPECT_TRUE(plan->findChild<QWidget*>(QStringLiteral("assign-job-") + j5.id));
  EXPECT_FALSE(plan->findChild<QWidget*>(QStringLiteral("assign-job-") + j1.id));
  EXPECT_TRUE(plan->findChild<QWidget*>(QStringLiteral("day-drag-hint-") + H));
  // Otto has a single job, so there is no order to change and no hint about dragging.
  EXPECT_FALSE(plan->findChild<QWidget*>(QStringLiteral("day-drag-hint-") + O));

  // The second job dragged below the third: the order shows at once and is kept.
  dragTo(plan->findChild<QWidget*>(QStringLiteral("drag-") + j2.id), plan->findChild<QWidget*>(QStringLiteral("day-job-") + j3.id));
  // Checked without waiting, before the server can have answered: the plan shows the new order at
  // once. From j1, j2, j3 the second went below the third, which gives j1, j3, j2.
  EXPECT_EQ(plan->shownJobIds(H), (QStringList{j1.id, j3.id, j2.id}));
  // Reads the order as stored, by sort_order. It is used again after the refused change, to show
  // that nothing was written then.
  const std::string hugosOrder = "select string_agg(id::text, ',' order by sort_order) from public.maintenance_jobs "
                                 "where handyman_id = '" + hugo.id + "' and work_date = current_date";
  const std::string expected = (j1.id + "," + j3.id + "," + j2.id).toStdString();
  ASSERT_TRUE(until(manager, [&] { return sql(hugosOrder) == expected; }));
  // Once more after the save, as the server's answer must not bring the old order back.
  EXPECT_EQ(plan->shownJobIds(H), (QStringList{j1.id, j3.id, j2.id}));
  {
    // Hugo's own day shows his jobs in that order (its window closes again, so that it stands over
    // none of the plan's rows).
    sheettest::Window hw(390, 844);
    auto* mine = show(hw, handyman, new HandymanTodayScreen(*handyman.c));
    ASSERT_TRUE(until(handyman, [&] { return mine->card(j1.id) && mine->card(j2.id) && mine->card(j3.id); }));
    // The cards' heights on the page are compared, since the order is to be seen and not only
    // stored.
    auto top = [&](const QString& id) { return mine->card(id)->mapTo(mine, QPoint(0, 0)).y(); };
    EXPECT_LT(top(j1.id), top(j3.id));
    EXPECT_LT(top(j3.id), top(j2.id));
  }

  // An order the server does not take (moved with the keyboard this time) goes back, with the reason.
  manager.transport->cut = true;
  QWidget* handle = plan->findChild<QWidget*>(QStringLiteral("drag-") + j2.id);
  // The key press moves the job whose handle has the focus. One step up would give j1, j2, j3.
  handle->setFocus();
  QTest::keyClick(handle, Qt::Key_Up);
  ASSERT_TRUE(until(manager, [&] { return toastText(plan).contains("Couldn't save that order"); }));
  // After the failed save the plan returns to the last order the server took, j1, j3, j2.
  ASSERT_TRUE(until(manager, [&] { return plan->shownJobIds(H) == QStringList{j1.id, j3.id, j2.id}; }));
  manager.transport->cut = false;
  EXPECT_EQ(sql(hugosOrder), expected);

  // A search keeps whole cards: a note of one job keeps all of Hugo's.
  QTest::keyClicks(plan->searchField()->input(), QStringLiteral("boiler"));
  // None of Otto's jobs matches the word, so his whole card goes. For Hugo the note of one job is
  // enough to keep all three.
  ASSERT_TRUE(until(manager, [&] { return plan->shownJobIds(O).isEmpty(); }));
  EXPECT_EQ(plan->shownJobIds(H).size(), 3);
  EXPECT_TRUE(plan->shownJobIds("unassigned").isEmpty());
  plan->setQuery(QStringLiteral("zebra"));
  ASSERT_TRUE(until(manager, [&] {
    auto* none = plan->findChild<QWidget*>(QStringLiteral("maintenance-day-no-match"));
    // Asks whether the message is shown within the plan, which does not depend on whether the
    // window itself is on the screen.
    return none && none->isVisibleTo(plan);
  }));
  plan->setQuery(QString());
  ASSERT_TRUE(until(manager, [&] { return plan->shownJobIds(O).size() == 1; }));

  // Folding one card, then all, then none; the choice is kept for the group.
  const auto folded = [&] { return manager.c->read(cardFoldsProvider(QStringLiteral("maintenance-day"))); };
  sheettest::tap(plan->findChild<QWidget*>(QStringLiteral("fold-maintenance-day-") + H));
  // The folded cards are kept as a list of keys, with the handyman's id as the key of his card.
  ASSERT_TRUE(until(manager, [&] { return folded() == QStringList{H}; }));
  auto* hugoCard = plan->findChild<QWidget*>(QStringLiteral("day-card-") + H);
  ASSERT_TRUE(hugoCard);
  // The card stays and only its body is hidden; Otto's body next to it must still be there.
  EXPECT_FALSE(hugoCard->findChild<QWidget*>(QStringLiteral("day-body-") + H)->isVisibleTo(hugoCard));
  EXPECT_TRUE(plan->findChild<QWidget*>(QStringLiteral("day-body-") + O)->isVisibleTo(plan));
  auto foldAll = [&] { return plan->findChild<QWidget*>(QStringLiteral("maintenance-fold-all"))->findChild<PressFeedback*>(); };
  sheettest::tap(foldAll());
  // Three cards: Hugo's, Otto's and the one of the unassigned job. The same button unfolds them
  // again once all are folded.
  ASSERT_TRUE(until(manager, [&] { return folded().size() == 3; }));
  sheettest::tap(foldAll());
  ASSERT_TRUE(until(manager, [&] { return folded().isEmpty(); }));

  // The unassigned job goes to Otto through its link; his list counts his jobs of the day.
  sheettest::tap(plan->findChild<QWidget*>(QStringLiteral("assign-job-") + j5.id));
  QWidget* pick = nullptr;
  ASSERT_TRUE(until(manager, [&] { return (pick = w.window.findChild<QWidget*>(QStringLiteral("picker-person-") + O)) != nullptr; }));
  sheettest::finishMotion(w.nav);
  sheettest::tap(pick);
  ASSERT_TRUE(until(manager, [&] { return job(j5.id, "handyman_id") == otto.id; }));
  ASSERT_TRUE(until(manager, [&] { return plan->shownJobIds(O).size() == 2; }));

  // Otto's open work moves to Hugo from the card's menu.
  auto menu = [&](const QString& id, const char* entry) {
    // The menu of an earlier tap is gone first.
    ASSERT_TRUE(until(manager, [&] {
      sheettest::finishMotion(w.nav);
      return !w.window.findChild<QWidget*>(QStringLiteral("reassign"));
    }));
    // The card's button carries the handyman's id, while the entries of the open menu have plain
    // names. That is why an earlier menu has to be gone before this tap.
    sheettest::tap(plan->findChild<QWidget*>(QStringLiteral("handyman-menu-") + id));
    QWidget* e = nullptr;
    ASSERT_TRUE(until(manager, [&] { return (e = w.window.findChild<QWidget*>(QString::fromLatin1(entry))) != nullptr; }));
    sheettest::finishMotion(w.nav);
    sheettest::tap(e);
  };
  menu(O, "reassign");
  ASSERT_TRUE(until(manager, [&] { return (pick = w.window.findChild<QWidget*>(QStringLiteral("picker-person-") + H)) != nullptr; }));
  sheettest::finishMotion(w.nav);
  sheettest::tap(pick);
  // Otto's own job and the one just given to him both move, hence the two in the message, and
  // Hugo's three become five.
  ASSERT_TRUE(until(manager, [&] { return job(j4.id, "handyman_id") == hugo.id && job(j5.id, "handyman_id") == hugo.id; }));
  ASSERT_TRUE(until(manager, [&] { return toastText(plan).contains("2 jobs moved to Hugo Hand"); }));
  ASSERT_TRUE(until(manager, [&] { return plan->shownJobIds(H).size() == 5; }));

  // A started job locks Hugo's card: the menu's removal only says so.
  sql("update public.maintenance_jobs set progress = 'in_progress', started_at = now() where id = '" + j1.id.toStdString() + "'");
  // The start was written past this session, which follows no live feed, so the day is read again
  // by request.
  manager.c->invalidate(maintenanceDayProvider(today));
  ASSERT_TRUE(until(manager, [&] { return plan->findChild<QWidget*>(QStringLiteral("locked-") + j1.id) != nullptr; }));
  menu(H, "remove");
  ASSERT_TRUE(until(manager, [&] { return toastText(plan).contains("has already started work today"); }));
  settle(manager);
  // The refusal comes before any question: a locked card must not even offer to confirm the
  // removal.
  EXPECT_FALSE(w.window.findChild<QWidget*>(QStringLiteral("sheet-confirm-yes")));
  // A swipe of the locked card only says so too.
  AppFeedback::removeOver();
  // The next attempt is expected to bring the same words. Only with the old toast gone does
  // finding them again prove anything.
  ASSERT_TRUE(until(manager, [&] { return toastText(plan).isEmpty(); }));
  auto* swipe = plan->findChild<SwipeToRemove*>(QStringLiteral("handyman-") + H);
  ASSERT_TRUE(swipe);
  swipe->dragStart();
  // Drawn across its whole width and let go at speed, so the gesture is not stopped for being too
  // short or too slow.
  swipe->dragUpdate(swipe->width());
  swipe->dragEnd(3000);
  ASSERT_TRUE(until(manager, [&] { return toastText(plan).contains("has already started work today"); }));
  EXPECT_FALSE(w.window.findChild<QWidget*>(QStringLiteral("sheet-confirm-yes")));
  // Counted in the database, so neither attempt removed even the jobs that had not started.
  EXPECT_EQ(sql("select count(*) from public.maintenance_jobs where handyman_id = '" + hugo.id + "'"), "5");

  // Otto's new job, not started: confirmed, his day is removed.
  const MaintenanceJob j6 = pobitest::run(manager.repo().assign(booking(otto)));
  manager.c->invalidate(maintenanceDayProvider(today));
  ASSERT_TRUE(until(manager, [&] { return plan->shownJobIds(O).size() == 1; }));
  menu(O, "remove");
  QWidget* yes = nullptr;
  ASSERT_TRUE(until(manager, [&] { return (yes = w.window.findChild<QWidget*>(QStringLiteral("sheet-confirm-yes"))) != nullptr; }));
  sheettest::finishMotion(w.nav);
  sheettest::tap(yes);
  // With the row gone the helper answers "none", whichever column is asked for.
  ASSERT_TRUE(until(manager, [&] { return job(j6.id, "id") == "none"; }));
  ASSERT_TRUE(until(manager, [&] { return plan->shownJobIds(O).isEmpty(); }));

  // A handyman looking at the plan sees locks only: nothing to drag, give, move or remove.
  sheettest::Window ww(390, 844);
  auto* his = show(ww, handyman, new MaintenanceDayScreen(*handyman.c));
  // The app lets him open the plan, and he finds his own five jobs there. What is missing is what
  // the office changes them with.
  ASSERT_TRUE(until(handyman, [&] { return his->shownJobIds(H).size() == 5; }));
  // This job has not been started, so its lock comes from who is looking and not from the job's
  // progress.
  EXPECT_TRUE(his->findChild<QWidget*>(QStringLiteral("locked-") + j2.id));
  EXPECT_FALSE(his->findChild<QWidget*>(QStringLiteral("drag-") + j2.id));
  EXPECT_FALSE(his->findChild<QWidget*>(QStringLiteral("handyman-menu-") + H));
  EXPECT_FALSE(his->findChild<QWidget*>(QStringLiteral("assign-job-") + j5.id));

  // An empty day says so, with no banner or header; a day ahead with a job is marked as planned ahead.
  plan->shift(1);
  ASSERT_TRUE(until(manager, [&] {
    auto* none = plan->findChild<QWidget*>(QStringLiteral("maintenance-day-nothing"));
    return none && none->isVisibleTo(plan);
  }));
  EXPECT_FALSE(plan->findChild<QWidget*>(QStringLiteral("maintenance-day-header"))->isVisibleTo(plan));
  // The day lies ahead but holds no job yet. The mark depends on both, as the booking below shows.
  EXPECT_FALSE(plan->findChild<QWidget*>(QStringLiteral("maintenance-planning-ahead")));
  NewJob ahead = booking(otto);
  ahead.day = today.addDays(1);
  pobitest::run(manager.repo().assign(ahead));
  manager.c->invalidate(maintenanceDayProvider(today.addDays(1)));
  ASSERT_TRUE(until(manager, [&] { return plan->findChild<QWidget*>(QStringLiteral("maintenance-planning-ahead")) != nullptr; }));
  plan->shift(-1);
  // Going back shows today's five jobs again, and the mark must not be carried over from the other
  // day.
  ASSERT_TRUE(until(manager, [&] { return plan->shownJobIds(H).size() == 5; }));
  EXPECT_FALSE(plan->findChild<QWidget*>(QStringLiteral("maintenance-planning-ahead")));

  // The shots: Hugo's day under way and seen, and a job nobody has yet.
  sql("insert into public.day_confirmations (org_id, worker_id, work_date, kind, confirmed_via) values ('" + org.id +
      "', '" + hugo.id + "', current_date, 'maintenance', 'tap')");
  // The confirmation was written directly, so the plan's copy has to be read again before the
  // shots show the day as seen.
  manager.c->invalidate(dayConfirmationsProvider(today));
  NewJob spare = nobodys;
  // A copy of the unassigned booking needs an id of its own. With the old one it would count as
  // the same booking sent twice and no new job would appear.
  spare.id = newJobId();
  pobitest::run(manager.repo().assign(spare));
  manager.c->invalidate(maintenanceDayProvider(today));
  pobitest::shootVariants(QStringLiteral("maintenance-day-plan"), [&](const pobitest::ShotVariant&) {
    // The day is given explicitly, so the shots do not depend on where the plan above was last
    // turned to.
    auto* shot = new MaintenanceDayScreen(*manager.c, today);
    ProvidersOf::setScope(shot, manager.c.get());
    settle(manager);
    return shot;
  }, [&](QWidget*) { settle(manager); });
}

}  // namespace maintenance_live
