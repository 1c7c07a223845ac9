#include "app/features/place_history/ui/place_history_links.h"

namespace app {

FlatVisitScreenMaker& flatVisitScreenMaker() {
  static FlatVisitScreenMaker maker;
  return maker;
}

}  // namespace app
