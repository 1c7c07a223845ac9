#pragma once
// The worker's tabs and sidebar: home, tasks, chat, flats for a housekeeper, jobs for a handyman, and
// pay; each shown only once its screen exists.

#include "app/core/auth/profile.h"
#include "app/core/ui/shell/desktop_shell.h"

#include <QString>

#include <vector>

class QWidget;

namespace pobi {
class ProviderContainer;
}

namespace app {

class AppLocalizations;
struct ShellTab;

// The tabs for these trades, registered or not, in order.
[[nodiscard]] std::vector<ShellTab> workerTabsFor(const AppLocalizations& texts, bool housekeeper, bool handyman);

// The worker's shell frame; `content` of WorkerShell.
[[nodiscard]] QWidget* makeWorkerFrame(pobi::ProviderContainer& container);

}  // namespace app
