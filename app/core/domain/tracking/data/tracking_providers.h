#pragma once
// The route recorder and what its settings tell the rest of the app: how often it records and how
// long the organisation keeps a member's route.
#include "app/core/domain/tracking/data/ping_repository.h"
#include "app/core/domain/tracking/data/tracking_service.h"
#include "app/core/session/app_providers.h"
#include "platform/state/provider.h"

#include <QCoroTask>

#include <optional>

namespace app {

// "ping_retention_days" of the organisation's settings as it was set; none when it is missing or
// below one day.
QCoro::Task<std::optional<int>> loadKnownPingRetentionDays(pobi::Ref& ref);
inline const pobi::FutureProvider<std::optional<int>> knownPingRetentionDaysProvider{
    QStringLiteral("knownPingRetentionDaysProvider"), loadKnownPingRetentionDays};

// The signed-in member's pings, queued per member on this device.
[[nodiscard]] std::shared_ptr<PingRepository> makePingRepository(pobi::Ref& ref);
inline const pobi::Provider<std::shared_ptr<PingRepository>> pingRepositoryProvider{
    QStringLiteral("pingRepositoryProvider"), makePingRepository};

// The one recorder of the container; stopped when the container lets it go.
[[nodiscard]] std::shared_ptr<TrackingService> makeTrackingService(pobi::Ref& ref);
inline const pobi::Provider<std::shared_ptr<TrackingService>> trackingServiceProvider{
    QStringLiteral("trackingServiceProvider"), makeTrackingService};

// "ping_interval_minutes" of the organisation's settings; 3 when missing or below one minute.
QCoro::Task<int> loadPingInterval(pobi::Ref& ref);
inline const pobi::FutureProvider<int> pingIntervalProvider{QStringLiteral("pingIntervalProvider"),
                                                            loadPingInterval};

// Starts, keeps or stops the recorder for the signed-in worker's running shift. An answer from the
// device copy, a clock-in still queued, or any failed read changes nothing. Never fails.
QCoro::Task<void> ensureTrackingForActiveShift(pobi::ProviderContainer& container);

// Keeps the recorder in step with the running shift while the subscription lives: now, and at every
// new answer of the running shift (a clock-in, a pause, a clock-out). The shells hold it.
[[nodiscard]] pobi::Subscription keepTrackingInStep(pobi::ProviderContainer& container);

}  // namespace app
