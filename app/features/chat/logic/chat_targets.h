#pragma once
// The chats and people a message can be forwarded or shared to. A template over the chat-list row
// (`ChannelSummary`): `channelId`, `kind` (an enum with `dm`), `otherUserId` (optional) and
// `membersCanPost`.
#include "app/core/auth/profile.h"
#include "app/features/chat/logic/dm_rules.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <type_traits>

namespace app {

// An existing chat, or a person with whom no direct chat exists yet; exactly one is set.
template <class S>
struct ChatTarget {
  std::optional<S> summary;
  std::optional<Profile> person;

  [[nodiscard]] QString id() const {
    return summary ? summary->channelId : QStringLiteral("person:") + person->id();
  }
};

template <class S>
[[nodiscard]] QList<ChatTarget<S>> chatTargetsFrom(const std::optional<Profile>& me, const QList<Profile>& people,
                                                   const QHash<QString, Profile>& membersById, const QList<S>& rows,
                                                   const std::optional<QString>& exceptChannel) {
  const auto isDm = [](const S& row) { return row.kind == std::remove_cvref_t<decltype(row.kind)>::dm; };
  // The office may post in chats where only admins post.
  const bool postsAnywhere = me && me->hasAdminAccess();
  QSet<QString> withDm;
  for (const S& row : rows) {
    if (isDm(row) && row.otherUserId) withDm.insert(*row.otherUserId);
  }
  QList<ChatTarget<S>> out;
  for (const S& row : rows) {
    if (exceptChannel && row.channelId == *exceptChannel) continue;
    if (!row.membersCanPost && !postsAnywhere) continue;
    if (isDm(row)) {
      const auto other = row.otherUserId ? membersById.constFind(*row.otherUserId) : membersById.cend();
      if (other == membersById.cend() || !other->active()) continue;
    }
    out.append(ChatTarget<S>{row, std::nullopt});
  }
  for (const Profile& person : people) {
    if (canDm(me, person) && !withDm.contains(person.id())) out.append(ChatTarget<S>{std::nullopt, person});
  }
  return out;
}

}  // namespace app
