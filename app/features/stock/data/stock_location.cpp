/*
 * Turns one stock_locations row into a StockLocation. Id and name have no fallback here, while
 * sort order, active and audience fall back to 0, true and "housekeepers".
 */
#include "app/features/stock/data/stock_location.h"

#include "app/core/data/json_row.h"

namespace app {

StockLocation StockLocation::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "stock_locations row");
  StockLocation l;
  l.id = row.text(QStringLiteral("id"));
  l.name = row.text(QStringLiteral("name"));
  l.sortOrder = row.wholeNumber(QStringLiteral("sort_order"), 0);
  l.active = row.flag(QStringLiteral("active"), true);
  l.audience = row.optText(QStringLiteral("audience")).value_or(QStringLiteral("housekeepers"));
  return l;
}

}  // namespace app
