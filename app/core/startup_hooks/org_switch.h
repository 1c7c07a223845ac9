#pragma once
// Adopting a change of the member's current organisation made elsewhere (another device, a switch).

#include "platform/state/provider.h"

namespace app {

// At most once per 2 s: reloads the profile, resets the organisation-scoped providers, clears the
// row cache at once and restarts the session.
void adoptOrgChange(pobi::ProviderContainer& container);

}  // namespace app
