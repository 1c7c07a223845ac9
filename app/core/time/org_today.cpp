/*
 * Delivers a zone's date to a listener, then again after each of that zone's midnights, on a timer
 * that is re-armed at every tick. Listening to orgTodayStream creates a Ticker and starts its
 * timer with no delay; each tick hands over the date and sleeps for the time untilNextOrgMidnight
 * returns.
 */
#include "app/core/time/org_today.h"

#include "app/core/time/work_clock.h"
#include "platform/async/clock.h"

#include <memory>

namespace app {

namespace {

constexpr qint64 kFullDayMs = 86'400'000;

QString zoneOrLondon(const QString& zone) {
  return isKnownZone(zone) ? zone : QString::fromLatin1(kDefaultOrgZone);
}

QDateTime nowUtc() { return QDateTime::fromMSecsSinceEpoch(pobi::Clock::instance().nowMs(), Qt::UTC); }

// One listener's ticking: emit, then wait for the next midnight, until cancelled.
struct Ticker : std::enable_shared_from_this<Ticker> {
  QString zone;
  std::function<void(const QDate&)> deliver;
  pobi::Timer timer;

  void tick() {
    const QDateTime now = nowUtc();
    deliver(orgLocal(now, zone).date());
    // The timer belongs to the ticker, so a callback holding a shared pointer could keep its own
    // owner alive; the weak one does nothing once the subscription has let go.
    std::weak_ptr<Ticker> weak = weak_from_this();
    timer.start(pobi::Clock::instance(), untilNextOrgMidnight(now, zone), [weak] {
      if (auto self = weak.lock()) self->tick();
    });
  }
};

}  // namespace

qint64 untilNextOrgMidnight(const QDateTime& now, const QString& zone) {
  const QString z = zoneOrLondon(zone);
  const QDate today = orgLocal(now, z).date();
  // Midnight comes from the calendar, not from adding 24 hours: from 00:00 on 30 March 2025 in
  // Europe/London the wait is 23 hours.
  const QDateTime next = wallToUtc(WallTime(today.addDays(1)), z);
  const qint64 wait = now.msecsTo(next);
  // A wait of zero would make tick() re-arm itself without pause.
  return wait > 0 ? wait : kFullDayMs;
}

pobi::Stream<QDate> orgTodayStream(const QString& zone) {
  const QString z = zoneOrLondon(zone);
  return pobi::Stream<QDate>([z](pobi::StreamHandlers<QDate> handlers) {
    auto ticker = std::make_shared<Ticker>();
    ticker->zone = z;
    ticker->deliver = [onData = handlers.onData](const QDate& d) {
      if (onData) onData(d);
    };
    std::weak_ptr<Ticker> weak = ticker;
    ticker->timer.start(pobi::Clock::instance(), 0, [weak] {
      if (auto self = weak.lock()) self->tick();
    });
    // The subscription owns the ticker: cancelling it drops the pending timer.
    return pobi::StreamSubscription([ticker]() mutable { ticker->timer.cancel(); ticker.reset(); });
  });
}

}  // namespace app
