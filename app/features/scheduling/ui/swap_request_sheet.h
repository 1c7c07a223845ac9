#pragma once
// Asks the team to take one of the member's shifts: anyone, or one colleague.
#include "app/features/scheduling/data/planned_shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>

class QWidget;

namespace app {

// True when the request was stored.
QCoro::Task<bool> showSwapRequestSheet(QWidget* context, pobi::ProviderContainer& container, PlannedShift shift);

}  // namespace app
