// An admin's pay sheets against the local backend: a period approved with part paid, a payment
// recorded, the balance and history that follow, and approvals the server refuses leaving every row
// as it was. The sheets' figures are the pay engine's for the same rows.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/domain/timesheets/logic/pay_segments.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/uuid.h"
#include "app/features/timesheets/ui/approve_period_sheet.h"
#include "app/features/timesheets/ui/pay_history_sheet.h"
#include "app/features/timesheets/ui/record_payment_sheet.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/support/destination_frame.h"
#include "tests/support/member_client.h"

#include <gtest/gtest.h>

namespace pay_admin_live {

using namespace app;
using pobitest::run;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The container's overrides hold the client's raw pointer. Members are destroyed in reverse order,
// so with the client declared first the container goes before it; swapping the two would leave the
// container with a dangling pointer during teardown.
struct Office {
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> container;
};

// Signs the admin in for real, then fixes what the app would otherwise work out for itself:
// client, user id, profile and time zone. London is on UTC in January, so the shift times ending
// in Z in these tests are also the office's wall times.
Office officeOf(const pobitest::TestMember& admin, const std::string& orgId) {
  Office o;
  o.client = pobitest::signedIn(admin);
  const Profile me = Profile::fromJson(
      QJsonObject{{"id", q(admin.id)}, {"org_id", q(orgId)}, {"role", "admin"}, {"full_name", "Ada Admin"}});
  // The container gets the address of the client object, not of the Office, so returning the
  // Office by value keeps that pointer good.
  o.container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(o.client.get()),
                    currentUserIdProvider.overrideWithValue(std::optional<QString>(q(admin.id))),
                    profileProvider.overrideWithValue(ProfileValue(me)),
                    orgTimezoneProvider.overrideWithValue(QStringLiteral("Europe/London"))}});
  return o;
}

// Both counts in one string, for example 1|2 for one period and two payments, so a single
// comparison before and after an approval covers both tables.
std::string rowsOf(const std::string& orgId) {
  return pobitest::superuserValue("select concat_ws('|', (select count(*) from public.pay_periods where org_id = $1), "
                                  "(select count(*) from public.pay_settlements where org_id = $1))",
                                  {orgId});
}

// Built by hand, not read from the backend, so its rate has to match the 12.50 each test writes to
// the worker's row. Here the rate is in pounds; the engine's terms take the same rate as 1250
// pence.
Profile workerProfile(const pobitest::TestMember& w, const std::string& orgId) {
  return Profile::fromJson(QJsonObject{{"id", q(w.id)}, {"org_id", q(orgId)}, {"role", "worker"},
                                       {"full_name", "Wes Worker"}, {"hourly_rate", 12.5}});
}

// The sheet pointer owns nothing. The outcome is shared with the watched task, and its done flag
// tells a sheet that has closed from one still on screen.
struct Opened {
  ApprovePeriodSheet* sheet;
  std::shared_ptr<pobi::test::Outcome<std::optional<ApprovalResult>>> outcome;
};

// Shows the sheet, ends its opening motion and pumps events until the owed figure has loaded. The
// result of that last wait is not checked here, so after a timeout the caller's own assertions
// fail instead. The date is a parameter so that a test can give the sheet a clock that differs
// from the real one.
Opened openApproval(sheettest::Window& w, pobi::ProviderContainer& c, TimesheetQuery query, Profile worker, QDate today) {
  auto* sheet = new ApprovePeriodSheet(c, std::move(query), std::move(worker), today);
  auto outcome = pobi::test::watchTask(showLiquidGlassSheet<ApprovalResult>(w.base, sheet));
  sheettest::finishMotion(w.nav);
  sheettest::pumpUntil([&] { return sheet->owedNow().has_value(); }, 30'000);
  return {sheet, outcome};
}

TEST(PayAdminLive, AnApprovalWithPartPaidThenAPaymentLeaveTheBalanceAndHistorySettled) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& wes = org.byRole("worker");
  pobitest::asSuperuser("update public.profiles set hourly_rate = 12.50, pay_basis = 'hourly' where id = $1", {wes.id});
  // The second shift crosses midnight, from 22:00 on the 8th to 02:00 on the 9th. With 8 hours on
  // the 6th and these 4, the week has 12 hours, or 720 minutes.
  for (const auto& [in, out] : std::vector<std::pair<const char*, const char*>>{
           {"2026-01-06T09:00:00Z", "2026-01-06T17:00:00Z"}, {"2026-01-08T22:00:00Z", "2026-01-09T02:00:00Z"}})
    pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                          "values ($1, $2, $3, $4, 'completed')",
                          {org.id, wes.id, in, out});
  Office office = officeOf(org.admin(), org.id);
  sheettest::Window w;
  const QDate monday(2026, 1, 5), sunday(2026, 1, 11);

  // What the engine gives for the same rows: 12 hours at 12.50.
  const TimesheetRepository repo(office.client.get());
  // Shifts are stored as instants, while the period is given in calendar days, so the week is
  // first turned into its UTC bounds for the office's zone.
  const auto [from, to] = timesheet_providers::rangeToUtc(monday, sunday, QStringLiteral("Europe/London"));
  WorkerPayInputs in;
  in.shifts = run(repo.shiftsInRange(from, to, q(wes.id)));
  // The engine works in pence: 12 hours at 1250 make 15000. Asserting that number first ties the
  // later comparison with the sheet to a known sum, so the two cannot merely agree on a wrong one.
  const WorkerPay engine = computeWorkerPay(monday, sunday, {}, PayTerms{.basis = PayBasis::hourly, .hourlyRatePence = 1250},
                                            in, QStringLiteral("Europe/London"));
  ASSERT_EQ(engine.grossPence(), 15'000);

  Opened a = openApproval(w, *office.container, {q(wes.id), monday, sunday}, workerProfile(wes, org.id),
                          QDate::currentDate());
  ASSERT_EQ(a.sheet->owedNow(), engine.grossPence());
  // The field takes pounds as typed text, while the result below is in pence: 100 becomes 10000
  // paid, and 5000 of the 15000 stays pending.
  a.sheet->typePayNow(QStringLiteral("100"));
  sheettest::pumpUntil([&] { return a.sheet->confirmButton()->actionEnabled(); });
  sheettest::tap(a.sheet->confirmButton());
  ASSERT_TRUE(sheettest::pumpUntil([&] { return a.outcome->done; }, 30'000)) << a.sheet->error().value_or(QString()).toStdString();
  // Two levels are checked: that the task produced a value at all, and that this value holds an
  // approval, not the empty result the optional also allows.
  ASSERT_TRUE(a.outcome->value && *a.outcome->value);
  EXPECT_EQ((*a.outcome->value)->paidPence, 10'000);
  EXPECT_EQ((*a.outcome->value)->pendingPence, 5'000);
  sheettest::finishMotion(w.nav);
  // Reads the stored row past the app. The database keeps net pay in pounds with two decimals, so
  // the app's 15000 pence appear as 150.00.
  EXPECT_EQ(pobitest::superuserValue("select concat_ws('|', total_minutes, net_pay, status) from public.pay_periods "
                                     "where worker_id = $1",
                                     {wes.id}),
            "720|150.00|locked");

  // The container may still hold a balance from before the approval, so the pay providers are
  // invalidated before the next read.
  timesheet_providers::invalidatePayProviders(*office.container);
  const auto balance = run(office.container->future(payBalanceProvider(q(wes.id))), 30'000);
  ASSERT_TRUE(balance);
  // Owed is the total approved and paid the total paid, so what is outstanding is their
  // difference: 15000 less 10000. Approving adds to the first; a payment adds to the second and
  // leaves the first as it was.
  EXPECT_EQ(balance->owed - balance->paid, 5'000);

  // The rest is paid through the record sheet, as the timesheet's action does it.
  auto* record = new RecordPaymentSheet(balance->owed - balance->paid);
  auto recorded = pobi::test::watchTask(showLiquidGlassSheet<PaymentEntry>(w.base, record));
  sheettest::finishMotion(w.nav);
  record->setNote(QStringLiteral("Cash"));
  sheettest::tap(record->saveButton());
  ASSERT_TRUE(sheettest::pumpUntil([&] { return recorded->done; }));
  ASSERT_TRUE(recorded->value && *recorded->value);
  sheettest::finishMotion(w.nav);
  // The record sheet only returns what was entered; the write is a separate step made here, with a
  // fresh id for the new settlement. The providers are then invalidated again so that the balance
  // is read anew.
  run(repo.recordSettlement(newUuid(), q(org.id), q(wes.id), (*recorded->value)->amountPence, (*recorded->value)->note,
                            q(org.admin().id)));
  timesheet_providers::invalidatePayProviders(*office.container);
  const auto settled = run(office.container->future(payBalanceProvider(q(wes.id))), 30'000);
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->owed - settled->paid, 0);

  auto* history = new PayHistorySheet(*office.container, q(wes.id), true, QStringLiteral("Wes Worker"));
  history->resize(390, 700);
  history->show();
  // Three movements are expected: the approved week, the £100 paid with the approval and the £50
  // paid afterwards.
  ASSERT_TRUE(sheettest::pumpUntil([&] { return history->movements().size() == 3; }, 30'000));
  auto* status = history->findChild<StyledText*>(QStringLiteral("hist-status"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), AppLocalizations::of(nullptr).balSettled());
  // The approved total stays at the full £150.00 after everything is paid; payments are shown
  // apart and do not reduce it.
  EXPECT_EQ(history->findChild<StyledText*>(QStringLiteral("hist-approved"))->text(), QStringLiteral("£150.00"));
  // The sheet was created without a parent, so nothing else deletes it. It has to go while the
  // container it reads from still exists, which means before the office leaves scope.
  delete history;
}

TEST(PayAdminLive, RefusedApprovalsLeaveEveryRowAsItWas) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& wes = org.byRole("worker");
  pobitest::asSuperuser("update public.profiles set hourly_rate = 12.50, pay_basis = 'hourly' where id = $1", {wes.id});
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                        "values ($1, $2, '2026-01-06T09:00:00Z', '2026-01-06T17:00:00Z', 'completed')",
                        {org.id, wes.id});
  Office office = officeOf(org.admin(), org.id);
  sheettest::Window w;
  const std::string before = rowsOf(org.id);
  const AppLocalizations& t = AppLocalizations::of(nullptr);

  // A device clock a few days ahead offers days the server has not reached.
  const QDate ahead = QDate::currentDate().addDays(3);
  Opened future = openApproval(w, *office.container, {q(wes.id), QDate(2026, 1, 5), ahead.addDays(-1)},
                               workerProfile(wes, org.id), ahead);
  sheettest::tap(future.sheet->confirmButton());
  ASSERT_TRUE(sheettest::pumpUntil([&] { return future.sheet->error().has_value(); }, 30'000));
  EXPECT_EQ(future.sheet->error(), t.approveUpToToday());
  EXPECT_EQ(rowsOf(org.id), before);
  // A refused sheet stays open with its error, so it is popped by hand before the next one is
  // opened in the same window.
  w.nav->pop();
  sheettest::finishMotion(w.nav);

  // Clocked in after the sheet read the hours: the server sees the running shift.
  const QDate monday(2026, 1, 5), sunday(2026, 1, 11);
  Opened running = openApproval(w, *office.container, {q(wes.id), monday, sunday}, workerProfile(wes, org.id),
                                QDate::currentDate());
  // The button is enabled before the running shift exists, which shows that the sheet itself has
  // no objection. The refusal that follows can then only come from the server.
  ASSERT_TRUE(running.sheet->confirmButton()->actionEnabled());
  // A shift without a clock-out, inside the week being approved. It has to be inserted after
  // openApproval has returned, since a sheet that read it while loading would not be working from
  // outdated hours.
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, status) "
                        "values ($1, $2, '2026-01-09T09:00:00Z', 'active')",
                        {org.id, wes.id});
  sheettest::tap(running.sheet->confirmButton());
  ASSERT_TRUE(sheettest::pumpUntil([&] { return running.sheet->error().has_value(); }, 30'000));
  EXPECT_EQ(running.sheet->error(), t.approveStillClockedIn(QStringLiteral("Wes Worker")));
  EXPECT_FALSE(running.outcome->done) << "the sheet stays open";
  EXPECT_EQ(rowsOf(org.id), before);
}

// A worker with a week approved and £40 of its £100 paid, so £60 is owed.
struct OwedWeek {
  // The order of these members matters: wes refers into org, and the office signs in with org's
  // admin, so org must be initialised first. An OwedWeek must also stay where it is made, because
  // a copy's wes would still point into the first one's org.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker"});
  const pobitest::TestMember& wes = org.byRole("worker");
  Office office = officeOf(org.admin(), org.id);
  const QDate monday{2026, 1, 5}, sunday{2026, 1, 11};
  // One 8 hour shift at 12.50 gives £100. The approval goes through the real sheet, so the period
  // and its £40 payment are written the way the app writes them.
  OwedWeek() {
    pobitest::asSuperuser("update public.profiles set hourly_rate = 12.50, pay_basis = 'hourly' where id = $1", {wes.id});
    pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                          "values ($1, $2, '2026-01-06T09:00:00Z', '2026-01-06T17:00:00Z', 'completed')",
                          {org.id, wes.id});
    // This window lives only inside the constructor, so the approval sheet and its navigator are
    // gone before a test opens the timesheet.
    sheettest::Window approving;
    Opened a = openApproval(approving, *office.container, {q(wes.id), monday, sunday}, workerProfile(wes, org.id),
                            QDate::currentDate());
    a.sheet->typePayNow(QStringLiteral("40"));
    sheettest::pumpUntil([&] { return a.sheet->confirmButton()->actionEnabled(); });
    sheettest::tap(a.sheet->confirmButton());
    // EXPECT is used because GoogleTest's fatal assertions return from a void function and do not
    // compile in a constructor. A failure here is recorded, and the test body still runs.
    EXPECT_TRUE(sheettest::pumpUntil([&] { return a.outcome->done; }, 30'000))
        << a.sheet->error().value_or(QString()).toStdString();
    EXPECT_TRUE(a.outcome->value && *a.outcome->value);
    sheettest::finishMotion(approving.nav);
    // The sheet alone leaves the reloading to its caller.
    timesheet_providers::invalidatePayProviders(*office.container);
  }
  // The screen opens directly on the approved week, inside a phone sized frame. The widgets read
  // from this object's container, so the returned frame has to be destroyed before the OwedWeek;
  // declaring it after the week in a test ensures that.
  std::unique_ptr<QWidget> timesheet() {
    auto* screen = new WorkerTimesheetScreen(*office.container, workerProfile(wes, org.id),
                                             {.standalone = true, .initialStart = monday, .initialEnd = sunday});
    std::unique_ptr<QWidget> w(pobitest::destinationFrame(*office.container, {390, 844}, "Wes", screen));
    w->resize(390, 844);
    w->show();
    return w;
  }
  // Opens the record sheet from the balance card and fills it in.
  static RecordPaymentSheet* recordSheet(QWidget* w, const QString& amount, const QString& note) {
    // The button is looked up again on each round, as the card may not exist yet, and it must be
    // enabled, which it is only while something is owed. On a timeout the function returns null,
    // and callers assert on that.
    QWidget* record = nullptr;
    if (!sheettest::pumpUntil([&] {
          record = w->findChild<QWidget*>(QStringLiteral("bal-record"));
          return record && record->isEnabled();
        }, 30'000))
      return nullptr;
    // The press handling sits in a child of the button, so that child is activated directly, with
    // no mouse events or positions involved.
    record->findChild<PressFeedback*>()->activate();
    RecordPaymentSheet* sheet = nullptr;
    if (!sheettest::pumpUntil([&] { return (sheet = w->findChild<RecordPaymentSheet*>()) != nullptr; })) return nullptr;
    // The frame may contain several navigators and the sheet belongs to one of them, so motion is
    // finished on all of them before the fields are filled.
    for (auto* nav : w->findChildren<pobi::Navigator*>()) sheettest::finishMotion(nav);
    sheet->setAmountText(amount);
    sheet->setNote(note);
    return sheet;
  }
};

// On the worker's timesheet the admin records what is owed; the balance card follows to settled.
TEST(PayAdminLive, APaymentRecordedFromTheTimesheetSettlesItsBalanceCard) {
  OwedWeek week;
  const auto& wes = week.wes;
  std::unique_ptr<QWidget> w = week.timesheet();
  // Looks the text up afresh each time and gives an empty string while there is no card, so the
  // waits below can poll it from the start.
  const auto headline = [&] {
    auto* text = w->findChild<StyledText*>(QStringLiteral("bal-headline"));
    return text ? text->text() : QString();
  };
  const AppLocalizations& t = AppLocalizations::of(nullptr);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return headline() == t.balOwed(QStringLiteral("£60.00")); }, 30'000))
      << headline().toStdString() << " balance: "
      << [&] {
           // Only evaluated for the failure message. It separates a balance that failed, is still
           // loading or came back empty from one that loaded while the card shows something else.
           const auto v = week.office.container->read(payBalanceProvider(q(wes.id)));
           return std::string(v.hasError() ? "error" : v.hasValue() ? (v.value() ? "row" : "none") : "loading");
         }();

  RecordPaymentSheet* sheet = OwedWeek::recordSheet(w.get(), QStringLiteral("60"), QStringLiteral("Bank transfer"));
  ASSERT_TRUE(sheet);
  sheettest::tap(sheet->saveButton());
  // The test neither writes the payment nor invalidates anything here. The timesheet has to do
  // both after the sheet closes, or the headline stays at £60.00 owed.
  ASSERT_TRUE(sheettest::pumpUntil([&] { return headline() == t.balSettled(); }, 30'000)) << headline().toStdString();
  // Joining the amounts checks their number as well: a payment written twice would read
  // 60.00,60.00. The note keeps out the £40 paid with the approval.
  EXPECT_EQ(pobitest::superuserValue("select string_agg(amount::text, ',') from public.pay_settlements "
                                     "where worker_id = $1 and note = 'Bank transfer'",
                                     {wes.id}),
            "60.00");
  EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("bal-record"))->isEnabled()) << "nothing left to pay";
}

// A payment still being written when its timesheet closes refreshes the pay figures all the same, so
// the next screen to read them does not show the old balance.
TEST(PayAdminLive, APaymentLandingAfterItsTimesheetClosedStillRefreshesThePay) {
  OwedWeek week;
  const QString wes = q(week.wes.id);
  std::unique_ptr<QWidget> w = week.timesheet();
  pobi::ProviderContainer& c = *week.office.container;
  // Reads the container and not the card, so it still works once the timesheet is gone. A provider
  // that is reloading can still carry its previous value, so a loading state counts as no answer.
  const auto paid = [&]() -> std::optional<qint64> {
    const auto v = c.read(payBalanceProvider(wes));
    return v.hasValue() && !v.isLoading() && v.value() ? std::optional(v.value()->paid) : std::nullopt;
  };
  // The old figure, £40, has to be in the container before the payment. Otherwise the later read
  // could be a first load and would show the new sum without any refresh having happened.
  ASSERT_TRUE(sheettest::pumpUntil([&] { return paid() == 4000; }, 30'000));
  RecordPaymentSheet* sheet = OwedWeek::recordSheet(w.get(), QStringLiteral("60"), QStringLiteral("Late transfer"));
  ASSERT_TRUE(sheet);
  // The backend takes its time over this payment, so the timesheet can go while it is being written.
  pobitest::asSuperuser("create or replace function public.test_slow_payment() returns trigger language plpgsql as $$ "
                        "begin if new.note = 'Late transfer' then perform pg_sleep(2); end if; return new; end $$",
                        {});
  // The trigger function sleeps for two seconds only for the note used here, so other payments
  // written to this shared table are not held up. Create or replace also succeeds if the trigger
  // is already there.
  pobitest::alterShared("public.pay_settlements in share row exclusive mode",
                         {"create or replace trigger test_slow_payment before insert on public.pay_settlements "
                         "for each row execute function public.test_slow_payment()"});
  sheettest::tap(sheet->saveButton());
  ASSERT_TRUE(sheettest::pumpUntil([&] { return !w->findChild<RecordPaymentSheet*>(); }));
  // The condition is never true, so this always pumps for the full 600 ms. That gives the request
  // time to leave, and stays well under the two second sleep, so the insert is still pending when
  // the timesheet is destroyed.
  sheettest::pumpUntil([] { return false; }, 600);  // the write is on its way
  w.reset();
  // A separate connection sees the row only once its insert has committed, so this marks the
  // moment the delayed write has landed.
  ASSERT_TRUE(sheettest::pumpUntil([&] {
    return pobitest::superuserValue("select count(*) from public.pay_settlements where worker_id = $1 and note = 'Late transfer'",
                                    {week.wes.id}) == "1";
  }, 30'000));
  // The £40 from the approval and the late £60 make 10000 pence. With no widget left, the refresh
  // must come from code that outlives the screen. A printed -1 means that no settled value was
  // available.
  EXPECT_TRUE(sheettest::pumpUntil([&] { return paid() == 10000; }, 30'000)) << paid().value_or(-1);
  pobitest::alterShared("public.pay_settlements in access exclusive mode",
                         {"drop trigger test_slow_payment on public.pay_settlements"});
}

// Approved from the timesheet, on a phone and in a desktop's detail pane, with nothing or all of it
// paid now: the balance card reads what is owed at once, without any other refresh.
TEST(PayAdminLive, AnApprovalFromTheTimesheetShowsWhatIsOwedOnItsBalanceCard) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& wes = org.byRole("worker");
  pobitest::asSuperuser("update public.profiles set hourly_rate = 12.50, pay_basis = 'hourly' where id = $1", {wes.id});
  const AppLocalizations& t = AppLocalizations::of(nullptr);
  // Both cases use the same worker, so their weeks add up: £100 owed after the first, £200 after
  // the second. A typed 0 and an emptied field both leave the new week wholly unpaid, which is why
  // the second headline includes all of it.
  const struct {
    QSize size;
    QDate monday;
    const char* payNow;
    QString headline;
  } cases[] = {{{390, 844}, QDate(2026, 1, 5), "0", t.balOwed(QStringLiteral("£100.00"))},
               {{1280, 800}, QDate(2026, 1, 12), "", t.balOwed(QStringLiteral("£200.00"))}};
  for (const auto& c : cases) {
    const std::string day = c.monday.addDays(1).toString(Qt::ISODate).toStdString();
    pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                          "values ($1, $2, $3, $4, 'completed')",
                          {org.id, wes.id, day + "T09:00:00Z", day + "T17:00:00Z"});
    // A new container for each case means no balance is carried over in memory from the one
    // before. The frame is declared later in the loop body, so it is destroyed first.
    Office office = officeOf(org.admin(), org.id);
    auto* screen = new WorkerTimesheetScreen(*office.container, workerProfile(wes, org.id),
                                             {.standalone = true, .initialStart = c.monday, .initialEnd = c.monday.addDays(6)});
    std::unique_ptr<QWidget> w(pobitest::destinationFrame(*office.container, c.size, "Wes", screen));
    w->resize(c.size);
    w->show();
    const auto text = [&](const char* key) {
      auto* found = w->findChild<StyledText*>(QLatin1String(key));
      return found ? found->text() : QString();
    };
    GlassSheetButton* approve = nullptr;
    // Waiting for the headline as well as the button makes sure the card has already shown the
    // balance from before the approval. The change checked below is then a refresh and not the
    // card's first load.
    ASSERT_TRUE(sheettest::pumpUntil([&] {
      approve = w->findChild<GlassSheetButton*>(QStringLiteral("ts-approve"));
      return approve && approve->options().onPressed && !text("bal-headline").isEmpty();
    }, 30'000)) << text("bal-headline").toStdString();
    const QString before = text("bal-headline");
    approve->options().onPressed();
    ApprovePeriodSheet* sheet = nullptr;
    ASSERT_TRUE(sheettest::pumpUntil([&] {
      sheet = w->findChild<ApprovePeriodSheet*>();
      return sheet && sheet->owedNow().has_value();
    }, 30'000));
    for (auto* nav : w->findChildren<pobi::Navigator*>()) sheettest::finishMotion(nav);
    sheet->typePayNow(QString::fromLatin1(c.payNow));
    // The result is not checked: if the button never becomes enabled, the tap does nothing and the
    // wait for the headline below reports it.
    sheettest::pumpUntil([&] { return sheet->confirmButton()->actionEnabled(); });
    sheettest::tap(sheet->confirmButton());
    ASSERT_TRUE(sheettest::pumpUntil([&] { return text("bal-headline") == c.headline; }, 30'000))
        << c.size.width() << ": " << before.toStdString() << " -> " << text("bal-headline").toStdString() << " / "
        << text("bal-nothing-owed").toStdString();
    // With a period approved and money owed, the card shows its lock row, drops the hint that
    // nothing is owed and lets a payment be recorded.
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("bal-lock-row")));
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("bal-nothing-owed")));
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("bal-record"))->isEnabled());
  }
}

}  // namespace pay_admin_live
