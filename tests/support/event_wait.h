#pragma once
// One bounded, event-driven wait for tests: turns the event loop until `done` holds or the bound
// runs out, and never sleeps.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include <functional>

namespace pobitest {

inline bool waitUntil(const std::function<bool()>& done, int boundMs) {
  QDeadlineTimer deadline(boundMs);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // As QTest::qWait does: a deleteLater() posted from the test's own body, with no loop running,
    // waits for this and never for processEvents.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

}  // namespace pobitest
