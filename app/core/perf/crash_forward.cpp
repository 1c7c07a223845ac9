/*
 * Forwards errors and notes to CrashReporting, passing an empty stack text as none so it is not
 * reported as a stack.
 */
#include "app/core/perf/crash_forward.h"

#include "app/core/support/crash_reporting.h"

#include <optional>

namespace app {

void reportToCrash(const QString& what, std::exception_ptr error, const QString& stack)
{
    CrashReporting::report(what, error, stack.isEmpty() ? std::nullopt : std::optional<QString>(stack));
}

void noteToCrash(const QString& what, const QString& detail) { CrashReporting::note(what, detail); }

} // namespace app
