#pragma once
// The chat list's order, filters and unread totals, and the time on a row. The rules are templates over
// the chat-list row (`ChannelSummary`): they read its `kind` (an enum with `dm`), `lastMessageAt`,
// `pinnedAt` (optional instants), `unread`, `notifyLevel` (an enum with `all`) and `archived`.
#include "platform/backend/instant.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <type_traits>

namespace app {

enum class ChatFilter { all, unread, direct, groups };

template <class R>
[[nodiscard]] bool isDirectRow(const R& row) {
  return row.kind == std::remove_cvref_t<decltype(row.kind)>::dm;
}

// Pinned rows first (latest pin first), then by last message, newest first; rows without messages
// last. Equal rows keep their order.
template <class R>
[[nodiscard]] QList<R> sortConversations(const QList<R>& rows) {
  QList<R> out = rows;
  std::stable_sort(out.begin(), out.end(), [](const R& a, const R& b) {
    if (a.pinnedAt.has_value() != b.pinnedAt.has_value()) return a.pinnedAt.has_value();
    if (a.pinnedAt && *a.pinnedAt != *b.pinnedAt) return *b.pinnedAt < *a.pinnedAt;
    if (a.lastMessageAt.has_value() != b.lastMessageAt.has_value()) return a.lastMessageAt.has_value();
    if (a.lastMessageAt) return *b.lastMessageAt < *a.lastMessageAt;
    return false;
  });
  return out;
}

// Archived rows and direct chats that never had a message never show. The query (trimmed, any case)
// matches the title, or else the preview.
template <class R, class PreviewOf, class TitleOf>
[[nodiscard]] QList<R> filterConversations(const QList<R>& rows, ChatFilter filter, PreviewOf previewOf,
                                           const QString& query, TitleOf titleOf) {
  const QString q = query.trimmed().toLower();
  QList<R> out;
  for (const R& row : rows) {
    const bool direct = isDirectRow(row);
    if (row.archived || (direct && !row.lastMessageAt)) continue;
    if (filter == ChatFilter::unread && row.unread < 1) continue;
    if (filter == ChatFilter::direct && !direct) continue;
    if (filter == ChatFilter::groups && direct) continue;
    if (!q.isEmpty() && !QString(titleOf(row)).toLower().contains(q) &&
        !QString(previewOf(row)).toLower().contains(q)) {
      continue;
    }
    out.append(row);
  }
  return out;
}

// Muted chats (mentions only, or none) add nothing to the list's badge.
template <class R>
[[nodiscard]] int listUnreadTotal(const QList<R>& rows) {
  int total = 0;
  for (const R& row : rows) {
    if (!row.archived && row.notifyLevel == std::remove_cvref_t<decltype(row.notifyLevel)>::all) {
      total += row.unread;
    }
  }
  return total;
}

template <class R>
[[nodiscard]] int archivedUnreadTotal(const QList<R>& rows) {
  int total = 0;
  for (const R& row : rows) {
    if (row.archived) total += row.unread;
  }
  return total;
}

// "HH:mm" for today in the zone, else "d MMM", in the locale.
[[nodiscard]] QString conversationTimeLabel(const pobi::Instant& instant, const QString& localeName,
                                            const pobi::Instant& now, const QString& zone);

}  // namespace app
