/*
 * Works out how far each worker's pay is approved, which past periods still wait and how much
 * unapproved pay has built up. The plain functions hold the rules and take today as an argument,
 * while the read coroutines gather the data and call them. The organisation read goes to the
 * repository and computes all active members at once; the reads for one worker build on the pay
 * providers and on each other, with the paid-through date feeding the unapproved pay. All searches
 * share the look-back limit, so work older than that does not appear.
 */
#include "app/core/domain/timesheets/data/pay_overview_providers.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/keep_for.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/domain/timesheets/data/timesheet_repository.h"
#include "app/core/domain/timesheets/logic/pending_periods.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/orgs/org_members.h"
#include "app/core/time/work_clock.h"

#include <algorithm>

namespace app {

namespace {

// The list is not filtered by worker, so it must already hold one member's periods; a foreign
// locked period could move that member's cadence.
std::optional<QDate> firstLockedStart(const QList<PayPeriod>& periods) {
  std::optional<QDate> first;
  for (const PayPeriod& p : periods)
    if (p.status == PayPeriodStatus::locked && (!first || p.startDate < *first)) first = p.startDate;
  return first;
}

std::optional<QDate> anchorDateOf(const Profile& member) {
  if (!member.payCycleAnchor()) return std::nullopt;
  return member.payCycleAnchor()->date();
}

PayCadence cadenceOf(const Profile& member, const QList<PayPeriod>& own, const QDate& today, int weekStart) {
  return PayCadence::fallback(anchorDateOf(member), member.payCycleType(), firstLockedStart(own),
                              member.payCycleN(), today, weekStart);
}

}  // namespace

// Someone who joined 10 days ago is searched from the join day, someone who joined 900 days ago
// from 730 days ago. An unknown join date gives the widest search, so no work is missed for want
// of it. The join instant becomes a day on the organisation's clock.
QDate payJoinDateOf(const std::optional<Profile>& member, const QDate& today) {
  const QDate floor = today.addDays(-kPayLookBackDays);
  if (!member || !member->memberSince()) return floor;
  const QDate joined = OrgClock::local(*member->memberSince()).date();
  return joined < floor ? floor : joined;
}

// Compares end dates, so the order of the list doesn't matter. An unlocked period lying before the
// latest locked one does not hold the date back.
std::optional<QDate> paidThroughOf(const QList<PayPeriod>& periods) {
  std::optional<QDate> last;
  for (const PayPeriod& p : periods)
    if (p.status == PayPeriodStatus::locked && (!last || p.endDate > *last)) last = p.endDate;
  return last;
}

// Paid through the 14th gives the 15th. A period locked up to today gives tomorrow, so the result
// can lie after today and the caller has to handle that.
QDate unapprovedFromOf(const std::optional<QDate>& paidThrough, const PayCadence& cadence, const QDate& today) {
  QDate from = paidThrough ? paidThrough->addDays(1) : cadence.periodContaining(today).start;
  const QDate floor = today.addDays(-kPayLookBackDays);
  return from < floor ? floor : from;
}

OrgPayOverview buildOrgPayOverview(const QList<Profile>& roster, const QList<PayPeriod>& periods,
                                   const QHash<QString, WorkerPayBalance>& balances,
                                   const QHash<QString, QSet<QDate>>& workDays, const QDate& today,
                                   int weekStart) {
  OrgPayOverview out;
  for (const Profile& m : roster) {
    // Inactive members get no entry at all, so a lookup by their id finds nothing.
    if (!m.active()) continue;
    QList<PayPeriod> own;
    for (const PayPeriod& p : periods)
      if (p.workerId == m.id()) own.append(p);
    const PayCadence cadence = cadenceOf(m, own, today, weekStart);
    const QList<DateRange> pending =
        pendingRanges(cadence, payJoinDateOf(m, today), own, m.payBasis() == PayBasis::salary, today,
                      workDays.value(m.id()));
    // A worker without a balance row keeps none, which stays distinct from a balance of zero.
    const auto balance = balances.constFind(m.id());
    out.workers.insert(m.id(), WorkerPayOverview{cadence, paidThroughOf(own), pending,
                                                 balance == balances.constEnd()
                                                     ? std::nullopt
                                                     : std::optional<WorkerPayBalance>(*balance)});
  }
  return out;
}

QCoro::Task<OrgPayOverview> readOrgPayOverview(pobi::Ref& ref) {
  const int weekStart = co_await ref.future(orgWeekStartProvider);
  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  const QList<Profile> roster = co_await repo.orgWorkers();
  const QList<PayPeriod> periods = co_await repo.orgPayPeriods();
  const QHash<QString, WorkerPayBalance> balances = co_await repo.orgBalances();
  const QDate today = OrgClock::today();
  // The single read has to reach back to the earliest search day of all active members, or
  // buildOrgPayOverview would miss worked days. With members who joined 10 and 900 days ago it
  // starts 730 days back. The same today is passed on, so both steps use the same limits.
  QDate since = today;
  for (const Profile& m : roster)
    if (m.active()) since = std::min(since, payJoinDateOf(m, today));
  // One organisation-wide read, whatever the number of workers.
  const QHash<QString, QSet<QDate>> days = co_await repo.workDays(since);
  co_return buildOrgPayOverview(roster, periods, balances, days, today, weekStart);
}

QCoro::Task<std::optional<QDate>> readPaidThrough(pobi::Ref& ref, const QString& workerId) {
  const QList<PayPeriod> periods = co_await ref.future(payPeriodsProvider(workerId));
  co_return paidThroughOf(periods);
}

QCoro::Task<QList<DateRange>> readPendingRanges(pobi::Ref& ref, const QString& workerId) {
  const PayCadence cadence = co_await ref.future(payCadenceProvider(workerId));
  const QList<PayPeriod> periods = co_await ref.future(payPeriodsProvider(workerId));
  const QList<Profile> members = co_await ref.future(orgMembersProvider);
  const std::optional<QString> myId = ref.watch(currentUserIdProvider);
  const ProfileValue mine = co_await ref.future(profileProvider);
  const std::optional<Profile> payProfile = timesheet_providers::payProfileFor(myId, mine, members, workerId);
  const QDate today = OrgClock::today();

  // The join date comes from the organisation's member row when there is one, else from
  // payProfile. The salary test further down stays with payProfile.
  std::optional<Profile> member = payProfile;
  for (const Profile& m : members)
    if (m.id() == workerId) member = m;
  const QDate from = payJoinDateOf(member, today);
  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  const QHash<QString, QSet<QDate>> days = co_await repo.workDays(from, workerId);
  const bool salaried = payProfile && payProfile->payBasis() == PayBasis::salary;
  co_return pendingRanges(cadence, from, periods, salaried, today, days.value(workerId));
}

UnapprovedPay unapprovedPayOf(const Timesheet& sheet, const QDate& from, const QDate& today) {
  // One approved period leaves nothing open, which is a known zero. Without a notApproved part the
  // next line gives none instead, meaning the sum is unknown.
  if (sheet.approved) return UnapprovedPay{from, 0, today};
  UnapprovedPay out{from, sheet.notApproved ? sheet.notApproved->pence : std::nullopt, today};
  // The start moves to the first run that needs approval: asked from the 1st with the first run
  // starting on the 8th, the pay is shown from the 8th. This relies on the runs being in date
  // order.
  if (sheet.notApproved && !sheet.notApproved->runs.isEmpty()) out.from = sheet.notApproved->runs.first().start;
  return out;
}

QCoro::Task<UnapprovedPay> readUnapprovedPay(pobi::Ref& ref, const QString& workerId) {
  KeepFor::keepFor(ref);
  const QDate today = OrgClock::today();
  const std::optional<QDate> paidThrough = co_await ref.future(paidThroughProvider(workerId));
  const PayCadence cadence = co_await ref.future(payCadenceProvider(workerId));
  const QDate from = unapprovedFromOf(paidThrough, cadence, today);
  // Happens when pay is locked through today or later. Returning here avoids asking for a
  // timesheet whose first day lies after its last, and reports today as both ends with zero pay.
  if (from > today) co_return UnapprovedPay{today, 0, today};
  const TimesheetQuery query{workerId, from, today};
  const Timesheet sheet = co_await ref.future(timesheetProvider(query));
  co_return unapprovedPayOf(sheet, from, today);
}

// orgPayOverviewProvider must be named here because it reads periods and balances from the
// repository, not through the per-worker providers, and so would not follow from their reload.
void invalidatePayOverviewIn(pobi::ProviderContainer& container) {
  container.invalidate(paidThroughProvider);
  container.invalidate(pendingRangesProvider);
  container.invalidate(unapprovedPayProvider);
  container.invalidate(orgPayOverviewProvider);
}

namespace {

// The roster's live rows name the overview; pay writes, the pay tables' live rows and the session reset
// reach these providers through the pay providers' own routine.
const bool kOverviewLive = LiveInvalidations::instance().add(orgPayOverviewProvider);

}  // namespace

}  // namespace app
