#pragma once
// How fetched pages and live rows join the conversation's loaded run (oldest first). The rules are
// templates over any message value with an `id` and a `createdAt` (a pobi::Instant), so the run can
// hold the chat's full messages. Two messages may share one microsecond; order and identity then come
// from the id, never from the instant alone.
#include <QList>
#include <QSet>
#include <QString>

namespace app {

// A full page from the server; a shorter one reaches the start of the chat.
inline constexpr qsizetype kChatPageSize = 50;

// The run to keep when a fresh newest page arrives: a full page that shares no message with the run
// may leave a hole behind it, so the held messages older than the page's oldest are let go.
template <class M>
[[nodiscard]] QList<M> heldAfterPage(const QList<M>& run, const QList<M>& newestPage) {
  if (run.isEmpty() || newestPage.size() < kChatPageSize) return run;
  const M& oldest = newestPage.last();
  for (const M& held : run) {
    if (held.id == oldest.id) return run;
  }
  QList<M> kept;
  kept.reserve(run.size());
  for (const M& held : run) {
    if (!(held.createdAt < oldest.createdAt)) kept.append(held);
  }
  return kept.size() == run.size() ? run : kept;
}

// Whether a live insert or update belongs in the run: anything from the run's oldest instant on, or a
// change to a message the run already holds.
template <class M>
[[nodiscard]] bool updateJoinsRun(const QList<M>& run, const M& message) {
  if (run.isEmpty()) return false;
  if (!(message.createdAt < run.first().createdAt)) return true;
  for (const M& held : run) {
    if (held.id == message.id) return true;
  }
  return false;
}

// The page (newest first) to merge under the run, or nothing when it lies wholly before the run and
// shares no message with it, so a gap may sit between them.
template <class M>
[[nodiscard]] QList<M> keptPageUnder(const QList<M>& run, const QList<M>& page) {
  if (run.isEmpty() || page.isEmpty()) return page;
  QSet<QString> held;
  held.reserve(run.size());
  for (const M& m : run) held.insert(m.id);
  for (const M& m : page) {
    if (held.contains(m.id)) return page;
  }
  if (page.first().createdAt < run.first().createdAt) return {};
  return page;
}

// One message into the run: a held message is replaced where it stands; a new one goes right after the
// last message whose instant is not after its own, so equal instants keep their arrival order.
template <class M>
[[nodiscard]] QList<M> mergedIntoRun(const QList<M>& run, const M& message) {
  QList<M> out = run;
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i].id == message.id) {
      out[i] = message;
      return out;
    }
  }
  qsizetype at = out.size();
  while (at > 0 && message.createdAt < out[at - 1].createdAt) --at;
  out.insert(at, message);
  return out;
}

}  // namespace app
