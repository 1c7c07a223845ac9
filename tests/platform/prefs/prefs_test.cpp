/*
 * Checks a key-value store kept in one file: values return with their types, and a damaged file is
 * moved aside rather than lost. Several tests open a second Prefs on the same directory, because
 * only that shows what reached the disk. Writes wait for the event loop unless flush() or the
 * store's destructor forces them, so main creates a QCoreApplication first.
 */
#include "platform/prefs/prefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <cmath>
#include <limits>

using pobi::Prefs;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, so tests that care about its absence ask
  // QFile::exists instead.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A failed ASSERT returns from this helper only; the calling test carries on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class PrefsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString file() const { return dir.filePath(Prefs::kFileName); }
};

TEST_F(PrefsTest, EveryTypeSurvivesTheFileAndReadsOnlyAsItsOwnType) {
  // Mixes accented Latin, Arabic and a character beyond 16 bits, which QString holds as two units.
  const QString unicode = QStringLiteral("Zoë \u0645\u0631\u062d\u0628\u0627 \U0001F9F9");
  {
    Prefs p(dir.path());
    p.setString("s", unicode);
    p.setString("empty", "");
    // Above 2^53 a double cannot hold every integer, so the extremes would come back changed if
    // they passed through one.
    p.setInt("big", std::numeric_limits<qint64>::max());
    p.setInt("small", std::numeric_limits<qint64>::min());
    p.setDouble("d", 0.1);
    // A double without a fraction must not turn into an integer on the way; getInt("whole") below
    // has to find nothing.
    p.setDouble("whole", 3.0);
    // JSON has no number for infinity, so this value needs a form of its own in the file.
    p.setDouble("inf", -INFINITY);
    p.setBool("flag", false);
    p.setStringList("list", {"a", "", unicode});
    p.setStringList("none", {});
    p.flush();
  }
  Prefs p(dir.path());
  EXPECT_EQ(p.getString("s"), unicode);
  // Present but empty, unlike "missing" below, which gives no value at all.
  EXPECT_EQ(p.getString("empty"), QString(""));
  EXPECT_EQ(p.getInt("big"), std::numeric_limits<qint64>::max());
  EXPECT_EQ(p.getInt("small"), std::numeric_limits<qint64>::min());
  EXPECT_EQ(p.getDouble("d"), 0.1);
  EXPECT_EQ(p.getDouble("whole"), 3.0);
  EXPECT_EQ(p.getDouble("inf"), -INFINITY);
  EXPECT_EQ(p.getBool("flag"), false);
  EXPECT_EQ(p.getStringList("list"), (QStringList{"a", "", unicode}));
  EXPECT_EQ(p.getStringList("none"), QStringList{});

  // A key read as another type is absent, not converted.
  EXPECT_FALSE(p.getInt("whole"));
  EXPECT_FALSE(p.getDouble("big"));
  EXPECT_FALSE(p.getString("flag"));
  EXPECT_FALSE(p.getBool("s"));
  EXPECT_FALSE(p.getString("list"));
  EXPECT_FALSE(p.getStringList("s"));
  EXPECT_FALSE(p.getString("missing"));
}

TEST_F(PrefsTest, ListsKeysAndRemovesByPrefix) {
  {
    Prefs p(dir.path());
    for (const char* k : {"rows_u1_flats", "rows_u1_jobs", "rows_u2_flats", "rows_last_user", "folds.a.u1"}) {
      p.setBool(k, true);
    }
    EXPECT_EQ(p.keysWithPrefix("rows_u1_"), (QStringList{"rows_u1_flats", "rows_u1_jobs"}));
    // Takes the two u1 keys and the u2 key. "rows_last_user" shares only "rows_" and stays.
    EXPECT_EQ(p.removeWithPrefix("rows_u"), 3);
    EXPECT_EQ(p.remove("nothing"), 0);
    EXPECT_EQ(p.keys(), (QStringList{"folds.a.u1", "rows_last_user"}));
    p.flush();
  }
  EXPECT_EQ(Prefs(dir.path()).keys(), (QStringList{"folds.a.u1", "rows_last_user"}));
}

TEST_F(PrefsTest, UnreadableFileGivesEmptyStoreAndIsKeptAside) {
  const QByteArray cases[] = {
      "{\"format\":1,\"values\":{\"a\":{\"s\":\"x\"}",                 // cut short
      "[1,2,3]",                                                         // not an object
      "{\"format\":9,\"values\":{}}",                                    // unknown format
      "{\"format\":1,\"values\":{\"a\":{\"s\":\"x\"},\"b\":{\"i\":\"1.5\"}}}",  // one bad entry spoils all
      "{\"format\":1,\"values\":{\"a\":{\"l\":[\"x\",2]}}}",
  };
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.toStdString());
    QTemporaryDir d;
    const QString path = d.filePath(Prefs::kFileName);
    writeAll(path, bytes);

    Prefs p(d.path());
    EXPECT_TRUE(p.keys().isEmpty());
    ASSERT_FALSE(p.setAsidePath().isEmpty());
    EXPECT_EQ(readAll(p.setAsidePath()), bytes);
    // The damaged file was moved, not copied, so its old name is free for the next save.
    EXPECT_FALSE(QFile::exists(path));

    p.setString("k", "v");
    p.flush();
    EXPECT_EQ(Prefs(d.path()).getString("k"), QString("v"));
    // Saving new values must leave the kept bytes alone.
    EXPECT_EQ(readAll(p.setAsidePath()), bytes);
  }
}

TEST_F(PrefsTest, SetsInOneTurnMakeOneWrite) {
  Prefs p(dir.path());
  int writes = 0;
  QObject::connect(&p, &Prefs::saved, [&] { ++writes; });
  p.setInt("a", 1);
  p.setInt("b", 2);
  p.setString("c", "x");
  p.remove("b");
  // Reads come from memory before anything is written.
  EXPECT_EQ(p.getInt("a"), 1);
  // The four changes above are still only in memory.
  EXPECT_FALSE(QFile::exists(file()));

  QCoreApplication::processEvents();
  EXPECT_EQ(writes, 1);
  EXPECT_FALSE(p.hasPendingWrite());
  Prefs again(dir.path());
  EXPECT_EQ(again.keys(), (QStringList{"a", "c"}));

  // A second pass writes nothing: the store is not left scheduling saves of unchanged data.
  QCoreApplication::processEvents();
  EXPECT_EQ(writes, 1);
}

TEST_F(PrefsTest, ClosingTheStoreWritesWhatIsPending) {
  { Prefs(dir.path()).setString("k", "v"); }
  EXPECT_EQ(Prefs(dir.path()).getString("k"), QString("v"));
}

TEST_F(PrefsTest, FailedWriteLeavesTheLastFileWholeAndKeepsTheChange) {
  // Small enough to sit in the write buffer until commit, and larger than it.
  for (const int size : {8 * 1024, 64 * 1024}) {
    SCOPED_TRACE(size);
    QTemporaryDir d;
    Prefs p(d.path());
    p.setString("small", "x");
    p.flush();
    const QString path = d.filePath(Prefs::kFileName);
    const QByteArray before = readAll(path);

    // Let the disk "fill up" part way through the next write.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    // Only the soft limit drops. The hard one stays, so the process may raise the limit again
    // afterwards.
    tight.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    p.setString("big", QString(size, QChar('z')));
    bool threw = false;
    try {
      p.flush();
    } catch (const pobi::PrefsWriteError&) {
      threw = true;
    }
    // Put back before any check, as the limit holds for every file the process writes.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

    EXPECT_TRUE(threw);
    EXPECT_EQ(readAll(path), before);
    // Hidden files count too, so a leftover temporary file would show up here.
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files | QDir::Hidden), QStringList{Prefs::kFileName});
    EXPECT_TRUE(p.hasPendingWrite());

    // No new set is needed: the change that failed to save is still pending and goes out now.
    p.flush();
    const auto big = Prefs(d.path()).getString("big");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), size);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
