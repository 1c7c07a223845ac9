#pragma once
// One bounded, event-driven wait for tests: turns the event loop until `done` holds or the bound
// runs out, and never sleeps.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace pobitest {

inline bool waitUntil(const std::function<bool()>& done, int boundMs) {
  QDeadlineTimer deadline(boundMs);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  return done();
}

}  // namespace pobitest
