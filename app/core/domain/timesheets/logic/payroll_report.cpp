/*
 * Builds the payroll or hours report from period totals, shifts, adjustments and settlements that
 * the caller hands in. buildPayrollReport groups the shifts by worker once, then for each input
 * row rebuilds a timesheet to get the minutes and days, and takes the gross from the row. With pay
 * switched on it also splits the worker's adjustments into bonuses and deductions and lists the
 * payments made. The totals are summed afresh from the people list at each call, so they follow
 * later changes to that list.
 */
#include "app/core/domain/timesheets/logic/payroll_report.h"

#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/domain/timesheets/logic/timesheet_builder.h"

#include <QHash>

#include <algorithm>

namespace app {

namespace {

// Adds up in 64 bits whatever the callable picks from a person; an empty list gives 0.
template <typename F>
qint64 sumOf(const QList<PayrollPerson>& people, F value) {
  qint64 total = 0;
  for (const PayrollPerson& p : people) total += value(p);
  return total;
}

// Days and their times on the organisation's clock, whatever zone a shift was clocked in: a row never
// mixes two clocks.
QList<PayrollDay> daysOf(const Timesheet& sheet, const QString& zone) {
  QList<PayrollDay> out;
  for (const TimesheetWeek& week : sheet.weeks) {
    for (const TimesheetDay& day : week.days) {
      // A day without counted minutes gets no row, although buildTimesheet supplies an entry for
      // every date of the range. Past this check the list has a first shift to start from.
      if (day.minutes <= 0 || day.shifts.isEmpty()) continue;
      pobi::Instant firstIn = day.shifts.first().clockInAt();
      std::optional<pobi::Instant> lastOut;
      bool running = false;
      for (const Shift& s : day.shifts) {
        firstIn = std::min(firstIn, s.clockInAt());
        // One open shift leaves the whole day without a last clock-out, even when other shifts of
        // that day have ended.
        if (!s.clockOutAt()) running = true;
        else if (!lastOut || *s.clockOutAt() > *lastOut) lastOut = s.clockOutAt();
      }
      out.append(PayrollDay{day.date, orgLocal(firstIn, zone),
                            running || !lastOut ? std::nullopt : std::optional<WallTime>(orgLocal(*lastOut, zone)),
                            day.minutes});
    }
  }
  return out;
}

// A salary is due even with no minutes, flats or days, so a salaried row with an unknown gross is
// reported as missing. An hourly row with 0 minutes and neither flats nor days is not.
bool hasSomethingToPay(const WorkerPeriodTotal& row) {
  return row.minutes > 0 || row.flats.value_or(0) > 0 || row.daysWorked.value_or(0) > 0 ||
         row.profile.payBasis() == PayBasis::salary;
}

}  // namespace

qint64 PayrollReport::totalMinutes() const {
  return sumOf(people, [](const PayrollPerson& p) { return p.minutes; });
}
// A person without a gross adds 0 here, so read the sum together with missingCount.
qint64 PayrollReport::totalGross() const {
  return sumOf(people, [](const PayrollPerson& p) { return p.grossPence.value_or(0); });
}
qint64 PayrollReport::totalBonuses() const {
  return sumOf(people, [](const PayrollPerson& p) { return p.bonusesPence; });
}
qint64 PayrollReport::totalDeductions() const {
  return sumOf(people, [](const PayrollPerson& p) { return p.deductionsPence; });
}
qint64 PayrollReport::totalNet() const {
  return sumOf(people, [](const PayrollPerson& p) { return p.netPence.value_or(0); });
}
qint64 PayrollReport::totalPaid() const {
  return sumOf(people, [](const PayrollPerson& p) { return p.paidPence; });
}
// The difference is not clamped per person: a net of 50000 with 60000 paid gives -10000, which
// lowers the sum owed to the others.
qint64 PayrollReport::totalOwed() const {
  return sumOf(people, [](const PayrollPerson& p) { return p.netPence ? *p.netPence - p.paidPence : 0; });
}

namespace payroll_report {

PayrollReport buildPayrollReport(const PayrollInputs& in) {
  PayrollReport report;
  report.orgName = in.orgName;
  report.start = in.start;
  report.end = in.end;
  report.madeBy = in.madeBy;
  report.withPay = in.withPay;

  // Each member's shifts in input order, gathered in one pass.
  QHash<QString, QList<Shift>> byWorker;
  for (const Shift& s : in.shifts) byWorker[s.workerId()].append(s);
  for (const WorkerPeriodTotal& row : in.rows) {
    const Profile& member = row.profile;
    const QList<Shift> own = byWorker.value(member.id());
    TimesheetInputs sheetIn;
    sheetIn.now = in.now;
    // sheetIn carries no pay, so this sheet serves for minutes and days alone. Passing in.now
    // measures running shifts against the same moment that madeAt shows.
    const Timesheet sheet = buildTimesheet(in.start, in.end, own, in.timeZone, sheetIn);

    PayrollPerson person;
    // Calling an empty std::function throws, so the profile's display name stands in when no
    // nameOf was given.
    person.name = in.nameOf ? in.nameOf(member) : member.displayName();
    person.title = member.title();
    person.basis = member.payBasis();
    person.minutes = sheet.totalMinutes;
    person.daysWorked = row.daysWorked;
    person.flats = row.flats;
    person.days = daysOf(sheet, in.timeZone);

    if (in.withPay) {
      const std::optional<qint64> gross = row.payPence;
      QList<PayAdjustment> adjustments;
      for (const PayAdjustment& a : in.adjustments)
        if (a.workerId == member.id()) adjustments.append(a);
      QList<PaySettlement> settlements;
      for (const PaySettlement& s : in.settlements)
        if (s.workerId == member.id()) settlements.append(s);
      // Settlements of the same moment keep their input order. The adjustments are not sorted and
      // stay as the caller listed them.
      std::stable_sort(settlements.begin(), settlements.end(),
                       [](const PaySettlement& a, const PaySettlement& b) { return a.paidAt < b.paidAt; });

      person.grossPence = gross;
      // Without a gross the net stays empty and both sums stay 0, even though the adjustment lines
      // are still listed below.
      if (gross) {
        const AdjustedPay adjusted = applyAdjustments(adjustments, *gross);
        person.bonusesPence = adjusted.bonusesPence;
        person.deductionsPence = adjusted.deductionsPence;
        person.netPence = adjusted.netPence;
      }
      // On a basis other than hourly or per day the rate stays empty.
      if (member.payBasis() == PayBasis::hourly) person.ratePence = member.hourlyRate();
      if (member.payBasis() == PayBasis::perDay) person.ratePence = member.dayRate();
      for (const PaySettlement& s : settlements) {
        person.paidPence += s.amount;
        person.payments.append(PayrollLine{orgLocal(s.paidAt, in.timeZone), s.note, s.amount});
      }
      for (const PayAdjustment& a : adjustments) {
        // Without a gross a percentage has nothing to be a share of; a fixed sum still shows.
        const std::optional<qint64> amount =
            gross ? std::optional<qint64>(adjustmentPence(a, *gross))
                  : (a.kind == AdjustmentKind::amount ? a.amount : std::nullopt);
        PayrollLine line{WallTime(a.workDate), a.reason, amount};
        (a.direction == AdjustmentDirection::bonus ? person.bonuses : person.deductions).append(line);
      }
      // Counted once per row, and just when pay was asked for, so an hours report keeps 0.
      if (!gross && hasSomethingToPay(row)) ++report.missingCount;
    }
    report.people.append(person);
  }
  report.madeAt = OrgClock::inZone(in.now, in.timeZone);
  return report;
}

}  // namespace payroll_report

}  // namespace app
