#pragma once
// The day's flats as rows: each flat with its guest movement and the people working there (cleaners
// from the rounds, handymen from the jobs), and the counts the boards take from them.

#include "app/features/day_list/data/day_status.h"
#include "app/features/housekeeping/data/housekeeping_models.h"
#include "app/features/maintenance/data/maintenance_job.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

enum class AssigneeKind { cleaning, maintenance };

// One person's work on one flat of the day.
struct DayListAssignee {
  std::optional<FlatCheck> check;
  std::optional<QString> finishedBy;
  QString personId;
  AssigneeKind kind = AssigneeKind::cleaning;
  // The round place's id for a cleaning, the job's id for maintenance.
  QString recordId;
  bool started = false;
  bool finished = false;
};

struct DayListRow {
  Flat flat;
  std::optional<DayStatus> status;
  QList<DayListAssignee> assignees;

  [[nodiscard]] bool hasAssignees() const { return !assignees.isEmpty(); }
  [[nodiscard]] bool needsCleaning() const;
  [[nodiscard]] bool needsMaintenance() const;
  [[nodiscard]] bool cleaningDone() const;
  [[nodiscard]] bool maintenanceDone() const;
  // Somebody works there and everybody has finished.
  [[nodiscard]] bool isReady() const;
  [[nodiscard]] bool cleaningChecked() const;
  [[nodiscard]] bool hasOpenRemarks() const;
};

// One row per flat, in the flats' order; places of whole buildings, jobs without a handyman and
// anything on a flat outside the list add nobody. Cleanings come before jobs.
[[nodiscard]] QList<DayListRow> buildDayListRows(const QList<DailyAssignment>& rounds, const QList<Flat>& flats,
                                                 const QList<MaintenanceJob>& jobs,
                                                 const QHash<QString, DayStatus>& statuses);

// Turnover, checkout, service and no status call for a cleaning.
[[nodiscard]] bool statusCountsForCleaning(const std::optional<DayStatus>& status);
// Somebody works there and the flat is not empty that day.
[[nodiscard]] bool countsTowardTotals(const DayListRow& row);
[[nodiscard]] bool needsBoth(const DayListRow& row);
[[nodiscard]] QSet<QString> bothPlaceIds(const QList<DayListRow>& rows);

struct BoardCounts {
  int assigned = 0;
  int ready = 0;
  int cleanings = 0;
  int jobs = 0;
  int needBoth = 0;
  bool operator==(const BoardCounts&) const = default;
};
[[nodiscard]] BoardCounts boardCounts(const QList<DayListRow>& rows);

}  // namespace app
