// Video limits and processing: the length rule, the size cap on the compressed copy, which files
// are left behind, the uncompressed path of old phones, and the FFmpeg facility on clips made here.
#include "app/core/media/leftovers.h"
#include "app/core/media/video_codec.h"
#include "app/core/media/video_module.h"
#include "app/core/media/video_processing.h"
#include "app/core/modules/lazy_module.h"
#include "tests/app/core/media/media_test_support.h"
#include "tests/support/generated_clips.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace app;
using mediatest::runTask;
using namespace std::chrono_literals;

namespace {

// Each test gets its own temporary folder, installed as the device's folders, so the processor
// works inside that folder and a test can list it afterwards. The posters count belongs to the
// fixture and runs on across all the processors one test builds.
class VideoProcessingTest : public ::testing::Test {
 protected:
  // The folder is checked before it is handed to the device: a failed ASSERT here makes gtest skip
  // the test body, so nothing runs against an invalid path.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(root.path()));
    Leftovers::resetForTests();
  }
  // The device is one object for the whole process. Without this reset, a later test would still
  // point at a folder that is removed together with this fixture.
  void TearDown() override {
    pobi::Device::instance().setFolders(nullptr);
    Leftovers::resetForTests();
  }
  // The length is set with resize instead of writing bytes, so a file at the size cap is quick to
  // make. The content means nothing; tests that use it look at size, name and existence. A second
  // call with the same name empties and resizes the old file.
  QString file(const QString& name, qint64 size) {
    const QString path = root.path() + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(size);
    return path;
  }
  // A compressor that writes a copy of `size` bytes, or answers as told.
  VideoProcessor::Compress copyOf(qint64 size) {
    // The copy is made when the task runs, not when copyOf is called. The coroutine reads `this`
    // and `size` through the closure, so the closure has to live until the task has ended.
    return [this, size](QString) -> QCoro::Task<std::optional<QString>> { co_return file("copy.mp4", size); };
  }
  VideoProcessor::Thumbnail posterFile() {
    return [this](QString) -> QCoro::Task<std::optional<QString>> {
      // Counted on each call, so a test can tell that the poster step was not reached.
      ++posters;
      const QString path = root.path() + "/poster.jpg";
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write("jpeg");
      co_return path;
    };
  }
  QTemporaryDir root;
  int posters = 0;
};

TEST(VideoLimits, LengthRuleHoldsSixtySecondsExactly) {
  struct Case {
    std::chrono::microseconds length;
    bool ok;
  };
  // The limit itself passes and one millisecond more fails: 60'000'000 us is allowed, 60'001'000
  // us is not. A length of zero passes too, which matters to callers that replace an unknown
  // length by 0. The 61s converts to microseconds without loss.
  for (const Case& c : {Case{0us, true}, Case{60'000'000us, true}, Case{60'001'000us, false}, Case{61s, false}})
    EXPECT_EQ(videoDurationOk(c.length), c.ok) << c.length.count();
}

TEST_F(VideoProcessingTest, TheCapIsInclusiveAndAnOversizedCopyIsDeletedWhileTheSourceStays) {
  const QString source = file("clip.mp4", 1000);
  // A copy of exactly the cap is accepted. The bytes come back in the result, so both temporary
  // files can be gone by the time process returns.
  VideoProcessor exact({.compress = copyOf(kVideoMaxBytes), .thumbnail = posterFile()});
  const ProcessedVideo ok = runTask(exact.process(source));
  EXPECT_EQ(ok.bytes.size(), kVideoMaxBytes);
  EXPECT_EQ(ok.posterBytes, QByteArray("jpeg"));
  EXPECT_EQ(ok.mimeType, "video/mp4");
  EXPECT_FALSE(QFile::exists(root.path() + "/copy.mp4"));
  EXPECT_FALSE(QFile::exists(root.path() + "/poster.jpg"));

  // One byte more than the cap is enough for the refusal. The copy is deleted on this path as
  // well, although the run ends in an exception.
  VideoProcessor over({.compress = copyOf(kVideoMaxBytes + 1), .thumbnail = posterFile()});
  EXPECT_THROW(runTask(over.process(source)), VideoTooBigException);
  EXPECT_FALSE(QFile::exists(root.path() + "/copy.mp4"));
  EXPECT_TRUE(QFile::exists(source));
  // The one call comes from the first processor above; the size check has to come before the
  // poster step to keep the count there.
  EXPECT_EQ(posters, 1) << "an oversized copy is never read for its poster";
}

TEST_F(VideoProcessingTest, NoGainServesTheSourceWhichIsKept) {
  const QString source = file("clip.mov", 2048);
  // This compressor answers with the path it was given, meaning no smaller copy was made. The
  // clean-up must compare the answer with the source, or it would delete the user's own clip as if
  // it were a temporary copy.
  VideoProcessor p({.compress = [](QString s) -> QCoro::Task<std::optional<QString>> { co_return s; },
                    .thumbnail = posterFile()});
  const ProcessedVideo out = runTask(p.process(source));
  EXPECT_EQ(out.bytes.size(), 2048);
  // The name ends in .mov, yet the type is video/mp4: after the compressor has been asked, the
  // type does not follow the extension.
  EXPECT_EQ(out.mimeType, "video/mp4");
  EXPECT_TRUE(QFile::exists(source));
}

TEST_F(VideoProcessingTest, RefusalsLeaveNoFileBehind) {
  const QString source = file("clip.mp4", 1000);
  // A compressor that answers nullopt ends the run in an exception and does not fall back to
  // sending the source.
  VideoProcessor noCompressor({.compress = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                               .thumbnail = posterFile()});
  EXPECT_THROW(runTask(noCompressor.process(source)), VideoProcessingException);
  // Here the 500-byte copy already exists when the poster step answers nullopt, so the failure
  // path has to remove a file made by an earlier step.
  VideoProcessor noPoster({.compress = copyOf(500),
                           .thumbnail = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }});
  EXPECT_THROW(runTask(noPoster.process(source)), VideoProcessingException);
  // The whole folder is listed instead of asking for known names, so a stray file under any other
  // name fails the test too.
  QStringList left = QDir(root.path()).entryList(QDir::Files);
  EXPECT_EQ(left, QStringList{"clip.mp4"});
}

TEST_F(VideoProcessingTest, OldPhonesSendTheFileAsItIsTypedByItsExtension) {
  struct Case {
    std::optional<int> level;
    QString name;
    bool compressed;
    QString type;
  };
  // The border lies between level 30, which sends the file untouched, and 31, which compresses. An
  // unknown level is treated like a new phone. On the untouched path .MOV is matched whatever its
  // case, while .avi and a name without extension fall back to video/mp4. The same clip.MOV
  // becomes video/mp4 once it goes through the compressor.
  const Case cases[] = {{30, "clip.MOV", false, "video/quicktime"},
                        {30, "clip.avi", false, "video/mp4"},
                        {30, "clip", false, "video/mp4"},
                        {std::nullopt, "clip.MOV", true, "video/mp4"},
                        {31, "clip.webm", true, "video/mp4"}};
  for (const Case& c : cases) {
    const QString source = file(c.name, 700);
    bool asked = false;
    // The compressor hands back its input, so the flag is the sign of which path was taken; the
    // bytes would look alike either way.
    VideoProcessor p({.compress = [&](QString s) -> QCoro::Task<std::optional<QString>> {
                        asked = true;
                        co_return s;
                      },
                      .thumbnail = posterFile(),
                      .androidSdk = [level = c.level]() -> QCoro::Task<std::optional<int>> { co_return level; },
                      .isAndroid = true});
    const ProcessedVideo out = runTask(p.process(source));
    EXPECT_EQ(asked, c.compressed) << c.name.toStdString();
    EXPECT_EQ(out.mimeType, c.type) << c.name.toStdString();
  }
}

TEST_F(VideoProcessingTest, TheLibraryShrinksAGeneratedClipAndMakesItsPoster) {
  const QString source = root.path() + "/made.mp4";
  // The bit rate is set high on purpose: 8'000'000 bits a second for 2 s is about 2 MB, which
  // leaves the compressor room to produce a smaller file, as checked below.
  ASSERT_TRUE(pobitest::writeClip(source, {.width = 1280, .height = 720, .fps = 25, .seconds = 2,
                                           .videoBitRate = 8'000'000}));
  const std::optional<qint64> length = videoDurationMicros(source);
  ASSERT_TRUE(length);
  // A container's length need not land exactly on two seconds, so 0.1 s either way is accepted.
  EXPECT_NEAR(double(*length), 2'000'000.0, 100'000.0);
  EXPECT_TRUE(videoDurationOk(std::chrono::microseconds(*length)));

  // No hooks are passed, so the built-in compressor and poster maker do the work here.
  const ProcessedVideo out = runTask(VideoProcessor().process(source), 120'000);
  EXPECT_EQ(out.mimeType, "video/mp4");
  EXPECT_GT(out.bytes.size(), 0);
  EXPECT_LT(out.bytes.size(), QFileInfo(source).size());
  const QImage poster = QImage::fromData(out.posterBytes, "JPEG");
  ASSERT_FALSE(poster.isNull());
  // The poster keeps the clip's shape: 1280 / 480 is 2.667, and 720 / 2.667 gives 270.
  EXPECT_EQ(poster.width(), 480);
  EXPECT_EQ(poster.height(), 270);
  EXPECT_TRUE(QFile::exists(source));
  // The compressed copy and the poster file are gone again.
  const LeftoverRoots roots = Leftovers::roots();
  for (const QString& folder : Leftovers::compressorFolders(roots))
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << folder.toStdString();
  // The copy reads back as a clip of the same length within the medium-quality box.
  QFile copy(root.path() + "/copy-check.mp4");
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write(out.bytes);
  copy.close();
  const std::optional<VideoSize> size = videoSizeOf(copy.fileName());
  ASSERT_TRUE(size);
  // 1280 x 720 already fits the box, so the saving comes from the encoding and not from a smaller
  // picture.
  EXPECT_EQ(size->width, 1280);
  EXPECT_EQ(size->height, 720);
  // An unreadable length becomes 0, which is far outside the tolerance, so it fails the check
  // without reading an empty optional.
  EXPECT_NEAR(double(videoDurationMicros(copy.fileName()).value_or(0)), 2'000'000.0, 150'000.0);
}

TEST_F(VideoProcessingTest, ALongClipFailsTheLengthRuleAndADamagedFileIsRefused) {
  const QString longClip = root.path() + "/long.mp4";
  // The tiny picture, 2 frames a second and no sound keep a 61-second clip cheap to make: 122
  // frames in all.
  ASSERT_TRUE(pobitest::writeClip(longClip, {.width = 64, .height = 48, .fps = 2, .seconds = 61, .audio = false}));
  // Zero passes the length rule, so if the length could not be read this expectation would fail
  // and not succeed by accident.
  EXPECT_FALSE(videoDurationOk(std::chrono::microseconds(videoDurationMicros(longClip).value_or(0))));

  QFile damaged(root.path() + "/damaged.mp4");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // One repeated byte holds no container header, so opening the file fails before any frame is
  // decoded.
  damaged.write(QByteArray(4096, '\x5a'));
  damaged.close();
  EXPECT_FALSE(videoDurationMicros(damaged.fileName()));
  EXPECT_THROW(runTask(VideoProcessor().process(damaged.fileName()), 60'000), VideoProcessingException);
  EXPECT_TRUE(damaged.exists());
}

TEST(VideoSizes, MediumQualityKeepsTheBoxEitherWayRoundAndNeverEnlarges) {
  struct Case {
    VideoSize in, out;
  };
  // The longer side is held to 1280 and the shorter to 720, whichever way the clip is turned. 4000
  // x 1000 is limited by its width: the factor 0.32 gives 1280 x 320. 333 x 201 needs no scaling,
  // but its sides are rounded down to even numbers, 332 x 200.
  for (const Case& c : {Case{{1920, 1080}, {1280, 720}}, Case{{1080, 1920}, {720, 1280}}, Case{{640, 480}, {640, 480}},
                        Case{{333, 201}, {332, 200}}, Case{{4000, 1000}, {1280, 320}}}) {
    const VideoSize got = compressedSize(c.in);
    EXPECT_EQ(got.width, c.out.width) << c.in.width << "x" << c.in.height;
    EXPECT_EQ(got.height, c.out.height) << c.in.width << "x" << c.in.height;
  }
}

// FFmpeg comes in a module beside the App library; a missing module or symbol answers null, each
// time, and costs no crash.
TEST(VideoModule, FoundBesideTheAppLibraryAndMissingOnesAnswerNull) {
  struct Case {
    const char* file;
    const char* symbol;
    bool found;
  };
  // The second round shows that an earlier answer, found or missing, does not change the next one.
  for (int round = 0; round < 2; ++round) {
    // The misses differ in kind: a module that loads but lacks the symbol, and a module file that
    // does not exist.
    for (const Case& c : {Case{kVideoModuleFile, kVideoModuleEntry, true}, Case{kVideoModuleFile, "noSuchEntry", false},
                          Case{"libPobiNoSuchModule.so", kVideoModuleEntry, false}}) {
      EXPECT_EQ(lazyModuleSymbol(c.file, c.symbol) != nullptr, c.found) << c.file << " " << c.symbol << " " << round;
    }
  }
  using Entry = const VideoModule* (*)();
  // The lookup gives an address without a type, so nothing checks this signature; it must match
  // the module's entry function exactly.
  auto entry = reinterpret_cast<Entry>(lazyModuleSymbol(kVideoModuleFile, kVideoModuleEntry));
  ASSERT_NE(entry, nullptr);
  // The version reported by the loaded module is compared with the constant built into this test,
  // so a module built against a different number is noticed.
  EXPECT_EQ(entry()->version, kVideoModuleVersion);
}

}  // namespace
