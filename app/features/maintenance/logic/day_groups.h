#pragma once
// One day's jobs per handyman, for the manager's day plan: the unassigned jobs first, then each
// handyman by name.
#include "app/features/maintenance/data/maintenance_job.h"

#include <QList>
#include <QString>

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

}  // namespace app
