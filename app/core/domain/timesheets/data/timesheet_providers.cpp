/*
 * Turns repository rows into the values behind the pay providers, joining them with profiles,
 * dated terms and the organisation's time zone before the pay arithmetic runs. The timesheet and
 * the organisation summary follow the same route: turn the range into UTC instants, find which pay
 * bases occur in it, read the extra rows those bases need, price the range, then work out what is
 * not approved yet. The simpler reads pass the repository's answer through. Providers hold on to
 * results, so a pay write has to be followed by invalidatePayProviders, which is also registered
 * at the bottom for the live feed and the session reset.
 */
#include "app/core/domain/timesheets/data/timesheet_providers.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/scheduling/data/scheduling_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/hours_change.h"
#include "app/core/domain/timesheets/data/pay_overview_providers.h"
#include "app/core/domain/timesheets/logic/approval_split.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/orgs/org_members.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/work_clock.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace app {

size_t qHash(const DateRange& range, size_t seed) { return qHashMulti(seed, range.start, range.end); }

// Hashes the same three fields that the defaulted operator== compares, so equal queries reach the
// same family member. A new field in the struct joins the equality by itself; leaving it out here
// would cost collisions, not correctness.
size_t qHash(const TimesheetQuery& query, size_t seed) {
  return qHashMulti(seed, query.workerId, query.start, query.end);
}

TimesheetRepository makeTimesheetRepository(pobi::Ref& ref) {
  return TimesheetRepository(ref.watch(supabaseClientProvider));
}

namespace timesheet_providers {

// The pair is half-open, so a shift that starts at any time on the last day still falls inside.
// The day is added to the date and not as 24 hours to the instant, which keeps clock changes
// right: in Europe/London, 30 to 31 March 2024 gives 30 March 00:00 UTC to 31 March 23:00 UTC, 47
// hours.
std::pair<pobi::Instant, pobi::Instant> rangeToUtc(const QDate& start, const QDate& end, const QString& zone) {
  const QTimeZone tz = zoneNamed(zone);
  const auto midnight = [&tz](const QDate& day) {
    // Qt counts milliseconds here and Instant takes microseconds, hence the factor of 1000.
    return pobi::Instant::fromEpochMicros(QDateTime(day, QTime(0, 0), tz).toMSecsSinceEpoch() * 1000);
  };
  return {midnight(start), midnight(end.addDays(1))};
}

// When the worker is the signed-in user but their own profile is absent, the search goes on
// through the members. An empty result is a normal outcome: readTimesheet then uses unknownTerms()
// and cadenceOf works without a profile.
std::optional<Profile> payProfileFor(const std::optional<QString>& currentUserId,
                                     const std::optional<Profile>& ownProfile, const QList<Profile>& members,
                                     const QString& workerId) {
  if (currentUserId && *currentUserId == workerId && ownProfile) return ownProfile;
  for (const Profile& m : members)
    if (m.id() == workerId) return m;
  return std::nullopt;
}

// One pass keeps the best period so far, and the strict comparison is what leaves the earlier one
// in place on a tie. Periods that are not locked are skipped, so a list without a locked one gives
// nullopt.
std::optional<PayPeriod> unlockablePeriod(const QList<PayPeriod>& periods) {
  std::optional<PayPeriod> best;
  for (const PayPeriod& p : periods)
    if (p.status == PayPeriodStatus::locked && (!best || p.endDate > best->endDate)) best = p;
  return best;
}

// List order decides when several locked periods cover the date, because the first match is
// returned.
std::optional<PayPeriod> lockedPeriodCovering(const QList<PayPeriod>& periods, const QDate& date) {
  for (const PayPeriod& p : periods)
    if (p.status == PayPeriodStatus::locked && p.covers(date)) return p;
  return std::nullopt;
}

// Sources and derived values go together: readTimesheet takes terms, periods and cadence from
// other providers in this list, so dropping the timesheet alone would rebuild it from old inputs.
// A new provider holding pay data belongs here too.
void invalidatePayProviders(pobi::ProviderContainer& c) {
  c.invalidate(timesheetProvider);
  c.invalidate(payPeriodsProvider);
  c.invalidate(orgPeriodSummaryProvider);
  c.invalidate(payBalanceProvider);
  c.invalidate(settlementsProvider);
  c.invalidate(payCadenceProvider);
  c.invalidate(periodBalancesProvider);
  c.invalidate(workerPeriodBalancesProvider);
  c.invalidate(orgPayTermsProvider);
  c.invalidate(shiftRawAuditProvider);
  hours_changes::invalidateHoursChanges(c);
  invalidatePayOverviewIn(c);
}

namespace {

// Runs fn on the container that the view belongs to. A null view does nothing. The try block spans
// fn as well as the lookup, so a StateError from either one ends the call quietly.
template <typename Fn>
void inScopeOf(const QObject* view, Fn fn) {
  if (!view) return;
  try {
    fn(ProvidersOf::providers(view));
  } catch (const pobi::StateError&) {
    // The view has left its scope.
  }
}

}  // namespace

void invalidateTimesheetsFrom(const QObject* view) { inScopeOf(view, invalidatePayProviders); }

// For changes to people, not to pay records. Timesheets and cadences read the members through
// orgMembersProvider, which is one of the three dropped here.
void invalidateOrgPeople(const QObject* view) {
  inScopeOf(view, [](pobi::ProviderContainer& c) {
    c.invalidate(orgRosterProvider);
    c.invalidate(orgMembersProvider);
    c.invalidate(orgPayOverviewProvider);
  });
}

}  // namespace timesheet_providers

// Reads the dated rows of the whole organisation once and deals them out by worker, so the other
// readers can look a worker up without a request of their own.
QCoro::Task<QHash<QString, PayTermsTimeline>> readOrgPayTerms(pobi::Ref& ref) {
  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  const QList<PayTermsRow> rows = co_await repo.payTerms();
  QHash<QString, QList<PayTermsRow>> byWorker;
  for (const PayTermsRow& r : rows) byWorker[r.workerId].append(r);
  QHash<QString, PayTermsTimeline> out;
  for (auto it = byWorker.begin(); it != byWorker.end(); ++it) {
    // The timeline is built from rows in date order. Stability matters for two rows of one worker
    // with the same effectiveFrom: they keep the order payTerms() read them in, which is by id.
    std::stable_sort(it->begin(), it->end(),
                     [](const PayTermsRow& a, const PayTermsRow& b) { return a.effectiveFrom < b.effectiveFrom; });
    out.insert(it.key(), PayTermsTimeline(*it));
  }
  co_return out;
}

QCoro::Task<QList<PayPeriod>> readPayPeriods(pobi::Ref& ref, const QString& workerId) {
  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  co_return co_await repo.payPeriods(workerId);
}

namespace {

// The worker filter is needed by readOrgPeriodSummary, which passes the periods of all workers.
// The result is the earliest within the given list, and the repository caps those lists at the
// latest 26 for one worker and 200 for the organisation.
std::optional<QDate> earliestLockedStart(const QList<PayPeriod>& periods, const QString& workerId) {
  std::optional<QDate> first;
  for (const PayPeriod& p : periods)
    if (p.status == PayPeriodStatus::locked && p.workerId == workerId && (!first || p.startDate < *first))
      first = p.startDate;
  return first;
}

// Shared by readPayCadence and readOrgPeriodSummary so that both derive a cadence from the same
// inputs. Without a profile, only the first locked start, today and the week start are left for
// PayCadence::fallback to work with.
PayCadence cadenceOf(const std::optional<Profile>& p, const std::optional<QDate>& firstLocked, const QDate& today,
                     int weekStart) {
  if (!p) return PayCadence::fallback(std::nullopt, std::nullopt, firstLocked, std::nullopt, today, weekStart);
  const std::optional<QDate> anchor = p->payCycleAnchor() ? std::optional(p->payCycleAnchor()->date()) : std::nullopt;
  return PayCadence::fallback(anchor, p->payCycleType(), firstLocked, p->payCycleN(), today, weekStart);
}

// Hourly, no rates, both policies ignored: what stands for a worker nobody knows the terms of.
PayTerms unknownTerms() { return PayTerms{}; }

}  // namespace

QCoro::Task<PayCadence> readPayCadence(pobi::Ref& ref, const QString& workerId) {
  const int weekStart = co_await ref.future(orgWeekStartProvider);
  const QList<Profile> members = co_await ref.future(orgMembersProvider);
  const std::optional<QString> me = ref.watch(currentUserIdProvider);
  const ProfileValue own = co_await ref.future(profileProvider);
  const std::optional<Profile> p = timesheet_providers::payProfileFor(me, own, members, workerId);
  const QList<PayPeriod> periods = co_await ref.future(payPeriodsProvider(workerId));
  co_return cadenceOf(p, earliestLockedStart(periods, workerId), OrgClock::today(), weekStart);
}

QCoro::Task<QList<PaySettlement>> readSettlements(pobi::Ref& ref, const QString& workerId) {
  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  co_return co_await repo.settlements(workerId);
}

QCoro::Task<std::optional<WorkerPayBalance>> readPayBalance(pobi::Ref& ref, const QString& workerId) {
  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  co_return co_await repo.balance(workerId);
}

QCoro::Task<QList<PeriodBalance>> readPeriodBalances(pobi::Ref& ref, const DateRange& range) {
  KeepFor::keepFor(ref);
  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  co_return co_await repo.periodBalancesTouching(range.start, range.end);
}

QCoro::Task<QList<PeriodBalance>> readWorkerPeriodBalances(pobi::Ref& ref, const TimesheetQuery& query) {
  KeepFor::keepFor(ref);
  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  co_return co_await repo.periodBalancesInside(query.start, query.end, query.workerId);
}

// Goes to the table directly and keeps the rows as plain JSON objects, so no column is dropped or
// interpreted on the way.
QCoro::Task<QList<QJsonObject>> readShiftRawAudit(pobi::Ref& ref, const QString& shiftId) {
  KeepFor::keepFor(ref);
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  pobi::PostgrestQuery query = client->from(QStringLiteral("shift_audit"));
  // The second sort key settles rows that share a changed_at, which keeps both the order and the
  // cut at 200 the same from one read to the next.
  query.select()
      .eq(QStringLiteral("shift_id"), shiftId)
      .order(QStringLiteral("changed_at"), {.ascending = false})
      .order(QStringLiteral("id"), {.ascending = false})
      .limit(200);
  const QJsonArray rows = co_await query.rows();
  QList<QJsonObject> out;
  for (const QJsonValue& row : rows) out.append(row.toObject());
  co_return out;
}

namespace {

// One range can cross a change of terms, so a worker can have several bases in it: perDay up to
// the 14th and perFlat from the 15th gives both, and the readers then fetch the rows for both.
QSet<PayBasis> basesOf(const QList<TermsSegment>& segments) {
  QSet<PayBasis> out;
  for (const TermsSegment& s : segments) out.insert(s.terms.basis);
  return out;
}

// The three values are set by position, so they must stay in the order of FinishedFlat's fields.
QList<FinishedFlat> flatsOf(const QList<FinishedWorkItem>& items) {
  QList<FinishedFlat> out;
  out.reserve(items.size());
  for (const FinishedWorkItem& i : items) out.append({i.date, i.typeId, i.workerId});
  return out;
}

// Only priced types: a type without a price is left for the arithmetic to count as unpriced.
QHash<QString, qint64> pricedTypes(const QHash<QString, std::optional<qint64>>& prices) {
  QHash<QString, qint64> out;
  for (auto it = prices.begin(); it != prices.end(); ++it)
    if (*it) out.insert(it.key(), **it);
  return out;
}

}  // namespace

// The settings, profile and terms come first because they decide what else is read. The rows are
// then gathered into one WorkerPayInputs, the whole range is priced, and only a range that is not
// approved as a whole gets the further split.
QCoro::Task<Timesheet> readTimesheet(pobi::Ref& ref, const TimesheetQuery& q) {
  const QString zone = co_await ref.future(orgTimezoneProvider);
  const int weekStart = co_await ref.future(orgWeekStartProvider);
  const QList<Profile> members = co_await ref.future(orgMembersProvider);
  const std::optional<QString> me = ref.watch(currentUserIdProvider);
  const ProfileValue own = co_await ref.future(profileProvider);
  const std::optional<Profile> p = timesheet_providers::payProfileFor(me, own, members, q.workerId);
  const QHash<QString, PayTermsTimeline> timelines = co_await ref.future(orgPayTermsProvider);
  // A worker without dated rows is missing from the hash, and value() then gives an empty
  // timeline, which leaves the fallback terms below to answer for the range.
  const PayTermsTimeline timeline = timelines.value(q.workerId);
  const PayTerms fallback = p ? PayTerms::of(*p) : unknownTerms();
  const QSet<PayBasis> bases = basesOf(timeline.segments(q.start, q.end, fallback));

  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  const auto [from, to] = timesheet_providers::rangeToUtc(q.start, q.end, zone);
  WorkerPayInputs in;
  in.shifts = co_await repo.shiftsInRange(from, to, q.workerId);
  // Finished flats, type prices and the worker's own rates are read only when some day of the
  // range is paid by the flat. Otherwise these inputs stay at their defaults and three requests
  // are saved.
  if (bases.contains(PayBasis::perFlat)) {
    const QList<FinishedWorkItem> flats = co_await repo.finishedFlatsInRange(q.start, q.end, q.workerId);
    in.flats = flatsOf(flats);
    const QHash<QString, std::optional<qint64>> prices = co_await repo.typePrices();
    in.typePrices = pricedTypes(prices);
    const QHash<QString, QHash<QString, qint64>> rates = co_await repo.allTypeRates();
    if (rates.contains(q.workerId)) in.ownRates = rates.value(q.workerId);
  }
  const QList<PayAdjustment> adjustments = co_await repo.adjustmentsInRange(q.start, q.end, q.workerId);
  if (bases.contains(PayBasis::perDay)) {
    const SchedulingRepository scheduling = ref.watch(schedulingRepositoryProvider);
    in.planned = co_await scheduling.betweenFor(from, to, q.workerId);
  }
  if (bases.contains(PayBasis::salary)) in.cadence = co_await ref.future(payCadenceProvider(q.workerId));

  // Captures the inputs by reference, so it must not run before they are filled. It prices any
  // part of the range from the rows already read, which lets notApprovedSplit ask for smaller
  // stretches without new requests.
  const auto priceRange = [&](const QDate& a, const QDate& b) {
    return computeWorkerPay(a, b, timeline, fallback, in, zone);
  };
  TimesheetInputs built;
  built.weekStart = weekStart;
  built.pay = priceRange(q.start, q.end);
  built.adjustments = adjustments;
  const QList<PayPeriod> periods = co_await ref.future(payPeriodsProvider(q.workerId));
  // Both ends must match for the sheet to count as approved. With a sheet of 1 to 14 and a locked
  // period of 1 to 7, approved stays empty and that period turns up in lockedInRange below
  // instead.
  for (const PayPeriod& period : periods) {
    if (period.status == PayPeriodStatus::locked && period.startDate == q.start && period.endDate == q.end) {
      built.approved = period;
      break;
    }
  }
  if (!built.approved) {
    built.lockedInRange = co_await repo.lockedPeriodsOverlapping(q.start, q.end, q.workerId);
    built.notApproved = notApprovedSplit(
        q.start, q.end, built.lockedInRange,
        [&](const QDate& a, const QDate& b) { return priceRange(a, b).grossPence(); }, adjustments);
  }
  co_return buildTimesheet(q.start, q.end, in.shifts, zone, built);
}

// Reads each kind of row once for everyone and sorts it by worker in memory, so the number of
// requests does not grow with the number of workers. Each worker is then priced by the same
// function as in readTimesheet.
QCoro::Task<OrgPeriodSummary> readOrgPeriodSummary(pobi::Ref& ref, const DateRange& range) {
  const QString zone = co_await ref.future(orgTimezoneProvider);
  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  const QList<Profile> roster = co_await repo.orgWorkers();
  const auto [from, to] = timesheet_providers::rangeToUtc(range.start, range.end, zone);
  const QList<Shift> shifts = co_await repo.orgShiftsInRange(from, to);
  const QList<Profile> workers = workersForSummary(roster, shifts);
  const QHash<QString, PayTermsTimeline> timelines = co_await ref.future(orgPayTermsProvider);
  const QList<PayPeriod> periods = co_await repo.orgPayPeriods();

  QHash<QString, PayPeriod> approvedBy;
  for (const PayPeriod& p : periods)
    if (p.status == PayPeriodStatus::locked && p.startDate == range.start && p.endDate == range.end)
      approvedBy.insert(p.workerId, p);

  // A union over all workers: a single one paid by the flat or by the day is enough for the
  // organisation-wide read to be made.
  QSet<PayBasis> bases;
  for (const Profile& w : workers)
    bases |= basesOf(timelines.value(w.id()).segments(range.start, range.end, PayTerms::of(w)));

  QList<FinishedFlat> flats;
  QHash<QString, qint64> prices;
  QHash<QString, QHash<QString, qint64>> rates;
  if (bases.contains(PayBasis::perFlat)) {
    const QList<FinishedWorkItem> items = co_await repo.finishedFlatsInRange(range.start, range.end);
    flats = flatsOf(items);
    const QHash<QString, std::optional<qint64>> typePrices = co_await repo.typePrices();
    prices = pricedTypes(typePrices);
    rates = co_await repo.allTypeRates();
  }
  // Planned shifts that have no worker yet are left out, as they can count towards nobody's pay.
  QHash<QString, QList<PlannedShift>> plannedBy;
  if (bases.contains(PayBasis::perDay)) {
    const SchedulingRepository scheduling = ref.watch(schedulingRepositoryProvider);
    const QList<PlannedShift> planned = co_await scheduling.between(from, to);
    for (const PlannedShift& s : planned)
      if (s.workerId) plannedBy[*s.workerId].append(s);
  }
  const int weekStart = co_await ref.future(orgWeekStartProvider);
  const QDate today = OrgClock::today();

  QHash<QString, WorkerPayInputs> inputs;
  for (const Profile& w : workers) {
    WorkerPayInputs in;
    for (const Shift& s : shifts)
      if (s.workerId() == w.id()) in.shifts.append(s);
    for (const FinishedFlat& f : flats)
      if (f.workerId == w.id()) in.flats.append(f);
    // The same price table goes to each worker. QHash is implicitly shared, so these copies do not
    // duplicate the table.
    in.typePrices = prices;
    if (rates.contains(w.id())) in.ownRates = rates.value(w.id());
    in.planned = plannedBy.value(w.id());
    const auto segments = timelines.value(w.id()).segments(range.start, range.end, PayTerms::of(w));
    if (basesOf(segments).contains(PayBasis::salary))
      in.cadence = cadenceOf(w, earliestLockedStart(periods, w.id()), today, weekStart);
    inputs.insert(w.id(), in);
  }
  QHash<QString, PayTerms> ownTerms;
  for (const Profile& w : workers) ownTerms.insert(w.id(), PayTerms::of(w));
  // Looks the worker up in hashes filled above, so it can only be used once inputs and ownTerms
  // are complete. An unknown id would be priced from default values, not refused.
  const auto priceFor = [&](const QString& id, const QDate& a, const QDate& b) {
    return computeWorkerPay(a, b, timelines.value(id), ownTerms.value(id), inputs.value(id), zone);
  };
  QHash<QString, WorkerPay> pay;
  for (const Profile& w : workers) pay.insert(w.id(), priceFor(w.id(), range.start, range.end));

  const QList<PayPeriod> lockedAll = co_await repo.lockedPeriodsOverlapping(range.start, range.end);
  // Three cases, in pence: a worker whose exact range is locked gets 0; one with no locked period
  // touching the range gets the full gross, say 50000; one with a partly locked range gets the
  // figure notApprovedSplit works out.
  QHash<QString, std::optional<qint64>> unapproved;
  for (const Profile& w : workers) {
    if (approvedBy.contains(w.id())) {
      unapproved.insert(w.id(), 0);
      continue;
    }
    QList<PayPeriod> own;
    for (const PayPeriod& p : lockedAll)
      if (p.workerId == w.id()) own.append(p);
    if (own.isEmpty()) {
      unapproved.insert(w.id(), pay.value(w.id()).grossPence());
      continue;
    }
    const QString id = w.id();
    // Only the pence of the split are kept, and no adjustments are handed in here, unlike in
    // readTimesheet.
    unapproved.insert(id, notApprovedSplit(range.start, range.end, own, [&](const QDate& a, const QDate& b) {
                            return priceFor(id, a, b).grossPence();
                          }).pence);
  }
  co_return buildOrgPeriodSummary(approvedBy, unapproved, pay, shifts, workers);
}

namespace {

// Registration happens as the initialiser of a namespace-scope constant, so nothing has to call
// it. The constant itself is not read anywhere; it exists for that side effect.
const bool kPayLive = LiveInvalidations::instance().add(QStringLiteral("payProviders"),
                                                        timesheet_providers::invalidatePayProviders);

// One member's pay is not the next one's.
const bool kPayReset = OrgScopedCaches::instance().add(
    OrgCacheStep::timesheetsAndPay, QStringLiteral("timesheetsAndPay"), [](pobi::ProviderContainer& c) {
      timesheet_providers::invalidatePayProviders(c);
    });

}  // namespace

}  // namespace app
