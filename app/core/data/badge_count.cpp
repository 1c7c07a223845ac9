/*
 * Gives a badge its number, with 0 for no value.
 */
#include "app/core/data/badge_count.h"

namespace app {

int badgeCountOf(const pobi::AsyncValue<int>& value)
{
    const int* count = value.valueOrNull();
    return count ? *count : 0;
}

} // namespace app
