#pragma once
// The ratings records as the backend sends them: one rating of finished work, a worker's summary of
// stars, their on-time record, and the ratings of one work day by flat and by job.

#include "platform/backend/instant.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace app {

// One row of "work_ratings". Throws RowFormatError for a row without its required columns.
struct WorkRating {
  QString id;
  std::optional<QString> ratedBy;
  int stars = 0;
  std::optional<QString> note;
  std::optional<QString> assignmentFlatId;
  std::optional<QString> maintenanceJobId;
  std::optional<QString> taskId;
  std::optional<QString> place;
  std::optional<QDate> workDate;
  pobi::Instant updatedAt;

  [[nodiscard]] static WorkRating fromJson(const QJsonObject& row);
  bool operator==(const WorkRating&) const = default;
};

// One worker's summary from "worker_rating_stats"; the empty stats stand for a worker without a row.
struct RatingStats {
  double average = 0.0;
  int total = 0;
  std::array<int, 5> counts{};  // one to five stars

  // Forgiving: the average may come as a number or as numeric text; anything missing reads as 0.
  [[nodiscard]] static RatingStats fromJson(const QJsonObject& row);
  bool operator==(const RatingStats&) const = default;
};

// A housekeeper's finished flats with a usual time, and how many ran over it.
struct Punctuality {
  int total = 0;
  int late = 0;

  [[nodiscard]] static Punctuality fromJson(const QJsonObject& row);
  // Whole percent, halves away from zero; 0 without flats.
  [[nodiscard]] int latePercent() const;
  bool operator==(const Punctuality&) const = default;
};

// A day's ratings by assignment flat id and by maintenance job id; a later rating of an id wins.
struct DayRatings {
  QHash<QString, WorkRating> byFlat;
  QHash<QString, WorkRating> byJob;

  [[nodiscard]] static DayRatings of(const QList<WorkRating>& ratings);
  bool operator==(const DayRatings&) const = default;
};

// The kind of work a member's ratings cover, from their housekeeper and handyman flags.
enum class RatedWork { flats, jobs, both };
// No member known: flats; neither flag: none.
[[nodiscard]] std::optional<RatedWork> ratedWorkOf(std::optional<std::pair<bool, bool>> housekeeperAndHandyman);

// Rated workers first, then by average and by count, both highest first. The map is left as it is.
[[nodiscard]] QList<std::pair<QString, RatingStats>> rankByRating(const QHash<QString, RatingStats>& stats);
// The same over a list; entries equal in all three keep their order.
[[nodiscard]] QList<std::pair<QString, RatingStats>> rankByRating(QList<std::pair<QString, RatingStats>> entries);

}  // namespace app
