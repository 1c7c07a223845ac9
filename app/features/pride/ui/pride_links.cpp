/*
 * Keeps one maker for the whole process; it is empty until someone assigns through the returned
 * reference.
 */
#include "app/features/pride/ui/pride_links.h"

namespace app {

PerformanceMonthsMaker& performanceMonthsMaker() {
  static PerformanceMonthsMaker maker;
  return maker;
}

}  // namespace app
