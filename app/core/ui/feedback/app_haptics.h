#pragma once
// The app's haptic vocabulary. The desktop has no haptic engine, so by default nothing plays; a
// device layer or a test puts a sink in place.

#include <functional>

namespace app {

enum class HapticKind { tick, commit, failure };

class AppHaptics {
 public:
  AppHaptics() = delete;
  static void tick();     // a selection changes, or a light tap
  static void commit();   // an action was committed
  static void failure();  // an action was refused or failed
  // Where haptics go; an empty function restores silence.
  static void setSink(std::function<void(HapticKind)> sink);
};

}  // namespace app
