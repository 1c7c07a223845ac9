/*
 * Counts view-tree rebuilds in one process-wide object and signals each new count.
 */
#include "app/core/session/session_restart.h"

namespace app {

AppEpoch& AppEpoch::instance() {
  static AppEpoch epoch;
  return epoch;
}

void AppEpoch::raise() {
  ++value_;
  emit changed(value_);
}

}  // namespace app
