#include "app/main.h"

#include "app/core/domain/housekeeping/data/hk_outbox_store.h"
#include "app/core/env/app_config.h"
#include "app/core/widgets/env/misconfigured_app.h"
#include "app/core/media/media_startup.h"
#include "app/core/net/network_health.h"
#include "app/core/places/tile_cache.h"
#include "app/core/platform/share_in.h"
#include "app/core/push/push_service.h"
#include "app/core/session/app_providers.h"
#include "app/core/session/session_restart.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/core/ui/behaviour/foot_clear.h"
#include "app/core/ui/behaviour/scroll_place.h"
#include "app/core/ui/feedback/install_app_error_box.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/root/app_runner.h"
#include "app/root/feature_hooks.h"
#include "app/root/legacy_queues.h"
#include "app/root/open_frame_probe.h"
#include "platform/crash/http_breadcrumbs.h"
#include "platform/shell/shell.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPalette>
#include <QPixmapCache>
#include <QWidget>

namespace app {

namespace {

constexpr int kImageCacheKb = 60 * 1024;  // 60 MiB for the whole app

// Stands where the app's root view goes until it exists.
QWidget* makeRootPlaceholder() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("app-root"));
  root->setAutoFillBackground(true);
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, AppColors::page());
  root->setPalette(pal);
  return root;
}

// Upkeep that must never stop start-up: its owners report what matters, the rest is dropped here.
QCoro::Task<void> quietly(QCoro::Task<void> work) {
  try {
    co_await std::move(work);
  } catch (...) {
  }
}

QCoro::Task<void> warmThenPruneMedia() {
  co_await quietly(MediaCache::warm());
  co_await quietly(MediaCache::prune());
}

QCoro::Task<void> bindOutboxThenSweep(pobi::Prefs* prefs, std::optional<QString> member) {
  co_await quietly(HkOutboxOwner::personIs(*prefs, member));
  co_await quietly(HkOutboxOwner::sweep(*prefs));
}

std::optional<QString> memberOfSession(const std::optional<pobi::Session>& session) {
  if (!session || session->user.id().isEmpty()) return std::nullopt;
  return session->user.id();
}

// The per-member bindings of device data live as long as the process.
std::vector<pobi::StreamSubscription>& runBindings() {
  static std::vector<pobi::StreamSubscription> bindings;
  return bindings;
}

QCoro::Task<> startApp() {
  // The toolkit is bound by the host's QApplication; QTimeZone reads the system's zone database and
  // QLocale carries every locale's formats, so there is nothing to load up front.
  installAppBehaviours();
  std::optional<AppConfig> config = co_await loadAppConfig();
  if (!config) {
    pobi::Shell::setRoot(new detail::MisconfiguredApp);
    co_return;
  }
  AppConfig::current = config;
  pobi::Shell::setRoot(makeRootPlaceholder());

  // Opened before the backend client, which keeps its session in it.
  auto* prefs = new pobi::Prefs(pobi::Prefs::defaultDirectory(), QCoreApplication::instance());

  auto http = std::make_shared<NetworkWatchClient>(std::make_shared<pobi::BreadcrumbTransport>());
  pobi::AuthOptions auth;
  auth.flowType = pobi::AuthFlowType::pkce;
  auth.sessionStore = std::make_shared<PrefsSessionStore>(*prefs, PrefsSessionStore::kSessionKey);
  auth.verifierStore = std::make_shared<PrefsSessionStore>(*prefs, PrefsSessionStore::kVerifierKey);
  auto* client = new pobi::BackendClient(config->backendAddresses(), config->backendKey, http, auth,
                                         QCoreApplication::instance());
  co_await client->initialize();
  AppBackend::setClient(client);

  static PushService startupPush([] { return AppBackend::client(); });
  quietly(startupPush.init());
  // Through the client's transport: with several gateways the probe asks the one in use.
  NetworkHealth::instance().probe = healthProbe(client->transport(), QUrl(config->backendUrl), config->backendKey);
  quietly(TileCache::prune());
  warmThenPruneMedia();

  const std::optional<QString> member = memberOfSession(client->auth().currentSession());
  auto signIns = client->auth().onAuthStateChange();
  quietly(MediaCache::personIs(member));
  runBindings().push_back(signIns.listen(
      [](const pobi::AuthState& s) { quietly(MediaCache::personIs(memberOfSession(s.session))); }, [](auto) {}));
  MediaFetcher::listenForComeBack();
  quietly(Leftovers::sweep());

  QPixmapCache::setCacheLimit(kImageCacheKb);
  installFeatureHooks();

  co_await adoptLegacyDeviceQueues(*prefs, member);

  bindOutboxThenSweep(prefs, member);
  runBindings().push_back(signIns.listen(
      [prefs](const pobi::AuthState& s) { quietly(HkOutboxOwner::personIs(*prefs, memberOfSession(s.session))); },
      [](auto) {}));
  quietly(ShareInPlatform::instance().personIs(member));
  runBindings().push_back(signIns.listen(
      [](const pobi::AuthState& s) { quietly(ShareInPlatform::instance().personIs(memberOfSession(s.session))); },
      [](auto) {}));

  installAppErrorBox();
  const auto openRoot = [client, prefs] {
    static SessionRestart restart;
    OpenFrameProbe::start();
    pobi::Shell::setRoot(buildAppRoot(*client, *prefs, restart));
  };
  co_await CrashReporting::runApp(openRoot);
}

}  // namespace

void installAppBehaviours() {
  RecentTap::ensureListening();
  KeyboardDismiss::install();
  DragScroll::install();
  FootClear::install();
  ScrollPlace::install();
}

void main() {
  AppTheme::apply();
  KitStyle::install();
  // A window on screen shows the page colour first; the app is built behind that first frame.
  if (pobi::Shell::window() && pobi::Shell::window()->isVisible()) pobi::Shell::setRoot(makeRootPlaceholder());
  // Runs up to its first real wait before returning; the rest continues on the event loop.
  pobi::Shell::afterFirstFrame([] { startApp(); });
}

}  // namespace app
