/*
 * Maps the shown progress and the start mode to the change to make, storing nothing itself; the
 * caller applies the returned change.
 */
#include "app/core/domain/housekeeping/logic/progress_machine.h"

namespace app {

namespace {

ProgressChange finishing(Progress shown, const char* via) {
  // The start is stamped only for a place not started, so finishing one in progress leaves its
  // recorded start alone.
  return ProgressChange{Progress::finished, shown == Progress::notStarted, true, QString::fromLatin1(via)};
}

}  // namespace

std::optional<ProgressChange> onOpen(Progress shown, StartMode mode) {
  if (mode == StartMode::autoOnOpen && shown == Progress::notStarted) return kStartChange;
  return std::nullopt;
}

std::optional<ProgressChange> onFirstTick(Progress shown, StartMode mode) {
  if (mode == StartMode::autoOnFirstTick && shown == Progress::notStarted) return kStartChange;
  return std::nullopt;
}

ProgressChange markCleaned(Progress shown) { return finishing(shown, "mark_cleaned"); }

ProgressChange finishViaChecklist(Progress shown) { return finishing(shown, "checklist"); }

}  // namespace app
