#pragma once
// A place where stock is kept (a storeroom, a cupboard in a building), a row of the summary view
// "stock_location_summary": the place with when and by whom it was last counted.

#include "platform/backend/instant.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace app {

// Who counts a place.
enum class StockAudience { housekeepers, handymen, both };

// "handymen" and "both" read as such; anything else (and nothing) as housekeepers.
[[nodiscard]] StockAudience stockAudienceFromWire(const QString& wire);
[[nodiscard]] QString stockAudienceWire(StockAudience audience);

struct StockLocation {
  QString id;
  QString orgId;
  QString name;
  int sortOrder = 0;
  bool active = true;
  StockAudience audience = StockAudience::housekeepers;
  std::optional<pobi::Instant> lastCountedAt;
  std::optional<QString> lastCountedByName;

  [[nodiscard]] static StockLocation fromJson(const QJsonObject& row);
  // Active, and not kept for handymen only: where linen may be taken from.
  [[nodiscard]] bool holdsLinen() const { return active && audience != StockAudience::handymen; }
};

}  // namespace app
