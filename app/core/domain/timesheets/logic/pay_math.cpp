/*
 * Turns minutes, flat counts and percentages into whole pence, and minutes into text. The
 * functions share no state, and amounts are multiplied before the single division so that each is
 * rounded once.
 */
#include "app/core/domain/timesheets/logic/pay_math.h"

#include "app/core/money/money.h"

#include <algorithm>

namespace app {

qint64 payPence(qint64 minutes, std::optional<qint64> hourlyRate) {
  if (!hourlyRate || *hourlyRate <= 0 || minutes <= 0) return 0;
  // 50 minutes at 1250 pence an hour is 62500 / 60, rounded to 1042.
  return divRoundHalfUp(minutes * *hourlyRate, 60);
}

PerFlatPay perFlatPayPence(const FlatCounts& counts, const QHash<QString, qint64>& prices,
                           const std::optional<QHash<QString, qint64>>& ownRates) {
  PerFlatPay out;
  for (const auto& [typeId, count] : counts) {
    out.flats += count;
    std::optional<qint64> price;
    if (typeId) {
      // Presence decides, not the amount: an own rate of 0 still beats the type's price and counts
      // as priced.
      if (ownRates && ownRates->contains(*typeId)) price = ownRates->value(*typeId);
      else if (prices.contains(*typeId)) price = prices.value(*typeId);
    }
    if (price) out.pence += *price * count;
    else out.unpriced += count;
  }
  return out;
}

qint64 adjustmentPence(const PayAdjustment& a, qint64 base) {
  // The divisor makes percent a count of hundredths of a percent: 250 is 2.5%, which on 80000
  // pence is 2000.
  if (a.kind == AdjustmentKind::percent) return divRoundHalfUp(base * a.percent.value_or(0), 10000);
  return a.amount.value_or(0);
}

AdjustedPay applyAdjustments(const QList<PayAdjustment>& adjustments, qint64 gross) {
  AdjustedPay out;
  for (const PayAdjustment& a : adjustments) {
    const qint64 worth = adjustmentPence(a, gross);
    if (a.direction == AdjustmentDirection::bonus) out.bonusesPence += worth;
    else out.deductionsPence += worth;
  }
  // Only the net is floored; the totals stay whole. A gross of 1000 with deductions of 1500 gives
  // net 0 and still reports 1500.
  out.netPence = std::max<qint64>(0, gross + out.bonusesPence - out.deductionsPence);
  return out;
}

QString formatMinutes(qint64 minutes) {
  const qint64 m = std::max<qint64>(0, minutes);
  return QStringLiteral("%1h %2m").arg(m / 60).arg(m % 60);
}

QString formatMinutesClock(qint64 minutes) {
  const qint64 m = std::max<qint64>(0, minutes);
  return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

qint64 minutesMoney(std::optional<qint64> hourlyRate, qint64 dayRate, qint64 minutes,
                    std::optional<int> standardMinutes) {
  if (minutes <= 0) return 0;
  // An hourly rate of 0 is still a rate, so it yields 0 and does not fall through to the day rate.
  if (hourlyRate) return divRoundHalfUp(minutes * *hourlyRate, 60);
  // 30 minutes against a day rate of 12000 pence and a standard day of 480 minutes come to 750
  // pence.
  if (standardMinutes && *standardMinutes > 0) return divRoundHalfUp(dayRate * minutes, *standardMinutes);
  return 0;
}

}  // namespace app
