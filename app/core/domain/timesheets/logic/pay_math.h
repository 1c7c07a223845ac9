#pragma once
// The money and time rules every pay computation and pay screen shares. Money is integer pence and
// every division rounds half away from zero; nothing here uses a floating type.

#include "app/core/domain/timesheets/data/pay_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace app {

struct PerFlatPay {
  int flats = 0;     // finished flats counted
  qint64 pence = 0;  // money of the priced ones
  int unpriced = 0;  // flats whose type has no price
  bool operator==(const PerFlatPay&) const = default;
};

struct AdjustedPay {
  qint64 bonusesPence = 0;
  qint64 deductionsPence = 0;
  qint64 netPence = 0;
  bool operator==(const AdjustedPay&) const = default;
};

// Finished flats by type id; flats without a type are counted under none.
using FlatCounts = std::map<std::optional<QString>, int>;

// 0 without a positive rate or positive minutes.
[[nodiscard]] qint64 payPence(qint64 minutes, std::optional<qint64> hourlyRate);
// A worker's own rate for a type beats the type's price; a flat without a type is never priced.
[[nodiscard]] PerFlatPay perFlatPayPence(const FlatCounts& counts, const QHash<QString, qint64>& prices,
                                         const std::optional<QHash<QString, qint64>>& ownRates);
// The worth of one adjustment against `base`, whatever its direction.
[[nodiscard]] qint64 adjustmentPence(const PayAdjustment& adjustment, qint64 base);
// Percentages are all taken of the gross, never compounded; the net never goes below 0.
[[nodiscard]] AdjustedPay applyAdjustments(const QList<PayAdjustment>& adjustments, qint64 gross);
// "7h 30m"; negative is 0.
[[nodiscard]] QString formatMinutes(qint64 minutes);
// "07:30", "123:05"; negative is 0.
[[nodiscard]] QString formatMinutesClock(qint64 minutes);
// The money of short or extra minutes of per-day pay: at the hourly rate when there is one, else the
// day rate pro rata over the standard day, else nothing.
[[nodiscard]] qint64 minutesMoney(std::optional<qint64> hourlyRate, qint64 dayRate, qint64 minutes,
                                  std::optional<int> standardMinutes);

}  // namespace app
