#pragma once
// Lets a refresh through at most once per 120 s per key, so coming back to a tab or refilling a live
// gap does not hit the backend on every bounce. Memory only; one gate per provider container.

#include "platform/async/clock.h"
#include "platform/state/provider.h"

#include <QHash>
#include <QString>

#include <memory>

namespace app {

class RefreshGate {
public:
    static constexpr qint64 kGapMs = 120'000;

    // Without a clock the process-wide one.
    explicit RefreshGate(pobi::Clock* clock = nullptr) : clock_(clock) {}

    // True when the key was never let through or last let through 120 s or more ago, and then
    // notes now for it. A clock that stepped back keeps the key shut until 120 s after the noted
    // instant.
    [[nodiscard]] bool due(const QString& key);
    // Forgets every key (the session reset).
    void clear() { lastPassed_.clear(); }

private:
    pobi::Clock* clock_;
    QHash<QString, qint64> lastPassed_;
};

// One gate per container, so one per signed-in session.
inline const pobi::Provider<std::shared_ptr<RefreshGate>> refreshGateProvider{
    "refreshGateProvider",
    [](pobi::Ref& ref) { return std::make_shared<RefreshGate>(ref.container().core()->clock); }};

} // namespace app
