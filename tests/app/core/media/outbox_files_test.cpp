// Files of queued proof photos: whole or absent, read back, deleted and swept.
#include "app/core/media/outbox_files.h"

#include "platform/async/clock.h"
#include "tests/app/core/media/media_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using app::OutboxFiles;
using mediatest::runTask;

namespace {

// Gives each test its own folders and a freshly reset OutboxFiles, whose state is static and would
// otherwise carry over from one test to the next. The folders member is built before the
// constructor body and destroyed after the destructor body, so both resets run while the test's
// own folders are still in place.
class OutboxFilesTest : public ::testing::Test {
 protected:
  OutboxFilesTest() { OutboxFiles::resetForTests(); }
  ~OutboxFilesTest() override { OutboxFiles::resetForTests(); }
  // Sorted, so that comparisons do not depend on directory order. Subfolders are not listed, which
  // lets a test put a folder in the way and still expect an empty list.
  static QStringList files() {
    QStringList names = QDir(*OutboxFiles::folder()).entryList(QDir::Files);
    names.sort();
    return names;
  }
  // Puts a file straight into the folder without going through write, with a modification time of
  // the caller's choosing. It has to return void because ASSERT_TRUE returns from the function it
  // stands in; a failure here ends this helper, not the test that called it.
  static void leave(const QString& name, const QByteArray& bytes, qint64 modifiedMs) {
    QFile f(*OutboxFiles::folder() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.flush();  // else closing writes again and stamps the file with now
    ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(modifiedMs), QFileDevice::FileModificationTime));
  }

  mediatest::ScopedFolders folders;
};

TEST_F(OutboxFilesTest, APhotoAndItsPosterAreWrittenWholeAndReadBack) {
  ASSERT_TRUE(runTask(OutboxFiles::write("e1", "photo", QByteArray("poster"))));
  ASSERT_TRUE(runTask(OutboxFiles::write("e2", "clip")));
  // Two writes give three files, since only e1 came with a poster.
  EXPECT_EQ(files(), (QStringList{"e1.bin", "e1.thumb", "e2.bin"}));
  EXPECT_EQ(*OutboxFiles::folder(), folders.path() + "/support/hk_outbox");
  EXPECT_EQ(runTask(OutboxFiles::read("e1")), QByteArray("photo"));
  EXPECT_EQ(runTask(OutboxFiles::read("e1", true)), QByteArray("poster"));
  // A photo without a poster and an id that was never written both read as nullopt, not as empty
  // bytes.
  EXPECT_EQ(runTask(OutboxFiles::read("e2", true)), std::nullopt);
  EXPECT_EQ(runTask(OutboxFiles::read("never")), std::nullopt);
  EXPECT_TRUE(OutboxFiles::picture("e1", true).has_value());
  EXPECT_FALSE(OutboxFiles::picture("e2", true).has_value());

  // Removing by id takes the .bin and the .thumb together and leaves the files of other ids.
  runTask(OutboxFiles::remove("e1"));
  EXPECT_EQ(files(), QStringList{"e2.bin"});
}

TEST_F(OutboxFilesTest, AnUnfinishedWriteIsNeverReadAsAPhoto) {
  // What a crash in the middle of a write leaves: the unfinished names only.
  leave("e3.bin.part", QByteArray(10, 'h'), QDateTime::currentMSecsSinceEpoch());
  leave("e4.thumb.part", QByteArray(10, 'h'), QDateTime::currentMSecsSinceEpoch());
  // This write brings no poster, so the leftover e4.thumb.part must neither be read as one nor
  // spoil the photo of the same id.
  ASSERT_TRUE(runTask(OutboxFiles::write("e4", "whole")));
  EXPECT_EQ(runTask(OutboxFiles::read("e3")), std::nullopt);
  EXPECT_FALSE(OutboxFiles::picture("e3").has_value());
  EXPECT_EQ(runTask(OutboxFiles::read("e4", true)), std::nullopt);
  EXPECT_EQ(runTask(OutboxFiles::read("e4")), QByteArray("whole"));
}

TEST_F(OutboxFilesTest, AFailedWriteLeavesNoFileOfItsId) {
  // A folder in the way of the final name makes the rename fail.
  ASSERT_TRUE(QDir().mkpath(*OutboxFiles::folder() + "/e5.bin"));
  EXPECT_FALSE(runTask(OutboxFiles::write("e5", "photo", QByteArray("poster"))));
  // The folder e5.bin is not counted by files(), so an empty list shows that neither the poster
  // nor a .part file stayed behind.
  EXPECT_EQ(files(), QStringList{});
  // A poster that fails takes the photo with it.
  ASSERT_TRUE(QDir().mkpath(*OutboxFiles::folder() + "/e6.thumb"));
  EXPECT_FALSE(runTask(OutboxFiles::write("e6", "photo", QByteArray("poster"))));
  EXPECT_EQ(files(), QStringList{});
}

TEST_F(OutboxFilesTest, IdsThatAreNotPlainNamesAreRefused) {
  // Ids become file names, so separators, dots, spaces and the empty id are refused by write and
  // read alike.
  for (const char* id : {"../escape", "a/b", "", ".", "x.bin", "id with space"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(runTask(OutboxFiles::write(id, "photo")));
    EXPECT_EQ(runTask(OutboxFiles::read(id)), std::nullopt);
  }
  EXPECT_EQ(files(), QStringList{});
  // From hk_outbox, "../escape" would end up one level higher, where files() does not look.
  EXPECT_FALSE(QFile::exists(folders.path() + "/support/escape.bin"));
}

TEST_F(OutboxFilesTest, TheSweepKeepsLiveIdsAndYoungFiles) {
  // Starts at the real time and then stands still until advanced, so the ages below are exact to
  // the millisecond.
  pobi::FakeClock clock(QDateTime::currentMSecsSinceEpoch());
  pobi::ScopedClock scoped(clock);
  const qint64 now = clock.nowMs();
  const qint64 hourAgo = now - 3'600'000;
  // A day old, yet kept: an id in the live list protects its photo, poster and unfinished file at
  // any age tried here.
  leave("live.bin", "x", now - 86'400'000);
  leave("live.bin.part", "x", now - 86'400'000);
  leave("live.thumb", "x", now - 86'400'000);
  leave("gone.bin", "x", hourAgo);
  leave("gone.thumb", "x", hourAgo - 1);
  // One second short of the hour, so it stays, while gone.bin at exactly 3,600,000 ms is swept.
  leave("young.bin", "x", hourAgo + 1'000);
  leave("stray", "x", hourAgo);
  ASSERT_TRUE(QDir().mkpath(*OutboxFiles::folder() + "/sub"));

  runTask(OutboxFiles::sweep({"live"}));
  EXPECT_EQ(files(), (QStringList{"live.bin", "live.bin.part", "live.thumb", "young.bin"}));
  EXPECT_TRUE(QDir(*OutboxFiles::folder() + "/sub").exists()) << "folders are left alone";

  // Brings young.bin from 3,599,000 to 3,601,000 ms of age, past the hour. With no live ids left,
  // the day-old files go in the same sweep.
  clock.advance(2'000);
  runTask(OutboxFiles::sweep({}));
  EXPECT_EQ(files(), QStringList{});
}

TEST_F(OutboxFilesTest, DeleteAllThenWriteMakesTheFolderAgain) {
  ASSERT_TRUE(runTask(OutboxFiles::write("e7", "photo")));
  // The folder itself goes too, so the next write has to create it before it can store anything.
  runTask(OutboxFiles::deleteAll());
  EXPECT_FALSE(QDir(folders.path() + "/support/hk_outbox").exists());
  ASSERT_TRUE(runTask(OutboxFiles::write("e8", "photo")));
  EXPECT_EQ(files(), QStringList{"e8.bin"});
}

}  // namespace

namespace {

// Nothing the app writes goes into the system's shared temporary folder.
TEST(AppFolders, NoneIsTheSharedTemporaryFolder) {
  pobi::Device::instance().setFolders(nullptr);
  const pobi::Folders& folders = pobi::Device::instance().folders();
  // The closing slash on both sides makes this a comparison of whole folder names: a sibling such
  // as /tmpfoo does not count as inside /tmp. Canonical paths keep a symbolic link from hiding a
  // match.
  const QString shared = QDir(QDir::tempPath()).canonicalPath() + "/";
  for (const auto& folder : {folders.cache(), folders.support(), folders.temporary(), folders.documents()}) {
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE((QDir(*folder).canonicalPath() + "/").startsWith(shared)) << folder->toStdString();
  }
}

}  // namespace
