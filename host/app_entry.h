#pragma once
// The one entry point of the app module (libPobiApp.so), looked up by name by the launcher.
class QMainWindow;

namespace host {

inline constexpr const char* kAppEntry = "pobiTakeOver";
// Takes over the shown window: the app's root goes in it, and it lives as long as the window.
using AppEntry = void (*)(QMainWindow* window);

}  // namespace host
