// The tile cache: file names, the start-up upkeep, and the loader against a loopback tile service:
// a fresh file before any download, a stale one when the service fails, the fallback service, the
// download limit, and a download cut short leaving nothing behind.
#include "app/core/places/tile_cache.h"
#include "app/features/tracking/data/tile_loader.h"
#include "tests/app/features/tracking/tile_server.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using app::TileCache;
using app::TileId;
using app::TileLoader;
using trackingtest::TileServer;

// Opened for reading and writing so that the contents survive, as opening for writing alone would
// empty the file. A failed ASSERT leaves only this helper, and the test that called it goes on.
void age(const QString& path, const QDateTime& modified) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

TEST(TileCacheFiles, NamesDropTheQueryAndTheUpkeepKeepsFreshFilesUnderTheBound) {
  EXPECT_EQ(TileCache::fileNameFor("https://a/1/2/3.png?key=x"), TileCache::fileNameFor("https://a/1/2/3.png"));
  // The cut is at the first question mark; a second one inside the query does not move it.
  EXPECT_EQ(TileCache::fileNameFor("https://a/1.png?k=1?z=2"), TileCache::fileNameFor("https://a/1.png?other"));
  // The host is part of the name, so two services never share a file for the same tile.
  EXPECT_NE(TileCache::fileNameFor("https://a/1/2/3.png"), TileCache::fileNameFor("https://b/1/2/3.png"));
  EXPECT_TRUE(TileCache::fileNameFor("x").endsWith(".tile"));
  EXPECT_EQ(TileCache::fileNameFor("x").size(), 16 + 5);

  QTemporaryDir dir;
  // One instant serves both for the files' ages and for the upkeep, so a file of exactly 30 days
  // does not grow older while the test runs.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const qint64 month = TileCache::kFreshSeconds;
  // The time is set after the file is closed, since creating and resizing it would stamp it with
  // the present.
  auto put = [&](const char* name, qint64 ageSecs, qint64 bytes) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(bytes));  // sparse: the bound counts sizes, not the disk's blocks
    file.close();
    age(file.fileName(), now.addSecs(-ageSecs));
  };
  auto files = [&] { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); };
  put("exactly-30-days", month, 10);
  put("a-second-older", month + 1, 10);
  put("newest", 60, 1);
  ASSERT_TRUE(QDir(dir.path()).mkdir("not-a-folder-to-touch"));
  TileCache::pruneFolder(dir.path(), now);
  EXPECT_EQ(files(), (QStringList{"exactly-30-days", "newest"}));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("not-a-folder-to-touch")));

  // Over the bound, the oldest go first until it is kept.
  put("big-older", 3600 * 5, TileCache::kMaxBytes / 2);
  put("big-newer", 3600 * 4, TileCache::kMaxBytes / 2);
  TileCache::pruneFolder(dir.path(), now);
  // The folder held the bound plus 11 bytes: two halves, 10 and 1. Removing the 30-day file leaves
  // it 1 byte over, so the older half goes as well, and then the upkeep stops.
  EXPECT_EQ(files(), (QStringList{"big-newer", "newest"}));
  // Exactly the bound deletes nothing more.
  put("fill", 3600, TileCache::kMaxBytes / 2 - 1);
  TileCache::pruneFolder(dir.path(), now);
  // Half the bound, 1 byte and half less 1 add up to the bound itself, which is still allowed.
  EXPECT_EQ(files().size(), 3);
  EXPECT_THROW(TileCache::pruneFolder(dir.filePath("missing"), now), std::runtime_error);

  EXPECT_FALSE(TileCache::readFile(dir.filePath("nothing"), true, now));
  QFile empty(dir.filePath("empty"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  EXPECT_FALSE(TileCache::readFile(empty.fileName(), true, now)) << "zero bytes count as missing";
}

TEST(TileSizes, DecodingIsCappedAtFiveHundredTwelveASide) {
  struct Case {
    QSize in, out;
  };
  // The longer side becomes 512 and the other shrinks in proportion, rounded down: 1025 by 3 gives
  // a height of 1.498, so 1. Tiles already within the cap keep their size and are not enlarged.
  for (const Case& c : {Case{{1024, 1024}, {512, 512}}, Case{{600, 300}, {512, 256}}, Case{{256, 256}, {256, 256}},
                        Case{{512, 512}, {512, 512}}, Case{{1025, 3}, {512, 1}}})
    EXPECT_EQ(app::cappedTileSize(c.in.width(), c.in.height()), c.out) << c.in.width() << "x" << c.in.height();
}

TEST(TileGate, SixAtOnceAndTheNewestWaiterFirst) {
  app::TileFetchGate gate;
  QStringList started;
  for (int i = 0; i < 6; ++i) gate.run([&] { started << "early"; });
  for (const char* name : {"A", "B", "C"}) gate.run([&, name] { started << name; });
  EXPECT_EQ(gate.running(), 6);
  EXPECT_EQ(gate.waiting(), 3);
  // Each place given back goes at once to the newest waiter, so C starts first and the number
  // running stays at six.
  for (int i = 0; i < 3; ++i) gate.done();
  EXPECT_EQ(started.mid(6), (QStringList{"C", "B", "A"}));
  EXPECT_EQ(gate.running(), 6);
}

// Each test gets its own servers and an empty cache folder. sources reads the server's port and
// the folder's path, so it has to be declared after both.
struct LoaderFixture : ::testing::Test {
  TileServer primary;
  TileServer fallback;
  QTemporaryDir cache;
  app::TileSources sources{primary.tileTemplate(), std::nullopt, "test", cache.path()};
  const TileId tile{3, 4, 2};

  // The loader's answer for the tile: the image, or none when it failed.
  std::optional<QImage> load(TileLoader& loader) {
    // The spies are set up before the load starts, so an answer given during the call itself is
    // caught too.
    QSignalSpy ready(&loader, &TileLoader::tileReady);
    QSignalSpy failed(&loader, &TileLoader::tileFailed);
    loader.load(tile);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty() || !failed.isEmpty(); }, 5000));
    if (!ready.isEmpty()) return ready.first().at(1).value<QImage>();
    // A wait that ran out leaves this empty, which tells it apart from a failure the loader
    // reported.
    lastFailure = failed.isEmpty() ? QString() : failed.first().at(1).toString();
    return std::nullopt;
  }
  QString primaryFile() const {
    return cache.filePath(TileCache::fileNameFor(app::fillTileUrl(sources.primary, tile.z, tile.x, tile.y)));
  }
  // The image can arrive before its file is written, so this waits up to a second. It returns
  // either way, and the caller has to check that the file is there.
  void waitForFile(const QString& path) {
    for (int i = 0; i < 100 && !QFileInfo::exists(path); ++i) QTest::qWait(10);
  }
  QString lastFailure;
};

TEST_F(LoaderFixture, AFreshFileComesFirstAndAStaleOneOnlyWhenTheServiceFails) {
  {
    // A new loader for each step, so that a later answer cannot come from what an earlier loader
    // object held.
    TileLoader loader(sources);
    const auto image = load(loader);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(256, 256));
    EXPECT_EQ(primary.requests, 1);
    EXPECT_EQ(primary.userAgent, TileLoader::kUserAgent);
    waitForFile(primaryFile());
  }
  ASSERT_TRUE(QFileInfo::exists(primaryFile()));
  // The service key in the tile address must not show up in file names.
  EXPECT_FALSE(QFileInfo(primaryFile()).fileName().contains("secret"));

  TileLoader again(sources);
  EXPECT_TRUE(load(again));
  EXPECT_EQ(primary.requests, 1) << "a fresh file is not downloaded again";

  // 31 days is past the 30 for which a file counts as fresh, so the loader asks the service first
  // and turns to the file only after that fails. The second request below proves the order.
  age(primaryFile(), QDateTime::currentDateTimeUtc().addDays(-31));
  primary.mode = TileServer::Mode::status;
  TileLoader offline(sources);
  EXPECT_TRUE(load(offline)) << "the stale copy shows while the service fails";
  EXPECT_EQ(primary.requests, 2);

  primary.mode = TileServer::Mode::tiles;
  TileLoader online(sources);
  EXPECT_TRUE(load(online));
  EXPECT_EQ(primary.requests, 3) << "a stale file is replaced when the service answers";

  // The storage page cleared the folder while the map was open: the next tile makes it again.
  QThreadPool::globalInstance()->waitForDone();  // the last tile's write has landed
  ASSERT_TRUE(QDir(cache.path()).removeRecursively());
  TileLoader afterClear(sources);
  EXPECT_TRUE(load(afterClear));
  EXPECT_EQ(primary.requests, 4);
  waitForFile(primaryFile());
  EXPECT_TRUE(QFileInfo::exists(primaryFile()));
}

TEST_F(LoaderFixture, FailuresWithoutAFileFailTheTileAndTheFallbackServesWhenThereIsOne) {
  primary.mode = TileServer::Mode::status;
  // 204 and 304 are not errors in HTTP, but they bring no image, so the tile fails just as it does
  // for 404 and 500.
  for (int status : {500, 404, 204, 304}) {
    primary.status = status;
    TileLoader loader(sources);
    EXPECT_FALSE(load(loader)) << status;
    // The message gives the address without its query, so the key stays out of it.
    if (status == 500) EXPECT_EQ(lastFailure, QStringLiteral("HTTP 500 for ") + app::fillTileUrl(sources.primary, 3, 4, 2).section('?', 0, 0));
  }
  EXPECT_TRUE(QDir(cache.path()).entryList(QDir::Files).isEmpty());

  // The primary still answers with the last status of the loop, so the image can only come from
  // the fallback.
  sources.fallback = fallback.tileTemplate(QStringLiteral("/osm"));
  TileLoader withFallback(sources);
  EXPECT_TRUE(load(withFallback));
  EXPECT_EQ(fallback.requests, 1);
}

TEST_F(LoaderFixture, ASlowDownloadIsCutAtTheLimitAndLeavesNoPartialFile) {
  primary.mode = TileServer::Mode::stallAfterHead;
  {
    TileLoader loader(sources);
    // Far below the five seconds that load() waits, so the loader's own limit ends the download
    // and not the test's.
    loader.setDownloadLimitMs(200);
    EXPECT_FALSE(load(loader));
    EXPECT_TRUE(lastFailure.startsWith("Tile download timed out")) << lastFailure.toStdString();
    // The gate is shared by all loaders; a place not given back would leave fewer downloads for
    // those that follow.
    EXPECT_EQ(app::TileFetchGate::instance().running(), 0) << "the place is given back";
  }
  {
    // This loader is destroyed in the middle of a download, which must also free its place and
    // leave no file.
    TileLoader leaving(sources);
    leaving.load(tile);
    QTest::qWait(50);  // the head and a third of the body are in
  }
  QTest::qWait(50);
  EXPECT_EQ(app::TileFetchGate::instance().running(), 0);
  // Hidden files are listed too, so a leftover under a dotted temporary name would be seen.
  EXPECT_TRUE(QDir(cache.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
