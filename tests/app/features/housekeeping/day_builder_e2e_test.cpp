// The manager's planning screens against the local backend: tomorrow is built from the team's flats
// through the day builder and the housekeeper then sees her round; the flats the day list marks and
// nobody cleans are assigned, given another movement or taken off the day from the ready card;
// rounds are handed on, copied and reordered, and refused writes leave the day as it was; a nudge
// from the unfinished flats reaches the housekeeper. Screenshots of the three screens.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/glass_choice_row.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/workday/not_done_pieces.h"
#include "app/features/housekeeping/ui/screens/admin_calendar_screen.h"
#include "app/features/housekeeping/ui/screens/admin_day_builder_screen.h"
#include "app/features/housekeeping/ui/screens/housekeeper_today_screen.h"
#include "app/features/housekeeping/ui/screens/unfinished_flats_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>

using namespace app;

namespace day_builder_e2e {

// Bridges the std::string ids of the backend helpers and pqxx to the QString keys that widgets,
// providers and JSON use. The bytes are read as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// One signed-in user: a backend client and the provider container that runs on it. Team::open
// fills both, and a test can hold several devices at once to act as different people against the
// same organisation.
struct Device {
  std::unique_ptr<pobi::BackendClient> client;
  // Declared after the client so that it is destroyed first. The container's overrides hold the
  // client as a raw pointer, and the other order would leave that pointer dangling during
  // teardown.
  std::unique_ptr<pobi::ProviderContainer> c;
};

// A team of a manager and two housekeepers with three flats; today is the device's date.
struct Team {
  // Must stay the first member: the three references below point into it, and members are
  // initialised in declaration order. For the same reason a copied Team would still refer to the
  // original's people.
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker", "worker"});
  const pobitest::TestMember& mila = org.byRole("manager");
  const pobitest::TestMember& hana = org.byRole("worker", 0);
  const pobitest::TestMember& ivo = org.byRole("worker", 1);
  // Read once, so the plans, the expectations and the orgTodayProvider override in open() share
  // one date even if a test runs past midnight.
  QDate today = QDate::currentDate();
  std::vector<std::string> flats;
  QTemporaryDir dir;
  // Built from dir, which therefore has to come first. Each device opened from this Team receives
  // a pointer to this same object, so a Team must be declared before its devices and outlive them.
  pobi::Prefs prefs{dir.path() + "/prefs"};
  // Taken while members are initialised, before the constructor body switches the language, so the
  // destructor can put the earlier texts back.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  Team() {
    // The current localizations are shared by the whole process. English is fixed here because the
    // tests compare visible sentences, such as the question on the occupancy sheet.
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    // makeOrg is given roles alone, so the housekeeper flag is written straight to the two
    // workers' rows.
    tx.exec0("update public.profiles set is_housekeeper = true where id in (" + tx.quote(hana.id) + ", " +
             tx.quote(ivo.id) + ")");
    // Other code refers to flats by index into this list: 0 is Rose 1, 1 is Oak 2, 2 is Elm 3. The
    // names run against the alphabet, so a list sorted by name comes out as 2, 1, 0 and can be
    // told from insertion order.
    for (const char* name : {"Rose 1", "Oak 2", "Elm 3"})
      flats.push_back(one(tx, "insert into public.flats (org_id, name) values (" + tx.quote(org.id) + ", " +
                                  tx.quote(std::string(name)) + ") returning id"));
    // Without the commit pqxx rolls the work back when tx is destroyed, and the app's own
    // connections would never see these rows.
    tx.commit();
  }
  ~Team() {
    // Feedback still on screen is cleared before the language changes back. Tests declare Team
    // first, so this runs after their windows and devices are gone.
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }
  // Runs a statement that must yield exactly one row, such as an insert with "returning id", and
  // gives its first column as text. exec1 throws on any other number of rows, so a failed setup
  // stops the test at once.
  static std::string one(pqxx::work& tx, const std::string& sql) { return std::string(tx.exec1(sql)[0].c_str()); }
  // A round of `who` on `day` with the flats given (index, progress).
  std::vector<std::string> plan(const pobitest::TestMember& who, QDate day,
                                const std::vector<std::pair<int, const char*>>& places) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string round = one(tx, "insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" +
                                          tx.quote(org.id) + ", " + tx.quote(day.toString(Qt::ISODate).toStdString()) +
                                          ", " + tx.quote(who.id) + ") returning id");
    // These are ids of the places (assignment_flats rows), not of the flats, and they keep the
    // order of the argument. Screen actions and the nudge keys work with place ids, so the two
    // kinds must not be mixed up.
    std::vector<std::string> ids;
    // The sort order follows the argument's order from zero: {{0, "in_progress"}, {1,
    // "not_started"}} stores Rose 1 at 0 and Oak 2 at 1.
    int sort = 0;
    for (const auto& [flat, progress] : places)
      ids.push_back(one(tx, "insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order, progress) "
                            "values (" + tx.quote(org.id) + ", " + tx.quote(round) + ", " + tx.quote(flats[flat]) + ", " +
                            std::to_string(sort++) + ", " + tx.quote(std::string(progress)) + ") returning id"));
    tx.commit();
    return ids;
  }
  // The places of a day as "housekeeper:flat name" in each round's order, rounds by housekeeper.
  QStringList dayOnServer(QDate day) {
    // A new connection for each call reads what is committed in the database, independent of the
    // providers' cached state. This is how the tests tell a saved change from one that merely
    // shows on the screen.
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    QStringList out;
    // The inner joins leave out a round that has no places, so an empty round looks the same as no
    // round. Rounds are sorted by the housekeeper's id, which is generated, so whether Hana's or
    // Ivo's places come first differs between runs.
    for (const auto& row : tx.exec("select da.housekeeper_id, f.name from public.assignment_flats af "
                                   "join public.daily_assignments da on da.id = af.assignment_id "
                                   "join public.flats f on f.id = af.flat_id where da.org_id = " + tx.quote(org.id) +
                                   " and da.work_date = " + tx.quote(day.toString(Qt::ISODate).toStdString()) +
                                   " order by da.housekeeper_id, af.sort_order"))
      out << who(row[0].c_str()) + ":" + QString::fromUtf8(row[1].c_str());
    return out;
  }
  // Turns an id into a stable name for comparisons. Somebody other than the two housekeepers
  // becomes "?", which makes an unexpected owner show up in a failed comparison.
  QString who(const std::string& id) const {
    return id == hana.id ? QStringLiteral("hana") : id == ivo.id ? QStringLiteral("ivo") : QStringLiteral("?");
  }

  // Signs a member in for real over the network, then builds a container whose identity providers
  // are fixed values. The role is taken from the caller and is not compared with the member's role
  // in the organisation, so the two have to be kept in step by hand.
  void open(Device& d, const pobitest::TestMember& who, const char* role) {
    // The session lives in memory, so devices of different people do not overwrite each other's
    // sign-in, and token refresh is off, so no refresh timer is at work during a test.
    d.client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), std::make_shared<pobi::QNetworkTransport>(),
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(d.client->initialize());
    pobitest::run(d.client->auth().signInWithPassword({.email = q(who.email), .password = q(who.password)}));
    // The profile is assembled here instead of being loaded, so it holds just these four fields.
    // Flags set in the database, such as is_housekeeper, are not in it.
    const Profile me = Profile::fromJson(
        QJsonObject{{"id", q(who.id)}, {"org_id", q(org.id)}, {"role", role}, {"full_name", q(who.fullName)}});
    // Copied to a local so the provider callbacks below capture a plain date by value and not the
    // Team.
    const QDate d0 = today;
    d.c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(d.client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(q(who.id)),
                      profileProvider.overrideWithValue(ProfileValue(me)),
                      orgTodayProvider.overrideWith([d0](pobi::Ref&) {
                        // Hands over the date as soon as someone listens and then stays silent,
                        // with an empty subscription because there is nothing to cancel. The day
                        // therefore cannot change while a test runs.
                        return pobi::Stream<QDate>([d0](pobi::StreamHandlers<QDate> h) {
                          h.onData(d0);
                          return pobi::StreamSubscription();
                        });
                      })}});
  }
  // Repeats the work of an event loop until done() holds or the time is up; the result says which.
  // Nearly every step in these tests goes through it, because writes and provider updates finish
  // asynchronously.
  bool until(Device& d, const std::function<bool()>& done, int ms = 20'000) {
    return sheettest::pumpUntil([&] {
      // Several turns per check let a chain settle: a provider change posts events, and those may
      // change providers again.
      for (int i = 0; i < 4; ++i) {
        d.c->flush();
        QCoreApplication::processEvents();
        // Qt's processEvents does not deliver deferred deletes when no event loop is running.
        // Without this line, widgets released with deleteLater would stay in the tree and
        // findChild could return a stale one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
      return done();
    }, ms);
  }
  // Waits for a control of an open sheet and presses it.
  bool press(Device& d, sheettest::Window& w, const QString& key) {
    // Looked up afresh on each check, since the sheet may not exist yet when press() is called.
    // The last successful lookup is the one that gets tapped.
    QWidget* found = nullptr;
    if (!until(d, [&] {
          // Sheet animations are ended by hand before the lookup, so that the control is at its
          // final position when it is tapped.
          sheettest::finishMotion(w.nav);
          found = w.window.findChild<QWidget*>(key);
          return found && found->isVisible();
        }))
      return false;
    // A choice row takes its taps on its pressed look.
    if (auto* row = qobject_cast<GlassChoiceRow*>(found)) found = row->press();
    // The tap is the end of this method's job: true means the control was found and pressed, not
    // that its action succeeded. Callers wait for the outcome with until() afterwards.
    sheettest::tap(found);
    sheettest::finishMotion(w.nav);
    return true;
  }
  // Mounts the day builder in a test window. The window owns the screen through the layout, so the
  // returned pointer is good while that window lives. Call it once per window, because a widget
  // takes a single layout; a second day needs a second window.
  AdminDayBuilderScreen* builder(Device& d, sheettest::Window& w, QDate day) {
    // The scope is set before the screen joins the window, so descendants that look providers up
    // through their ancestors find this device's container.
    ProvidersOf::setScope(&w.window, d.c.get());
    auto* layout = new QVBoxLayout(w.base);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new AdminDayBuilderScreen(*d.c, day);
    layout->addWidget(screen);
    return screen;
  }
};

// Wraps a screen in a parentless holder carrying the device's providers, for the screenshots. The
// screenshot callbacks build a new screen per call, so the screen under test is neither moved nor
// redrawn.
QWidget* scoped(Device& d, QWidget* screen) {
  auto* holder = new QWidget;
  ProvidersOf::setScope(holder, d.c.get());
  auto* l = new QVBoxLayout(holder);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(screen);
  return holder;
}

TEST(DayBuilderE2e, TheManagerBuildsTomorrowAndTheHousekeeperSeesHerRound) {
  Team team;
  const QDate tomorrow = team.today.addDays(1);
  Device mila;
  team.open(mila, team.mila, "manager");
  {
    sheettest::Window w(1280, 800);
    AdminDayBuilderScreen* screen = team.builder(mila, w, tomorrow);
    // The empty-day notice appears once the day has loaded. Waiting for it keeps the first action
    // from racing the initial read.
    ASSERT_TRUE(team.until(mila, [&] { return screen->findChild<QWidget*>("day-nothing-planned") != nullptr; }));

    // This opens the person picker and cannot finish until someone is picked, so its result is
    // kept and not waited for; waiting here would block the press that follows. The same pattern
    // is used for the other screen actions.
    [[maybe_unused]] auto adding = screen->addHousekeeper();
    ASSERT_TRUE(team.press(mila, w, q("picker-person-" + team.hana.id)));
    // Two conditions are needed: the provider must show the new round, and the screen must have
    // finished its write before the next action starts.
    ASSERT_TRUE(team.until(mila, [&] {
      const auto rounds = mila.c->read(dayAssignmentsProvider(tomorrow));
      return rounds.hasValue() && rounds.value().size() == 1 && !screen->busy();
    }));
    // Two flats, each with its guest movement; the second goes last.
    for (const auto& [flat, movement] : {std::pair{0, "occupancy-turnover"}, std::pair{2, "occupancy-checkout"}}) {
      // Read again on each turn because its size is the baseline for the wait below: the first
      // turn waits for 0 + 1 places and the second for 1 + 1.
      const DailyAssignment round = mila.c->read(dayAssignmentsProvider(tomorrow)).value().first();
      [[maybe_unused]] auto placing = screen->addFlat(round);
      ASSERT_TRUE(team.press(mila, w, q("places-flat-" + team.flats[std::size_t(flat)])));
      // On failure the message lists the named widgets that are visible, which shows which sheet
      // was open instead of the expected one.
      ASSERT_TRUE(team.press(mila, w, movement)) << [&] {
        std::string all;
        for (QWidget* x : w.window.findChildren<QWidget*>()) if (!x->objectName().isEmpty() && x->isVisible()) all += x->objectName().toStdString() + " ";
        return all;
      }();
      ASSERT_TRUE(team.until(mila, [&] {
        const auto rounds = mila.c->read(dayAssignmentsProvider(tomorrow));
        return rounds.hasValue() && rounds.value().first().flats.size() == round.flats.size() + 1 && !screen->busy();
      })) << team.dayOnServer(tomorrow).join(",").toStdString() << " busy " << screen->busy() << " toast "
          << [&] {
               std::string all;
               for (StyledText* x : w.window.findChildren<StyledText*>()) if (x->isVisible()) all += x->text().toStdString() + " | ";
               return all;
             }();
    }
    EXPECT_EQ(team.dayOnServer(tomorrow), QStringList({"hana:Rose 1", "hana:Elm 3"}));
    // A snapshot with Rose 1 first and Elm 3 last. It is not refreshed by the reordering below, so
    // first() and last() on it keep meaning those two flats even after they have swapped places on
    // the server.
    const DailyAssignment round = mila.c->read(dayAssignmentsProvider(tomorrow)).value().first();
    EXPECT_EQ(round.flats.last().occupancy, Occupancy::checkout);

    // The last flat first, with the keyboard on its handle.
    QWidget* handle = screen->findChild<QWidget*>(QStringLiteral("drag-flat-") + round.flats.last().id);
    ASSERT_TRUE(handle);
    handle->setFocus();
    // One press of Up moves the handle's place one slot. With two places that takes Elm 3 from
    // last to first.
    QTest::keyClick(handle, Qt::Key_Up);
    ASSERT_TRUE(team.until(mila, [&] { return team.dayOnServer(tomorrow).first() == "hana:Elm 3" && !screen->busy(); }));
    EXPECT_EQ(screen->card(round.id)->input().order.first(), round.flats.last().id);

    // A note for the housekeeper.
    [[maybe_unused]] auto noting = screen->editNote(round.flats.first());
    ASSERT_TRUE(team.until(mila, [&] {
      sheettest::finishMotion(w.nav);
      return w.window.findChild<QWidget*>("day-note-field") != nullptr;
    }));
    QWidget* field = w.window.findChild<QWidget*>("day-note-field");
    // The object name may sit on the editor itself or on a widget around it, and the editor may be
    // single-line or multi-line. Each combination is tried so the test does not depend on which is
    // used.
    auto* line = qobject_cast<QLineEdit*>(field) ? qobject_cast<QLineEdit*>(field) : field->findChild<QLineEdit*>();
    auto* multi =
        qobject_cast<QPlainTextEdit*>(field) ? qobject_cast<QPlainTextEdit*>(field) : field->findChild<QPlainTextEdit*>();
    if (multi) multi->setPlainText("Deep clean the oven");
    else if (line) line->setText("Deep clean the oven");
    ASSERT_TRUE(team.press(mila, w, "sheet-prompt-save"));
    ASSERT_TRUE(team.until(mila, [&] {
      const auto rounds = mila.c->read(dayAssignmentsProvider(tomorrow));
      return rounds.hasValue() && rounds.value().first().flats.last().adminNote == QString("Deep clean the oven");
    }));

    pobitest::shootVariants("day-builder", [&](const pobitest::ShotVariant&) {
      return scoped(mila, new AdminDayBuilderScreen(*mila.c, tomorrow));
    });
  }

  Device hana;
  // Hana gets her own client and container, so what she sees has travelled through the backend and
  // not through Mila's cached state.
  team.open(hana, team.hana, "worker");
  sheettest::Window w(390, 844);
  ProvidersOf::setScope(&w.window, hana.c.get());
  auto* layout = new QVBoxLayout(w.base);
  // The screen is given tomorrow explicitly, while the device's own today stays unchanged.
  auto* today = new HousekeeperTodayScreen(*hana.c, tomorrow);
  layout->addWidget(today);
  // Both flats must have arrived before first() and last() are read; the checks below then confirm
  // the new order and the note on Rose 1.
  ASSERT_TRUE(team.until(hana, [&] { return today->cards().size() == 2; }));
  EXPECT_EQ(today->cards().first()->flat().placeName(uiTexts()), "Elm 3");
  EXPECT_EQ(today->cards().last()->flat().adminNote, QString("Deep clean the oven"));
}

TEST(DayBuilderE2e, ReadyFlatsAreAssignedGivenAnotherMovementOrTakenOffTheDay) {
  Team team;
  const QDate tomorrow = team.today.addDays(1);
  const std::string dayKey = tomorrow.toString(Qt::ISODate).toStdString();
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    // Matched to the flats by index: Rose 1 has a turnover, Oak 2 a check-in and Elm 3 a service.
    // No round is planned, so all three await a housekeeper.
    const char* movements[] = {"turnover", "checkin", "service"};
    for (int i = 0; i < 3; ++i)
      tx.exec("insert into public.flat_day_status (org_id, flat_id, work_date, status) values (" + tx.quote(team.org.id) +
              ", " + tx.quote(team.flats[std::size_t(i)]) + ", " + tx.quote(dayKey) + ", '" + movements[i] + "')");
    tx.commit();
  }
  // A missing row and a row with a null status both read as "none", so the test accepts either way
  // of clearing a movement.
  const auto statusOnServer = [&](int flat) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const auto rows = tx.exec("select coalesce(status, 'none') from public.flat_day_status where flat_id = " +
                              tx.quote(team.flats[std::size_t(flat)]) + " and work_date = " + tx.quote(dayKey));
    return rows.empty() ? std::string("none") : std::string(rows[0][0].c_str());
  };
  Device mila;
  team.open(mila, team.mila, "manager");
  sheettest::Window w(390, 844);
  AdminDayBuilderScreen* screen = team.builder(mila, w, tomorrow);
  const auto shown = [&] {
    QStringList names;
    for (const ReadyFlat& r : screen->readyShown()) names << r.flat.name() + ":" + dayStatusName(r.status);
    return names;
  };
  ASSERT_TRUE(team.until(mila, [&] { return shown().size() == 3; }));
  // In the flats' order, which is by name.
  EXPECT_EQ(shown(), (QStringList{"Elm 3:service", "Oak 2:checkin", "Rose 1:turnover"}));
  // Returns a copy of the flat as the card shows it now, or an empty ReadyFlat if it is not there.
  // Call it before an action takes the flat off the card.
  const auto pair = [&](const QString& name) {
    for (const ReadyFlat& r : screen->readyShown())
      if (r.flat.name() == name) return r;
    return ReadyFlat{};
  };
  pobitest::shootVariants("day-builder-ready", [&](const pobitest::ShotVariant&) {
    return scoped(mila, new AdminDayBuilderScreen(*mila.c, tomorrow));
  });

  // Rose 1 to Hana: it leaves the card and lands in her new round.
  [[maybe_unused]] auto assigning = screen->assignReady({pair("Rose 1")});
  ASSERT_TRUE(team.press(mila, w, q("picker-person-" + team.hana.id)));
  // No round existed for this day, so seeing Hana's name here also proves that assigning created
  // one.
  ASSERT_TRUE(team.until(mila, [&] { return team.dayOnServer(tomorrow) == QStringList{"hana:Rose 1"}; }));
  ASSERT_TRUE(team.until(mila, [&] { return shown() == QStringList({"Elm 3:service", "Oak 2:checkin"}); }));
  // The server, the ready card and the list of rounds are updated separately, so each gets its own
  // wait. The last one makes sure the new round has a card before the test goes on.
  ASSERT_TRUE(team.until(mila, [&] {
    const auto rounds = mila.c->read(dayAssignmentsProvider(tomorrow));
    return rounds.hasValue() && rounds.value().size() == 1 && screen->card(rounds.value().first().id) != nullptr;
  }));

  // The same movement again writes nothing; guests staying take Oak 2 off the card once saved.
  const ReadyFlat oak = pair("Oak 2");
  [[maybe_unused]] auto keeping = screen->setReadyStatus(oak);
  // The sheet asks about the day it is for.
  ASSERT_TRUE(team.until(mila, [&] {
    sheettest::finishMotion(w.nav);
    for (StyledText* x : w.window.findChildren<StyledText*>())
      if (x->isVisible() && x->text() == "What's happening there tomorrow?") return true;
    return false;
  }));
  ASSERT_TRUE(team.press(mila, w, "occupancy-checkin"));
  EXPECT_EQ(statusOnServer(1), "checkin");
  [[maybe_unused]] auto staying = screen->setReadyStatus(oak);
  ASSERT_TRUE(team.press(mila, w, "occupancy-staying"));
  ASSERT_TRUE(team.until(mila, [&] { return shown() == QStringList{"Elm 3:service"}; }));
  EXPECT_EQ(statusOnServer(1), "staying");

  // Elm 3 off the day: asked first, then its movement is cleared.
  [[maybe_unused]] auto removing = screen->removeReady(pair("Elm 3"));
  ASSERT_TRUE(team.press(mila, w, "sheet-confirm-yes"));
  // The screen and the database are both checked, since the flat must leave the card and its
  // movement must be gone from the stored day.
  ASSERT_TRUE(team.until(mila, [&] { return shown().isEmpty() && statusOnServer(2) == "none"; }));
  // With no flats left the card itself is removed, not shown empty.
  EXPECT_FALSE(screen->findChild<QWidget*>("day-ready-card"));
}

TEST(DayBuilderE2e, RoundsMoveAndCopyWholeAndRefusedWritesLeaveTheDayAsItWas) {
  Team team;
  // Rose 1 is started and Oak 2 is not. That difference drives both the refused removal and the
  // split when the round is handed on.
  const std::vector<std::string> places = team.plan(team.hana, team.today, {{0, "in_progress"}, {1, "not_started"}});
  Device mila;
  team.open(mila, team.mila, "manager");
  sheettest::Window w(390, 844);
  AdminDayBuilderScreen* screen = team.builder(mila, w, team.today);
  ASSERT_TRUE(team.until(mila, [&] {
    const auto rounds = mila.c->read(dayAssignmentsProvider(team.today));
    return rounds.hasValue() && rounds.value().size() == 1;
  }));
  const DailyAssignment round = mila.c->read(dayAssignmentsProvider(team.today)).value().first();
  const QStringList before = team.dayOnServer(team.today);

  // Refused: a place someone works on, and an order naming a place that is not the team's.
  [[maybe_unused]] auto removing = screen->removePlace(round.flats.first());
  ASSERT_TRUE(team.press(mila, w, "sheet-confirm-yes"));
  // A refused write changes nothing that could be waited for, so the end of the screen's busy
  // state marks the answer.
  ASSERT_TRUE(team.until(mila, [&] { return !screen->busy(); }));
  // The list names one real place and one random id. If the write were applied in part, Oak 2
  // could move ahead of Rose 1 and the comparison below would show it.
  [[maybe_unused]] auto ordering = screen->reorder(round.id, {q(places[1]), QUuid::createUuid().toString(QUuid::WithoutBraces)});
  ASSERT_TRUE(team.until(mila, [&] { return !screen->busy(); }));
  EXPECT_EQ(team.dayOnServer(team.today), before);

  // Handed to Ivo, leaving the started flat with Hana.
  [[maybe_unused]] auto moving = screen->reassign(round, "Hana");
  ASSERT_TRUE(team.press(mila, w, q("picker-person-" + team.ivo.id)));
  // Cancel does not call off the handover here. It is the answer that leaves the started flat
  // behind, so Oak 2 still goes to Ivo while Rose 1 stays with Hana.
  ASSERT_TRUE(team.press(mila, w, "sheet-confirm-cancel"));
  // Checked with contains() because the order of the two rounds depends on generated ids.
  ASSERT_TRUE(team.until(mila, [&] { return team.dayOnServer(team.today).size() == 2 && team.dayOnServer(team.today).contains("ivo:Oak 2"); }));
  EXPECT_TRUE(team.dayOnServer(team.today).contains("hana:Rose 1"));

  // Copied onto tomorrow: both rounds, nothing started.
  ASSERT_TRUE(team.until(mila, [&] { return !screen->busy(); }));
  // A second window on the same device, so both days' screens share one container.
  sheettest::Window w2(390, 844);
  AdminDayBuilderScreen* next = team.builder(mila, w2, team.today.addDays(1));
  [[maybe_unused]] auto copying = next->duplicateYesterday();
  ASSERT_TRUE(team.press(mila, w2, "sheet-confirm-yes"));
  ASSERT_TRUE(team.until(mila, [&] { return team.dayOnServer(team.today.addDays(1)).size() == 2; }));
  // The lists can be compared directly: both days sort by the same housekeeper ids, so equal plans
  // give equal order.
  EXPECT_EQ(team.dayOnServer(team.today.addDays(1)), team.dayOnServer(team.today));
}

TEST(DayBuilderE2e, ANudgeFromTheUnfinishedFlatsReachesTheHousekeeper) {
  Team team;
  // Yesterday holds one flat not started and one in progress. Both count as unfinished, which
  // gives the two rows expected below.
  const std::vector<std::string> places = team.plan(team.hana, team.today.addDays(-1), {{0, "not_started"}, {2, "in_progress"}});
  team.plan(team.ivo, team.today, {{1, "not_started"}});  // today is never late
  Device mila;
  team.open(mila, team.mila, "manager");
  sheettest::Window w(390, 844);
  ProvidersOf::setScope(&w.window, mila.c.get());
  auto* layout = new QVBoxLayout(w.base);
  auto* screen = new UnfinishedFlatsScreen(*mila.c);
  layout->addWidget(screen);
  // Keyed by the place in the round, not by the flat, as is the stored nudge's subject_id.
  const QString nudgeKey = q("nudge-flat-" + places[0]);
  ASSERT_TRUE(team.until(mila, [&] { return screen->findChild<QWidget*>(nudgeKey) != nullptr; }));
  EXPECT_EQ(screen->findChildren<NotDoneRow*>().size(), 2);
  // The month with today's legend and the card of what was left yesterday.
  const QDate month(team.today.year(), team.today.month(), 1);
  ASSERT_TRUE(team.until(mila, [&] {
    return mila.c->read(monthSummariesProvider(month)).hasValue() && mila.c->read(unfinishedPastFlatsProvider).hasValue();
  }));
  // Holds a subscription on the month's numbers, so they stay in use while the calendar is built
  // anew for each screenshot.
  const auto keep = mila.c->listen(monthSummariesProvider(month), [] {});
  pobitest::shootVariants("cleaning-calendar", [&](const pobitest::ShotVariant&) {
    return scoped(mila, new PushedPage(&AppLocalizations::adminTabCleaning, new AdminCalendarScreen(*mila.c)));
  });
  pobitest::shootVariants("unfinished-flats", [&](const pobitest::ShotVariant&) {
    return scoped(mila, new UnfinishedFlatsScreen(*mila.c));
  });

  sheettest::tap(screen->findChild<QWidget*>(nudgeKey));
  // The button's name changes from "nudge-flat-" to "nudged-flat-" with the same id, so the row
  // itself shows that the tap registered.
  ASSERT_TRUE(team.until(mila, [&] { return screen->findChild<QWidget*>(q("nudged-flat-" + places[0])) != nullptr; }));
  // The row may say "nudged" before the server's answer lands; wait for the stored nudge itself.
  auto db = pobitest::superuser();
  // The connection is reused, but each call opens and ends its own transaction. pqxx permits one
  // at a time per connection, and a new one sees rows committed since the last call.
  const auto nudgesOf = [&] {
    pqxx::work tx(*db);
    return tx.exec("select user_id from public.nudges where kind = 'flat' and subject_id = " + tx.quote(places[0]));
  };
  ASSERT_TRUE(team.until(mila, [&] { return !nudgesOf().empty(); }));
  const auto rows = nudgesOf();
  // One tap must store one nudge, addressed to the person whose round holds the place.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::string(rows[0][0].c_str()), team.hana.id);
}

}  // namespace day_builder_e2e
