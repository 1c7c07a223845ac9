#pragma once
// The office's clock day opens a worker's route and the live map of the tracking feature, and the
// clock-out asks for a time change on the timesheets feature's sheet; the app's composition puts the
// hooks here when the library loads.

#include "app/core/domain/timeclock/data/shift.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using ClockDayRouteOpener = std::function<QCoro::Task<void>(QWidget* place, QString workerId, QString workerName, QDate day)>;
ClockDayRouteOpener& clockDayRouteOpener();

using LiveMapScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers)>;
LiveMapScreenMaker& liveMapScreenMaker();

// True once a request was sent.
using TimeChangeRequestOpener = std::function<QCoro::Task<bool>(QWidget* context, pobi::ProviderContainer& container, Shift shift)>;
TimeChangeRequestOpener& timeChangeRequestOpener();

}  // namespace app
