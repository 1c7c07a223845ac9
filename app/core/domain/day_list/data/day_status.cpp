/*
 * Converts statuses, arrival times, flags and whole rows between their typed form and the table's
 * JSON. dayStatusName is the single source of the status texts, and reading a status searches
 * those same names. Parsing separates three cases: an absent value becomes none or false, a value
 * of the wrong JSON type throws, and text that isn't understood becomes none. tryFromJson combines
 * these helpers and decides whether a row is worth keeping.
 */
#include "app/core/domain/day_list/data/day_status.h"

#include <QStringList>

#include <array>

namespace app {

namespace {

// dayStatusFromWire searches this list alone, so a new status has to be added here as well as in
// dayStatusName, or it can be written but not read back.
constexpr std::array kAll{DayStatus::turnover, DayStatus::checkin, DayStatus::checkout,
                          DayStatus::empty,    DayStatus::staying, DayStatus::service};

// The column name goes into the error text, so a thrown message tells which field was mistyped.
std::optional<QString> textOrNull(const QJsonObject& row, const char* column) {
  const QJsonValue v = row.value(QLatin1String(column));
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isString()) throw DayStatusFormatError(std::string("flat_day_status.") + column + " is not text");
  return v.toString();
}

bool flagOf(const QJsonObject& row, const char* column) {
  const QJsonValue v = row.value(QLatin1String(column));
  if (v.isNull() || v.isUndefined()) return false;
  if (!v.isBool()) throw DayStatusFormatError(std::string("flat_day_status.") + column + " is not a bool");
  return v.toBool();
}

}  // namespace

QString dayStatusName(DayStatus status) {
  switch (status) {
    case DayStatus::turnover: return QStringLiteral("turnover");
    case DayStatus::checkin: return QStringLiteral("checkin");
    case DayStatus::checkout: return QStringLiteral("checkout");
    case DayStatus::empty: return QStringLiteral("empty");
    case DayStatus::staying: return QStringLiteral("staying");
    case DayStatus::service: return QStringLiteral("service");
  }
  // Reached only by a value outside the cases above; the switch has no default, which lets
  // compilers warn about an unhandled status.
  return QStringLiteral("turnover");
}

QString toString(DayStatus status) { return QStringLiteral("DayStatus.") + dayStatusName(status); }

// The match is exact, so "Checkin" gives none. Null text gives none as well; a caller that must
// tell the two apart has to look at the text itself.
std::optional<DayStatus> dayStatusFromWire(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  for (DayStatus status : kAll)
    if (dayStatusName(status) == *text) return status;
  return std::nullopt;
}

// An argument without a value keeps the current flag, while an explicit false turns it off.
DayFlags DayFlags::copyWith(std::optional<bool> deepCleaning_, std::optional<bool> maintenance_,
                            std::optional<bool> earlyCheckin_, std::optional<bool> lateCheckout_) const {
  return {deepCleaning_.value_or(deepCleaning), maintenance_.value_or(maintenance),
          earlyCheckin_.value_or(earlyCheckin), lateCheckout_.value_or(lateCheckout)};
}

// Flags that are off are left out instead of sent as false, which suits a call that only turns
// flags on. With just maintenance on, the result is {"maintenance_flag": true}.
QJsonObject DayFlags::toWire() const {
  QJsonObject out;
  if (deepCleaning) out.insert(QStringLiteral("deep_cleaning"), true);
  if (maintenance) out.insert(QStringLiteral("maintenance_flag"), true);
  if (earlyCheckin) out.insert(QStringLiteral("early_checkin"), true);
  if (lateCheckout) out.insert(QStringLiteral("late_checkout"), true);
  return out;
}

// Seconds are dropped, so 9:05:42 becomes "09:05:00".
QString etaToWire(const QTime& eta) {
  return QStringLiteral("%1:%2:00").arg(eta.hour(), 2, 10, QLatin1Char('0')).arg(eta.minute(), 2, 10, QLatin1Char('0'));
}

std::optional<QTime> etaFromWire(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QStringList parts = text->split(QLatin1Char(':'));
  // Anything after the minutes is ignored: "09:05:00" and "9:5" both give 9:05. "24:00", "9" and
  // empty text give none.
  if (parts.size() < 2) return std::nullopt;
  bool hourOk = false;
  bool minuteOk = false;
  const int hour = parts[0].toInt(&hourOk);
  const int minute = parts[1].toInt(&minuteOk);
  if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  return QTime(hour, minute);
}

std::optional<FlatDayStatusRow> FlatDayStatusRow::tryFromJson(const QJsonObject& row) {
  // The raw text is kept next to the parsed status so that an unknown status can be told from no
  // status.
  const std::optional<QString> statusText = textOrNull(row, "status");
  const std::optional<DayStatus> status = dayStatusFromWire(statusText);
  const std::optional<QTime> eta = etaFromWire(textOrNull(row, "eta"));
  // Filled by position, in the order deep cleaning, maintenance, early check-in, late check-out,
  // the same as in copyWith.
  const DayFlags flags{flagOf(row, "deep_cleaning"), flagOf(row, "maintenance_flag"), flagOf(row, "early_checkin"),
                       flagOf(row, "late_checkout")};
  // A status this version does not know, with nothing else on the row, is nothing to show.
  if (statusText && !status && !eta && !flags.any()) return std::nullopt;
  // An unknown status with an arrival time still yields a row, with no status. A row whose status
  // is null is also kept, even with nothing else set. The flat id is checked last, so a row
  // dropped above never throws for it.
  const QJsonValue flat = row.value(QLatin1String("flat_id"));
  if (!flat.isString()) throw DayStatusFormatError("flat_day_status.flat_id is not text");
  return FlatDayStatusRow{flat.toString(), flags, status, eta};
}

}  // namespace app
