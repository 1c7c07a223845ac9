#pragma once
// The manager's report of one work day, computed on the device from rows other features already
// load: which flats are ready, which are not and which need a look, who is late or has not seen their
// day, what is left from earlier days, and the linen the day needs. Pure: the only clock is `now`.

#include "app/core/domain/admin/data/day_confirmations.h"
#include "app/core/domain/day_list/logic/day_list_rows.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/data/linen_models.h"
#include "app/core/domain/housekeeping/logic/linen.h"
#include "app/core/domain/housekeeping/logic/unfinished_flats.h"
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/domain/maintenance/logic/unfinished_jobs.h"
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/domain/timeclock/data/shift.h"

#include <QHash>
#include <QStringList>
#include <QList>
#include <QString>

#include <functional>

#include <optional>
#include <utility>

namespace app {

struct ReportCounts {
  int total = 0;
  int finished = 0;
  int inProgress = 0;
  int notStarted = 0;
  bool operator==(const ReportCounts&) const = default;
};

struct PersonProgress {
  QString personId;
  int total = 0;
  int done = 0;
  bool operator==(const PersonProgress&) const = default;
};

struct LatePerson {
  QString personId;
  std::optional<pobi::Instant> firstIn;
  int minutesLate = 0;
  bool operator==(const LatePerson&) const = default;
};

struct OverTimeFlat {
  AssignmentFlat flat;
  QString housekeeperId;
  int usualMinutes = 0;
  int tookMinutes = 0;
};

struct QuickFlat {
  AssignmentFlat flat;
  QString housekeeperId;
  std::optional<QString> finishedBy;
  std::optional<int> usualMinutes;
  int tookMinutes = 0;
  bool noStart = false;
};

struct DayReport {
  ReportCounts flats;
  ReportCounts buildings;
  ReportCounts jobs;
  QList<PersonProgress> people;
  QList<AssignmentFlat> ready;
  QList<AssignmentFlat> notReady;
  QList<AssignmentFlat> attention;
  QList<OverTimeFlat> overTime;
  QList<QuickFlat> quick;
  QList<LatePerson> late;
  QStringList unplanned;
  QStringList pausedNow;
  QList<MaintenanceJob> openJobs;
  QList<Task> overdueTasks;
  QList<Task> dueTodayTasks;
  QList<UnfinishedFlat> leftoverFlats;
  QList<UnfinishedJob> leftoverJobs;
  QStringList unseen;
  QList<AssignmentFlat> noProof;
  QHash<QString, int> linenBySet;
  QList<AssignmentFlat> noLinenRule;
  QHash<QString, QString> housekeeperOf;

  // Nothing flagged, over time, quick, late, left over, unseen, unproved or overdue.
  [[nodiscard]] bool allClear() const;
};

// The usual minutes of the flat types that have them, by type option id.
using UsualMinutes = QHash<QString, int>;

// `worked` are the day's shifts; `runningNow` the shifts running now whatever day they began, which
// also say who is on a break now.
[[nodiscard]] DayReport buildDayReport(const QList<DailyAssignment>& rounds, const QList<DayConfirmation>& confirmations,
                                       const QList<MaintenanceJob>& jobs, const QList<UnfinishedFlat>& leftoverFlats,
                                       const QList<UnfinishedJob>& leftoverJobs,
                                       const QHash<QString, QList<LinenLine>>& ownLinen,
                                       const QHash<LinenRuleKey, QList<LinenLine>>& linenRules,
                                       const UsualMinutes& usualMinutes, const pobi::Instant& now,
                                       const QList<PlannedShift>& planned, const QList<Shift>& worked,
                                       const QList<Task>& tasks, const QString& zone,
                                       const QList<Shift>& runningNow = {});

// The day list's linen: counts by set, and the rows that need linen but have nowhere to take it from.
[[nodiscard]] std::pair<QHash<QString, int>, QList<DayListRow>> reportSupplies(
    const QHash<QString, QList<LinenLine>>& ownLinen, const QList<DayListRow>& rows,
    const QHash<LinenRuleKey, QList<LinenLine>>& linenRules);

// The by-person rows: every unfinished entry before every finished one, by name within each.
[[nodiscard]] QList<PersonProgress> byPersonOrder(const QList<PersonProgress>& people,
                                                  const std::function<QString(const QString&)>& nameOf);

// The counted linen sets to list: those of `order` (the org's set order) first, then any others by id.
[[nodiscard]] QStringList linenSetOrder(const QHash<QString, int>& counts, const QStringList& order);

// What counted sets come to in stock items: each item's quantity in a set times the set's count,
// summed per item, by the items' sort order then name; an item not in stock is `unknownItem`.
[[nodiscard]] QList<TotalLine> reportItemLines(const QHash<QString, int>& counts,
                                               const QHash<QString, QList<LinenSetItem>>& setContents,
                                               const QHash<QString, StockItem>& stockItems, const QString& unknownItem);

}  // namespace app
