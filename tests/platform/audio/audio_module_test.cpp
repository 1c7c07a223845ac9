// The desktop's audio module, loaded as the app loads it. On a machine without a microphone the
// recorder must say so plainly, never crash or hang.
#include "platform/audio/audio.h"

#include "tests/app/core/rowcache/rowcache_test_support.h"

#include <QFile>
#include <QLibrary>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The static library object is shared by the tests. resolve() loads the library on demand and
// returns null when the load or the lookup fails, so callers assert on the result before using it.
const pobi::AudioModule* loadModule() {
  static QLibrary library(QStringLiteral(POBI_AUDIO_MODULE));
  using Entry = const pobi::AudioModule* (*)();
  auto entry = reinterpret_cast<Entry>(library.resolve(pobi::kAudioModuleEntry));
  return entry ? entry() : nullptr;
}

TEST(AudioModule, LoadsWithThisBuildsVersion) {
  const pobi::AudioModule* module = loadModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->version, pobi::kAudioModuleVersion);
}

TEST(AudioModule, RecorderAnswersWhetherThereIsAMicrophone) {
  const pobi::AudioModule* module = loadModule();
  ASSERT_NE(module, nullptr);
  // The raw pointer from the factory is owned by the caller, hence the unique_ptr.
  std::unique_ptr<pobi::AudioRecorder> recorder(module->createRecorder());
  // Asks Qt directly for the inputs, so the expected answer follows the machine the test runs on.
  const bool microphone = !QMediaDevices::audioInputs().isEmpty();
  EXPECT_EQ(rowcachetest::runTask(recorder->hasPermission()), microphone);
  if (microphone) GTEST_SKIP() << "this machine has a microphone; the no-microphone path is not reached";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("voice_1.m4a"));
  EXPECT_THROW(rowcachetest::runTask(recorder->start(pobi::AudioRecordSettings{}, path)), pobi::AudioUnavailable);
  // A start that failed leaves nothing to hand over, so stop() gives no path, and no partial file
  // may remain at the requested one.
  EXPECT_EQ(rowcachetest::runTask(recorder->stop()), std::nullopt);
  EXPECT_FALSE(QFile::exists(path));
}

TEST(AudioModule, PlayerRefusesAFileThatIsNotThere) {
  const pobi::AudioModule* module = loadModule();
  ASSERT_NE(module, nullptr);
  std::unique_ptr<pobi::AudioPlayer> player(module->createPlayer());
  // The failure has to come out of the awaited play() itself, not just through an event.
  EXPECT_THROW(rowcachetest::runTask(player->play(QStringLiteral("/nonexistent/voice_x.m4a"), "audio/mp4")),
               pobi::AudioUnavailable);
  // Before any note these do nothing and do not fail.
  rowcachetest::runTask(player->pause());
  rowcachetest::runTask(player->seek(100));
  rowcachetest::runTask(player->release());
}

}  // namespace
