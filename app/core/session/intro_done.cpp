/*
 * Remembers in a process-wide flag that the intro finished, so a notifier built later starts as
 * true.
 */
#include "app/core/session/intro_done.h"

namespace app {

namespace {
bool gIntroFinishedThisRun = false;
}

bool IntroDone::build() { return gIntroFinishedThisRun; }

void IntroDone::finish() {
  gIntroFinishedThisRun = true;
  setState(true);
}

void IntroDone::forgetForTests() { gIntroFinishedThisRun = false; }

}  // namespace app
