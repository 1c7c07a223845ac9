#include "app/core/perf/slow_query_observer.h"

#include "app/core/perf/crash_forward.h"
#include "app/core/perf/retry_policy.h"

namespace app {

SlowQueryObserver::SlowQueryObserver(Reporter reporter)
    : reporter_(reporter ? std::move(reporter) : Reporter(&reportToCrash))
{
}

void SlowQueryObserver::providerDidFail(const pobi::ProviderContext& context, std::exception_ptr error)
{
    providerDidFail(context, error, QString());
}

void SlowQueryObserver::providerDidFail(const pobi::ProviderContext& context, std::exception_ptr error,
                                        const QString& stack)
{
    if (!isStatementTimeout(error))
        return;
    // The container names providers by their given name, or by their type when they have none.
    const QString& name = context.name;
    if (reported_.contains(name))
        return;
    reported_.insert(name);
    reporter_(QStringLiteral("slow query: ") + name, error, stack);
}

} // namespace app
