#pragma once
// The chat's values: a message with its kind, payload and reactions, pins, poll options and votes, a
// conversation, its row in the chat list, and the enumerations with their wire words. A message's JSON
// is both the backend row and the device copy; instants keep the server's microseconds, so paging
// "before" a message's time and comparing with stored rows stay exact.
#include "platform/backend/instant.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace app {

class AppLocalizations;
class ProfilesById;

enum class MessageKind { text, media, voice, file, location, contact, poll };
[[nodiscard]] QString wireOf(MessageKind kind);
// Every word but the other six, and none, is text.
[[nodiscard]] MessageKind parseMessageKind(const QString& word);

enum class ChannelKind { general, custom, dm };
[[nodiscard]] ChannelKind parseChannelKind(const QString& word);

enum class ChatNotifyLevel { all, mentions, none };
[[nodiscard]] QString wireOf(ChatNotifyLevel level);
[[nodiscard]] ChatNotifyLevel parseNotifyLevel(const QJsonValue& value);

enum class LastAttachmentKind { photo, video };

// The server took a write and changed nothing: the member may not do it.
class ChatRefused : public std::runtime_error {
 public:
  explicit ChatRefused(const QString& message)
      : std::runtime_error(("ChatRefused: " + message).toStdString()), message_(message) {}
  [[nodiscard]] const QString& message() const { return message_; }

 private:
  QString message_;
};

struct ChatReaction {
  QString id;
  QString messageId;
  QString userId;
  QString emoji;

  // Without "id", the message and member ids joined by ":".
  [[nodiscard]] static ChatReaction fromJson(const QJsonObject& json);
  [[nodiscard]] QJsonObject toJson() const;
  bool operator==(const ChatReaction&) const = default;
};

struct PollOption {
  QString id;
  QString text;
  [[nodiscard]] QJsonObject toJson() const;
  bool operator==(const PollOption&) const = default;
};

struct ChatMessage {
  QString id;
  QString orgId;
  QString channelId;
  QString senderId;
  QString body;
  std::optional<QString> attachmentPath;
  std::optional<QString> attachmentThumbPath;
  bool attachmentIsVideo = false;
  QStringList mentions;
  pobi::Instant createdAt;
  std::optional<pobi::Instant> deletedAt;
  MessageKind kind = MessageKind::text;
  QJsonObject payload;
  std::optional<pobi::Instant> closedAt;
  std::optional<QString> closedBy;
  std::optional<QString> replyTo;
  QList<ChatReaction> reactions;

  // Raises RowFormatError for a missing or mistyped key or an instant that does not parse.
  [[nodiscard]] static ChatMessage fromJson(const QJsonObject& json);
  [[nodiscard]] QJsonObject toJson() const;

  [[nodiscard]] std::optional<int> voiceDurationMs() const;
  [[nodiscard]] std::optional<int> mediaWidth() const;
  [[nodiscard]] std::optional<int> mediaHeight() const;
  [[nodiscard]] std::optional<QString> mediaPreview() const;
  [[nodiscard]] std::optional<QString> fileName() const;
  [[nodiscard]] std::optional<QString> fileMime() const;
  [[nodiscard]] std::optional<qint64> fileSizeBytes() const;
  [[nodiscard]] std::optional<double> lat() const;
  [[nodiscard]] std::optional<double> lng() const;
  [[nodiscard]] std::optional<QString> address() const;
  [[nodiscard]] std::optional<QString> contactName() const;
  [[nodiscard]] std::optional<QString> contactPhone() const;
  [[nodiscard]] std::optional<QString> contactProfileId() const;
  [[nodiscard]] QString pollQuestion() const;
  [[nodiscard]] QList<PollOption> pollOptions() const;
  [[nodiscard]] bool isForwarded() const;
  // "pinned" or "unpinned" for the backend's system lines.
  [[nodiscard]] std::optional<QString> systemKind() const;

  [[nodiscard]] ChatMessage withReactions(QList<ChatReaction> list) const;
  // The member's earlier reaction goes; the new one comes last.
  [[nodiscard]] ChatMessage withReaction(const ChatReaction& reaction) const;
  [[nodiscard]] ChatMessage withoutReaction(const QString& userId) const;
  [[nodiscard]] ChatMessage asDeleted(pobi::Instant at) const;
  [[nodiscard]] ChatMessage asClosed(pobi::Instant at, const QString& by) const;
  [[nodiscard]] std::optional<QString> myReaction(const QString& userId) const;

  bool operator==(const ChatMessage&) const = default;

 private:
  [[nodiscard]] ChatMessage copy(std::optional<pobi::Instant> deleted, std::optional<pobi::Instant> closed,
                                 std::optional<QString> by, std::optional<QList<ChatReaction>> list,
                                 bool clearAttachment = false) const;
};

struct ChatPin {
  QString channelId;
  QString messageId;
  QString pinnedBy;
  pobi::Instant pinnedAt;
  pobi::Instant expiresAt;

  [[nodiscard]] static ChatPin fromJson(const QJsonObject& json);
  [[nodiscard]] QJsonObject toJson() const;
  [[nodiscard]] bool liveAt(const pobi::Instant& now) const { return expiresAt > now; }
  bool operator==(const ChatPin&) const = default;
};

struct ChatPollVote {
  QString messageId;
  QString optionId;
  QString userId;
  [[nodiscard]] static ChatPollVote fromJson(const QJsonObject& json);
  bool operator==(const ChatPollVote&) const = default;
};

struct ChatChannel {
  QString id;
  ChannelKind kind = ChannelKind::custom;
  std::optional<QString> name;
  std::optional<QString> dmKey;
  std::optional<QString> createdBy;
  pobi::Instant createdAt;
  std::optional<QString> photoPath;
  bool membersCanPost = true;

  [[nodiscard]] static ChatChannel fromJson(const QJsonObject& json);
  // The other member of a direct chat whose key names `myId`; none otherwise.
  [[nodiscard]] std::optional<QString> otherUserId(const QString& myId) const;
  bool operator==(const ChatChannel&) const = default;
};

struct ChannelSummary {
  QString channelId;
  QString orgId;
  ChannelKind kind = ChannelKind::custom;
  std::optional<QString> name;
  std::optional<QString> otherUserId;
  std::optional<pobi::Instant> lastMessageAt;
  std::optional<QString> lastPreview;
  std::optional<QString> lastSenderId;
  std::optional<MessageKind> lastKind;
  std::optional<bool> lastIsVideo;
  int unread = 0;
  ChatNotifyLevel notifyLevel = ChatNotifyLevel::all;
  std::optional<pobi::Instant> pinnedAt;
  bool archived = false;
  std::optional<QString> photoPath;
  bool membersCanPost = true;
  std::optional<LastAttachmentKind> lastAttachmentKind;
  QStringList unreadMentionIds;
  // "pinned" or "unpinned" when the last message is the backend's notice of a pin.
  std::optional<QString> lastSystem;

  [[nodiscard]] static ChannelSummary fromJson(const QJsonObject& json);
  // The row's name in the list: the team chat's text, "#" and the group's name, or the other member.
  [[nodiscard]] QString title(const AppLocalizations& texts, const ProfilesById& profiles) const;
  // A direct chat whose other member left the organisation or is no longer active.
  [[nodiscard]] bool isFormerMember(const ProfilesById& profiles) const;
  [[nodiscard]] bool mentionsMe() const { return !unreadMentionIds.isEmpty(); }
  bool operator==(const ChannelSummary&) const = default;
};

// The six quick reactions, in their fixed order.
[[nodiscard]] const QStringList& quickReactions();
// The distinct emojis, the six quick ones first in their fixed order, then the others as they came.
[[nodiscard]] QStringList reactionOrder(const QList<ChatReaction>& reactions);
// A media bubble's size: 232 wide, its height by the aspect, held between 150 and 300.
[[nodiscard]] QSize mediaBox(std::optional<int> width, std::optional<int> height);
// How long a pin lasts: 0 hours means for good (100 years).
[[nodiscard]] qint64 pinSpanSeconds(int hours);

}  // namespace app
