/*
 * Reads shift templates, swap requests and day notes from backend rows, and writes a template back
 * as an insert body. Each fromJson wraps its row in a JsonRow, which throws at the first column
 * that does not fit, so a returned record is complete. Columns read without being stored are
 * checked all the same. A template holds only minutes; its `on` method turns them into clock times
 * for a given day.
 */
#include "app/core/domain/scheduling/data/scheduling_models.h"

#include "app/core/data/json_row.h"

#include <QJsonArray>
#include <QTimeZone>

namespace app {

// Failures go through the caller's reader and so raise whatever exception type that reader was set
// up with; planned shifts rely on this. One item that is not text fails the whole list, so nothing
// is skipped silently.
QStringList readTextList(const JsonRow& r, const QString& key) {
  const QJsonValue v = r.value(key);
  if (v.isNull() || v.isUndefined()) return {};
  if (!v.isArray()) r.fail(key, "a list of texts");
  QStringList out;
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isString()) r.fail(key, "a list of texts");
    out << item.toString();
  }
  return out;
}

ShiftTemplate ShiftTemplate::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "shift template");
  ShiftTemplate t;
  t.id = r.text(QStringLiteral("id"));
  t.orgId = r.text(QStringLiteral("org_id"));
  t.name = r.text(QStringLiteral("name"));
  t.title = r.optText(QStringLiteral("title"));
  t.startMinutes = r.requiredWholeNumber(QStringLiteral("start_minutes"));
  t.lengthMinutes = r.requiredWholeNumber(QStringLiteral("length_minutes"));
  t.address = r.optText(QStringLiteral("address"));
  t.addressLat = r.optReal(QStringLiteral("address_lat"));
  t.addressLng = r.optReal(QStringLiteral("address_lng"));
  t.note = r.optText(QStringLiteral("note"));
  t.tasks = readTextList(r, QStringLiteral("tasks"));
  return t;
}

QJsonObject ShiftTemplate::toJson() const {
  // Each key is written even when its field is empty: empty optionals go out as null, and a
  // template without tasks sends an empty array.
  return {
      {QStringLiteral("org_id"), orgId},
      {QStringLiteral("name"), name},
      {QStringLiteral("title"), jsonOrNull(title)},
      {QStringLiteral("start_minutes"), startMinutes},
      {QStringLiteral("length_minutes"), lengthMinutes},
      {QStringLiteral("address"), jsonOrNull(address)},
      {QStringLiteral("address_lat"), jsonOrNull(addressLat)},
      {QStringLiteral("address_lng"), jsonOrNull(addressLng)},
      {QStringLiteral("note"), jsonOrNull(note)},
      {QStringLiteral("tasks"), QJsonArray::fromStringList(tasks)},
  };
}

std::pair<WallTime, WallTime> ShiftTemplate::on(QDate day) const {
  // Plain clock arithmetic: a zone-free calendar, so no daylight-saving hour is skipped or repeated.
  const QDateTime midnight(day, QTime(0, 0), Qt::UTC);
  // Widened to 64 bits before the multiplication, so a large minute count cannot overflow an int.
  const QDateTime start = midnight.addSecs(qint64(startMinutes) * 60);
  // The end may fall on a later date than the start: start minutes 1320 and length 480 give 22:00
  // on `day` and 06:00 on the day after.
  return {WallTime::fieldsOf(start), WallTime::fieldsOf(start.addSecs(qint64(lengthMinutes) * 60))};
}

QString swapStatusName(SwapStatus status) {
  switch (status) {
    case SwapStatus::requested: return QStringLiteral("requested");
    case SwapStatus::approved: return QStringLiteral("approved");
    case SwapStatus::declined: return QStringLiteral("declined");
    case SwapStatus::withdrawn: return QStringLiteral("withdrawn");
  }
  // Reached only by a value outside the enum, since the switch handles all four names.
  return QStringLiteral("requested");
}

std::optional<SwapStatus> swapStatusFromWire(const QString& text) {
  // A status added to the enum has to be added here as well, or it reads as unknown and
  // SwapRequest::fromJson refuses its rows.
  for (SwapStatus s : {SwapStatus::requested, SwapStatus::approved, SwapStatus::declined, SwapStatus::withdrawn}) {
    if (text == swapStatusName(s)) return s;
  }
  return std::nullopt;
}

SwapRequest SwapRequest::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "swap request");
  SwapRequest s;
  s.id = r.text(QStringLiteral("id"));
  (void)r.text(QStringLiteral("org_id"));
  s.shiftId = r.text(QStringLiteral("shift_id"));
  s.fromWorker = r.text(QStringLiteral("from_worker"));
  s.toWorker = r.optText(QStringLiteral("to_worker"));
  (void)r.optText(QStringLiteral("note"));
  // The parsed status is dropped after the check, so a caller that needs requests of one status
  // has to select them in its query.
  if (!swapStatusFromWire(r.text(QStringLiteral("status")))) r.fail(QStringLiteral("status"), "a swap status");
  return s;
}

DailyNote DailyNote::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "daily note");
  DailyNote n;
  n.id = r.text(QStringLiteral("id"));
  (void)r.text(QStringLiteral("org_id"));
  (void)r.workDate(QStringLiteral("day"));
  // A note must have a title; a null body is accepted and stays empty.
  n.title = r.text(QStringLiteral("title"));
  n.body = r.optText(QStringLiteral("body"));
  return n;
}

}  // namespace app
