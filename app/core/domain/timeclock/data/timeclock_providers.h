#pragma once
// The time clock's state as the rest of the app reads it: the punch queue and the repository, the
// running shift (also without a network), today's shifts, the organisation's zone, date and
// members, and the routines that refresh them together.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/timeclock/data/location_service.h"
#include "app/core/domain/timeclock/data/punch_queue.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/domain/timeclock/data/shift_repository.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/session/app_providers.h"
#include "platform/state/provider.h"

#include <QSet>
#include <QCoroTask>
#include <QDate>
#include <QList>

#include <memory>
#include <optional>

class QObject;

namespace app {

// Whether the last answer of activeShiftProvider came from the device copy rather than the backend.
// The route recorder does not start from such an answer.
struct ActiveShiftSource {
  bool fromDevice = false;
};

// Sends the queued punches for the signed-in member, one pass at a time: a caller that comes while a
// pass runs gets that pass's answer. Refreshes the clock providers after a pass.
class PunchFlusher {
 public:
  explicit PunchFlusher(std::weak_ptr<pobi::ContainerCore> core) : core_(std::move(core)) {}
  // True when a pass ran; false when there was nothing to send or it could not start. Never fails.
  [[nodiscard]] QCoro::Task<bool> flush();
  [[nodiscard]] bool isRunning() const { return bool(running_); }

  struct Pass;

 private:
  std::weak_ptr<pobi::ContainerCore> core_;
  std::shared_ptr<Pass> running_;
};

// The device keys of the organisation's zone and currency, shared by every member of the device.
inline const QString kOrgTimezoneKey = QStringLiteral("pobi_org_timezone");
inline const QString kOrgCurrencyKey = QStringLiteral("pobi_org_currency");
// The device copy of the members, in the row cache.
inline const QString kOrgProfilesCacheName = QStringLiteral("profiles");
// How long the running shift's read may take while punches wait, and a clock screen's wait for it.
inline constexpr qint64 kActiveReadWithPunchesMs = 4'000;
inline constexpr qint64 kClockAnswerWaitMs = 6'000;

inline const pobi::Provider<pobi::Prefs*> optionalPreferencesProvider{
    QStringLiteral("optionalPreferencesProvider"), [](pobi::Ref& ref) -> pobi::Prefs* {
      try {
        return ref.watch(sharedPreferencesProvider);
      } catch (...) {
        return nullptr;
      }
    }};

std::shared_ptr<const PunchQueue> makePunchQueue(pobi::Ref& ref);
std::shared_ptr<ShiftRepository> makeShiftRepository(pobi::Ref& ref);
std::shared_ptr<PunchFlusher> makePunchFlusher(pobi::Ref& ref);

// None when the store cannot be read.
inline const pobi::Provider<std::shared_ptr<const PunchQueue>> punchQueueProvider{
    QStringLiteral("punchQueueProvider"), makePunchQueue};
inline const pobi::Provider<std::shared_ptr<ShiftRepository>> shiftRepositoryProvider{
    QStringLiteral("shiftRepositoryProvider"), makeShiftRepository};
// Also starts a pass whenever the network comes back.
inline const pobi::Provider<std::shared_ptr<PunchFlusher>> punchFlusherProvider{
    QStringLiteral("punchFlusherProvider"), makePunchFlusher};
inline const pobi::Provider<std::shared_ptr<ActiveShiftSource>> activeShiftSourceProvider{
    QStringLiteral("activeShiftSourceProvider"), [](pobi::Ref&) { return std::make_shared<ActiveShiftSource>(); }};

QCoro::Task<QString> loadOrgTimezone(pobi::Ref& ref);
pobi::Stream<QDate> orgTodayStreamOf(pobi::Ref& ref);
QCoro::Task<ProfilesById> loadOrgProfiles(pobi::Ref& ref);
QCoro::Task<std::optional<Shift>> loadActiveShift(pobi::Ref& ref);
QCoro::Task<QList<Shift>> loadTodayShifts(pobi::Ref& ref);
QCoro::Task<QList<Shift>> loadOrgDayShifts(pobi::Ref& ref, const QDate& date);
QCoro::Task<QList<Shift>> loadOrgRunningShifts(pobi::Ref& ref);
QCoro::Task<QList<PendingPunch>> loadPendingPunches(pobi::Ref& ref);

// The organisation's IANA zone; also sets the organisation clock and currency and remembers both.
inline const pobi::FutureProvider<QString> orgTimezoneProvider{QStringLiteral("orgTimezoneProvider"),
                                                               loadOrgTimezone};
// The organisation's date, again at each of its midnights; starts on the remembered zone while the
// settings load.
inline const pobi::StreamProvider<QDate> orgTodayProvider{QStringLiteral("orgTodayProvider"), orgTodayStreamOf};
inline const pobi::FutureProvider<ProfilesById> orgProfilesProvider{QStringLiteral("orgProfilesProvider"),
                                                                    loadOrgProfiles};
// The signed-in worker's running shift with the queued punches laid over it; falls back to the
// device copy when the network is missing.
inline const pobi::FutureProvider<std::optional<Shift>> activeShiftProvider{QStringLiteral("activeShiftProvider"),
                                                                            loadActiveShift};
inline const pobi::FutureProvider<QList<Shift>> todayShiftsProvider{QStringLiteral("todayShiftsProvider"),
                                                                    loadTodayShifts};
// Every shift the member may see that clocked in on that organisation date.
inline const pobi::FutureProviderFamily<QList<Shift>, QDate> orgTodayShiftsProvider{
    QStringLiteral("orgTodayShiftsProvider"), loadOrgDayShifts};
// Every shift the member may see that is still running, whatever day it began: who is on the clock
// now. A day's list keeps a shift on the day it began; what says who is on the clock now adds these
// to it (withRunningShifts), so a shift past the organisation's midnight still counts.
inline const pobi::FutureProvider<QList<Shift>> orgRunningShiftsProvider{QStringLiteral("orgRunningShiftsProvider"),
                                                                         loadOrgRunningShifts};
// Queued punches of the member's organisation and those without one, in queue order.
inline const pobi::FutureProvider<QList<PendingPunch>> pendingPunchesProvider{
    QStringLiteral("pendingPunchesProvider"), loadPendingPunches};
inline const pobi::FutureProvider<QList<DroppedPunch>> droppedPunchesProvider{
    QStringLiteral("droppedPunchesProvider"), [](pobi::Ref& ref) -> QCoro::Task<QList<DroppedPunch>> {
      const auto queue = ref.watch(punchQueueProvider);
      co_return queue ? queue->dropped() : QList<DroppedPunch>{};
    }};

inline const pobi::Provider<std::shared_ptr<LocationService>> locationServiceProvider{
    QStringLiteral("locationServiceProvider"),
    [](pobi::Ref& ref) { return std::make_shared<LocationService>(nullptr, &ref.clock()); }};
inline const pobi::Provider<LocationDisclosureStore> locationDisclosureStoreProvider{
    QStringLiteral("locationDisclosureStoreProvider"),
    [](pobi::Ref& ref) { return LocationDisclosureStore(ref.watch(optionalPreferencesProvider)); }};

// The members kept in the row cache; none without a cache, without rows, or when a row is unreadable.
[[nodiscard]] std::optional<ProfilesById> cachedOrgProfiles(const std::optional<RowCache>& cache);

// The members now, never none: the cached ones during the first load, else the provider's value
// (kept while it reloads or after a failed reload), else none at all. Watches both, so the caller
// rebuilds on a change; `Watcher` is a provider's Ref or a widget's WatchScope.
template <typename Watcher>
[[nodiscard]] ProfilesById orgProfilesNow(Watcher& watcher) {
  const pobi::AsyncValue<ProfilesById> members = watcher.watch(orgProfilesProvider);
  const std::optional<RowCache> cache = watcher.watch(rowCacheProvider);
  if (!members.hasValue() && !members.hasError()) {
    if (auto cached = cachedOrgProfiles(cache)) return *cached;
  }
  if (const ProfilesById* value = members.valueOrNull()) return *value;
  return {};
}

// The shifts clocked on `day` of `zone`'s clock (a board's day on the viewer's clock), from the
// organisation's days that day overlaps, each shift once: what was worked on a day is found whatever
// day the organisation's clock gave it. `waiting` tells whether one of them is still loading without
// an error. Watches each.
template <typename Watcher>
[[nodiscard]] QList<Shift> shiftsClockedOnDay(Watcher& watcher, const QDate& day, const QString& zone,
                                              bool* waiting = nullptr) {
  if (waiting) *waiting = false;
  const QList<QDate> orgDays = datesOverlapping(day, knownZoneOr(zone), OrgClock::timezone());
  // On the organisation's own clock a day is one of its days: its list is shared as it is, not
  // copied shift by shift on every rebuild of a board.
  if (orgDays.size() == 1) {
    const pobi::AsyncValue<QList<Shift>> value = watcher.watch(orgTodayShiftsProvider(orgDays.first()));
    if (const QList<Shift>* list = value.valueOrNull()) return *list;
    if (waiting && !value.hasError()) *waiting = true;
    return {};
  }
  QList<Shift> out;
  QSet<QString> seen;
  for (const QDate& orgDay : orgDays) {
    const pobi::AsyncValue<QList<Shift>> value = watcher.watch(orgTodayShiftsProvider(orgDay));
    if (const QList<Shift>* list = value.valueOrNull()) {
      for (const Shift& s : *list)
        if (!seen.contains(s.id())) {
          seen.insert(s.id());
          out << s;
        }
    } else if (waiting && !value.hasError()) {
      *waiting = true;
    }
  }
  return out;
}

// The day's shifts with each running shift it lacks, in clock-in order; a shift in both comes once,
// as the day has it.
[[nodiscard]] QList<Shift> withRunningShifts(const QList<Shift>& day, const QList<Shift>& running);
// The same of two provider values: the merge once both have one, loading while either loads, and
// the error of either.
[[nodiscard]] pobi::AsyncValue<QList<Shift>> withRunningShifts(const pobi::AsyncValue<QList<Shift>>& day,
                                                               const pobi::AsyncValue<QList<Shift>>& running);
// The organisation day's shifts as the live views read them: on the organisation's today with every
// running shift (withRunningShifts), on any other day its own list. Watches what it reads.
QCoro::Task<QList<Shift>> orgDayShiftsWithRunning(pobi::Ref& ref, QDate day);

// Invalidate the clock providers together: the running shift, the queued and dropped punches,
// today's, every day's and the running shifts, and the work pauses.
void refreshClocks(pobi::Ref& ref);
void refreshClocksIn(pobi::ProviderContainer& container);
// The shells' refresh: the running shift, today's, every day's and the running shifts and the queued
// punches, when the view is still there.
void invalidateTimeclockFrom(const QObject* element);
// Waits for the next answer of activeShiftProvider, at most kClockAnswerWaitMs; never fails.
QCoro::Task<void> clockAnswerSettles(pobi::ProviderContainer& container);
// Runs the flusher and waits for it.
QCoro::Task<void> syncPendingPunches(pobi::ProviderContainer& container);
// The flush before leaving (sign-out, switching organisation): one pass for the loaded profile's
// organisation when punches wait. Failures are the caller's; it also sets the time limit.
QCoro::Task<void> flushPunchesForLoadedOrg(pobi::ProviderContainer& container);
// The Monday of the date's week.
[[nodiscard]] QDate mondayOf(const QDate& date);

}  // namespace app
