#pragma once
// A call queued on the event loop: it runs after the code that is running now has returned to the loop.

#include <functional>

class QObject;

namespace pobi {

// Runs `fn` on a later turn of the current thread's event loop. With a context object the call is
// dropped when that object is gone by then.
void microtask(std::function<void()> fn);
void microtask(const QObject* context, std::function<void()> fn);

} // namespace pobi
