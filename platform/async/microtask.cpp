/*
 * Defers calls by posting them to the application object's event queue.
 */
#include "platform/async/microtask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace pobi {

void microtask(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void microtask(const QObject* context, std::function<void()> fn)
{
    QPointer<const QObject> guard(context);
    microtask([guard, fn = std::move(fn)] {
        // Tested when the call runs, since the object may go while it is queued.
        if (guard)
            fn();
    });
}

} // namespace pobi
