/*
 * Turns JSON rows of planned shifts into typed values and works out the local day a shift starts
 * on. A shift's parser reads its own columns through a JsonRow, hands each embedded to-do row to
 * the task parser and then sorts the tasks. Both parsers give their JsonRow the same failure type,
 * so a bad task is reported like a bad shift and stops the whole parse.
 */
#include "app/features/scheduling/data/planned_shift.h"

#include "app/core/data/json_row.h"

#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>

namespace app {

namespace {

// A list of texts; null or missing gives an empty list.
QStringList textList(const JsonRow& r, const QString& key) {
  const QJsonValue v = r.value(key);
  if (v.isNull() || v.isUndefined()) return {};
  // toArray() on a value that is not an array gives an empty one, so without this check a
  // malformed column would pass as an empty list.
  if (!v.isArray()) r.fail(key, "a list of texts");
  QStringList out;
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isString()) r.fail(key, "a list of texts");
    out << item.toString();
  }
  return out;
}

}  // namespace

ShiftAssignKind shiftAssignKindFromWire(const std::optional<QString>& text) {
  // An empty optional equals neither text, so it falls through to the last return. The match is
  // case-sensitive: "Both" reads as cleaning.
  if (text == QLatin1String("maintenance")) return ShiftAssignKind::maintenance;
  if (text == QLatin1String("both")) return ShiftAssignKind::both;
  return ShiftAssignKind::cleaning;
}

QString shiftAssignKindName(ShiftAssignKind kind) {
  switch (kind) {
    case ShiftAssignKind::cleaning: return QStringLiteral("cleaning");
    case ShiftAssignKind::maintenance: return QStringLiteral("maintenance");
    case ShiftAssignKind::both: return QStringLiteral("both");
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new kind is not handled.
  return QStringLiteral("cleaning");
}

ShiftTask ShiftTask::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "planned shift task", raiseRowFailure<PlannedShiftFormatError>);
  ShiftTask t;
  t.id = r.text(QStringLiteral("id"));
  t.label = r.text(QStringLiteral("label"));
  // The fallback of 100 matches the field's default in the struct.
  t.sortOrder = r.wholeNumber(QStringLiteral("sort_order"), 100);
  t.doneAt = r.optInstant(QStringLiteral("done_at"));
  return t;
}

PlannedShift PlannedShift::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "planned shift", raiseRowFailure<PlannedShiftFormatError>);
  PlannedShift p;
  p.id = r.text(QStringLiteral("id"));
  p.orgId = r.text(QStringLiteral("org_id"));
  p.workerId = r.optText(QStringLiteral("worker_id"));
  p.startsAt = r.instant(QStringLiteral("starts_at"));
  p.endsAt = r.instant(QStringLiteral("ends_at"));
  p.note = r.optText(QStringLiteral("note"));
  p.title = r.optText(QStringLiteral("title"));
  p.address = r.optText(QStringLiteral("address"));
  p.addressLat = r.optReal(QStringLiteral("address_lat"));
  p.addressLng = r.optReal(QStringLiteral("address_lng"));
  const QJsonValue tasks = r.value(QStringLiteral("planned_shift_tasks"));
  // A row read without the embedded to-do lines, or with null there, keeps an empty task list.
  if (!tasks.isNull() && !tasks.isUndefined()) {
    if (!tasks.isArray()) r.fail(QStringLiteral("planned_shift_tasks"), "a list of rows");
    for (const QJsonValue& t : tasks.toArray()) {
      if (!t.isObject()) r.fail(QStringLiteral("planned_shift_tasks"), "a list of rows");
      p.tasks.append(ShiftTask::fromJson(t.toObject()));
    }
    // The sort must be stable to keep rows of one order as they came: orders 100, 20, 100 become
    // 20, then the first 100, then the second.
    std::stable_sort(p.tasks.begin(), p.tasks.end(),
                     [](const ShiftTask& a, const ShiftTask& b) { return a.sortOrder < b.sortOrder; });
  }
  p.missedAt = r.optInstant(QStringLiteral("missed_at"));
  p.publishedAt = r.optInstant(QStringLiteral("published_at"));
  p.acknowledgedAt = r.optInstant(QStringLiteral("acknowledged_at"));
  p.breakMinutes = r.wholeNumber(QStringLiteral("break_minutes"), 0);
  p.colour = r.optText(QStringLiteral("colour"));
  p.createdBy = r.optText(QStringLiteral("created_by"));
  p.createdAt = r.optInstant(QStringLiteral("created_at"));
  p.groupId = r.optText(QStringLiteral("group_id"));
  p.areaOptionIds = textList(r, QStringLiteral("area_option_ids"));
  p.buildingOptionIds = textList(r, QStringLiteral("building_option_ids"));
  p.assignKind = shiftAssignKindFromWire(r.optText(QStringLiteral("assign_kind")));
  return p;
}

// The day depends on the zone: a start at 22:30 UTC on 1 July falls on 2 July in Europe/Berlin,
// which is two hours ahead in summer.
QDate PlannedShift::dayIn(const QString& zone) const {
  QTimeZone tz(zone.toUtf8());
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(startsAt.epochMillis(), Qt::UTC);
  return (tz.isValid() ? utc.toTimeZone(tz) : utc).date();
}

}  // namespace app
