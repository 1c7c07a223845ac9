#pragma once
// The crash reporter's navigation observer: location changes of the router and pushes and pops of
// navigators become "navigation" breadcrumbs.
#include <QObject>

#include <functional>

#include "platform/crash/crash_event.h"

namespace pobi {

class Navigator;
class Route;
class Router;
struct RouteState;

class NavigationBreadcrumbs : public QObject {
  Q_OBJECT

 public:
  using Sink = std::function<void(Breadcrumb)>;
  // sink empty: the process-wide reporter's trail.
  explicit NavigationBreadcrumbs(Sink sink = {}, QObject* parent = nullptr);

  // Both stop on their own when the observed object goes.
  void observe(Router* router);
  void observe(Navigator* navigator);

 private:
  void routed(const RouteState& state);
  void routeChanged(const QString& what, Route* route, Navigator* navigator);

  Sink sink_;
  QString lastLocation_;
};

}  // namespace pobi
