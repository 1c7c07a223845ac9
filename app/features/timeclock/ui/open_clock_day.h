#pragma once
// The office's way into one worker's clock day from elsewhere (a day of their timesheet): the
// clock day of that date, its search seeded with the worker's name.
#include "app/core/auth/profile.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include "platform/ui/navigator.h"

namespace app {

// Completes when the pushed page is closed.
QCoro::Task<pobi::RouteResult> openClockDay(QWidget* context, QDate date, Profile person);

}  // namespace app
