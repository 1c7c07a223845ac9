// What the start-up sweep, the storage page's clear and a caller's discard delete, and what they
// never touch; and how the storage page measures and clears the same folders.
#include "app/core/media/app_storage.h"
#include "app/core/media/leftovers.h"
#include "app/core/media/media_cache.h"
#include "tests/app/core/media/media_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace app;
using mediatest::runTask;

namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;

// Runs the clean-up rules against real files in a temporary folder tree, comparing what exists on
// disk afterwards with a table of expected results.
class LeftoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, so nothing is created or deleted when the
    // temporary folder could not be made.
    ASSERT_TRUE(dir.isValid());
    // The device folders have to be replaced before roots() is asked, because the paths it returns
    // are the ones the tests fill and sweep.
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    Leftovers::resetForTests();
    roots = Leftovers::roots();
    // Taken once, so that file ages and the sweep are measured from the same instant. An age of
    // 3600 is then exactly one hour, however long the test runs.
    now = QDateTime::currentDateTimeUtc();
  }
  void TearDown() override {
    pobi::Device::instance().setFolders(nullptr);
    Leftovers::resetForTests();
  }
  // A file of `size` bytes, last changed `ageSeconds` ago.
  QString put(const QString& path, qint64 ageSeconds, qint64 size = 10) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // EXPECT rather than ASSERT, since the fatal form needs a function that returns void and this
    // one returns the path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    f.flush();  // else closing writes and stamps the file anew
    // Needs the file still open. The sign is turned round because ages count backwards: 25 hours
    // becomes now minus 90000 seconds, and 0 becomes now itself.
    f.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    return path;
  }
  // Passes the fixture's own roots and clock, so a test can change either. Without arguments the
  // real age limits apply; zeros make a file stamped with the current time old enough.
  void sweep(qint64 tmpAge = Leftovers::kTmpAgeSeconds, qint64 voiceAge = Leftovers::kVoiceAgeSeconds) {
    Leftovers::sweepNow(roots, now, tmpAge, voiceAge);
  }
  QTemporaryDir dir;
  LeftoverRoots roots;
  QDateTime now;
};

TEST_F(LeftoversTest, TheSweepDeletesByNameAndAgeAndLeavesEverythingElse) {
  const QString uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  struct Case {
    QString path;
    qint64 age;
    bool gone;
  };
  const QString t = roots.temporary, c = roots.cache;
  // Neighbouring rows bracket the limits: a REC_ file stays at 23 hours and goes at 25, a voice
  // file stays at 29 days and goes at 31, yet a voice .part is gone after 2. The prefix is
  // case-sensitive, as rec_lower.mov shows. Files in CompressedVideos and VideoThumbnails go even
  // at age 0.
  const Case cases[] = {
      {t + "/REC_1.mov", 25 * kHour, true},
      {t + "/REC_2.mov", 23 * kHour, false},
      {c + "/CAP_1.jpg", 25 * kHour, true},
      {t + "/rec_lower.mov", 40 * kDay, false},
      {c + "/voice_29d.m4a", 29 * kDay, false},
      {c + "/voice_31d.m4a", 31 * kDay, true},
      {t + "/voice_2d.m4a.part", 2 * kDay, true},
      {t + "/camera/deep/shot.jpg", 2 * kDay, true},
      {t + "/camera/fresh.jpg", kHour, false},
      {t + "/other.bin", 90 * kDay, false},
      {c + "/media/abc.bin", 90 * kDay, false},
      {c + "/map_tiles/1/2/3.png", 90 * kDay, false},
      {c + "/" + uuid + "/IMG.HEIC", 7 * kDay, true},
      {c + "/" + uuid + "/notes.txt", 7 * kDay, true},
      {roots.documents + "/CompressedVideos/x.mp4", 0, true},
      {roots.documents + "/VideoThumbnails/x.jpg", 0, true},
      {roots.documents + "/mine.pdf", 90 * kDay, false},
      {*roots.support + "/Movies/CompressedVideos/y.mp4", 0, true},
      {*roots.support + "/hk_outbox/id.bin", 90 * kDay, false},
  };
  // All files are in place before the single sweep, because the two rows in the uuid folder are
  // judged together.
  for (const Case& k : cases) put(k.path, k.age);
  sweep();
  for (const Case& k : cases) EXPECT_EQ(!QFile::exists(k.path), k.gone) << k.path.toStdString();
}

TEST(LeftoversNames, APickedFolderIsNamedByAUuid) {
  // The accepted shape is hex groups of 8-4-4-4-12 in either letter case. The rows with a moved
  // dash, a g, an underscore or a newline are still 36 characters long, so a check of length alone
  // would let them through.
  const struct {
    const char* name;
    bool picked;
  } cases[] = {
      {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
      {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
      {"0f8fad5b-d9cb-469f-a165-70867728950", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950e0", false},
      {"0f8fad5bd-9cb-469f-a165-70867728950e", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950g", false},
      {"0f8fad5b-d9cb-469f-a165_70867728950e", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Leftovers::isPickedFolderName(QString::fromLatin1(c.name)), c.picked) << c.name;
}

TEST_F(LeftoversTest, APickedFolderGoesOnlyWhenEveryFileIsOldMedia) {
  struct Case {
    QString name;
    QStringList files;  // "<name>:<age in hours>"
    bool gone;
  };
  // The folder is taken or left as a whole. 168 hours is 7 days; one .zip or one file an hour old
  // keeps everything beside it, while a .txt does not. An empty folder stays too.
  const Case cases[] = {
      {"11111111-2222-3333-4444-555555555555", {"a.HEIC:168", "b.txt:168"}, true},
      {"11111111-2222-3333-4444-55555555555A", {"a.jpg:168", "b.zip:168"}, false},
      {"11111111-2222-3333-4444-55555555555B", {"a.jpg:168", "b.jpg:1"}, false},
      {"11111111-2222-3333-4444-55555555555C", {}, false},
      {"not-a-uuid", {"a.jpg:168"}, false},
  };
  for (const Case& k : cases) {
    // Made separately because the row without files never reaches put(), and its folder would
    // otherwise be missing before the sweep.
    QDir().mkpath(roots.cache + "/" + k.name);
    for (const QString& f : k.files) {
      // "a.HEIC:168" splits into the file name and 168, which times 3600 gives 604800 seconds.
      const QStringList parts = f.split(':');
      put(roots.cache + "/" + k.name + "/" + parts[0], parts[1].toLongLong() * kHour);
    }
  }
  sweep();
  for (const Case& k : cases) EXPECT_EQ(!QFileInfo::exists(roots.cache + "/" + k.name), k.gone) << k.name.toStdString();
}

TEST_F(LeftoversTest, ClearAllTakesEveryRecognisedFileWhateverItsAgeAndLinksAreNeverFollowed) {
  const QString outside = put(dir.path() + "/elsewhere/keep.jpg", 90 * kDay);
  QDir().mkpath(roots.temporary + "/camera");
  // One link to a folder, inside a folder that is cleared with its contents, and one link to a
  // file under a recognised name. Following either would delete keep.jpg.
  QFile::link(dir.path() + "/elsewhere", roots.temporary + "/camera/linked");
  QFile::link(outside, roots.temporary + "/REC_link.jpg");
  const QString rec = put(roots.temporary + "/REC_now.mov", 0);
  const QString voice = put(roots.cache + "/voice_now.m4a", 0);
  const QString kept = put(roots.cache + "/keep.me", 0);
  // Both recognised files have age 0, which the timed sweep with its normal limits would spare.
  runTask(Leftovers::clearAll());
  EXPECT_FALSE(QFile::exists(rec));
  EXPECT_FALSE(QFile::exists(voice));
  EXPECT_TRUE(QFile::exists(kept));
  EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(LeftoversTest, DiscardDeletesOnlyInsideTheTemporaryAndCacheFolders) {
  struct Case {
    QString path;
    bool gone;
  };
  // Place decides here, not the name: picked.jpg goes from the temporary folder and stays in
  // documents. The last path begins with the temporary folder's text but leads out of it through
  // "..", so comparing prefixes is not enough.
  const Case cases[] = {{put(roots.temporary + "/picked.jpg", 0), true},
                        {put(roots.cache + "/sub/picked.mov", 0), true},
                        {put(roots.documents + "/picked.jpg", 0), false},
                        {put(dir.path() + "/Pictures/mine.jpg", 0), false},
                        {put(roots.temporary + "/../outside.jpg", 0), false}};
  for (const Case& k : cases) runTask(Leftovers::discard(k.path));
  for (const Case& k : cases) EXPECT_EQ(!QFile::exists(k.path), k.gone) << k.path.toStdString();
  const QString relative = "relative.jpg";
  // A relative path and no path at all have no result to compare; the calls just have to finish
  // without throwing.
  runTask(Leftovers::discard(relative));
  runTask(Leftovers::discard(std::nullopt));
}

TEST_F(LeftoversTest, WhenTheCacheIsTheTemporaryFolderTheRulesRunOnceAndItIsCountedOnce) {
  // The extra slash makes the two paths differ as text though they name one folder.
  roots.cache = roots.temporary + "/";
  put(roots.temporary + "/voice_a.m4a", 0, 1000);
  put(roots.temporary + "/REC_a.mov", 0, 300);
  const StorageUse use = measureStorageNow({.cache = roots.temporary, .temp = roots.temporary});
  // Counting the folder twice would give 2000 here and 600 below.
  EXPECT_EQ(use.voice, 1000);
  EXPECT_EQ(use.leftovers, 300);
  sweep(0, 0);
  EXPECT_TRUE(QDir(roots.temporary).entryList(QDir::Files).isEmpty());
}

TEST_F(LeftoversTest, StorageUseCountsEachKindInItsPlace) {
  // Asked before any file is written, so a tree with nothing in it must measure as all zeros.
  EXPECT_EQ(runTask(AppStorage::measure()), StorageUse{});
  put(roots.cache + "/voice_1.m4a", 0, 1000);
  put(roots.cache + "/11111111-2222-3333-4444-555555555555/a.jpg", 0, 200);
  // This .zip takes its whole folder out of the count, so the 200 bytes of a.jpg beside it are
  // missing from the sum below as well.
  put(roots.cache + "/11111111-2222-3333-4444-555555555555/b.zip", 0, 50);
  put(roots.cache + "/11111111-2222-3333-4444-666666666666/a.png", 0, 70);
  put(roots.temporary + "/camera/c.jpg", 0, 30);
  put(roots.documents + "/CompressedVideos/v.mp4", 0, 400);
  put(roots.cache + "/media/p.bin", 0, 5);
  put(roots.cache + "/map_tiles/1/1.png", 0, 7);
  const StorageUse use = runTask(AppStorage::measure());
  EXPECT_EQ(use.voice, 1000);
  // 500 in all: the picked folder that holds just a picture, the camera file and the compressed
  // video. Their age of 0 does not matter for measuring.
  EXPECT_EQ(use.leftovers, 70 + 30 + 400);
  EXPECT_EQ(use.media, 5);
  EXPECT_EQ(use.tiles, 7);
}

TEST_F(LeftoversTest, ClearingGoesOnPastAFailingStep) {
  MediaCache::resetForTests();
  put(roots.cache + "/REC_x.mov", 0, 30);
  QStringList ran;
  // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame, so
  // this runner must stay installed until clear() has finished. The label and the step are
  // parameters taken by value and live in the frame.
  AppStorage::stepRunner() = [&](QString label, std::function<QCoro::Task<void>()> run) -> QCoro::Task<void> {
    ran << label;
    // Throws before the step is started, so the failure stands in for the whole step.
    if (label == "map areas") throw std::runtime_error("tiles stuck");
    co_await run();
  };
  runTask(AppStorage::clear());
  // The runner is shared state and holds a reference to the local list, so a plain one has to
  // replace it before the test returns.
  AppStorage::stepRunner() = [](QString, std::function<QCoro::Task<void>()> run) { return run(); };
  EXPECT_EQ(ran, (QStringList{"photos", "map areas", "leftovers"}));
  // The label alone would show just that the step was offered; the missing file shows that it ran.
  EXPECT_FALSE(QFile::exists(roots.cache + "/REC_x.mov"));
}

}  // namespace
