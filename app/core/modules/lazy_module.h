#pragma once
// Libraries the app loads the first time something needs them, so a window that never needs them
// never maps them. They stand beside the App library.

#include <QString>

namespace app {

// The address of `symbol` in the module file `fileName` beside the App library, loading the module
// on the first call and keeping it for the life of the process. Null when the module or the symbol
// is missing (said once per module on the log). Safe from any thread.
[[nodiscard]] void* lazyModuleSymbol(const char* fileName, const char* symbol);

// Why the module or the last symbol asked of it could not be had; empty when nothing failed.
[[nodiscard]] QString lazyModuleError(const char* fileName);

}  // namespace app
