#pragma once
// Numbers for badges: a badge never shows a loading or failed state, only 0 until there is a value.
// A failed refresh keeps showing the value from before.

#include "platform/state/async_value.h"

namespace app {

[[nodiscard]] int badgeCountOf(const pobi::AsyncValue<int>& value);

template <typename List>
[[nodiscard]] int badgeLengthOf(const pobi::AsyncValue<List>& value)
{
    const List* list = value.valueOrNull();
    return list ? int(list->size()) : 0;
}

} // namespace app
