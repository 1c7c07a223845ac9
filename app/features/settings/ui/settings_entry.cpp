// The profile screen's way to the organisation's settings, until the manager shell carries them.
#include "app/core/widgets/auth/account_parts.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/settings/ui/admin_org_settings_screen.h"
#include "app/l10n/app_localizations.h"

namespace app {

namespace {

const bool kOrgSettingsEntry = (AccountParts::instance().orgSettings =
                                    [](QWidget* context) {
                                      (void)pushPage(context, new AdminOrgSettingsScreen(),
                                                     &AppLocalizations::moreSettings);
                                    },
                                true);

}  // namespace

}  // namespace app
