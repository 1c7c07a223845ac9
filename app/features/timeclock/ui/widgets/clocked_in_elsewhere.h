#pragma once
// The member still has a running shift in another organisation: say so and offer to switch there,
// where they can clock out. Nothing is created here.
#include "app/core/domain/timeclock/data/shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

class QWidget;

namespace app {

// Returns when the sheet has closed and, if chosen, the switch is over. A failed switch is raised.
[[nodiscard]] QCoro::Task<void> showClockedInElsewhere(QWidget* context, pobi::ProviderContainer& providers,
                                                       ElsewhereShift other, QString zone);

}  // namespace app
