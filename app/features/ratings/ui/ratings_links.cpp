/*
 * Keeps three function-local maker slots, each built on first use so that load-time registration
 * works in any order, and empty until assigned.
 */
#include "app/features/ratings/ui/ratings_links.h"

namespace app {

RatedWorkScreenMaker& ratedFlatScreenMaker() {
  static RatedWorkScreenMaker hook;
  return hook;
}

RatedWorkScreenMaker& ratedJobScreenMaker() {
  static RatedWorkScreenMaker hook;
  return hook;
}

RatedWorkScreenMaker& ratedTaskScreenMaker() {
  static RatedWorkScreenMaker hook;
  return hook;
}

}  // namespace app
