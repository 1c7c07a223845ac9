/*
 * Builds a planned shift, with its to-do lines, from one backend row and answers a few questions
 * about it. PlannedShift::fromJson reads the columns through one JsonRow and hands each embedded
 * task to ShiftTask::fromJson; a failure in either leaves as the same exception type, so one bad
 * task fails the whole shift. The remaining methods only read the finished record.
 */
#include "app/core/domain/scheduling/data/planned_shift.h"

#include "app/core/data/json_row.h"
#include "app/core/domain/scheduling/data/scheduling_models.h"
#include "app/core/places/geo.h"

#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>

namespace app {

ShiftTask ShiftTask::fromJson(const QJsonObject& row) {
  // The third argument swaps the reader's usual RowFormatError for PlannedShiftFormatError, which
  // callers of both fromJson methods have to catch.
  const JsonRow r(row, "planned shift task", raiseRowFailure<PlannedShiftFormatError>);
  ShiftTask t;
  t.id = r.text(QStringLiteral("id"));
  t.label = r.text(QStringLiteral("label"));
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
  // A null or missing list means a shift without tasks; any other value that is not an array fails
  // the row.
  if (!tasks.isNull() && !tasks.isUndefined()) {
    if (!tasks.isArray()) r.fail(QStringLiteral("planned_shift_tasks"), "a list of rows");
    for (const QJsonValue& t : tasks.toArray()) {
      if (!t.isObject()) r.fail(QStringLiteral("planned_shift_tasks"), "a list of rows");
      p.tasks.append(ShiftTask::fromJson(t.toObject()));
    }
    // The sort has to be stable to keep equal orders as they came: 100, 20, 100 becomes 20, then
    // the first 100, then the second.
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
  // The reader goes along, so a bad list also fails as PlannedShiftFormatError.
  p.areaOptionIds = readTextList(r, QStringLiteral("area_option_ids"));
  p.buildingOptionIds = readTextList(r, QStringLiteral("building_option_ids"));
  p.assignKind = shiftAssignKindFromWire(r.optText(QStringLiteral("assign_kind")));
  return p;
}

int PlannedShift::doneCount() const {
  return int(std::count_if(tasks.begin(), tasks.end(), [](const ShiftTask& t) { return t.doneAt.has_value(); }));
}

bool PlannedShift::isPinnable() const { return isDrawableCoordinate(addressLat, addressLng); }

QDate PlannedShift::dayIn(const QString& zone) const {
  // An unknown zone gives an invalid QTimeZone and so the UTC date, where orgLocal would throw.
  QTimeZone tz(zone.toUtf8());
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(startsAt.epochMillis(), Qt::UTC);
  // The zone can move the date: a start at 23:30 UTC on 3 May falls on 4 May in a zone two hours
  // ahead.
  return (tz.isValid() ? utc.toTimeZone(tz) : utc).date();
}

}  // namespace app
