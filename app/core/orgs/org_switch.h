#pragma once
// Adopting a change of the member's current organisation made elsewhere (another device, a switch).

#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"

#include <functional>
#include <memory>
#include <optional>

namespace app {

// When the last adoption of a session ran; one per provider container, so a fresh session starts
// without one.
struct AdoptLatch {
  std::optional<qint64> lastMs;
};
inline const pobi::Provider<std::shared_ptr<AdoptLatch>> adoptLatchProvider{
    QStringLiteral("adoptLatchProvider"), [](pobi::Ref&) { return std::make_shared<AdoptLatch>(); }};

inline constexpr qint64 kOrgAdoptGapMs = 2'000;

// At most once per 2 s in one session: reloads the profile, resets the organisation-scoped
// providers, clears the row cache, the legal acceptance and the memberships, forgets the share
// suggestions and restarts the session. Two adoptions set off by one change restart it once.
void adoptOrgChange(pobi::ProviderContainer& container);

// What a feature keeps in the preferences store for one organisation, cleared on every adoption.
// Returns true so a feature can register from a namespace-scope initialiser.
bool addOrgPrefsClearer(std::function<void(pobi::Prefs&)> clear);

}  // namespace app
