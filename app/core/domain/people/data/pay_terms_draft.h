#pragma once
// One member's pay terms as an admin entered them, ready for the server: every amount in pence.
#include "app/core/auth/profile.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace app {

struct PayTermsDraft {
  PayBasis basis = PayBasis::hourly;
  std::optional<qint64> hourlyRate;
  bool hourlyRateBlank = false;  // per hour with the rate left empty
  std::optional<qint64> dayRate;
  std::optional<int> dayStandardMinutes;
  UnderPolicy underPolicy = UnderPolicy::ignore;
  std::optional<qint64> underRate;
  bool underRateBlank = true;
  OverPolicy overPolicy = OverPolicy::ignore;
  std::optional<qint64> overRate;
  bool overRateBlank = true;
  bool netOverUnder = false;
  std::optional<qint64> salary;
  QString cycleType = QStringLiteral("weeks");
  int cycleN = 1;
  QDate cycleAnchor;
  QDate effectiveFrom;
  std::optional<QString> reason;

  bool operator==(const PayTermsDraft&) const = default;

  // The arguments of "set_pay_terms_v2" for the member.
  [[nodiscard]] QJsonObject rpcArgs(const QString& memberId) const;
};

}  // namespace app
