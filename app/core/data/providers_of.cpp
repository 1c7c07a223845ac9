#include "app/core/data/providers_of.h"

#include <QObject>
#include <QVariant>

#include <memory>

namespace app {

// What a scope widget carries; weak, so an ended container is seen as ended.
struct ProviderScopeMark {
    std::weak_ptr<pobi::ContainerCore> core;
};

} // namespace app

Q_DECLARE_METATYPE(app::ProviderScopeMark)

namespace app {

void ProvidersOf::setScope(QObject* scope, pobi::ProviderContainer* container)
{
    if (!scope)
        return;
    if (!container) {
        scope->setProperty(kScopeProperty, QVariant());
        return;
    }
    scope->setProperty(kScopeProperty, QVariant::fromValue(ProviderScopeMark{container->core()}));
}

pobi::ProviderContainer& ProvidersOf::providers(const QObject* place)
{
    // A widget's parent object is its parent widget, so this is the widget tree's own walk.
    for (const QObject* w = place; w; w = w->parent()) {
        const QVariant mark = w->property(kScopeProperty);
        if (mark.metaType() != QMetaType::fromType<ProviderScopeMark>())
            continue;
        auto core = mark.value<ProviderScopeMark>().core.lock();
        if (!core || core->disposed || !core->owner)
            throw pobi::StateError("the provider scope of this view has ended");
        return *core->owner;
    }
    throw pobi::StateError("no provider scope above this view");
}

} // namespace app
