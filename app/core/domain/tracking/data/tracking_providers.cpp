/*
 * Builds the ping repository and the recorder, reads the two tracking settings, and matches the
 * recorder to the running shift. keepTrackingInStep listens to the shift and, for each settled
 * answer, calls ensureTrackingForActiveShift, which does not use that answer but reads the
 * profile, shift and interval from the container itself. That function waits several times, so it
 * checks after each read that the container is still there before touching it again.
 */
#include "app/core/domain/tracking/data/tracking_providers.h"

#include "app/core/data/held_container.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/domain/timeclock/data/punch_queue.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/recorder_session.h"
#include "app/core/orgs/org_settings.h"

namespace app {

namespace {

// The constant exists for its initialiser, which registers the callback before main runs. Both
// values come from the organisation's settings, so they have to be dropped together when the
// organisation's caches are reset.
const bool kTrackingReset = OrgScopedCaches::instance().add(
    OrgCacheStep::locationTracking, QStringLiteral("knownPingRetentionDaysProvider"),
    [](pobi::ProviderContainer& c) {
      c.invalidate(knownPingRetentionDaysProvider);
      c.invalidate(pingIntervalProvider);
    });

}  // namespace

QCoro::Task<std::optional<int>> loadKnownPingRetentionDays(pobi::Ref& ref) {
  const std::optional<OrgSettings> settings = co_await orgSettingsIfAny(ref);
  // Zero and negative values count as not set: 0 gives none, 30 gives 30.
  if (!settings || settings->pingRetentionDays() < 1) co_return std::nullopt;
  co_return settings->pingRetentionDays();
}

}  // namespace app

namespace app {

std::shared_ptr<PingRepository> makePingRepository(pobi::Ref& ref) {
  return std::make_shared<PingRepository>(ref.watch(supabaseClientProvider), *ref.watch(sharedPreferencesProvider),
                                          queueOwnerOf(ref));
}

std::shared_ptr<TrackingService> makeTrackingService(pobi::Ref& ref) {
  auto service = std::make_shared<TrackingService>(ref.watch(pingRepositoryProvider));
  // The dispose callback holds the service weakly, so the callback itself does not keep it alive;
  // if it is already gone there is nothing to stop.
  std::weak_ptr<TrackingService> weak = service;
  ref.onDispose([weak] {
    if (auto s = weak.lock()) s->stop();
  });
  return service;
}

QCoro::Task<int> loadPingInterval(pobi::Ref& ref) {
  const std::optional<OrgSettings> settings = co_await orgSettingsIfAny(ref);
  if (!settings || settings->pingIntervalMinutes() < 1) co_return TrackingService::kDefaultIntervalMinutes;
  co_return settings->pingIntervalMinutes();
}

QCoro::Task<void> ensureTrackingForActiveShift(pobi::ProviderContainer& container) {
  // Callers do not wait for it: the session may end while it reads, and its container with it.
  const HeldContainer held(container);
  try {
    const std::shared_ptr<TrackingService> service = container.read(trackingServiceProvider);
    const pobi::AsyncValue<ProfileValue> loaded = container.read(profileProvider);
    const ProfileValue* profile = loaded.valueOrNull();
    // Two things can be absent: a loaded value at all, or a profile inside it. Either way the
    // recorder is left as it is.
    if (!profile || !*profile) co_return;
    const QString orgId = (*profile)->orgId();
    const QString me = (*profile)->id();
    std::weak_ptr<TrackingService> weak = service;
    auto reading = container.future(activeShiftProvider);
    const std::optional<Shift> shift = co_await std::move(reading);
    if (!held.get()) co_return;
    if (container.read(activeShiftSourceProvider)->fromDevice) co_return;
    // Readings are recorded under the shift's id, so a provisional id must not start a run.
    // Returning here also leaves a running recorder alone.
    if (shift && shift->id().startsWith(QLatin1String(kProvisionalPrefix))) co_return;
    auto recorder = weak.lock();
    if (!recorder) co_return;
    // All four conditions must hold to record. No shift, an ended one, a pause or skipped location
    // falls through to the stop at the end.
    if (shift && shift->isActive() && !shift->isPaused() && !shift->locationSkipped()) {
      auto asking = recorder->isRecordingShift(shift->id());
      const bool recording = co_await std::move(asking);
      if (!held.get()) co_return;
      // Calling start() again would take an extra reading and restart the timer, so a shift
      // already being recorded only gets its session passed on.
      if (recording) {
        auto syncing = syncTrackingSession(container.read(supabaseClientProvider));
        co_await std::move(syncing);
        co_return;
      }
      // The default stands if the settings read throws. The inner catch keeps that failure from
      // reaching the outer one, which would leave the shift unrecorded.
      int interval = TrackingService::kDefaultIntervalMinutes;
      try {
        auto intervalRead = container.future(pingIntervalProvider);
        interval = co_await std::move(intervalRead);
      } catch (...) {
      }
      if (!held.get()) co_return;
      recorder = weak.lock();
      if (!recorder) co_return;
      // A recorder still busy with another shift needs no stop here, because start() ends the old
      // run when the shift id differs.
      auto starting = recorder->start(interval, orgId, shift->id(), me);
      co_await std::move(starting);
      co_return;
    }
    if (recorder->isRecording()) recorder->stop();
  } catch (...) {
    // Its callers do not wait for it; the next shell open or resume tries again.
  }
}

pobi::Subscription keepTrackingInStep(pobi::ProviderContainer& container) {
  // The listener keeps only the container's address, so the subscription must not be used beyond
  // the container's life.
  pobi::ProviderContainer* c = &container;
  auto follow = [c](const pobi::AsyncValue<std::optional<Shift>>& next) {
    // A loading answer is followed by its result; only settled ones move the recorder.
    if (next.isLoading()) return;
    (void)ensureTrackingForActiveShift(*c);
  };
  return container.listen(activeShiftProvider, follow, true);
}

}  // namespace app
