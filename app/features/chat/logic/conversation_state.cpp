/*
 * Keeps one open chat's run of messages, oldest first, and works live rows, loaded pages,
 * reactions, votes, hides and read marks into it. Live rows and the newest page go through merge,
 * which asks positionOf whether to replace a held row or add a new one. Changes to rows outside
 * the run are kept in farMessages if the row is known there, and in updatesWhileLoading while an
 * earlier page is on its way. visibleRun joins the run with the send queue for drawing.
 */
#include "app/features/chat/logic/conversation_state.h"

#include "app/core/domain/chat/logic/page_merge.h"
#include "app/core/util/room_at_end.h"
#include "app/features/chat/logic/poll_votes.h"

#include <utility>

namespace app {

// Looks the id up in positions_, first indexing only what joined the run since the last call: with
// 50 indexed and 2 appended in place, two entries are added. A hit is checked against the run
// itself. On a mismatch the mark is cleared, so alreadyPassed returns 0 and the second pass
// rebuilds the index.
qsizetype ConversationState::positionOf(const QString& id) const {
  for (int pass = 0; pass < 2; ++pass) {
    const qsizetype from = alreadyPassed(positioned_);
    if (from == 0) positions_.clear();
    for (qsizetype i = from; i < messages.size(); ++i) positions_.insert(messages.at(i).id, i);
    const auto it = positions_.constFind(id);
    if (it == positions_.cend()) return -1;
    if (*it < messages.size() && messages.at(*it).id == id) return *it;
    // The run was put together anew in the same place: index it again.
    positioned_ = {};
  }
  return -1;
}

void ConversationState::merge(const ChatMessage& message) {
  if (const qsizetype at = positionOf(message.id); at >= 0) {
    const ChatMessage& held = messages.at(at);
    // A row update carries no reactions; the ones the run holds stay.
    messages = mergedIntoRun(messages, message.reactions.isEmpty() ? message.withReactions(held.reactions) : message);
    return;
  }
  // A newcomer at the newest end goes on in place: a long run is not copied for each arrival.
  if (messages.isEmpty() || !(message.createdAt < messages.constLast().createdAt)) {
    makeRoomAtEnd(messages);
    messages.append(message);
    return;
  }
  messages = mergedIntoRun(messages, message);
}

bool ConversationState::holds(const QString& id) const { return positionOf(id) >= 0; }

const ChatMessage* ConversationState::byId(const QString& id) const {
  // The pointer leads into messages or farMessages and holds only until that collection changes.
  if (const qsizetype at = positionOf(id); at >= 0) return &messages.at(at);
  auto far = farMessages.constFind(id);
  return far == farMessages.cend() ? nullptr : &*far;
}

UpsertEffects ConversationState::upsert(const ChatMessage& message, const QString& myId, bool atBottom, bool fromPeer) {
  UpsertEffects out;
  const bool mine = !myId.isEmpty() && message.senderId == myId;
  // Must be read before merge, after which the id is held either way; following, the mention, the
  // divider and the read mark all depend on it.
  out.isNew = !holds(message.id);
  out.follow = out.isNew && (atBottom || mine);
  if (fromPeer && out.isNew && !mine && !atBottom && message.mentions.contains(myId)) mentions.push(message.id);
  merge(message);
  if (unreadAnchor && out.isNew && fromPeer && !mine) unreadAnchor.reset();
  out.markRead = fromPeer && !mine;
  // Whoever writes has read the chat up to their message: taken here, so the rows that change with it
  // are drawn with the newcomer, not rebuilt later.
  if (out.isNew) {
    const auto it = reads.constFind(message.senderId);
    if (it == reads.cend() || it.value() < message.createdAt) {
      out.readMoved = true;
      if (it != reads.cend()) out.readFrom = it.value();
      ReadMap next = reads;
      next.insert(message.senderId, message.createdAt);
      reads = next;
    }
  }
  if (message.replyTo && !farRequested.contains(*message.replyTo) && !holds(*message.replyTo)) out.needsOriginal = true;
  return out;
}

bool ConversationState::updateArrived(const ChatMessage& message) {
  if (updateJoinsRun(messages, message)) {
    merge(message);
    return true;
  }
  bool changed = false;
  if (farMessages.contains(message.id)) {
    farMessages.insert(message.id, message);
    changed = true;
  }
  // The page being loaded may bring an older copy of this row; addEarlierPage then lays the kept
  // one over it. Keeping it does not count as a change, as nothing shown has moved.
  if (loadingEarlier) updatesWhileLoading.insert(message.id, message);
  return changed;
}

bool ConversationState::reactionArrived(const ChatReaction& reaction) {
  // The change is made on a copy, so a run already handed out keeps its rows. Without a match,
  // messages is left as it was.
  QList<ChatMessage> next = messages;
  for (ChatMessage& m : next) {
    if (m.id != reaction.messageId) continue;
    m = m.withReaction(reaction);
    messages = next;
    return true;
  }
  return false;
}

bool ConversationState::reactionRemoved(const QJsonObject& oldRow) {
  const QString messageId = oldRow.value(QStringLiteral("message_id")).toString();
  const QString userId = oldRow.value(QStringLiteral("user_id")).toString();
  if (messageId.isEmpty() || userId.isEmpty()) return false;
  QList<ChatMessage> next = messages;
  for (ChatMessage& m : next) {
    if (m.id != messageId) continue;
    m = m.withoutReaction(userId);
    messages = next;
    return true;
  }
  return false;
}

QList<ChatPollVote> ConversationState::withVote(const QList<ChatPollVote>& list, const ChatPollVote& vote) {
  QList<ChatPollVote> out;
  out.reserve(list.size() + 1);
  // The user's earlier vote on this poll is left out first, so voting twice leaves one entry, the
  // later one, at the end.
  for (const ChatPollVote& v : list)
    if (!(v.messageId == vote.messageId && v.userId == vote.userId)) out.append(v);
  out.append(vote);
  return out;
}

QList<ChatPollVote> ConversationState::withoutVotesOf(const QList<ChatPollVote>& list, const QString& messageId,
                                                      const QString& userId) {
  QList<ChatPollVote> out;
  for (const ChatPollVote& v : list)
    if (!(v.messageId == messageId && v.userId == userId)) out.append(v);
  return out;
}

bool ConversationState::voteArrived(const ChatPollVote& vote, const QString& myId) {
  if (vote.userId == myId && votesInFlight.contains(vote.messageId)) return false;
  votes = withVote(votes, vote);
  return true;
}

bool ConversationState::voteRemoved(const QJsonObject& oldRow, const QString& myId) {
  const QString messageId = oldRow.value(QStringLiteral("message_id")).toString();
  const QString userId = oldRow.value(QStringLiteral("user_id")).toString();
  if (messageId.isEmpty() || userId.isEmpty()) return false;
  if (userId == myId && votesInFlight.contains(messageId)) return false;
  QList<ChatPollVote> out = withoutVotesOf(votes, messageId, userId);
  const bool changed = out.size() != votes.size();
  votes = out;
  return changed;
}

void ConversationState::seedVotes(const QList<ChatPollVote>& server) {
  if (votesSeeded) return;
  votesSeeded = true;
  QList<ChatPollVote> out = server;
  // Live votes are laid over the server's list: where both hold a vote by the same user on the
  // same poll, only the live one remains.
  for (const ChatPollVote& early : votes) out = withVote(out, early);
  votes = out;
}

void ConversationState::votesReloaded(const QList<ChatPollVote>& server, const QString& myId) {
  const QSet<QString> inFlight(votesInFlight.cbegin(), votesInFlight.cend());
  votes = votesAfterRead(votes, myId.isEmpty() ? std::nullopt : std::optional<QString>(myId), server, inFlight);
}

bool ConversationState::hideArrived(const QJsonObject& newRow) {
  const QString id = newRow.value(QStringLiteral("message_id")).toString();
  if (id.isEmpty() || hidden.contains(id)) return false;
  QSet<QString> next = hidden;
  next.insert(id);
  hidden = next;
  return true;
}

ReadMap ConversationState::mergeReads(const ReadMap& current, const ReadMap& incoming) {
  ReadMap out = current;
  for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
    // Marks only rise: a held 10:05 stays against an incoming 10:02 and gives way to 10:07, so
    // rows arriving late cannot move a mark back.
    auto held = out.find(it.key());
    if (held == out.end())
      out.insert(it.key(), it.value());
    else if (held.value() < it.value())
      held.value() = it.value();
  }
  return out;
}

bool ConversationState::readChanged(const QJsonObject& newRow) {
  const QString userId = newRow.value(QStringLiteral("user_id")).toString();
  if (userId.isEmpty()) return false;
  const auto read = pobi::Instant::parse(newRow.value(QStringLiteral("last_read_at")).toString());
  const auto got = pobi::Instant::parse(newRow.value(QStringLiteral("last_delivered_at")).toString());
  // One readable time is enough, and the other mark is then left alone. True means the row was
  // usable, not that a mark rose.
  if (!read && !got) return false;
  if (read) reads = mergeReads(reads, {{userId, *read}});
  if (got) delivered = mergeReads(delivered, {{userId, *got}});
  return true;
}

void ConversationState::addEarlierPage(const QList<ChatMessage>& newestFirst) {
  // A page shorter than kChatPageSize, or an empty one, means the start was reached. The size is
  // taken before duplicates are dropped, or a full page overlapping the run could pass for the
  // last.
  reachedStart = newestFirst.size() < kChatPageSize;
  QList<ChatMessage> next;
  next.reserve(newestFirst.size() + messages.size());
  QSet<QString> held;
  for (const ChatMessage& m : messages) held.insert(m.id);
  // Walked backwards to turn newest first into oldest first: page [m3, m2] with run [m3, m4] adds
  // only m2, giving [m2, m3, m4].
  for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
    if (!held.contains(it->id)) next.append(*it);
  next.append(messages);
  messages = next;
  const auto waiting = updatesWhileLoading;
  // Updates whose row is still not in the run after this page are dropped with the clear.
  updatesWhileLoading.clear();
  for (const ChatMessage& update : waiting)
    if (holds(update.id)) merge(update);
  earlierFailed = false;
}

bool ConversationState::mergeNewestPage(const QList<ChatMessage>& newestFirst, const QString& myId) {
  const QList<ChatMessage> kept = heldAfterPage(messages, newestFirst);
  if (kept.size() != messages.size()) {
    messages = kept;
    // The older part of the run was dropped, so there are earlier messages to load again.
    reachedStart = false;
    if (unreadAnchor && !holds(*unreadAnchor)) unreadAnchor.reset();
  }
  bool fromOthers = false;
  // Goes from oldest to newest, so that merge can append newcomers one after another.
  for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
    const bool isNew = !holds(it->id);
    merge(*it);
    if (isNew && it->senderId != myId) fromOthers = true;
  }
  if (fromOthers) unreadAnchor.reset();
  return fromOthers;
}

void ConversationState::placeUnread(const QString& myId) {
  // Takes effect once. With an empty run or no user id it returns before unreadPlaced is set, so a
  // later call can still place the divider.
  if (unreadPlaced || unreadAtOpen <= 0 || messages.isEmpty() || myId.isEmpty()) return;
  unreadPlaced = true;
  int counted = 0;
  // Counts back from the newest, moving the anchor along. With unreadAtOpen 2 and a run of a
  // (theirs), b (mine), c (theirs), d (theirs), d counts 1 and c counts 2, so the divider goes to
  // c. If fewer are loaded, it ends on the oldest one counted.
  for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
    if (it->senderId == myId || hidden.contains(it->id)) continue;
    unreadAnchor = it->id;
    if (++counted == unreadAtOpen) break;
  }
}

ChatMessage ConversationState::fromOutgoing(const OutgoingMessage& entry) {
  ChatMessage m;
  m.id = entry.id;
  m.orgId = entry.orgId;
  m.channelId = entry.chatId;
  m.senderId = entry.senderId;
  m.body = entry.body;
  m.mentions = entry.mentions;
  m.createdAt = entry.createdAt;
  m.kind = entry.kind;
  m.payload = entry.payload;
  m.replyTo = entry.replyTo;
  m.attachmentIsVideo = (entry.picked && entry.picked->isVideo) || entry.videoPath.has_value();
  return m;
}

QList<ChatMessage> ConversationState::visibleRun(const QList<OutgoingMessage>& queue, const QString& chatId) const {
  // Nothing hidden and nothing waiting: the run is the loaded messages, shared, not copied.
  bool waiting = false;
  for (const OutgoingMessage& entry : queue) waiting = waiting || entry.chatId == chatId;
  bool anyHidden = false;
  if (!hidden.isEmpty())
    for (const ChatMessage& m : messages) {
      if (!hidden.contains(m.id)) continue;
      anyHidden = true;
      break;
    }
  if (!waiting && !anyHidden) return messages;
  QList<ChatMessage> out;
  out.reserve(messages.size() + queue.size());
  QSet<QString> landed;
  for (const ChatMessage& m : messages) {
    // Hidden messages count as landed too, or a queue entry with the same id would bring them
    // back.
    landed.insert(m.id);
    if (!hidden.contains(m.id)) out.append(m);
  }
  for (const OutgoingMessage& entry : queue)
    if (entry.chatId == chatId && !landed.contains(entry.id)) out.append(fromOutgoing(entry));
  return out;
}

qsizetype ConversationState::alreadyPassed(Passed& passed) const {
  // The same block, no shorter, with the same id at the old end means the run only grew in place:
  // 50 passed and 53 now gives 50, and any miss gives 0. The mark moves to the present end either
  // way, so the caller must go through everything from the returned index on.
  const bool grew = passed.data == messages.constData() && passed.size > 0 && passed.size <= messages.size() &&
                    messages[passed.size - 1].id == passed.lastId;
  const qsizetype from = grew ? passed.size : 0;
  passed = {messages.constData(), messages.size(), messages.isEmpty() ? QString() : messages.last().id};
  return from;
}

void ConversationState::proveReads() {
  for (qsizetype i = alreadyPassed(proved_); i < messages.size(); ++i) {
    // as_const keeps operator[] from detaching a shared run; a detach would move the block and
    // make the next alreadyPassed start over.
    const ChatMessage& m = std::as_const(messages)[i];
    const auto it = reads.constFind(m.senderId);
    if (it == reads.cend() || it.value() < m.createdAt) reads.insert(m.senderId, m.createdAt);
  }
}

QStringList ConversationState::missingOriginals(const QStringList& pinned) const {
  QStringList out;
  // An id wanted by several replies, or by a reply and a pin, is listed once, at its first place.
  auto want = [&](const QString& id) {
    if (!holds(id) && !farRequested.contains(id) && !farMessages.contains(id) && !out.contains(id)) out.append(id);
  };
  for (const ChatMessage& m : messages)
    if (m.replyTo) want(*m.replyTo);
  for (const QString& id : pinned) want(id);
  return out;
}

}  // namespace app
