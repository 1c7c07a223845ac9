// The journal: what a kill leaves at any byte reads back as the records written whole, a failed
// write answers false and leaves the file as it was synced, and a rewrite sheds old records.
#include "platform/prefs/journal.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using pobi::Journal;

namespace {

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

bool answer(QFuture<bool> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return future.result();
}

TEST(Journal, AFileCutAtAnyByteReadsBackTheWholeRecordsBeforeTheCut) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/j.log";
  const QList<QByteArray> records{R"({"a":1})", "", R"({"b":"x y"})", QByteArray(300, 'z')};
  {
    Journal j(path);
    for (const QByteArray& r : records) j.append(r);
    ASSERT_TRUE(answer(j.onDisk()));
  }
  const QByteArray whole = fileBytes(path);
  QList<qsizetype> ends;  // where each record's line ends
  for (qsizetype at = whole.indexOf('\n'); at >= 0; at = whole.indexOf('\n', at + 1)) ends.append(at + 1);
  ASSERT_EQ(ends.size(), records.size());

  for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
    const QString torn = dir.path() + QString("/cut%1.log").arg(cut);
    putFile(torn, whole.left(cut));
    const qsizetype whole_ = std::count_if(ends.begin(), ends.end(), [&](qsizetype end) { return end <= cut; });
    Journal j(torn);
    ASSERT_EQ(j.records(), records.mid(0, whole_)) << "cut at " << cut;
    // The torn tail is gone before anything follows it.
    j.append("next");
    ASSERT_TRUE(j.waitOnDisk());
    EXPECT_EQ(Journal::read(torn), records.mid(0, whole_) + QList<QByteArray>{"next"}) << "cut at " << cut;
  }

  // A flipped byte ends the sound part at that record.
  QByteArray flipped = whole;
  flipped[ends[1] + 12] = 'Q';
  putFile(path, flipped);
  EXPECT_EQ(Journal::read(path), records.mid(0, 2));
}

TEST(Journal, AFailedWriteAnswersFalseAndLeavesTheFileAsSynced) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/sub/j.log";
  Journal j(path);
  j.append("one");
  ASSERT_TRUE(answer(j.onDisk()));
  int lost = 0;
  QObject::connect(&j, &Journal::lost, [&] { ++lost; });

  Journal::failWritesForTests(true);
  j.append("two");
  QFuture<bool> two = j.onDisk();
  j.append("three");
  const bool landed = answer(j.onDisk());
  Journal::failWritesForTests(false);
  EXPECT_FALSE(answer(two));
  EXPECT_FALSE(landed);
  QCoreApplication::processEvents();
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(j.records(), QList<QByteArray>{"one"});
  EXPECT_EQ(Journal::read(path), QList<QByteArray>{"one"});

  // The next write goes on from the synced part.
  j.append("four");
  EXPECT_TRUE(answer(j.onDisk()));
  EXPECT_EQ(Journal::read(path), (QList<QByteArray>{"one", "four"}));
}

TEST(Journal, ARewriteShedsTheOldRecordsAndAnEmptyOneDeletesTheFile) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/j.log";
  Journal j(path);
  for (const char* r : {"a", "b", "c"}) j.append(r);
  j.rewrite([] { return QByteArray("abc"); });
  j.append("d");
  ASSERT_TRUE(answer(j.onDisk()));
  EXPECT_EQ(Journal::read(path), (QList<QByteArray>{"abc", "d"}));
  EXPECT_FALSE(QFileInfo::exists(path + ".part"));

  j.rewrite({});
  ASSERT_TRUE(j.waitOnDisk());
  EXPECT_FALSE(QFileInfo::exists(path));
  j.append("e");
  ASSERT_TRUE(j.waitOnDisk());
  EXPECT_EQ(Journal::read(path), QList<QByteArray>{"e"});
}

}  // namespace
