#pragma once
// A job moves to the tasks through the work moves' flow; the app's composition puts the hook here when
// the library loads.

#include "app/core/domain/maintenance/data/maintenance_job.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

// True when the job was moved; busy(true) while the move is under way.
using JobToTasksMover = std::function<QCoro::Task<bool>(QWidget* context, pobi::ProviderContainer& providers,
                                                        MaintenanceJob job, std::function<void(bool)> busy)>;
JobToTasksMover& jobToTasksMover();

}  // namespace app
