/*
 * Turns JSON rows of the linen tables and the answer of the linen plan into value types, with
 * JsonRow reading single fields and rowsOf the nested lists. LinenPlan::fromJson is the way in for
 * a whole plan: it looks for a refusal first, then reads flats and places, and hands the same
 * answer on to LinenShortage::fromJson together with the plan's first day. An exception from an
 * entry deep in a list passes through every level, so a caller gets a whole plan or none.
 */
#include "app/core/domain/housekeeping/data/linen_models.h"

#include "app/core/data/json_row.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"

#include <QJsonArray>

namespace app {

namespace {

const QString kLinenId = QStringLiteral("id");
const QString kLinenOrgId = QStringLiteral("org_id");
const QString kLinenSetId = QStringLiteral("set_id");
const QString kLinenQuantity = QStringLiteral("quantity");

// Each element of a list in an answer, as a row; a missing or null list is empty.
template <typename T>
QList<T> rowsOf(const QJsonObject& answer, const QString& key) {
  const QJsonValue v = answer.value(key);
  QList<T> out;
  if (v.isNull() || v.isUndefined()) return out;
  // A wrong type is refused here because toArray() on a non-array gives an empty array, which
  // would pass for a list with nothing in it.
  if (!v.isArray()) throw RowFormatError("linen plan: \"" + key.toStdString() + "\" is not a list");
  for (const QJsonValue& entry : v.toArray()) {
    // The same trap one level down: toObject() on a number or a string would give an empty object,
    // and the error would no longer name the list.
    if (!entry.isObject()) throw RowFormatError("linen plan: an entry of \"" + key.toStdString() + "\" is not a row");
    out.append(T::fromJson(entry.toObject()));
  }
  return out;
}

// Only a JSON true counts. A missing key, null, 1 or the text "true" all give false, and nothing
// is thrown.
bool isTrue(const QJsonObject& row, const QString& key) { return row.value(key) == QJsonValue(true); }

}  // namespace

QString LinenLine::toString() const {
  return QStringLiteral("LinenLine(%1 x%2)").arg(setId).arg(quantity);
}

// Filled by position, type first and number second. Both members have the same type, so swapped
// values would still compile and give the key of another rule.
LinenRuleKey LinenRuleKey::ofFlat(const Flat& flat) { return {flat.typeOptionId(), flat.numberOptionId()}; }

QString LinenRuleKey::toString() const {
  // A missing id prints like an id spelled "null", so this text is for reading; equality and
  // hashing work on the optionals and keep the two apart.
  return QStringLiteral("LinenRuleKey(%1/%2)")
      .arg(typeOptionId.value_or(QStringLiteral("null")), numberOptionId.value_or(QStringLiteral("null")));
}

LinenSet LinenSet::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "linen_sets row");
  // Values follow the order of the fields in LinenSet, and the first three are all strings, so a
  // new or moved field must be matched here by hand. The fallbacks 0 and true agree with the
  // struct's own defaults.
  return {row.text(kLinenId), row.text(kLinenOrgId), row.text(QStringLiteral("name")),
          row.wholeNumber(QStringLiteral("sort_order"), 0), row.flag(QStringLiteral("active"), true)};
}

LinenSetItem LinenSetItem::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "linen_set_items row");
  (void)row.text(kLinenOrgId);
  // The quantity has no fallback, unlike the sort order of a set, so a row lacking it is not
  // quietly taken as zero pieces.
  return {row.text(kLinenId), row.text(kLinenSetId), row.text(QStringLiteral("item_id")), row.requiredWholeNumber(kLinenQuantity)};
}

FlatLinenRow FlatLinenRow::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "flat_linen_lines row");
  (void)row.text(kLinenOrgId);
  return {row.text(kLinenId), row.text(QStringLiteral("flat_id")), row.text(kLinenSetId), row.requiredWholeNumber(kLinenQuantity)};
}

LinenRuleRow LinenRuleRow::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "linen_rule_lines row");
  (void)row.text(kLinenOrgId);
  // Both option ids stay optional, so that key() can equal the key LinenRuleKey::ofFlat makes for
  // a flat that lacks a type or a number.
  return {row.text(kLinenId), row.optText(QStringLiteral("type_option_id")), row.optText(QStringLiteral("number_option_id")),
          row.text(kLinenSetId), row.requiredWholeNumber(kLinenQuantity)};
}

BuildingLinenRow BuildingLinenRow::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "building_linen_lines row");
  (void)row.text(kLinenOrgId);
  return {row.text(kLinenId), row.text(QStringLiteral("building_option_id")), row.text(kLinenSetId),
          row.requiredWholeNumber(kLinenQuantity)};
}

const LinenNeed& LinenNeed::nothing() {
  // Built once on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const LinenNeed none{};
  return none;
}

PlannedFlat PlannedFlat::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "planned flat");
  // The building flag goes through isTrue on the raw JSON, so an answer without it describes a
  // flat instead of failing.
  return {row.text(QStringLiteral("flat_id")), row.text(QStringLiteral("name")), row.optText(QStringLiteral("place")),
          row.requiredWholeNumber(QStringLiteral("cleans")), isTrue(json, QStringLiteral("building"))};
}

PlanItem PlanItem::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "plan item");
  PlanItem i;
  i.item = row.text(QStringLiteral("item"));
  // These three stay optional so that an unknown figure is not mixed up with a real 0, such as a
  // place counted and found empty.
  i.onHand = row.optWholeNumber(QStringLiteral("on_hand"));
  i.needed = row.optWholeNumber(QStringLiteral("needed"));
  i.shortAmount = row.optWholeNumber(QStringLiteral("short"));
  i.neededInPeriod = row.wholeNumber(QStringLiteral("needed_in_period"), 0);
  i.countedAt = row.optInstant(QStringLiteral("counted_at"));
  i.countedBy = row.optText(QStringLiteral("counted_by"));
  return i;
}

PlanPlace PlanPlace::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "plan place");
  return {row.text(QStringLiteral("location_id")), row.text(QStringLiteral("place")),
          rowsOf<PlanItem>(json, QStringLiteral("items"))};
}

int PlanPlace::shortTotal() const {
  int total = 0;
  // Shorts of 3, missing and 2 give 5. A total of 0 can therefore mean that nothing is short or
  // that the figures are not known.
  for (const PlanItem& i : items) total += i.shortAmount.value_or(0);
  return total;
}

LinenPlan LinenPlan::fromJson(const QJsonObject& answer) {
  // Looked at before any plan field: a refusal need not carry the dates, and reading those first
  // would report a malformed row in place of the refusal. An "error" that is null or not text does
  // not count as a refusal.
  const QJsonValue error = answer.value(QStringLiteral("error"));
  if (error.isString()) throw LinenPlanRefused(error.toString());
  const JsonRow row(answer, "linen plan");
  const QDate from = row.workDate(QStringLiteral("from"));
  (void)row.workDate(QStringLiteral("to"));
  LinenPlan plan;
  plan.cleans = row.wholeNumber(QStringLiteral("cleans"), 0);
  plan.flats = rowsOf<PlannedFlat>(answer, QStringLiteral("flats"));
  plan.places = rowsOf<PlanPlace>(answer, QStringLiteral("places"));
  // The shortage keys sit at the top level of the same answer, beside "flats" and "places", so the
  // whole answer is passed, not a nested object.
  plan.shortage = LinenShortage::fromJson(answer, from);
  return plan;
}

// The base class is initialised before error_, so the message is built from the text before it is
// moved away. what() and toString() give the same wording.
LinenPlanRefused::LinenPlanRefused(QString error)
    : std::runtime_error(("LinenPlanRefused(" + error + ")").toStdString()), error_(std::move(error)) {}

QString LinenPlanRefused::toString() const { return QStringLiteral("LinenPlanRefused(%1)").arg(error_); }

// Shortage ---------------------------------------------------------------------------------------

ShortItem ShortItem::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "short item");
  ShortItem i;
  i.item = row.text(QStringLiteral("item"));
  // On hand, needed, short and the count time are required here though PlanItem lets them be
  // missing, so a ShortItem has real figures and its fields need no optional.
  i.onHand = row.requiredWholeNumber(QStringLiteral("on_hand"));
  i.needed = row.requiredWholeNumber(QStringLiteral("needed"));
  i.shortAmount = row.requiredWholeNumber(QStringLiteral("short"));
  i.countedAt = row.instant(QStringLiteral("counted_at"));
  i.countedBy = row.optText(QStringLiteral("counted_by"));
  (void)row.optWholeNumber(QStringLiteral("needed_on_day"));
  return i;
}

ShortPlace ShortPlace::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "short place");
  return {row.text(QStringLiteral("location_id")), row.text(QStringLiteral("place")),
          rowsOf<ShortItem>(json, QStringLiteral("items"))};
}

UnplacedFlat UnplacedFlat::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "unplaced flat");
  return {row.text(QStringLiteral("flat_id")), row.text(QStringLiteral("name")), isTrue(json, QStringLiteral("building"))};
}

LinenShortage LinenShortage::fromJson(const QJsonObject& answer, const QDate& day) {
  LinenShortage s;
  s.day = day;
  s.places = rowsOf<ShortPlace>(answer, QStringLiteral("short"));
  // The number is read on its own and not compared with the length of the "unplaced" list, so code
  // using both should not assume that they agree.
  s.unplacedFlats = JsonRow(answer, "linen plan").wholeNumber(QStringLiteral("unplaced_flats"), 0);
  s.unplaced = rowsOf<UnplacedFlat>(answer, QStringLiteral("unplaced"));
  return s;
}

}  // namespace app
