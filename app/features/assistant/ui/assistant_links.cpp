/*
 * Keeps one shared opener in a function-local static, empty until assigned.
 */
#include "app/features/assistant/ui/assistant_links.h"

namespace app {

FlatRecordsOpener& flatRecordsOpener() {
  static FlatRecordsOpener hook;
  return hook;
}

}  // namespace app
