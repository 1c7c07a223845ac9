/*
 * Works out each worker's pay cadence, the day their pay is approved through and the past ranges
 * still waiting for approval. The read functions fetch the rows and settings, then pass them to
 * plain functions that take `today` as an argument and do no reading themselves. The
 * organisation's overview and the single worker's pending ranges are put together separately from
 * the same steps, so a change to one usually needs the same change in the other, or the two will
 * disagree. The registrations at the end let live changes and a session reset drop the cached
 * results.
 */
#include "app/features/timesheets/data/pay_overview_providers.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/work_clock.h"
#include "app/features/settings/data/org_settings.h"
#include "app/features/timesheets/data/timesheet_providers.h"
#include "app/features/timesheets/data/timesheet_repository.h"
#include "app/features/timesheets/logic/pending_periods.h"

#include <algorithm>

namespace app {

namespace {

// Looks through the whole list, so the order of the periods doesn't matter; none when no period is
// locked.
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

// `own` must hold this member's periods only, since the earliest locked start among them is passed
// to the fallback beside the member's own anchor and cycle.
PayCadence cadenceOf(const Profile& member, const QList<PayPeriod>& own, const QDate& today, int weekStart) {
  return PayCadence::fallback(anchorDateOf(member), member.payCycleType(), firstLockedStart(own),
                              member.payCycleN(), today, weekStart);
}

// The signed-in member's own row stands for their pay when it is loaded; anyone else's comes from the
// active members.
std::optional<Profile> payProfileOf(const std::optional<QString>& myId, const ProfileValue& mine,
                                    const QList<Profile>& members, const QString& workerId) {
  if (myId && *myId == workerId && mine) return *mine;
  for (const Profile& m : members)
    if (m.id() == workerId) return m;
  // Reached for a worker who is not among the active members and is not the signed-in one.
  // readPendingRanges() then goes on without any pay settings.
  return std::nullopt;
}

QCoro::Task<int> weekStartOf(pobi::Ref& ref) {
  const OrgSettings settings = co_await ref.future(orgSettingsProvider);
  co_return settings.weekStart();
}

}  // namespace

QDate payJoinDateOf(const std::optional<Profile>& member, const QDate& today) {
  const QDate floor = today.addDays(-kPayLookBackDays);
  if (!member || !member->memberSince()) return floor;
  // The later of the join day and the look-back limit wins: someone who joined 100 days ago is
  // searched from that day, someone who joined 1,000 days ago from 730 days back. A member without
  // a join date gets the full look-back.
  const QDate joined = OrgClock::local(*member->memberSince()).date();
  return joined < floor ? floor : joined;
}

std::optional<QDate> paidThroughOf(const QList<PayPeriod>& periods) {
  std::optional<QDate> last;
  for (const PayPeriod& p : periods)
    if (p.status == PayPeriodStatus::locked && (!last || p.endDate > *last)) last = p.endDate;
  return last;
}

QDate unapprovedFromOf(const std::optional<QDate>& paidThrough, const PayCadence& cadence, const QDate& today) {
  // Paid through the 14th gives the 15th. If the paid-through date is today or later, the result
  // lies after today, as only the early side is limited.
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
    if (!m.active()) continue;
    QList<PayPeriod> own;
    // Keeps the order of `periods`, so each member's list stays newest first when the input is.
    for (const PayPeriod& p : periods)
      if (p.workerId == m.id()) own.append(p);
    const PayCadence cadence = cadenceOf(m, own, today, weekStart);
    const QList<DateRange> pending =
        pendingRanges(cadence, payJoinDateOf(m, today), own, m.payBasis() == PayBasis::salary, today,
                      workDays.value(m.id()));
    // A worker without a balance row gets none, which callers can tell apart from a balance of
    // zero. A worker missing from workDays is passed an empty set instead.
    const auto balance = balances.constFind(m.id());
    out.workers.insert(m.id(), WorkerPayOverview{cadence, paidThroughOf(own), pending,
                                                 balance == balances.constEnd()
                                                     ? std::nullopt
                                                     : std::optional<WorkerPayBalance>(*balance)});
  }
  return out;
}

QCoro::Task<OrgPayOverview> readOrgPayOverview(pobi::Ref& ref) {
  const int weekStart = co_await weekStartOf(ref);
  const TimesheetRepository repo(ref.watch(supabaseClientProvider));
  const QList<Profile> roster = co_await repo.orgWorkers();
  const QList<PayPeriod> periods = co_await repo.orgPayPeriods();
  const QHash<QString, WorkerPayBalance> balances = co_await repo.orgBalances();
  // Read once, so the start of the search and the overview rest on the same day even if midnight
  // passes during the last read.
  const QDate today = OrgClock::today();
  // Ends as the earliest search day of any active member. With members who joined 30 and 900 days
  // ago it is 730 days back; with no active member it stays today. buildOrgPayOverview() applies
  // each member's own start again.
  QDate since = today;
  for (const Profile& m : roster)
    if (m.active()) since = std::min(since, payJoinDateOf(m, today));
  // One organisation-wide read, whatever the number of workers.
  const QHash<QString, QSet<QDate>> days = co_await repo.workDays(since);
  co_return buildOrgPayOverview(roster, periods, balances, days, today, weekStart);
}

QCoro::Task<std::optional<QDate>> readPaidThrough(pobi::Ref& ref, const QString& workerId) {
  const TimesheetRepository repo(ref.watch(supabaseClientProvider));
  const QList<PayPeriod> periods = co_await repo.payPeriods(workerId);
  co_return paidThroughOf(periods);
}

QCoro::Task<QList<DateRange>> readPendingRanges(pobi::Ref& ref, const QString& workerId) {
  const int weekStart = co_await weekStartOf(ref);
  const TimesheetRepository repo(ref.watch(supabaseClientProvider));
  const QList<PayPeriod> periods = co_await repo.payPeriods(workerId);
  const QList<Profile> members = co_await ref.future(orgMembersProvider);
  const std::optional<QString> myId = ref.watch(currentUserIdProvider);
  const ProfileValue mine = co_await ref.future(profileProvider);
  // Holds the pay settings, for which the signed-in member's own row goes before the members list.
  const std::optional<Profile> payProfile = payProfileOf(myId, mine, members, workerId);
  const QDate today = OrgClock::today();

  // The join day is looked up the other way round: the members list first, the pay profile only
  // when the worker isn't in it. With neither, payJoinDateOf() falls back to the full look-back.
  std::optional<Profile> member;
  for (const Profile& m : members)
    if (m.id() == workerId) member = m;
  if (!member) member = payProfile;
  const QDate from = payJoinDateOf(member, today);

  const QHash<QString, QSet<QDate>> days = co_await repo.workDays(from, workerId);
  // Without a profile the cadence rests on the locked periods, today and the week start alone, and
  // the worker counts as not salaried.
  const PayCadence cadence = payProfile ? cadenceOf(*payProfile, periods, today, weekStart)
                                        : PayCadence::fallback(std::nullopt, std::nullopt, firstLockedStart(periods),
                                                               std::nullopt, today, weekStart);
  const bool salaried = payProfile && payProfile->payBasis() == PayBasis::salary;
  co_return pendingRanges(cadence, from, periods, salaried, today, days.value(workerId));
}

void invalidatePayOverviewIn(pobi::ProviderContainer& container) {
  container.invalidate(orgPayOverviewProvider);
  container.invalidate(paidThroughProvider);
  container.invalidate(pendingRangesProvider);
}

namespace {

// The roster's live rows name the overview; the pay tables reach it through the timesheets' routine.
const bool kOverviewLive = LiveInvalidations::instance().add(orgPayOverviewProvider) &&
                           LiveInvalidations::instance().add(QStringLiteral("payOverviewProviders"),
                                                             invalidatePayOverviewIn);

// The constant is there for the call that sets it, which registers the routine during static
// initialisation.
const bool kOverviewReset = OrgScopedCaches::instance().add(
    OrgCacheStep::timesheetsAndPay, QStringLiteral("payOverviewProviders"), invalidatePayOverviewIn);

}  // namespace

}  // namespace app
