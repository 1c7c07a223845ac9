#pragma once
// Core views that offer what a feature provides (the country sheet behind the phone field, the
// address resolver behind the maps sheet, the waiting-work question at log-out, the queues sent
// before a sign-out) are told about it here, once, at start-up.

namespace app {

void installFeatureHooks();

}  // namespace app
