/*
 * Checks voice notes from download to playback and recording, with fakes in place of the network
 * and the audio device. A note is first fetched into a folder under a name taken from its URL
 * path, then the local file is handed to the device player. The fakes log the calls they get, so
 * the tests can check both the order of device calls and that a call was not made at all.
 * Coroutines are run to their end with runTask, which lets failures surface as ordinary
 * exceptions.
 */
#include "app/core/domain/chat/logic/playback.h"
#include "app/core/domain/chat/logic/voice_player.h"
#include "app/core/domain/chat/logic/voice_recorder.h"

#include "tests/app/core/rowcache/rowcache_test_support.h"
#include "tests/platform/audio/fake_audio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace voice_test {

using rowcachetest::runTask;

// Answers every GET with the status and body set for its path, and counts the requests.
class FakeHttp : public pobi::HttpTransport {
 public:
  // Keyed by the decoded path, so the key holds a plain space and "é" where the URL has percent
  // codes. The query is not part of the key, and a path without an entry answers 404.
  QHash<QString, QPair<int, QByteArray>> answers;
  QStringList asked;
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    asked.append(request.url.toString());
    const auto [status, body] = answers.value(request.url.path(), {404, QByteArray()});
    co_return pobi::HttpResponse{.status = status, .body = body};
  }
};

TEST(ChatVoiceDownload, FetchedOncePerObject) {
  QTemporaryDir dir;
  auto http = std::make_shared<FakeHttp>();
  http->answers.insert("/o/c/a b é.m4a", {200, "AUDIO"});
  // The two links differ in their query alone, as two signatures of one object would.
  const QUrl first("https://x.test/o/c/a%20b%20%C3%A9.m4a?token=1");
  const QUrl second("https://x.test/o/c/a%20b%20%C3%A9.m4a?token=2");
  // The name is "voice_" plus the path, in which the slashes, the spaces and "é" each become an
  // underscore: "/o/c/a b é.m4a" gives "_o_c_a_b__.m4a". The query stays out, otherwise each new
  // signature would mean a new download.
  EXPECT_EQ(app::voiceNoteFileName(first), "voice__o_c_a_b__.m4a");
  EXPECT_EQ(app::voiceNoteFileName(first), app::voiceNoteFileName(second));

  const QString path = runTask(app::downloadVoiceNote(first, dir.path(), http));
  EXPECT_EQ(path, QDir(dir.path()).filePath("voice__o_c_a_b__.m4a"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "AUDIO");
  // A fresh signature of the same object reuses the file.
  EXPECT_EQ(runTask(app::downloadVoiceNote(second, dir.path(), http)), path);
  EXPECT_EQ(http->asked.size(), 1);
  // Once the folder is cleared it is fetched again; an empty copy does not count.
  QFile::remove(path);
  // Leaves a file of zero bytes under the final name. Checking merely that the file exists would
  // take it for a finished download.
  QFile empty(path);
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  EXPECT_EQ(runTask(app::downloadVoiceNote(second, dir.path(), http)), path);
  EXPECT_EQ(http->asked.size(), 2);
  // After a finished download no partial file is left beside the real one.
  EXPECT_FALSE(QFile::exists(path + ".part"));
}

TEST(ChatVoiceDownload, RefusedAnswersLeaveNoFile) {
  QTemporaryDir dir;
  auto http = std::make_shared<FakeHttp>();
  http->answers.insert("/empty.m4a", {200, QByteArray()});
  struct Case {
    const char* link;
    const char* message;
  };
  // A success status with an empty body is refused as well, so the second message carries 200.
  const Case cases[] = {{"https://x.test/missing.m4a", "voice note download 404"},
                        {"https://x.test/empty.m4a", "voice note download 200"}};
  for (const Case& c : cases) {
    try {
      runTask(app::downloadVoiceNote(QUrl(c.link), dir.path(), http));
      // Without this line a download that wrongly succeeds would pass the test unnoticed.
      ADD_FAILURE() << c.link << " did not fail";
    } catch (const app::VoiceDownloadError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A player over a fake device player, whose downloads are counted.
struct PlayerRig {
  // Not owned: the fake belongs to the engine, so this pointer is good only while the engine
  // lives.
  pobitest::FakeAudioPlayer* device = nullptr;
  std::shared_ptr<app::DeviceVoiceEngine> engine;
  std::unique_ptr<app::FallbackVoicePlayer> player;
  QStringList downloads;
  QStringList failed;
  int completed = 0;
  QList<qint64> positions;
  // Declared last and so destroyed first, before the player and the lists that the listeners write
  // to. The listeners hold a pointer to the rig, which must therefore stay where it was built.
  pobi::StreamSubscription subs[3];

  PlayerRig() {
    auto fake = std::make_unique<pobitest::FakeAudioPlayer>();
    // The pointer has to be taken before the fake is moved into the engine on the next line.
    device = fake.get();
    engine = std::make_shared<app::DeviceVoiceEngine>(std::move(fake));
    // Stands in for the download and writes no file: "/a" becomes "/tmp/voice_a". The link is
    // logged before the failure for "/missing", so failed downloads are counted too.
    player = std::make_unique<app::FallbackVoicePlayer>(engine, [this](QUrl link) -> QCoro::Task<QString> {
      downloads.append(link.toString());
      if (link.path() == "/missing") throw app::VoiceDownloadError(404);
      co_return "/tmp/voice_" + link.path().mid(1);
    });
    subs[0] = player->failed().listen([this](const QString& e) { failed.append(e); });
    subs[1] = player->completed().listen([this](const std::monostate&) { ++completed; });
    subs[2] = player->position().listen([this](qint64 ms) { positions.append(ms); });
  }
};

TEST(ChatVoicePlayer, NothingBeforeTheFirstNote) {
  PlayerRig rig;
  runTask(rig.player->pause());
  runTask(rig.player->resume());
  runTask(rig.player->seek(500));
  runTask(rig.player->stop());
  // With no note loaded, these calls end in the player and do not reach the device.
  EXPECT_TRUE(rig.device->calls.isEmpty());
}

TEST(ChatVoicePlayer, PlaysStopsTheOneBeforeAndForwardsEvents) {
  PlayerRig rig;
  runTask(rig.player->play(QUrl("https://x.test/a")));
  runTask(rig.player->play(QUrl("https://x.test/b")));
  // The "stop" belongs to the second play; the first has nothing to stop. The device gets local
  // paths, not the links.
  EXPECT_EQ(rig.device->calls, (QStringList{"play /tmp/voice_a audio/mp4", "stop", "play /tmp/voice_b audio/mp4"}));
  rig.device->emitPosition(1200);
  rig.device->emitCompleted();
  rig.device->emitFailed("device lost");
  EXPECT_EQ(rig.positions, QList<qint64>{1200});
  EXPECT_EQ(rig.completed, 1);
  EXPECT_EQ(rig.failed, QStringList{"device lost"});  // during playback: on the failed stream

  // After release the player forgets its note: events no longer reach the listeners.
  runTask(rig.player->release());
  rig.device->emitPosition(5);
  EXPECT_EQ(rig.positions, QList<qint64>{1200});
  runTask(rig.player->pause());
  // The pause came after the release and left no trace, so "release" is still the last call.
  EXPECT_EQ(rig.device->calls.last(), "release");
}

TEST(ChatVoicePlayer, FailuresReachTheCallerOnce) {
  PlayerRig rig;
  EXPECT_THROW(runTask(rig.player->play(QUrl("https://x.test/missing"))), app::VoiceDownloadError);
  // The download failed first, so the device was not touched.
  EXPECT_TRUE(rig.device->calls.isEmpty());
  // A device failure while the note starts fails play, and is not reported again on `failed`.
  rig.device->failWhilePlaying = "cannot open";
  EXPECT_THROW(runTask(rig.player->play(QUrl("https://x.test/a"))), pobi::AudioUnavailable);
  // Covers both failures above: each was thrown to the caller of play, and neither appeared on the
  // stream.
  EXPECT_TRUE(rig.failed.isEmpty());
}

TEST(ChatVoiceRecorder, RecordsIntoTheFolderWithTheVoiceSettings) {
  // Shared with the fakes, so it can still be read after a device recorder is gone.
  auto log = std::make_shared<pobitest::FakeAudioRecorder::Log>();
  // Counts the device recorders that the factory below hands out.
  int made = 0;
  app::RecordVoiceRecorder recorder(
      []() -> QCoro::Task<QString> { co_return "/tmp/rec"; },
      [&]() {
        ++made;
        return std::make_unique<pobitest::FakeAudioRecorder>(log);
      },
      [] { return qint64(1700000000123); });
  EXPECT_TRUE(runTask(recorder.hasPermission()));
  EXPECT_TRUE(runTask(recorder.recordsForEveryone()));
  runTask(recorder.start());
  // Folder, fixed clock value and extension make up the name, which is why the test passes its own
  // clock.
  EXPECT_EQ(log->path, "/tmp/rec/voice_1700000000123.m4a");
  ASSERT_TRUE(log->settings);
  EXPECT_EQ(log->settings->bitRate, 64000);
  EXPECT_EQ(log->settings->sampleRate, 44100);
  EXPECT_EQ(log->settings->channels, 1);
  EXPECT_TRUE(log->settings->autoGain);
  EXPECT_FALSE(log->settings->echoCancel || log->settings->noiseSuppress);
  EXPECT_EQ(runTask(recorder.stop()), std::optional<QString>("/tmp/rec/voice_1700000000123.m4a"));
  // The permission check, start and stop all went through one device recorder.
  EXPECT_EQ(made, 1);
  // Disposed, the next call makes a new device recorder.
  recorder.dispose();
  runTask(recorder.cancel());
  EXPECT_EQ(made, 2);
}

TEST(ChatVoiceRecorder, NoMicrophoneIsAClearAnswer) {
  auto log = std::make_shared<pobitest::FakeAudioRecorder::Log>();
  log->microphone = false;
  app::RecordVoiceRecorder recorder([]() -> QCoro::Task<QString> { co_return "/tmp"; },
                                    [&] { return std::make_unique<pobitest::FakeAudioRecorder>(log); });
  EXPECT_FALSE(runTask(recorder.hasPermission()));
  EXPECT_THROW(runTask(recorder.start()), pobi::AudioUnavailable);
  // The refused start left no recording, so stop has no path to return and does not throw.
  EXPECT_EQ(runTask(recorder.stop()), std::nullopt);
  // Without the device's own audio at all, the stand-ins answer the same way.
  pobi::NoAudioRecorder none(QStringLiteral("audio is not available"));
  EXPECT_FALSE(runTask(none.hasPermission()));
  EXPECT_THROW(runTask(none.start({}, "/tmp/x.m4a")), pobi::AudioUnavailable);
}

TEST(ChatPlayback, StartsEmpty) {
  const app::Playback<QString> nothing;
  EXPECT_FALSE(nothing.messageId);
  EXPECT_FALSE(nothing.playing);
  EXPECT_TRUE(nothing.queue.isEmpty());
}

}  // namespace voice_test
