/*
 * Builds a stock place from a summary row and converts its audience to and from the wire name. The
 * id and name are read without a fallback, while the organisation, audience and last count may be
 * absent. An unknown audience becomes housekeepers, so writing it back would send "housekeepers"
 * and not the text that was read.
 */
#include "app/core/domain/stock/data/stock_location.h"

#include "app/core/data/json_row.h"

namespace app {

StockAudience stockAudienceFromWire(const QString& wire) {
  if (wire == QLatin1String("handymen")) return StockAudience::handymen;
  if (wire == QLatin1String("both")) return StockAudience::both;
  return StockAudience::housekeepers;
}

QString stockAudienceWire(StockAudience audience) {
  switch (audience) {
    case StockAudience::handymen: return QStringLiteral("handymen");
    case StockAudience::both: return QStringLiteral("both");
    // Leaves the switch for the shared return, which also serves a value outside the enumerators.
    case StockAudience::housekeepers: break;
  }
  return QStringLiteral("housekeepers");
}

StockLocation StockLocation::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "stock_locations row");
  StockLocation l;
  l.id = row.text(QStringLiteral("id"));
  l.orgId = row.optText(QStringLiteral("org_id")).value_or(QString());
  l.name = row.text(QStringLiteral("name"));
  l.sortOrder = row.wholeNumber(QStringLiteral("sort_order"), 0);
  l.active = row.flag(QStringLiteral("active"), true);
  l.audience = stockAudienceFromWire(row.optText(QStringLiteral("audience")).value_or(QString()));
  // A count time that is not text (or does not parse) counts as never counted.
  if (json.value(QStringLiteral("last_counted_at")).isString()) {
    // Caught here so that one bad time costs only this field, not the row and the list being built
    // from it.
    try {
      l.lastCountedAt = row.instant(QStringLiteral("last_counted_at"));
    } catch (const std::exception&) {
      l.lastCountedAt.reset();
    }
  }
  if (json.value(QStringLiteral("last_counted_by_name")).isString())
    l.lastCountedByName = json.value(QStringLiteral("last_counted_by_name")).toString();
  return l;
}

}  // namespace app
