/*
 * Keeps two process-wide openers that start empty and are assigned through the returned
 * references.
 */
#include "app/features/housekeeping/ui/housekeeping_links.h"

namespace app {

PlaceHistoryOpener& placeHistoryOpener() {
  static PlaceHistoryOpener hook;
  return hook;
}

FlatGuideOpener& flatGuideOpener() {
  static FlatGuideOpener hook;
  return hook;
}

}  // namespace app
