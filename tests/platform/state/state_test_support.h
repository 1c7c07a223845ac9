#pragma once

#include "platform/state/provider.h"

#include <QCoreApplication>

namespace statetest {

// Lets queued calls (flushes, dispose checks) run: a few turns of the event loop, no waiting.
inline void pump(int turns = 3)
{
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents();
}

} // namespace statetest
