#pragma once
// The organisation's per-member totals of a range: minutes, days or flats, pay and what is not
// approved yet, with totals for everyone.

#include "app/core/auth/profile.h"
#include "app/core/domain/timesheets/logic/pay_segments.h"

#include <QHash>

namespace app {

struct WorkerPeriodTotal {
  Profile profile;
  qint64 minutes = 0;
  std::optional<int> daysWorked;  // per-day pay only
  std::optional<int> flats;       // per-flat pay only
  std::optional<qint64> unapprovedPence;
  std::optional<qint64> payPence;  // none: cannot be worked out
};

struct OrgPeriodSummary {
  qint64 totalUnapprovedPence = 0;
  QList<WorkerPeriodTotal> rows;  // most minutes first, then by name
  qint64 totalMinutes = 0;
  qint64 totalPayPence = 0;
  // Rows with something to pay for whose pay cannot be worked out.
  int unknownPayCount = 0;
};

// Active members, and inactive ones who clocked in the range, in the roster's order.
[[nodiscard]] QList<Profile> workersForSummary(const QList<Profile>& roster, const QList<Shift>& shifts);

// The maps are keyed by member id; `pay` has an entry for every worker. Members with shifts who are not
// among the workers (they left the roster) get a row of their own, without pay.
[[nodiscard]] OrgPeriodSummary buildOrgPeriodSummary(const QHash<QString, PayPeriod>& approved,
                                                     const QHash<QString, std::optional<qint64>>& unapproved,
                                                     const QHash<QString, WorkerPay>& pay, const QList<Shift>& shifts,
                                                     const QList<Profile>& workers,
                                                     const pobi::Instant& now = pobi::Instant::now());

}  // namespace app
