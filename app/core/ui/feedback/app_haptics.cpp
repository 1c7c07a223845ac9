/*
 * Passes each haptic call on to one sink shared by the whole process; until a sink is set, the
 * calls do nothing.
 */
#include "app/core/ui/feedback/app_haptics.h"

namespace app {

namespace {
// The function-local static is built on first use, so a call made during start-up finds an empty
// function rather than an unbuilt one.
std::function<void(HapticKind)>& sink() {
  static std::function<void(HapticKind)> s;
  return s;
}
void play(HapticKind k) {
  if (sink()) sink()(k);
}
}  // namespace

void AppHaptics::tick() { play(HapticKind::tick); }
void AppHaptics::commit() { play(HapticKind::commit); }
void AppHaptics::failure() { play(HapticKind::failure); }
void AppHaptics::setSink(std::function<void(HapticKind)> s) { sink() = std::move(s); }

}  // namespace app
