#pragma once
// What is still to be approved, and from which day: per worker and for the whole organisation in one
// read, for the admin workers screen and the worker's timesheet.

#include "app/core/auth/profile.h"
#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/core/domain/timesheets/logic/pay_cadence.h"
#include "app/core/domain/timesheets/logic/timesheet_builder.h"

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

// Pay not approved yet, from the first day that needs it up to today.
struct UnapprovedPay {
  QDate from;
  std::optional<qint64> pence;  // none: cannot be worked out
  QDate to;                     // always today
  bool operator==(const UnapprovedPay&) const = default;
};

// From the timesheet of `from`..today: nothing when it is one approved period, else what its days not
// covered by an approval make, counted from the first of them.
[[nodiscard]] UnapprovedPay unapprovedPayOf(const Timesheet& sheet, const QDate& from, const QDate& today);

QCoro::Task<OrgPayOverview> readOrgPayOverview(pobi::Ref& ref);
QCoro::Task<std::optional<QDate>> readPaidThrough(pobi::Ref& ref, const QString& workerId);
QCoro::Task<QList<DateRange>> readPendingRanges(pobi::Ref& ref, const QString& workerId);
QCoro::Task<UnapprovedPay> readUnapprovedPay(pobi::Ref& ref, const QString& workerId);

// Every active worker's cadence, paid-through date, pending ranges and balance, in four reads.
inline const pobi::FutureProvider<OrgPayOverview> orgPayOverviewProvider{QStringLiteral("orgPayOverviewProvider"),
                                                                         readOrgPayOverview};
inline const pobi::FutureProviderFamily<std::optional<QDate>, QString> paidThroughProvider{
    QStringLiteral("paidThroughProvider"), readPaidThrough};
// A worker's past periods that hold work and are not approved, newest first.
inline const pobi::FutureProviderFamily<QList<DateRange>, QString> pendingRangesProvider{
    QStringLiteral("pendingRangesProvider"), readPendingRanges};

inline const pobi::FutureProviderFamily<UnapprovedPay, QString> unapprovedPayProvider{
    QStringLiteral("unapprovedPayProvider"), readUnapprovedPay, pobi::Lifetime::autoDispose};

// Reloads the providers above together; the pay providers' routine calls it.
void invalidatePayOverviewIn(pobi::ProviderContainer& container);

}  // namespace app
