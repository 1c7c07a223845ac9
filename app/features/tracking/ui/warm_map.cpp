/*
 * Keeps two day-route subscriptions open for the current organisation day. The constructor waits
 * for the host to settle, start() then listens to the day, and each day that has a value goes to
 * hold(), which swaps both subscriptions.
 */
#include "app/features/tracking/ui/warm_map.h"

#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/ui/behaviour/first_frame.h"
#include "app/features/tracking/data/day_route_providers.h"

#include <QPointer>
#include <QWidget>

namespace app {

WarmMap::WarmMap(QWidget* host, pobi::ProviderContainer& providers) : QObject(host), host_(host), providers_(providers) {
  setObjectName(QStringLiteral("warm-map"));
  // The callbacks can fire after the host has deleted this object, hence the guarded pointer.
  QPointer<WarmMap> self = this;
  afterOpenSettles(
      host, [self] { return !self.isNull(); },
      [self] {
        if (self) self->start();
      });
}

void WarmMap::start() {
  QPointer<WarmMap> self = this;
  today_ = providers_.listen(
      orgTodayProvider,
      [self] {
        if (!self) return;
        const auto today = self->providers_.read(orgTodayProvider);
        if (today.hasValue()) self->hold(today.value());
      },
      true);
}

void WarmMap::hold(QDate day) {
  // A repeated notice of the same day must not close and reopen both.
  if (held_ == day) return;
  bare_.close();
  full_.close();
  held_ = day;
  // Listening keeps both loaded; nothing here reacts to them.
  bare_ = providers_.listen(dayRoutesBareProvider(day), [] {});
  full_ = providers_.listen(dayRoutesProvider(day), [] {});
}

}  // namespace app
