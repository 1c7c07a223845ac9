#pragma once
// What chat screens watch: the repository, the chat list, one conversation's messages, members,
// roles, read and delivery marks, hides, votes, details, media, notify level and pins by chat id, the
// signed links of attachments, and the senders the member hid on this device; with the routines that
// refresh them (screens, the live change feed and the session reset call them).
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_repository.h"
#include "app/core/domain/chat/logic/playback.h"
#include "app/core/domain/chat/logic/voice_player.h"
#include "app/core/domain/chat/logic/voice_recorder.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class QObject;

namespace app {

inline constexpr qint64 kChatLinkMaxAgeMs = 3'000'000;

std::shared_ptr<const ChatRepository> makeChatRepository(pobi::Ref& ref);
QCoro::Task<QList<ChannelSummary>> readChannelSummaries(pobi::Ref& ref);
QCoro::Task<QList<ChatMessage>> readChannelMessages(pobi::Ref& ref, QString channelId);
QCoro::Task<QStringList> readChannelMemberIds(pobi::Ref& ref, QString channelId);
QCoro::Task<QHash<QString, bool>> readChannelMemberRoles(pobi::Ref& ref, QString channelId);
QCoro::Task<QHash<QString, pobi::Instant>> readChannelReads(pobi::Ref& ref, QString channelId);
QCoro::Task<QHash<QString, pobi::Instant>> readChannelDelivered(pobi::Ref& ref, QString channelId);
QCoro::Task<QSet<QString>> readHiddenMessageIds(pobi::Ref& ref, QString channelId);
QCoro::Task<QList<ChatPollVote>> readChannelVotes(pobi::Ref& ref, QString channelId);
QCoro::Task<ChatChannel> readChannelInfo(pobi::Ref& ref, QString channelId);
QCoro::Task<QList<ChatMessage>> readChannelMedia(pobi::Ref& ref, QString channelId);
QCoro::Task<int> readChannelMediaCount(pobi::Ref& ref, QString channelId);
QCoro::Task<ChatNotifyLevel> readChannelNotifyLevel(pobi::Ref& ref, QString channelId);
QCoro::Task<QList<ChatPin>> readChannelPins(pobi::Ref& ref, QString channelId);
QCoro::Task<QString> readChatAttachmentUrl(pobi::Ref& ref, QString path);
QCoro::Task<QSet<QString>> readHiddenSenders(pobi::Ref& ref);

inline const pobi::Provider<std::shared_ptr<const ChatRepository>> chatRepositoryProvider{
    QStringLiteral("chatRepositoryProvider"), makeChatRepository};
// Every load that shows something unread tells the backend this device has the messages.
inline const pobi::FutureProvider<QList<ChannelSummary>> channelSummariesProvider{
    QStringLiteral("channelSummariesProvider"), readChannelSummaries};

// The badges: unread of the live, unmuted chats, and unread of the archived ones.
QCoro::Task<int> readChatUnreadCount(pobi::Ref& ref);
QCoro::Task<int> readArchivedUnreadCount(pobi::Ref& ref);
inline const pobi::FutureProvider<int> chatUnreadCountProvider{QStringLiteral("chatUnreadCountProvider"),
                                                              readChatUnreadCount};
inline const pobi::FutureProvider<int> archivedUnreadCountProvider{QStringLiteral("archivedUnreadCountProvider"),
                                                                  readArchivedUnreadCount};

// Fills the pins copies of every listed conversation; never fails.
QCoro::Task<bool> warmChatPins(pobi::Ref& ref);
inline const pobi::FutureProvider<bool> chatPinsWarmupProvider{QStringLiteral("chatPinsWarmupProvider"), warmChatPins};

template <typename T>
using ChatFamily = pobi::FutureProviderFamily<T, QString>;
inline const ChatFamily<QList<ChatMessage>> channelMessagesProvider{QStringLiteral("channelMessagesProvider"),
                                                                    readChannelMessages, pobi::Lifetime::autoDispose};
inline const ChatFamily<QStringList> channelMemberIdsProvider{QStringLiteral("channelMemberIdsProvider"),
                                                              readChannelMemberIds, pobi::Lifetime::autoDispose};
inline const ChatFamily<QHash<QString, bool>> channelMemberRolesProvider{
    QStringLiteral("channelMemberRolesProvider"), readChannelMemberRoles, pobi::Lifetime::autoDispose};
inline const ChatFamily<QHash<QString, pobi::Instant>> channelReadsProvider{
    QStringLiteral("channelReadsProvider"), readChannelReads, pobi::Lifetime::autoDispose};
inline const ChatFamily<QHash<QString, pobi::Instant>> channelDeliveredProvider{
    QStringLiteral("channelDeliveredProvider"), readChannelDelivered, pobi::Lifetime::autoDispose};
inline const ChatFamily<QSet<QString>> hiddenMessageIdsProvider{QStringLiteral("hiddenMessageIdsProvider"),
                                                                readHiddenMessageIds, pobi::Lifetime::autoDispose};
inline const ChatFamily<QList<ChatPollVote>> channelVotesProvider{QStringLiteral("channelVotesProvider"),
                                                                  readChannelVotes, pobi::Lifetime::autoDispose};
inline const ChatFamily<ChatChannel> channelInfoProvider{QStringLiteral("channelInfoProvider"), readChannelInfo,
                                                         pobi::Lifetime::autoDispose};
inline const ChatFamily<QList<ChatMessage>> channelMediaProvider{QStringLiteral("channelMediaProvider"),
                                                                 readChannelMedia, pobi::Lifetime::autoDispose};
inline const ChatFamily<int> channelMediaCountProvider{QStringLiteral("channelMediaCountProvider"),
                                                       readChannelMediaCount, pobi::Lifetime::autoDispose};
inline const ChatFamily<ChatNotifyLevel> channelNotifyLevelProvider{QStringLiteral("channelNotifyLevelProvider"),
                                                                    readChannelNotifyLevel, pobi::Lifetime::autoDispose};
inline const ChatFamily<QList<ChatPin>> channelPinsProvider{QStringLiteral("channelPinsProvider"), readChannelPins,
                                                            pobi::Lifetime::autoDispose};
// Keyed by object path; a link lives an hour and is fetched again after 50 minutes.
inline const ChatFamily<QString> chatAttachmentUrlProvider{QStringLiteral("chatAttachmentUrlProvider"),
                                                           readChatAttachmentUrl, pobi::Lifetime::autoDispose};
// Senders hidden on this device, per member and organisation; never fails (empty).
inline const pobi::FutureProvider<QSet<QString>> hiddenSendersProvider{QStringLiteral("hiddenSendersProvider"),
                                                                       readHiddenSenders};

// The voice note that plays now; the bubbles and the recorder set it.
class PlaybackController : public pobi::Notifier<Playback<ChatMessage>> {
 public:
  Playback<ChatMessage> build() override { return {}; }
};
inline const pobi::NotifierProvider<PlaybackController> playbackProvider{QStringLiteral("playbackProvider")};

// Records into the temporary folder; the conversation disposes it when it closes.
std::shared_ptr<VoiceRecorder> makeVoiceRecorder(pobi::Ref& ref);
inline const pobi::Provider<std::shared_ptr<VoiceRecorder>> voiceRecorderProvider{
    QStringLiteral("voiceRecorderProvider"), makeVoiceRecorder, pobi::Lifetime::autoDispose};
// The one player of the session, so one voice note plays at a time.
std::shared_ptr<VoicePlayer> makeVoicePlayer(pobi::Ref& ref);
inline const pobi::Provider<std::shared_ptr<VoicePlayer>> voicePlayerProvider{QStringLiteral("voicePlayerProvider"),
                                                                            makeVoicePlayer};

// "pobi_hidden_senders_" + member id + "_" + organisation id.
[[nodiscard]] QString hiddenSendersKey(const QString& memberId, const QString& orgId);
// Hides (or shows again) one sender on this device; raises "no profile" when signed out.
QCoro::Task<void> setSenderHidden(pobi::ProviderContainer& container, QString senderId, bool hide);

// The chat list and every open conversation's parts (member roles too).
void invalidateChatIn(pobi::ProviderContainer& container, bool withRoles);
inline void invalidateChatIn(pobi::ProviderContainer& container) { invalidateChatIn(container, false); }
// The same with member roles, through a view; nothing when the view has left its scope.
void invalidateChat(const QObject* element);
void invalidateChatListIn(pobi::ProviderContainer& container);
void invalidateChatPinsIn(pobi::ProviderContainer& container);

}  // namespace app
