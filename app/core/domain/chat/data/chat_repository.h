#pragma once
// The chat's one way to the backend: the chat tables, the chat list view, the chat procedures and the
// "chat-attachments" bucket, with device copies of each conversation's newest page so a conversation
// paints before the network answers. The backend's rules decide what the member may see and do;
// reads here filter only by conversation. Every backend failure reaches the caller unchanged.
#include "app/core/data/row_cache.h"
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/domain/chat/logic/chat_search.h"
#include "app/core/domain/chat/logic/page_merge.h"
#include "app/core/media/picked_photo.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/instant.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace app {

inline const QString kChatAttachmentsBucket = QStringLiteral("chat-attachments");
inline const QString kNilOrgId = QStringLiteral("00000000-0000-0000-0000-000000000000");
inline constexpr int kChatMediaPageSize = 13;
inline constexpr int kChatSignedUrlSecs = 3600;

// "chat_messages:" + chat id: the newest page of a conversation kept on the device.
[[nodiscard]] QString messagesCacheKey(const QString& channelId);
// "chat_pins:" + chat id: the conversation's live pins with their messages, newest 3.
[[nodiscard]] QString pinsCacheKey(const QString& channelId);

// A message's place in time, for jumps.
struct MessageAt {
  pobi::Instant at;
  QString id;
  bool operator==(const MessageAt&) const = default;
};

// A pin with the message it holds.
struct PinnedMessage {
  ChatMessage message;
  ChatPin pin;
  bool operator==(const PinnedMessage&) const = default;
};

// An upload already in the bucket: the object and, for a video, its poster.
struct ChatUpload {
  QString path;
  std::optional<QString> posterPath;
  bool operator==(const ChatUpload&) const = default;
};

// A refusal of a post (or pin) where only admins may post.
[[nodiscard]] bool isAdminsOnlyRefusal(std::exception_ptr failure);
// A refusal of the database with this code ("42501": not allowed).
[[nodiscard]] bool isRefusalCode(std::exception_ptr failure, const char* code);

class ChatRepository {
 public:
  ChatRepository(pobi::BackendClient* client, std::optional<RowCache> cache)
      : client_(client), cache_(std::move(cache)) {}

  // Reads.
  [[nodiscard]] QCoro::Task<QList<ChannelSummary>> summaries() const;
  // Newest first. The newest page (no `before`) also becomes the conversation's device copy.
  [[nodiscard]] QCoro::Task<QList<ChatMessage>> messages(QString channelId, std::optional<pobi::Instant> before = {},
                                                         int limit = int(kChatPageSize)) const;
  // Every message from `from` up to before `before`, newest first, read 500 at a time.
  [[nodiscard]] QCoro::Task<QList<ChatMessage>> messagesFrom(QString channelId, pobi::Instant before,
                                                             pobi::Instant from) const;
  [[nodiscard]] QCoro::Task<std::optional<MessageAt>> firstMessageFrom(QString channelId, pobi::Instant at) const;
  [[nodiscard]] QCoro::Task<std::optional<pobi::Instant>> oldestMessageAt(QString channelId) const;
  [[nodiscard]] QCoro::Task<QList<ChatMessage>> messagesByIds(QString channelId, QStringList ids) const;
  [[nodiscard]] QCoro::Task<ChatChannel> channel(QString channelId) const;
  [[nodiscard]] QCoro::Task<QStringList> memberIds(QString channelId) const;
  [[nodiscard]] QCoro::Task<QHash<QString, bool>> memberRoles(QString channelId) const;
  [[nodiscard]] QCoro::Task<QHash<QString, pobi::Instant>> memberReads(QString channelId) const;
  [[nodiscard]] QCoro::Task<QHash<QString, pobi::Instant>> memberDelivered(QString channelId) const;
  [[nodiscard]] QCoro::Task<QList<ChatPollVote>> votes(QString channelId) const;
  [[nodiscard]] QCoro::Task<QSet<QString>> hiddenMessageIds(QString channelId) const;
  // Live pins, newest 3.
  [[nodiscard]] QCoro::Task<QList<ChatPin>> pins(QString channelId) const;
  [[nodiscard]] QCoro::Task<QList<ChatMessage>> channelMedia(QString channelId, std::optional<pobi::Instant> before = {},
                                                             int limit = kChatMediaPageSize) const;
  [[nodiscard]] QCoro::Task<int> channelMediaCount(QString channelId) const;
  [[nodiscard]] QCoro::Task<ChatNotifyLevel> notifyLevel(QString channelId) const;
  [[nodiscard]] QCoro::Task<QString> attachmentUrl(QString path) const;
  // The newest 200 live messages whose text holds the query, any case; system lines never match.
  [[nodiscard]] QCoro::Task<QList<SearchHit>> searchMessages(QString channelId, QString query) const;

  // Device copies.
  void rememberPage(const QString& channelId, const QList<ChatMessage>& newestFirst) const;
  // Merges a message that arrived live into its conversation's copy; never makes a copy.
  void rememberArrival(const QJsonObject& row) const;
  [[nodiscard]] static std::optional<QList<ChatMessage>> cachedMessages(const std::optional<RowCache>& cache,
                                                                        const QString& channelId);
  void rememberPins(const QString& channelId, const QList<PinnedMessage>& pins) const;
  // Live pins of several conversations with their messages, in two reads; each gets its copy.
  [[nodiscard]] QCoro::Task<void> warmPins(QStringList channelIds) const;
  // The live entries of the copy; none without one, or when any entry does not read.
  [[nodiscard]] static std::optional<QList<PinnedMessage>> cachedPins(const std::optional<RowCache>& cache,
                                                                      const QString& channelId);

  // Writes. `send` inserts the message under the id made on the device; a repeat of an id that
  // already landed answers the stored row.
  [[nodiscard]] QCoro::Task<ChatMessage> send(std::optional<ChatUpload> media, QString body, QString channelId,
                                              QString clientId, bool isVideo, MessageKind kind, QJsonObject payload,
                                              QStringList mentions = {}, std::optional<QString> replyTo = {}) const;
  // A copy of one message in another chat under `clientId`: its attachment copied into that chat's
  // folder, only its kind's payload, marked forwarded; no mentions or reply. Polls are refused.
  [[nodiscard]] QCoro::Task<ChatMessage> forward(QString clientId, ChatMessage message, QString orgId,
                                                 QString targetChannelId) const;
  // A photo or prepared video (with its poster) into the chat's folder. With a resend path a repeat
  // of an upload whose answer was lost finds the object already there.
  [[nodiscard]] QCoro::Task<ChatUpload> upload(QString channelId, QString orgId, PickedPhoto picked,
                                               std::optional<QString> resendPath = {}) const;
  [[nodiscard]] QCoro::Task<ChatUpload> uploadBytes(QByteArray bytes, QString channelId, QString fileName,
                                                    QString contentType, QString orgId) const;
  // Failures are ignored.
  [[nodiscard]] QCoro::Task<void> removeUploaded(ChatUpload media) const;
  [[nodiscard]] QCoro::Task<void> react(ChatMessage message, QString emoji) const;
  [[nodiscard]] QCoro::Task<void> unreact(QString messageId) const;
  [[nodiscard]] QCoro::Task<void> vote(QString optionId, ChatMessage poll) const;
  [[nodiscard]] QCoro::Task<void> unvote(ChatMessage poll) const;
  // ChatRefused "close poll" / "delete message" when the server changed nothing.
  [[nodiscard]] QCoro::Task<void> closePoll(QString messageId) const;
  [[nodiscard]] QCoro::Task<void> softDelete(QString messageId) const;
  [[nodiscard]] QCoro::Task<void> hideForMe(ChatMessage message) const;
  [[nodiscard]] QCoro::Task<void> pin(QString messageId, int hours) const;
  [[nodiscard]] QCoro::Task<void> unpin(QString messageId) const;
  [[nodiscard]] QCoro::Task<void> report(QString messageId, QString reason) const;
  [[nodiscard]] QCoro::Task<void> markRead(QString channelId) const;
  [[nodiscard]] QCoro::Task<bool> markUnread(QString channelId) const;
  [[nodiscard]] QCoro::Task<void> markDelivered() const;
  [[nodiscard]] QCoro::Task<void> setPinned(QString channelId, bool pinned) const;
  [[nodiscard]] QCoro::Task<void> setArchived(QString channelId, bool archived) const;
  [[nodiscard]] QCoro::Task<void> setNotifyLevel(QString channelId, ChatNotifyLevel level) const;
  [[nodiscard]] QCoro::Task<void> deleteChatForMe(QString channelId, QString orgId) const;
  [[nodiscard]] QCoro::Task<QString> openDm(QString otherId) const;
  [[nodiscard]] QCoro::Task<ChatChannel> createChannel(QString channelId, QStringList memberIds, QString name) const;
  [[nodiscard]] QCoro::Task<void> renameChannel(QString channelId, QString name) const;
  [[nodiscard]] QCoro::Task<void> setMembersCanPost(QString channelId, bool canPost) const;
  [[nodiscard]] QCoro::Task<void> deleteGroup(QString channelId) const;
  [[nodiscard]] QCoro::Task<void> addMembers(QString channelId, QString orgId, QStringList memberIds) const;
  [[nodiscard]] QCoro::Task<void> removeMember(QString channelId, QString memberId) const;
  [[nodiscard]] QCoro::Task<void> leaveChannel(QString channelId) const;
  [[nodiscard]] QCoro::Task<void> setMemberAdmin(bool admin, QString channelId, QString memberId) const;
  // Uploads the group's new photo and records it; the previous file goes once the row holds the new
  // one. Answers the new path.
  [[nodiscard]] QCoro::Task<QString> setGroupPhoto(QString channelId, QString orgId, PickedPhoto photo,
                                                   std::optional<QString> previousPath) const;

  [[nodiscard]] pobi::BackendClient* client() const { return client_; }
  [[nodiscard]] const std::optional<RowCache>& rowCache() const { return cache_; }

 private:
  // The signed-in member; raises without a session.
  [[nodiscard]] QString uid() const;
  [[nodiscard]] QCoro::Task<void> upsertPref(QString channelId, QJsonObject columns) const;
  [[nodiscard]] QCoro::Task<void> updateChannel(QString channelId, QJsonObject columns) const;

  pobi::BackendClient* client_;
  std::optional<RowCache> cache_;
};

}  // namespace app
