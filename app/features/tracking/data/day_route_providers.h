#pragma once
// The recorded routes of a day as the maps read them: the signed-in worker's own, and every visible
// worker's, with or without their pings; the retention of pings and the pings past it.
#include "app/core/domain/tracking/data/ping_repository.h"
#include "app/features/tracking/data/day_route.h"
#include "app/features/tracking/data/ping_accumulator.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// One worker's day.
struct WorkerDayKey {
  QDate day;
  QString workerId;
  bool operator==(const WorkerDayKey&) const = default;
};
inline size_t qHash(const WorkerDayKey& key, size_t seed = 0) noexcept {
  return qHashMulti(seed, key.day, key.workerId);
}

// The pings past retention that the caller may read; only their number is kept.
struct ExpiredPings {
  qsizetype count = 0;
  bool operator==(const ExpiredPings&) const = default;
};

inline constexpr int kDefaultPingRetentionDays = 90;

QCoro::Task<int> loadPingRetentionDays(pobi::Ref& ref);
QCoro::Task<ExpiredPings> loadExpiredPings(pobi::Ref& ref);
std::shared_ptr<PingAccumulator> makeDayPings(pobi::Ref& ref, const QDate& day);
QCoro::Task<std::optional<WorkerDayRoute>> loadMyDayRoute(pobi::Ref& ref, const QDate& day);
QCoro::Task<QList<WorkerDayRoute>> loadDayRoutesBare(pobi::Ref& ref, const QDate& day);
QCoro::Task<QList<WorkerDayRoute>> loadDayRoutes(pobi::Ref& ref, const QDate& day);
QCoro::Task<std::optional<WorkerDayRoute>> loadWorkerDayRoute(pobi::Ref& ref, const WorkerDayKey& key);

// The organisation's retention, 90 days when it set none.
inline const pobi::FutureProvider<int> pingRetentionDaysProvider{QStringLiteral("pingRetentionDaysProvider"),
                                                                 loadPingRetentionDays};
inline const pobi::FutureProvider<ExpiredPings> expiredPingsProvider{
    QStringLiteral("expiredPingsProvider"), loadExpiredPings, pobi::Lifetime::autoDispose};

// The day's ping accumulator; lives while a day's routes watch it.
inline const pobi::ProviderFamily<std::shared_ptr<PingAccumulator>, QDate> dayPingsProvider{
    QStringLiteral("dayPingsProvider"), makeDayPings, pobi::Lifetime::autoDispose};

// The signed-in worker's shifts of that organisation day with their pings; none without shifts.
inline const pobi::FutureProviderFamily<std::optional<WorkerDayRoute>, QDate> myDayRouteProvider{
    QStringLiteral("myDayRouteProvider"), loadMyDayRoute, pobi::Lifetime::autoDispose};
// One route per worker the viewer may see, in order of each worker's first clock-in; no pings.
inline const pobi::FutureProviderFamily<QList<WorkerDayRoute>, QDate> dayRoutesBareProvider{
    QStringLiteral("dayRoutesBareProvider"), loadDayRoutesBare, pobi::Lifetime::autoDispose};
// The same routes with their pings, read through the day's accumulator.
inline const pobi::FutureProviderFamily<QList<WorkerDayRoute>, QDate> dayRoutesProvider{
    QStringLiteral("dayRoutes"), loadDayRoutes, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<std::optional<WorkerDayRoute>, WorkerDayKey> workerDayRouteProvider{
    QStringLiteral("workerDayRouteProvider"), loadWorkerDayRoute, pobi::Lifetime::autoDispose};

// Of the shifts' workers, those the viewer may see; none when the backend could not say.
[[nodiscard]] QCoro::Task<std::optional<QSet<QString>>> visiblePeopleOf(std::shared_ptr<PingRepository> repository,
                                                                       QList<Shift> shifts);

// One route per worker, in order of each worker's first shift; named from the members, else "Worker".
[[nodiscard]] QList<WorkerDayRoute> groupRoutes(const QList<Shift>& shifts, const std::optional<QSet<QString>>& visible,
                                                const QHash<QString, QString>& names);

}  // namespace app
