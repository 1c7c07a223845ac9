/*
 * Exercises forwarding from choice to retry: which messages may go, in what order, how a batch of
 * jobs copies them into several chats, and which chats and people are offered as targets. The code
 * under test is generic over the message and row types, so small local structs are passed in.
 * Recorder supplies the open and copy steps of a batch and notes what they did; its steps give way
 * to the event loop, which lets jobs interleave. What a failed batch leaves behind is fed back in
 * as the next batch.
 */
#include "app/features/chat/logic/chat_targets.h"
#include "app/features/chat/logic/forward_batch.h"

#include "tests/app/core/rowcache/rowcache_test_support.h"

#include <QJsonObject>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace forwarding_test {

using pobi::Instant;

enum class Kind { text, media, voice, file, location, contact, poll };

// Carries the members the forwarding templates read, so their names must match what those
// templates use. The cases below fill it by position, so the field order matters too.
struct Msg {
  QString id;
  Instant createdAt;
  std::optional<Instant> deletedAt;
  Kind kind = Kind::text;
  QString body;
  std::optional<QString> attachmentPath;
  QJsonObject payload;
};

// The time is in microseconds since the epoch; the tests use tiny values because only their order
// counts.
Msg text(const QString& id, qint64 t, const QString& body = QStringLiteral("hi")) {
  return Msg{id, Instant::fromEpochMicros(t), std::nullopt, Kind::text, body, std::nullopt, {}};
}

// One turn of the event loop, so jobs really interleave.
QCoro::Task<void> aTurn() {
  QTimer timer;
  timer.setSingleShot(true);
  // The timer lives in the coroutine's frame, so it stays alive while the coroutine is suspended
  // on it.
  timer.start(1);
  co_await timer;
}

QStringList ids(const QList<Msg>& list) {
  QStringList out;
  for (const Msg& m : list) out.append(m.id);
  return out;
}

TEST(ChatForwarding, WhichMessagesMayGo) {
  const std::optional<QString> file = QStringLiteral("o/c/file");
  struct Case {
    const char* name;
    Msg m;
    bool want;
  };
  // A set deletedAt marks a message as deleted whatever instant it holds, even a default one. The
  // payload decides the rest: "pinned" under "system" bars a message while "x" does not, and a
  // coordinate may be a number or a numeric string, so "-0.1" passes and "north" fails. A poll is
  // refused even with its question present.
  const Case cases[] = {
      {"text", text("a", 1), true},
      {"blank text", text("a", 1, "   "), false},
      {"deleted", {"a", {}, Instant(), Kind::text, "hi", std::nullopt, {}}, false},
      {"system line", {"a", {}, std::nullopt, Kind::text, "hi", std::nullopt, {{"system", "pinned"}}}, false},
      {"other system word", {"a", {}, std::nullopt, Kind::text, "hi", std::nullopt, {{"system", "x"}}}, true},
      {"photo", {"a", {}, std::nullopt, Kind::media, "", file, {}}, true},
      {"photo still uploading", {"a", {}, std::nullopt, Kind::media, "", std::nullopt, {}}, false},
      {"voice", {"a", {}, std::nullopt, Kind::voice, "", file, {{"duration_ms", 3100}}}, true},
      {"voice without duration", {"a", {}, std::nullopt, Kind::voice, "", file, {}}, false},
      {"file", {"a", {}, std::nullopt, Kind::file, "", file, {{"file_name", "a.pdf"}}}, true},
      {"file with blank name", {"a", {}, std::nullopt, Kind::file, "", file, {{"file_name", " "}}}, false},
      {"location", {"a", {}, std::nullopt, Kind::location, "", std::nullopt, {{"lat", 51.5}, {"lng", "-0.1"}}}, true},
      {"location not a number", {"a", {}, std::nullopt, Kind::location, "", std::nullopt, {{"lat", "north"}, {"lng", 1}}},
       false},
      {"contact", {"a", {}, std::nullopt, Kind::contact, "", std::nullopt, {{"name", "Bo"}, {"phone", "+44"}}}, true},
      {"contact without phone", {"a", {}, std::nullopt, Kind::contact, "", std::nullopt, {{"name", "Bo"}}}, false},
      {"poll", {"a", {}, std::nullopt, Kind::poll, "Lunch?", std::nullopt, {{"question", "Lunch?"}}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(app::canForwardMessage(c.m), c.want) << c.name;
}

TEST(ChatForwarding, OrderAndFreshCopies) {
  const QList<Msg> picked{text("b", 5), text("c", 1), text("a", 5), text("gone", 3)};
  // Oldest first, with equal times settled by id: c (1), gone (3), then a before b, both at 5.
  EXPECT_EQ(ids(app::forwardOrder(picked)), (QStringList{"c", "gone", "a", "b"}));
  // "gone" was deleted after it was picked: its fresh copy is, so it does not go.
  Msg deleted = text("gone", 3);
  deleted.deletedAt = Instant::fromEpochMicros(9);
  // nullopt means there is no fresher copy, and the picked message is then judged as it stands.
  // That is why a, b and c still go.
  const auto lookUp = [&](const QString& id) -> std::optional<Msg> {
    if (id == "gone") return deleted;
    return std::nullopt;
  };
  EXPECT_EQ(ids(app::liveForwardable(picked, lookUp)), (QStringList{"c", "a", "b"}));
}

// A forward operation that records each copy and fails on the listed (chat, message) pairs.
struct Recorder {
  QStringList copies;  // "chat/message/client"
  // Holds "chat/message" keys, so one message can fail in one chat and still reach another.
  QSet<QString> failOn;
  int opens = 0;

  app::ForwardOperation<Msg> operation() {
    // The closure keeps a pointer to this Recorder, which must outlive the batch. The coroutine
    // reads its reference parameters after suspending, so the caller has to keep the message and
    // the ids alive until the task ends.
    return [this](const Msg& m, const QString& chatId, const QString& orgId, const QString& clientId)
               -> QCoro::Task<void> {
      co_await aTurn();
      // Throws before anything is recorded, so copies lists only what went through.
      if (failOn.contains(chatId + "/" + m.id)) throw std::runtime_error("copy failed");
      copies.append(chatId + "/" + m.id + "/" + clientId + "@" + orgId);
    };
  }
  app::ForwardDestination destination(const QString& id, const QString& chatId, bool failsToOpen = false) {
    // The id and the flag are captured by value, but they live in the closure, which must
    // therefore outlast the coroutine it starts.
    return app::ForwardDestination{id, "org", [this, chatId, failsToOpen]() -> QCoro::Task<QString> {
                                     // Counted before the possible failure, so an attempt that
                                     // throws is included.
                                     ++opens;
                                     co_await aTurn();
                                     if (failsToOpen) throw std::runtime_error("cannot open");
                                     co_return chatId;
                                   }};
  }
};

TEST(ChatForwarding, BatchLeavesExactRemainders) {
  Recorder rec;
  rec.failOn = {"chat-b/m2"};
  const QList<Msg> messages{text("m1", 1), text("m2", 2), text("m3", 3)};
  // Client ids are keyed by message id and shared by the jobs, so a copy is identified by its chat
  // together with its client id.
  const QHash<QString, QString> clientIds{{"m1", "k1"}, {"m2", "k2"}, {"m3", "k3"}};
  QList<app::ForwardJob<Msg>> jobs{
      {rec.destination("person:p", "dm-new", true), messages, clientIds},
      {rec.destination("chat-b", "chat-b"), messages, clientIds},
      {rec.destination("chat-a", "chat-a"), messages, clientIds},
      {rec.destination("chat-empty", "chat-empty"), {}, clientIds},
  };
  QList<app::ForwardLeft<Msg>> left = rowcachetest::runTask(app::forwardInOrder<Msg>(jobs, rec.operation()));
  // chat-a is untouched by the others' failures; chat-b got m1 only; nothing opened for the empty job.
  // Jobs interleave, so only each chat's own order is fixed.
  QStringList copies = rec.copies;
  copies.sort();
  EXPECT_EQ(copies, (QStringList{"chat-a/m1/k1@org", "chat-a/m2/k2@org", "chat-a/m3/k3@org", "chat-b/m1/k1@org"}));
  // One open each for the person, chat-b and chat-a, the failed one included.
  EXPECT_EQ(rec.opens, 3);
  // Only jobs with something unsent come back, in the order they were given: chat-a finished and
  // the empty job had nothing to send.
  ASSERT_EQ(left.size(), 2);
  // The person's chat never opened: the whole job is left, still unopened.
  EXPECT_EQ(left[0].job.destination.id, "person:p");
  EXPECT_EQ(ids(left[0].job.messages), (QStringList{"m1", "m2", "m3"}));
  EXPECT_TRUE(left[0].error);
  // chat-b: from m2 on, opened on its chat, same client ids.
  EXPECT_EQ(left[1].job.destination.id, "chat-b");
  EXPECT_EQ(ids(left[1].job.messages), (QStringList{"m2", "m3"}));
  // The whole map is kept, m1's entry included, although m1 is no longer among the messages.
  EXPECT_EQ(left[1].job.clientIds, clientIds);

  // The retry posts into the same chat without opening it again and reuses the client ids.
  rec.failOn.clear();
  rec.copies.clear();
  const int opensBefore = rec.opens;
  // The returned job carries its already opened destination, which is why the open count must not
  // move.
  left = rowcachetest::runTask(app::forwardInOrder<Msg>({left[1].job}, rec.operation()));
  EXPECT_TRUE(left.isEmpty());
  EXPECT_EQ(rec.opens, opensBefore);
  // Compared unsorted, since a single job sends its messages one after another: m2 before m3.
  EXPECT_EQ(rec.copies, (QStringList{"chat-b/m2/k2@org", "chat-b/m3/k3@org"}));
}

enum class ChannelKind { general, custom, dm };
// Offers the members the target templates read. otherUserId is set only on the direct chats below,
// and membersCanPost is false only for "announce".
struct Row {
  QString channelId;
  ChannelKind kind = ChannelKind::custom;
  std::optional<QString> otherUserId;
  bool membersCanPost = true;
};

app::Profile person(const QString& id, const QString& role, bool active = true) {
  return app::Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o"}, {"role", role}, {"active", active}});
}

TEST(ChatTargets, WhoIsOfferedWhat) {
  const app::Profile worker = person("w1", "worker");
  const app::Profile admin = person("a1", "admin");
  const QList<app::Profile> people{worker, person("w2", "worker"), person("w3", "worker"), admin,
                                   person("m1", "manager"), person("gone", "worker", false)};
  QHash<QString, app::Profile> byId;
  // The index includes the inactive "gone", so the direct chat with them leads to a profile marked
  // inactive rather than to no profile at all.
  for (const app::Profile& p : people) byId.insert(p.id(), p);
  const QList<Row> rows{
      {"general", ChannelKind::general},
      {"announce", ChannelKind::custom, std::nullopt, false},
      {"here", ChannelKind::custom},
      {"dm-w3", ChannelKind::dm, "w3"},
      {"dm-gone", ChannelKind::dm, "gone"},
      {"dm-m1", ChannelKind::dm, "m1"},
  };
  const auto targetIds = [](const QList<app::ChatTarget<Row>>& targets) {
    QStringList out;
    for (const auto& t : targets) out.append(t.id());
    return out;
  };
  // A worker: no admins-only chat, no new worker chats, not themselves, not the chat forwarded from,
  // no former member.
  EXPECT_EQ(targetIds(app::chatTargetsFrom<Row>(worker, people, byId, rows, QStringLiteral("here"))),
            (QStringList{"general", "dm-w3", "dm-m1", "person:a1"}));
  // An admin also gets "announce", and "here" returns because no chat is left out. Of the people,
  // w3 and m1 already have direct chats, "gone" is inactive and a1 is the viewer, which leaves w1
  // and w2 as new chats.
  EXPECT_EQ(targetIds(app::chatTargetsFrom<Row>(admin, people, byId, rows, std::nullopt)),
            (QStringList{"general", "announce", "here", "dm-w3", "dm-m1", "person:w1", "person:w2"}));
  // A person with a direct chat is offered only through that row, so not at all when it is left out.
  EXPECT_FALSE(targetIds(app::chatTargetsFrom<Row>(admin, people, byId, rows, QStringLiteral("dm-w3")))
                   .contains("person:w3"));

  // Two workers may not start a chat, but a worker and an admin may. Being an admin does not lift
  // the bar on writing to oneself or to an inactive member.
  EXPECT_FALSE(app::canDm(worker, person("w2", "worker")));
  EXPECT_TRUE(app::canDm(worker, admin));
  EXPECT_FALSE(app::canDm(admin, admin));
  EXPECT_FALSE(app::canDm(admin, person("gone", "worker", false)));
  // With no viewer profile the answer is yes, so the role rule applies only once the viewer is
  // known.
  EXPECT_TRUE(app::canDm(std::nullopt, worker));
}

}  // namespace forwarding_test
