// The device's punch queue: per member, in order, with refused punches, landed ids, the device copy of
// the running shift and the move of entries older versions kept without an owner.
#include "app/features/timeclock/data/punch_queue.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::PendingPunch;
using app::PunchKind;
using app::PunchQueue;
using pobi::Instant;

PendingPunch punchAt(qint64 micros, PunchKind kind = PunchKind::clockIn, const char* org = "o1") {
  return PendingPunch::create(QStringLiteral("1 High St"), Instant::fromEpochMicros(micros), kind, 51.5, -0.1,
                              QString::fromLatin1(org));
}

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

  queue.remove(punchAt(1));
  QStringList ids;
  for (const auto& p : queue.all()) ids << p.id();
  EXPECT_EQ(ids, QStringList({"2-clockOut", "3-clockIn"}));
  EXPECT_EQ(queue.all().first(), punchAt(2, PunchKind::clockOut)) << "every field survives the store";
  EXPECT_EQ(prefs.keysWithPrefix("pobi_pending_punches"),
            QStringList({"pobi_pending_punches.ana", "pobi_pending_punches.ben"}));

  owner.reset();
  queue.add(punchAt(7));
  EXPECT_TRUE(queue.all().isEmpty()) << "nobody signed in: nothing kept";
  EXPECT_EQ(prefs.keysWithPrefix("pobi_pending_punches").size(), 2);
}

TEST_F(QueueFixture, DroppedPunchesAndLandedIdsStayUntilCleared) {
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
  prefs.flush();
  queue.rememberActive("o1", shift);
  EXPECT_FALSE(prefs.hasPendingWrite()) << "the same copy again is not written";
  EXPECT_EQ(queue.lastActive("o1"), std::make_pair(true, std::optional<QJsonObject>(shift)));
  EXPECT_EQ(queue.lastActive("o2"), std::make_pair(false, std::optional<QJsonObject>()));

  queue.rememberActive("o1", std::nullopt);
  EXPECT_EQ(queue.lastActive("o1"), std::make_pair(true, std::optional<QJsonObject>()));
  prefs.setString("pobi_last_active_shift.ana", "{not json");
  EXPECT_EQ(queue.lastActive("o1"), std::make_pair(false, std::optional<QJsonObject>()));
}

TEST_F(QueueFixture, AQueuedPunchIsOnDiskBeforeTheAppCanBeKilled) {
  queue.add(punchAt(1));
  queue.addDropped({"2-clockIn", PunchKind::clockIn, Instant::fromEpochMicros(2), "Overlaps", std::nullopt});
  // No event-loop turn in between: what a restart after a kill finds.
  pobi::Prefs afterRestart(dir.path());
  PunchQueue again(afterRestart, [] { return std::optional<QString>("ana"); });
  ASSERT_EQ(again.all().size(), 1);
  EXPECT_EQ(again.all().first(), punchAt(1));
  EXPECT_EQ(again.dropped().size(), 1);
}

TEST_F(QueueFixture, AnUnreadableQueueIsAFailureNotAnEmptyOne) {
  for (const char* stored : {"{}", "[1]", R"([{"id":"1-x","kind":"clockSideways","at":"2026-01-01T00:00:00Z"}])",
                             R"([{"id":"1-clockIn","kind":"clockIn"}])"}) {
    prefs.setString("pobi_pending_punches.ana", QString::fromLatin1(stored));
    EXPECT_THROW((void)queue.all(), app::PunchQueueFormatError) << stored;
  }
}

TEST(PunchQueueAdoption, LegacyEntriesMoveOnlyWhereTheMemberHasNone) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  prefs.setString("pobi_pending_punches", "[legacy]");
  prefs.setString("pobi_pending_punches.ana", "[mine]");
  prefs.setString("pobi_punch_real_ids", "{\"pending-1\":\"r\"}");
  PunchQueue::adoptLegacy(prefs, QStringLiteral("ana"));
  EXPECT_EQ(prefs.getString("pobi_pending_punches.ana"), "[mine]") << "never overwritten";
  EXPECT_EQ(prefs.getString("pobi_pending_punches"), "[legacy]") << "kept, not thrown away with its punches";
  EXPECT_EQ(prefs.getString("pobi_punch_real_ids.ana"), "{\"pending-1\":\"r\"}");
  EXPECT_FALSE(prefs.contains("pobi_punch_real_ids"));

  PunchQueue::adoptLegacy(prefs, std::nullopt);
  EXPECT_EQ(prefs.getString("pobi_pending_punches"), "[legacy]") << "nobody to give it to yet";
}

}  // namespace
