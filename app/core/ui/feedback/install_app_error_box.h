#pragma once
// Start-up puts the app's error box in place of any view whose building fails: a routed page, or
// a view that rebuilds from what it watches.

namespace app {

void installAppErrorBox();

}  // namespace app
