/*
 * Turns a day's status into its wire text and back, with one switch as the source of the names for
 * both directions.
 */
#include "app/features/day_list/data/day_status.h"

#include <array>

namespace app {

namespace {

// The values that reading from the wire tries. A new status has to be added here as well as to the
// switch, or its text would be written but read back as none.
constexpr std::array kAll{DayStatus::turnover, DayStatus::checkin, DayStatus::checkout,
                          DayStatus::empty,    DayStatus::staying, DayStatus::service};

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
  return QStringLiteral("turnover");
}

QString toString(DayStatus status) { return QStringLiteral("DayStatus.") + dayStatusName(status); }

std::optional<DayStatus> dayStatusFromWire(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  for (DayStatus status : kAll)
    if (dayStatusName(status) == *text) return status;
  return std::nullopt;
}

}  // namespace app
