#include "app/features/scheduling/data/planned_shift.h"

#include "app/core/data/json_row.h"

#include <QTimeZone>

namespace app {

PlannedShift PlannedShift::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "planned shift", raiseRowFailure<PlannedShiftFormatError>);
  PlannedShift p;
  p.id = r.text(QStringLiteral("id"));
  p.orgId = r.text(QStringLiteral("org_id"));
  p.workerId = r.optText(QStringLiteral("worker_id"));
  p.startsAt = r.instant(QStringLiteral("starts_at"));
  p.endsAt = r.instant(QStringLiteral("ends_at"));
  p.missedAt = r.optInstant(QStringLiteral("missed_at"));
  p.publishedAt = r.optInstant(QStringLiteral("published_at"));
  return p;
}

QDate PlannedShift::dayIn(const QString& zone) const {
  QTimeZone tz(zone.toUtf8());
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(startsAt.epochMillis(), Qt::UTC);
  return (tz.isValid() ? utc.toTimeZone(tz) : utc).date();
}

}  // namespace app
