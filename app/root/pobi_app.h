#pragma once

#include "platform/state/provider.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace pobi {
class Router;
class RouterView;
class WatchScope;
class NavigationBreadcrumbs;
}  // namespace pobi

namespace app {

// The app view of one session's container: keeps the app-wide providers alive, tells crash
// reporting who is signed in, follows the language, and shows the router's pages inside the
// wrappers every screen and sheet sits in.
class PobiApp : public QWidget {
  Q_OBJECT
 public:
  explicit PobiApp(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  ~PobiApp() override;

  [[nodiscard]] pobi::RouterView* routerView() const { return routerView_; }
  [[nodiscard]] QString language() const { return language_; }

 private:
  void render();
  void applyLanguage(const QString& language);

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  std::shared_ptr<pobi::Router> router_;
  pobi::RouterView* routerView_ = nullptr;
  pobi::NavigationBreadcrumbs* breadcrumbs_ = nullptr;
  std::vector<pobi::Subscription> keptAlive_;
  pobi::Subscription supportCodes_;
  QString language_;
};

}  // namespace app
