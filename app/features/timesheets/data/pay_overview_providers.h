#pragma once
// What is still to be approved, and from which day: per worker and for the whole organisation in one
// read, for the admin workers screen and the worker's timesheet.

#include "app/core/auth/profile.h"
#include "app/features/timesheets/data/pay_records.h"
#include "app/features/timesheets/logic/pay_cadence.h"

#include "platform/state/provider.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace app {

struct WorkerPayOverview {
  PayCadence cadence{PayCycle::weeks, 1, QDate()};
  std::optional<QDate> paidThrough;  // end of the latest locked period
  QList<DateRange> pending;          // newest first
  std::optional<WorkerPayBalance> balance;
};

struct OrgPayOverview {
  QHash<QString, WorkerPayOverview> workers;  // active members only
};

// No search for unapproved work looks further back than this.
inline constexpr int kPayLookBackDays = 730;

// The first day from which a member's work is searched: the join day, never more than the look-back.
[[nodiscard]] QDate payJoinDateOf(const std::optional<Profile>& member, const QDate& today);
// The last day of the latest locked period, none without one.
[[nodiscard]] std::optional<QDate> paidThroughOf(const QList<PayPeriod>& periods);
// Where unapproved pay starts counting: the day after the paid-through date, else the running
// period's first day; never before the look-back.
[[nodiscard]] QDate unapprovedFromOf(const std::optional<QDate>& paidThrough, const PayCadence& cadence,
                                     const QDate& today);

// Periods newest by end date first, as the organisation's read gives them; roster in name order.
[[nodiscard]] OrgPayOverview buildOrgPayOverview(const QList<Profile>& roster, const QList<PayPeriod>& periods,
                                                 const QHash<QString, WorkerPayBalance>& balances,
                                                 const QHash<QString, QSet<QDate>>& workDays, const QDate& today,
                                                 int weekStart);

QCoro::Task<OrgPayOverview> readOrgPayOverview(pobi::Ref& ref);
QCoro::Task<std::optional<QDate>> readPaidThrough(pobi::Ref& ref, const QString& workerId);
QCoro::Task<QList<DateRange>> readPendingRanges(pobi::Ref& ref, const QString& workerId);

// Every active worker's cadence, paid-through date, pending ranges and balance, in four reads.
inline const pobi::FutureProvider<OrgPayOverview> orgPayOverviewProvider{QStringLiteral("orgPayOverviewProvider"),
                                                                         readOrgPayOverview};
inline const pobi::FutureProviderFamily<std::optional<QDate>, QString> paidThroughProvider{
    QStringLiteral("paidThroughProvider"), readPaidThrough};
// A worker's past periods that hold work and are not approved, newest first.
inline const pobi::FutureProviderFamily<QList<DateRange>, QString> pendingRangesProvider{
    QStringLiteral("pendingRangesProvider"), readPendingRanges};

// Reloads the providers above together; the live feed's pay tables and the session reset call it.
void invalidatePayOverviewIn(pobi::ProviderContainer& container);

}  // namespace app
