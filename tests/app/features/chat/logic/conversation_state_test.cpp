// The conversation's state: how live rows, pages and the send queue join the run, and how marks,
// votes, reactions and the unread divider follow them.
#include "app/features/chat/logic/conversation_state.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace app {
namespace conversation_state_test {

pobi::Instant at(int minute) { return pobi::Instant::fromEpochMicros(1'760'000'000'000'000 + qint64(minute) * 60'000'000); }

ChatMessage msg(const QString& id, const QString& sender, int minute, const QString& body = QStringLiteral("hi")) {
  ChatMessage m;
  m.id = id;
  m.channelId = QStringLiteral("c1");
  m.senderId = sender;
  m.body = body;
  m.createdAt = at(minute);
  return m;
}

QStringList ids(const QList<ChatMessage>& run) {
  QStringList out;
  for (const ChatMessage& m : run) out << m.id;
  return out;
}

TEST(ConversationStateLive, NewMessagesFollowMarkAndMentionByWhoSentThem) {
  struct Case {
    const char* what;
    QString sender;
    bool atBottom;
    QStringList mentions;
    bool follow, markRead, mentionPushed, dividerGone;
  };
  const std::vector<Case> cases{
      {"my own message from another device while scrolled up", "me", false, {"me"}, true, false, false, false},
      {"someone else's while scrolled up, naming me", "ann", false, {"me"}, false, true, true, true},
      {"someone else's at the newest end", "ann", true, {"me"}, true, true, false, true},
  };
  for (const Case& k : cases) {
    ConversationState s;
    s.messages = {msg("a", "ann", 0), msg("b", "ann", 1)};
    s.unreadAnchor = QStringLiteral("b");
    ChatMessage m = msg("n", k.sender, 2);
    m.mentions = k.mentions;
    const UpsertEffects fx = s.upsert(m, QStringLiteral("me"), k.atBottom, true);
    EXPECT_TRUE(fx.isNew) << k.what;
    EXPECT_EQ(fx.follow, k.follow) << k.what;
    EXPECT_EQ(fx.markRead, k.markRead) << k.what;
    EXPECT_EQ(s.mentions.ids().contains("n"), k.mentionPushed) << k.what;
    EXPECT_EQ(!s.unreadAnchor.has_value(), k.dividerGone) << k.what;
  }
}

TEST(ConversationStateLive, RepeatsUpdatesAndTiesKeepOneMessageInItsPlace) {
  ConversationState s;
  s.messages = {msg("a", "ann", 0), msg("b", "bo", 5)};
  // The same insert from the live channel and from a catch-up page.
  EXPECT_TRUE(s.upsert(msg("c", "ann", 5), "me", true, true).isNew);
  EXPECT_FALSE(s.upsert(msg("c", "ann", 5), "me", true, false).isNew);
  EXPECT_EQ(ids(s.messages), QStringList({"a", "b", "c"})) << "an equal instant goes after the held ones";
  // A row update carries no reactions: the held ones stay, and so does its place.
  ASSERT_TRUE(s.reactionArrived({.id = "r1", .messageId = "b", .userId = "ann", .emoji = "👍"}));
  ChatMessage edited = msg("b", "bo", 5, "changed");
  ASSERT_TRUE(s.updateArrived(edited));
  EXPECT_EQ(ids(s.messages), QStringList({"a", "b", "c"}));
  EXPECT_EQ(s.messages[1].body, "changed");
  EXPECT_EQ(s.messages[1].reactions.size(), 1);
  // An older message known only as a far message (a pin) is replaced there, not put in the run.
  s.farMessages.insert("old", msg("old", "ann", -100));
  EXPECT_TRUE(s.updateArrived(msg("old", "ann", -100, "new body")));
  EXPECT_EQ(s.farMessages["old"].body, "new body");
  EXPECT_EQ(s.messages.size(), 3);
  // Older and unknown: nothing, unless an earlier page is loading, which then takes it.
  EXPECT_FALSE(s.updateArrived(msg("older", "ann", -50)));
  s.loadingEarlier = true;
  s.updateArrived(msg("older", "ann", -50, "held"));
  s.addEarlierPage({msg("older", "ann", -50, "from the page")});
  EXPECT_EQ(s.messages.first().body, "held") << "the update held during the load wins over the page";
}

// Messages are found by id through an index kept up as the run grows: every other way the run
// changes (one put in between, a page above, a run replaced in place) must find them all again.
TEST(ConversationStateLive, MessagesAreFoundByIdAfterEveryWayTheRunChanges) {
  ConversationState s;
  s.messages = {msg("a", "ann", 0), msg("b", "bo", 5)};
  ASSERT_TRUE(s.holds("b"));
  s.upsert(msg("c", "ann", 9), "me", true, true);  // at the end, in place
  EXPECT_TRUE(s.holds("c"));
  s.upsert(msg("mid", "bo", 3), "me", true, true);  // between a and b
  EXPECT_EQ(ids(s.messages), (QStringList{"a", "mid", "b", "c"}));
  ASSERT_NE(s.byId("b"), nullptr);
  EXPECT_EQ(s.byId("b")->senderId, "bo");
  EXPECT_FALSE(s.upsert(msg("mid", "bo", 3, "edited"), "me", true, true).isNew);
  EXPECT_EQ(s.messages.size(), 4) << "an update is not taken for a newcomer";
  s.addEarlierPage({msg("old2", "ann", -1), msg("old1", "bo", -2)});
  EXPECT_TRUE(s.holds("old1"));
  EXPECT_EQ(s.byId("c"), &s.messages.at(5));
  // The same run rebuilt in place, with its ids in another order.
  s.messages.detach();
  std::reverse(s.messages.begin(), s.messages.end());
  EXPECT_EQ(s.byId("a"), &s.messages.at(s.messages.size() - 3));
  s.messages = {msg("x", "ann", 20)};
  EXPECT_FALSE(s.holds("a"));
  EXPECT_TRUE(s.holds("x"));
}

TEST(ConversationStateLive, ReactionsVotesHidesAndReadMarks) {
  ConversationState s;
  s.messages = {msg("a", "ann", 0)};
  s.reactionArrived({.id = "1", .messageId = "a", .userId = "bo", .emoji = "👍"});
  s.reactionArrived({.id = "2", .messageId = "a", .userId = "bo", .emoji = "❤️"});
  ASSERT_EQ(s.messages[0].reactions.size(), 1) << "a member's new reaction replaces the earlier one";
  EXPECT_EQ(s.messages[0].reactions[0].emoji, "❤️");
  EXPECT_FALSE(s.reactionRemoved({{"id", "2"}})) << "an old row with only its key changes nothing";
  EXPECT_FALSE(s.reactionArrived({.id = "3", .messageId = "elsewhere", .userId = "bo", .emoji = "👍"}));
  EXPECT_TRUE(s.reactionRemoved({{"message_id", "a"}, {"user_id", "bo"}}));
  EXPECT_TRUE(s.messages[0].reactions.isEmpty());

  // Votes that came live before the first read survive it; a member's new vote stands last.
  s.voteArrived({.messageId = "p", .optionId = "o1", .userId = "bo"}, "me");
  s.seedVotes({{.messageId = "p", .optionId = "o2", .userId = "bo"}, {.messageId = "p", .optionId = "o2", .userId = "cy"}});
  ASSERT_EQ(s.votes.size(), 2);
  EXPECT_EQ(s.votes.last().userId, "bo");
  EXPECT_EQ(s.votes.last().optionId, "o1");
  EXPECT_FALSE(s.voteRemoved({{"message_id", "p"}}, "me"));
  EXPECT_TRUE(s.voteRemoved({{"message_id", "p"}, {"user_id", "cy"}}, "me"));

  // Two writes of mine on poll p: what arrives of my vote there, live or read, leaves it as held
  // until both have ended; the others' votes still come in.
  s.votes = {{.messageId = "p", .optionId = "o2", .userId = "me"}};
  s.votesInFlight = {"p", "p"};
  EXPECT_FALSE(s.voteArrived({.messageId = "p", .optionId = "o1", .userId = "me"}, "me"));
  EXPECT_FALSE(s.voteRemoved({{"message_id", "p"}, {"user_id", "me"}}, "me"));
  EXPECT_TRUE(s.voteArrived({.messageId = "q", .optionId = "o1", .userId = "me"}, "me")) << "another poll";
  s.votesInFlight.removeOne("p");
  s.votesReloaded({{.messageId = "p", .optionId = "o1", .userId = "me"}, {.messageId = "p", .optionId = "o1", .userId = "cy"}}, "me");
  EXPECT_EQ(s.votes, (QList<ChatPollVote>{{.messageId = "p", .optionId = "o1", .userId = "cy"},
                                          {.messageId = "p", .optionId = "o2", .userId = "me"}}));
  s.votesInFlight.removeOne("p");
  EXPECT_TRUE(s.voteArrived({.messageId = "p", .optionId = "o1", .userId = "me"}, "me"));
  EXPECT_EQ(s.votes.last().optionId, "o1");

  EXPECT_TRUE(s.hideArrived({{"message_id", "a"}}));
  EXPECT_FALSE(s.hideArrived({{"user_id", "me"}}));
  EXPECT_TRUE(s.visibleRun({}, "c1").isEmpty());

  // Read marks only move forward; a row with only a delivery touches only deliveries.
  const QString later = at(10).toString();
  const QString earlier = at(1).toString();
  EXPECT_TRUE(s.readChanged({{"user_id", "bo"}, {"last_read_at", later}}));
  EXPECT_TRUE(s.readChanged({{"user_id", "bo"}, {"last_read_at", earlier}}));
  EXPECT_EQ(s.reads.value("bo"), at(10));
  EXPECT_TRUE(s.readChanged({{"user_id", "cy"}, {"last_delivered_at", earlier}}));
  EXPECT_FALSE(s.reads.contains("cy"));
  EXPECT_EQ(s.delivered.value("cy"), at(1));
  EXPECT_FALSE(s.readChanged({{"user_id", "dee"}}));
}

TEST(ConversationStatePages, HolesQueueAndTheUnreadDivider) {
  // A full newest page that shares nothing with the run lets the older run go.
  ConversationState s;
  s.messages = {msg("old1", "ann", 0), msg("old2", "ann", 1)};
  QList<ChatMessage> full;
  for (int i = 0; i < kChatPageSize; ++i) full.prepend(msg(QStringLiteral("n%1").arg(i), "ann", 100 + i));
  s.reachedStart = true;
  s.mergeNewestPage(full, "me");
  EXPECT_EQ(s.messages.size(), kChatPageSize);
  EXPECT_FALSE(s.reachedStart) << "older messages may be loaded again";

  // The queue's messages follow the loaded run, once; landed ones are not drawn twice.
  OutgoingMessage sent{.id = "n49", .chatId = "c1", .senderId = "me", .createdAt = at(500)};
  OutgoingMessage waiting{.id = "q1", .chatId = "c1", .senderId = "me", .body = "on its way", .createdAt = at(501)};
  OutgoingMessage elsewhere{.id = "q2", .chatId = "c2", .senderId = "me", .createdAt = at(502)};
  const auto run = s.visibleRun({sent, waiting, elsewhere}, "c1");
  EXPECT_EQ(run.size(), kChatPageSize + 1);
  EXPECT_EQ(run.last().id, "q1");
  EXPECT_EQ(run.last().body, "on its way");

  // The divider stands above the n-th newest message of someone else, or the oldest one counted.
  struct Case {
    int unread;
    std::optional<QString> anchor;
  };
  for (const Case& k : std::vector<Case>{{0, std::nullopt}, {1, "c"}, {2, "a"}, {9, "a"}}) {
    ConversationState u;
    u.messages = {msg("a", "ann", 0), msg("b", "me", 1), msg("c", "bo", 2), msg("d", "me", 3)};
    u.unreadAtOpen = k.unread;
    u.placeUnread("me");
    EXPECT_EQ(u.unreadAnchor, k.anchor) << k.unread;
  }
}

TEST(ConversationStatePages, FarMessagesAreRepliedToThenPinnedEachAskedForOnce) {
  ConversationState s;
  ChatMessage reply = msg("m2", "max", 2);
  reply.replyTo = QStringLiteral("old1");
  s.messages = {msg("m1", "ann", 1), reply};
  // A pin of a loaded message needs nothing; the others are asked for after the reply's original.
  EXPECT_EQ(s.missingOriginals({"pin9", "m1", "old1", "pin8"}), (QStringList{"old1", "pin9", "pin8"}));
  s.farRequested.insert(QStringLiteral("pin9"));
  s.farMessages.insert(QStringLiteral("old1"), msg("old1", "ann", -90));
  EXPECT_EQ(s.missingOriginals({"pin9", "pin8"}), QStringList{"pin8"});
}

}  // namespace conversation_state_test
}  // namespace app
