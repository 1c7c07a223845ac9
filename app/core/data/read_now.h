#pragma once
// Reading a future provider's value once, for an action rather than a view.

#include "platform/state/provider.h"

#include <QCoroTask>

#include <vector>

namespace app {

// The value of a future provider now: a held value at once; after a failure the base providers and
// the provider are invalidated first; while loading, waits (keeping it alive meanwhile).
template <typename P>
QCoro::Task<typename P::Data> readNow(pobi::ProviderContainer& container, const P& provider,
                                      const std::vector<const pobi::ProviderBase*>& base = {}) {
  const auto now = container.read(provider);
  if (!now.isLoading() && now.hasValue() && !now.hasError()) co_return now.value();
  if (now.hasError() && !now.isLoading()) {
    for (const pobi::ProviderBase* b : base) container.invalidate(*b);
    container.invalidate(provider);
  }
  co_return co_await container.future(provider);
}

template <typename P>
QCoro::Task<typename P::Data> readFresh(pobi::ProviderContainer& container, const P& provider) {
  container.invalidate(provider);
  co_return co_await container.future(provider);
}

}  // namespace app
