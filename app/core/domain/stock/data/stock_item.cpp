/*
 * Builds a stock item from one JSON row, with the struct's own defaults as the fallbacks: 100 for
 * the sort order and true for both flags.
 */
#include "app/core/domain/stock/data/stock_item.h"

#include "app/core/data/json_row.h"

namespace app {

StockItem StockItem::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "stock_items row");
  StockItem i;
  i.id = row.text(QStringLiteral("id"));
  i.orgId = row.text(QStringLiteral("org_id"));
  i.name = row.text(QStringLiteral("name"));
  i.sortOrder = row.wholeNumber(QStringLiteral("sort_order"), 100);
  i.active = row.flag(QStringLiteral("active"), true);
  i.general = row.flag(QStringLiteral("general"), true);
  return i;
}

}  // namespace app
