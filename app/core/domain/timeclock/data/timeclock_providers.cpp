/*
 * Loads the time clock's state from the backend, the punch queue and the device's stored copies,
 * and invalidates the providers built on it together. The loaders watch the profile, queue and
 * repository providers, so a change in one of these reruns the loaders that watch it. Queued
 * punches go out through one shared pass, which then invalidates the clock providers so that the
 * running shift is read again. The day reads wait for the organisation's zone before they ask the
 * repository for shifts. The namespace-level constants exist for their initialisers, which
 * register the invalidations with the live feed and the organisation reset at start-up.
 */
#include "app/core/domain/timeclock/data/timeclock_providers.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/data/shift_transitions.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/live/table_writes.h"
#include "app/core/money/money.h"
#include "app/core/net/network_health.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/pauses/work_pause.h"
#include "app/core/time/org_today.h"
#include "app/core/time/work_clock.h"
#include "platform/async/timeout.h"

#include <QJsonArray>
#include <QObject>

#include <algorithm>
#include <coroutine>

namespace app {

// --------------------------------------------------------------------------------------------------
// Queue, repository, flusher

std::shared_ptr<const PunchQueue> makePunchQueue(pobi::Ref& ref) {
  pobi::Prefs* prefs = ref.watch(optionalPreferencesProvider);
  if (!prefs) return nullptr;
  return std::make_shared<const PunchQueue>(*prefs, queueOwnerOf(ref));
}

std::shared_ptr<ShiftRepository> makeShiftRepository(pobi::Ref& ref) {
  return std::make_shared<ShiftRepository>(ref.watch(supabaseClientProvider), ref.watch(punchQueueProvider),
                                           &ref.clock());
}

// The state of one pass, shared by the callers of flush() that wait for it. finish() sets the
// result and the done mark before it resumes anyone, so a resumed caller reads the final answer
// and a later one does not suspend.
struct PunchFlusher::Pass {
  bool done = false;
  bool result = false;
  std::vector<std::coroutine_handle<>> waiters;

  void finish(bool ran) {
    result = ran;
    done = true;
    // The list is moved out first, so the loop walks handles that a resumed coroutine cannot
    // change, and none is resumed twice.
    for (auto h : std::exchange(waiters, {})) h.resume();
  }

  struct Awaiter {
    Pass* pass;  // the awaiting coroutine keeps it alive
    bool await_ready() const noexcept { return pass->done; }
    void await_suspend(std::coroutine_handle<> h) { pass->waiters.push_back(h); }
    void await_resume() const noexcept {}
  };
};

namespace {

// Answers false when the profile, the queue or its punches are absent or cannot be read. True
// means that sending was tried, not that every punch went. The repository and the organisation's
// id are held here because the container may be gone after the wait, which is why it is fetched
// again from the weak core for the refresh.
QCoro::Task<bool> runFlusherPass(std::weak_ptr<pobi::ContainerCore> core) {
  std::shared_ptr<ShiftRepository> repository;
  QString orgId;
  try {
    pobi::ProviderContainer& c = liveContainer(core);
    const auto profile = c.read(profileProvider);
    const ProfileValue* loaded = profile.valueOrNull();
    if (!loaded || !loaded->has_value()) co_return false;
    const auto queue = c.read(punchQueueProvider);
    if (!queue || queue->all().isEmpty()) co_return false;
    repository = c.read(shiftRepositoryProvider);
    orgId = (*loaded)->orgId();
  } catch (...) {
    co_return false;
  }
  try {
    co_await repository->syncPending(orgId);
  } catch (...) {
    // What did not go waits for the next trigger.
  }
  // Runs after a failed send too, since some punches may have gone before the failure.
  try {
    refreshClocksIn(liveContainer(core));
  } catch (...) {
  }
  co_return true;
}

// Started by flush() without being awaited: a QCoro task begins at once and runs on after its Task
// object is dropped. It must reach finish() whatever happens, or the waiting callers would stay
// suspended, so failures are caught here.
QCoro::Task<void> drivePass(std::weak_ptr<pobi::ContainerCore> core, std::shared_ptr<PunchFlusher::Pass> pass) {
  bool ran = false;
  try {
    ran = co_await runFlusherPass(core);
  } catch (...) {
  }
  pass->finish(ran);
}

}  // namespace

QCoro::Task<bool> PunchFlusher::flush() {
  std::shared_ptr<Pass> pass = running_;
  if (!pass || pass->done) {
    pass = std::make_shared<Pass>();
    // Set before the pass is driven, because drivePass runs straight away up to its first
    // suspension, and a flush() called from inside it must find this pass instead of starting a
    // second.
    running_ = pass;
    drivePass(core_, pass);
    // The pass may have ended already; either way this flusher no longer runs it once it has.
    if (pass->done && running_ == pass) running_.reset();
  }
  co_await Pass::Awaiter{pass.get()};
  // Another waiter may have been resumed first and have started a new pass. With A and B waiting
  // on pass 1, A can call flush() again and put pass 2 here; B then finds a different pointer and
  // leaves it alone.
  if (running_ == pass) running_.reset();
  co_return pass->result;
}

std::shared_ptr<PunchFlusher> makePunchFlusher(pobi::Ref& ref) {
  auto flusher = std::make_shared<PunchFlusher>(ref.container().core());
  // The slot holds the flusher weakly, so the connection to the process-wide network state does
  // not keep it alive. Disconnecting on dispose stops a replaced flusher from reacting as well.
  std::weak_ptr<PunchFlusher> weak = flusher;
  NetworkStateValue* state = &NetworkHealth::instance().state;
  const QMetaObject::Connection connection =
      QObject::connect(state, &NetworkStateValue::changed, state, [weak](NetworkState now) {
        if (now != NetworkState::online) return;
        if (auto f = weak.lock()) (void)f->flush();
      });
  ref.onDispose([connection] { QObject::disconnect(connection); });
  return flusher;
}

// --------------------------------------------------------------------------------------------------
// The organisation's zone and date

namespace {

// A failed write is ignored: the value is already in use in memory, and the device copy merely
// stays as it was.
void rememberOnDevice(pobi::Prefs* prefs, const QString& key, const QString& value) {
  if (!prefs) return;
  try {
    prefs->setString(key, value);
  } catch (...) {
  }
}

}  // namespace

QCoro::Task<QString> loadOrgTimezone(pobi::Ref& ref) {
  pobi::Prefs* prefs = ref.watch(optionalPreferencesProvider);
  if (prefs) {
    if (auto currency = prefs->getString(kOrgCurrencyKey)) OrgMoney::set(*currency);
  }
  // If the settings fail to load, the error leaves from here, before anything is stored, so the
  // zone and currency remembered earlier stay on the device.
  const OrgSettings settings = co_await ref.future(orgSettingsProvider);
  const QString zone = settings.timezone();
  OrgClock::setTimezone(zone);
  OrgMoney::set(settings.currencyEffective());
  rememberOnDevice(prefs, kOrgTimezoneKey, zone);
  rememberOnDevice(prefs, kOrgCurrencyKey, settings.currencyEffective());
  co_return zone;
}

pobi::Stream<QDate> orgTodayStreamOf(pobi::Ref& ref) {
  const pobi::AsyncValue<QString> zoneState = ref.watch(orgTimezoneProvider);
  pobi::Prefs* prefs = ref.watch(optionalPreferencesProvider);
  std::optional<QString> remembered;
  if (prefs) {
    if (auto currency = prefs->getString(kOrgCurrencyKey)) OrgMoney::set(*currency);
    remembered = prefs->getString(kOrgTimezoneKey);
  }
  // A loaded zone wins over the remembered one, and both are tried before the error below, so a
  // failed settings load does not take the date away while either is at hand.
  if (const QString* zone = zoneState.valueOrNull()) return orgTodayStream(*zone);
  if (remembered && !remembered->isEmpty()) {
    // Days can be worked out before the settings arrive; the provider rebuilds when they do.
    OrgClock::setTimezone(*remembered);
    return orgTodayStream(*remembered);
  }
  if (zoneState.hasError()) {
    const std::exception_ptr error = zoneState.error();
    // Hands the stored error to whoever subscribes and then stays silent.
    return pobi::Stream<QDate>([error](pobi::StreamHandlers<QDate> h) {
      if (h.onError) h.onError(error);
      return pobi::StreamSubscription();
    });
  }
  // Nothing to go on yet: wait for the settings, which rebuild this provider.
  return pobi::Stream<QDate>([](pobi::StreamHandlers<QDate>) { return pobi::StreamSubscription(); });
}

// --------------------------------------------------------------------------------------------------
// Members

std::optional<ProfilesById> cachedOrgProfiles(const std::optional<RowCache>& cache) {
  if (!cache) return std::nullopt;
  const auto rows = cache->read(kOrgProfilesCacheName);
  if (!rows) return std::nullopt;
  ProfilesById members;
  try {
    for (const QJsonObject& row : *rows) members.insert(Profile::fromJson(row));
  } catch (...) {
    // The members read so far are dropped as well, since the caller could not tell a partial list
    // from a full one.
    return std::nullopt;
  }
  return members;
}

QCoro::Task<ProfilesById> loadOrgProfiles(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  const std::optional<RowCache> cache = ref.watch(rowCacheProvider);
  // Read before the wait, so the rows are cached under the member who was signed in when the load
  // began.
  const std::optional<QString> me = ref.read(currentUserIdProvider);
  const QJsonArray rows = co_await client->from(QStringLiteral("org_people")).select().rows();
  RowCache::Rows cached;
  ProfilesById members;
  for (const QJsonValue& row : rows) {
    cached << row.toObject();
    members.insert(Profile::fromJson(row.toObject()));
  }
  // Reached once every row has parsed: a row that makes Profile::fromJson throw fails the load and
  // leaves the earlier device copy in place.
  if (cache) cache->write(me, kOrgProfilesCacheName, cached);
  co_return members;
}

// --------------------------------------------------------------------------------------------------
// The running shift and the day reads

QCoro::Task<std::optional<Shift>> loadActiveShift(pobi::Ref& ref) {
  // Asks the backend first, falls back to the device copy when the network is missing, then lays
  // the queued punches over whichever answer it got. Without a loaded profile there is no shift.
  const pobi::AsyncValue<ProfileValue> profileState = ref.watch(profileProvider);
  const ProfileValue* loaded = profileState.valueOrNull();
  if (!loaded || !loaded->has_value()) co_return std::nullopt;
  const Profile profile = **loaded;

  const std::shared_ptr<ShiftRepository> repository = ref.watch(shiftRepositoryProvider);
  std::shared_ptr<const PunchQueue> queue;
  // A queue that cannot be built counts as no queue: the backend's answer is then returned as it
  // is, with no fallback.
  try {
    queue = ref.watch(punchQueueProvider);
  } catch (...) {
  }
  const std::shared_ptr<ActiveShiftSource> source = ref.read(activeShiftSourceProvider);
  bool fromDevice = false;

  // Back online after a device-copy answer: ask the backend again.
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  NetworkStateValue* state = &NetworkHealth::instance().state;
  const QMetaObject::Connection connection =
      QObject::connect(state, &NetworkStateValue::changed, state, [core, source](NetworkState now) {
        // An answer that came from the backend is not asked for again when the network returns.
        if (now != NetworkState::online || !source->fromDevice) return;
        if (auto c = core.lock(); c && !c->disposed && c->owner) c->owner->invalidate(activeShiftProvider);
      });
  // Each rerun of this loader connects anew, so the old slot has to go or the slots would pile up
  // on the shared network state.
  ref.onDispose([connection] { QObject::disconnect(connection); });

  const QString orgId = profile.orgId();
  bool waiting = false;
  if (queue) {
    for (const PendingPunch& p : queue->all()) waiting = waiting || p.belongsTo(orgId);
  }

  std::optional<Shift> shift;
  std::exception_ptr failure;
  try {
    // The time limit applies only while punches of this organisation wait. With one queued and no
    // reply after 4,000 ms, the time-out counts as a missing network and the device copy answers;
    // with none queued, the read takes as long as the repository needs.
    if (waiting)
      shift = co_await pobi::withTimeout(repository->currentActive(profile.id()), kActiveReadWithPunchesMs,
                                         &ref.clock());
    else
      shift = co_await repository->currentActive(profile.id());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The device copy lives in the queue, so without one there is nothing to fall back on.
    // Failures other than a missing network are passed on, not hidden behind an old shift.
    if (!queue || !isNetworkFailure(failure)) std::rethrow_exception(failure);
    fromDevice = true;
    const auto [found, row] = queue->lastActive(orgId);
    // With no stored row the shift stays none, yet the answer still counts as the device's, so the
    // backend is asked again once online.
    if (row) {
      try {
        shift = Shift::fromJson(*row);
      } catch (...) {
        shift.reset();
      }
    }
  }
  // The provider may have been disposed during the wait; such a run must not touch the shared
  // source mark or the device copy.
  if (!ref.mounted()) co_return shift;
  source->fromDevice = fromDevice;
  if (!queue) co_return shift;
  // Only a backend answer is remembered, and before the queue is laid over it, so a provisional
  // shift made from a queued clock-in does not become the device copy. An answer of no shift is
  // passed on too.
  if (!fromDevice) {
    try {
      queue->rememberActive(orgId, shift ? std::optional<QJsonObject>(shift->toJson()) : std::nullopt);
    } catch (...) {
    }
  }
  const std::shared_ptr<const PunchQueue> lookup = queue;
  co_return shiftAfterQueue(
      shift, queue->all(), orgId, [lookup](const QString& id) { return lookup->realIdFor(id); }, profile.id());
}

QCoro::Task<QList<PendingPunch>> loadPendingPunches(pobi::Ref& ref) {
  const pobi::AsyncValue<ProfileValue> profileState = ref.watch(profileProvider);
  const ProfileValue* loaded = profileState.valueOrNull();
  const std::optional<QString> orgId =
      loaded && loaded->has_value() ? std::optional<QString>((*loaded)->orgId()) : std::nullopt;
  const auto queue = ref.watch(punchQueueProvider);
  QList<PendingPunch> mine;
  if (!queue) co_return mine;
  for (const PendingPunch& p : queue->all()) {
    // Until the profile has loaded orgId is none, so only punches without an organisation are
    // listed.
    if (!p.orgId() || p.orgId() == orgId) mine << p;
  }
  co_return mine;
}

QCoro::Task<QList<Shift>> loadTodayShifts(pobi::Ref& ref) {
  const pobi::AsyncValue<ProfileValue> profileState = ref.watch(profileProvider);
  const ProfileValue* loaded = profileState.valueOrNull();
  if (!loaded || !loaded->has_value()) co_return QList<Shift>{};
  const QString me = (*loaded)->id();
  const std::shared_ptr<ShiftRepository> repository = ref.watch(shiftRepositoryProvider);
  // The bounds of today depend on the zone, so a failure to load it fails this read too.
  const QString zone = co_await ref.future(orgTimezoneProvider);
  co_return co_await repository->todayShifts(zone, me);
}

QCoro::Task<QList<Shift>> loadOrgDayShifts(pobi::Ref& ref, const QDate& date) {
  // The parameter is a reference that may not outlive the first suspension; this copy lives in the
  // coroutine's frame.
  const QDate day = date;
  const std::shared_ptr<ShiftRepository> repository = ref.watch(shiftRepositoryProvider);
  const QString zone = co_await ref.future(orgTimezoneProvider);
  co_return co_await repository->orgShiftsForDate(day, zone);
}

QCoro::Task<QList<Shift>> loadOrgRunningShifts(pobi::Ref& ref) {
  const std::shared_ptr<ShiftRepository> repository = ref.watch(shiftRepositoryProvider);
  co_return co_await repository->runningShifts();
}

// Collects the day's ids and appends the running shifts not among them. With A at 08:00 and B at
// 09:00 in the day, and B and C running, C since 22:00 the evening before, B is skipped, C is
// added, and the sort gives C, A, B.
QList<Shift> withRunningShifts(const QList<Shift>& day, const QList<Shift>& running) {
  QSet<QString> ids;
  for (const Shift& s : day) ids.insert(s.id());
  QList<Shift> out = day;
  for (const Shift& s : running)
    if (!ids.contains(s.id())) {
      ids.insert(s.id());
      out << s;
    }
  // Nothing was added, so the day's own order is kept unsorted.
  if (out.size() == day.size()) return out;
  // Stable, so on equal clock-in times the day's shifts stay ahead of the added ones.
  std::stable_sort(out.begin(), out.end(),
                   [](const Shift& a, const Shift& b) { return a.clockInAt() < b.clockInAt(); });
  return out;
}

pobi::AsyncValue<QList<Shift>> withRunningShifts(const pobi::AsyncValue<QList<Shift>>& day,
                                                 const pobi::AsyncValue<QList<Shift>>& running) {
  using Value = pobi::AsyncValue<QList<Shift>>;
  // Built in layers: the merged list, then an error, then the loading mark. If one side has no
  // value there is no merged list, so half an answer is not taken for the whole. When both failed,
  // the day's error is the one reported.
  Value out;
  if (day.hasValue() && running.hasValue()) out = Value::data(withRunningShifts(day.value(), running.value()));
  if (day.hasError() || running.hasError()) out = out.withError(day.hasError() ? day.error() : running.error());
  if (day.isLoading() || running.isLoading()) out = out.asLoading();
  return out;
}

QCoro::Task<QList<Shift>> orgDayShiftsWithRunning(pobi::Ref& ref, QDate day) {
  const QList<Shift> shifts = co_await ref.future(orgTodayShiftsProvider(day));
  const QString zone = co_await ref.future(orgTimezoneProvider);
  // Any other day returns before the running shifts are read, so it does not depend on that
  // provider.
  if (day != orgDateNow(zone, pobi::Instant::nowOn(ref.clock()))) co_return shifts;
  const QList<Shift> running = co_await ref.future(orgRunningShiftsProvider);
  co_return withRunningShifts(shifts, running);
}

// --------------------------------------------------------------------------------------------------
// Refreshing together

namespace {

// The one list behind refreshClocks and refreshClocksIn; Target is a provider's Ref or a
// container, which are invalidated through the same calls.
template <typename Target>
void invalidateClocks(Target& target) {
  target.invalidate(activeShiftProvider);
  target.invalidate(pendingPunchesProvider);
  target.invalidate(droppedPunchesProvider);
  target.invalidate(todayShiftsProvider);
  target.invalidate(orgTodayShiftsProvider);
  target.invalidate(orgRunningShiftsProvider);
  // A clock in, out or pause writes the member's pauses too.
  written(QStringLiteral("work_pauses"), target);
}

// The members are part of the roster the live feed refreshes when people change.
const bool kLiveMembers = LiveInvalidations::instance().add(orgProfilesProvider);
// A punch or an office change anywhere in the organisation redraws the clock days.
const bool kLiveShifts =
    LiveInvalidations::instance().add(QStringLiteral("invalidateShiftsIn"), [](pobi::ProviderContainer& c) {
      // The queued and dropped punches are left out here: they come from the device's queue, not
      // from the backend's rows.
      c.invalidate(activeShiftProvider);
      c.invalidate(todayShiftsProvider);
      c.invalidate(orgTodayShiftsProvider);
      c.invalidate(orgRunningShiftsProvider);
    });
// Pauses are counted in organisation days.
const bool kPauseDays = setWorkPauseZoneRead([](pobi::Ref& ref) { return ref.future(orgTimezoneProvider); });

// Covers the members as well, which refreshClocks leaves alone. The zone and the date that follows
// from it are registered under a step of their own below.
const bool kShiftCachesReset = OrgScopedCaches::instance().add(
    OrgCacheStep::timeClockShifts, QStringLiteral("activeShiftProvider"), [](pobi::ProviderContainer& c) {
      c.invalidate(activeShiftProvider);
      c.invalidate(todayShiftsProvider);
      c.invalidate(orgTodayShiftsProvider);
      c.invalidate(orgRunningShiftsProvider);
      c.invalidate(pendingPunchesProvider);
      c.invalidate(droppedPunchesProvider);
      c.invalidate(orgProfilesProvider);
    });

const bool kZoneCachesReset = OrgScopedCaches::instance().add(
    OrgCacheStep::timeClockZone, QStringLiteral("orgTimezoneProvider"), [](pobi::ProviderContainer& c) {
      c.invalidate(orgTimezoneProvider);
      c.invalidate(orgTodayProvider);
    });

}  // namespace

void refreshClocks(pobi::Ref& ref) { invalidateClocks(ref); }

void refreshClocksIn(pobi::ProviderContainer& container) {
  // A pass can end after its container was disposed; there is nothing left to refresh then.
  if (!container.isDisposed()) invalidateClocks(container);
}

void invalidateTimeclockFrom(const QObject* element) {
  if (!element) return;
  try {
    pobi::ProviderContainer& c = ProvidersOf::providers(element);
    c.invalidate(activeShiftProvider);
    c.invalidate(todayShiftsProvider);
    c.invalidate(orgTodayShiftsProvider);
    c.invalidate(orgRunningShiftsProvider);
    c.invalidate(pendingPunchesProvider);
  } catch (const pobi::StateError&) {
    // The view has left its scope.
  }
}

// A time-out and a failed load end the wait alike, so the caller must read the provider to learn
// the outcome. The 6,000 ms limit leaves 2,000 ms beyond the 4,000 ms read limit for the device
// copy to answer.
QCoro::Task<void> clockAnswerSettles(pobi::ProviderContainer& container) {
  try {
    co_await pobi::withTimeout(container.future(activeShiftProvider), kClockAnswerWaitMs, &container.clock());
  } catch (...) {
  }
}

QCoro::Task<void> syncPendingPunches(pobi::ProviderContainer& container) {
  // This pointer keeps the flusher alive until flush() has ended, since flush() uses its members
  // after the wait.
  const std::shared_ptr<PunchFlusher> flusher = container.read(punchFlusherProvider);
  co_await flusher->flush();
}

// Calls the repository directly, because the flusher swallows failures and this caller needs them.
// No refresh of the clock providers follows here.
QCoro::Task<void> flushPunchesForLoadedOrg(pobi::ProviderContainer& container) {
  const auto profile = container.read(profileProvider);
  const ProfileValue* loaded = profile.valueOrNull();
  if (!loaded || !loaded->has_value()) co_return;
  const QString orgId = (*loaded)->orgId();
  const auto queue = container.read(punchQueueProvider);
  if (!queue || queue->all().isEmpty()) co_return;
  const std::shared_ptr<ShiftRepository> repository = container.read(shiftRepositoryProvider);
  co_await repository->syncPending(orgId);
}

// Qt counts Monday as 1 and Sunday as 7: a Wednesday (3) moves by -2 days, a Sunday by -6, a
// Monday by 0. An invalid date stays invalid.
QDate mondayOf(const QDate& date) { return date.addDays(1 - date.dayOfWeek()); }

}  // namespace app
