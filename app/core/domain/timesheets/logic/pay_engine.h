#pragma once
// Pay of one stretch of days under one set of terms, for the two bases that need more than a rate
// times a quantity: per day (short and long days may cost or earn extra) and salary (spread over
// the worker's pay periods by calendar days).

#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/domain/timesheets/logic/pay_cadence.h"
#include "app/core/domain/timesheets/logic/pay_terms.h"

#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace app {

enum class PayDayKind { planned, unplanned, missed };

struct PayDay {
  QDate date;
  PayDayKind kind = PayDayKind::unplanned;
  qint64 dayRatePence = 0;  // 0 on a missed day
  int expectedMinutes = 0;
  int workedMinutes = 0;
  bool operator==(const PayDay&) const = default;
};

struct PayResult {
  std::optional<qint64> grossPence;  // none: the pay cannot be worked out
  QList<PayDay> days;
  int daysWorked = 0;
  int daysPlanned = 0;
  int daysUnplanned = 0;
  int daysMissed = 0;
  int underMinutes = 0;
  int overMinutes = 0;
  int netMinutes = 0;
  qint64 underPence = 0;
  qint64 overPence = 0;
  std::optional<int> periodDays;  // salary only
  std::optional<int> rangeDays;   // salary only
  // How the pay was reached; stored with an approved period.
  QJsonObject breakdown;

  [[nodiscard]] std::optional<PayDay> dayFor(const QDate& date) const;
};

// The calendar date of the moment on the zone's clock.
[[nodiscard]] QDate dateIn(const pobi::Instant& moment, const QString& zone);
// Worked minutes of a shift; a running one counts up to `now`.
[[nodiscard]] qint64 shiftMinutes(const Shift& shift, const pobi::Instant& now);

// A shift belongs wholly to the day it began on; a running one counts up to `now`.
[[nodiscard]] PayResult computePerDay(const QDate& start, const QDate& end, const QList<Shift>& shifts,
                                      const QList<PlannedShift>& planned, const PayTerms& terms, const QString& zone,
                                      const pobi::Instant& now = pobi::Instant::now());
// Each period is rounded on its own, so whole periods earn exactly the salary each.
[[nodiscard]] PayResult computeSalary(const PayCadence& cadence, const QDate& start, const QDate& end,
                                      const PayTerms& terms);

}  // namespace app
