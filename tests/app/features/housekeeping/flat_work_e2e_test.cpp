// The housekeeper's day against the local backend, through the screens: signed in, she clocks in on
// her home's clock card, opens the first flat of her round, ticks every line, flags one with a note,
// adds two photos and finishes the flat, then pauses, resumes and clocks out on the card; the manager
// opens the flat and its check sheet and sees the work. The same again with the network cut after
// clock-in: everything shows at once, survives a restart of the app, and lands once and in order
// when the network is back.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/check_clean.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/widgets/housekeeping/widgets/flat_proofs.h"
#include "app/core/domain/timeclock/data/shift_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/media/outbox_files.h"
#include "app/core/net/network_health.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/media/media_gallery.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"
#include "app/features/housekeeping/ui/screens/flat_checklist_screen.h"
#include "app/features/housekeeping/ui/screens/housekeeper_today_screen.h"
#include "app/features/timeclock/ui/widgets/clock_hero.h"
#include "app/features/timeclock/ui/widgets/my_clock_card.h"
#include "app/features/timeclock/ui/worker_home_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/backend/errors.h"
#include "platform/device/device.h"
#include "platform/location/fake_location.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/support/cuttable_transport.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace app;

namespace flat_work_e2e {

// The test support holds std::string and the app's classes take QString; fromStdString reads the
// bytes as UTF-8, so names with accents survive the change.
QString q(const std::string& s) { return QString::fromStdString(s); }

using pobitest::CuttableTransport;

// Hands back the fixture pictures, as the file dialog would.
class FixturePicker : public pobi::FilePicker {
 public:
  // The list must not be empty: pickOne answers with its first file, while pickMany hands back the
  // whole list. Neither looks at the kind asked for, so one picker serves every dialog of the
  // test.
  explicit FixturePicker(QList<pobi::PickedFile> files) : files_(std::move(files)) {}
  QCoro::Task<std::optional<pobi::PickedFile>> pickOne(Kind, QStringList) override { co_return files_.first(); }
  QCoro::Task<QList<pobi::PickedFile>> pickMany(Kind) override { co_return files_; }

 private:
  QList<pobi::PickedFile> files_;
};

// One signed-in phone or computer. Members are destroyed in reverse order, so the subscription
// goes first, then the container, then the client whose raw pointer the container's overrides
// hold. The transport is shared with the client, which lets a test flip its cut flag while
// requests go on passing through it.
struct Device {
  std::shared_ptr<CuttableTransport> transport = std::make_shared<CuttableTransport>();
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;
  // The standing listener on the outbox. It belongs to the container in c, so a restart closes it
  // before that container is reset.
  pobi::Subscription keep;
};

// The world both devices share: the organisation in the database, the temporary folder and the
// process-wide services. The constructor seeds and installs it, the destructor gives the services
// back. Member order matters: hana and mila refer into org, and prefs builds its path from dir, so
// both org and dir have to come first.
struct Day {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker"});
  const pobitest::TestMember& hana = org.byRole("worker");
  const pobitest::TestMember& mila = org.byRole("manager");
  // Read once, so the seeded round and the day the screens are told stay the same date even when
  // midnight passes during a run.
  QDate today = QDate::currentDate();
  // The id of the round's row for Flat 1 (assignment_flats), not of the flat itself. Outbox
  // entries, widget names and the manager's screen are all looked up by it.
  std::string first;
  std::vector<std::string> lines;
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  pobi::FakeLocationServices position;
  // Taken while the members are initialised, before the constructor's body switches to English, so
  // the destructor can put back what was in force.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  Day() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    // All rows go in through one superuser transaction. The app's own connections see none of them
    // until the commit below, and an exception on the way rolls everything back.
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    // Runs an insert that ends in "returning id" and gives that id as text. exec1 throws unless
    // exactly one row comes back, so a seed that went wrong stops the test here and not on some
    // later screen.
    auto one = [&](const std::string& sql) { return std::string(tx.exec1(sql)[0].c_str()); };
    const std::string round = one("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" + o +
                                  ", " + tx.quote(today.toString(Qt::ISODate).toStdString()) + ", " + tx.quote(hana.id) +
                                  ") returning id");
    // Two flats with four lines each. Only Flat 1's ids are kept, because only that flat is worked
    // on; Flat 2 stays untouched, which is what makes the clock-out ask its question at the end of
    // the day.
    for (int f = 0; f < 2; ++f) {
      const std::string flat =
          one("insert into public.flats (org_id, name) values (" + o + ", 'Flat " + std::to_string(f + 1) + "') returning id");
      const std::string placeId = one("insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order) values (" +
                                      o + ", " + tx.quote(round) + ", " + tx.quote(flat) + ", " + std::to_string(f) +
                                      ") returning id");
      if (f == 0) first = placeId;
      for (int l = 0; l < 4; ++l) {
        const std::string line = one("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, "
                                     "sort_order) values (" + o + ", " + tx.quote(placeId) + ", 'Line " +
                                     std::to_string(l + 1) + "', " + std::to_string(l) + ") returning id");
        if (f == 0) lines.push_back(line);
      }
    }
    tx.commit();
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    OutboxFiles::resetForTests();
    QList<pobi::PickedFile> files;
    // The two pictures have different colours, so their files differ in content as well as in
    // name.
    for (int i = 0; i < 2; ++i) {
      QImage image(320, 240, QImage::Format_RGB32);
      image.fill(i ? QColor(90, 140, 200) : QColor(200, 160, 90));
      const QString path = dir.path() + QStringLiteral("/proof-%1.png").arg(i);
      image.save(path, "PNG");
      files << pobi::PickedFile{QStringLiteral("proof-%1.png").arg(i), path};
    }
    pobi::Device::instance().setFilePicker(std::make_shared<FixturePicker>(files));
    // The position carries the present time and is what the clock-in reads. The check of the shift
    // row after the clock-out counts on it, as it wants clock_in_lat to be filled.
    position.position = pobi::GeoPosition{55.95312, -3.18836, QDateTime::currentMSecsSinceEpoch(), 8};
    // Stored before a container is built over these prefs, so the clock-in finds the location
    // disclosure already recorded as seen.
    prefs.setBool(LocationDisclosureStore::kSeenKey, true);
  }
  // The picker, the folders, the network state and the language are process-wide and would leak
  // into the next test. This body runs before the members are destroyed, so the folders are let go
  // while the directory they point into still exists.
  ~Day() {
    AppFeedback::removeOver();
    OutboxFiles::resetForTests();
    pobi::Device::instance().setFilePicker(nullptr);
    pobi::Device::instance().setFolders(nullptr);
    NetworkHealth::instance().state.setValue(NetworkState::online);
    AppLocalizations::setCurrent(before);
  }

  // Opens the app on a device. The first call builds the client and signs in; a later call on the
  // same device keeps the client with its session and makes a new container only, which is how a
  // restart is played. A transport passed in counts only on the first call, since the client takes
  // it when it is built.
  void open(Device& d, const pobitest::TestMember& who, const char* role, std::shared_ptr<CuttableTransport> transport = {}) {
    if (transport) d.transport = transport;
    if (!d.client) {
      // The session lives in memory with this client and no refresh runs by itself, so the
      // requests on the transport come from what the test does.
      d.client = std::make_unique<pobi::BackendClient>(
          q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), d.transport,
          pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
      pobitest::run(d.client->initialize());
      pobitest::run(d.client->auth().signInWithPassword({.email = q(who.email), .password = q(who.password)}));
    }
    // The profile is put together from the seeded member and not read from the backend, so the
    // role passed in has to match the one the member was created with.
    const Profile me = Profile::fromJson(
        QJsonObject{{"id", q(who.id)}, {"org_id", q(org.id)}, {"role", role}, {"full_name", q(who.fullName)}});
    const QDate d0 = today;
    pobi::FakeLocationServices* services = &position;
    d.c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(d.client.get()),
                      locationServiceProvider.overrideWith(
                          [services](pobi::Ref&) { return std::make_shared<LocationService>(services); }),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(q(who.id)),
                      profileProvider.overrideWithValue(ProfileValue(me)),
                      orgTodayProvider.overrideWith([d0](pobi::Ref&) {
                        // A stream that gives the day once, during the subscription itself, and
                        // then stays silent. The screens have their date without waiting, and it
                        // never rolls over.
                        return pobi::Stream<QDate>([d0](pobi::StreamHandlers<QDate> h) {
                          h.onData(d0);
                          return pobi::StreamSubscription();
                        });
                      })}});
    d.keep = d.c->listen(hkOutboxProvider, [] {});
  }
  // One round is not enough, because a provider's change may post events that in turn wake other
  // providers. Deferred deletes are sent by hand, since processEvents alone does not carry out a
  // deleteLater called at this level, and a closed page would linger. The container may be null
  // between the two halves of a restart.
  void settle(Device& d) {
    for (int i = 0; i < 6; ++i) {
      if (d.c) d.c->flush();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Settles before each look at the condition, so done always sees the state after pending work.
  // Returns false when the time in milliseconds runs out, so callers have to check the result.
  bool until(Device& d, const std::function<bool()>& done, int ms = 20'000) {
    return sheettest::pumpUntil([&] {
      settle(d);
      return done();
    }, ms);
  }
  // The pair under which the outbox keeps its entries in prefs. It is the housekeeper's, whichever
  // device is open.
  HkOwner owner() const { return {q(org.id), q(hana.id)}; }
  // Presses the button of an open question, when one is open.
  void answer(sheettest::Window& w, const char* key) {
    // Motion is brought to its end before the tap, so the button is hit where it comes to rest,
    // and again afterwards, so the sheet has finished its move when the caller goes on. With no
    // such button nothing happens; callers that need the question wait for it first.
    sheettest::finishMotion(w.nav);
    if (QWidget* button = w.window.findChild<QWidget*>(key)) {
      sheettest::tap(button);
      sheettest::finishMotion(w.nav);
    }
  }

  // Hana's part: the round, the first flat, every line, one flagged, two photos, finished.
  void housekeepersDay(bool cutAfterClockIn) {
    Device hanaDevice;
    open(hanaDevice, hana, "worker");
    // Bound to the first container only. The restart further down destroys that container, so the
    // steps after it go through hanaDevice.c.
    pobi::ProviderContainer& c = *hanaDevice.c;

    // Her home first: the clock card.
    sheettest::Window homeWindow(390, 844);
    ProvidersOf::setScope(&homeWindow.window, &c);
    auto* homeLayout = new QVBoxLayout(homeWindow.base);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    auto* home = new WorkerHomeScreen(c);
    homeLayout->addWidget(home);
    ClockHero* hero = home->clockCard()->hero();
    ASSERT_TRUE(until(hanaDevice, [&] { return home->clockCard()->isVisible() && !hero->clockInButton()->busy(); }));
    sheettest::tap(homeWindow.window.findChild<QWidget*>("hero-clock-in")->findChild<PressFeedback*>());
    // The card first shows the shift under an id that starts with "pending-". Waiting for another
    // id makes sure the clock-in has reached the backend before the network may be cut.
    ASSERT_TRUE(until(hanaDevice, [&] {
      const auto& shown = home->clockCard()->shift();
      return shown && !shown->id().startsWith("pending-") && !home->clockCard()->busy();
    }, 30'000));
    EXPECT_EQ(hero->headline(), AppLocalizations::of().clockOnTheClock());

    // A second window for the round. The home window stays alive behind it, because the pause, the
    // resume and the clock-out are pressed there later.
    sheettest::Window w(390, 844);
    ProvidersOf::setScope(&w.window, &c);
    auto* layout = new QVBoxLayout(w.base);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* today = new HousekeeperTodayScreen(c);
    layout->addWidget(today);
    ASSERT_TRUE(until(hanaDevice, [&] { return today->cards().size() == 2; }));
    // Cut when both cards are loaded but before the checklist is opened, so the page has to come
    // from the copy on the device; the check of showsOfflineCopy below relies on this order.
    if (cutAfterClockIn) hanaDevice.transport->cut = true;

    today->cards().first()->openChecklist();
    // Guarded, because the page closes itself after the finish and may be deleted while a wait is
    // still looking at it.
    QPointer<FlatChecklistScreen> screen;
    ASSERT_TRUE(until(hanaDevice, [&] {
      screen = w.window.findChild<FlatChecklistScreen*>();
      return screen && screen->lines().size() == 4;
    }));
    EXPECT_EQ(screen->showsOfflineCopy(), cutAfterClockIn);
    for (const std::string& line : lines) {
      screen->toggle(q(line), true);
      // Only the first tick meets the start question, as the flat is not started yet. Saying yes
      // starts it and lets the tick through, so the other three lines go straight to done.
      if (line == lines.front()) {
        // "Press Start first"
        ASSERT_TRUE(until(hanaDevice, [&] { return w.window.findChild<QWidget*>("sheet-confirm-yes") != nullptr; }));
        answer(w, "sheet-confirm-yes");
      }
      ASSERT_TRUE(until(hanaDevice, [&] {
        ChecklistLine* view = screen ? screen->lineView(q(line)) : nullptr;
        return view && view->state().item.isDone;
      }));
    }
    // "All done?": not yet.
    ASSERT_TRUE(until(hanaDevice, [&] { return w.window.findChild<QWidget*>("sheet-confirm-cancel") != nullptr; }));
    // Declined, because the issue and the photos are still to come and a finished flat would lock
    // its lines.
    answer(w, "sheet-confirm-cancel");
    // The sheet may be hidden for a moment before it is deleted, so either state counts as closed.
    ASSERT_TRUE(until(hanaDevice, [&] {
      QWidget* open = w.window.findChild<QWidget*>("sheet-confirm-cancel");
      return !open || !open->isVisible();
    }));
    // The flat's card keeps up with the ticks while the page is open (beside it on a desktop), and
    // counts a flagged line as answered, as the page does.
    const auto shown = [](QWidget* root, const QString& name) {
      // Several texts can carry the same name while a widget is being replaced, so the first one
      // visible under root is taken. An empty string means that none is shown.
      for (StyledText* text : root->findChildren<StyledText*>(name))
        if (text->isVisibleTo(root)) return text->text();
      return QString();
    };
    const auto cardLine = [&] { return shown(today, q("flat-checklist-line-" + first)); };
    const QString complete = AppLocalizations::of().checklistComplete();
    if (!cutAfterClockIn) {
      EXPECT_TRUE(until(hanaDevice, [&] { return cardLine() == complete; })) << cardLine().toStdString();
    }
    // This line is already ticked, so the flag turns a done line into an issue and adds no answer:
    // three done and one flagged still make the 4/4 expected below.
    screen->raiseIssue(q(lines[1]));
    ASSERT_TRUE(until(hanaDevice, [&] {
      ChecklistLine* view = screen ? screen->lineView(q(lines[1])) : nullptr;
      return view && view->state().item.isIssue;
    }));
    // The note's field has to be there before a note is sent for the line.
    ASSERT_TRUE(until(hanaDevice, [&] { return w.window.findChild<QWidget*>(q("issue-note-" + lines[1])) != nullptr; }));
    screen->sendIssueNote(q(lines[1]), "Tap is dripping");
    ASSERT_TRUE(until(hanaDevice, [&] { return screen->lines()[1].issueNote == QString("Tap is dripping"); }));
    if (!cutAfterClockIn) {
      EXPECT_EQ(shown(screen, "checklist-answered"), "4/4");
      EXPECT_TRUE(until(hanaDevice, [&] { return today->card(q(first))->flat().checklistIssues == 1; }));
      EXPECT_EQ(cardLine(), complete);
    }
    auto* strip = screen->findChild<FlatProofStrip*>();
    ASSERT_TRUE(strip);
    strip->add();
    // The camera and library sheet: this build has no camera, so the files come from the computer.
    ASSERT_TRUE(until(hanaDevice, [&] { return w.window.findChild<QWidget*>("photo-library") != nullptr; }));
    answer(w, "photo-library");
    ASSERT_TRUE(until(hanaDevice, [&] { return !strip->busy(); }));
    screen->finish();
    // Finished, the page closes itself.
    ASSERT_TRUE(until(hanaDevice, [&] { return !screen || screen->shownProgress() == Progress::finished; }));

    if (cutAfterClockIn) {
      // All of it shows at once and waits on the device: the start, four ticks, the flag with its
      // note (one write per line), the finish and two photos.
      const HkOutboxState waiting = c.read(hkOutboxProvider);
      EXPECT_EQ(waiting.itemsOf(q(first)).size(), 4);
      EXPECT_EQ(waiting.photosOf(q(first), std::nullopt).size(), 2);
      EXPECT_EQ(waiting.progressOf(q(first)), QString("finished"));
      // The card shows the flat as finished from the waiting writes alone, as no request has got
      // through since the cut.
      EXPECT_TRUE(today->card(q(first)) && today->card(q(first))->flat().progress == Progress::finished);
      // A restart of the app keeps it.
      hanaDevice.keep.close();
      // The pages hold a reference to the container, so they are popped and deleted before it is
      // reset.
      w.nav->popToBase();
      delete today;
      delete home;
      hanaDevice.c.reset();
      // Read straight from prefs while no container exists, so the count proves what is on the
      // disk and not what the outbox holds in memory.
      EXPECT_EQ(HkOutboxStore(prefs).waiting(owner()).size(), waiting.waiting.size());
      // The client is still there, so this makes only a new container. Its outbox starts with the
      // network cut and has to load the waiting writes from prefs; the cut is lifted after that.
      open(hanaDevice, hana, "worker");
      hanaDevice.transport->cut = false;
      // One flush may leave entries behind, so it is tried up to four times. The limit makes a
      // write that never lands fail the check for an empty outbox below instead of looping for
      // ever.
      for (int pass = 0; pass < 4 && !HkOutboxStore(prefs).waiting(owner()).isEmpty(); ++pass) {
        auto flushing = hanaDevice.c->notifier(hkOutboxProvider).flush();
        pobitest::run(std::move(flushing), 120'000);
        settle(hanaDevice);
      }
    } else {
      // With the network up nothing is flushed by hand: the outbox has to empty itself.
      ASSERT_TRUE(until(hanaDevice, [&] { return HkOutboxStore(prefs).waiting(owner()).isEmpty(); }, 60'000));
      // A pause and back on the card, then the clock-out; Flat 2 is not done, so she says so.
      const auto press = [&](const char* key) {
        // The button is tapped only when the card is idle again, so a press never falls into the
        // previous action.
        ASSERT_TRUE(until(hanaDevice, [&] {
          QWidget* b = homeWindow.window.findChild<QWidget*>(key);
          return b && b->isVisible() && !home->clockCard()->busy();
        }));
        sheettest::tap(homeWindow.window.findChild<QWidget*>(key)->findChild<PressFeedback*>());
      };
      press("shift-pause");
      // The paused state is awaited before resuming, so the two writes go out one after the other.
      ASSERT_TRUE(until(hanaDevice, [&] { return home->clockCard()->shift() && home->clockCard()->shift()->isPaused(); }));
      EXPECT_EQ(hero->headline(), AppLocalizations::of().clockOnPause());
      press("shift-resume");
      ASSERT_TRUE(until(hanaDevice, [&] { return home->clockCard()->shift() && !home->clockCard()->shift()->isPaused(); }));
      press("hero-clock-out");
      ASSERT_TRUE(until(hanaDevice, [&] {
        sheettest::finishMotion(homeWindow.nav);
        QWidget* yes = homeWindow.window.findChild<QWidget*>("sheet-confirm-yes");
        return yes && yes->isVisible();
      }));
      answer(homeWindow, "sheet-confirm-yes");
      ASSERT_TRUE(until(hanaDevice, [&] { return !home->clockCard()->shift() && !home->clockCard()->busy(); }, 30'000));
      EXPECT_EQ(hero->headline(), AppLocalizations::of().clockHeroOff());
      // One string holds four facts: the shift is completed, no pause is running, the place of the
      // clock-in was stored, and exactly one pause row exists for the one pause pressed. The
      // organisation is new, so she has this shift only.
      EXPECT_EQ(pobitest::superuserValue("select status || ' ' || (paused_at is null)::text || ' ' || "
                                         "(clock_in_lat is not null)::text || ' ' || (select count(*) from "
                                         "public.work_pauses p where p.shift_id = s.id)::text from public.shifts s "
                                         "where worker_id = $1",
                                         {hana.id}),
                "completed true true 1");
    }
    EXPECT_TRUE(HkOutboxStore(prefs).waiting(owner()).isEmpty());
    // An empty waiting list alone would not show that the writes were taken, so the list of those
    // not saved has to be empty too.
    EXPECT_TRUE(HkOutboxStore(prefs).notSaved(owner()).isEmpty());
    hanaDevice.keep.close();
  }

  // What the backend holds, and what the manager sees of it.
  void managerSeesIt() {
    {
      // Only reads, so the transaction is never committed; the inner block ends it and its
      // connection before the manager's device starts.
      auto db = pobitest::superuser();
      pqxx::work tx(*db);
      const auto flat = tx.exec_params1("select progress, finished_via from public.assignment_flats where id = $1", first);
      EXPECT_EQ(flat[0].as<std::string>(), "finished");
      EXPECT_EQ(flat[1].as<std::string>(), "mark_cleaned");
      for (std::size_t l = 0; l < lines.size(); ++l) {
        // A line without a note holds null, which coalesce turns into an empty string so that
        // every row can be read the same way. Only index 1 is the flagged line.
        const auto row = tx.exec_params1("select status, coalesce(issue_note, ''), ticked_by::text from "
                                         "public.assignment_checklist_items where id = $1", lines[l]);
        EXPECT_EQ(row[0].as<std::string>(), l == 1 ? "issue" : "done") << l;
        EXPECT_EQ(row[1].as<std::string>(), l == 1 ? "Tap is dripping" : "") << l;
      }
      // Exactly two rows: a photo sent twice after the network came back would show up here as a
      // third.
      EXPECT_EQ(tx.exec_params1("select count(*) from public.assignment_flat_media where assignment_flat_id = $1", first)[0]
                    .as<int>(),
                2);
    }
    // A device with its own client and sign-in, so the housekeeper's work reaches this screen
    // through the backend.
    Device milaDevice;
    open(milaDevice, mila, "manager");
    sheettest::Window w(1280, 800);
    ProvidersOf::setScope(&w.window, milaDevice.c.get());
    auto* layout = new QVBoxLayout(w.base);
    layout->setContentsMargins(0, 0, 0, 0);
    // Given only the id, the page loads the flat itself and puts the checklist inside once it has
    // it, which is why the checklist is searched for again on each turn of the wait.
    auto* page = new AssignmentFlatScreen(*milaDevice.c, q(first));
    layout->addWidget(page);
    FlatChecklistScreen* screen = nullptr;
    ASSERT_TRUE(until(milaDevice, [&] {
      screen = page->findChild<FlatChecklistScreen*>();
      return screen && screen->lines().size() == 4;
    }));
    // The answers may be shown a moment after the lines: wait for them too.
    EXPECT_TRUE(until(milaDevice, [&] { return screen->lines()[1].isIssue(); }));
    EXPECT_EQ(screen->shownProgress(), Progress::finished);
    auto* check = w.window.findChild<QWidget*>("checklist-check");
    ASSERT_TRUE(check);
    ASSERT_TRUE(until(milaDevice, [&] { return check->isVisibleTo(screen); }));
    // What "Check this clean" opens.
    auto opening = showCheckCleanSheet(screen, *milaDevice.c, screen->flat(), {q(first)}, q(hana.fullName));
    // The task is watched and not awaited, because the sheet has to stay open while the test looks
    // into it.
    auto asked = sheettest::watchTask(std::move(opening));
    CheckCleanSheet* sheet = nullptr;
    ASSERT_TRUE(until(milaDevice, [&] {
      sheettest::finishMotion(w.nav);
      sheet = w.window.findChild<CheckCleanSheet*>();
      return sheet != nullptr;
    }));
    auto* place = sheet->findChild<StyledText*>("check-place");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->text(), "Flat 1");
    // The housekeeper's two photos open in the gallery from the sheet.
    auto* proofs = sheet->findChild<GlassLinkRow*>("check-proofs");
    ASSERT_TRUE(proofs);
    sheettest::tap(proofs->press());
    MediaGalleryScreen* gallery = nullptr;
    ASSERT_TRUE(until(milaDevice, [&] { return (gallery = w.window.findChild<MediaGalleryScreen*>()) != nullptr; }));
    // Both photos, counted by the gallery itself, close the way from the housekeeper's picker to
    // the manager.
    EXPECT_EQ(gallery->count(), 2);
    milaDevice.keep.close();
  }
};

// The run with the network up, where the outbox empties by itself and the shift is closed on the
// card. A failed ASSERT leaves only the method it stands in, so managerSeesIt still runs and tells
// what the backend holds.
TEST(FlatWorkE2E, TheHousekeepersDayReachesTheManager) {
  Day day;
  day.housekeepersDay(false);
  day.managerSeesIt();
}

// Each test builds its own Day and with it a new organisation. The manager's checks are the same
// as in the run with network: the cut may change when the work arrives, but not what arrives. The
// shift is left open here, as the pause and clock-out belong to the other run.
TEST(FlatWorkE2E, TheHousekeepersDayWithoutNetworkLandsWhenItComesBack) {
  Day day;
  day.housekeepersDay(true);
  day.managerSeesIt();
}

}  // namespace flat_work_e2e
