#include "app/core/platform/share_in/share_key.h"

#include <QStringList>

namespace app {

bool shareKeyHolds(const std::optional<QString>& account, const QString& userId,
                   const std::optional<QString>& sessionId, qint64 nowSeconds) {
  const QStringList parts = account.value_or(QString()).split(QLatin1Char('/'));
  if (parts.size() != 3) return false;
  if (parts.at(0) != userId || parts.at(1) != sessionId.value_or(QString())) return false;
  bool whole = false;
  const qint64 savedAt = parts.at(2).toLongLong(&whole);
  if (!whole || savedAt <= 0) return false;
  // A save time ahead of the clock counts as fresh.
  return nowSeconds - savedAt < kShareKeyFreshSeconds;
}

}  // namespace app
