/*
 * Keeps shaped geometry per shift and reshapes a shift only when its signature changes. needsSync
 * compares signatures without shaping anything, sync does the work and reports whether a redraw is
 * due, and of reads the result. The two hashes share their keys, so an entry is added to or
 * removed from both.
 */
#include "app/features/tracking/data/route_geometry_cache.h"

#include "app/core/time/day_key.h"

#include <QCoroFuture>
#include <QSet>

namespace app {

// Built from the raw pings before cleaning. A running shift s1 without pings gives "s1|0||null",
// and clocking out changes the last part.
QString RouteGeometryCache::signatureOf(const GeometryWork& work) {
  const QString last = work.pings.isEmpty() ? QString() : QString::number(work.pings.last().id());
  const QString out = work.shift.clockOutAt() ? isoUtc(*work.shift.clockOutAt()) : QStringLiteral("null");
  return work.shift.id() + QLatin1Char('|') + QString::number(work.pings.size()) + QLatin1Char('|') + last +
         QLatin1Char('|') + out;
}

ShiftGeometry RouteGeometryCache::of(const QString& shiftId) const { return geometry_.value(shiftId); }

bool RouteGeometryCache::needsSync(const QList<GeometryWork>& work) const {
  for (const GeometryWork& w : work)
    if (signatures_.value(w.shift.id()) != signatureOf(w) || !signatures_.contains(w.shift.id())) return true;
  return false;
}

// Takes the work by value, since the loop refers to its elements across the wait for a background
// shift.
QCoro::Task<bool> RouteGeometryCache::sync(QList<GeometryWork> work) {
  bool changed = false;
  QSet<QString> listed;
  for (const GeometryWork& w : work) {
    const QString id = w.shift.id();
    listed.insert(id);
    const QString sig = signatureOf(w);
    if (signatures_.contains(id) && signatures_.value(id) == sig) continue;
    ShiftGeometry g;
    if (w.pings.size() >= kBackgroundGeometryPings) {
      QFuture<ShiftGeometry> shaping = shiftGeometryAsync(w.shift, w.pings);
      g = co_await shaping;
    } else {
      g = shiftGeometryOf(w.shift, w.pings);
    }
    geometry_.insert(id, g);
    signatures_.insert(id, sig);
    changed = true;
  }
  for (auto it = geometry_.begin(); it != geometry_.end();) {
    if (listed.contains(it.key())) {
      ++it;
    } else {
      signatures_.remove(it.key());
      // erase returns the next entry, so the iterator is advanced only in the other branch.
      it = geometry_.erase(it);
      changed = true;
    }
  }
  co_return changed;
}

}  // namespace app
