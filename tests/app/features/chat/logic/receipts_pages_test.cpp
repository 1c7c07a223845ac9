/*
 * Checks the rules for delivery and read marks, poll votes and drafts, the joining of message
 * pages and the chaining of voice notes. The functions work on the small structs declared here.
 * Two orders meet in the page tests: a held run goes from oldest to newest, while a fetched page
 * comes newest first. Instants are tiny microsecond counts, so that one step either side of a
 * boundary can be tested.
 */
#include "app/core/domain/chat/logic/page_merge.h"
#include "app/features/chat/logic/poll_draft.h"
#include "app/features/chat/logic/poll_votes.h"
#include "app/features/chat/logic/read_rules.h"
#include "app/features/chat/logic/receipts.h"
#include "app/features/chat/logic/voice_chain.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace receipts_pages_test {

using pobi::Instant;

// The code under test reads these fields by name, so renaming one breaks the build. The field
// order matters too, since msg() and the voice helper fill the struct by position.
struct Msg {
  QString id;
  Instant createdAt;
  QString senderId = QStringLiteral("me");
  bool voice = false;
  QString attachmentPath;
};

Instant at(qint64 micros) { return Instant::fromEpochMicros(micros); }
Msg msg(const QString& id, qint64 micros, const QString& sender = QStringLiteral("me")) {
  return Msg{id, at(micros), sender};
}
QStringList idsOf(const QList<Msg>& list) {
  QStringList out;
  for (const Msg& m : list) out.append(m.id);
  return out;
}

// A full newest page of 50, newest first: ids <prefix>49..<prefix>0 at instants base+49..base.
QList<Msg> fullPage(qint64 base, const QString& prefix = QStringLiteral("p")) {
  QList<Msg> page;
  for (int i = 49; i >= 0; --i) page.append(msg(prefix + QString::number(i), base + i));
  return page;
}

TEST(ChatReceipts, ReceiptFollowsTheOthersMarks) {
  const Msg m = msg(QStringLiteral("m"), 100, QStringLiteral("me"));
  const QStringList group{QStringLiteral("me"), QStringLiteral("a"), QStringLiteral("b")};
  struct Case {
    const char* name;
    app::ReadMap delivered;
    app::ReadMap reads;
    QStringList members;
    app::Receipt want;
  };
  // The weakest member decides: "read" needs a read mark from everyone but the sender, and
  // "delivered" needs a read or delivery mark from each. A mark at the very instant of the
  // message, 100, counts, while 99 does not. With nobody but the sender in the chat, the receipt
  // stays at "sent" instead of passing as read by all.
  const Case cases[] = {
      {"only the sender", {}, {}, {QStringLiteral("me")}, app::Receipt::sent},
      {"all read", {}, {{"a", at(100)}, {"b", at(200)}}, group, app::Receipt::read},
      {"one read, one received", {{"b", at(100)}}, {{"a", at(150)}}, group, app::Receipt::delivered},
      {"one has neither", {}, {{"a", at(150)}}, group, app::Receipt::sent},
      {"received before it was sent", {{"a", at(99)}, {"b", at(99)}}, {}, group, app::Receipt::sent},
      {"sender's own mark does not count", {}, {{"me", at(900)}, {"a", at(100)}}, group, app::Receipt::sent},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::receiptFor(m, c.delivered, c.reads, c.members), c.want) << c.name;
  }
}

TEST(ChatReceipts, SeenByAndSentProof) {
  const Msg m = msg(QStringLiteral("m"), 100, QStringLiteral("me"));
  const app::ReadMap reads{{"me", at(500)}, {"a", at(100)}, {"b", at(99)}};
  // "me" is left out as the sender despite the mark at 500, and b falls one microsecond short.
  EXPECT_EQ(app::seenBy(m, reads), QStringList{QStringLiteral("a")});

  // b's mark lags behind, but b answered after the message: b has read it.
  const QList<Msg> run{m, msg(QStringLiteral("r"), 120, QStringLiteral("b")), msg(QStringLiteral("s"), 110, "b")};
  // The run gives b two messages, at 120 and then 110. The later instant wins whatever the list
  // order, and it replaces the mark at 99.
  const app::ReadMap proofed = app::readsWithSentProof(reads, run);
  EXPECT_EQ(proofed.value(QStringLiteral("b")), at(120));
  EXPECT_EQ(proofed.value(QStringLiteral("me")), at(500));  // never moves back
  EXPECT_EQ(app::seenBy(m, proofed), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ChatReadRules, SeenWhileInFront) {
  // With no application state known yet, the chat counts as seen.
  EXPECT_TRUE(app::chatIsSeen(std::nullopt));
  EXPECT_TRUE(app::chatIsSeen(Qt::ApplicationActive));
  EXPECT_TRUE(app::chatIsSeen(Qt::ApplicationInactive));
  EXPECT_FALSE(app::chatIsSeen(Qt::ApplicationHidden));
  EXPECT_FALSE(app::chatIsSeen(Qt::ApplicationSuspended));
}

// The defaulted comparison looks at all three fields, which lets whole vote lists be compared,
// their order included.
struct Vote {
  QString messageId;
  QString optionId;
  QString userId;
  bool operator==(const Vote&) const = default;
};

TEST(ChatPollVotes, OwnVotesInFlightSurviveARead) {
  const QList<Vote> held{{"p1", "o2", "me"}, {"p2", "o1", "me"}, {"p1", "o1", "x"}};
  const QList<Vote> server{{"p1", "o1", "me"}, {"p1", "o3", "x"}, {"p2", "o2", "me"}};
  // Nothing in flight, or not signed in: the server stands.
  EXPECT_EQ(app::votesAfterRead(held, QStringLiteral("me"), server, {}), server);
  EXPECT_EQ(app::votesAfterRead(held, std::nullopt, server, {QStringLiteral("p1")}), server);
  // p1 in flight: my p1 vote from what is held, everything else from the server.
  const QList<Vote> want{{"p1", "o3", "x"}, {"p2", "o2", "me"}, {"p1", "o2", "me"}};
  // The server's own-vote row for p1 (o1) goes, the other two rows keep their order, and the held
  // vote (o2) is added at the end. The held vote of x on p1 is not used, since only my votes can
  // be in flight, and neither is my held p2 vote, as p2 is not in flight.
  EXPECT_EQ(app::votesAfterRead(held, QStringLiteral("me"), server, {QStringLiteral("p1")}), want);
  // A vote withdrawn while in flight (none held) is not brought back by the server.
  EXPECT_EQ(app::votesAfterRead(QList<Vote>{}, QStringLiteral("me"), server, {QStringLiteral("p2")}),
            (QList<Vote>{{"p1", "o1", "me"}, {"p1", "o3", "x"}}));
}

TEST(ChatPollDraft, ValidityAndPayload) {
  struct Case {
    const char* name;
    app::PollDraft draft;
    bool valid;
  };
  // Options are counted after blank ones are set aside: the first draft has five entries but two
  // real options. The table accepts two and six, and rejects one and seven.
  const Case cases[] = {
      {"two options and blanks", {QStringLiteral(" Lunch? "), {"Pizza", " ", "", " Soup ", "\t"}}, true},
      {"seven options", {QStringLiteral("Q"), {"1", "2", "3", "4", "5", "6", "7"}}, false},
      {"six options", {QStringLiteral("Q"), {"1", "2", "3", "4", "5", "6"}}, true},
      {"blank question", {QStringLiteral("  "), {"a", "b"}}, false},
      {"one option", {QStringLiteral("Q"), {"a", "  "}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.draft.isValid(), c.valid) << c.name;

  // Uses the first case of the table, so that case must stay first.
  const QJsonObject payload = cases[0].draft.toPayload();
  EXPECT_EQ(payload.value("question").toString(), QStringLiteral("Lunch?"));
  EXPECT_EQ(payload.value("multiple"), QJsonValue(false));
  const QJsonArray options = payload.value("options").toArray();
  // Stops the test here on a wrong count, because the lines below index into the array.
  ASSERT_EQ(options.size(), 2);
  EXPECT_EQ(options[0].toObject().value("id").toString(), QStringLiteral("o1"));
  // Ids are numbered after the blanks are dropped: "Soup" is the fourth entry of the draft but
  // becomes o2, with its spaces trimmed.
  EXPECT_EQ(options[1].toObject().value("id").toString(), QStringLiteral("o2"));
  EXPECT_EQ(options[1].toObject().value("text").toString(), QStringLiteral("Soup"));
}

TEST(ChatPageMerge, NewestPageAndAHole) {
  QList<Msg> run{msg("old1", 10), msg("old2", 20), msg("p0", 1000), msg("late", 1100)};
  // A page of 49 never drops anything.
  QList<Msg> short49 = fullPage(2000);
  // Drops p0, the oldest of the page. That leaves 49 messages and no id in common with the run, so
  // the page's size alone is what keeps the run whole.
  short49.removeLast();
  EXPECT_EQ(idsOf(app::heldAfterPage(run, short49)), idsOf(run));
  // A full page whose oldest message is held joins the run.
  EXPECT_EQ(idsOf(app::heldAfterPage(run, fullPage(1000))), idsOf(run));
  // A full page beyond a hole: held messages older than its oldest go; same-instant ones stay.
  run.append(msg("same", 2000));
  // The prefix "q" keeps the page's ids apart from the held ones. Its oldest message is at 2000,
  // so old1, old2, p0 and "late" at 1100 all go, while "same", at exactly 2000, stays.
  EXPECT_EQ(idsOf(app::heldAfterPage(run, fullPage(2000, QStringLiteral("q")))), QStringList{QStringLiteral("same")});
  EXPECT_TRUE(app::heldAfterPage(QList<Msg>{}, fullPage(0)).isEmpty());
}

TEST(ChatPageMerge, LiveUpdatesAndOlderPages) {
  const QList<Msg> run{msg("a", 100), msg("b", 200)};
  // An empty run has no oldest message to compare with, so a live update does not start one.
  EXPECT_FALSE(app::updateJoinsRun(QList<Msg>{}, msg("x", 500)));
  EXPECT_TRUE(app::updateJoinsRun(run, msg("x", 100)));   // same instant as the oldest
  EXPECT_FALSE(app::updateJoinsRun(run, msg("x", 99)));   // older and not held
  EXPECT_TRUE(app::updateJoinsRun(run, msg("a", 50)));    // older but held: an edit

  // Pages come newest first.
  const QList<Msg> before{msg("y", 90), msg("z", 80)};
  // The page ends at 90 and the run begins at 100, with no message in common. Something could lie
  // between them, so nothing of the page is kept.
  EXPECT_TRUE(app::keptPageUnder(run, before).isEmpty());
  const QList<Msg> touching{msg("b", 200), msg("a", 100), msg("z", 80)};
  // A page that overlaps the run comes back whole, including the messages already held; merging by
  // id takes care of the repeats.
  EXPECT_EQ(idsOf(app::keptPageUnder(run, touching)), idsOf(touching));
  const QList<Msg> sameInstant{msg("c", 100), msg("z", 80)};
  // No shared id here, but c has the same instant as the run's oldest message, which is enough to
  // join.
  EXPECT_EQ(idsOf(app::keptPageUnder(run, sameInstant)), idsOf(sameInstant));
  EXPECT_EQ(idsOf(app::keptPageUnder(QList<Msg>{}, before)), idsOf(before));
}

TEST(ChatPageMerge, OverlappingPagesNeverDropOrRepeat) {
  // Three messages share one microsecond; two pages overlap on two of them, arriving in any order.
  const QList<Msg> pageA{msg("m5", 300), msg("m4", 200), msg("m3", 200), msg("m2", 200)};
  const QList<Msg> pageB{msg("m3", 200), msg("m2", 200), msg("m1", 100)};
  for (const auto& pages : {QList<QList<Msg>>{pageA, pageB}, QList<QList<Msg>>{pageB, pageA}}) {
    QList<Msg> run;
    for (const QList<Msg>& page : pages) {
      // Walks the page from its back, so the oldest message goes in first. Messages of one instant
      // line up in the order they arrive, so going forwards would turn m2, m3 and m4 round.
      for (qsizetype i = page.size() - 1; i >= 0; --i) run = app::mergedIntoRun(run, page[i]);
    }
    QStringList ids = idsOf(run);
    EXPECT_EQ(ids.size(), 5);
    // The set removes repeats, so a size of 5 proves that the five ids differ.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 5);
    EXPECT_EQ(ids.first(), QStringLiteral("m1"));
    EXPECT_EQ(ids.last(), QStringLiteral("m5"));
    // Equal neighbours are allowed, as three messages share the instant 200.
    for (qsizetype i = 1; i < run.size(); ++i) EXPECT_FALSE(run[i].createdAt < run[i - 1].createdAt);
  }
  // A same-instant arrival goes after those already held; a replacement keeps its place.
  QList<Msg> run{msg("a", 100), msg("b", 100), msg("c", 200)};
  EXPECT_EQ(idsOf(app::mergedIntoRun(run, msg("n", 100))), (QStringList{"a", "b", "n", "c"}));
  // The same id and instant with another sender, so the replacement can be told from the message
  // it replaces.
  Msg edited = msg("a", 100, QStringLiteral("other"));
  const QList<Msg> replaced = app::mergedIntoRun(run, edited);
  EXPECT_EQ(idsOf(replaced), idsOf(run));
  EXPECT_EQ(replaced.first().senderId, QStringLiteral("other"));
  EXPECT_EQ(idsOf(app::mergedIntoRun(run, msg("first", 5))).first(), QStringLiteral("first"));
}

TEST(ChatVoiceChain, PlaysOnThroughUploadedVoiceNotes) {
  auto voice = [](const QString& id, const QString& path) { return Msg{id, at(0), "me", true, path}; };
  const QList<Msg> list{voice("v0", "a"), voice("v1", "b"), voice("v2", "c"), msg("t", 0), voice("v3", "d")};
  const auto playsOn = [](const Msg& m) { return m.voice && !m.attachmentPath.isEmpty(); };
  // The chain starts after the given index and ends at the first message that fails the test. The
  // text message "t" therefore ends it, and v3 behind it is not reached.
  EXPECT_EQ(idsOf(app::followingVoiceNotes(list, 0, playsOn)), (QStringList{"v1", "v2"}));
  EXPECT_TRUE(app::followingVoiceNotes(list, 4, playsOn).isEmpty());
  // v1 has no path yet. It ends the chain instead of being skipped, so v2 does not play out of
  // turn.
  const QList<Msg> uploading{voice("v0", "a"), voice("v1", ""), voice("v2", "c")};
  EXPECT_TRUE(app::followingVoiceNotes(uploading, 0, playsOn).isEmpty());
}

}  // namespace receipts_pages_test
