#pragma once
// The days of a range that no locked pay period covers, and their pay: what is "not approved yet".

#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/core/domain/timesheets/logic/pay_cadence.h"

#include <QDate>
#include <QList>

#include <functional>
#include <optional>

namespace app {

struct NotApprovedPay {
  std::optional<qint64> pence;  // none: cannot be worked out
  QList<DateRange> runs;        // in date order
  bool operator==(const NotApprovedPay&) const = default;
};

// The pay of an inclusive sub-range, none when it cannot be worked out.
using RangePay = std::function<std::optional<qint64>(const QDate& start, const QDate& end)>;

// The last day an approval of a range takes: its own last day, or today while the range runs on past
// it: the range the approve sheet takes.
[[nodiscard]] QDate approvableEnd(const QDate& end, const QDate& today);

// Maximal runs of days no locked period covers; unlocked periods cover nothing.
[[nodiscard]] QList<DateRange> uncoveredRuns(const QDate& from, const QDate& to, const QList<PayPeriod>& periods);
// The runs' pay added up, with the adjustments dated inside a run applied over the sum. Adjustments of
// covered days belong to their approved periods and are left out.
[[nodiscard]] NotApprovedPay notApprovedSplit(const QDate& start, const QDate& end, const QList<PayPeriod>& periods,
                                              const RangePay& pay, const QList<PayAdjustment>& adjustments = {});

}  // namespace app
