#pragma once
// One organisation day's pings as the live map refreshes them: the first fetch reads everything,
// later ones only rows that arrived after the newest held, as long as no shift joined the day.
#include "app/core/domain/tracking/data/location_ping.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class PingAccumulator {
 public:
  using Pings = QHash<QString, QList<LocationPing>>;
  // PingRepository::forShifts, or a stand-in.
  using Reader = std::function<QCoro::Task<Pings>(QStringList shiftIds, std::optional<pobi::Instant> since)>;

  // Each asked shift's pings, by recorded time then id. A failing reader leaves everything as it was.
  QCoro::Task<Pings> fetch(QStringList shiftIds, Reader reader);
  // The same, holding the accumulator until the read is done: the one who asked may be gone by then
  // (a session that ends takes its providers along while their reads run on).
  static QCoro::Task<Pings> fetchHeld(std::shared_ptr<PingAccumulator> self, QStringList shiftIds, Reader reader);
  void clear();

  [[nodiscard]] const std::optional<pobi::Instant>& cursor() const { return cursor_; }

 private:
  std::vector<std::pair<QString, QList<LocationPing>>> byShift_;
  std::optional<pobi::Instant> cursor_;
  QSet<QString> shiftIds_;
};

}  // namespace app
