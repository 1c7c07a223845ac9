/*
 * Holds the two makers of visit screens as function-local statics, each empty until set.
 */
#include "app/features/place_history/ui/place_history_links.h"

namespace app {

PlaceVisitScreenMaker& flatVisitScreenMaker() {
  static PlaceVisitScreenMaker maker;
  return maker;
}

PlaceVisitScreenMaker& jobVisitScreenMaker() {
  static PlaceVisitScreenMaker maker;
  return maker;
}

}  // namespace app
