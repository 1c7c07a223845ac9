#pragma once
// A place where stock is kept (a storeroom, a cupboard in a building), a row of "stock_locations".

#include <QJsonObject>
#include <QString>

namespace app {

struct StockLocation {
  QString id;
  QString name;
  int sortOrder = 0;
  bool active = true;
  // Who takes stock from it: "housekeepers", "handymen" or "both".
  QString audience = QStringLiteral("housekeepers");

  [[nodiscard]] static StockLocation fromJson(const QJsonObject& row);
  // Active, and not kept for handymen only: where linen may be taken from.
  [[nodiscard]] bool holdsLinen() const { return active && audience != QLatin1String("handymen"); }
};

}  // namespace app
