#pragma once
// A member's month and the team's highlights as the pride backend sends them, with the month helpers
// every monthly view uses. Rows of an unexpected shape are dropped or read as none; a field that is
// there with the wrong type fails the read (RowFormatError).

#include "app/core/domain/pride/data/pride_records.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace app {

struct RatingWords {
  std::optional<QString> note;
  std::optional<QString> by;
  std::optional<QString> place;
  [[nodiscard]] static RatingWords fromJson(const QJsonObject& map);
};

struct MonthCompare {
  int days = 0;
  int flats = 0;
  std::optional<int> withinPct;
  std::optional<double> avg;
  int late = 0;
  [[nodiscard]] static MonthCompare fromJson(const QJsonObject& map);
};

struct PersonMonth {
  QDate month;
  int days = 0;
  int minutes = 0;
  int flats = 0;
  int flatsWithin = 0;
  int flatsOver = 0;
  int jobs = 0;
  int ratingCount = 0;
  std::optional<double> ratingAverage;
  QList<RatingWords> quotes;
  int late = 0;
  int onTime = 0;
  std::optional<int> plannedMinutes;
  bool firstMonth = true;
  std::optional<MonthCompare> previous;
  QHash<StreakKind, Streak> streaks;

  [[nodiscard]] static std::optional<PersonMonth> fromJson(const QJsonObject& map);
  [[nodiscard]] std::optional<int> withinPct() const;
  [[nodiscard]] bool isEmpty() const { return days == 0 && flats == 0 && jobs == 0; }
};

struct OrgMonthRow {
  QString userId;
  PersonMonth month;
};

enum class HighlightKind { mostFlats, bestRated, mostImproved, mostOnTime, longestStreak };

namespace highlight_kinds {
[[nodiscard]] QString wireName(HighlightKind kind);
[[nodiscard]] std::optional<HighlightKind> fromWire(const QString& wire);
}  // namespace highlight_kinds

struct HighlightPerson {
  QString userId;
  QString name;
  std::optional<QString> full;
};

struct HighlightLine {
  HighlightKind kind = HighlightKind::mostFlats;
  QList<HighlightPerson> people;
  std::optional<int> n;
  std::optional<double> avg;
  std::optional<int> count;
  std::optional<double> from;
  std::optional<double> to;
  std::optional<double> rise;
  std::optional<int> pct;

  // None for an unknown kind, no readable person or no figure of its kind.
  [[nodiscard]] static std::optional<HighlightLine> fromJson(const QJsonValue& value);
};

struct TeamHighlights {
  QDate month;
  QList<HighlightLine> lines;
  [[nodiscard]] static std::optional<TeamHighlights> fromJson(const QJsonValue& value);
};

// "2025-03-01" for any day of March 2025.
[[nodiscard]] QString monthKey(const QDate& date);
[[nodiscard]] QDate monthStart(const QDate& date);
[[nodiscard]] QDate previousMonth(const QDate& date);
// 125 -> "2:05"; negatives count as 0.
[[nodiscard]] QString formatHoursColon(int minutes);
// Halves away from zero.
[[nodiscard]] int roundHalfAway(double value);
// "75%", or an em dash when there were no clock-ins.
[[nodiscard]] QString onTimeText(int onTime, int late);
// "March" and "March 2025" in the interface language.
[[nodiscard]] QString prideMonthName(const QDate& month, const QString& localeName);
[[nodiscard]] QString prideMonthYear(const QDate& month, const QString& localeName);
// One decimal, or an em dash.
[[nodiscard]] QString averageOneDecimal(const std::optional<double>& avg);

}  // namespace app
