#pragma once
// What the app forgets when the signed-in member changes: every organisation-scoped provider, in
// one fixed order, and the row cache.

#include "platform/state/provider.h"

#include <QString>

#include <functional>
#include <variant>

namespace app {

using Unit = std::monostate;

// Asks for a fresh provider container. Its own value does nothing; the app runner overrides it.
inline const pobi::Provider<std::function<void()>> restartSessionProvider{
    QStringLiteral("restartSessionProvider"), [](pobi::Ref&) { return std::function<void()>([] {}); }};

// The order in which organisation-scoped providers are reset. Each feature adds its own under the
// step it belongs to (OrgScopedCaches::add); several entries of one step run in the order added.
enum class OrgCacheStep {
  pointerTips = 1,
  openChat,
  chatSummaries,
  supportCodes,
  chatPinsAndOutbox,
  assistantConversations,
  chatUnreadCounts,
  timeClockShifts,
  orgCreation,
  timeClockZone,
  ratingStats,
  tasks,
  housekeepingDay,
  maintenancePhotos,
  avatarsFor,
  refreshGate,
  housekeepingSetup,
  dayList,
  maintenance,
  stockAndLostFound,
  orderRequests,
  avatars,
  stockLines,
  placeHistory,
  taskDetails,
  timesheetChanges,
  locationTracking,
  invites,
  timesheetsAndPay,
  people,
  homeFlats,
  mySchedule,
  homeCounts,
  scheduling,
  notifications,
  orgSettings,
  pride,
  needsYouHidden,
  prideHighlights,
  hiddenSenders,
  announcements,
};

class OrgScopedCaches {
 public:
  using Reset = std::function<void(pobi::ProviderContainer&)>;

  // The one list for the whole run.
  static OrgScopedCaches& instance();

  // Returns true so a feature can register from a namespace-scope initialiser.
  bool add(OrgCacheStep step, QString what, Reset reset);
  // Every reset, in step order; a reset that throws does not keep the others from running.
  void resetAll(pobi::ProviderContainer& container) const;
  [[nodiscard]] QStringList names() const;

 private:
  struct Entry {
    OrgCacheStep step;
    int seq;
    QString what;
    Reset reset;
  };
  std::vector<Entry> entries_;
};

// Invalidates every organisation-scoped provider, in one synchronous pass.
void resetOrgDataCaches(pobi::ProviderContainer& container);

// Kept alive by the app's root: on every change of the signed-in member id (not the first value)
// stops tracking, drops a parked notification tap, clears the share-in state when someone was
// signed in before, resets the organisation-scoped providers and clears the row cache.
Unit runSessionReset(pobi::Ref& ref);
inline const pobi::Provider<Unit> sessionResetProvider{QStringLiteral("sessionResetProvider"), runSessionReset};

}  // namespace app
