/*
 * Turns router and navigator signals into "navigation" breadcrumbs. The observe overloads connect
 * the signals, routed and routeChanged work out the two ends of the move, and the sink receives
 * the result. The last router location is kept so that repeats can be skipped.
 */
#include "platform/crash/navigation_breadcrumbs.h"

#include "platform/crash/crash_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"

namespace pobi {

namespace {

// Takes the first label available: the route's name, its content's object name, then its kind. A
// null route means nothing lies underneath and gives "(base)".
QString routeLabel(const Route* route) {
  if (!route) return QStringLiteral("(base)");
  if (!route->name().isEmpty()) return route->name();
  if (route->content() && !route->content()->objectName().isEmpty()) return route->content()->objectName();
  switch (route->kind()) {
    case RouteKind::Page: return QStringLiteral("(page)");
    case RouteKind::Sheet: return QStringLiteral("(sheet)");
    case RouteKind::Dialog: return QStringLiteral("(dialog)");
  }
  return {};
}

Breadcrumb navigationCrumb(const QString& state, const QString& from, const QString& to) {
  Breadcrumb b;
  b.type = QStringLiteral("navigation");
  b.category = QStringLiteral("navigation");
  b.data.insert("state", state);
  // Left out for the first router location, which has no predecessor.
  if (!from.isEmpty()) b.data.insert("from", from);
  b.data.insert("to", to);
  return b;
}

}  // namespace

NavigationBreadcrumbs::NavigationBreadcrumbs(Sink sink, QObject* parent)
    : QObject(parent), sink_(sink ? std::move(sink) : Sink(&addCrashBreadcrumb)) {}

void NavigationBreadcrumbs::observe(Router* router) {
  connect(router, &Router::stateChanged, this, &NavigationBreadcrumbs::routed);
}

void NavigationBreadcrumbs::observe(Navigator* navigator) {
  // The lambda may hold the raw navigator because the navigator is also the sender: once it is
  // destroyed, the connection is gone.
  connect(navigator, &Navigator::didPush, this,
          [this, navigator](Route* r) { routeChanged(QStringLiteral("didPush"), r, navigator); });
  connect(navigator, &Navigator::didPop, this,
          [this, navigator](Route* r) { routeChanged(QStringLiteral("didPop"), r, navigator); });
  connect(navigator, &Navigator::didRemove, this,
          [this, navigator](Route* r) { routeChanged(QStringLiteral("didRemove"), r, navigator); });
}

void NavigationBreadcrumbs::routed(const RouteState& state) {
  // The path only: a location's query may carry tokens or personal data.
  const QString to = state.matchedLocation;
  // The signal can repeat a location. "/a", "/a", "/b" gives two crumbs: one to "/a", then one
  // from "/a" to "/b".
  if (to == lastLocation_) return;
  sink_(navigationCrumb(QStringLiteral("didReplace"), lastLocation_, to));
  lastLocation_ = to;
}

void NavigationBreadcrumbs::routeChanged(const QString& what, Route* route, Navigator* navigator) {
  if (what == QLatin1String("didPush")) {
    const auto& routes = navigator->routes();
    // Counts on the new route being last in the list already: after C is pushed onto A, B the size
    // is 3 and index 1 is B. A lone route has nothing below it.
    const Route* below = routes.size() >= 2 ? routes[routes.size() - 2] : nullptr;
    sink_(navigationCrumb(what, routeLabel(below), routeLabel(route)));
  } else {
    // For a pop or removal the move runs from the route that left to whatever is now on top.
    sink_(navigationCrumb(what, routeLabel(route), routeLabel(navigator->top())));
  }
}

}  // namespace pobi
