#pragma once
// Linen: a list of linen lines (a set and how many of it) says what a flat, a building or a flat kind
// needs; sets are lists of stock items. Rows of the linen tables, the rule key, and the answer of the
// server's linen plan.

#include "app/core/domain/housekeeping/data/linen_shortage.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace app {

class Flat;

// A linen set id and a whole number of that set.
struct LinenLine {
  QString setId;
  int quantity = 0;

  bool operator==(const LinenLine&) const = default;
  // "LinenLine(<set id> x<quantity>)".
  [[nodiscard]] QString toString() const;
};

inline size_t qHash(const LinenLine& line, size_t seed = 0) noexcept {
  return qHashMulti(seed, line.setId, line.quantity);
}

// The key of a linen rule: a flat kind as its type option and its number option ("setup"), each
// possibly missing. A missing id equals only a missing id.
struct LinenRuleKey {
  std::optional<QString> typeOptionId;
  std::optional<QString> numberOptionId;

  [[nodiscard]] static LinenRuleKey ofFlat(const Flat& flat);
  bool operator==(const LinenRuleKey&) const = default;
  // "LinenRuleKey(<type id>/<number id>)", a missing id as "null".
  [[nodiscard]] QString toString() const;
};

inline size_t qHash(const LinenRuleKey& key, size_t seed = 0) noexcept {
  return qHashMulti(seed, key.typeOptionId.has_value(), key.typeOptionId.value_or(QString()),
                    key.numberOptionId.has_value(), key.numberOptionId.value_or(QString()));
}

// A row of "linen_sets". Sets are retired, never deleted.
struct LinenSet {
  QString id;
  QString orgId;
  QString name;
  int sortOrder = 0;
  bool active = true;

  [[nodiscard]] static LinenSet fromJson(const QJsonObject& row);
};

// A row of "linen_set_items": how many of a stock item one set holds.
struct LinenSetItem {
  QString id;
  QString setId;
  QString itemId;
  int quantity = 0;

  [[nodiscard]] static LinenSetItem fromJson(const QJsonObject& row);
};

// A row of "flat_linen_lines": a flat's own list.
struct FlatLinenRow {
  QString id;
  QString flatId;
  QString setId;
  int quantity = 0;

  [[nodiscard]] static FlatLinenRow fromJson(const QJsonObject& row);
};

// A row of "linen_rule_lines": a line of the rule of one flat kind.
struct LinenRuleRow {
  QString id;
  std::optional<QString> typeOptionId;
  std::optional<QString> numberOptionId;
  QString setId;
  int quantity = 0;

  [[nodiscard]] static LinenRuleRow fromJson(const QJsonObject& row);
  [[nodiscard]] LinenRuleKey key() const { return {typeOptionId, numberOptionId}; }
};

// A row of "building_linen_lines".
struct BuildingLinenRow {
  QString id;
  QString buildingOptionId;
  QString setId;
  int quantity = 0;

  [[nodiscard]] static BuildingLinenRow fromJson(const QJsonObject& row);
};

// Where a flat's linen comes from.
enum class LinenSource { none, overridden, rule };

struct LinenNeed {
  QList<LinenLine> lines;
  LinenSource source = LinenSource::none;

  // No lines, source none: the one answer for a flat that needs nothing.
  [[nodiscard]] static const LinenNeed& nothing();
};

// A flat (or building) with cleans in the plan's period.
struct PlannedFlat {
  QString flatId;
  QString name;
  // The storage place its linen comes from.
  std::optional<QString> place;
  int cleans = 0;
  bool building = false;

  [[nodiscard]] static PlannedFlat fromJson(const QJsonObject& row);
};

// One stock item at a place in the plan.
struct PlanItem {
  QString item;
  std::optional<int> onHand;
  std::optional<int> needed;
  std::optional<int> shortAmount;
  int neededInPeriod = 0;
  std::optional<pobi::Instant> countedAt;
  std::optional<QString> countedBy;

  [[nodiscard]] static PlanItem fromJson(const QJsonObject& row);
};

struct PlanPlace {
  QString locationId;
  QString place;
  QList<PlanItem> items;

  [[nodiscard]] static PlanPlace fromJson(const QJsonObject& row);
  // The items' short amounts added up, a missing one as 0.
  [[nodiscard]] int shortTotal() const;
};

// The answer of the "linen_plan" procedure.
struct LinenPlan {
  int cleans = 0;
  QList<PlannedFlat> flats;
  QList<PlanPlace> places;
  // Of the plan's first day.
  LinenShortage shortage;

  // Raises LinenPlanRefused when the answer carries an "error" text, RowFormatError when it is not
  // a plan.
  [[nodiscard]] static LinenPlan fromJson(const QJsonObject& answer);
};

// The plan's own refusal ("admin_only", or a period the server will not plan).
class LinenPlanRefused : public std::runtime_error {
 public:
  explicit LinenPlanRefused(QString error);
  [[nodiscard]] const QString& error() const { return error_; }
  // "LinenPlanRefused(<error>)".
  [[nodiscard]] QString toString() const;

 private:
  QString error_;
};

}  // namespace app
