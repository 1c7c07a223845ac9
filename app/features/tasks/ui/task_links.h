#pragma once
// A task moves to maintenance through the work moves' flow, and the announcements row opens the
// announcements feature's list and composer; the app's composition puts the hooks here when the
// library loads.

#include "app/core/domain/tasks/data/task_models.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

// True when the task was moved; busy(true) while the move is under way.
using TaskToMaintenanceMover = std::function<QCoro::Task<bool>(QWidget* context, pobi::ProviderContainer& providers,
                                                               Task task, std::function<void(bool)> busy)>;
TaskToMaintenanceMover& taskToMaintenanceMover();

using AnnouncementsOpener = std::function<QCoro::Task<void>(QWidget* context)>;
AnnouncementsOpener& announcementsOpener();
AnnouncementsOpener& announcementComposer();

}  // namespace app
