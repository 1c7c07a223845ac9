#include "app/root/legacy_queues.h"

#include "app/core/domain/timeclock/data/punch_queue.h"
#include "app/core/support/crash_reporting.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace app {

void adoptLegacyPings(pobi::Prefs& prefs, const std::optional<QString>& memberId) {
  const QString legacy = QStringLiteral("pobi.pending_pings");
  const auto value = prefs.getString(legacy);
  if (!value) return;
  if (memberId && !memberId->isEmpty()) {
    const QJsonDocument doc = QJsonDocument::fromJson(value->toUtf8());
    QJsonArray mine;
    bool readable = doc.isArray();
    for (const QJsonValue& ping : doc.array()) {
      if (!ping.isObject()) readable = false;
      else if (ping.toObject().value(QLatin1String("worker_id")).toString() == *memberId) mine.append(ping);
    }
    const QString own = legacy + QLatin1Char('.') + *memberId;
    // A queue of the member's own already holds what counts; the older rows do not join it.
    if (readable && !mine.isEmpty() && !prefs.contains(own))
      prefs.setString(own, QString::fromUtf8(QJsonDocument(mine).toJson(QJsonDocument::Compact)));
  }
  // Read once is enough: other workers' pings, or pings nobody signed in could claim, were never this
  // device's to send for anyone, and a key left behind would be read again at every start.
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
