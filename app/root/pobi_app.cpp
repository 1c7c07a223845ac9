#include "app/root/pobi_app.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/forced_sign_out.h"
#include "app/core/auth/profile_watchdog.h"
#include "app/core/auth/session_reset.h"
#include "app/core/auth/sign_in_memory.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/i18n/chosen_language.h"
#include "app/core/i18n/resolve_locale.h"
#include "app/core/live/app_resumed.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/widgets/net/offline_banner.h"
#include "app/core/push/push_service.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/support/support_codes.h"
#include "app/core/ui/behaviour/first_frame.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/fields/keyboard_guard.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/widgets/update/update_gate.h"
#include "app/features/chat/data/chat_outbox.h"
#include "app/features/chat/ui/share/share_in_host.h"
#include "app/features/scheduling/data/schedule_watchdog.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "app/root/router_provider.h"
#include "platform/crash/navigation_breadcrumbs.h"
#include "platform/ui/router_view.h"
#include "platform/ui/watch_scope.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QVBoxLayout>

namespace app {

namespace {

// Every screen and every sheet, menu and dialog opened on the router's navigator sits inside these,
// from the outside in: the first-frame focus gate and render-lite scope, the offline strip, the
// update checks and the share-in host.
QWidget* wrapRoutedContent(QWidget* navigatorView, pobi::ProviderContainer& container, OfflineBanner*& offline) {
  QWidget* shares = new ShareInHost(container, navigatorView);
  QWidget* updates = new UpdateRecheck(container, new UpdateGate(container, shares));
  offline = new OfflineBanner(updates, nullptr, nullptr, &container.clock());
  return new FirstFrameFocusGate(new RenderLiteScope(offline, &container));
}

}  // namespace

PobiApp::PobiApp(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("pobi-app"));
  // Alive for the whole container.
  auto keep = [this](const auto& provider) { keptAlive_.push_back(container_.listen(provider, [] {})); };
  keep(sessionResetProvider);
  keep(forcedSignOutProvider);
  keep(profileWatchdogProvider);
  keep(lastSignInRecorderProvider);
  keep(orgLiveWatchdogProvider);
  keep(scheduleWatchdogProvider);
  keep(appResumedProvider);
  keep(pushRegistrationProvider);
  keep(appBadgeSyncProvider);
  keep(pushTapProvider);
  keep(foregroundPushProvider);
  // The housekeeping outbox binds to the member and sends what waits as soon as the session opens.
  keep(hkOutboxProvider);
  // The team's presence for the whole session; chat messages kept on the device go out at start.
  keep(chatPresenceProvider);
  keep(chatOutboxProvider);
  // Only data reaches the report tags; loading and failures are left alone.
  supportCodes_ = container_.listen(
      mySupportCodesProvider,
      [](const pobi::AsyncValue<SupportCodes>& codes) {
        if (codes.isLoading() || codes.hasError() || !codes.hasValue()) return;
        CrashReporting::setSupportCodes(codes.value().user, codes.value().org);
      },
      /*fireImmediately=*/true);

  router_ = container_.read(routerProvider);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  routerView_ = new pobi::RouterView(router_.get());
  routerView_->setObjectName(QStringLiteral("router-view"));
  OfflineBanner* banner = nullptr;
  layout->addWidget(wrapRoutedContent(routerView_, container_, banner));
  keptAlive_.push_back(container_.listen(appResumedProvider, [banner = QPointer<OfflineBanner>(banner)] {
    if (banner) banner->appResumed();
  }));
  AppFeedback::observe(routerView_->navigator());
  KeyboardGuard::observe(routerView_->navigator());
  if (CrashReporting::isEnabled()) {
    breadcrumbs_ = new pobi::NavigationBreadcrumbs({}, this);
    breadcrumbs_->observe(router_.get());
  }

  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
  // No location of its own: the first resolve starts at "/" and goes through the redirect.
  if (!router_->state()) router_->refresh();
}

PobiApp::~PobiApp() {
  // The pages go before the router that made them.
  delete routerView_;
}

void PobiApp::render() {
  const auto profile = watch_->watch(profileProvider);
  const Profile* known = profile.valueOrNull() && profile.valueOrNull()->has_value() ? &**profile.valueOrNull() : nullptr;
  CrashReporting::identify(known);

  const std::optional<QString> chosen = watch_->watch(chosenLanguageProvider);
  applyLanguage(
      resolveLocale(chosen, QLocale::system().uiLanguages(), known ? known->language() : std::nullopt).languageCode());
}

void PobiApp::applyLanguage(const QString& language) {
  if (language == language_ && AppLocalizations::current()) return;
  language_ = language;
  QLocale::setDefault(formattingLocaleFor(language));
  // Every window follows, sheets and dialogs included: "start" is the right edge in Arabic.
  QGuiApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(language))));
  // Every open page says it in the new words at once, not when it is opened again: each view hears
  // of the change (a view that watches providers builds again).
  QEvent changed(QEvent::LanguageChange);
  for (QWidget* top : QApplication::topLevelWidgets()) QCoreApplication::sendEvent(top, &changed);
}

}  // namespace app
