#pragma once
// Where linen falls short on the first day of a linen plan, and the planned flats whose linen has no
// storage place.

#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace app {

struct ShortItem {
  QString item;
  int onHand = 0;
  int needed = 0;
  int shortAmount = 0;
  pobi::Instant countedAt;
  std::optional<QString> countedBy;

  [[nodiscard]] static ShortItem fromJson(const QJsonObject& row);
};

struct ShortPlace {
  QString locationId;
  QString place;
  QList<ShortItem> items;

  [[nodiscard]] static ShortPlace fromJson(const QJsonObject& row);
};

struct UnplacedFlat {
  QString flatId;
  QString name;
  bool building = false;

  [[nodiscard]] static UnplacedFlat fromJson(const QJsonObject& row);
};

struct LinenShortage {
  QDate day;
  QList<ShortPlace> places;
  int unplacedFlats = 0;
  QList<UnplacedFlat> unplaced;

  // From a linen plan's answer: "short", "unplaced_flats" and "unplaced", for the given day.
  [[nodiscard]] static LinenShortage fromJson(const QJsonObject& answer, const QDate& day);
};

}  // namespace app
