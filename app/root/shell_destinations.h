#pragma once
// The screens each shell can open, one line per destination; a subsystem adds its lines here when
// its screens land (see app/core/ui/shell/README.md).

namespace app {

// Safe to call more than once.
void registerShellScreens();

}  // namespace app
