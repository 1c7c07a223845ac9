/*
 * Computes each route's sort key once, sorts small entries that point into the given list, then
 * copies the routes out in that order.
 */
#include "app/features/tracking/logic/panel_order.h"

#include <algorithm>
#include <optional>

namespace app {

namespace {

std::optional<pobi::Instant> lastOut(const WorkerDayRoute& r) {
  std::optional<pobi::Instant> out;
  for (const Shift& s : r.shifts)
    if (s.clockOutAt() && (!out || *out < *s.clockOutAt())) out = s.clockOutAt();
  return out;
}

// The key is a ping time on the clock and a clock-out time off it; the two never meet, as the sort
// compares onClock first.
std::optional<pobi::Instant> keyOf(const WorkerDayRoute& r, bool onClock) {
  if (!onClock) return lastOut(r);
  if (const auto latest = r.latestPing()) return latest->recordedAt();
  return std::nullopt;
}

}  // namespace

QList<WorkerDayRoute> orderRoutesForPanel(const QList<WorkerDayRoute>& routes) {
  struct Entry {
    const WorkerDayRoute* route;
    bool onClock;
    std::optional<pobi::Instant> key;
    QString name;
  };
  QList<Entry> entries;
  entries.reserve(routes.size());
  for (const WorkerDayRoute& r : routes) {
    const bool on = r.isOnTheClock();
    entries << Entry{&r, on, keyOf(r, on), r.name.toLower()};
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.onClock != b.onClock) return a.onClock;
    // Equal keys, or two missing ones, fall through to the name; a missing key sorts after a
    // present one.
    if (a.key && b.key && *a.key != *b.key) return *b.key < *a.key;
    if (a.key.has_value() != b.key.has_value()) return a.key.has_value();
    return a.name < b.name;
  });
  QList<WorkerDayRoute> out;
  out.reserve(entries.size());
  for (const Entry& e : entries) out << *e.route;
  return out;
}

}  // namespace app
