// The clock's doors: work needs a running clock unless the app cannot tell, the clock-out guard's
// refusal and question, the switch to another organisation's running shift, and the location choice.
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/widgets/timeclock/widgets/clock_in_required.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/live/app_resumed.h"
#include "app/features/timeclock/ui/location_compliance_watcher.h"
#include "app/features/timeclock/ui/widgets/clock_out_guard.h"
#include "app/l10n/app_localizations.h"
#include "platform/location/fake_location.h"
#include "app/features/timeclock/ui/widgets/clocked_in_elsewhere.h"
#include "app/features/timeclock/ui/widgets/skip_location_choice.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using app::ClockDoorHooks;
using app::Shift;

// Still open: it has no clock_out_at. Its worker and organisation ids match the profile that as()
// signs in.
Shift running() {
  return Shift::fromJson(QJsonObject{{"id", "s1"}, {"org_id", "o1"}, {"worker_id", "w1"},
                                     {"clock_in_at", "2026-03-02T08:00:00Z"}, {"status", "active"},
                                     {"source", "app"}, {"created_at", "2026-03-02T08:00:00Z"}});
}

// Records what the doors showed and answers their questions as told.
struct DoorsFixture : ::testing::Test {
  // One entry for each notice, confirm or menu, with its parts joined by "|", so the size counts
  // the questions and notices put up. A switch of organisation goes to switchedTo instead.
  QStringList shown;
  // Read when the confirm hook runs, not when it is installed, so a test can change it between two
  // calls.
  bool confirmAnswer = false;
  // Empty stands for a menu closed without a choice.
  std::optional<QString> menuAnswer;
  // The rows of the latest menu only; each call overwrites them.
  QList<app::DoorMenuEntry> menuEntries;
  QStringList switchedTo;
  QWidget screen;

  // The hooks sit in one shared instance and capture this fixture by pointer, so they must not
  // stay installed after the fixture is gone.
  DoorsFixture() {
    ClockDoorHooks& h = ClockDoorHooks::instance();
    h.notice = [this](QObject*, QString title, QString body) -> QCoro::Task<void> {
      shown << title + "|" + body;
      co_return;
    };
    h.confirm = [this](QObject*, app::DoorConfirm ask) -> QCoro::Task<bool> {
      shown << ask.title + "|" + ask.body + "|" + ask.confirmLabel + "|" + ask.cancelLabel +
                   (ask.danger ? "|danger" : "");
      co_return confirmAnswer;
    };
    h.menu = [this](QObject*, QString title, QList<app::DoorMenuEntry> entries)
        -> QCoro::Task<std::optional<QString>> {
      shown << title;
      menuEntries = entries;
      // Hands back a copy, so the same answer stands for the next menu as well.
      co_return std::optional<QString>(menuAnswer);
    };
    h.switchOrg = [this](pobi::ProviderContainer&, QString orgId) -> QCoro::Task<void> {
      switchedTo << orgId;
      co_return;
    };
  }
  // Drops the lambdas that point at this fixture; otherwise a later test asking through the hooks
  // would call into a destroyed object.
  ~DoorsFixture() override { ClockDoorHooks::reset(); }

  // Options for a container signed in as w1 of o1 in the given role. The shift function is stored
  // by value and called when the active shift is read, so it decides whether that read gives a
  // shift, gives nothing or fails. fromDevice marks the answer as coming from the device's copy.
  static pobi::ProviderContainer::Options as(const char* role, std::function<QCoro::Task<std::optional<Shift>>()> shift,
                                             bool fromDevice = false) {
    auto source = std::make_shared<app::ActiveShiftSource>(app::ActiveShiftSource{fromDevice});
    return {.overrides = {
                app::profileProvider.overrideWithValue(app::ProfileValue(app::Profile::fromJson(
                    QJsonObject{{"id", "w1"}, {"org_id", "o1"}, {"role", role}}))),
                app::activeShiftProvider.overrideWith([shift](pobi::Ref&) { return shift(); }),
                app::activeShiftSourceProvider.overrideWithValue(source),
                app::orgTimezoneProvider.overrideWithValue(QString("Europe/London")),
            }};
  }
};

// A read that succeeds and finds no shift, which the doors must tell apart from the failing read
// in unreadable().
QCoro::Task<std::optional<Shift>> none() { co_return std::nullopt; }
QCoro::Task<std::optional<Shift>> clockedIn() { co_return running(); }
// The co_return is never reached, but it makes this a coroutine. The exception is therefore kept
// in the task and comes out where the task is awaited, as a failed read would, and not at the call
// itself.
QCoro::Task<std::optional<Shift>> unreadable() {
  throw std::runtime_error("no answer");
  co_return std::nullopt;
}

TEST(MayBeginWork, OnlyAKnownNotClockedInStops) {
  // A shift that exists but has ended must count as off the clock, so testing only for a present
  // value would not be enough.
  const Shift done = Shift::fromJson(QJsonObject{
      {"id", "s0"}, {"org_id", "o1"}, {"worker_id", "w1"}, {"clock_in_at", "2026-03-02T06:00:00Z"},
      {"clock_out_at", "2026-03-02T07:00:00Z"}, {"status", "completed"}, {"source", "app"},
      {"created_at", "2026-03-02T06:00:00Z"}});
  struct Case {
    std::optional<Shift> shift;
    bool manager, unsure, may;
  } cases[] = {{running(), false, false, true}, {std::nullopt, false, false, false}, {done, false, false, false},
               {std::nullopt, true, false, true}, {std::nullopt, false, true, true}};
  // The same missing shift gives three results: a worker with a sure answer is stopped, while a
  // manager or an unsure answer goes through.
  for (const Case& c : cases) EXPECT_EQ(app::mayBeginWork(c.shift, c.manager, c.unsure), c.may);
}

TEST_F(DoorsFixture, WorkNeedsTheClockUnlessTheAnswerIsUnsure) {
  struct Case {
    const char* what;
    const char* role;
    std::function<QCoro::Task<std::optional<Shift>>()> shift;
    bool fromDevice;
    bool required;
    bool may;
  } cases[] = {
      {"housekeeper off the clock", "worker", none, false, true, false},
      {"housekeeper on the clock", "worker", clockedIn, false, true, true},
      {"offline, the device copy says nothing runs", "worker", none, true, true, true},
      {"the read fails", "worker", unreadable, false, true, true},
      {"an admin", "admin", none, false, true, true},
      {"nothing to start", "worker", none, false, false, true},
  };
  // Each case gets an empty record and its own container, so neither a notice nor a shift already
  // read carries over from the case before.
  for (const Case& c : cases) {
    shown.clear();
    pobi::ProviderContainer providers(as(c.role, c.shift, c.fromDevice));
    EXPECT_EQ(pobitest::run(app::ensureClockedIn(&screen, providers, c.required, "flat")), c.may) << c.what;
    // A refusal must be explained exactly once, and a pass must stay silent, even when the read
    // failed.
    EXPECT_EQ(shown.size(), c.may ? 0 : 1) << c.what;
  }
  // The loop's last case shows nothing and leaves the record empty, so the refusal is run again to
  // read its full text. The "flat" argument turns up twice in that text.
  pobi::ProviderContainer offClock(as("worker", none));
  pobitest::run(app::ensureClockedIn(&screen, offClock, true, "flat"));
  EXPECT_EQ(shown.last(),
            "Clock in first|You need to be clocked in before you can start a flat.\n\nYour hours are what this work "
            "gets recorded against, so a flat started off the clock would have nowhere to go.");
}

TEST_F(DoorsFixture, MandatoryTasksRefuseTheClockOutAndUnfinishedWorkAsksFirst) {
  ClockDoorHooks& h = ClockDoorHooks::instance();
  // The hooks below capture these lists and the flag by reference, so changing them between calls
  // changes what the next clock-out finds.
  QStringList tasks{"Lock the shed"};
  QStringList flats{"Flat 1", "Flat 2"};
  QStringList jobs{"Boiler"};
  bool jobsFail = false;
  // The hooks answer copies: a coroutine's co_return of a named list would move it away.
  h.blockingTasks = [&](pobi::ProviderContainer&, QDate, QString zone, QString member) -> QCoro::Task<QStringList> {
    // The zone and member must come from the overridden providers. These are EXPECT checks because
    // a fatal ASSERT uses a plain return, which a coroutine may not contain.
    EXPECT_EQ(zone, "Europe/London");
    EXPECT_EQ(member, "w1");
    co_return QStringList(tasks);
  };
  h.unfinishedFlats = [&](pobi::ProviderContainer&, QDate) -> QCoro::Task<QStringList> {
    co_return QStringList(flats);
  };
  h.unfinishedJobs = [&](pobi::ProviderContainer&, QDate) -> QCoro::Task<QStringList> {
    if (jobsFail) throw std::runtime_error("offline");
    co_return QStringList(jobs);
  };
  int sheetsAnnounced = 0;
  auto announce = [&sheetsAnnounced] { ++sheetsAnnounced; };
  pobi::ProviderContainer worker(as("worker", clockedIn));

  // Flats and a job are unfinished too, yet only the task is mentioned: a mandatory task refuses
  // outright, before the question about unfinished work.
  EXPECT_FALSE(pobitest::run(app::ensureMayClockOut(&screen, worker, announce)));
  EXPECT_EQ(shown.last(), "Finish your mandatory task first|You cannot clock out until this is marked done:\n"
                          "• Lock the shed");

  // With no task left, the unfinished work is asked about: two flats and one job give "2 flats · 1
  // job", with flats listed before jobs.
  tasks.clear();
  confirmAnswer = false;
  EXPECT_FALSE(pobitest::run(app::ensureMayClockOut(&screen, worker, announce))) << "Go back";
  EXPECT_EQ(shown.last(), "You still have work unfinished|2 flats · 1 job not finished today. The office will be "
                          "told if you clock out now.\n• Flat 1\n• Flat 2\n• Boiler|Clock out anyway|Go back|danger");
  confirmAnswer = true;
  EXPECT_TRUE(pobitest::run(app::ensureMayClockOut(&screen, worker, announce)));
  // One announcement for each sheet so far: the refusal, the question answered "Go back" and the
  // question answered "Clock out anyway".
  EXPECT_EQ(sheetsAnnounced, 3);

  // The flats are still unfinished and confirmAnswer is still true, so the result alone would not
  // show that the question was skipped. The count staying at 3 further down does.
  jobsFail = true;
  EXPECT_TRUE(pobitest::run(app::ensureMayClockOut(&screen, worker, announce))) << "a failed lookup lets it through";
  flats.clear();
  jobsFail = false;
  jobs.clear();
  EXPECT_TRUE(pobitest::run(app::ensureMayClockOut(&screen, worker, announce)));
  EXPECT_EQ(sheetsAnnounced, 3);

  // The same task refused the worker above; here only the role differs in a way that lets the
  // clock-out through.
  tasks << "Lock the shed";
  pobi::ProviderContainer manager(as("manager", clockedIn));
  EXPECT_TRUE(pobitest::run(app::ensureMayClockOut(&screen, manager, announce))) << "managers are never asked";
}

TEST_F(DoorsFixture, ElsewhereOffersTheSwitchAndLocationChoiceAnswersTheMenu) {
  // The time reads on the platform's clock; this one is a 24-hour clock.
  app::setUses24HourClockOverride(true);
  pobi::ProviderContainer providers(as("worker", none));
  // The organisation's name is empty on purpose, which leaves the gap after "at" and the bare
  // "Switch to" in the expected text. London is on GMT in early March, so 08:05Z reads as 08:05.
  const app::ElsewhereShift other{"o2", "", *pobi::Instant::parse("2026-03-02T08:05:00Z")};
  confirmAnswer = false;
  pobitest::run(app::showClockedInElsewhere(&screen, providers, other, "Europe/London"));
  EXPECT_TRUE(switchedTo.isEmpty());
  EXPECT_EQ(shown.last(), QString::fromUtf8("You're still clocked in elsewhere|Your shift at  is still running (since "
                                             "08:05). Clock out there first.|Switch to |Not now"));
  confirmAnswer = true;
  pobitest::run(app::showClockedInElsewhere(&screen, providers, other, "Europe/London"));
  // Exactly one entry: the declined question before it switched nothing.
  EXPECT_EQ(switchedTo, QStringList{"o2"}) << "the switch goes by id, whatever the name";

  // Closing the menu must come back as no choice, not as a default one.
  menuAnswer = std::nullopt;
  EXPECT_EQ(pobitest::run(app::showSkipLocationChoice(&screen)), std::nullopt);
  ASSERT_EQ(menuEntries.size(), 2);
  EXPECT_EQ(menuEntries[0].key, "clock-share-location");
  EXPECT_EQ(menuEntries[1].line, "Hours only: no location at clock-in or clock-out, and no route.");
  // The menu answers with a row's value, which the door turns into the enum.
  menuAnswer = "skip";
  EXPECT_EQ(pobitest::run(app::showSkipLocationChoice(&screen)), app::LocationChoice::skip);
  // menuAnswer is still "skip", so both standing answers agree to skipping.
  confirmAnswer = true;
  EXPECT_TRUE(pobitest::run(app::offerSkipLocation(&screen)));
  // The override is global and would otherwise change how later tests format times.
  app::setUses24HourClockOverride(std::nullopt);
}

// Without a feature of their own in place, the doors ask on the app's sheets: the question's texts,
// its answer, and a menu row's value.
TEST(ClockDoorSheets, QuestionsGoToTheAppsSheets) {
  // This test has no fixture, so it puts the default hooks in place itself; these are the ones
  // that open real sheets.
  ClockDoorHooks::reset();
  auto textsIn = [](QWidget& window) {
    QStringList texts;
    for (app::StyledText* t : window.findChildren<app::StyledText*>()) texts << t->text();
    return texts;
  };
  for (const char* button : {"sheet-confirm-cancel", "sheet-confirm-yes"}) {
    sheettest::Window w;
    app::DoorConfirm ask{"Clocked in elsewhere", "Since 08:00 at North.", "Switch to North", "Not now", false,
                         "stopwatch"};
    // The task is started but cannot finish yet: it waits for a button. The watcher keeps its
    // state and value for the checks below.
    auto answer = sheettest::watchTask(ClockDoorHooks::instance().confirm(w.base, ask));
    sheettest::finishMotion(w.nav);
    QCoreApplication::processEvents();
    const QStringList texts = textsIn(w.window);
    EXPECT_TRUE(texts.contains("Clocked in elsewhere")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Since 08:00 at North.")) << texts.join('|').toStdString();
    sheettest::tap(w.window.findChild<QWidget*>(button));
    // Fatal, because the next line dereferences a value that exists only once the task is done.
    ASSERT_TRUE(sheettest::pumpUntil([&] { return answer->done; })) << button;
    EXPECT_EQ(*answer->value, std::string(button) == "sheet-confirm-yes") << button;
  }
  sheettest::Window w;
  // The key names the row's widget and the value is what the menu answers, so finding
  // "clock-skip-location" and pressing it must give "skip".
  const QList<app::DoorMenuEntry> entries{{"clock-share-location", "share", "Share location", std::nullopt, "pin"},
                                          {"clock-skip-location", "skip", "Skip location", "No place", "circleSlash"}};
  auto chosen = sheettest::watchTask(ClockDoorHooks::instance().menu(w.base, "Clock in", entries));
  sheettest::finishMotion(w.nav);
  QCoreApplication::processEvents();
  auto* row = w.window.findChild<QWidget*>("clock-skip-location");
  ASSERT_TRUE(row);
  auto* tap = row->findChild<app::PressFeedback*>();
  ASSERT_TRUE(tap);
  tap->activate();
  ASSERT_TRUE(sheettest::pumpUntil([&] { return chosen->done; }));
  EXPECT_EQ(*chosen->value, std::optional<QString>("skip"));
}

// The compliance watcher asks the check after its first frame, once a minute and on every return to
// the app, one check at a time; a shift the check ended for location is explained, and the
// explanation's main button opens the app's settings page.
TEST(LocationComplianceWatcher, ExplainsAShiftEndedForLocationOneCheckAtATime) {
  // Time moves only when the test advances it, so a minute passes without waiting.
  pobi::FakeClock clock;
  pobi::ScopedClock scoped(clock);
  auto location = std::make_shared<pobi::FakeLocationServices>();
  // The service gets a raw pointer to the fake, which is declared before the container and so
  // outlives it.
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {app::locationServiceProvider.overrideWithValue(
          std::make_shared<app::LocationService>(location.get(), &clock))}});
  int checks = 0;
  std::optional<QString> answer = QStringLiteral("location_unavailable");
  const app::LocationComplianceWatcher::Check check = [&](pobi::ProviderContainer&) -> QCoro::Task<std::optional<QString>> {
    ++checks;
    // The reason is given once and then cleared: the first check reports an ended shift and every
    // later one reports that all is well.
    const std::optional<QString> reason = answer;
    answer.reset();
    co_return reason;
  };
  sheettest::Window w;
  auto* shell = new QWidget;
  shell->setObjectName(QStringLiteral("some-shell"));
  // The watcher becomes the shell's parent, as checked below, and the layout then places the
  // watcher under the window, so Qt's parent chain deletes both.
  auto* watcher = new app::LocationComplianceWatcher(c, shell, check);
  auto* l = new QVBoxLayout(w.base);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(watcher);
  EXPECT_EQ(watcher->child(), shell);
  EXPECT_EQ(shell->parentWidget(), watcher);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return checks == 1; }));
  sheettest::finishMotion(w.nav);
  QCoreApplication::processEvents();
  QStringList texts;
  for (app::StyledText* t : w.window.findChildren<app::StyledText*>()) texts << t->text();
  EXPECT_TRUE(texts.contains("You've been clocked out")) << texts.join('|').toStdString();
  const QString body =
      "Pobi has ended your shift because location is switched off. Your route cannot be recorded at all without "
      "it, so the shift could not continue.\n\nThe hours you worked up to this point are saved. If the time is "
      "wrong, ask your manager to correct it.\n\nTo start a new shift, turn location back on for Pobi and clock in "
      "again.";
  EXPECT_TRUE(texts.contains(body)) << texts.join('|').toStdString();
  // While the explanation is open, neither the minute nor a return starts a second check.
  clock.advance(app::LocationComplianceWatcher::kIntervalMs);
  watcher->lifecycle()->stateChanged(Qt::ApplicationActive);
  watcher->lifecycle()->stateChanged(Qt::ApplicationInactive);
  watcher->lifecycle()->stateChanged(Qt::ApplicationActive);
  QCoreApplication::processEvents();
  EXPECT_EQ(checks, 1);
  // The check's own coroutine has long returned; the watcher still counts as checking while its
  // explanation is open, which is what holds back a second check.
  EXPECT_TRUE(watcher->checking());
  sheettest::tap(w.window.findChild<QWidget*>(QStringLiteral("sheet-confirm-yes")));
  ASSERT_TRUE(sheettest::pumpUntil([&] { return !watcher->checking(); }));
  EXPECT_TRUE(location->settingsOpened);
  // Then each minute and each return checks again; all is well, so nothing is shown.
  clock.advance(app::LocationComplianceWatcher::kIntervalMs);
  // The minute's check has to run before the return is sent, since a return during a running check
  // would be dropped and the count would never reach 3.
  ASSERT_TRUE(sheettest::pumpUntil([&] { return checks == 2; }));
  watcher->lifecycle()->stateChanged(Qt::ApplicationInactive);
  watcher->lifecycle()->stateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return checks == 3; }));
  EXPECT_FALSE(watcher->checking());
}

// The last case is a reason the app does not know: it falls back to the "while using" words
// instead of showing an empty or raw text.
TEST(LocationComplianceWatcher, EachReasonHasItsWords) {
  const app::AppLocalizations& t = app::AppLocalizations::of();
  const struct {
    const char* reason;
    QString words;
  } cases[] = {
      {"location_unavailable", t.autoClockOutBecauseOff()},
      {"location_approximate", t.autoClockOutBecauseApproximate()},
      {"location_permission_downgraded", t.autoClockOutBecauseWhileUsing()},
      {"some_later_reason", t.autoClockOutBecauseWhileUsing()},
  };
  for (const auto& k : cases)
    EXPECT_EQ(app::LocationComplianceWatcher::reasonText(t, QString::fromLatin1(k.reason)), k.words) << k.reason;
}

}  // namespace
