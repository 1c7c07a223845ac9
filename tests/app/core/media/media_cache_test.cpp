// The media cache on disk: who it belongs to, its generation, the memory side, pruning by age and
// size, and loading a storage image from a copy or through the fetcher.
#include "app/core/media/media_cache.h"
#include "app/core/media/media_fetcher.h"

#include "platform/async/clock.h"
#include "tests/app/core/media/media_test_support.h"

#include <QDir>
#include <QFile>
#include <QPixmapCache>

#include <gtest/gtest.h>

using app::MediaCache;
using mediatest::picture;
using mediatest::runTask;

namespace {

// Drives the cache through its static functions and checks two views separately: the file on disk,
// and has(), which can still believe in a file that has vanished.
class MediaCacheTest : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so the temporary folders are already in force
  // and http is not null. The pixmap cache belongs to the whole process; a picture left there by
  // another test could answer a load.
  MediaCacheTest() {
    MediaCache::resetForTests();
    app::MediaFetcher::resetForTests();
    app::MediaFetcher::setHttp(http);
    QPixmapCache::clear();
  }
  ~MediaCacheTest() override {
    MediaCache::resetForTests();
    app::MediaFetcher::setHttp(nullptr);
  }
  // Waits until the write has finished, so checks may follow directly. An empty since leaves out
  // the generation; a number ties the write to that generation.
  static void put(const QString& path, const QByteArray& bytes, bool own = false, std::optional<int> since = {}) {
    runTask(MediaCache::put(path, bytes, own, since));
  }
  static bool onDisk(const QString& path) { return QFile::exists(*MediaCache::fileFor(path)); }
  static void setUsed(const QString& path, qint64 ms) {
    QFile f(*MediaCache::fileFor(path));
    // ReadWrite keeps the contents, where WriteOnly would truncate the file. The modification time
    // serves as the time of last use when pruning.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime));
  }

  mediatest::ScopedFolders folders;
  std::shared_ptr<mediatest::CannedHttp> http = std::make_shared<mediatest::CannedHttp>();
};

TEST_F(MediaCacheTest, FilesAreNamedByTheHashOfThePath) {
  // A fixed expected value, because copies already on disk are found by this name; another result
  // would leave them unreachable.
  EXPECT_EQ(MediaCache::fileNameFor("abc"), "1a47e90b55bf6e90.img");
  EXPECT_EQ(*MediaCache::directory(), folders.path() + "/cache/media");
}

TEST_F(MediaCacheTest, ItIsEmptiedWhenTheMemberChanges) {
  struct Case {
    std::vector<std::optional<QString>> calls;  // earlier calls, then the one under test
    bool emptied;
  };
  // Reading the rows: a first call with a member keeps what an earlier run left, a first call with
  // none empties it. Going from a to b or from a to none empties, a repeated a does not, and none
  // followed by b keeps the file.
  const Case cases[] = {
      {{std::nullopt}, true},
      {{QString("a")}, false},
      {{QString("a"), QString("a")}, false},
      {{QString("a"), QString("b")}, true},
      {{QString("a"), std::nullopt}, true},
      {{std::nullopt, QString("b")}, false},
  };
  for (const Case& c : cases) {
    MediaCache::resetForTests();
    // Stops one short of the end, so a row with a single call makes no earlier calls.
    for (size_t i = 0; i + 1 < c.calls.size(); ++i) runTask(MediaCache::personIs(c.calls[i]));
    // Written by the earlier member (or by an earlier run when this is the first call).
    const QString who = c.calls.size() > 1 && c.calls[c.calls.size() - 2] ? *c.calls[c.calls.size() - 2] : "run";
    QDir().mkpath(*MediaCache::directory());
    // Written directly, because put() stores nothing once the cache has been told there is no
    // member.
    QFile f(*MediaCache::fileFor("photo"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The cache did not write this file itself, so it has to take in the folder before has() can
    // report it.
    runTask(MediaCache::warm());
    runTask(MediaCache::personIs(c.calls.back()));
    SCOPED_TRACE(who.toStdString() + " -> " + c.calls.back().value_or("none").toStdString());
    EXPECT_EQ(!MediaCache::has("photo"), c.emptied);
    EXPECT_EQ(!QFile::exists(*MediaCache::fileFor("photo")), c.emptied);
  }
}

TEST_F(MediaCacheTest, WritesFollowTheMemberAndTheGeneration) {
  put("before-anyone", "1");
  EXPECT_TRUE(onDisk("before-anyone"));
  runTask(MediaCache::personIs(QString("m1")));
  // Read after the member is set, so it is the current number: a write carrying it is stored, and
  // one carrying the number before is dropped from disk and from has().
  const int g = MediaCache::generation();
  put("fresh", "2", false, g);
  put("stale", "3", false, g - 1);
  EXPECT_TRUE(onDisk("fresh"));
  EXPECT_FALSE(onDisk("stale"));
  EXPECT_FALSE(MediaCache::has("stale"));

  // A clear while a write is under way leaves nothing of it.
  QCoro::Task<void> writing = MediaCache::put("racing", QByteArray(1 << 20, 'r'), false, MediaCache::generation());
  // The write was given its generation before this clear, so it is out of date by the time it
  // completes.
  runTask(MediaCache::clear());
  // The write has to be finished before the checks, or its file could still turn up after them.
  runTask(std::move(writing));
  EXPECT_FALSE(MediaCache::has("racing"));
  EXPECT_FALSE(QFile::exists(*MediaCache::fileFor("racing")));

  runTask(MediaCache::personIs(std::nullopt));
  // Dropped, unlike the very first put of this test: having been told that there is no member
  // differs from not having been told yet.
  put("nobody", "4");
  EXPECT_FALSE(onDisk("nobody"));
  EXPECT_FALSE(MediaCache::has("nobody"));
}

TEST_F(MediaCacheTest, TheMemorySideKeepsTheLastEightOwnUploads) {
  for (int i = 1; i <= 9; ++i) put(QString("own-%1").arg(i), QByteArray::number(i), true);
  // With the files gone, lookup can answer from memory alone. Nine uploads into eight places push
  // out own-1, and own-9 remains.
  QFile::remove(*MediaCache::fileFor("own-1"));
  QFile::remove(*MediaCache::fileFor("own-9"));
  EXPECT_EQ(runTask(MediaCache::lookup("own-9")), QByteArray("9")) << "found in memory, not on disk";
  EXPECT_EQ(runTask(MediaCache::lookup("own-1")), std::nullopt) << "pushed out of memory";
  EXPECT_TRUE(onDisk("own-2"));
  EXPECT_EQ(runTask(MediaCache::lookup("own-2")), QByteArray("2"));
}

TEST_F(MediaCacheTest, PruneDropsOldCopiesLeftoversAndTheLeastRecentlyUsedOverTheLimit) {
  // Starts at the real time because the file system stamps new files with it.
  pobi::FakeClock clock(QDateTime::currentMSecsSinceEpoch());
  pobi::ScopedClock scoped(clock);
  constexpr qint64 day = 86'400'000;
  const qint64 now = clock.nowMs();
  put("exactly-90-days", "a");
  put("over-90-days", "b");
  setUsed("exactly-90-days", now - 90 * day);
  setUsed("over-90-days", now - 90 * day - 1'000);
  // An unfinished write's file, which goes although it was made just now.
  QFile part(*MediaCache::fileFor("x") + ".7.part");
  ASSERT_TRUE(part.open(QIODevice::WriteOnly));
  part.close();
  runTask(MediaCache::warm());
  runTask(MediaCache::prune());
  EXPECT_TRUE(onDisk("exactly-90-days"));
  EXPECT_FALSE(onDisk("over-90-days"));
  EXPECT_FALSE(MediaCache::has("over-90-days"));
  EXPECT_FALSE(part.exists());

  // Sizes without filling the disk: sparse files. The total is 200 MiB exactly, then above.
  constexpr qint64 mib = 1024 * 1024;
  // The order matters: put() makes the cache's own file, resize() gives it its length, and the
  // time is set last because changing the file can stamp it anew.
  const auto sized = [&](const QString& path, qint64 bytes, qint64 usedMs) {
    put(path, "x");
    QFile f(*MediaCache::fileFor(path));
    ASSERT_TRUE(f.resize(bytes));
    setUsed(path, usedMs);
  };
  // Its single byte would take the total below past the limit.
  QFile::remove(*MediaCache::fileFor("exactly-90-days"));
  sized("old", 80 * mib, now - 3 * day);
  sized("middle", 70 * mib, now - 2 * day);
  sized("new", 50 * mib, now - day);
  runTask(MediaCache::prune());
  // 80 + 70 + 50 is exactly 200 MiB, which is still allowed.
  EXPECT_TRUE(onDisk("old") && onDisk("middle") && onDisk("new"));
  // One byte too many. Dropping old, used longest ago, brings the total to 120 MiB and a byte, so
  // the others stay.
  sized("newest", 1, now);
  runTask(MediaCache::prune());
  EXPECT_FALSE(onDisk("old"));
  EXPECT_TRUE(onDisk("middle") && onDisk("new") && onDisk("newest"));
}

TEST_F(MediaCacheTest, ImageSourcesNeedACopyOrALink) {
  // An empty link counts as no link.
  EXPECT_FALSE(app::storageImageFor("nowhere", QString()).has_value());
  EXPECT_FALSE(app::storageImageFor("nowhere", std::nullopt).has_value());
  put("cached", picture(10, 10));
  const auto source = app::storageImageFor("cached", std::nullopt, 300);
  ASSERT_TRUE(source.has_value());
  // The requested width of 300 does not enlarge a picture 10 wide.
  EXPECT_EQ(runTask(app::loadStorageImage(*source)).size(), QSize(10, 10));
  EXPECT_EQ(http->requests, 0);
  EXPECT_FALSE(app::cachedStorageImage(*source).isNull());

  // A name believed present whose file vanished: the load forgets it.
  QFile::remove(*MediaCache::fileFor("cached"));
  // The pixmap loaded above would otherwise still be at hand and could hide the missing file.
  QPixmapCache::clear();
  EXPECT_THROW(runTask(app::loadStorageImage(*source)), app::MediaCopyGone);
  EXPECT_FALSE(MediaCache::has("cached"));
}

TEST_F(MediaCacheTest, AGarbageCopyIsFetchedAgainAndShownAtItsWidth) {
  put("p", "not a picture");
  http->answers["http://x/p"] = picture(1200, 900);
  const QPixmap shown = runTask(app::loadStorageImage(*app::storageImageFor("p", QString("http://x/p"), 300)));
  // Scaled to the width with its proportions kept: 900 * 300 / 1200 = 225.
  EXPECT_EQ(shown.size(), QSize(300, 225));
  EXPECT_EQ(http->requests, 1);
  // The picture can be returned before its copy is stored, so the test waits for the store. What
  // is stored is the full download, not the scaled picture.
  mediatest::waitFor([] { return MediaCache::has("p"); });
  EXPECT_EQ(runTask(MediaCache::lookup("p")), http->answers["http://x/p"]);
}

TEST_F(MediaCacheTest, ADownloadFinishingAfterSignOutIsNotStored) {
  runTask(MediaCache::personIs(QString("m1")));
  http->answers["http://x/held"] = picture(20, 20);
  QCoro::Task<QPixmap> loading = app::loadStorageImage(*app::storageImageFor("held", QString("http://x/held")));
  // The request must be under way before the clear; otherwise the download would start under the
  // new generation.
  mediatest::waitFor([this] { return bool(http->held); });
  runTask(MediaCache::clear());
  http->held();
  // The caller still gets the picture; just the storing is refused.
  EXPECT_EQ(runTask(std::move(loading)).size(), QSize(20, 20));
  runTask(MediaCache::personIs(QString("m1")));
  EXPECT_FALSE(MediaCache::has("held"));
  EXPECT_FALSE(QFile::exists(*MediaCache::fileFor("held")));
}

}  // namespace
