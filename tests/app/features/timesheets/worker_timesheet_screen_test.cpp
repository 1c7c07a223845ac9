// The worker timesheet over fixed answers: who sees what (money, history, unlock, the gate), its
// figures against the pay engine's for the same shifts, the days block, and how it looks.
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/shift_edit_repository.h"
#include "app/core/domain/timesheets/logic/pay_cadence.h"
#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/widgets/timesheets/shift_changes_sheet.h"
#include "app/core/widgets/timesheets/widgets/period_navigator.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/live/table_writes.h"
#include "app/core/orgs/org_members.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/money/money.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/add_adjustment_sheet.h"
#include "app/features/timesheets/ui/approve_period_sheet.h"
#include "app/features/timesheets/ui/hours_changes_screen.h"
#include "app/features/timesheets/ui/pay_history_sheet.h"
#include "app/features/timesheets/ui/pay_period_audit_sheet.h"
#include "app/features/timesheets/ui/rate_settings_sheet.h"
#include "app/features/timesheets/ui/record_payment_sheet.h"
#include "app/features/timesheets/ui/timesheet_links.h"
#include "app/features/timesheets/ui/worker_own_timesheet_screen.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/main.h"
#include "platform/async/clock.h"
#include "tests/app/core/domain/timesheets/pay_fixtures.h"
#include "tests/support/destination_frame.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QCoroSignal>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace worker_timesheet_screen_test {

using namespace app;

// London is on GMT in early March 2024, so a fixture's UTC time is also its local time and a shift
// starting at 22:00Z on the 6th belongs to the 6th. A fixture moved past the end of March would
// shift by an hour.
const QString kZone = QStringLiteral("Europe/London");
const QDate kMon(2024, 3, 4), kSun(2024, 3, 10);

// The rate key is left out of the row when no rate is given, so a member without one is parsed as
// having no rate rather than a rate of zero.
Profile person(const char* id, const char* role, const char* name, std::optional<double> rate = std::nullopt) {
  QJsonObject row{{"id", id}, {"org_id", "o"}, {"role", role}, {"full_name", name}};
  if (rate) row.insert("hourly_rate", *rate);
  return Profile::fromJson(row);
}

// The one member here with a rate: 12.5 an hour, which is 1250 pence in the money checks below.
const Profile kWorker = person("w", "worker", "Wes Hale", 12.5);
const Profile kAdmin = person("a", "admin", "Ada Quist");
const Profile kManager = person("m", "manager", "Max Doyle");
const Profile kOtherManager = person("m2", "manager", "Mia Lund");

// Wes's week: two shifts on Monday, a night shift on Wednesday, one on Friday that the office
// changed; a bonus on Friday.
const QList<Shift>& weekShifts() {
  // Built once, on the first call, and shared from then on. Tests make widget keys from these
  // shifts' ids, such as "changed-" plus the id of week[3], so they must read the same list the
  // timesheet was built from. The four lengths are 240, 210, 480 and 495 minutes, which add up to
  // 1425, or 23:45.
  static const QList<Shift> shifts = [] {
    QList<Shift> week{paytest::clocked("2024-03-04T08:00:00Z", "2024-03-04T12:00:00Z"),
                      paytest::clocked("2024-03-04T13:00:00Z", "2024-03-04T16:30:00Z"),
                      paytest::clocked("2024-03-06T22:00:00Z", "2024-03-07T06:00:00Z"),
                      paytest::clocked("2024-03-08T09:00:00Z", "2024-03-08T17:15:00Z")};
    // The office's change is put in by way of the JSON row, so the shift is parsed from the field
    // as a stored one would be. Its id and times stay as they were.
    QJsonObject changed = week[3].toJson();
    changed.insert("office_changed_at", "2024-03-09T10:00:00Z");
    week[3] = Shift::fromJson(changed);
    return week;
  }();
  return shifts;
}

// Five pounds on Friday the 8th, inside the week under test. It is kept out of the engine's inputs
// and applied to the gross afterwards, so a test that wants the net figure must add it too.
PayAdjustment bonus() {
  return PayAdjustment::fromJson(QJsonObject{{"id", "b1"}, {"org_id", "o"}, {"worker_id", "w"}, {"work_date", "2024-03-08"},
                                             {"direction", "bonus"}, {"kind", "amount"}, {"amount", 5},
                                             {"created_at", "2024-03-08T18:00:00Z"}});
}

// The timesheet the providers would build from these rows: the engine's pay, the builder's days.
Timesheet sheetFor(const TimesheetQuery& q, std::optional<PayPeriod> approved = std::nullopt) {
  // The same shifts go both to the pay engine and to the day builder, whatever range is asked for.
  // The range alone decides what counts: for 4 to 10 March they give 23:45, for 11 to 17 March
  // nothing, which is how the navigator test gets an empty week without a second fixture.
  WorkerPayInputs in;
  in.shifts = weekShifts();
  TimesheetInputs built;
  built.pay = computeWorkerPay(q.start, q.end, {}, PayTerms::of(kWorker), in, kZone);
  built.adjustments = {bonus()};
  built.approved = approved;
  return buildTimesheet(q.start, q.end, in.shifts, kZone, built);
}

// An approval of exactly kMon to kSun, with the 1425 minutes of weekShifts(). Its net is the total
// plus the bonus: 291.88 + 5 = 296.88. It is locked by "a", who is Ada in the profiles given to
// the screen, so her name can be found.
PayPeriod lockedWeek() {
  return PayPeriod::fromJson(QJsonObject{{"id", "p1"}, {"org_id", "o"}, {"worker_id", "w"}, {"start_date", "2024-03-04"},
                                         {"end_date", "2024-03-10"}, {"status", "locked"}, {"total_pay", 291.88},
                                         {"net_pay", 296.88}, {"total_minutes", 1425}, {"hourly_rate_snapshot", 12.5},
                                         {"basis_snapshot", "hourly"}, {"locked_by", "a"},
                                         {"locked_at", "2024-03-11T10:15:00Z"}});
}

// Outside the override's closure, so the coroutine owns what it hands back.
QCoro::Task<QList<ShiftEditRequest>> requestsNow(QList<ShiftEditRequest> list) { co_return list; }

// A provider container with fixed answers for one viewer. The cadence and the requests sit behind
// shared pointers that the overrides also hold, so a test changes what they point to and then
// invalidates the provider to have the new value read. The stage must outlive the widgets made
// from it, because they refer to its container.
struct Stage {
  std::unique_ptr<pobi::ProviderContainer> c;
  std::shared_ptr<PayCadence> cadence = std::make_shared<PayCadence>(PayCycle::weeks, 1, kMon);
  // The signed-in member's change requests.
  std::shared_ptr<QList<ShiftEditRequest>> requests = std::make_shared<QList<ShiftEditRequest>>();
  // With a week start, the cadence is the providers' own over the organisation's settings.
  explicit Stage(const Profile& viewer, bool locked = false, std::shared_ptr<int> weekStart = nullptr) {
    // The same flag feeds two sources: this list of approved periods, and the approval attached to
    // the timesheet of the matching week.
    const QList<PayPeriod> periods = locked ? QList<PayPeriod>{lockedWeek()} : QList<PayPeriod>{};
    // The container is made in the body because overrides() copies the cadence and requests
    // pointers. They are declared after c, so in c's own initialiser they would not exist yet.
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = overrides(viewer, locked, periods, weekStart)});
  }
  std::vector<pobi::Override> overrides(const Profile& viewer, bool locked, const QList<PayPeriod>& periods,
                                        const std::shared_ptr<int>& weekStart) {
    std::vector<pobi::Override> out{
            profileProvider.overrideWithValue(ProfileValue(viewer)),
            timesheetProvider.overrideWith([locked](pobi::Ref&, const TimesheetQuery& q) -> QCoro::Task<Timesheet> {
              // The approval is attached to a timesheet just when the query is exactly 4 to 10
              // March. A range that merely overlaps it, such as 10 to 16 March, gets a timesheet
              // without one, and there the approval can be known through the list of periods
              // alone.
              co_return sheetFor(q, locked && q.start == kMon && q.end == kSun ? std::optional(lockedWeek()) : std::nullopt);
            }),
            payPeriodsProvider.overrideWith([periods](pobi::Ref&, const QString&) -> QCoro::Task<QList<PayPeriod>> {
              co_return periods;
            }),
            settlementsProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<QList<PaySettlement>> {
              co_return QList<PaySettlement>{};
            }),
            shift_edit_repository::shiftEditRequestsProvider.overrideWith(
                [asked = requests](pobi::Ref&) { return requestsNow(*asked); }),
            pendingRangesProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<QList<DateRange>> {
              // The week before kMon is the one waiting for approval, so the pending card names a
              // different range from the one on show and a move to it can be seen.
              co_return QList<DateRange>{{QDate(2024, 2, 26), QDate(2024, 3, 3)}};
            }),
            payBalanceProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<std::optional<WorkerPayBalance>> {
              // Both sums are in pence: 29688 is the 296.88 net of the locked week, and 10000 is
              // 100.00 paid.
              co_return WorkerPayBalance{.owed = 29688, .paid = 10000};
            }),
            unapprovedPayProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<UnapprovedPay> {
              // 45.00 earned from 11 to 14 March, after the week under test.
              co_return UnapprovedPay{.from = kMon.addDays(7), .pence = 4500, .to = kMon.addDays(10)};
            }),
            hours_changes::hoursChangesProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<QList<HoursChange>> {
              co_return QList<HoursChange>{};
            }),
            hours_changes::shiftChangesProvider.overrideWith([](pobi::Ref&, const ShiftChangesKey&) -> QCoro::Task<QList<HoursChange>> {
              co_return QList<HoursChange>{};
            }),
            workerPeriodBalancesProvider.overrideWith(
                [](pobi::Ref&, const TimesheetQuery&) -> QCoro::Task<QList<PeriodBalance>> { co_return QList<PeriodBalance>{}; }),
            orgProfilesProvider.overrideWithValue(ProfilesById({kWorker, kAdmin, kManager})),
            periodAuditProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<QList<PayPeriodAuditEntry>> {
              // Two entries with the later one first. "gone" is missing from the profiles above,
              // so the unlock has no name to show, while "a" resolves to Ada.
              co_return QList<PayPeriodAuditEntry>{
                  PayPeriodAuditEntry::fromJson(QJsonObject{{"action", "unlocked"}, {"changed_by", "gone"},
                                                            {"changed_at", "2024-03-12T09:00:00Z"}, {"note", "Wrong Friday"}}),
                  PayPeriodAuditEntry::fromJson(
                      QJsonObject{{"action", "locked"}, {"changed_by", "a"}, {"changed_at", "2024-03-11T10:15:00Z"}})};
            })};
    // With a week start given, payCadenceProvider is not overridden. The settings, the members and
    // the signed-in id are fixed instead, and the cadence is worked out from the organisation's
    // week start.
    if (weekStart) {
      // The number is read through the pointer at each build of the settings, so a changed week
      // start is seen once the settings are read again and not before.
      out.push_back(orgSettingsProvider.overrideWith([weekStart](pobi::Ref&) -> QCoro::Task<OrgSettings> {
        co_return OrgSettings::defaultsFor("o").copyWith({.weekStart = *weekStart});
      }));
      out.push_back(orgMembersProvider.overrideWithValue(QList<Profile>{kWorker, kAdmin}));
      out.push_back(currentUserIdProvider.overrideWithValue(std::optional<QString>(viewer.id())));
    } else {
      // The override holds its own reference to the cadence and copies the value at each read. A
      // new value therefore arrives after an invalidate, not at the moment it is assigned.
      out.push_back(payCadenceProvider.overrideWith([cad = cadence](pobi::Ref&, const QString&) -> QCoro::Task<PayCadence> {
        co_return *cad;
      }));
    }
    return out;
  }
  // The screen inside a scope, as the app shows it.
  QWidget* screen(const Profile& worker, bool own, QSize size = {390, 844}, QDate start = kMon) {
    // The range is seven days counted inclusively, hence the 6: a start of 4 March ends on the
    // 10th. The office's view is standalone and the worker's own is not. The frame is returned
    // rather than the screen, so a test that needs query() builds the screen itself.
    auto* s = new WorkerTimesheetScreen(
        *c, worker, {.ownView = own, .standalone = !own, .initialStart = start, .initialEnd = start.addDays(6)});
    return pobitest::destinationFrame(*c, size, worker.displayName(), s);
  }
};

// A missing widget reads as an empty string, so a comparison with real text fails with a message
// instead of crashing on a null pointer.
QString textOf(QWidget* root, const QString& key) {
  auto* w = root->findChild<StyledText*>(key);
  return w ? w->text() : QString();
}
// A widget counts when it exists and is not itself hidden. isHidden() looks at the widget's own
// state, so one inside a hidden parent, or scrolled out of view, still counts.
bool has(QWidget* root, const QString& key) {
  QWidget* w = root->findChild<QWidget*>(key);
  return w && !w->isHidden();
}

TEST(WorkerTimesheetScreen, WhoSeesMoneyHistoryUnlockAndTheGate) {
  // Each row views the approved week. The gate is for a manager looking at another manager. Money
  // is withheld from managers, history is for the admin alone, and unlocking is open to both
  // office roles but not to the worker.
  const struct {
    const char* what;
    Profile viewer;
    Profile worker;
    bool own;
    bool gate, money, history, unlock;
  } cases[] = {
      {"a manager and another manager", kManager, kOtherManager, false, true, false, false, false},
      {"a manager and a worker", kManager, kWorker, false, false, false, false, true},
      {"an admin and a worker", kAdmin, kWorker, false, false, true, true, true},
      {"the worker's own view", kWorker, kWorker, true, false, true, false, false},
  };
  for (const auto& k : cases) {
    Stage stage(k.viewer, /*locked=*/true);
    // Declared after the stage so that it is destroyed first: the widgets hold a reference to the
    // stage's container. The other tests keep the same order.
    std::unique_ptr<QWidget> w(stage.screen(k.worker, k.own));
    w->resize(390, 844);
    w->show();
    pobitest::settleView();
    EXPECT_EQ(has(w.get(), "ts-workers-only"), k.gate) << k.what;
    // The remaining columns describe the content of a timesheet, so a gated viewer is checked for
    // the gate alone.
    if (k.gate) continue;
    EXPECT_TRUE(has(w.get(), "locked-banner")) << k.what;
    // The badge is looked up by type and asserted because its size is read next. A failed assert
    // ends the whole test, so the later rows would not run.
    auto* badge = w->findChild<PayBadge*>(QStringLiteral("locked-badge"));
    ASSERT_NE(badge, nullptr) << k.what << ": the banner's pay badge";
    EXPECT_EQ(badge->size(), QSize(40, 40)) << k.what;
    EXPECT_EQ(has(w.get(), "locked-net-line"), k.money) << k.what;
    EXPECT_EQ(has(w.get(), "ts-pay-big"), k.money) << k.what;
    EXPECT_EQ(has(w.get(), "locked-history"), k.history) << k.what;
    EXPECT_EQ(has(w.get(), "locked-unlock"), k.unlock) << k.what;
    EXPECT_FALSE(has(w.get(), QStringLiteral("shift-note-") + weekShifts()[0].id())) << k.what << ": locked, no notes";
  }
}

TEST(WorkerTimesheetScreen, EachCardShowsForItsViewerAndOpensItsSheet) {
  const QString changed = QStringLiteral("changed-") + weekShifts()[3].id();
  // Here the viewed member is Wes in each row. The balance column answers for two cards, the
  // balance and the adjustments. Comparing the two admin rows, approved dates take away just the
  // adding of adjustments; recording a payment and the pay settings stay.
  const struct {
    const char* what;
    Profile viewer;
    bool own, locked;
    bool pending, balance, record, adjust, settings, exportRow;
  } cases[] = {
      {"an admin, open dates", kAdmin, false, false, true, true, true, true, true, true},
      {"an admin, approved dates", kAdmin, false, true, true, true, true, false, true, true},
      {"a manager", kManager, false, false, true, false, false, false, false, true},
      {"the worker's own view", kWorker, true, false, false, true, false, false, false, false},
  };
  for (const auto& k : cases) {
    Stage stage(k.viewer, k.locked);
    std::unique_ptr<QWidget> w(stage.screen(kWorker, k.own));
    w->show();
    pobitest::settleView();
    EXPECT_EQ(has(w.get(), "pending-card"), k.pending) << k.what;
    EXPECT_EQ(has(w.get(), "pay-balance-card"), k.balance) << k.what;
    EXPECT_EQ(has(w.get(), "adjustments-card"), k.balance) << k.what;
    EXPECT_EQ(has(w.get(), "bal-record"), k.record) << k.what;
    EXPECT_EQ(has(w.get(), "adj-add-bonus"), k.adjust) << k.what;
    EXPECT_EQ(has(w.get(), "ts-pay-settings"), k.settings) << k.what;
    // Unlike has(), this asks whether the export row exists, so a row that is built but hidden
    // would count as present.
    EXPECT_EQ(w->findChild<QWidget*>("ts-person-export") != nullptr, k.exportRow) << k.what;
    EXPECT_TRUE(has(w.get(), "ts-changes")) << k.what;
    // The worker reads about their own hours, the office about the worker's.
    QStringList changesTexts;
    // The card's wording is searched for among its texts, so the line may stand anywhere inside
    // the card.
    for (auto* t : w->findChild<QWidget*>(QStringLiteral("ts-changes"))->findChildren<StyledText*>()) changesTexts << t->text();
    const AppLocalizations& words = *AppLocalizations::current();
    EXPECT_TRUE(changesTexts.contains(k.own ? words.tsChangesLine() : words.tsChangesLineTheirs())) << k.what;
    EXPECT_TRUE(has(w.get(), changed)) << k.what;
  }

  // From the admin's open dates every control opens its own sheet or page.
  const struct {
    const char* control;
    std::function<bool(QWidget*)> opened;
  } taps[] = {
      {"bal-record", [](QWidget* w) { return w->findChild<RecordPaymentSheet*>() != nullptr; }},
      {"bal-history", [](QWidget* w) { return w->findChild<PayHistorySheet*>() != nullptr; }},
      {"bal-pill", [](QWidget* w) { return w->findChild<PayHistorySheet*>() != nullptr; }},
      {"adj-add-deduction", [](QWidget* w) { return w->findChild<AddAdjustmentSheet*>() != nullptr; }},
      {"ts-pay-settings", [](QWidget* w) { return w->findChild<RateSettingsSheet*>() != nullptr; }},
      {"ts-changes", [](QWidget* w) { return w->findChild<HoursChangesScreen*>() != nullptr; }},
      {"changed-", [](QWidget* w) { return w->findChild<ShiftChangesSheet*>() != nullptr; }},
  };
  for (const auto& k : taps) {
    // A fresh screen for each control keeps a sheet opened by one from satisfying the next. That
    // matters for bal-history and bal-pill, which both look for a PayHistorySheet.
    Stage stage(kAdmin);
    std::unique_ptr<QWidget> w(stage.screen(kWorker, false));
    w->show();
    pobitest::settleView();
    const QString key = QString::fromLatin1(k.control) == "changed-" ? changed : QString::fromLatin1(k.control);
    QWidget* control = w->findChild<QWidget*>(key);
    ASSERT_TRUE(control) << k.control;
    // A key may sit on the pressable itself or on a widget around it, so both are tried. In the
    // second case the first pressable found inside is used.
    auto* press = qobject_cast<PressFeedback*>(control);
    if (!press) press = control->findChild<PressFeedback*>();
    ASSERT_TRUE(press) << k.control;
    press->activate();
    pobitest::settleView();
    EXPECT_TRUE(k.opened(w.get())) << k.control;
  }

  // The pending card moves the timesheet onto the period it names.
  Stage stage(kAdmin);
  // Built by hand instead of through Stage::screen(), because the check at the end asks the screen
  // for its query.
  auto* screen = new WorkerTimesheetScreen(*stage.c, kWorker, {.initialStart = kMon, .initialEnd = kSun});
  std::unique_ptr<QWidget> w(pobitest::destinationFrame(*stage.c, {390, 844}, "Wes", screen));
  w->show();
  pobitest::settleView();
  auto* open = w->findChild<QWidget*>("pending-open");
  ASSERT_TRUE(open);
  auto* press = qobject_cast<PressFeedback*>(open);
  if (!press) press = open->findChild<PressFeedback*>();
  ASSERT_TRUE(press);
  press->activate();
  pobitest::settleView();
  // These are the dates of the one range pendingRangesProvider answers with.
  EXPECT_EQ(screen->query(), (TimesheetQuery{"w", QDate(2024, 2, 26), QDate(2024, 3, 3)}));
}

TEST(WorkerTimesheetScreen, TheRangeFollowsALaterChangeOfCadenceButNotItsFirstArrival) {
  Stage stage(kAdmin);
  // Three days, 6 to 8 March, that match no period of the weekly cadence. If the first arrival of
  // the cadence moved the range, it would become 4 to 10 March and the next check would fail.
  auto* screen = new WorkerTimesheetScreen(*stage.c, kWorker, {.initialStart = QDate(2024, 3, 6), .initialEnd = QDate(2024, 3, 8)});
  std::unique_ptr<QWidget> w(pobitest::destinationFrame(*stage.c, {390, 844}, "Wes", screen));
  w->show();
  pobitest::settleView();
  EXPECT_EQ(screen->query(), (TimesheetQuery{"w", QDate(2024, 3, 6), QDate(2024, 3, 8)})) << "the opener's range stays";
  *stage.cadence = PayCadence(PayCycle::weeks, 2, QDate(2024, 2, 26));
  // Assigning the cadence tells nobody. The invalidate makes the provider read it again, and the
  // screen then sees a value that differs from the one it had.
  stage.c->invalidate(payCadenceProvider);
  pobitest::settleView();
  // The fortnight from 26 February runs 14 days, to 10 March, and holds the 6th, the first day of
  // the range that was open.
  EXPECT_EQ(screen->query(), (TimesheetQuery{"w", QDate(2024, 2, 26), QDate(2024, 3, 10)})) << "the fortnight holding the 6th";
  auto* range = w->findChild<QWidget*>(QStringLiteral("period-range"));
  ASSERT_TRUE(range);
  EXPECT_EQ(range->accessibleName(), PeriodNavigator::rangeText(QDate(2024, 2, 26), QDate(2024, 3, 10)))
      << "the bare range, no caption";
}

TEST(WorkerTimesheetScreen, TheNavigatorMovesToTheNextWeeksTimesheet) {
  Stage stage(kAdmin);
  auto* screen = new WorkerTimesheetScreen(*stage.c, kWorker, {.initialStart = kMon, .initialEnd = kSun});
  std::unique_ptr<QWidget> w(pobitest::destinationFrame(*stage.c, {390, 844}, "Wes", screen));
  w->show();
  pobitest::settleView();
  // The total before the move, so that the zero afterwards is known to be a change.
  EXPECT_EQ(textOf(w.get(), "shifts-total"), "23:45");
  w->findChild<PressFeedback*>("period-next")->activate();
  pobitest::settleView();
  EXPECT_EQ(screen->query(), (TimesheetQuery{"w", kMon.addDays(7), kSun.addDays(7)}));
  EXPECT_EQ(textOf(w.get(), "shifts-total"), "00:00") << "the next week has no shifts";
  // Counts matching widgets, hidden ones included, so an old week that was kept out of sight
  // instead of destroyed would be caught.
  EXPECT_EQ(w->findChildren<StyledText*>("shifts-total").size(), 1) << "the old week is gone";
}

TEST(WorkerTimesheetScreen, TheOwnViewSaysAPastRangeIsNotApprovedYet) {
  // The week lies in 2024 and the real clock is used, so it is long past. That leaves the approval
  // as the one difference between the two passes: the line and the banner take each other's place.
  for (const bool locked : {false, true}) {
    Stage stage(kWorker, locked);
    std::unique_ptr<QWidget> w(stage.screen(kWorker, true));
    w->resize(390, 844);
    w->show();
    pobitest::settleView();
    EXPECT_EQ(has(w.get(), "not-approved-line"), !locked) << (locked ? "locked" : "open");
    EXPECT_EQ(has(w.get(), "locked-banner"), locked);
  }
}

TEST(WorkerTimesheetScreen, ApprovingNeedsTheSheetAnAdminAndOpenDatesAndSaysWhatWasPaid) {
  // The Approve button depends on this hook being set. The stub returns no approval and is not
  // called in this test, because no button is pressed.
  WorkerTimesheetScreen::approveHook() = [](QWidget*, TimesheetQuery, Profile) -> QCoro::Task<std::optional<WorkerTimesheetScreen::Approved>> {
    co_return std::nullopt;
  };
  const struct {
    const char* what;
    Profile viewer;
    bool locked;
    bool own;
    bool button;
    // Most rows use the fixed week. The last two are worked out from the organisation's today,
    // since this test runs on the real clock: the week holding today can be approved, the one
    // after it cannot.
    QDate start = kMon;
  } cases[] = {{"an admin, open dates", kAdmin, false, false, true},
               {"an admin, approved dates", kAdmin, true, false, false},
               {"a manager", kManager, false, false, false},
               {"the worker's own view", kWorker, false, true, false},
               {"an admin, the week holding today", kAdmin, false, false, true, startOfWeek(OrgClock::today(), 1)},
               {"an admin, a week still to come", kAdmin, false, false, false,
                startOfWeek(OrgClock::today(), 1).addDays(7)}};
  for (const auto& k : cases) {
    Stage stage(k.viewer, k.locked);
    std::unique_ptr<QWidget> w(stage.screen(kWorker, k.own, {390, 844}, k.start));
    w->show();
    pobitest::settleView();
    EXPECT_EQ(has(w.get(), "ts-approve"), k.button) << k.what;
  }
  // Clearing the hook is both the next case and the cleanup. The admin with open dates, who had
  // the button in the first row, loses it when there is no sheet to open.
  WorkerTimesheetScreen::approveHook() = {};
  Stage stage(kAdmin);
  std::unique_ptr<QWidget> w(stage.screen(kWorker, false));
  w->show();
  pobitest::settleView();
  EXPECT_FALSE(has(w.get(), "ts-approve")) << "no sheet, no button";

  const AppLocalizations& t = *AppLocalizations::current();
  // The pair is what was paid and what is still pending, in pence. With nothing paid the pending
  // sum is not mentioned, even though it is 5000 here; with both present, both are named.
  EXPECT_EQ(WorkerTimesheetScreen::approvedText(t, {0, 5000}), "Approved · nothing paid");
  EXPECT_EQ(WorkerTimesheetScreen::approvedText(t, {5000, 0}), "Approved · " + formatMoney(5000) + " paid in full");
  EXPECT_EQ(WorkerTimesheetScreen::approvedText(t, {3000, 2000}),
            "Approved · " + formatMoney(3000) + " paid · " + formatMoney(2000) + " pending");
}

// The button names the whole period; the sheet it opens stops at the organisation's today (never the
// device's) and says the period has not ended. Mid-week in London, in Auckland a day ahead of UTC, and
// a week across the year's end on both sides of Auckland's midnight.
TEST(WorkerTimesheetScreen, TheApproveButtonNamesThePeriodAndItsSheetStopsAtToday) {
  // Holds the query the button passes to the hook. It is emptied after each case, so a press that
  // does nothing cannot pass on the query of the case before.
  auto asked = std::make_shared<std::optional<TimesheetQuery>>();
  WorkerTimesheetScreen::approveHook() = [asked](QWidget*, TimesheetQuery q,
                                                 Profile) -> QCoro::Task<std::optional<WorkerTimesheetScreen::Approved>> {
    *asked = q;
    co_return std::nullopt;
  };
  const AppLocalizations& t = *AppLocalizations::current();
  // The zone decides which day is today. 20:00Z on 5 March 2025 is 09:00 on the 6th in Auckland,
  // 13 hours ahead, so that sheet ends on the 6th. 12:00Z on 9 March is still Sunday in London,
  // where the week of the 10th offers nothing, but 01:00 on Monday in Auckland, where it can be
  // approved up to that same day.
  const struct {
    const char* what;
    const char* now;
    const char* zone;
    QDate start;
    QString range;  // empty: no Approve
    QDate end;      // the sheet's last day; its notice shows while that is today
    bool notEnded = false;
    bool locked = false;
  } cases[] = {{"the week holding today", "2025-03-05T12:00:00Z", "Europe/London", QDate(2025, 3, 3),
                QStringLiteral("3 Mar \u2013 9 Mar"), QDate(2025, 3, 5), true},
               {"a past week", "2025-03-05T12:00:00Z", "Europe/London", QDate(2025, 2, 24),
                QStringLiteral("24 Feb \u2013 2 Mar"), QDate(2025, 3, 2)},
               {"Auckland's today is Thursday while UTC's is Wednesday", "2025-03-05T20:00:00Z", "Pacific/Auckland",
                QDate(2025, 3, 3), QStringLiteral("3 Mar \u2013 9 Mar"), QDate(2025, 3, 6), true},
               {"a week across the year's end, on its last evening", "2026-12-31T22:30:00Z", "Europe/London",
                QDate(2026, 12, 28), QStringLiteral("28 Dec \u2013 3 Jan"), QDate(2026, 12, 31), true},
               {"the same week, on Auckland's New Year's Day", "2026-12-31T12:00:00Z", "Pacific/Auckland",
                QDate(2026, 12, 28), QStringLiteral("28 Dec \u2013 3 Jan"), QDate(2027, 1, 1), true},
               {"the week before, once it is over", "2027-01-01T00:30:00Z", "Europe/London", QDate(2026, 12, 21),
                QStringLiteral("21 Dec \u2013 27 Dec"), QDate(2026, 12, 27)},
               {"a week not yet begun offers no Approve", "2025-03-09T12:00:00Z", "Europe/London", QDate(2025, 3, 10)},
               {"it has begun where Auckland's Monday already is", "2025-03-09T12:00:00Z", "Pacific/Auckland",
                QDate(2025, 3, 10), QStringLiteral("10 Mar \u2013 16 Mar"), QDate(2025, 3, 10), true},
               // Weeks now start on Sunday; the Monday week before was approved and holds this Sunday.
               {"a week whose first day is approved offers no Approve", "2024-03-14T12:00:00Z", "Europe/London",
                QDate(2024, 3, 10), {}, {}, false, true},
               {"nor does it once the week has ended", "2024-03-20T12:00:00Z", "Europe/London", QDate(2024, 3, 10), {},
                {}, false, true}};
  for (const auto& k : cases) {
    // The clock and its scope come before the stage, so the screen is built and torn down under
    // the fixed time. Each pass of the loop puts its own clock in place and removes it again.
    pobi::FakeClock clock(QDateTime::fromString(QString::fromLatin1(k.now), Qt::ISODate));
    pobi::ScopedClock scoped(clock);
    // The organisation's zone is global and outlives the loop, which is why it is set back to
    // London after the last case.
    OrgClock::setTimezone(QString::fromLatin1(k.zone));
    Stage stage(kAdmin, k.locked);
    std::unique_ptr<QWidget> w(stage.screen(kWorker, false, {390, 844}, k.start));
    w->show();
    pobitest::settleView();
    auto* button = w->findChild<GlassSheetButton*>(QStringLiteral("ts-approve"));
    EXPECT_EQ(has(w.get(), "locked-banner"), k.locked) << k.what;
    // An empty range stands for no Approve at all: the button must not exist, not merely be
    // hidden.
    if (k.range.isEmpty()) {
      EXPECT_EQ(button, nullptr) << k.what;
      continue;
    }
    ASSERT_TRUE(button) << k.what;
    // Compared as std::string so that a failing check prints readable text.
    EXPECT_EQ(button->options().label.toStdString(), t.tsApproveRange(k.range).toStdString()) << k.what;
    // Runs the button's own callback, which leads to the hook; the events must run before the
    // recorded query is looked at.
    button->options().onPressed();
    pobitest::settleView();
    ASSERT_TRUE(asked->has_value()) << k.what;
    EXPECT_EQ((*asked)->start, k.start) << k.what;
    EXPECT_EQ((*asked)->end, k.start.addDays(6)) << k.what << ": the sheet is asked for the whole period";
    // The sheet is built from the recorded query and the organisation's today, and its end is the
    // earlier of the two. Asked for 3 to 9 March on the 5th it ends on the 5th and carries the
    // notice; asked for 24 February to 2 March it keeps the 2nd and has none.
    ApprovePeriodSheet sheet(*stage.c, **asked, kWorker, OrgClock::today());
    EXPECT_EQ(sheet.end(), k.end) << k.what;
    EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("approve-not-ended")) != nullptr, k.notEnded) << k.what;
    asked->reset();
  }
  OrgClock::setTimezone(kZone);
  WorkerTimesheetScreen::approveHook() = {};
}

// Weeks move to Sundays after the Monday week of 4 March was approved: the open timesheet takes the
// Sunday week holding its first day, which that approval holds, so it shows the locked banner and no
// Approve (its other days wait for the pending card once the week is over).
TEST(WorkerTimesheetScreen, AfterTheWeekStartMovesTheRangeTakesTheNewPeriodWhoseApprovedStartHasNoApprove) {
  // Thursday 14 March lies in both the Monday week of the 11th and the Sunday week of the 10th.
  // The later loss of the button can therefore not be put down to a week that has not begun.
  pobi::FakeClock clock(QDateTime(QDate(2024, 3, 14), QTime(12, 0), Qt::UTC));
  pobi::ScopedClock scoped(clock);
  OrgClock::setTimezone(kZone);
  WorkerTimesheetScreen::approveHook() = [](QWidget*, TimesheetQuery, Profile)
      -> QCoro::Task<std::optional<WorkerTimesheetScreen::Approved>> { co_return std::nullopt; };
  // 1 gives weeks that start on Monday, and 7 weeks that start on Sunday. The stage reads it
  // through this pointer.
  auto weekStart = std::make_shared<int>(1);
  Stage stage(kAdmin, true, weekStart);
  // The week after the approved one, 11 to 17 March, which shares no day with the approval.
  auto* screen = new WorkerTimesheetScreen(*stage.c, kWorker,
                                           {.standalone = true, .initialStart = kMon.addDays(7), .initialEnd = kSun.addDays(7)});
  std::unique_ptr<QWidget> w(pobitest::destinationFrame(*stage.c, {390, 844}, "Wes", screen));
  w->show();
  const AppLocalizations& t = *AppLocalizations::current();
  // Gives a readable placeholder when there is no button, so one comparison covers both the label
  // and its absence and a failure shows which it was.
  const auto approveLabel = [&]() -> std::string {
    auto* button = w->findChild<GlassSheetButton*>(QStringLiteral("ts-approve"));
    return button ? button->options().label.toStdString() : "<no button>";
  };
  const std::string rest = t.tsApproveRange(QStringLiteral("11 Mar \u2013 17 Mar")).toStdString();
  // The button has to be there under Monday weeks first. Without this step, its absence at the end
  // could simply mean that the screen had not loaded.
  ASSERT_TRUE(pobitest::waitUntil([&] { return approveLabel() == rest; }, 3000)) << approveLabel();
  *weekStart = 7;
  // Announces a write to the settings table, which has the settings read again. Changing the
  // number alone would leave the screen on its old week.
  written(QStringLiteral("org_settings"), *stage.c);
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen->query().start == QDate(2024, 3, 10); }, 3000));
  // The first open day was Monday the 11th, and the Sunday week holding it is 10 to 16 March. Of
  // those days only the 10th falls inside the approval of 4 to 10 March, yet that is enough for
  // the banner and for no Approve, because it is the first day.
  EXPECT_EQ(screen->query(), (TimesheetQuery{"w", QDate(2024, 3, 10), QDate(2024, 3, 16)}));
  EXPECT_TRUE(pobitest::waitUntil([&] { return has(w.get(), "locked-banner"); }, 3000)) << "its Sunday is approved";
  EXPECT_EQ(approveLabel(), "<no button>");
  WorkerTimesheetScreen::approveHook() = {};
}

TEST(WorkerTimesheetScreen, FiguresAreThePayEnginesForTheSameShifts) {
  Stage stage(kAdmin);
  std::unique_ptr<QWidget> w(stage.screen(kWorker, false));
  w->resize(390, 844);
  w->show();
  pobitest::settleView();
  WorkerPayInputs in;
  in.shifts = weekShifts();
  // The expected figures come from the same call sheetFor() makes, not from typed numbers, so a
  // change in the pay rules moves both sides together. What is tested is that the screen shows the
  // engine's result unaltered.
  const WorkerPay engine = computeWorkerPay(kMon, kSun, {}, PayTerms::of(kWorker), in, kZone);
  // The gross is optional and is dereferenced below, so a missing one must stop the test here.
  ASSERT_TRUE(engine.grossPence());
  qint64 minutes = 0;
  for (const Shift& s : in.shifts) minutes += shiftMinutes(s, pobi::Instant::now());
  // The big figure is the net: the engine's gross with the five pound bonus applied.
  EXPECT_EQ(textOf(w.get(), "ts-pay-big"), formatMoney(applyAdjustments({bonus()}, *engine.grossPence()).netPence));
  EXPECT_EQ(textOf(w.get(), "shifts-total"), formatMinutesClock(minutes));
  EXPECT_EQ(textOf(w.get(), "ts-pay-formula"), formatMoney(1250) + " / hour × " + formatMinutesClock(minutes));
  EXPECT_TRUE(has(w.get(), QStringLiteral("next-day-") + weekShifts()[2].id())) << "the night shift ends the next day";
  // The key carries the first day of the run, so Saturday the 9th and Sunday the 10th share
  // "empty-run-9". Tuesday the 5th stands alone between worked days and keeps its own row.
  EXPECT_TRUE(has(w.get(), "empty-run-9")) << "Saturday and Sunday fold into one line";
  EXPECT_TRUE(has(w.get(), "day-5")) << "a single empty day keeps its row";
}

TEST(WorkerTimesheetScreen, TheChangeButtonNeedsTheHookAndAnOwnUnlockedRange) {
  for (const bool hooked : {false, true}) {
    // The hook is shared by every screen in the process, so it is set for each pass and emptied
    // after the loop, or later tests would show buttons they do not expect.
    WorkerTimesheetScreen::requestChangeHook() =
        hooked ? WorkerTimesheetScreen::RequestChange([](QWidget*, Shift) -> QCoro::Task<bool> { co_return false; })
               : WorkerTimesheetScreen::RequestChange();
    Stage stage(kWorker);
    std::unique_ptr<QWidget> w(stage.screen(kWorker, true));
    w->resize(390, 844);
    w->show();
    pobitest::settleView();
    // The expected 4 is one button for each shift of the open week.
    EXPECT_EQ(w->findChildren<QWidget*>(QRegularExpression("^shift-request-")).size(), hooked ? 4 : 0);
  }
  WorkerTimesheetScreen::requestChangeHook() = {};
}

TEST(WorkerTimesheetScreen, AShiftWithAWaitingRequestSaysSoInPlaceOfTheButton) {
  WorkerTimesheetScreen::requestChangeHook() = [](QWidget*, Shift) -> QCoro::Task<bool> { co_return false; };
  // The requested times are the same whichever shift is passed. The shift's id and the status are
  // what the screen is tested on.
  const auto asked = [](const Shift& s, const char* status) {
    return ShiftEditRequest::fromJson(QJsonObject{{"id", "r-" + s.id()}, {"org_id", "o"}, {"shift_id", s.id()},
                                                  {"requested_by", "w"}, {"status", status},
                                                  {"requested_clock_in_at", "2024-03-04T08:00:00Z"},
                                                  {"requested_clock_out_at", "2024-03-04T16:00:00Z"},
                                                  {"created_at", "2024-03-05T09:00:00Z"}});
  };
  const QList<Shift> shifts = weekShifts();
  Stage stage(kWorker);
  *stage.requests = {asked(shifts[0], "pending"), asked(shifts[1], "declined")};
  std::unique_ptr<QWidget> w(stage.screen(kWorker, true));
  w->resize(390, 844);
  w->show();
  pobitest::settleView();
  // Evaluated again at each call, because the buttons are rebuilt when the requests are read
  // again.
  const auto buttons = [&] { return w->findChildren<QWidget*>(QRegularExpression("^shift-request-")).size(); };
  EXPECT_EQ(textOf(w.get(), QStringLiteral("shift-requested-") + shifts[0].id()), AppLocalizations::of(nullptr).tsChangeRequested());
  EXPECT_FALSE(has(w.get(), QStringLiteral("shift-request-") + shifts[0].id())) << "no second request";
  EXPECT_TRUE(has(w.get(), QStringLiteral("shift-request-") + shifts[1].id())) << "a declined one may be asked again";
  // Four shifts less the one whose request is pending. The declined one keeps its button.
  EXPECT_EQ(buttons(), 3);
  // A request sent from the sheet shows as soon as the request list is read again.
  stage.requests->append(asked(shifts[1], "pending"));
  // The list already holds the new request, but the screen goes by its last read until the
  // provider is invalidated.
  stage.c->invalidate(shift_edit_repository::shiftEditRequestsProvider);
  // The rebuild replaces the block of days, and the old block waits for its deferred delete. Until
  // that is carried out findChildren() could count the buttons of both blocks, so the deletes are
  // flushed at each try. Two shifts are then pending, leaving 2 buttons.
  ASSERT_TRUE(pobitest::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the block it replaced
    return buttons() == 2;
  }, 2000));
  EXPECT_TRUE(has(w.get(), QStringLiteral("shift-requested-") + shifts[1].id()));
  WorkerTimesheetScreen::requestChangeHook() = {};
}

// A day the office taps opens the time clock's day of that date and worker, once while it opens;
// the worker's own days open their route instead.
TEST(WorkerTimesheetScreen, TheOfficeOpensTheClockDayOfATappedDayOnceAtATime) {
  struct Opened {
    QDate day;
    QString worker;
  };
  // Filled by the opener below, one entry for each page opened. It spans both viewers, so the
  // second part of the test expects the count to stay where the first part left it.
  QList<Opened> opened;
  QTimer closes;  // the opened page closes when this fires
  closes.setSingleShot(true);
  // The opener captures this test's locals by reference, so it must be cleared before they go out
  // of scope; the last line does that.
  clockDayOpener() = [&](QWidget*, QDate day, Profile worker) -> QCoro::Task<void> {
    opened << Opened{day, worker.id()};
    // The task stays unfinished until the timer fires, which stands for a page that is still open.
    co_await qCoro(&closes, &QTimer::timeout);
  };
  // The key ends in the day of the month. The result says whether a pressable was found, not
  // whether a page opened, so a second tap that is ignored still returns true.
  const auto tapDay = [](QWidget* root, int day) {
    auto* press = qobject_cast<PressFeedback*>(root->findChild<QWidget*>(QStringLiteral("day-route-%1").arg(day)));
    if (press) press->activate();
    return press != nullptr;
  };
  {
    Stage stage(kManager);
    std::unique_ptr<QWidget> w(stage.screen(kWorker, false));
    w->show();
    pobitest::settleView();
    ASSERT_TRUE(tapDay(w.get(), 6));
    ASSERT_TRUE(tapDay(w.get(), 6));
    ASSERT_EQ(opened.size(), 1) << "a second tap while the day opens opens nothing";
    EXPECT_EQ(opened[0].day, QDate(2024, 3, 6));
    EXPECT_EQ(opened[0].worker, "w");
    // Lets the pending page close: a zero timer fires on the next turn of the event loop. After it
    // has fired, the events run once more so that the waiting task can finish and taps count
    // again.
    closes.start(0);
    pobitest::waitUntil([&] { return !closes.isActive(); }, 1000);
    pobitest::settleView();
    ASSERT_TRUE(tapDay(w.get(), 4));
    ASSERT_EQ(opened.size(), 2);
    // The tap on the 4th opens Monday, which shows that taps were held back only while the first
    // page was open.
    EXPECT_EQ(opened[1].day, kMon);
  }
  {
    Stage stage(kWorker);
    std::unique_ptr<QWidget> w(stage.screen(kWorker, true));
    w->show();
    pobitest::settleView();
    (void)tapDay(w.get(), 4);
    // Still the two from the manager's part. Whether the tap found a control is ignored here; what
    // matters is that the clock day's opener was not called.
    EXPECT_EQ(opened.size(), 2) << "the worker's own day is no clock day";
  }
  clockDayOpener() = {};
}

// The admin scrolled down to Approve; while its sheet stands over the timesheet, moving the sheet's
// end reads the new range, and what that read refreshes (the team, the periods) builds the timesheet
// again behind the sheet: it stays where it stood, on a phone and beside the list.
TEST(WorkerTimesheetScreen, TheTimesheetBehindTheApproveSheetKeepsItsPlaceWhenItIsBuiltAgain) {
  installAppBehaviours();
  // This hook opens the real sheet over the timesheet and waits for it, then reports no approval
  // whatever the sheet returned.
  WorkerTimesheetScreen::approveHook() = [](QWidget* context, TimesheetQuery q,
                                            Profile worker) -> QCoro::Task<std::optional<WorkerTimesheetScreen::Approved>> {
    auto opening = showApprovePeriodSheet(context, ProvidersOf::providers(context), std::move(q), std::move(worker));
    (void)co_await std::move(opening);
    co_return std::nullopt;
  };
  // Looks for the visible scroll area by name at each call, because the rebuild replaces it and a
  // pointer kept from before would dangle.
  const auto shownBar = [](QWidget* root) -> QScrollBar* {
    for (auto* area : root->findChildren<QScrollArea*>(QStringLiteral("timesheet-scroll")))
      if (area->isVisible()) return area->verticalScrollBar();
    return nullptr;
  };
  // A phone's size and a wide window, since the two layouts place the timesheet differently.
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    Stage stage(kAdmin);
    std::unique_ptr<QWidget> w(stage.screen(kWorker, false, size));
    w->resize(size);
    w->show();
    pobitest::settleView();
    QScrollBar* bar = shownBar(w.get());
    ASSERT_TRUE(bar && bar->maximum() > 0) << size.width();
    // Half way down differs from both ends, so a jump to the top or to the bottom would show. It
    // needs something to scroll, hence the check that the maximum is above zero.
    bar->setValue(bar->maximum() / 2);
    const int stood = bar->value();
    // Becomes null when the scroll bar is destroyed. That proves the timesheet really was built
    // again; had the old one survived, an unchanged position would prove nothing.
    const QPointer<QScrollBar> before(bar);
    auto* approve = w->findChild<GlassSheetButton*>(QStringLiteral("ts-approve"));
    ASSERT_TRUE(approve) << size.width();
    approve->options().onPressed();
    pobitest::settleView();
    auto* sheet = w->findChild<ApprovePeriodSheet*>();
    ASSERT_TRUE(sheet) << size.width();
    // Moves the sheet's end to Thursday the 7th, so the sheet reads a new range.
    sheet->setEnd(kMon.addDays(3));
    // Stands for the refresh that such a read sets off; the timesheet behind the sheet depends on
    // the approved periods.
    stage.c->invalidate(payPeriodsProvider);
    pobitest::settleView();
    ASSERT_TRUE(before.isNull()) << size.width() << ": the timesheet is built again";
    QScrollBar* now = shownBar(w.get());
    ASSERT_TRUE(now) << size.width();
    EXPECT_EQ(now->value(), stood) << size.width() << ": the timesheet went back to its top";
    // Sends Escape to the sheet and lets the events run before the frame and its container go out
    // of scope.
    QTest::keyClick(sheet, Qt::Key_Escape);
    pobitest::settleView();
  }
  WorkerTimesheetScreen::approveHook() = {};
}

TEST(WorkerTimesheetScreen, Screenshots) {
  for (const bool own : {false, true}) {
    // Holds the stage of each variant until the shots are done. The callback returns a widget that
    // refers to its container, so a stage local to the callback would leave it dangling.
    std::vector<std::unique_ptr<Stage>> stages;
    pobitest::shootVariants(own ? QStringLiteral("worker-own-timesheet") : QStringLiteral("worker-timesheet"),
                            [&](const pobitest::ShotVariant& v) {
                              // The office's pictures show the approved week as the admin sees it,
                              // the worker's own pictures the same week still open.
                              stages.push_back(std::make_unique<Stage>(own ? kWorker : kAdmin, !own));
                              return stages.back()->screen(kWorker, own, v.size);
                            });
  }
}

TEST(WorkerTimesheetScreen, OpenDatesScreenshots) {
  // Needed for the pictures to include the Approve button, which is left out when no hook is set.
  WorkerTimesheetScreen::approveHook() = [](QWidget*, TimesheetQuery, Profile) -> QCoro::Task<std::optional<WorkerTimesheetScreen::Approved>> {
    co_return std::nullopt;
  };
  std::vector<std::unique_ptr<Stage>> stages;
  pobitest::shootVariants(QStringLiteral("worker-timesheet-open"), [&](const pobitest::ShotVariant& v) {
    stages.push_back(std::make_unique<Stage>(kAdmin));
    return stages.back()->screen(kWorker, false, v.size);
  });
  // A Sunday week whose Sunday the Monday week before holds: its banner, and no Approve.
  pobi::FakeClock clock(QDateTime(QDate(2024, 3, 14), QTime(12, 0), Qt::UTC));
  // From here on today is 14 March 2024, within the week of 10 to 16 March. The shots before this
  // point were taken on the real clock.
  pobi::ScopedClock scoped(clock);
  pobitest::shootVariants(QStringLiteral("worker-timesheet-part-approved"), [&](const pobitest::ShotVariant& v) {
    stages.push_back(std::make_unique<Stage>(kAdmin, true));
    return stages.back()->screen(kWorker, false, v.size, QDate(2024, 3, 10));
  });
  // The stages were declared before the clock and would otherwise outlive it. Emptying the list
  // here drops their containers while the fixed time is still in place.
  stages.clear();
  WorkerTimesheetScreen::approveHook() = {};
}

TEST(WorkerTimesheetScreen, AuditSheetScreenshots) {
  std::vector<std::unique_ptr<Stage>> stages;
  pobitest::shootSheetVariants(QStringLiteral("pay-period-audit-sheet"), [&](const pobitest::ShotVariant&) {
    stages.push_back(std::make_unique<Stage>(kAdmin, true));
    auto* sheet = new PayPeriodAuditSheet(*stages.back()->c, lockedWeek());
    // The sheet is made outside the frame that gives the other screens their scope, so the
    // container is attached to it directly.
    ProvidersOf::setScope(sheet, stages.back()->c.get());
    return sheet;
  });
}

TEST(WorkerTimesheetScreen, AuditLinesNameTheMemberOrAnAdmin) {
  // Ada is the one known member, so "gone" has no profile to take a name from.
  const ProfilesById members({kAdmin});
  // A null time leaves the field out of the row, as opposed to sending an empty one.
  const auto entry = [](const char* by, const char* at) {
    QJsonObject row{{"action", "locked"}, {"changed_by", by}};
    if (at) row.insert("changed_at", at);
    return PayPeriodAuditEntry::fromJson(row);
  };
  // Without a time the line is the name alone, with no separator left hanging.
  EXPECT_EQ(pay_period_audit_sheet::whoAndWhen(entry("a", nullptr), members), "Ada Quist");
  EXPECT_EQ(pay_period_audit_sheet::whoAndWhen(entry("gone", "2024-03-11T10:15:00Z"), members),
            "an admin · Mon 11 Mar 2024, 10:15");
}

}  // namespace worker_timesheet_screen_test

namespace worker_timesheet_screen_test {

// A pay table's change on the live feed, and a change of member, both reload a shown timesheet.
TEST(TimesheetProviders, TheLiveFeedAndTheSessionResetReloadTheTimesheets) {
  // Counts how often the timesheet is built; the override shares it, so each reload shows as a
  // step of one.
  auto builds = std::make_shared<int>(0);
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {timesheetProvider.overrideWith([builds](pobi::Ref&, const TimesheetQuery& q) -> QCoro::Task<Timesheet> {
        ++*builds;
        co_return sheetFor(q);
      })}});
  // The subscription plays the part of a shown screen: it keeps the timesheet in use, so an
  // invalidation leads to a new build. It must be held until the end of the test.
  auto sub = c.listen(timesheetProvider({"w", kMon, kSun}), [] {}, true);
  pobitest::settleView();
  ASSERT_EQ(*builds, 1);
  // The routines are taken from the app's own list of live tables rather than named here. If
  // pay_settlements were dropped from that list, or its routines no longer reached the timesheets,
  // the count would stay at 1. The table's routines run before the events do and together cause a
  // single rebuild.
  for (const LiveTable& t : orgLiveTables())
    if (t.table == QStringLiteral("pay_settlements"))
      for (const QString& routine : t.routines) LiveInvalidations::instance().run(routine, c);
  pobitest::settleView();
  EXPECT_EQ(*builds, 2) << "a payment recorded elsewhere";
  // A reset of the caches that belong to a member must reach the timesheets too, or the next
  // member could be shown figures loaded for the one before.
  OrgScopedCaches::instance().resetAll(c);
  pobitest::settleView();
  EXPECT_EQ(*builds, 3) << "another member signed in";
}

}  // namespace worker_timesheet_screen_test

namespace worker_timesheet_screen_test {

TEST(WorkerOwnTimesheetScreen, OpensThePeriodOfTheDayItIsGivenAndAsksToSignInWithoutAMember) {
  Stage stage(kWorker);
  *stage.cadence = PayCadence(PayCycle::weeks, 2, QDate(2024, 2, 26));
  // 1 March lies in the fortnight of 26 February to 10 March. The expected range thus depends on
  // both the given day and the cadence, and neither the real today nor a plain week would give it.
  auto* own = new WorkerOwnTimesheetScreen(*stage.c, QDate(2024, 3, 1));
  std::unique_ptr<QWidget> w(pobitest::destinationFrame(*stage.c, {390, 844}, "My pay", own));
  w->show();
  pobitest::settleView();
  ASSERT_NE(own->timesheet(), nullptr);
  EXPECT_EQ(own->timesheet()->query(), (TimesheetQuery{"w", QDate(2024, 2, 26), QDate(2024, 3, 10)}))
      << "the fortnight holding the day, not today's";
  // The name carries the first day of the period, not the day the screen was given.
  EXPECT_EQ(own->timesheet()->objectName(), "own-2024-02-26");

  // Nothing but an empty profile is supplied here. With no member the screen stops at the sign-in
  // line and makes no timesheet, so the stage's other answers are not needed.
  pobi::ProviderContainer nobody(pobi::ProviderContainer::Options{.overrides = {profileProvider.overrideWithValue(ProfileValue())}});
  auto* signedOut = new WorkerOwnTimesheetScreen(nobody);
  std::unique_ptr<QWidget> s(pobitest::destinationFrame(nobody, {390, 844}, "My pay", signedOut));
  s->show();
  pobitest::settleView();
  EXPECT_EQ(signedOut->timesheet(), nullptr);
  QStringList texts;
  for (const StyledText* t : signedOut->findChildren<StyledText*>()) texts << t->text();
  // The whole list of texts is compared, so any further text beside the sign-in line would fail
  // the test.
  EXPECT_EQ(texts, QStringList{"Sign in to see your hours."});
}

}  // namespace worker_timesheet_screen_test
