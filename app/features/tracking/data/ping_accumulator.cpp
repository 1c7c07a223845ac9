/*
 * Merges repeated reads of a day's pings into one held list per shift. fetch decides between a
 * full and an incremental read, waits for the reader, and only then changes the held pings, the
 * set of shift ids and the cursor, which the next call relies on.
 */
#include "app/features/tracking/data/ping_accumulator.h"

#include <algorithm>

namespace app {

void PingAccumulator::clear() {
  byShift_.clear();
  cursor_.reset();
  shiftIds_.clear();
}

QCoro::Task<PingAccumulator::Pings> PingAccumulator::fetchHeld(std::shared_ptr<PingAccumulator> self,
                                                               QStringList shiftIds, Reader reader) {
  // fetch has only a bare this, so the shared pointer in this coroutine's frame is what keeps the
  // object alive.
  auto fetching = self->fetch(std::move(shiftIds), std::move(reader));
  co_return co_await std::move(fetching);
}

QCoro::Task<PingAccumulator::Pings> PingAccumulator::fetch(QStringList shiftIds, Reader reader) {
  if (shiftIds.isEmpty()) {
    clear();
    co_return Pings{};
  }
  const QSet<QString> asked(shiftIds.begin(), shiftIds.end());
  // With A and B held, asking for A alone or for both is incremental; asking for A and C reads
  // everything again.
  const bool incremental = cursor_ && shiftIds_.contains(asked);
  const std::optional<pobi::Instant> since = incremental ? cursor_ : std::nullopt;
  auto reading = reader(shiftIds, since);
  const Pings answer = co_await std::move(reading);

  if (!incremental) byShift_.clear();
  for (auto it = answer.constBegin(); it != answer.constEnd(); ++it) {
    auto held = std::find_if(byShift_.begin(), byShift_.end(), [&](const auto& e) { return e.first == it.key(); });
    if (held == byShift_.end()) {
      byShift_.emplace_back(it.key(), it.value());
      continue;
    }
    // Rows already held are skipped by id, so an overlapping answer adds nothing twice.
    QSet<qint64> ids;
    for (const LocationPing& p : held->second) ids.insert(p.id());
    for (const LocationPing& p : it.value())
      if (!ids.contains(p.id())) {
        held->second << p;
        ids.insert(p.id());
      }
  }
  for (auto& [id, pings] : byShift_)
    std::stable_sort(pings.begin(), pings.end(), [](const LocationPing& a, const LocationPing& b) {
      return a.recordedAt() != b.recordedAt() ? a.recordedAt() < b.recordedAt() : a.id() < b.id();
    });
  std::erase_if(byShift_, [&](const auto& e) { return !asked.contains(e.first); });
  shiftIds_ = asked;
  // The cursor follows createdAt, while the sort uses recordedAt: a ping recorded early but stored
  // late still counts as new.
  for (const auto& [id, pings] : byShift_)
    for (const LocationPing& p : pings)
      if (!cursor_ || p.createdAt() > *cursor_) cursor_ = p.createdAt();
  Pings out;
  for (const auto& [id, pings] : byShift_) out.insert(id, pings);
  co_return out;
}

}  // namespace app
