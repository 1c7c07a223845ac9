// A worker's timesheet as the providers build it against the local backend: the worker sees their own
// shifts and money, the same figures the pay engine gives for those rows, and none of a colleague's.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/money/money.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/member_client.h"

#include <QRegularExpression>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace timesheet_providers_live {

using namespace app;
using pobitest::run;

// Checks that what the timesheet providers and the screen show agrees with the rows in the backend
// and with the pay engine. The first test seeds shifts for two workers, reads both through one
// worker's provider container, recomputes the pay from the admin's rows, then looks for the same
// figures in the widgets. The second drives the admin's screen by its buttons and polls the
// database for the result, since a tap returns before its write is done. Both override the client,
// the user, the profile and the time zone; the zone is London, which equals UTC in January, so the
// seeded times are also local times.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The container holds a bare pointer to the client. Members are destroyed in reverse order, so the
// client has to be declared first to outlive it. Moving a Seat is harmless to that pointer, as the
// client itself stays where it is on the heap.
struct Seat {
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> container;
};

// Signs the member in and builds a container that sees the app as that member. The client has to
// be created before the overrides, which take its pointer.
Seat seatOf(const pobitest::TestMember& member, const std::string& orgId) {
  Seat s;
  s.client = pobitest::signedIn(member);
  const Profile profile = Profile::fromJson(QJsonObject{
      {"id", q(member.id)}, {"org_id", q(orgId)}, {"role", "worker"}, {"full_name", "Wes"}, {"hourly_rate", 12.5}});
  s.container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(s.client.get()),
                    currentUserIdProvider.overrideWithValue(std::optional<QString>(q(member.id))),
                    profileProvider.overrideWithValue(ProfileValue(profile)),
                    orgTimezoneProvider.overrideWithValue(QStringLiteral("Europe/London"))}});
  return s;
}

TEST(TimesheetProvidersLive, AWorkerSeesTheirOwnShiftsAndMoneyAndNoColleaguesHours) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& wes = org.byRole("worker", 0);
  const auto& val = org.byRole("worker", 1);
  // Both workers get a rate, so unknown pay for Val further down can only come from what Wes may
  // read, not from terms that were never set.
  pobitest::asSuperuser("update public.profiles set hourly_rate = 12.50, pay_basis = 'hourly' where id in ($1, $2)",
                        {wes.id, val.id});
  // In the week of 5 to 11 January Wes has 8 h, 1.5 h and a 4 h night shift, 13.5 h in all. His
  // fourth shift starts exactly at midnight after Sunday, which tests the range's end.
  for (const auto& [who, in, out] : std::vector<std::tuple<std::string, const char*, const char*>>{
           {wes.id, "2026-01-06T09:00:00Z", "2026-01-06T17:00:00Z"},
           {wes.id, "2026-01-06T18:00:00Z", "2026-01-06T19:30:00Z"},
           {wes.id, "2026-01-08T22:00:00Z", "2026-01-09T02:00:00Z"},
           {wes.id, "2026-01-12T00:00:00Z", "2026-01-12T01:00:00Z"},  // the next week: not in the range
           {val.id, "2026-01-07T09:00:00Z", "2026-01-07T12:00:00Z"}})
    pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                          "values ($1, $2, $3, $4, 'completed')",
                          {org.id, who, in, out});
  pobitest::asSuperuser("insert into public.pay_deductions (org_id, worker_id, work_date, direction, kind, amount) "
                        "values ($1, $2, '2026-01-08', 'bonus', 'amount', 5.00)",
                        {org.id, wes.id});

  Seat seat = seatOf(wes, org.id);
  const QDate monday(2026, 1, 5), sunday(2026, 1, 11);
  const Timesheet own = run(seat.container->future(timesheetProvider({q(wes.id), monday, sunday})), 30'000);
  // 480 + 90 + 240 = 810 minutes; the shift on 12 January would have added 60.
  EXPECT_EQ(own.totalMinutes, 8 * 60 + 90 + 4 * 60);
  // Tuesday and Thursday. The night shift runs on into Friday without making it a third day.
  EXPECT_EQ(own.daysWorked, 2);
  ASSERT_EQ(own.weeks.size(), 1);
  // Days are indexed from Monday, so 1 is Tuesday and 3 is Thursday.
  EXPECT_EQ(own.weeks[0].days[1].shifts.size(), 2) << "both Tuesday shifts";
  EXPECT_EQ(own.weeks[0].days[3].minutes, 240) << "the night shift belongs to the day it began";
  EXPECT_EQ(own.grossPence, 16'875);  // 13.5 h at 12.50
  EXPECT_EQ(own.bonusesPence(), 500);
  // 16875 gross plus the 500 bonus.
  EXPECT_EQ(own.netPayPence(), 17'375);
  ASSERT_TRUE(own.notApproved);
  EXPECT_EQ(own.notApproved->pence, 17'375) << "nothing is approved, the bonus included";

  // The engine over the rows the admin reads gives the same money.
  auto office = pobitest::signedIn(org.admin());
  const TimesheetRepository repo(office.get());
  // Turns the two local days into the instants that the shift query takes, so the admin's read
  // covers the same week as the provider's.
  const auto [from, to] = timesheet_providers::rangeToUtc(monday, sunday, QStringLiteral("Europe/London"));
  // Only the shifts are filled in. The bonus is left out here and applied afterwards to the gross,
  // as the net comparison below needs.
  WorkerPayInputs in;
  in.shifts = run(repo.shiftsInRange(from, to, q(wes.id)));
  // The rate is in pence, so 12.50 is written as 1250.
  const PayTerms terms{.basis = PayBasis::hourly, .hourlyRatePence = 1250};
  const WorkerPay engine = computeWorkerPay(monday, sunday, {}, terms, in, QStringLiteral("Europe/London"));
  EXPECT_EQ(engine.grossPence(), own.grossPence);
  EXPECT_EQ(applyAdjustments(own.adjustments, *engine.grossPence()).netPence, own.netPayPence());

  // Val's hours are not Wes's to read: their shift and their terms stay out of his view.
  const Timesheet theirs = run(seat.container->future(timesheetProvider({q(val.id), monday, sunday})), 30'000);
  EXPECT_EQ(theirs.totalMinutes, 0);
  EXPECT_TRUE(theirs.payUnknown()) << "no terms of a colleague reach a worker";
  // Here the read does not fail; it gives an empty list.
  EXPECT_EQ(run(seat.container->future(payPeriodsProvider(q(val.id))), 30'000).size(), 0);

  // On screen: Wes's own week shows his three shifts and his money; Val's shows neither.
  const auto shown = [&](const pobitest::TestMember& whose, bool own) {
    auto page = std::make_unique<QWidget>();
    // The scope is set on the page before the screen is built and added to it.
    ProvidersOf::setScope(page.get(), seat.container.get());
    const Profile worker = Profile::fromJson(QJsonObject{{"id", q(whose.id)}, {"org_id", q(org.id)}, {"role", "worker"}});
    auto* layout = new QVBoxLayout(page.get());
    layout->addWidget(new WorkerTimesheetScreen(*seat.container, worker,
                                                {.ownView = own, .initialStart = monday, .initialEnd = sunday}));
    page->resize(390, 844);
    page->show();
    // The total appears only once the timesheet has loaded. This is an expectation because the
    // lambda returns a value, and the fatal ASSERT macros work only in functions returning void.
    EXPECT_TRUE(pobitest::waitUntil([&] { return page->findChild<StyledText*>("shifts-total") != nullptr; }, 20'000));
    return page;
  };
  // A missing widget gives an empty text, so the comparison fails with a message instead of
  // dereferencing null.
  const auto textOf = [](QWidget* root, const char* key) {
    const auto* w = root->findChild<StyledText*>(key);
    return w ? w->text() : QString();
  };
  const auto mine = shown(wes, true);
  // 810 minutes, written as hours and minutes.
  EXPECT_EQ(textOf(mine.get(), "shifts-total"), "13:30");
  EXPECT_EQ(textOf(mine.get(), "ts-pay-big"), formatMoney(17'375));
  // The two shifts on Tuesday and the night shift each have one line; the one on 12 January has
  // none.
  EXPECT_EQ(mine->findChildren<QWidget*>(QRegularExpression("^shift-line-")).size(), 3);
  const auto colleague = shown(val, false);
  // Val did work 3 h in this week, so a zero total shows that those hours did not reach Wes.
  EXPECT_EQ(textOf(colleague.get(), "shifts-total"), "00:00");
  EXPECT_EQ(colleague->findChild<QWidget*>("ts-pay-big"), nullptr) << "a colleague's money is not shown";
  EXPECT_TRUE(colleague->findChildren<QWidget*>(QRegularExpression("^shift-line-")).isEmpty());
}

}  // namespace timesheet_providers_live

namespace timesheet_providers_live {

// The office unlocks an approved week from the worker's timesheet: an empty reason still unlocks and
// sends no note, and the banner goes once the period reloads; then an emptied manager note clears it.
TEST(TimesheetScreenLive, AnAdminUnlocksTheWeekWithoutAReasonThenClearsANote) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                        "values ($1, $2, '2026-01-06T09:00:00Z', '2026-01-06T17:00:00Z', 'completed')",
                        {org.id, worker.id});
  // The worker has just this one shift, so the query by worker finds a single id.
  const std::string shift = pobitest::superuserValue("select id::text from public.shifts where worker_id = $1", {worker.id});
  // Gives the note prompt at the end of the test something to clear.
  pobitest::asSuperuser("update public.shifts set manager_note = 'Keys' where id = $1", {shift});
  auto client = pobitest::signedIn(org.admin());
  const QDate monday(2026, 1, 5), sunday(2026, 1, 11);
  // Approving through the repository gives the period whose id the state query needs. The 480
  // minutes match the seeded shift; the money is left at zero, as only the status and the notes
  // matter here.
  const PayPeriod period = run(TimesheetRepository(client.get())
                                   .approvePeriod(q(worker.id), monday, sunday, PayBasis::hourly, std::nullopt, 480, 0, 0,
                                                  0, 0, QJsonObject{{"basis", "hourly"}}, 0, std::nullopt));
  const Profile admin = Profile::fromJson(
      QJsonObject{{"id", q(org.admin().id)}, {"org_id", q(org.id)}, {"role", "admin"}, {"full_name", "Ada"}});
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                    currentUserIdProvider.overrideWithValue(std::optional<QString>(q(org.admin().id))),
                    profileProvider.overrideWithValue(ProfileValue(admin)),
                    orgTimezoneProvider.overrideWithValue(QStringLiteral("Europe/London"))}});

  // The window is declared after the container and the client, so its widgets are destroyed while
  // both still exist.
  QWidget window;
  ProvidersOf::setScope(&window, &c);
  auto* base = new QWidget;
  auto* layout = new QVBoxLayout(base);
  layout->setContentsMargins(0, 0, 0, 0);
  const Profile worker_ = Profile::fromJson(QJsonObject{{"id", q(worker.id)}, {"org_id", q(org.id)}, {"role", "worker"}});
  layout->addWidget(new WorkerTimesheetScreen(c, worker_, {.initialStart = monday, .initialEnd = sunday}));
  // The navigator takes the timesheet as its base page; it is also what finishMotion is given
  // after each prompt is opened.
  auto* nav = new pobi::Navigator(base, &window);
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(nav);
  window.resize(390, 844);
  window.show();
  QWidget* unlock = nullptr;
  // The condition assigns the pointer as it tests it, so once the wait succeeds unlock is the
  // visible button.
  ASSERT_TRUE(pobitest::waitUntil(
      [&] { return (unlock = window.findChild<QWidget*>("locked-unlock")) != nullptr && unlock->isVisible(); }, 20'000));
  // The named widget is not itself what reacts to a press; the PressFeedback inside it is.
  auto* press = unlock->findChild<PressFeedback*>();
  ASSERT_NE(press, nullptr);
  press->activate();
  sheettest::finishMotion(nav);
  QWidget* save = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] { return (save = window.findChild<QWidget*>("sheet-prompt-save")) != nullptr; }, 10'000));
  // Nothing was typed, so the prompt is saved with an empty reason.
  sheettest::tap(save);
  const auto state = [&] {
    // bool_and over no rows is null, and concat_ws leaves nulls out, so a missing audit row would
    // read as "unlocked" alone. The expected "unlocked|t" therefore needs at least one unlock
    // entry and no note on any of them.
    return pobitest::superuserValue("select concat_ws('|', p.status, (select bool_and(a.note is null) "
                                    "from public.pay_period_audit a where a.period_id = p.id and a.action = 'unlocked')) "
                                    "from public.pay_periods p where p.id = $1",
                                    {period.id.toStdString()});
  };
  EXPECT_TRUE(pobitest::waitUntil([&] { return state() == "unlocked|t"; }, 20'000)) << state();
  // The banner goes only after the screen has read the period again, which happens some time after
  // the database has changed.
  EXPECT_TRUE(pobitest::waitUntil([&] { return window.findChild<QWidget*>("locked-banner") == nullptr; }, 20'000));

  PressFeedback* notes = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    notes = window.findChild<PressFeedback*>(QStringLiteral("shift-note-") + q(shift));
    return notes && notes->isVisible();
  }, 20'000)) << "an open week offers the notes";
  notes->activate();
  sheettest::finishMotion(nav);
  // The note prompt's own field: the unlock prompt's, closed a moment ago, may not be deleted yet.
  GlassEntry* field = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    // Reset on each pass, so that a field found earlier and deleted since is not kept.
    field = nullptr;
    for (GlassEntry* e : window.findChildren<GlassEntry*>())
      if (e->isVisible()) field = e;
    return field != nullptr;
  }, 10'000));
  // The prompt opens with the saved note in it, so clearing it is a real change.
  EXPECT_EQ(field->text(), "Keys");
  field->setText(QString());
  QWidget* saveNote = nullptr;
  // Both prompts name their save button alike, so the visible one is picked, for the same reason
  // as the field above.
  for (QWidget* w : window.findChildren<QWidget*>("sheet-prompt-save"))
    if (w->isVisible()) saveNote = w;
  ASSERT_NE(saveNote, nullptr);
  sheettest::tap(saveNote);
  EXPECT_TRUE(pobitest::waitUntil([&] {
    // coalesce changes only null, so an empty string saved in place of the note would not match.
    return pobitest::superuserValue("select coalesce(manager_note, '(none)') from public.shifts where id = $1", {shift}) ==
           "(none)";
  }, 20'000));
}

}  // namespace timesheet_providers_live
