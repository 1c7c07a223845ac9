#pragma once
// The reader's own votes on polls whose write is still running survive a fresh read that raced with
// it. Works over any vote value with `messageId`, `optionId` and `userId`.
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

template <class V>
[[nodiscard]] QList<V> votesAfterRead(const QList<V>& held, const std::optional<QString>& myId,
                                      const QList<V>& server, const QSet<QString>& pollsInFlight) {
  if (pollsInFlight.isEmpty() || !myId) return server;
  QList<V> out;
  for (const V& v : server) {
    if (!(v.userId == *myId && pollsInFlight.contains(v.messageId))) out.append(v);
  }
  for (const V& v : held) {
    if (v.userId == *myId && pollsInFlight.contains(v.messageId)) out.append(v);
  }
  return out;
}

}  // namespace app
