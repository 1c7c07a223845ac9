/*
 * Supplies the readers behind the scheduling providers and the hooks that drop their caches. A
 * reader takes the repository from ref and awaits one of its queries; the week readers first turn
 * their date key into a UTC window, and the personal ones first wait for the profile. The draft
 * count and today's missed count send no query of their own: they count inside
 * weekScheduleProvider's list and so depend on that cache. The constants at the end register the
 * invalidations for live updates and for the session reset while the program's static objects are
 * set up.
 */
#include "app/core/domain/scheduling/data/scheduling_providers.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/data/providers_of.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"

namespace app {

namespace {

constexpr qint64 kWeekSecs = 604'800;

// Never waits: the pointer is null while there is no value, and the optional behind it is empty
// when there is no profile. Both cases come back as nullopt, so a caller that must tell them apart
// uses loadedProfile.
std::optional<Profile> profileNow(pobi::Ref& ref) {
  const auto profile = ref.watch(profileProvider);
  if (const ProfileValue* value = profile.valueOrNull(); value && *value) return **value;
  return std::nullopt;
}

// While the profile loads, the organisation's zone.
QString viewerZone(pobi::Ref& ref) {
  const std::optional<Profile> me = profileNow(ref);
  return viewerZoneOf(me ? &*me : nullptr);
}

// The profile once loaded; none when signed out or without a membership.
QCoro::Task<std::optional<Profile>> loadedProfile(pobi::Ref& ref) {
  const ProfileValue profile = co_await ref.future(profileProvider);
  co_return profile;
}

}  // namespace

// The end is the start plus a fixed number of seconds, and the queries treat it as exclusive, so
// neighbouring weeks share no instant. For the key 2024-01-08 in a zone one hour ahead of UTC, the
// window runs from 2024-01-07 23:00 UTC up to 2024-01-14 23:00 UTC.
std::pair<pobi::Instant, pobi::Instant> weekWindowUtc(QDate week, const QString& zone) {
  const pobi::Instant from = pobi::Instant::fromDateTime(OrgClock::toUtcFrom(WallTime(week), zone));
  return {from, from.addSecs(kWeekSecs)};
}

QCoro::Task<QList<PlannedShift>> readWeekSchedule(pobi::Ref& ref, QDate week) {
  KeepFor::keepFor(ref);
  const auto [from, to] = weekWindowUtc(week, viewerZone(ref));
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  co_return co_await repo.between(from, to);
}

QCoro::Task<QList<Unavailability>> readWeekUnavailability(pobi::Ref& ref, QDate week) {
  KeepFor::keepFor(ref);
  const auto [from, to] = weekWindowUtc(week, viewerZone(ref));
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  co_return co_await repo.orgUnavailability(from, to);
}

QCoro::Task<std::optional<DailyNote>> readDailyNote(pobi::Ref& ref, QDate day) {
  KeepFor::keepFor(ref);
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  co_return co_await repo.dailyNote(day);
}

// Counts in the cached week, so the number follows weekScheduleProvider and needs no invalidation
// of its own. It relies on SchedulingRepository::between returning unpublished shifts too.
int countWeekDrafts(pobi::Ref& ref, QDate week) {
  const auto shifts = ref.watch(weekScheduleProvider(week));
  const QList<PlannedShift>* loaded = shifts.valueOrNull();
  if (!loaded) return 0;
  return int(std::count_if(loaded->begin(), loaded->end(), [](const PlannedShift& s) { return !s.publishedAt; }));
}

QCoro::Task<QList<ShiftTemplate>> readShiftTemplates(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  co_return co_await repo.templates();
}

QCoro::Task<QList<SwapRequest>> readOpenSwaps(pobi::Ref& ref) {
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  co_return co_await repo.openSwaps();
}

QCoro::Task<QList<Unavailability>> readPendingTimeOff(pobi::Ref& ref) {
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  co_return co_await repo.pendingTimeOff();
}

QCoro::Task<QList<Unavailability>> readDecidedTimeOff(pobi::Ref& ref) {
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  co_return co_await repo.decidedTimeOff();
}

QCoro::Task<QList<Unavailability>> readMyUnavailability(pobi::Ref& ref) {
  // The repository is taken from ref before the wait for the profile, so ref is not used again
  // once the coroutine has been suspended. readOpenShifts and readMySchedule keep the same order.
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  const std::optional<Profile> me = co_await loadedProfile(ref);
  if (!me) co_return QList<Unavailability>{};
  co_return co_await repo.myUnavailability(me->orgId(), me->id());
}

QCoro::Task<QList<PlannedShift>> readOpenShifts(pobi::Ref& ref) {
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  const std::optional<Profile> me = co_await loadedProfile(ref);
  if (!me) co_return QList<PlannedShift>{};
  co_return co_await repo.openShifts(me->orgId());
}

QCoro::Task<QList<PlannedShift>> readMySchedule(pobi::Ref& ref) {
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  const std::optional<Profile> me = co_await loadedProfile(ref);
  if (!me) co_return QList<PlannedShift>{};
  co_return co_await repo.myUpcoming(me->orgId(), me->id());
}

QCoro::Task<int> readMissedToday(pobi::Ref& ref) {
  const QString zone = viewerZone(ref);
  // The clock gives milliseconds and the instant takes microseconds, hence the factor 1000. The
  // day is taken in the viewer's zone, since near midnight the UTC date can be a different one.
  const QDate today = orgLocal(pobi::Instant::fromEpochMicros(ref.clock().nowMs() * 1000), zone).date();
  // Qt numbers Monday 1 to Sunday 7, so a Thursday goes back 1 - 4 = -3 days, a Sunday -6 and a
  // Monday 0. Using Monday as the key shares the cache entry of that week.
  const QDate monday = today.addDays(1 - today.dayOfWeek());
  const QList<PlannedShift> week = co_await ref.future(weekScheduleProvider(monday));
  co_return int(std::count_if(week.begin(), week.end(), [&](const PlannedShift& s) {
    // The list holds the whole week, so the day is compared as well; the same zone must serve both
    // sides of the comparison.
    return s.missedAt && s.dayIn(zone) == today;
  }));
}

namespace scheduling_providers {

// The families are passed without a key, so the call is not tied to one week or day.
// weekDraftCountProvider needs no entry because it watches weekScheduleProvider.
void invalidateSchedulingCaches(pobi::ProviderContainer& c) {
  c.invalidate(openSwapsProvider);
  c.invalidate(myUnavailabilityProvider);
  c.invalidate(weekUnavailabilityProvider);
  c.invalidate(pendingTimeOffProvider);
  c.invalidate(decidedTimeOffProvider);
  c.invalidate(missedTodayProvider);
  c.invalidate(myScheduleProvider);
  c.invalidate(openShiftsProvider);
  c.invalidate(weekScheduleProvider);
  c.invalidate(dailyNoteProvider);
}

void invalidateScheduling(const QObject* element) {
  // A null view is accepted and does nothing. Of the exceptions, StateError alone is swallowed;
  // others reach the caller.
  if (!element) return;
  try {
    invalidateSchedulingCaches(ProvidersOf::providers(element));
  } catch (const pobi::StateError&) {
    // The view has left its scope.
  }
}

}  // namespace scheduling_providers

namespace {

// A nudge of a missed clock-in changes what the schedule shows.
const bool kSchedulingLive = LiveInvalidations::instance().add(QStringLiteral("invalidateSchedulingCaches"),
                                                               scheduling_providers::invalidateSchedulingCaches);
// Registers the provider itself next to the named function above. The header defines it as an
// inline variable ahead of this line, so it is constructed before it is passed here.
const bool kWeekWritten = LiveInvalidations::instance().add(weekScheduleProvider);

// One member's schedule is not the next one's.
const bool kSchedulingReset = OrgScopedCaches::instance().add(
    OrgCacheStep::scheduling, QStringLiteral("scheduling"), [](pobi::ProviderContainer& c) {
      c.invalidate(myScheduleProvider);
      c.invalidate(missedTodayProvider);
      c.invalidate(openShiftsProvider);
      c.invalidate(myUnavailabilityProvider);
      c.invalidate(pendingTimeOffProvider);
      c.invalidate(decidedTimeOffProvider);
      c.invalidate(openSwapsProvider);
      c.invalidate(weekScheduleProvider);
    });

}  // namespace

}  // namespace app
