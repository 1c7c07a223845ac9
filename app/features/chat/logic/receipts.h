#pragma once
// The tick state of one's own messages and who has seen a message. Works over any message value with
// a `senderId` (text) and a `createdAt` (pobi::Instant).
#include "platform/backend/instant.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace app {

enum class Receipt { pending, failed, sent, delivered, read };

// Member id to the instant up to which that member has read (or received) the chat.
using ReadMap = QMap<QString, pobi::Instant>;

// A member who wrote a message has read the chat at least up to it, even when the read mark lags.
template <class M>
[[nodiscard]] ReadMap readsWithSentProof(const ReadMap& reads, const QList<M>& messages) {
  ReadMap out = reads;
  for (const M& m : messages) {
    auto it = out.find(m.senderId);
    if (it == out.end()) {
      out.insert(m.senderId, m.createdAt);
    } else if (it.value() < m.createdAt) {
      it.value() = m.createdAt;
    }
  }
  return out;
}

template <class M>
[[nodiscard]] QStringList seenBy(const M& message, const ReadMap& reads) {
  QStringList out;
  for (auto it = reads.cbegin(); it != reads.cend(); ++it) {
    if (it.key() != message.senderId && !(it.value() < message.createdAt)) out.append(it.key());
  }
  return out;
}

// Decides among sent, delivered and read; the send queue's own states come from the caller.
template <class M>
[[nodiscard]] Receipt receiptFor(const M& message, const ReadMap& delivered, const ReadMap& reads,
                                 const QStringList& memberIds) {
  QStringList others;
  for (const QString& id : memberIds) {
    if (id != message.senderId) others.append(id);
  }
  if (others.isEmpty()) return Receipt::sent;
  const QStringList readers = seenBy(message, reads);
  bool allRead = true;
  bool allHave = true;
  for (const QString& id : others) {
    const bool hasRead = readers.contains(id);
    allRead = allRead && hasRead;
    const auto got = delivered.constFind(id);
    const bool hasIt = hasRead || (got != delivered.cend() && !(got.value() < message.createdAt));
    allHave = allHave && hasIt;
  }
  if (allRead) return Receipt::read;
  return allHave ? Receipt::delivered : Receipt::sent;
}

}  // namespace app
