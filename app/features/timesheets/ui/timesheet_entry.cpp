// The profile screen's way to the member's own hours and pay.
#include "app/core/widgets/auth/account_parts.h"
#include "app/core/data/providers_of.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/timesheets/ui/worker_own_timesheet_screen.h"
#include "app/l10n/app_localizations.h"

namespace app {

namespace {

// Runs during static initialisation: the left side of the comma stores the opener in AccountParts,
// and the right side gives the constant its value. Nothing reads the constant; it exists so that
// the assignment can stand at namespace scope.
const bool kOwnTimesheetEntry = (AccountParts::instance().ownTimesheet =
                                     [](QWidget* context) {
                                       auto* screen = new WorkerOwnTimesheetScreen(ProvidersOf::providers(context));
                                       (void)pushPage(context, screen, &AppLocalizations::workerTitleMyHours);
                                     },
                                 true);

}  // namespace

}  // namespace app
