#pragma once
// The open conversation's data: the loaded run of messages (oldest first), the members' read and
// delivery marks, messages hidden for me, poll votes, messages known outside the run, the unread
// divider and the mentions still to be seen. Every change of the run, marks, hides and votes replaces
// the collection, so a view drawn from one snapshot never sees half a change. The screen feeds it from
// the providers, the live channel and the send queue, and draws from it.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/features/chat/data/chat_outbox.h"
#include "app/features/chat/logic/mention_stack.h"
#include "app/features/chat/logic/receipts.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

// What a merged message asks of the screen.
struct UpsertEffects {
  bool isNew = false;
  bool follow = false;         // move to the newest end
  bool markRead = false;       // someone else's live message
  bool needsOriginal = false;  // it answers a message that is not known yet
  // A new message moved its sender's read mark on; `readFrom` is where it stood (none: nowhere).
  bool readMoved = false;
  std::optional<pobi::Instant> readFrom;
};

class ConversationState {
 public:
  QList<ChatMessage> messages;
  ReadMap reads;
  ReadMap delivered;
  QSet<QString> hidden;
  QList<ChatPollVote> votes;
  bool votesSeeded = false;
  // Polls with a vote write of mine running, once per write.
  QStringList votesInFlight;
  QHash<QString, ChatMessage> farMessages;
  QSet<QString> farRequested;
  QHash<QString, ChatMessage> updatesWhileLoading;
  MentionStack mentions;
  std::optional<QString> unreadAnchor;
  int unreadAtOpen = 0;
  bool unreadPlaced = false;
  bool loadingEarlier = false;
  bool reachedStart = false;
  bool earlierFailed = false;
  int arrivals = 0;

  // Insert or replace without side effects; a row without reactions keeps the held ones.
  void merge(const ChatMessage& message);
  // Merge with the effects of a new message: mention, unread divider, mark-read, following.
  UpsertEffects upsert(const ChatMessage& message, const QString& myId, bool atBottom, bool fromPeer);
  // A changed row: merged when it belongs to the run, else kept for far or loading pages. True when
  // something shown changed.
  bool updateArrived(const ChatMessage& message);
  bool reactionArrived(const ChatReaction& reaction);
  bool reactionRemoved(const QJsonObject& oldRow);
  // My own vote on a poll whose write still runs is left as I made it: what arrives is an earlier
  // write of mine. True when the votes changed.
  bool voteArrived(const ChatPollVote& vote, const QString& myId);
  bool voteRemoved(const QJsonObject& oldRow, const QString& myId);
  bool hideArrived(const QJsonObject& newRow);
  bool readChanged(const QJsonObject& newRow);
  // An earlier page (newest first) under the run, with the updates held while it loaded.
  void addEarlierPage(const QList<ChatMessage>& newestFirst);
  // A fresh newest page: a full page that shares nothing with the run drops what lies behind it.
  // Returns whether a new message from someone else came with it.
  bool mergeNewestPage(const QList<ChatMessage>& newestFirst, const QString& myId);
  // The first unread message by the count the chat had when opened; none when it is not loaded.
  void placeUnread(const QString& myId);
  // Seeds the votes once; votes that arrived live before stay on top.
  void seedVotes(const QList<ChatPollVote>& server);
  // A later read of the votes replaces them, except my votes on polls whose write still runs.
  void votesReloaded(const QList<ChatPollVote>& server, const QString& myId);
  // Whoever wrote a message has read the chat at least up to it: the read marks rise to that. Marks
  // only rise, so only messages that joined the run at its end since the last call are looked at.
  void proveReads();

  [[nodiscard]] const ChatMessage* byId(const QString& id) const;
  [[nodiscard]] bool holds(const QString& id) const;
  // The shown run: the loaded messages not hidden, then the queue's messages of the chat that have
  // not landed, drawn as messages.
  [[nodiscard]] QList<ChatMessage> visibleRun(const QList<OutgoingMessage>& queue, const QString& chatId) const;
  // Reply targets, then the pinned messages, that are neither loaded nor asked for yet.
  [[nodiscard]] QStringList missingOriginals(const QStringList& pinned = {}) const;

  [[nodiscard]] static ReadMap mergeReads(const ReadMap& current, const ReadMap& incoming);
  [[nodiscard]] static QList<ChatPollVote> withVote(const QList<ChatPollVote>& votes, const ChatPollVote& vote);
  [[nodiscard]] static QList<ChatPollVote> withoutVotesOf(const QList<ChatPollVote>& votes, const QString& messageId,
                                                          const QString& userId);
  [[nodiscard]] static ChatMessage fromOutgoing(const OutgoingMessage& entry);

 private:
  // How far a pass over the run went: the run's block, its length and its last id then. A run that
  // only grew at its end in place keeps all three, so the next pass starts where that one stopped.
  struct Passed {
    const ChatMessage* data = nullptr;
    qsizetype size = 0;
    QString lastId;
  };
  // The messages at the start the last pass already saw (0: start over); marks this pass.
  qsizetype alreadyPassed(Passed& passed) const;
  Passed proved_;
  // Where each loaded message stands in the run (-1: not loaded), kept up as the run grows at its end.
  [[nodiscard]] qsizetype positionOf(const QString& id) const;
  mutable Passed positioned_;
  mutable QHash<QString, qsizetype> positions_;
};

}  // namespace app
