#pragma once
// A worker's pay rhythm (every n days, weeks or months from an anchor) and the periods it gives.
// All arithmetic is on calendar dates, so daylight-saving changes never move a period's edges.

#include "app/core/time/calendar_rules.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace app {

// An inclusive run of calendar dates.
struct DateRange {
  QDate start;
  QDate end;
  bool operator==(const DateRange&) const = default;
};

enum class PayCycle { days, weeks, months };
// "days", "weeks", "months".
[[nodiscard]] QString payCycleName(PayCycle cycle);

// The calendar date the device's clock shows at that moment.
[[nodiscard]] QDate dateOnly(const QDateTime& moment);

[[nodiscard]] QDate addDays(const QDate& date, int k);
// k months later, the day cut to the target month's length: 31 January + 1 is 28 or 29 February.
[[nodiscard]] QDate addMonthsClamped(const QDate& date, int k);
// The latest date on or before `date` whose weekday is `weekStart` (1 Monday ... 7 Sunday).
[[nodiscard]] QDate startOfWeek(const QDate& date, int weekStart);

class PayCadence {
 public:
  // n below 1 is raised to 1: the arithmetic needs at least one unit per period.
  PayCadence(PayCycle cycle, int n, const QDate& anchor);

  // A member's pay settings as stored: "days" and "months" name their cycles, anything else is weeks;
  // without an anchor, months start on the first of today's month, weeks on the start of today's week,
  // days on the first locked period's start or else the start of today's week.
  [[nodiscard]] static PayCadence fallback(const std::optional<QDate>& anchor, const std::optional<QString>& cycleType,
                                           const std::optional<QDate>& firstLockedStart, std::optional<int> n,
                                           const QDate& today, int weekStart);

  [[nodiscard]] PayCycle cycle() const { return cycle_; }
  [[nodiscard]] int n() const { return n_; }
  [[nodiscard]] const QDate& anchor() const { return anchor_; }

  [[nodiscard]] DateRange periodContaining(const QDate& date) const;
  [[nodiscard]] DateRange next(const DateRange& period) const;
  [[nodiscard]] DateRange previous(const DateRange& period) const;
  // Every period touching [from, to]; the first may start before from, the last end after to.
  [[nodiscard]] QList<DateRange> periodsBetween(const QDate& from, const QDate& to) const;

  bool operator==(const PayCadence&) const = default;

 private:
  PayCycle cycle_;
  int n_;
  QDate anchor_;
};

[[nodiscard]] size_t qHash(const PayCadence& cadence, size_t seed = 0);

}  // namespace app
