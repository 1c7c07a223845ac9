#pragma once
// Libraries the app loads the first time something needs them, so a window that never needs them
// never maps them. They stand beside the App library.

namespace app {

// The address of `symbol` in the module file `fileName` beside the App library, loading the module
// on the first call and keeping it for the life of the process. Null when the module or the symbol
// is missing (said once per module on the log). Safe from any thread.
[[nodiscard]] void* lazyModuleSymbol(const char* fileName, const char* symbol);

}  // namespace app
