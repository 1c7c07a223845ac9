// What the organisation's live feed refreshes when housekeeping rows change elsewhere.
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/live/live_invalidations.h"

namespace app {

namespace {

using Container = pobi::ProviderContainer;
LiveInvalidations& live() { return LiveInvalidations::instance(); }

const bool kLiveHousekeeping = live().add("invalidateHousekeepingIn", [](Container& c) { invalidateHousekeepingIn(c); });
const bool kLiveRounds = live().add("invalidateRoundsIn", [](Container& c) { invalidateRoundsIn(c); });
const bool kLiveRoundTicks = live().add("invalidateRoundTicksIn", [](Container& c) { invalidateRoundTicksIn(c); });
const bool kLiveTemplates =
    live().add("invalidateChecklistTemplatesIn", [](Container& c) { invalidateChecklistTemplatesIn(c); });
const bool kLiveSupplies = live().add("invalidateSuppliesIn", [](Container& c) { invalidateSuppliesIn(c); });
const bool kLiveRoundPlan = live().add("invalidateRoundPlanIn", [](Container& c) { invalidateRoundPlanIn(c); });
// Stock counts and a place's items change what the plan says.
const bool kLiveLinenPlan = live().add(linenPlanProvider);

}  // namespace

}  // namespace app
