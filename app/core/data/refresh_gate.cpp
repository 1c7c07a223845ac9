/*
 * Checks and notes in one step: a refused call leaves the noted instant alone, so bouncing cannot
 * prolong the wait.
 */
#include "app/core/data/refresh_gate.h"

namespace app {

bool RefreshGate::due(const QString& key)
{
    const qint64 now = (clock_ ? *clock_ : pobi::Clock::instance()).nowMs();
    const auto it = lastPassed_.constFind(key);
    if (it != lastPassed_.constEnd() && now - *it < kGapMs)
        return false;
    lastPassed_.insert(key, now);
    return true;
}

} // namespace app
