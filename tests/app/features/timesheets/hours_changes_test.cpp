// The hours history as the office and the worker read it: each change's title and field lines, the
// raw audit log's actions, the shift changes sheet, and the hours changes page that loads earlier
// changes fifty at a time over a fake backend; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/widgets/timeclock/shift_row_menu.h"
#include "app/core/widgets/timesheets/change_row.h"
#include "app/core/widgets/timesheets/shift_changes_sheet.h"
#include "app/core/money/money.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/timesheets/ui/hours_changes_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/sheet_shots.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace hours_changes_views {

using namespace app;

// Text that isn't valid JSON gives an empty object and no error, so a typo in a fixture shows up
// as missing fields, not as a parse failure.
QJsonObject jsonOf(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

HoursChange change(const char* text) { return HoursChange::fromJson(jsonOf(text)); }

// The ids "gone" and "nobody" used below are deliberately not in this list: they stand for people
// whose name can't be found.
ProfilesById team() {
  return ProfilesById(QList<Profile>{Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"full_name", "Hannah Reed"}}),
                                     Profile::fromJson({{"id", "w2"}, {"org_id", "o1"}, {"full_name", "Harry Cole"}}),
                                     Profile::fromJson({{"id", "m1"}, {"org_id", "o1"}, {"full_name", "Max Field"}})});
}

// Runs an entry through the same parsing and field code as the views, with the fixed team
// supplying names for ids.
std::vector<ChangeFieldLine> lines(const char* text) { return change_rows::fieldLines(change(text), team(), uiTexts()); }

// Several widgets can share a name, some of them hidden, so one visible match is enough.
// Visibility is judged relative to the root, so the root itself need not be on screen.
bool showsView(QWidget* root, const QString& name) {
  for (QWidget* w : root->findChildren<QWidget*>(name))
    if (w->isVisibleTo(root)) return true;
  return false;
}

TEST(ChangeRows, EachKindOfChangeTellsItsOwnFields) {
  const AppLocalizations& t = uiTexts();
  const QString dash = t.payrollUnknown();
  // The entry lists no changed fields and has no old values. Day, clock-in and clock-out are still
  // expected, each with a dash on the old side, and the missing clock-out gets a dash on the new
  // side too.
  const HoursChange added = change(R"({"kind":"shift","id":"c1","changed_at":"2026-03-02T18:00:00Z","actor_id":"m1",
    "action":"created","fields":[],"new":{"clock_in_at":"2026-03-02T08:00:00Z","clock_out_at":null,"tz":"Europe/London"}})");
  EXPECT_EQ(change_rows::titleOf(added, t), t.tsChangeShiftAdded() + " · Mon 2 Mar");
  EXPECT_EQ(change_rows::fieldLines(added, team(), t),
            (std::vector<ChangeFieldLine>{{t.tsChangeFieldDay(), dash, "Mon 2 Mar"},
                                          {t.tsChangeFieldIn(), dash, "08:00"},
                                          {t.tsChangeFieldOut(), dash, dash}}))
      << "a running shift has no clock-out";
  // The listed fields don't map one to one onto lines. Moving a clock-in from 23:00 on 2 March to
  // 00:30 on 3 March names one field but gives a day line and a time line; moving it from 08:00 to
  // 07:30 gives the time line alone.
  struct Case {
    const char* what;
    const char* entry;
    // Rates arrive in pounds and are shown from pence, so 12.5 becomes 1250. A change of basis
    // also brings a rate line, though only the basis is listed, with a dash where the new side has
    // no rate.
    std::vector<ChangeFieldLine> lines;
  } cases[] = {
      {"only the note", R"({"kind":"shift","id":"c2","changed_at":"2026-03-02T18:00:00Z","action":"edited","fields":["note"],
        "old":{"clock_in_at":"2026-03-02T08:00:00Z","note":null},"new":{"clock_in_at":"2026-03-02T08:00:00Z","note":"Keys"}})",
       {{t.tsChangeFieldNote(), dash, "Keys"}}},
      {"the clock-in to the next day", R"({"kind":"shift","id":"c3","changed_at":"2026-03-02T18:00:00Z","fields":["clock_in_at"],
        "old":{"clock_in_at":"2026-03-02T23:00:00Z"},"new":{"clock_in_at":"2026-03-03T00:30:00Z"}})",
       {{t.tsChangeFieldDay(), "Mon 2 Mar", "Tue 3 Mar"}, {t.tsChangeFieldIn(), "23:00", "00:30"}}},
      {"the clock-in within its day", R"({"kind":"shift","id":"c4","changed_at":"2026-03-02T18:00:00Z","fields":["clock_in_at"],
        "old":{"clock_in_at":"2026-03-02T08:00:00Z"},"new":{"clock_in_at":"2026-03-02T07:30:00Z"}})",
       {{t.tsChangeFieldIn(), "08:00", "07:30"}}},
      {"a reassignment to someone who left", R"({"kind":"shift","id":"c5","changed_at":"2026-03-02T18:00:00Z","fields":["worker_id"],
        "old":{"worker_id":"w1"},"new":{"worker_id":"gone"}})",
       {{t.tsChangeFieldPerson(), "Hannah Reed", t.auditUnknownUser()}}},
      {"a new hourly rate", R"({"kind":"pay","id":"p1","changed_at":"2026-03-02T18:00:00Z","fields":["hourly_rate"],
        "old":{"pay_basis":"hourly","hourly_rate":12.5},"new":{"pay_basis":"hourly","hourly_rate":13}})",
       {{t.tsChangeFieldRate(), formatMoney(1250), formatMoney(1300)}}},
      {"per hour to per flat", R"({"kind":"pay","id":"p2","changed_at":"2026-03-02T18:00:00Z","fields":["pay_basis"],
        "old":{"pay_basis":"hourly","hourly_rate":12.5},"new":{"pay_basis":"per_flat"}})",
       {{t.tsChangeFieldBasis(), t.payBasisHourly(), t.payBasisPerFlat()}, {t.tsChangeFieldRate(), formatMoney(1250), dash}}},
  };
  // Whole lists are compared, so an extra line or a different order fails as well as a wrong
  // value.
  for (const Case& c : cases) EXPECT_EQ(lines(c.entry), c.lines) << c.what;

  const HoursChange why = change(R"({"kind":"shift","id":"c6","changed_at":"2026-03-02T18:05:00Z","actor_id":"nobody",
    "reason":"left early","fields":[]})");
  EXPECT_EQ(change_rows::metaOf(why, team(), t), t.notifShiftEndedByAppBody("Mon 2 Mar, 18:05", t.auditUnknownUser()) +
                                                      " · left early");
  EXPECT_EQ(change_rows::titleOf(why, t), t.tsChangeShiftEdited()) << "no times: no day";
}

TEST(ChangeRows, RawRowsNamePausesApart) {
  // A raw row says only insert, update or delete, so a pause has to be read from the values.
  // Gaining paused_at while the status stays active is a pause, and losing it is a resume, whether
  // the key is null or absent. If the status changes as well, the row counts as a plain edit.
  const struct {
    const char* what;
    const char* row;
    const char* action;
  } cases[] = {
      {"set the pause", R"({"action":"update","old":{"status":"active","paused_at":null},"new":{"status":"active","paused_at":"2026-03-02T10:00:00Z"}})", "paused"},
      {"cleared the pause", R"({"action":"update","old":{"status":"active","paused_at":"2026-03-02T10:00:00Z"},"new":{"status":"active"}})", "resumed"},
      {"ended the shift too", R"({"action":"update","old":{"status":"active","paused_at":"x"},"new":{"status":"completed"}})", "edited"},
      {"an office edit", R"({"action":"update","old":{"status":"completed"},"new":{"status":"completed"}})", "edited"},
      {"added", R"({"action":"insert","new":{}})", "created"},
      {"removed", R"({"action":"delete","old":{}})", "deleted"},
  };
  for (const auto& c : cases) EXPECT_EQ(shift_changes::rawAction(jsonOf(c.row)), QString::fromLatin1(c.action)) << c.what;
}

// A worker with `total` changes, one a minute back from 18:00; the backend pages them by cursor.
struct ChangesRig : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // Read by the backend at each request, so raising it during a test acts as a new change
  // arriving.
  int total = 0;
  // Affects only requests that carry a cursor. The first page still loads, so a test can fail the
  // earlier changes alone.
  bool failOlder = false;
  // Counts requests for earlier pages, failed ones included, but not the first page.
  int pageReads = 0;
  // Holds a plain pointer to the client, so it must stay declared after it and thus be destroyed
  // before it.
  std::unique_ptr<pobi::ProviderContainer> container;
  const Profile worker = Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"full_name", "Hannah Reed"}});

  // The newest has the highest number: a new change is a new id at the top.
  QJsonObject entry(int i) const {
    // Index 0 is the newest. With 120 changes, entry(0) is c119 at 19:59 and entry(119) is c000 at
    // 18:00. Numbers belong to the change and not to its place, so raising the total leaves the
    // ids of older changes as they were.
    const int serial = total - 1 - i;
    const pobi::Instant at = pobi::Instant::parse("2026-03-01T18:00:00Z")->addSecs(60 * serial);
    return QJsonObject{{"kind", "shift"},
                       {"id", QStringLiteral("c%1").arg(serial, 3, 10, QLatin1Char('0'))},
                       {"changed_at", at.toString()},
                       {"actor_id", "m1"},
                       {"action", "edited"},
                       {"fields", QJsonArray{"note"}},
                       {"old", QJsonObject{{"note", QJsonValue()}}},
                       {"new", QJsonObject{{"note", QStringLiteral("Note %1").arg(i)}}}};
  }

  void SetUp() override {
    http->yieldFirst = true;
    http->handler = [this](const pobi::HttpRequest& r) {
      // Any other read gets an empty list, so unrelated providers can load without adding rows.
      if (!r.url.path().endsWith("/rpc/hours_changes_v1")) return pobitest::jsonResponse(200, "[]");
      const QJsonObject args = QJsonDocument::fromJson(r.body).object();
      int from = 0;
      if (args.value("p_before_id").isString()) {
        ++pageReads;
        if (failOlder) return pobitest::jsonResponse(500, R"({"message":"boom"})");
        // Turns the cursor back into an index. With 120 changes the first page ends at c070, so
        // 120 − 70 = 50, which is the entry just after it; nothing is repeated or skipped.
        from = total - args.value("p_before_id").toString().mid(1).toInt();
      }
      QJsonArray page;
      // Stops at the limit or at the last change, whichever comes first. From index 100 of 120
      // with a limit of 50, the page holds 20.
      for (int i = from; i < total && page.size() < args.value("p_limit").toInt(); ++i) page.append(entry(i));
      return pobitest::jsonResponse(200, QJsonDocument(page).toJson());
    };
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      orgProfilesProvider.overrideWithValue(team())}});
  }
  // Returns once the screen's root view is there, which doesn't mean that its rows are; callers
  // wait for those themselves. The caller owns the screen and must let it go before the fixture's
  // container.
  std::unique_ptr<HoursChangesScreen> open() {
    auto screen = std::make_unique<HoursChangesScreen>(*container, worker);
    screen->resize(390, 844);
    screen->show();
    pobitest::waitUntil([&] { return showsView(screen.get(), "hours-changes-screen"); }, 3000);
    return screen;
  }
  // Hidden rows are left out, so the count is what a reader would see.
  static int rows(QWidget* screen) {
    int n = 0;
    for (QWidget* w : screen->findChildren<ChangeRow*>())
      if (w->isVisibleTo(screen)) ++n;
    return n;
  }
  // What the shown pill does, once it can be pressed.
  static void more(HoursChangesScreen* screen) {
    // Requires a pill that is both visible and enabled, then calls loadMore directly and drops its
    // task. With no such pill nothing starts, and the caller's check on loading() fails.
    for (auto* pill : screen->findChildren<TsPillButton*>("changes-more"))
      if (pill->isVisibleTo(screen) && pill->enabledAction()) {
        (void)screen->loadMore();
        return;
      }
  }
};

TEST_F(ChangesRig, EarlierChangesComeFiftyAtATimeUntilThereAreNoMore) {
  // A full page can't tell whether more follow. With 50 changes the pill therefore stays until one
  // press brings an empty page, while 49 end the list at once. With 120, the presses show 100 and
  // then 120.
  const struct {
    int total;
    int presses;
    int shown;
    bool pill;
  } cases[] = {{0, 0, 0, false}, {49, 0, 49, false}, {50, 0, 50, true}, {50, 1, 50, false}, {120, 1, 100, true},
               {120, 2, 120, false}};
  for (const auto& c : cases) {
    total = c.total;
    // All cases share one container, so without this a case could be given the list kept from the
    // case before.
    container->invalidate(hours_changes::hoursChangesProvider);
    auto screen = open();
    // The newest change of this case, not the last case's list while it reloads.
    const QString newest = QStringLiteral("change-row-c%1").arg(c.total - 1, 3, 10, QLatin1Char('0'));
    if (c.total > 0) ASSERT_TRUE(pobitest::waitUntil([&] { return showsView(screen.get(), newest); }, 3000));
    for (int i = 0; i < c.presses; ++i) {
      ASSERT_TRUE(pobitest::waitUntil([&] { return showsView(screen.get(), "changes-more"); }, 2000));
      more(screen.get());
      // Checked before the event loop runs again: the load has to be marked as started within the
      // call itself.
      ASSERT_TRUE(screen->loading());
      ASSERT_TRUE(pobitest::waitUntil([&] { return !screen->loading(); }, 3000));
    }
    // The result is ignored on purpose of the check below, which reports the actual count if the
    // wait runs out.
    pobitest::waitUntil([&] { return rows(screen.get()) == c.shown; }, 2000);
    EXPECT_EQ(rows(screen.get()), c.shown) << c.total << " after " << c.presses;
    EXPECT_EQ(showsView(screen.get(), "changes-more"), c.pill) << c.total << " after " << c.presses;
    EXPECT_EQ(showsView(screen.get(), "changes-empty-card"), c.total == 0) << c.total;
  }
}

TEST_F(ChangesRig, OneLoadAtATimeAFailureKeepsWhatIsShownAndAReloadStartsOver) {
  total = 120;
  auto screen = open();
  (void)screen->loadMore();
  ASSERT_TRUE(screen->loading());
  (void)screen->loadMore();
  ASSERT_TRUE(pobitest::waitUntil([&] { return !screen->loading(); }, 10000));
  EXPECT_EQ(pageReads, 1) << "a second press while one load runs starts nothing";
  // Counts only what came after the first page, so 50 here means 100 changes in all.
  EXPECT_EQ(screen->olderCount(), 50);

  failOlder = true;
  (void)screen->loadMore();
  ASSERT_TRUE(pobitest::waitUntil([&] { return !screen->loading(); }, 10000));
  EXPECT_EQ(screen->olderCount(), 50) << "a failed page keeps the earlier ones";
  // A failure must not pass for the end of the list, or the remaining 20 changes could no longer
  // be asked for.
  EXPECT_FALSE(screen->atEnd());
  ToastBar* bar = ToastHost::of(screen.get())->current();
  ASSERT_TRUE(bar);
  // The message is split into a title and the rest, and the toast's title label carries just the
  // first part.
  EXPECT_EQ(bar->findChild<StyledText*>("toast-title")->text(), AppFeedback::split(uiTexts().tsChangesLoadFailed()).title);

  // Before this the first page ran from c119 to c070 and the earlier one from c069 to c020. Now
  // the first page ends at c071, so keeping the earlier page would lose c070 between them.
  // Dropping it lets the next cursor start from the new last row.
  total = 121;  // a new change arrives: the newest 50 shift by one
  container->invalidate(hours_changes::hoursChangesProvider);
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen->olderCount() == 0; }, 3000));
  EXPECT_TRUE(pobitest::waitUntil([&] { return showsView(screen.get(), "changes-more"); }, 2000));

  // Opening a second row closes the first, and toggling the open row again leaves none open.
  screen->toggle("c001");
  EXPECT_EQ(screen->expandedId(), QStringLiteral("c001"));
  screen->toggle("c002");
  EXPECT_EQ(screen->expandedId(), QStringLiteral("c002")) << "one row open at a time";
  screen->toggle("c002");
  EXPECT_EQ(screen->expandedId(), std::nullopt);
}

TEST_F(ChangesRig, TheWorkersOwnSheetHasNoRawLog) {
  total = 2;
  const Shift shift = Shift::fromJson({{"id", "s1"}, {"org_id", "o1"}, {"worker_id", "w1"},
                                       {"clock_in_at", "2026-03-02T08:00:00Z"}, {"status", "completed"},
                                       {"clock_out_at", "2026-03-02T16:00:00Z"}, {"source", "app"},
                                       {"created_at", "2026-03-02T08:00:00Z"}});
  // Both readers get the same changes; the flag decides only whether the link to the raw log is
  // offered.
  for (bool office : {true, false}) {
    ShiftChangesSheet sheet(*container, shift, office);
    sheet.resize(390, 600);
    sheet.show();
    pobitest::waitUntil([&] { return showsView(&sheet, "change-row-c000"); }, 3000);
    EXPECT_TRUE(showsView(&sheet, "change-row-c000")) << office;
    // The wait's own result is the answer. Absence can be shown only by letting the time run out,
    // so the worker's round gets a short limit and the office's a longer one.
    EXPECT_EQ(pobitest::waitUntil([&] { return showsView(&sheet, "changes-show-all"); }, office ? 2000 : 300), office);
  }
}

TEST_F(ChangesRig, TheClockDaysRowMenuOpensTheShiftsChangesLockedOrNot) {
  total = 1;
  const Shift shift = Shift::fromJson({{"id", "s1"}, {"org_id", "o1"}, {"worker_id", "w1"},
                                       {"clock_in_at", "2026-03-02T08:00:00Z"}, {"status", "completed"},
                                       {"clock_out_at", "2026-03-02T16:00:00Z"}, {"source", "app"},
                                       {"created_at", "2026-03-02T08:00:00Z"}});
  for (bool locked : {false, true}) {
    sheettest::Window w;
    // The menu is given a widget and no container, so the scope set on that widget is where its
    // providers come from.
    ProvidersOf::setScope(w.base, container.get());
    auto menu = pobi::test::watchTask(showShiftRowMenu(w.base, QDate(2026, 3, 2), shift, locked));
    sheettest::finishMotion(w.nav);
    // A locked day loses edit and delete, while the history entry must be there in both rounds.
    EXPECT_EQ(showsView(&w.window, "shift-menu-edit"), !locked) << locked;
    EXPECT_EQ(showsView(&w.window, "shift-menu-delete"), !locked) << locked;
    GlassDestinationCard* audit = nullptr;
    for (auto* v : w.window.findChildren<GlassDestinationCard*>("shift-menu-audit"))
      if (v->isVisibleTo(&w.window)) audit = v;
    ASSERT_TRUE(audit) << locked;
    sheettest::tap(audit->press());
    sheettest::finishMotion(w.nav);
    // The first settling finishes the menu's motion, the wait lets the changes sheet appear, and
    // the second settling finishes that sheet's entrance before its rows are checked.
    pobitest::waitUntil([&] { return showsView(&w.window, "shift-changes-sheet"); }, 2000);
    sheettest::finishMotion(w.nav);
    ASSERT_TRUE(pobitest::waitUntil([&] { return showsView(&w.window, "change-row-c000"); }, 3000)) << locked;
    EXPECT_TRUE(showsView(&w.window, "changes-show-all")) << "the office sees the raw log link";
    // Closing the changes sheet is what lets the menu's task finish, and its false tells the
    // caller that the shift was left as it was.
    w.nav->pop();
    sheettest::finishMotion(w.nav);
    ASSERT_TRUE(sheettest::pumpUntil([&] { return menu->done; })) << locked;
    EXPECT_EQ(menu->value, false) << "looking changes nothing";
  }
}

TEST_F(ChangesRig, Screenshots) {
  // More than one page of 50, so earlier changes remain to be loaded. The newest is c059, the row
  // opened for the picture below.
  total = 60;
  pobitest::shootVariants(
      QStringLiteral("hours-changes"), [&](const pobitest::ShotVariant&) { return new HoursChangesScreen(*container, worker); },
      [](QWidget* screen) {
        pobitest::waitUntil([&] { return showsView(screen, "hours-changes-screen"); }, 3000);
        static_cast<HoursChangesScreen*>(screen)->toggle("c059");
        pobitest::settleView();
      });
  const Shift shift = Shift::fromJson({{"id", "s1"}, {"org_id", "o1"}, {"worker_id", "w1"},
                                       {"clock_in_at", "2026-03-02T08:00:00Z"}, {"status", "completed"},
                                       {"clock_out_at", "2026-03-02T16:00:00Z"}, {"source", "app"},
                                       {"created_at", "2026-03-02T08:00:00Z"}});
  total = 2;
  // The total has just dropped from 60 to 2, so any list kept for a shift has to be read again.
  container->invalidate(hours_changes::shiftChangesProvider);
  pobitest::shootSheetVariants(
      "shift-changes-sheet", [&](const pobitest::ShotVariant&) { return new ShiftChangesSheet(*container, shift, true); },
      [](QWidget* content) {
        // c000 is the oldest of the two changes, so the picture waits for the end of the list.
        pobitest::waitUntil([&] { return showsView(content, "change-row-c000"); }, 3000);
        pobitest::settleView();
      });
}

}  // namespace hours_changes_views
