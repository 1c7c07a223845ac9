#pragma once
// A day of a worker's own hours opens their route of that day, a screen of the tracking feature above
// this one; the app's composition puts the opener here when the library loads.

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

using MyRouteOpener = std::function<QCoro::Task<void>(QWidget* place, std::optional<QDate> day)>;
MyRouteOpener& myRouteOpener();

}  // namespace app
