// The profile screen's notifications row opens the member's notification settings.
#include "app/core/widgets/auth/account_parts.h"
#include "app/core/data/providers_of.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/notifications/ui/notification_settings_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"

namespace app {

namespace {

// While this constant is initialised, its lambda fills in two callbacks on the shared AccountParts
// object: one gives the notifications title, the other pushes a new settings page, or does nothing
// when no navigator is found for the given widget.
const bool kNotificationSettingsEntry = [] {
  AccountParts& parts = AccountParts::instance();
  parts.notificationsTitle = [] { return uiTexts().quickNotifTitle(); };
  parts.notificationSettings = [](QWidget* context) {
    pobi::Navigator* nav = pobi::Navigator::maybeOf(context);
    if (!nav) return;
    (void)nav->pushPage(new NotificationSettingsScreen(ProvidersOf::providers(context)));
  };
  return true;
}();

}  // namespace

}  // namespace app
