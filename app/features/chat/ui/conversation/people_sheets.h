#pragma once
// Who stands behind a bubble's counts: the members who reacted, with what, and the voters of each
// poll option. Both are built once from what they are given.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/orgs/profiles_by_id.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace app {

// One row per reaction, grouped by emoji in the reactions' order; on my own row, when
// `onRemoveMine` is given, a button that closes the sheet and takes my reaction back.
[[nodiscard]] QWidget* makeReactorsSheet(const QString& myId, const QList<ChatReaction>& reactions,
                                         const ProfilesById& profiles, std::function<void()> onRemoveMine);
QCoro::Task<void> showReactorsSheet(QWidget* context, QString myId, QList<ChatReaction> reactions,
                                    ProfilesById profiles, std::function<void()> onRemoveMine);

// Each option with its count and, under it, the members who chose it.
[[nodiscard]] QWidget* makePollVotesSheet(const ChatMessage& poll, const QList<ChatPollVote>& votes,
                                          const ProfilesById& profiles);
QCoro::Task<void> showPollVotesSheet(QWidget* context, ChatMessage poll, QList<ChatPollVote> votes, ProfilesById profiles);

}  // namespace app
