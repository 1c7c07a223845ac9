#pragma once
// The organisation's live change feed: one realtime channel per signed-in organisation that hears
// the changes of the organisation's tables and, after a short debounce per table, runs what the
// owning features registered for it (LiveInvalidations), so their screens read again. It drops the
// echoes of the member's own actions, refills what a dropped channel may have missed, and joins
// again after an error, after an organisation change and after every return to the app.

#include "app/core/live/live_invalidations.h"
#include "platform/state/provider.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace app {

// One table the watchdog listens to, and the routines a change of it runs, in order.
struct LiveTable {
  QString table;
  QStringList routines;
};

// Every table, in the order of subscription and of the gap refill.
[[nodiscard]] const std::vector<LiveTable>& orgLiveTables();

inline constexpr qint64 kLiveQuietMs = 250;
inline constexpr qint64 kLiveMaxWaitMs = 1'000;
// Checklist ticks come in runs; their reloads are spaced wider.
inline constexpr qint64 kSlowLiveQuietMs = 3'000;
inline constexpr qint64 kSlowLiveMaxWaitMs = 10'000;
inline constexpr qint64 kLiveRejoinMs = 3'000;
// The refresh gate's key of the refill after a gap.
inline constexpr const char* kLiveGapKey = "live-gap";
// The burst that is no table: rounds gaining or losing flats.
inline constexpr const char* kRoundPlanBurst = "+round-plan";

// Heard on updates only, with the slow debounce.
[[nodiscard]] bool isSlowLiveTable(const QString& table);
// Heard without the organisation filter (they have no "org_id").
[[nodiscard]] bool isUnfilteredLiveTable(const QString& table);
// The table whose burst a change of this one pokes: "daily_assignments" goes with
// "assignment_flats"; every other table with itself.
[[nodiscard]] QString liveBurstOf(const QString& table);

// The member's own tick or issue coming back: "done" ticked by them, or "issue" raised by them.
[[nodiscard]] bool checklistEchoIsMine(const std::optional<QString>& memberId, const QJsonObject& row);
// A shift audit entry worth a repaint: made by the office, listing the fields it changed.
[[nodiscard]] bool shiftAuditRepaints(const QJsonObject& row);

// The core's routines of the table list, each made of the features' routines (see
// LiveInvalidations::composites).
void invalidateRosterIn(pobi::ProviderContainer& container);
void invalidateTimesheetsIn(pobi::ProviderContainer& container);
void invalidateRatingsIn(pobi::ProviderContainer& container);
void invalidateDraftRequestsIn(pobi::ProviderContainer& container);
void invalidateOrgNamesIn(pobi::ProviderContainer& container);

// Kept alive by the app's root for the session: while the member's profile names an organisation,
// its channel is joined.
std::monostate buildOrgLiveWatchdog(pobi::Ref& ref);
inline const pobi::Provider<std::monostate> orgLiveWatchdogProvider{QStringLiteral("orgLiveWatchdogProvider"),
                                                                    buildOrgLiveWatchdog};

}  // namespace app
