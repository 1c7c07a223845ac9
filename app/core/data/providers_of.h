#pragma once
// The provider container of a place in the view tree. A scope widget (the session scope) marks itself
// with its container; a place finds the nearest one by walking up its parents. Reading it does not
// listen to anything.

#include "platform/state/provider.h"

class QObject;

namespace app {

struct ProvidersOf {
    // Name of the object property that marks a scope.
    static constexpr const char* kScopeProperty = "pobi_providerScope";

    // Marks `scope` as the scope of `container` (nullptr unmarks it). The mark holds the container
    // weakly: a scope that outlives its container answers with an error, never a dangling container.
    static void setScope(QObject* scope, pobi::ProviderContainer* container);

    // The container of the nearest scope at or above `place`. Raises pobi::StateError when there is
    // none, or when that scope's container has ended.
    [[nodiscard]] static pobi::ProviderContainer& providers(const QObject* place);
};

} // namespace app
