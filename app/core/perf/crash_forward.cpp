#include "app/core/perf/crash_forward.h"

#include "platform/state/async_value.h"

#include <QDebug>

namespace app {

void reportToCrash(const QString& what, std::exception_ptr error, const QString& stack)
{
    Q_UNUSED(stack);
    qWarning().noquote() << what << pobi::exceptionText(error);
}

void noteToCrash(const QString& what, const QString& detail)
{
    qWarning().noquote() << what + QStringLiteral(": ") + detail;
}

} // namespace app
