#pragma once
// The guest movement of a flat on one day, as the day list keeps it in "flat_day_status", with the
// guests' arrival time and the day's four reminder flags.

#include <QJsonObject>
#include <QString>
#include <QTime>

#include <optional>
#include <stdexcept>

namespace app {

enum class DayStatus { turnover, checkin, checkout, empty, staying, service };

// The wire text: the value's name.
[[nodiscard]] QString dayStatusName(DayStatus status);
// "DayStatus." and the name.
[[nodiscard]] QString toString(DayStatus status);
// The value whose name is exactly the text; none for none, an empty or any other text.
[[nodiscard]] std::optional<DayStatus> dayStatusFromWire(const std::optional<QString>& text);

// A flat's reminders of one day; all off unless set.
struct DayFlags {
  bool deepCleaning = false;
  bool maintenance = false;
  bool earlyCheckin = false;
  bool lateCheckout = false;

  bool operator==(const DayFlags&) const = default;
  [[nodiscard]] bool any() const { return deepCleaning || maintenance || earlyCheckin || lateCheckout; }
  [[nodiscard]] DayFlags copyWith(std::optional<bool> deepCleaning_ = {}, std::optional<bool> maintenance_ = {},
                                  std::optional<bool> earlyCheckin_ = {}, std::optional<bool> lateCheckout_ = {}) const;
  // Only the flags that are on, by column: the flags a bulk change adds.
  [[nodiscard]] QJsonObject toWire() const;
};

// "07:15:00": two-digit hours and minutes, zero seconds.
[[nodiscard]] QString etaToWire(const QTime& eta);
// "07:05", "07:05:00" and "7:5:59" all read as five past seven; anything out of range is none.
[[nodiscard]] std::optional<QTime> etaFromWire(const std::optional<QString>& text);

class DayStatusFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One "flat_day_status" row as read.
struct FlatDayStatusRow {
  QString flatId;
  DayFlags flags;
  std::optional<DayStatus> status;
  std::optional<QTime> eta;

  bool operator==(const FlatDayStatusRow&) const = default;
  // None for a row whose status text names no status and that holds nothing else; throws
  // DayStatusFormatError for a value of the wrong type or a missing flat id.
  [[nodiscard]] static std::optional<FlatDayStatusRow> tryFromJson(const QJsonObject& row);
};

}  // namespace app
