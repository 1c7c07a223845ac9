#include "app/root/legacy_queues.h"

#include "app/core/domain/timeclock/data/punch_queue.h"
#include "app/core/support/crash_reporting.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace app {

void adoptLegacyPings(pobi::Prefs& prefs, const std::optional<QString>& memberId) {
  const QString legacy = QStringLiteral("pobi.pending_pings");
  const auto value = prefs.getString(legacy);
  if (!value || !memberId || memberId->isEmpty()) return;
  const QJsonDocument doc = QJsonDocument::fromJson(value->toUtf8());
  QJsonArray mine;
  for (const QJsonValue& ping : doc.array()) {
    if (ping.toObject().value(QLatin1String("worker_id")).toString() == *memberId) mine.append(ping);
  }
  if (mine.isEmpty()) return;
  const QString own = legacy + QLatin1Char('.') + *memberId;
  if (prefs.contains(own)) return;
  prefs.setString(own, QString::fromUtf8(QJsonDocument(mine).toJson(QJsonDocument::Compact)));
  // Other workers' pings go with the key: they were never this device's to send for anyone else.
  prefs.remove(legacy);
}

QCoro::Task<void> adoptLegacyDeviceQueues(pobi::Prefs& prefs, std::optional<QString> memberId) {
  try {
    PunchQueue::adoptLegacy(prefs, memberId);
    adoptLegacyPings(prefs, memberId);
  } catch (const std::exception& e) {
    CrashReporting::report(QStringLiteral("adopt legacy queues"), e);
  }
  co_return;
}

}  // namespace app
