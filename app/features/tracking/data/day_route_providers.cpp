/*
 * Builds the day routes from shifts, pings and member profiles, as coroutines behind the
 * providers. The whole-day path has three steps: loadDayRoutesBare groups the visible workers'
 * shifts, loadDayRoutes adds pings through the day's accumulator, and loadWorkerDayRoute picks one
 * worker from that result. The signed-in worker's own route takes a separate path straight to the
 * repositories. Absent data ends early with an empty list or nullopt.
 */
#include "app/features/tracking/data/day_route_providers.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QStringList>

#include <utility>

namespace app {

namespace {

constexpr qint64 kDaySecs = 86'400;

QStringList shiftIdsOf(const QList<Shift>& shifts) {
  QStringList ids;
  ids.reserve(shifts.size());
  for (const Shift& s : shifts) ids << s.id();
  return ids;
}

// A new member or organisation reads its own settings and its own route.
const bool kDayRoutesReset = OrgScopedCaches::instance().add(
    OrgCacheStep::locationTracking, QStringLiteral("myDayRouteProvider"), [](pobi::ProviderContainer& c) {
      // The count of expired pings rests on the retention, so both are dropped together.
      c.invalidate(pingRetentionDaysProvider);
      c.invalidate(expiredPingsProvider);
      c.invalidate(myDayRouteProvider);
    });

}  // namespace

QCoro::Task<int> loadPingRetentionDays(pobi::Ref& ref) {
  const std::optional<int> known = co_await ref.future(knownPingRetentionDaysProvider);
  co_return known.value_or(kDefaultPingRetentionDays);
}

QCoro::Task<ExpiredPings> loadExpiredPings(pobi::Ref& ref) {
  const std::shared_ptr<PingRepository> repository = ref.watch(pingRepositoryProvider);
  // Read before the first wait, so the cut-off counts from when the load began.
  const qint64 nowMs = ref.clock().nowMs();
  const int days = co_await ref.future(pingRetentionDaysProvider);
  // Milliseconds times 1000 are the microseconds Instant takes. With 90 days the cut-off lies 90 *
  // 86,400 = 7,776,000 seconds back.
  const pobi::Instant cutOff = pobi::Instant::fromEpochMicros(nowMs * 1000).addSecs(-qint64(days) * kDaySecs);
  auto reading = repository->olderThan(cutOff);
  const QList<LocationPing> expired = co_await std::move(reading);
  co_return ExpiredPings{expired.size()};
}

std::shared_ptr<PingAccumulator> makeDayPings(pobi::Ref&, const QDate&) { return std::make_shared<PingAccumulator>(); }

// Gives nullopt without a profile or without shifts, and asks for pings only once the final list
// of shifts is known.
QCoro::Task<std::optional<WorkerDayRoute>> loadMyDayRoute(pobi::Ref& ref, const QDate& day) {
  KeepFor::keepFor(ref);
  // A reference parameter stays a reference inside a coroutine, so the day is copied before the
  // first wait, after which the caller's value may be gone.
  const QDate date = day;
  const std::shared_ptr<ShiftRepository> shifts = ref.watch(shiftRepositoryProvider);
  const std::shared_ptr<PingRepository> pings = ref.watch(pingRepositoryProvider);
  const ProfileValue me = co_await ref.future(profileProvider);
  if (!me) co_return std::nullopt;
  const QString zone = co_await ref.future(orgTimezoneProvider);
  auto reading = shifts->myShiftsForDate(date, me->orgId(), zone, me->id());
  QList<Shift> mine = co_await std::move(reading);
  // Today's route also holds a shift still running from before the organisation's midnight.
  if (date == orgDateNow(zone, pobi::Instant::nowOn(ref.clock()))) {
    // The running shifts cover the organisation, so they are narrowed to this worker before being
    // merged in.
    const QList<Shift> running = co_await ref.future(orgRunningShiftsProvider);
    QList<Shift> own;
    for (const Shift& s : running)
      if (s.workerId() == me->id()) own << s;
    mine = withRunningShifts(mine, own);
  }
  if (mine.isEmpty()) co_return std::nullopt;
  auto pingReading = pings->forShifts(shiftIdsOf(mine));
  QHash<QString, QList<LocationPing>> byShift = co_await std::move(pingReading);
  co_return WorkerDayRoute{me->id(), me->fullName().value_or(QString()), mine, std::move(byShift)};
}

// Asks about each worker once, however many shifts they have. Both arguments are taken by value
// because the caller starts this and waits for it later.
QCoro::Task<std::optional<QSet<QString>>> visiblePeopleOf(std::shared_ptr<PingRepository> repository,
                                                         QList<Shift> shifts) {
  QStringList workers;
  for (const Shift& s : shifts)
    if (!workers.contains(s.workerId())) workers << s.workerId();
  try {
    auto asking = repository->visiblePeople(workers);
    // The wait has to be inside the try: a failure surfaces when the task is awaited, and
    // returning the task's result from outside would let it past the catch.
    co_return co_await std::move(asking);
  } catch (...) {
    // The reads still go through the backend's own row rules.
    co_return std::nullopt;
  }
}

// An absent visible set filters nobody, while an empty one filters everybody. Shifts of workers A,
// B, A give two routes, A with two shifts and then B with one.
QList<WorkerDayRoute> groupRoutes(const QList<Shift>& shifts, const std::optional<QSet<QString>>& visible,
                                  const QHash<QString, QString>& names) {
  QList<WorkerDayRoute> routes;
  // Holds each worker's position in routes. A position stays right when the list grows, where a
  // pointer to an element could dangle.
  QHash<QString, qsizetype> at;
  for (const Shift& s : shifts) {
    if (visible && !visible->contains(s.workerId())) continue;
    auto it = at.constFind(s.workerId());
    if (it == at.constEnd()) {
      at.insert(s.workerId(), routes.size());
      routes << WorkerDayRoute{s.workerId(), names.value(s.workerId(), uiTexts().tsWorkerFallback()), {s}, {}};
      continue;
    }
    routes[*it].shifts << s;
  }
  return routes;
}

QCoro::Task<QList<WorkerDayRoute>> loadDayRoutesBare(pobi::Ref& ref, const QDate& day) {
  KeepFor::keepFor(ref);
  const QDate date = day;
  const std::shared_ptr<PingRepository> repository = ref.watch(pingRepositoryProvider);
  const QList<Shift> shifts = co_await orgDayShiftsWithRunning(ref, date);
  if (shifts.isEmpty()) co_return QList<WorkerDayRoute>{};
  // Both reads are started before either is awaited, so they can overlap.
  auto asking = visiblePeopleOf(repository, shifts);
  auto members = ref.future(orgProfilesProvider);
  const std::optional<QSet<QString>> visible = co_await std::move(asking);
  const ProfilesById profiles = co_await std::move(members);
  // Members without a name get no entry, which makes groupRoutes use its fallback text.
  QHash<QString, QString> names;
  for (const Profile& p : profiles.values())
    if (const std::optional<QString> name = p.name()) names.insert(p.id(), *name);
  co_return groupRoutes(shifts, visible, names);
}

QCoro::Task<QList<WorkerDayRoute>> loadDayRoutes(pobi::Ref& ref, const QDate& day) {
  KeepFor::keepFor(ref);
  const QDate date = day;
  const std::shared_ptr<PingRepository> repository = ref.watch(pingRepositoryProvider);
  const QList<Shift> shifts = co_await orgDayShiftsWithRunning(ref, date);
  if (shifts.isEmpty()) co_return QList<WorkerDayRoute>{};
  const std::shared_ptr<PingAccumulator> accumulator = ref.watch(dayPingsProvider(date));
  // Captures the repository by value, so the reader keeps it alive for as long as the accumulator
  // holds the reader.
  PingAccumulator::Reader reader = [repository](QStringList ids, std::optional<pobi::Instant> since) {
    return repository->forShifts(std::move(ids), since);
  };
  auto bare = ref.future(dayRoutesBareProvider(date));
  // Asks for the pings of all the day's shifts without waiting to learn which workers are visible;
  // withPings then gives each route only those of its own shifts.
  auto fetching = PingAccumulator::fetchHeld(accumulator, shiftIdsOf(shifts), std::move(reader));
  const QList<WorkerDayRoute> routes = co_await std::move(bare);
  const PingAccumulator::Pings pings = co_await std::move(fetching);
  QList<WorkerDayRoute> out;
  out.reserve(routes.size());
  for (const WorkerDayRoute& r : routes) out << r.withPings(pings);
  co_return out;
}

// Searches the finished routes of the whole day instead of reading on its own; a worker without a
// route that day gives nullopt.
QCoro::Task<std::optional<WorkerDayRoute>> loadWorkerDayRoute(pobi::Ref& ref, const WorkerDayKey& key) {
  KeepFor::keepFor(ref);
  const WorkerDayKey asked = key;
  const QList<WorkerDayRoute> routes = co_await ref.future(dayRoutesProvider(asked.day));
  for (const WorkerDayRoute& r : routes)
    if (r.workerId == asked.workerId) co_return r;
  co_return std::nullopt;
}

}  // namespace app
