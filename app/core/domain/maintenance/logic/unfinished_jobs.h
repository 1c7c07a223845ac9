#pragma once
// Jobs of earlier days left unfinished: which they are, in what order, grouped by day, and how late.
#include "app/core/domain/maintenance/data/maintenance_job.h"

#include <QDate>
#include <QList>
#include <QMap>

namespace app {

struct UnfinishedJob {
  MaintenanceJob job;
  [[nodiscard]] QDate workDate() const { return job.workDate; }
  // Whole calendar days from the work date to today.
  [[nodiscard]] int daysLate(const QDate& today) const { return int(job.workDate.daysTo(today)); }
};

// The jobs not finished before today, by day and then sort order.
[[nodiscard]] QList<UnfinishedJob> unfinishedJobsBefore(const QList<MaintenanceJob>& jobs, const QDate& today);
// Day -> its jobs in list order; the days in the order they first appear.
[[nodiscard]] QList<std::pair<QDate, QList<UnfinishedJob>>> groupUnfinishedJobsByDay(const QList<UnfinishedJob>& jobs);

}  // namespace app
