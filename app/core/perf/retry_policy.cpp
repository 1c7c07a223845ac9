/*
 * Weighs a failed load by its cause first and its retry count second.
 */
#include "app/core/perf/retry_policy.h"

#include "platform/backend/errors.h"

namespace app {

bool isStatementTimeout(std::exception_ptr error)
{
    // Rethrowing is how the type behind an exception_ptr is found, and rethrowing a null one is
    // undefined, so null leaves here.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const pobi::PostgrestException& e) {
        return e.code && *e.code == QStringLiteral("57014");
    } catch (...) {
        return false;
    }
}

std::optional<qint64> appRetryPolicy(int retryCount, std::exception_ptr error)
{
    if (isStatementTimeout(error))
        return std::nullopt;
    if (retryCount > 1)
        return std::nullopt;
    return qint64(retryCount + 1) * 400;
}

} // namespace app
