#pragma once
// A getter for a signed file link: the first call takes the link the provider has (or is loading),
// every further call asks for a new one, since a viewer that asks again usually found the old link
// expired.

#include "platform/state/provider.h"

#include <QString>

#include <functional>

namespace app {

using FreshLinkGetter = std::function<QCoro::Task<QString>()>;

// The getter raises the provider's failure; the next call refreshes again. It holds the container
// weakly and raises pobi::StateError once the container has ended.
[[nodiscard]] FreshLinkGetter freshLinkFrom(pobi::ProviderContainer& container,
                                            const pobi::FutureProvider<QString>& linkProvider);

} // namespace app
