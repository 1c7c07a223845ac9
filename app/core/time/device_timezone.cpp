/*
 * Asks the host for its zone name and turns exceptions, empty answers and names isKnownZone
 * rejects into no value, so awaiting callers need not handle channel errors.
 */
#include "app/core/time/device_timezone.h"

#include "app/core/time/work_clock.h"
#include "platform/channels/channels.h"

namespace app {

QCoro::Task<std::optional<QString>> deviceTimezone() {
  QString name;
  try {
    const QVariant answer = co_await pobi::Channels::instance().invokeMethod(
        QString::fromLatin1(pobi::channel::kTimezone), QStringLiteral("get"));
    name = answer.toString();
  } catch (...) {
    co_return std::nullopt;
  }
  if (name.isEmpty() || !isKnownZone(name)) co_return std::nullopt;
  co_return name;
}

}  // namespace app
