#pragma once
// One item of the organisation's stock catalogue, a row of "stock_items".

#include <QJsonObject>
#include <QString>

namespace app {

struct StockItem {
  QString id;
  QString orgId;
  QString name;
  int sortOrder = 100;
  bool active = true;
  // On the organisation's general items list (not made for one place only).
  bool general = true;

  [[nodiscard]] static StockItem fromJson(const QJsonObject& row);
};

}  // namespace app
