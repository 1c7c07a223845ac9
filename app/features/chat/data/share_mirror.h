#pragma once
// The chat list as the phone's share panel reads it, so it can offer the member's chats without the
// app: which chats go into it, and its JSON text with every key in its fixed order, null when unknown.
#include "app/core/auth/profile.h"
#include "app/core/domain/chat/data/chat_models.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

// The chat list in its order, without chats the member may not post in (unless an admin or manager)
// and direct chats with someone who is not an active member of the roster.
[[nodiscard]] QList<ChannelSummary> mirroredChats(const Profile& me, const QList<ChannelSummary>& rows,
                                                  const QList<Profile>& roster);

// {"orgId", "orgName", "chats": [{"id", "kind", "name", "otherUserId", "otherFullName", "otherUsername",
// "lastMessageAt", "initials"}], "lang"}, in that order.
[[nodiscard]] QString shareChatsMirror(const Profile& me, const QList<ChannelSummary>& chats,
                                       const QList<Profile>& roster, const std::optional<QString>& orgName,
                                       const AppLocalizations& texts, const std::optional<QString>& lang);

}  // namespace app
