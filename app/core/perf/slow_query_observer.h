#pragma once
// Reports providers whose query the database cancelled for taking too long, once per provider name.
// Every provider container gets a new observer, so a new session reports them afresh.

#include "platform/state/provider.h"

#include <QSet>
#include <QString>

#include <exception>
#include <functional>

namespace app {

class SlowQueryObserver final : public pobi::ProviderObserver {
public:
    // (label, failure, stack trace); crash reporting by default.
    using Reporter = std::function<void(const QString& what, std::exception_ptr error, const QString& stack)>;

    explicit SlowQueryObserver(Reporter reporter = {});

    void providerDidFail(const pobi::ProviderContext& context, std::exception_ptr error) override;
    // The same with a stack trace at hand.
    void providerDidFail(const pobi::ProviderContext& context, std::exception_ptr error, const QString& stack);

private:
    Reporter reporter_;
    QSet<QString> reported_;
};

} // namespace app
