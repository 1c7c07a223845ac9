#pragma once
// The counts of one work day, as the calendar and the home screen show them, and the dates of a
// month's calendar grid.

#include <QDate>
#include <QJsonObject>
#include <QList>

namespace app {

struct DaySummary {
  // Places planned in rounds that day.
  int flats = 0;
  // Housekeepers with a round that day.
  int housekeepers = 0;
  // Planned places finished.
  int finished = 0;
  // Places waiting for a clean that day that no round holds.
  int waiting = 0;

  // "flats", "housekeepers" and "finished" of a day-counts row ("in_progress" must be a number or
  // null), with the given waiting count. An empty row stands for a day with only waiting places.
  [[nodiscard]] static DaySummary fromCounts(const QJsonObject& row, int waiting);
  // Finished over everything to clean that day; 0 for a day with nothing.
  [[nodiscard]] double plannedProgress() const;

  bool operator==(const DaySummary&) const = default;
};

// The whole weeks (Monday first) that cover the month of `month`: 28 to 42 dates.
[[nodiscard]] QList<QDate> monthGridDates(const QDate& month);

}  // namespace app
