// The device's punch queue: per member, in order, with refused punches, landed ids, the device copy of
// the running shift and the move of entries older versions kept without an owner; what a kill at
// any byte of its journal leaves, and a write the disk refused.
#include "app/core/domain/timeclock/data/punch_queue.h"
#include "platform/prefs/journal.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::PendingPunch;
using app::PunchKind;
using app::PunchQueue;
using pobi::Instant;

// The time and kind make up the id, so punchAt(2, PunchKind::clockOut) has the id "2-clockOut",
// and two calls with the same arguments give equal punches. Tests use this to name a queued punch
// again when removing it.
PendingPunch punchAt(qint64 micros, PunchKind kind = PunchKind::clockIn, const char* org = "o1") {
  return PendingPunch::create(QStringLiteral("1 High St"), Instant::fromEpochMicros(micros), kind, 51.5, -0.1,
                              QString::fromLatin1(org));
}

// The queue asks the callback who the member is, so assigning owner switches member on the same
// queue. The callback reads this fixture, which is why owner is declared before queue, and dir
// before the preferences kept in it.
struct QueueFixture : ::testing::Test {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::optional<QString> owner = QStringLiteral("ana");
  PunchQueue queue{prefs, [this] { return owner; }};
};

TEST_F(QueueFixture, EachMemberHasTheirOwnQueueInOrder) {
  queue.add(punchAt(1));
  queue.add(punchAt(2, PunchKind::clockOut));
  queue.add(punchAt(1));  // the same punch queued twice
  queue.add(punchAt(3));
  owner = QStringLiteral("ben");
  EXPECT_TRUE(queue.all().isEmpty());
  queue.add(punchAt(9));
  owner = QStringLiteral("ana");

  // The remaining ids show that adding the same punch twice leaves nothing behind once it is
  // removed.
  queue.remove(punchAt(1));
  QStringList ids;
  for (const auto& p : queue.all()) ids << p.id();
  EXPECT_EQ(ids, QStringList({"2-clockOut", "3-clockIn"}));
  EXPECT_EQ(queue.all().first(), punchAt(2, PunchKind::clockOut)) << "every field survives the store";
  // Asked under each owner in turn, so both journals are on the disk before the files are counted.
  ASSERT_TRUE(queue.waitOnDisk());
  owner = QStringLiteral("ben");
  ASSERT_TRUE(queue.waitOnDisk());
  const QDir journals(PunchQueue::folderOf(prefs));
  // One journal for each member who queued something: ana and ben.
  EXPECT_EQ(journals.entryList(QDir::Files).size(), 2);

  owner.reset();
  queue.add(punchAt(7));
  EXPECT_TRUE(queue.all().isEmpty()) << "nobody signed in: nothing kept";
  // With no owner there is nothing to write, and that counts as success, not as a failed write.
  EXPECT_TRUE(pobitest::run(queue.onDisk()));
  EXPECT_EQ(journals.entryList(QDir::Files).size(), 2);
  // New punches go to the journal only; the older preference keys are not written again.
  EXPECT_TRUE(prefs.keysWithPrefix("pobi_pending_punches").isEmpty());
}

TEST_F(QueueFixture, DroppedPunchesAndLandedIdsStayUntilCleared) {
  // The refusal code is optional: one entry has it and one does not, and both must read back as
  // they were given.
  queue.addDropped({"1-clockIn", PunchKind::clockIn, Instant::fromEpochMicros(1), "Overlaps", QStringLiteral("SH001")});
  queue.addDropped({"2-clockOut", PunchKind::clockOut, Instant::fromEpochMicros(2), "Task open", std::nullopt});
  ASSERT_EQ(queue.dropped().size(), 2);
  EXPECT_EQ(queue.dropped().at(0).code, "SH001");
  EXPECT_EQ(queue.dropped().at(1).code, std::nullopt);
  queue.clearDropped();
  EXPECT_TRUE(queue.dropped().isEmpty());

  queue.rememberRealId("pending-1", "r1");
  queue.rememberRealId("pending-2", "r2");
  EXPECT_EQ(queue.realIdFor("pending-1"), "r1");
  EXPECT_EQ(queue.realIdFor("pending-3"), std::nullopt);
}

TEST_F(QueueFixture, DeviceCopyOfTheRunningShiftIsPerOrganisationAndWrittenOnlyOnChange) {
  const QJsonObject shift{{"id", "s1"}};
  queue.rememberActive("o1", shift);
  // Flushed first, so a pending write seen after the next call could only come from that call.
  prefs.flush();
  queue.rememberActive("o1", shift);
  EXPECT_FALSE(prefs.hasPendingWrite()) << "the same copy again is not written";
  // The first value says whether a copy is known, the second is the shift. So (true, nullopt)
  // means known to have no running shift, and (false, nullopt) means nothing is known for that
  // organisation.
  EXPECT_EQ(queue.lastActive("o1"), std::make_pair(true, std::optional<QJsonObject>(shift)));
  EXPECT_EQ(queue.lastActive("o2"), std::make_pair(false, std::optional<QJsonObject>()));

  queue.rememberActive("o1", std::nullopt);
  EXPECT_EQ(queue.lastActive("o1"), std::make_pair(true, std::optional<QJsonObject>()));
  // A damaged copy reads as not known and does not throw, unlike a damaged punch list, which is
  // reported as an error.
  prefs.setString("pobi_last_active_shift.ana", "{not json");
  EXPECT_EQ(queue.lastActive("o1"), std::make_pair(false, std::optional<QJsonObject>()));
}

// Queued punches in order, then the refused ones with a prefix, so one comparison covers both
// lists and a punch that sits in the wrong one.
QStringList idsOf(const PunchQueue& queue) {
  QStringList ids;
  for (const PendingPunch& p : queue.all()) ids << p.id();
  for (const app::DroppedPunch& d : queue.dropped()) ids << "dropped " + d.id;
  return ids;
}

TEST_F(QueueFixture, AJournalCutAtAnyByteKeepsEveryPunchAnsweredKeptAndNoTornOne) {
  // After each change answered as on the disk: the journal's length, the lists and the real id.
  struct Answered {
    qint64 bytes = 0;
    QStringList ids;
    std::optional<QString> realId;
  };
  // Starts with one empty entry of 0 bytes, so a cut before the end of the first change has a
  // state to compare with: nothing queued.
  QList<Answered> answered{{}};
  const QString folder = PunchQueue::folderOf(prefs);
  // Gives no bytes unless there is exactly one journal, so a stray second file makes the length
  // checks fail.
  auto journalBytes = [&] {
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QFile f(folder + "/" + files.value(0));
    return files.size() == 1 && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // Waits for the disk before measuring, so the length recorded covers all the changes made so
  // far. The assertion leaves only this lambda, not the test.
  auto answer = [&] {
    ASSERT_TRUE(pobitest::run(queue.onDisk()));
    answered.append({journalBytes().size(), idsOf(queue), queue.realIdFor("pending-1")});
  };
  queue.add(punchAt(1));
  answer();
  // Quotes, line breaks and a comma in the text check that the punch's own content is not taken
  // for the end of a record.
  const PendingPunch noted =
      PendingPunch::create(QStringLiteral("Gate \"B\"\n"), Instant::fromEpochMicros(2), PunchKind::clockOut, {}, {},
                           QStringLiteral("o1"), {}, QStringLiteral("left early,\nsick"), QStringLiteral("pending-1"));
  queue.add(noted);
  answer();
  queue.rememberRealId("pending-1", "r1");
  answer();
  queue.remove(punchAt(1));
  answer();
  queue.add(punchAt(3));
  answer();
  // Two changes with a single answer after them. The loop below expects the earlier state for
  // every cut before that answer, so they must land together: no cut may show the punch both
  // queued and refused.
  queue.addDropped({noted.id(), PunchKind::clockOut, noted.at(), "Task open", QStringLiteral("TK001")});
  queue.remove(noted);
  answer();
  ASSERT_EQ(answered.last().ids, QStringList({"3-clockIn", "dropped 2-clockOut"}));
  const QByteArray whole = journalBytes();
  // The search below needs lengths that only grow, each state being a prefix of the final file.
  // This holds while the journal is appended to and not rewritten during the test.
  ASSERT_EQ(answered.last().bytes, whole.size());

  // The same file name is used again so that the restarted queue takes the cut file for ana's
  // journal.
  const QString fileName = QDir(folder).entryList(QDir::Files).value(0);
  // Both ends are included: 0 is an empty file and whole.size() is the journal uncut.
  for (qint64 cut = 0; cut <= whole.size(); ++cut) {
    QTemporaryDir killed;
    pobi::Prefs after(killed.path());
    ASSERT_TRUE(QDir().mkpath(PunchQueue::folderOf(after)));
    QFile torn(PunchQueue::folderOf(after) + "/" + fileName);
    ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
    torn.write(whole.left(cut));
    torn.close();
    // The last change answered before the cut is there whole; nothing after it is.
    qsizetype last = 0;
    while (last + 1 < answered.size() && answered[last + 1].bytes <= cut) ++last;
    // Built on its own folder and preferences, so it knows only what the cut file says.
    const PunchQueue restarted(after, [] { return std::optional<QString>("ana"); });
    ASSERT_EQ(idsOf(restarted), answered[last].ids) << "cut at " << cut;
    EXPECT_EQ(restarted.realIdFor("pending-1"), answered[last].realId) << "cut at " << cut;
    // Ids alone would not show a damaged text or note, so the punch with the awkward content is
    // compared field by field.
    for (const PendingPunch& p : restarted.all()) {
      if (p.id() == noted.id()) {
        EXPECT_EQ(p, noted) << "cut at " << cut;
      }
    }
  }
}

TEST_F(QueueFixture, APunchThatCannotReachTheDiskIsNotKept) {
  queue.add(punchAt(1));
  // The first punch must be on the disk before writes begin to fail, otherwise it would be lost
  // with the second.
  ASSERT_TRUE(pobitest::run(queue.onDisk()));
  // The switch is static and so reaches beyond this queue. It is turned off before any expectation
  // is checked, and the outcome is kept in a variable until then.
  pobi::Journal::failWritesForTests(true);
  queue.add(punchAt(2));
  const bool landed = pobitest::run(queue.onDisk());
  pobi::Journal::failWritesForTests(false);
  EXPECT_FALSE(landed);
  // The queue is again what the disk holds, and goes on from there.
  EXPECT_EQ(idsOf(queue), QStringList{"1-clockIn"});
  queue.add(punchAt(3));
  EXPECT_TRUE(pobitest::run(queue.onDisk()));
  // Read again from the same folder: the refused punch 2 must not come back, and punch 3 must have
  // been written after the failure.
  pobi::Prefs reopened(dir.path());
  EXPECT_EQ(idsOf(PunchQueue(reopened, [] { return std::optional<QString>("ana"); })),
            QStringList({"1-clockIn", "3-clockIn"}));
}

TEST_F(QueueFixture, OlderListsMoveIntoTheJournalAndLeaveThePreferencesOnlyOnceThere) {
  prefs.setString("pobi_pending_punches.ana",
                  QString::fromUtf8(QJsonDocument(QJsonArray{punchAt(1).toJson(), punchAt(2, PunchKind::clockOut).toJson()})
                                        .toJson(QJsonDocument::Compact)));
  prefs.setString("pobi_dropped_punches.ana",
                  R"([{"id":"0-clockIn","kind":"clockIn","at":"2026-01-01T00:00:00Z","reason":"Overlaps","code":null}])");
  prefs.setString("pobi_punch_real_ids.ana", R"({"pending-0":"r0"})");
  const QStringList moved{"1-clockIn", "2-clockOut", "dropped 0-clockIn"};
  // This first read of the queue is what starts the move. All three older keys contain "punch", so
  // the filter below finds any that was left behind.
  EXPECT_EQ(idsOf(queue), moved);
  EXPECT_EQ(queue.realIdFor("pending-0"), "r0");
  EXPECT_TRUE(prefs.keys().filter("punch").isEmpty());
  {
    // With the older keys gone, the second queue can have these entries only from the journal.
    pobi::Prefs reopened(dir.path());
    const PunchQueue again(reopened, [] { return std::optional<QString>("ana"); });
    EXPECT_EQ(idsOf(again), moved);
    EXPECT_EQ(again.realIdFor("pending-0"), "r0");
    EXPECT_TRUE(reopened.keys().filter("punch").isEmpty());
  }

  // A move the disk refuses leaves the older list where it was, and it still reads.
  owner = QStringLiteral("ben");
  prefs.setString("pobi_pending_punches.ben",
                  QString::fromUtf8(QJsonDocument(QJsonArray{punchAt(5).toJson()}).toJson(QJsonDocument::Compact)));
  // Failing writes cover just the read that would start the move, so the list must come from the
  // preferences and the key must stay.
  pobi::Journal::failWritesForTests(true);
  const QStringList read = idsOf(queue);
  pobi::Journal::failWritesForTests(false);
  EXPECT_EQ(read, QStringList{"5-clockIn"});
  EXPECT_TRUE(prefs.contains("pobi_pending_punches.ben"));
}

TEST_F(QueueFixture, TheJournalShedsWhatLeftTheQueue) {
  for (int i = 0; i < 300; ++i) queue.add(punchAt(i));
  for (int i = 0; i < 290; ++i) queue.remove(punchAt(i));
  ASSERT_TRUE(queue.waitOnDisk());
  const QString folder = PunchQueue::folderOf(prefs);
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  // 590 changes leave 10 punches. The limit is 2 * 10 + 33 = 53 records, so the journal has to be
  // rewritten as punches leave and cannot just grow.
  EXPECT_LE(pobi::Journal::read(folder + "/" + files[0]).size(), 2 * 10 + 33);
  pobi::Prefs reopened(dir.path());
  EXPECT_EQ(PunchQueue(reopened, [] { return std::optional<QString>("ana"); }).all(), queue.all());
  EXPECT_EQ(queue.all().size(), 10);
  // Nothing left: no journal either.
  for (int i = 290; i < 300; ++i) queue.remove(punchAt(i));
  ASSERT_TRUE(queue.waitOnDisk());
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(QueueFixture, AnUnreadableQueueIsAFailureNotAnEmptyOne) {
  // The rows are an object in place of a list, an entry that is not an object, an unknown kind,
  // and an entry without its time.
  for (const char* stored : {"{}", "[1]", R"([{"id":"1-x","kind":"clockSideways","at":"2026-01-01T00:00:00Z"}])",
                             R"([{"id":"1-clockIn","kind":"clockIn"}])"}) {
    prefs.setString("pobi_pending_punches.ana", QString::fromLatin1(stored));
    EXPECT_THROW((void)queue.all(), app::PunchQueueFormatError) << stored;
    // Adding must fail too: starting a new list over one that cannot be read would lose the
    // punches in it.
    EXPECT_THROW(queue.add(punchAt(1)), app::PunchQueueFormatError) << stored;
    EXPECT_EQ(prefs.getString("pobi_pending_punches.ana"), QString::fromLatin1(stored)) << "left where it was";
  }
}

TEST(PunchQueueAdoption, LegacyEntriesMoveOnlyWhereTheMemberHasNone) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  // Neither "[legacy]" nor "[mine]" is valid JSON, so adoption has to move the text as it stands
  // without reading it.
  prefs.setString("pobi_pending_punches", "[legacy]");
  prefs.setString("pobi_pending_punches.ana", "[mine]");
  prefs.setString("pobi_punch_real_ids", "{\"pending-1\":\"r\"}");
  PunchQueue::adoptLegacy(prefs, QStringLiteral("ana"));
  EXPECT_EQ(prefs.getString("pobi_pending_punches.ana"), "[mine]") << "never overwritten";
  EXPECT_EQ(prefs.getString("pobi_pending_punches"), "[legacy]") << "kept, not thrown away with its punches";
  // Each key is handled by itself: the real ids move because ana has none, although her punch list
  // kept its place.
  EXPECT_EQ(prefs.getString("pobi_punch_real_ids.ana"), "{\"pending-1\":\"r\"}");
  EXPECT_FALSE(prefs.contains("pobi_punch_real_ids"));

  PunchQueue::adoptLegacy(prefs, std::nullopt);
  EXPECT_EQ(prefs.getString("pobi_pending_punches"), "[legacy]") << "nobody to give it to yet";
}

}  // namespace
