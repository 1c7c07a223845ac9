#pragma once
// One day's jobs per handyman, for the manager's day plan: the unassigned jobs first, then each
// handyman by name; and a handyman's own day in the order he works it.
#include "app/core/domain/maintenance/data/maintenance_job.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

namespace app {

struct HandymanDay {
  std::optional<QString> id;  // none: the jobs nobody has yet
  QString name;
  QList<MaintenanceJob> jobs;
};

[[nodiscard]] QList<HandymanDay> groupJobsByHandyman(const QList<MaintenanceJob>& jobs,
                                                     const std::function<QString(const QString&)>& nameOf,
                                                     const QString& unassignedName);

// By the guests' arrival at each job's flat (a job without a flat goes by its own id), unless any
// job of the day was put in order by hand.
[[nodiscard]] QList<MaintenanceJob> orderJobsForWorker(const QList<MaintenanceJob>& jobs, const QHash<QString, QTime>& etas);

}  // namespace app
