/*
 * Flattens the draft into the named parameters of one call. Amounts pass from pence through
 * penceToDecimalString, and a value that was not entered goes as an explicit null, so every key is
 * present in each call.
 */
#include "app/core/domain/people/data/pay_terms_draft.h"

#include "app/core/money/money.h"
#include "app/core/time/day_key.h"

#include <QJsonValue>

namespace app {

namespace {

QJsonValue decimal(const std::optional<qint64>& pence) {
  return pence ? QJsonValue(penceToDecimalString(*pence)) : QJsonValue();
}

}  // namespace

// The blank flags win over the amounts: with underRateBlank true, an underRate of 500 is still
// sent as null. That flag and overRateBlank start out true, so whoever sets one of these rates
// must clear its flag too.
QJsonObject PayTermsDraft::rpcArgs(const QString& memberId) const {
  return QJsonObject{
      {QStringLiteral("p_user_id"), memberId},
      {QStringLiteral("p_effective_from"), dayKey(effectiveFrom)},
      {QStringLiteral("p_basis"), payBasisToDb(basis)},
      {QStringLiteral("p_hourly_rate"), hourlyRateBlank ? QJsonValue() : decimal(hourlyRate)},
      {QStringLiteral("p_day_rate"), decimal(dayRate)},
      {QStringLiteral("p_day_standard_minutes"), dayStandardMinutes ? QJsonValue(*dayStandardMinutes) : QJsonValue()},
      {QStringLiteral("p_under_policy"), underPolicy == UnderPolicy::deduct ? QStringLiteral("deduct") : QStringLiteral("ignore")},
      {QStringLiteral("p_under_rate"), underRateBlank ? QJsonValue() : decimal(underRate)},
      {QStringLiteral("p_over_policy"), overPolicy == OverPolicy::pay ? QStringLiteral("pay") : QStringLiteral("ignore")},
      {QStringLiteral("p_over_rate"), overRateBlank ? QJsonValue() : decimal(overRate)},
      {QStringLiteral("p_net_over_under"), netOverUnder},
      {QStringLiteral("p_salary"), decimal(salary)},
      {QStringLiteral("p_cycle_type"), cycleType},
      {QStringLiteral("p_cycle_n"), cycleN},
      {QStringLiteral("p_cycle_anchor"), dayKey(cycleAnchor)},
      {QStringLiteral("p_reason"), reason ? QJsonValue(*reason) : QJsonValue()},
  };
}

}  // namespace app
