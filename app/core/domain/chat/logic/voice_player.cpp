/*
 * Fetches voice notes to local files and plays them through two layers. FallbackVoicePlayer stops
 * the note before, awaits its download function and hands the path to the engine;
 * DeviceVoiceEngine runs each command on the audio player. Events travel the other way: player
 * callbacks feed the engine's streams, and FallbackVoicePlayer passes them on only while that
 * engine is current. An error during a command is thrown by the command, and one that comes later
 * arrives on the failed stream.
 */
#include "app/core/domain/chat/logic/voice_player.h"

#include "platform/async/timeout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace app {

namespace {

// Runs an operation and drops whatever it throws, at once or when awaited.
QCoro::Task<void> quietlyInVoice(std::function<QCoro::Task<void>()> operation) {
  // The operation is held by value, so whatever it captured, such as the engine, stays alive while
  // this coroutine is suspended.
  try {
    QCoro::Task<void> running = operation();
    co_await std::move(running);
  } catch (...) {
  }
}

bool keptInVoiceName(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
         u == u'_' || u == u'-';
}

}  // namespace

// Slashes are replaced too, so the result is one file name and not a nested path: "/a/b c.m4a"
// becomes "voice__a_b_c.m4a".
QString voiceNoteFileName(const QUrl& link) {
  QString name = link.path(QUrl::FullyDecoded);
  for (QChar& c : name) {
    if (!keptInVoiceName(c)) c = u'_';
  }
  return QStringLiteral("voice_") + name;
}

QCoro::Task<QString> downloadVoiceNote(QUrl link, QString folder, std::shared_ptr<pobi::HttpTransport> http) {
  const QString path = QDir(folder).filePath(voiceNoteFileName(link));
  const QFileInfo kept(path);
  if (kept.exists() && kept.size() > 0) co_return path;
  pobi::HttpRequest request;
  request.url = link;
  QCoro::Task<pobi::HttpResponse> sending = http->send(request);
  QCoro::Task<pobi::HttpResponse> limited = pobi::withTimeout(std::move(sending), kVoiceDownloadLimitMs);
  const pobi::HttpResponse answer = co_await std::move(limited);
  // A 200 without a body fails as well, since an empty file would not count as a kept copy.
  if (answer.status != 200 || answer.body.isEmpty()) throw VoiceDownloadError(answer.status);
  const QString part = path + QStringLiteral(".part");
  QFile file(part);
  // The write counts only if the file opened, took every byte and flushed; the flush brings out
  // errors that buffering would hide.
  const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(answer.body) == answer.body.size() && file.flush();
  file.close();
  // QFile::rename does not overwrite, so a file already at the path would make it fail.
  QFile::remove(path);  // an empty copy left before
  if (!written || !QFile::rename(part, path)) {
    QFile::remove(part);
    throw std::runtime_error("voice note could not be saved");
  }
  co_return path;
}

// The player's callbacks only forward into the streams; guarded listens to the failed one as well.
DeviceVoiceEngine::DeviceVoiceEngine(std::unique_ptr<pobi::AudioPlayer> player) : player_(std::move(player)) {
  player_->setEvents(pobi::AudioPlayerEvents{
      .position = [this](qint64 ms) { position_.add(ms); },
      .completed = [this] { completed_.add(std::monostate{}); },
      .failed = [this](const QString& error) { failed_.add(error); },
  });
}

QCoro::Task<void> DeviceVoiceEngine::guarded(std::function<QCoro::Task<void>(pobi::AudioPlayer&)> operation) {
  if (!player_) throw pobi::AudioUnavailable(QStringLiteral("the voice player was disposed"));
  // A failure the player reports while the operation runs is that operation's failure.
  std::optional<QString> raised;
  // Listening begins before the operation starts, so an error reported right away is caught too.
  // The first error is kept, as later ones may only follow from it.
  pobi::StreamSubscription watch = failed_.stream().listen([&raised](const QString& error) {
    if (!raised) raised = error;
  });
  QCoro::Task<void> running = operation(*player_);
  // If the operation itself throws, that error goes to the caller and the reported one is not
  // looked at.
  co_await std::move(running);
  watch.cancel();
  if (raised) throw pobi::AudioUnavailable(*raised);
}

QCoro::Task<void> DeviceVoiceEngine::play(QString localPath) {
  QCoro::Task<void> op = guarded([localPath](pobi::AudioPlayer& p) { return p.play(localPath, QStringLiteral("audio/mp4")); });
  co_await std::move(op);
}
QCoro::Task<void> DeviceVoiceEngine::pause() {
  QCoro::Task<void> op = guarded([](pobi::AudioPlayer& p) { return p.pause(); });
  co_await std::move(op);
}
QCoro::Task<void> DeviceVoiceEngine::resume() {
  QCoro::Task<void> op = guarded([](pobi::AudioPlayer& p) { return p.resume(); });
  co_await std::move(op);
}
QCoro::Task<void> DeviceVoiceEngine::seek(qint64 positionMs) {
  QCoro::Task<void> op = guarded([positionMs](pobi::AudioPlayer& p) { return p.seek(positionMs); });
  co_await std::move(op);
}
QCoro::Task<void> DeviceVoiceEngine::stop() {
  QCoro::Task<void> op = guarded([](pobi::AudioPlayer& p) { return p.stop(); });
  co_await std::move(op);
}
QCoro::Task<void> DeviceVoiceEngine::release() {
  QCoro::Task<void> op = guarded([](pobi::AudioPlayer& p) { return p.release(); });
  co_await std::move(op);
}

FallbackVoicePlayer::FallbackVoicePlayer(std::shared_ptr<VoiceEngine> primary, Download download)
    : primary_(std::move(primary)), download_(std::move(download)) {
  // The raw pointer serves only to compare identity, so the listeners hold no share in the engine.
  VoiceEngine* engine = primary_.get();
  // Only the engine of the note last started speaks; a failure while it starts is play's own error.
  positionSub_ = primary_->position().listen([this, engine](qint64 ms) {
    if (current_.get() == engine) position_.add(ms);
  });
  completedSub_ = primary_->completed().listen([this, engine](const std::monostate&) {
    if (current_.get() == engine) completed_.add(std::monostate{});
  });
  failedSub_ = primary_->failed().listen([this, engine](const QString& error) {
    if (current_.get() == engine && !starting_) failed_.add(error);
  });
}

QCoro::Task<void> FallbackVoicePlayer::play(QUrl link) {
  // The old note is silenced before the download, not after it, and a failing stop does not keep
  // the new note from playing.
  if (std::shared_ptr<VoiceEngine> before = current_) {
    QCoro::Task<void> stopping = quietlyInVoice([before] { return before->stop(); });
    co_await std::move(stopping);
  }
  QCoro::Task<QString> fetching = download_(link);
  const QString path = co_await std::move(fetching);
  // Set only once the file is there, so a failed download leaves both fields as they were. The
  // flag goes up before the engine starts, which keeps one failure from being both thrown and sent
  // on the stream.
  starting_ = true;
  current_ = primary_;
  try {
    QCoro::Task<void> starting = primary_->play(path);
    co_await std::move(starting);
  } catch (...) {
    // Left true, the flag would hold back later failures from the stream.
    starting_ = false;
    throw;
  }
  starting_ = false;
}

QCoro::Task<void> FallbackVoicePlayer::pause() {
  if (!current_) co_return;
  QCoro::Task<void> op = current_->pause();
  co_await std::move(op);
}

QCoro::Task<void> FallbackVoicePlayer::resume() {
  if (!current_) co_return;
  QCoro::Task<void> op = current_->resume();
  co_await std::move(op);
}

QCoro::Task<void> FallbackVoicePlayer::seek(qint64 positionMs) {
  if (!current_) co_return;
  QCoro::Task<void> op = current_->seek(positionMs);
  co_await std::move(op);
}

QCoro::Task<void> FallbackVoicePlayer::stop() {
  if (!current_) co_return;
  QCoro::Task<void> op = current_->stop();
  co_await std::move(op);
}

QCoro::Task<void> FallbackVoicePlayer::release() {
  std::shared_ptr<VoiceEngine> engine = primary_;
  // Cleared before the engine lets go, so events raised during the release are not passed on, and
  // pause, resume, seek and stop do nothing until the next play.
  current_.reset();
  QCoro::Task<void> releasing = quietlyInVoice([engine] { return engine->release(); });
  co_await std::move(releasing);
}

void FallbackVoicePlayer::dispose() {
  try {
    // With DeviceVoiceEngine this drops the player, after which a command that reaches the engine
    // throws AudioUnavailable.
    primary_->dispose();
  } catch (...) {
  }
}

}  // namespace app
