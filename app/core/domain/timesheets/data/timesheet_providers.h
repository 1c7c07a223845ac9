#pragma once
// What the pay screens watch: the pay terms of the organisation; one worker's pay periods, cadence, payments and balances; a worker's timesheet of a range and the
// organisation's totals of a range. Everything in `payProviders` is invalidated together after a pay
// write, by the live feed and by the session reset.

#include "app/core/auth/profile.h"
#include "app/core/domain/timesheets/data/timesheet_repository.h"
#include "app/core/domain/timesheets/logic/org_period_summary.h"
#include "app/core/domain/timesheets/logic/timesheet_builder.h"

#include "platform/state/provider.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

#include <optional>
#include <utility>

class QObject;

namespace app {

[[nodiscard]] size_t qHash(const DateRange& range, size_t seed = 0);

// One worker's range, both days inclusive.
struct TimesheetQuery {
  QString workerId;
  QDate start;
  QDate end;
  bool operator==(const TimesheetQuery&) const = default;
};
[[nodiscard]] size_t qHash(const TimesheetQuery& query, size_t seed = 0);

QCoro::Task<QHash<QString, PayTermsTimeline>> readOrgPayTerms(pobi::Ref& ref);
QCoro::Task<QList<PayPeriod>> readPayPeriods(pobi::Ref& ref, const QString& workerId);
QCoro::Task<PayCadence> readPayCadence(pobi::Ref& ref, const QString& workerId);
QCoro::Task<QList<PaySettlement>> readSettlements(pobi::Ref& ref, const QString& workerId);
QCoro::Task<std::optional<WorkerPayBalance>> readPayBalance(pobi::Ref& ref, const QString& workerId);
QCoro::Task<QList<PeriodBalance>> readPeriodBalances(pobi::Ref& ref, const DateRange& range);
QCoro::Task<QList<PeriodBalance>> readWorkerPeriodBalances(pobi::Ref& ref, const TimesheetQuery& query);
QCoro::Task<QList<QJsonObject>> readShiftRawAudit(pobi::Ref& ref, const QString& shiftId);
QCoro::Task<Timesheet> readTimesheet(pobi::Ref& ref, const TimesheetQuery& query);
QCoro::Task<OrgPeriodSummary> readOrgPeriodSummary(pobi::Ref& ref, const DateRange& range);

TimesheetRepository makeTimesheetRepository(pobi::Ref& ref);

inline const pobi::Provider<TimesheetRepository> timesheetRepositoryProvider{
    QStringLiteral("timesheetRepositoryProvider"), makeTimesheetRepository};
// Worker id to their dated terms; a worker without rows has no entry.
inline const pobi::FutureProvider<QHash<QString, PayTermsTimeline>> orgPayTermsProvider{
    QStringLiteral("orgPayTermsProvider"), readOrgPayTerms};
// The 26 latest by end date, newest first.
inline const pobi::FutureProviderFamily<QList<PayPeriod>, QString> payPeriodsProvider{
    QStringLiteral("payPeriodsProvider"), readPayPeriods};
inline const pobi::FutureProviderFamily<PayCadence, QString> payCadenceProvider{QStringLiteral("payCadenceProvider"),
                                                                                readPayCadence};
// The 100 latest payments, newest first.
inline const pobi::FutureProviderFamily<QList<PaySettlement>, QString> settlementsProvider{
    QStringLiteral("settlementsProvider"), readSettlements};
inline const pobi::FutureProviderFamily<std::optional<WorkerPayBalance>, QString> payBalanceProvider{
    QStringLiteral("payBalanceProvider"), readPayBalance};
// Every worker's periods touching the range.
inline const pobi::FutureProviderFamily<QList<PeriodBalance>, DateRange> periodBalancesProvider{
    QStringLiteral("periodBalancesProvider"), readPeriodBalances, pobi::Lifetime::autoDispose};
// The worker's periods lying wholly inside the range.
inline const pobi::FutureProviderFamily<QList<PeriodBalance>, TimesheetQuery> workerPeriodBalancesProvider{
    QStringLiteral("workerPeriodBalancesProvider"), readWorkerPeriodBalances, pobi::Lifetime::autoDispose};
// One shift's raw history rows, newest first, at most 200.
inline const pobi::FutureProviderFamily<QList<QJsonObject>, QString> shiftRawAuditProvider{
    QStringLiteral("shiftRawAuditProvider"), readShiftRawAudit, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<Timesheet, TimesheetQuery> timesheetProvider{
    QStringLiteral("timesheetProvider"), readTimesheet};
inline const pobi::FutureProviderFamily<OrgPeriodSummary, DateRange> orgPeriodSummaryProvider{
    QStringLiteral("orgPeriodSummaryProvider"), readOrgPeriodSummary};

namespace timesheet_providers {

// The first instant of the start day and of the day after the end day, in the zone. Throws
// UnknownTimeZone.
[[nodiscard]] std::pair<pobi::Instant, pobi::Instant> rangeToUtc(const QDate& start, const QDate& end,
                                                                 const QString& zone);

// The profile whose pay fields stand for the worker: the signed-in member's own, else the active member.
[[nodiscard]] std::optional<Profile> payProfileFor(const std::optional<QString>& currentUserId,
                                                   const std::optional<Profile>& ownProfile,
                                                   const QList<Profile>& members, const QString& workerId);
// The locked period ending last; of two ending the same day, the first listed.
[[nodiscard]] std::optional<PayPeriod> unlockablePeriod(const QList<PayPeriod>& periods);
[[nodiscard]] std::optional<PayPeriod> lockedPeriodCovering(const QList<PayPeriod>& periods, const QDate& date);

// Every pay provider, in one fixed order; families with every member.
void invalidatePayProviders(pobi::ProviderContainer& container);
// The same from a view; nothing once the view has left its scope.
void invalidateTimesheetsFrom(const QObject* view);
void invalidateOrgPeople(const QObject* view);

}  // namespace timesheet_providers

}  // namespace app
