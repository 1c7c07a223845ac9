#include "app/root/router_provider.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/password_gate.h"
#include "app/core/widgets/legal/terms_gate.h"
#include "app/core/session/intro_done.h"
#include "app/features/auth/ui/login_screen.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/features/auth/ui/welcome_intro_screen.h"
#include "app/features/auth/ui/welcome_screen.h"
#include "app/features/splash/ui/splash_screen.h"
#include "app/root/compute_redirect.h"
#include "app/root/placeholder_pages.h"
#include "app/root/shell_destinations.h"
#include "app/root/shells/admin_shell.h"
#include "app/root/shells/worker_frame.h"
#include "app/root/shells/worker_shell.h"

#include <QVariantMap>

namespace app {

// Gathers what computeRedirect needs and leaves the decision to it. Values are fetched with read,
// which subscribes to nothing, so the listeners set up in makeAppRouter are what make a change
// take effect.
std::optional<QString> appRedirect(pobi::ProviderContainer& c, const pobi::RouteState& state) {
  const bool introDone = c.read(introDoneProvider);
  std::optional<pobi::Session> session;
  try {
    // Reading can throw; session then stays empty and the rest runs as for a signed-out user.
    session = c.read(sessionProvider);
  } catch (...) {
    // No backend client: nobody can be signed in.
  }
  const auto profile = c.read(profileProvider);
  const bool gate = needsPassword(session, c.read(phoneChangeInFlightProvider),
                                  c.read(passwordResetRequestedProvider));
  return computeRedirect(authSnapshotFrom(session, profile, introDone, gate), state.matchedLocation);
}

// Tags the widget with its route data as dynamic properties and hands the same widget back, so a
// page builder can wrap its new widget in one expression.
QWidget* pobiPage(const pobi::RouteState& state, QWidget* child) {
  QVariantMap arguments;
  for (auto it = state.queryParameters.cbegin(); it != state.queryParameters.cend(); ++it)
    arguments.insert(it.key(), it.value());
  child->setProperty("pageKey", state.pageKey);
  child->setProperty("pageName", state.path);
  child->setProperty("pageArguments", arguments);
  return child;
}

std::shared_ptr<pobi::Router> makeAppRouter(pobi::Ref& ref) {
  // A strong pointer copied into the closures below would keep the core alive for as long as any
  // of them exists.
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  // The sign-in screen's first face on a device nobody has signed in on yet.
  setWelcomeIntroBuilder([core](std::function<void()> onGetStarted, std::function<void()> onHaveAccount) -> QWidget* {
    auto c = core.lock();
    // The caller gets an empty widget here, not null.
    if (!c || c->disposed || !c->owner) return new QWidget;
    return new WelcomeIntroScreen(*c->owner, std::move(onGetStarted), std::move(onHaveAccount));
  });
  std::vector<pobi::TopRoute> routes;
  // This route's own redirect answers /splash for every state, so the blank widget only fills the
  // builder's place.
  routes.push_back({QStringLiteral("/"), [](const pobi::RouteState& s) { return pobiPage(s, new QWidget); },
                    [](const pobi::RouteState&) { return std::optional<QString>(QStringLiteral("/splash")); }});
  routes.push_back({QStringLiteral("/splash"), [core](const pobi::RouteState& s) -> QWidget* {
                      auto c = core.lock();
                      if (!c || c->disposed || !c->owner) return pobiPage(s, new PlaceholderPage(QStringLiteral("splash")));
                      return pobiPage(s, new SplashScreen(*c->owner));
                    },
                    {}});
  // Pages that read the session's providers; a placeholder once the container is going away.
  auto withContainer = [core](const QString& name, QWidget* (*make)(pobi::ProviderContainer&)) {
    // make is a plain function pointer, so page lambdas can capture nothing and get the container
    // as an argument, looked up when the page is built and not when the route is added.
    return [core, name, make](const pobi::RouteState& s) -> QWidget* {
      auto c = core.lock();
      if (!c || c->disposed || !c->owner) return pobiPage(s, new PlaceholderPage(name));
      QWidget* w = make(*c->owner);
      w->setObjectName(QStringLiteral("page-") + name);  // the routed page's name, as the placeholders carry it
      return pobiPage(s, w);
    };
  };
  routes.push_back({QStringLiteral("/login"),
                    withContainer(QStringLiteral("login"),
                                  [](pobi::ProviderContainer& c) -> QWidget* { return new LoginScreen(c); }),
                    {}});
  routes.push_back({QStringLiteral("/welcome"),
                    withContainer(QStringLiteral("welcome"),
                                  [](pobi::ProviderContainer& c) -> QWidget* { return new WelcomeScreen(c); }),
                    {}});
  routes.push_back({QStringLiteral("/new-password"),
                    withContainer(QStringLiteral("new-password"),
                                  [](pobi::ProviderContainer& c) -> QWidget* { return new NewPasswordScreen(c); }),
                    {}});
  // The shells come with the legal gate in front of them.
  registerShellScreens();
  // Like withContainer, but the frame is wrapped in a TermsGate. The frame is an argument of the
  // gate's constructor, so the whole shell is built before the gate is.
  auto shell = [core](const QString& name, QWidget* (*frame)(pobi::ProviderContainer&)) {
    return [core, name, frame](const pobi::RouteState& s) -> QWidget* {
      auto c = core.lock();
      if (!c || c->disposed || !c->owner) return pobiPage(s, new PlaceholderPage(name));
      // The gate is the routed page and carries the shell's page name.
      auto* gate = new TermsGate(*c->owner, frame(*c->owner));
      gate->setObjectName(QStringLiteral("page-") + name);
      return pobiPage(s, gate);
    };
  };
  routes.push_back({QStringLiteral("/admin"),
                    shell(QStringLiteral("admin"), [](pobi::ProviderContainer& c) -> QWidget* { return new AdminShell(c); }),
                    {}});
  routes.push_back({QStringLiteral("/worker"),
                    shell(QStringLiteral("worker"),
                          [](pobi::ProviderContainer& c) -> QWidget* { return new WorkerShell(c, makeWorkerFrame(c)); }),
                    {}});

  auto router = std::make_shared<pobi::Router>(std::move(routes), [core](const pobi::RouteState& s) {
    auto c = core.lock();
    // The empty optional names no target. Its type is spelled out because both returns of this
    // lambda must have the same type.
    if (!c || c->disposed || !c->owner) return std::optional<QString>();
    return appRedirect(*c->owner, s);
  });
  router->setRedirectLimit(pobi::Router::kDefaultRedirectLimit);

  // Owned by the router, so it goes when the provider does.
  auto* refresh = new RouterRefresh(router.get());
  router->refreshOn(refresh, &RouterRefresh::changed);
  auto raise = [refresh] { refresh->raise(); };
  // These five are exactly the providers appRedirect reads. One more read there needs a listener
  // here too, or a change in it would not move the user until something else raised the refresh.
  ref.listen(sessionProvider, raise);
  ref.listen(profileProvider, raise);
  ref.listen(passwordResetRequestedProvider, raise);
  ref.listen(phoneChangeInFlightProvider, raise);
  ref.listen(introDoneProvider, raise);
  return router;
}

}  // namespace app
