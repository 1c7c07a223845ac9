// The timesheet repository's writes against the local backend: money leaves as two-decimal text, a
// payment or adjustment sent twice is saved once, an approval comes back as its period, and each
// refusal is told apart by its code alone.
#include "app/core/domain/timesheets/data/timesheet_repository.h"
#include "tests/support/member_client.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using app::TimesheetRepository;
using pobitest::run;
using pobitest::superuserValue;

// Runs TimesheetRepository's writes and reads as signed-in members and compares them with rows
// read or seeded as the superuser. The first test is one long sequence in which each step relies
// on the one before: a bonus, an approval that locks the week, refusals caused by that lock, a
// payment of what is left, and an unlock that lets the bonus be removed. The other tests cover the
// mapping of error codes, the edges of date and time ranges, and what a manager may see. Amounts
// are whole pence in the code and pounds with two decimals in the database.
QString q(const std::string& s) { return QString::fromStdString(s); }
// The caller chooses the id before sending, which is what lets a repeated send be recognised as
// the same row.
QString newId() { return q(superuserValue("select gen_random_uuid()::text")); }

// Gives the exception a call threw, or null if it threw nothing, so callers must check for null
// before asking what kind of error it was.
template <typename Call>
std::exception_ptr failureOf(Call call) {
  try {
    call();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(TimesheetRepositoryLive, WritesSaveOnceApproveAndUnlockAndTheirRefusalsAreToldApart) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  auto client = pobitest::signedIn(org.admin());
  const TimesheetRepository repo(client.get());
  const QString orgId = q(org.id);
  const QString workerId = q(worker.id);
  const QString adminId = q(org.admin().id);
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                        "values ($1, $2, '2026-01-06T09:00:00Z', '2026-01-06T17:00:00Z', 'completed')",
                        {org.id, worker.id});

  const QString bonus = newId();
  // Both sends use the same id. The second must neither fail nor add a row.
  for (int send = 0; send < 2; ++send)
    run(repo.addAdjustment(bonus, orgId, workerId, QDate(2026, 1, 6), app::AdjustmentDirection::bonus,
                           app::AdjustmentKind::amount, 1250, std::nullopt, std::nullopt, adminId));
  // 1250 pence is stored as 12.50. The count of 1 shows that the second send was absorbed, and
  // bool_and that the absent reason was saved as null.
  EXPECT_EQ(superuserValue("select concat_ws('|', count(*), min(amount), min(direction), bool_and(reason is null)) "
                           "from public.pay_deductions where worker_id = $1",
                           {worker.id}),
            "1|12.50|bonus|t");

  // The figures add up as the worker's pay: 9600 gross, no deductions and the 1250 bonus give
  // 10850 net. The 5 after the snapshot is paid at once and becomes a settlement.
  const app::PayPeriod period =
      run(repo.approvePeriod(workerId, QDate(2026, 1, 5), QDate(2026, 1, 11), app::PayBasis::hourly, std::nullopt,
                             480, 9600, 0, 1250, 10850, QJsonObject{{"basis", "hourly"}}, 5, std::nullopt));
  EXPECT_EQ(period.status, app::PayPeriodStatus::locked);
  EXPECT_EQ(period.totalMinutes, 480);
  EXPECT_EQ(period.netPay, 10850);
  // No rate was passed, and that comes back as none rather than as zero.
  EXPECT_EQ(period.hourlyRateSnapshot, std::nullopt);
  // The settlement made by the approval is tied to the period by period_id. The 5 pence are stored
  // as 0.05.
  EXPECT_EQ(superuserValue("select concat_ws('|', a.note is null, s.amount) from public.pay_period_audit a "
                           "join public.pay_settlements s on s.period_id = a.period_id where a.period_id = $1",
                           {period.id.toStdString()}),
            "t|0.05");

  // Each entry pairs a failed call with the one test that must recognise it. The calls run in
  // order while the array is built, so all three refusals have happened before the loop starts.
  struct Refusal {
    const char* what;
    std::exception_ptr error;
    bool (*test)(std::exception_ptr);
  } refusals[] = {
      {"an adjustment on a locked day",
       failureOf([&] {
         // 11 January is the last day of the approved week, so the lock includes its end date.
         run(repo.addAdjustment(newId(), orgId, workerId, QDate(2026, 1, 11), app::AdjustmentDirection::deduction,
                                app::AdjustmentKind::percent, std::nullopt, 1250, QStringLiteral("late"), adminId));
       }),
       app::isLockedPeriodError},
      {"a payment above what is owed",
       failureOf([&] { run(repo.recordSettlement(newId(), orgId, workerId, 10846, std::nullopt, adminId)); }),
       app::isOverOwedError},
      {"the same week again",
       failureOf([&] {
         // The new range shares just one day, 11 January, with the approved one; that is enough to
         // count as an overlap.
         run(repo.approvePeriod(workerId, QDate(2026, 1, 11), QDate(2026, 1, 12), app::PayBasis::hourly, 1200, 0, 0,
                                0, 0, 0, {}, 0, QStringLiteral("again")));
       }),
       app::isOverlapError},
  };
  for (const auto& r : refusals) {
    // Checked first because the tests below are given this exception and a null one would tell
    // them nothing.
    ASSERT_TRUE(r.error) << r.what;
    EXPECT_TRUE(r.test(r.error)) << r.what;
    EXPECT_TRUE(app::isPayRefusal(r.error)) << r.what;
    // A shift overlap is a different error from a pay period overlap, and the two must not be
    // confused.
    EXPECT_FALSE(app::isShiftOverlapError(r.error)) << r.what;
  }

  const QString paid = newId();
  // 10850 net less the 5 paid on approval leaves 10845. Exactly that is accepted here, whereas
  // 10846 was refused above. The second send carries the same id and must not be taken as a
  // further payment, which would exceed what is owed.
  for (int send = 0; send < 2; ++send)
    run(repo.recordSettlement(paid, orgId, workerId, 10845, QStringLiteral("bank"), adminId));
  // Leaving out rows with a period_id sets aside the 0.05 from the approval, so only this payment
  // is counted.
  EXPECT_EQ(superuserValue("select concat_ws('|', count(*), sum(amount), min(paid_by::text)) from public.pay_settlements "
                           "where worker_id = $1 and period_id is null",
                           {worker.id}),
            "1|108.45|" + org.admin().id);

  // The absent note has to reach the audit row as null, next to the admin who unlocked.
  run(repo.unlock(adminId, std::nullopt, period));
  EXPECT_EQ(superuserValue("select concat_ws('|', p.status, a.changed_by, a.note is null) from public.pay_periods p "
                           "join public.pay_period_audit a on a.period_id = p.id and a.action = 'unlocked' "
                           "where p.id = $1",
                           {period.id.toStdString()}),
            "unlocked|" + org.admin().id + "|t");
  // The bonus is dated 6 January, inside the week that was locked, so this has to come after the
  // unlock.
  run(repo.removeAdjustment(bonus));
  EXPECT_EQ(superuserValue("select count(*) from public.pay_deductions where worker_id = $1", {worker.id}), "0")
      << "the unlocked day is open again";

  const QString shift = q(superuserValue("select id::text from public.shifts where worker_id = $1", {worker.id}));
  run(repo.setManagerNote(shift, QStringLiteral("Keys left at the desk")));
  EXPECT_EQ(superuserValue("select manager_note from public.shifts where id = $1", {shift.toStdString()}),
            "Keys left at the desk");

}

TEST(TimesheetRepositoryLive, OnlyTheBackendsOwnPayCodesArePayRefusals) {
  // Builds the exception a backend refusal arrives as, with the same message and status each time,
  // so only the code can make the difference in the checks below.
  auto fromServer = [](const char* code) {
    pobi::PostgrestException e(QStringLiteral("refused"), QString::fromLatin1(code), QJsonValue::Null, QJsonValue::Null, 400);
    return std::make_exception_ptr(e);
  };
  // One code answers to two tests: the specific one and the general pay refusal.
  EXPECT_TRUE(app::isPayRefusal(fromServer("PL006")));
  EXPECT_TRUE(app::isStaleHoursError(fromServer("PL006")));
  EXPECT_TRUE(app::isRunningShiftError(fromServer("PL004")));
  EXPECT_TRUE(app::isFutureDaysError(fromServer("PL005")));
  EXPECT_TRUE(app::isShiftOverlapError(fromServer("SH001")));
  // A PL prefix is not enough: PL000 and PL007 are not accepted. SH001 belongs to shifts, and
  // 23505 is PostgreSQL's unique violation.
  for (const char* code : {"SH001", "23505", "PL007", "PL000"}) EXPECT_FALSE(app::isPayRefusal(fromServer(code))) << code;
  // The code appears in the text of an ordinary exception here. Only a code carried by the
  // backend's exception counts, so neither check may match on the message.
  EXPECT_FALSE(app::isPayRefusal(std::make_exception_ptr(std::runtime_error("PL001: timed out"))));
  EXPECT_FALSE(app::isLockedPeriodError(std::make_exception_ptr(std::runtime_error("PL001"))));
}

// Periods of the worker: 1-7 Jan locked, 8-14 Jan unlocked, 15-21 Jan locked; the range is 7-15 Jan.
TEST(TimesheetRepositoryLive, ReadsKeepToTheirRangesStatusesAndReaders) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const auto& worker = org.byRole("worker");
  // Each period is given a net of 10 pounds and 60 minutes, the figures that the balance and the
  // manager's view are checked against.
  auto period = [&](const std::string& start, const std::string& end, const std::string& status) {
    pobitest::asSuperuser("insert into public.pay_periods (org_id, worker_id, start_date, end_date, status, net_pay, "
                          "total_minutes) values ($1, $2, $3, $4, $5, 10, 60)",
                          {org.id, worker.id, start, end, status});
  };
  period("2026-01-01", "2026-01-07", "locked");
  period("2026-01-08", "2026-01-14", "unlocked");
  period("2026-01-15", "2026-01-21", "locked");
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                        "values ($1, $2, '2026-01-06T09:00:00Z', '2026-01-06T17:00:00Z', 'completed')",
                        {org.id, worker.id});
  auto admin = pobitest::signedIn(org.admin());
  auto manager = pobitest::signedIn(org.byRole("manager"));
  const TimesheetRepository repo(admin.get());
  const QString workerId = q(worker.id);
  const QDate from(2026, 1, 7);
  const QDate to(2026, 1, 15);
  // Joins the start dates in the order received, so one comparison checks both which periods came
  // back and how they are sorted.
  auto starts = [](const QList<app::PayPeriod>& periods) {
    QStringList out;
    for (const auto& p : periods) out << p.startDate.toString(Qt::ISODate);
    return out.join(QLatin1Char(','));
  };
  // 7 January is the last day of the first period and 15 January the first day of the third, so a
  // single shared day is enough at both ends.
  EXPECT_EQ(starts(run(repo.lockedPeriodsOverlapping(from, to, workerId))), "2026-01-01,2026-01-15")
      << "touching at either end, never the unlocked one";
  EXPECT_EQ(starts(run(repo.orgPayPeriodsInside(from, to))), "2026-01-08") << "inside only, of any status";
  // These rows are balances, not PayPeriod objects, so the helper above cannot take them. The
  // unlocked period is left out here as well.
  QStringList touching;
  for (const auto& b : run(repo.periodBalancesTouching(from, to))) touching << b.startDate.toString(Qt::ISODate);
  EXPECT_EQ(touching.join(QLatin1Char(',')), "2026-01-01,2026-01-15");
  EXPECT_TRUE(run(repo.periodBalancesInside(from, to, workerId)).isEmpty()) << "the one inside is unlocked";
  EXPECT_EQ(starts(run(repo.payPeriods(workerId))), "2026-01-15,2026-01-08,2026-01-01") << "newest first";

  // Two locked periods at 1000 pence each make 2000. The unlocked one adds nothing, and no payment
  // has been made.
  const std::optional<app::WorkerPayBalance> owed = run(repo.balance(workerId));
  ASSERT_TRUE(owed.has_value());
  EXPECT_EQ(owed->owed, 2000);
  // A worker with no periods has no balance at all, which callers must tell apart from a balance
  // of zero.
  EXPECT_EQ(run(repo.balance(q(org.byRole("worker", 1).id))), std::nullopt) << "no row, no balance";
  EXPECT_EQ(run(repo.orgBalances()).size(), 1);

  // The result maps a worker's id to the set of days with a shift; someone without shifts has no
  // entry, so the map is empty for the second worker.
  const auto days = run(repo.workDays(QDate(2026, 1, 1), workerId));
  EXPECT_EQ(days.value(workerId), QSet<QDate>{QDate(2026, 1, 6)});
  EXPECT_TRUE(run(repo.workDays(QDate(2026, 1, 1), q(org.byRole("worker", 1).id))).isEmpty());

  // The manager reads the same periods, with their hours and without their money.
  const QList<app::PayPeriod> seen = run(TimesheetRepository(manager.get()).payPeriods(workerId));
  ASSERT_EQ(seen.size(), 3);
  EXPECT_EQ(seen.first().totalMinutes, 60);
  // The money is withheld as an absent value, while deductionsTotal below reads as 0. A zero there
  // does not prove that nothing was deducted.
  EXPECT_EQ(seen.first().netPay, std::nullopt);
  EXPECT_EQ(seen.first().deductionsTotal, 0);
  EXPECT_TRUE(run(TimesheetRepository(manager.get()).orgBalances()).isEmpty());
}

// Per-flat pay counts finished rounds of a cleaning status and finished jobs; shifts are read from
// their start, up to but not including the end; payments of no period by their time.
TEST(TimesheetRepositoryLive, FinishedFlatsShiftsAndPaymentsOfARange) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  const std::string type = superuserValue("select gen_random_uuid()::text");
  // One type has a price and the other has none, so that reading prices can be seen to keep both.
  pobitest::asSuperuser("insert into public.flat_options (id, org_id, kind, label, clean_price) "
                        "values ($1, $2, 'type', 'Studio', 25), (gen_random_uuid(), $2, 'type', 'Loft', null)",
                        {type, org.id});
  const std::string assignment = superuserValue("select gen_random_uuid()::text");
  pobitest::asSuperuser("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) "
                        "values ($1, $2, '2026-01-06', $3)",
                        {assignment, org.id, worker.id});
  int n = 0;
  // Seven rounds, all finished, so the occupancy alone decides which are paid. The empty string is
  // turned into null by the insert, which covers a round with no status.
  for (const char* occupancy : {"turnover", "checkin", "checkout", "empty", "staying", "service", ""}) {
    const std::string flat = superuserValue("select gen_random_uuid()::text");
    pobitest::asSuperuser("insert into public.flats (id, org_id, name, type_option_id) values ($1, $2, $3, $4)",
                          {flat, org.id, "Flat " + std::to_string(++n), type});
    pobitest::asSuperuser("insert into public.assignment_flats (org_id, assignment_id, flat_id, occupancy, progress) "
                          "values ($1, $2, $3, nullif($4, ''), 'finished')",
                          {org.id, assignment, flat, occupancy});
    // Only the first flat gets jobs, one finished and one not, both on 7 January. Just the
    // finished one may be counted.
    if (n == 1)
      pobitest::asSuperuser("insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id, finished_at) "
                            "values ($1, '2026-01-07', $2, $3, now()), ($1, '2026-01-07', $2, $3, null)",
                            {org.id, worker.id, flat});
  }
  // One shift starts exactly at the range's start and the other exactly at its end.
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) values "
                        "($1, $2, '2026-01-06T00:00:00Z', '2026-01-06T01:00:00Z', 'completed'), "
                        "($1, $2, '2026-01-07T00:00:00Z', '2026-01-07T01:00:00Z', 'completed')",
                        {org.id, worker.id});
  // The second payment is timed exactly at the range's end, so it must be left out.
  pobitest::asSuperuser("insert into public.pay_settlements (id, org_id, worker_id, amount, paid_at) values "
                        "(gen_random_uuid(), $1, $2, 5, '2026-01-06T12:00:00Z'), "
                        "(gen_random_uuid(), $1, $2, 7, '2026-01-07T00:00:00Z')",
                        {org.id, worker.id});
  auto admin = pobitest::signedIn(org.admin());
  const TimesheetRepository repo(admin.get());
  const QString workerId = q(worker.id);

  EXPECT_EQ(app::timesheet_repository::kPaidRoundOccupancies(),
            QStringList({QStringLiteral("turnover"), QStringLiteral("checkout"), QStringLiteral("service")}));
  // These bounds are days and both are included: the job on 7 January counts. The shift and
  // payment reads further down take instants and leave the end out.
  const QList<app::FinishedWorkItem> flats = run(repo.finishedFlatsInRange(QDate(2026, 1, 6), QDate(2026, 1, 7)));
  // The type is marked only when it matches the priced one, so the joined text checks dates, order
  // and type together.
  QStringList seen;
  for (const auto& f : flats)
    seen << f.date.toString(Qt::ISODate) + (f.typeId == q(type) ? QStringLiteral(":typed") : QString());
  EXPECT_EQ(seen.join(QLatin1Char(',')),
            "2026-01-06:typed,2026-01-06:typed,2026-01-06:typed,2026-01-07:typed")
      << "three paid rounds, then the finished job";
  // The admin did no rounds or jobs, so filtering by that id must leave nothing.
  EXPECT_TRUE(run(repo.finishedFlatsInRange(QDate(2026, 1, 6), QDate(2026, 1, 7), q(org.admin().id))).isEmpty());

  const auto prices = run(repo.typePrices());
  EXPECT_EQ(prices.size(), 2);
  // 25 pounds in the table comes back as 2500 pence.
  EXPECT_EQ(prices.value(q(type)), 2500);
  EXPECT_EQ(prices.values().count(std::nullopt), 1) << "a type without a price stays, with none";

  const pobi::Instant from = *pobi::Instant::parse(QStringLiteral("2026-01-06T00:00:00Z"));
  const pobi::Instant to = *pobi::Instant::parse(QStringLiteral("2026-01-07T00:00:00Z"));
  // The shift at midnight on 6 January is the one counted; the shift at midnight on 7 January
  // would belong to the next range.
  EXPECT_EQ(run(repo.shiftsInRange(from, to, workerId)).size(), 1) << "the start counts, the end does not";
  EXPECT_EQ(run(repo.orgShiftsInRange(from, to)).size(), 1);
  const QList<app::PaySettlement> payments = run(repo.orgSettlementsForRange(from, to, {}, workerId));
  ASSERT_EQ(payments.size(), 1);
  // The payment of 5 pounds at noon, in pence; the 7 pounds at the closing midnight are not in the
  // list.
  EXPECT_EQ(payments.first().amount, 500);
  EXPECT_GE(run(repo.orgWorkers()).size(), 2);
}

}  // namespace
