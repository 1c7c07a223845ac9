#pragma once
// The device's low-power mode through "pobi/power" and "pobi/power/changes". Without a native side
// both answer neutrally: not low power, and an empty change stream.

#include "platform/async/stream.h"

#include <QCoroTask>

namespace app {

// Calls made while a query runs share it; the next call after it starts a new one.
QCoro::Task<bool> isLowPower();

// Low-power changes once it is known whether the channel is there; empty when it is not.
[[nodiscard]] pobi::Stream<bool> lowPowerChanges();

// Tests: forget what was learnt about the channel.
void resetPowerModeForTests();

}  // namespace app
