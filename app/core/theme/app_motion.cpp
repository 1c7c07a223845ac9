/*
 * Keeps one process-wide flag that picks the normal or the reduced durations for every caller,
 * whatever widget it passes.
 */
#include "app/core/theme/app_motion.h"

namespace app {

namespace {
bool& reducedFlag() {
  static bool reduced = false;
  return reduced;
}
}  // namespace

PobiMotion PobiMotion::of(const QWidget*) { return reducedFlag() ? reducedMotion() : normal(); }
void PobiMotion::setReduced(bool reduced) { reducedFlag() = reduced; }
bool PobiMotion::isReduced() { return reducedFlag(); }

}  // namespace app
