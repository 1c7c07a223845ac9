#include "app/core/data/fresh_link.h"

#include <memory>

namespace app {

namespace {

QCoro::Task<QString> fetchFreshLink(std::weak_ptr<pobi::ContainerCore> weakCore,
                                    pobi::FutureProvider<QString> provider, std::shared_ptr<bool> used)
{
    auto core = weakCore.lock();
    if (!core || core->disposed || !core->owner)
        throw pobi::StateError("fresh link asked after its provider container ended");
    pobi::ProviderContainer& container = *core->owner;
    core.reset();

    // Listen for the whole call, so the provider is not disposed under us.
    pobi::Subscription hold = container.listen(provider, [] {});
    const bool usedBefore = std::exchange(*used, true);
    const auto now = container.read(provider);
    if (usedBefore || (now.hasError() && !now.isLoading()))
        container.invalidate(provider);
    co_return co_await container.future(provider);
}

} // namespace

FreshLinkGetter freshLinkFrom(pobi::ProviderContainer& container, const pobi::FutureProvider<QString>& linkProvider)
{
    std::weak_ptr<pobi::ContainerCore> weakCore = container.core();
    auto used = std::make_shared<bool>(false);
    return [weakCore, linkProvider, used]() { return fetchFreshLink(weakCore, linkProvider, used); };
}

} // namespace app
