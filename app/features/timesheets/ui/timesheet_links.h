#pragma once
// A day of a worker's own hours opens their route of that day, a screen of the tracking feature above
// this one; a day of a worker's hours seen by the office opens the time clock's day of that date and
// worker, a feature above this one too. The app's composition puts the openers here when the library
// loads.

#include "app/core/auth/profile.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

using MyRouteOpener = std::function<QCoro::Task<void>(QWidget* place, std::optional<QDate> day)>;
MyRouteOpener& myRouteOpener();

using ClockDayOpener = std::function<QCoro::Task<void>(QWidget* place, QDate day, Profile worker)>;
ClockDayOpener& clockDayOpener();

}  // namespace app
