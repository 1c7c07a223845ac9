#pragma once
// The day's flats as rows: each flat with its guest movement and the people working there (cleaners
// from the rounds, handymen from the jobs), and the counts the boards take from them.

#include "app/core/domain/day_list/data/day_status.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/maintenance/data/maintenance_job.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <functional>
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
  bool operator==(const DayListAssignee&) const = default;
};

// "AssigneeKind." and the name.
[[nodiscard]] QString toString(AssigneeKind kind);

struct DayListRow {
  Flat flat;
  DayFlags flags;
  std::optional<DayStatus> status;
  std::optional<QTime> eta;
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
  // Finished cleanings nobody has checked yet, in list order.
  [[nodiscard]] QList<DayListAssignee> cleaningToCheck() const;
  // The check of the cleanings with the latest check time; the first on a tie.
  [[nodiscard]] std::optional<FlatCheck> latestCheck() const;
  bool operator==(const DayListRow&) const = default;
};

struct DayListSection {
  std::optional<QString> title;
  QList<DayListRow> rows;
};

struct DayListNestedSection {
  std::optional<QString> title;
  QList<DayListSection> sections;
  [[nodiscard]] bool isLoose() const { return !title; }
  [[nodiscard]] int rowCount() const;
};

// One row per flat, in the flats' order; places of whole buildings, jobs without a handyman and
// anything on a flat outside the list add nobody. Cleanings come before jobs.
[[nodiscard]] QList<DayListRow> buildDayListRows(const QList<DailyAssignment>& rounds, const QList<Flat>& flats,
                                                 const QList<MaintenanceJob>& jobs,
                                                 const QHash<QString, DayStatus>& statuses,
                                                 const QHash<QString, QTime>& etas = {},
                                                 const QHash<QString, DayFlags>& flags = {});

// The rows of buildDayListRows kept from one read to the next: a read that changes only some rounds
// renews the people of those rounds' flats and leaves the other rows as they were; new flats, jobs
// or statuses, or rounds added, taken away or moved, build every row again.
class DayListRowsCache {
 public:
  const QList<DayListRow>& update(const QList<DailyAssignment>& rounds, const QList<Flat>& flats,
                                  const QList<MaintenanceJob>& jobs, const QHash<QString, DayStatus>& statuses);
  [[nodiscard]] const QList<DayListRow>& rows() const { return rows_; }
  void clear();
  // How many updates built every row (the first one included).
  [[nodiscard]] int fullBuilds() const { return fullBuilds_; }

 private:
  bool built_ = false;
  QList<DailyAssignment> rounds_;
  QList<Flat> flats_;
  QList<MaintenanceJob> jobs_;
  QHash<QString, DayStatus> statuses_;
  QList<DayListRow> rows_;
  // The row of each flat; none when a flat is listed twice, which builds every row each time.
  std::optional<QHash<QString, int>> rowOf_;
  int fullBuilds_ = 0;
};

// Turnover 0, service 1, checkout 2, checkin 3, staying 4, empty 5, no status 6.
[[nodiscard]] int statusRank(const std::optional<DayStatus>& status);
// Timed rows first by time, then by status rank, the flats' own order and the input order.
[[nodiscard]] QList<DayListRow> orderDayListRows(const QList<DayListRow>& rows);
// The rows whose flat name or address holds the trimmed search text, ignoring case.
[[nodiscard]] QList<DayListRow> filterDayListRows(const QList<DayListRow>& rows, const QString& query);
// While a new order is being saved: the listed flats first in that order, the rest after.
[[nodiscard]] QList<DayListRow> applyOptimisticOrder(const QList<DayListRow>& rows,
                                                     const std::optional<QStringList>& pending);
// A drag only moves a flat among the untimed flats of its own status; a timed row stays put.
[[nodiscard]] int clampToStatusGroup(const QList<DayListRow>& rows, int from, int to);
[[nodiscard]] QStringList reorderedFlatIds(const QList<DayListRow>& rows);
// "12 flats · 3 assigned · 1 building · 2 empty", or "No flats yet." for nothing at all.
[[nodiscard]] QString dayListSummary(const QList<DayListRow>& rows, const AppLocalizations& texts, int buildings);

using DayListKey = std::function<std::optional<QString>(const DayListRow&)>;
// Rows of one key (trimmed, any case) gather under the first one's spelling; rows without a key
// stay in runs where they stand. The default key is the flat's building.
[[nodiscard]] QList<DayListSection> groupDayListRows(const QList<DayListRow>& rows, const DayListKey& key = {});
// By the outer key, then by building inside each group.
[[nodiscard]] QList<DayListNestedSection> groupNestedDayListRows(const QList<DayListRow>& rows,
                                                                 const DayListKey& outer);
// The building names of the flats, each once (any case), as first written.
[[nodiscard]] QStringList knownBuildings(const QList<Flat>& flats);

// A worker's places or jobs by the guests' arrival, unless the order is manual.
template <typename T>
[[nodiscard]] QList<T> orderForWorker(const QList<T>& items, const QHash<QString, QTime>& etas,
                                      const std::function<std::optional<QString>(const T&)>& flatIdOf,
                                      bool manualOrder) {
  if (manualOrder || etas.isEmpty()) return items;
  QList<T> out = items;
  const auto etaOf = [&](const T& item) -> std::optional<QTime> {
    const std::optional<QString> id = flatIdOf(item);
    if (!id) return std::nullopt;
    const auto it = etas.constFind(*id);
    return it == etas.constEnd() ? std::nullopt : std::optional<QTime>(*it);
  };
  std::stable_sort(out.begin(), out.end(), [&](const T& a, const T& b) {
    const auto ea = etaOf(a);
    const auto eb = etaOf(b);
    if (ea && !eb) return true;
    if (!ea || !eb) return false;
    return ea->hour() * 60 + ea->minute() < eb->hour() * 60 + eb->minute();
  });
  return out;
}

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
