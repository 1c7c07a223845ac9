// The audio module: the microphone into an AAC file and local files played back, over Qt Multimedia,
// which is mapped only once this module is loaded.
#include "platform/audio/audio.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QCoroSignal>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// How long a start or stop may take before the device counts as not answering.
constexpr std::chrono::milliseconds kDeviceAnswer = 5s;

// Holds one recording at a time: start() builds the input, recorder and session anew, stop() and
// cancel() tear them down, and a null recorder_ means there is nothing to stop.
class QtAudioRecorder : public pobi::AudioRecorder {
 public:
  QCoro::Task<bool> hasPermission() override {
    // The desktop asks no permission of its own: recording works when there is a microphone.
    co_return hasInput();
  }

  [[nodiscard]] bool hasInput() const override { return !QMediaDevices::audioInputs().isEmpty(); }

  QCoro::Task<void> start(pobi::AudioRecordSettings settings, QString path) override {
    const QAudioDevice microphone = QMediaDevices::defaultAudioInput();
    if (microphone.isNull()) throw pobi::AudioUnavailable(QStringLiteral("no microphone on this device"));
    // Runs after the microphone check, so a refused start leaves the earlier objects alone.
    // Dropping an earlier recording here does not delete its file.
    reset();
    input_ = std::make_unique<QAudioInput>(microphone);
    recorder_ = std::make_unique<QMediaRecorder>();
    session_ = std::make_unique<QMediaCaptureSession>();
    // The session only points at the input and the recorder; this class owns all three.
    session_->setAudioInput(input_.get());
    session_->setRecorder(recorder_.get());
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder_->setMediaFormat(format);
    recorder_->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    recorder_->setAudioBitRate(settings.bitRate);
    recorder_->setAudioSampleRate(settings.sampleRate);
    recorder_->setAudioChannelCount(settings.channels);
    recorder_->setOutputLocation(QUrl::fromLocalFile(path));
    path_ = path;
    // Cleared before the new recorder can report anything, so an error from an earlier recording
    // is not taken for this one's.
    failure_.clear();
    // The recorder is its own context object, so the connection ends when reset() destroys it.
    QObject::connect(recorder_.get(), &QMediaRecorder::errorOccurred, recorder_.get(),
                     [this](QMediaRecorder::Error, const QString& text) { failure_ = text; });
    recorder_->record();
    // record() may reach the recording state or report an error before it returns. In either case
    // there may be no further state change, and waiting for one would use up the whole five
    // seconds.
    if (recorder_->recorderState() != QMediaRecorder::RecordingState && failure_.isEmpty()) {
      // Another call can run reset() while this one is suspended, so the recorder is watched
      // through a QPointer and checked before it is used again.
      QPointer<QMediaRecorder> watched(recorder_.get());
      auto changed = qCoro(watched.data(), &QMediaRecorder::recorderStateChanged, kDeviceAnswer);
      co_await std::move(changed);
      if (!watched) throw pobi::AudioUnavailable(QStringLiteral("the recorder went away"));
    }
    // The wait may end by a state change or by its timeout; its result is not looked at, and the
    // recorder's state and the stored error decide.
    if (!failure_.isEmpty() || recorder_->recorderState() != QMediaRecorder::RecordingState) {
      // The text must be read before reset() destroys the recorder that holds it.
      const QString why = failure_.isEmpty() ? recorder_->errorString() : failure_;
      reset();
      throw pobi::AudioUnavailable(why.isEmpty() ? QStringLiteral("the recording did not start") : why);
    }
  }

  QCoro::Task<std::optional<QString>> stop() override {
    if (!recorder_) co_return std::nullopt;
    if (recorder_->recorderState() != QMediaRecorder::StoppedState) {
      QPointer<QMediaRecorder> watched(recorder_.get());
      recorder_->stop();
      // The recorder may still be finishing the file after stop() returns, so the path is handed
      // out only after the state changes or five seconds pass.
      if (watched && watched->recorderState() != QMediaRecorder::StoppedState) {
        auto stopped = qCoro(watched.data(), &QMediaRecorder::recorderStateChanged, kDeviceAnswer);
        co_await std::move(stopped);
      }
    }
    // recorder_ is tested again because it may have been reset during the wait. The actual
    // location comes first since Qt may write to another name than the one asked for; path_ is the
    // fallback.
    const QString written = recorder_ ? recorder_->actualLocation().toLocalFile() : QString();
    const QString path = written.isEmpty() ? path_ : written;
    reset();
    // A recorder that never wrote a file counts as nothing recorded.
    if (path.isEmpty() || !QFile::exists(path)) co_return std::nullopt;
    co_return path;
  }

  QCoro::Task<void> cancel() override {
    // Goes through stop() so that the file is closed, and its real path known, before it is
    // removed.
    QCoro::Task<std::optional<QString>> stopping = stop();
    const std::optional<QString> path = co_await std::move(stopping);
    if (path) QFile::remove(*path);
  }

 private:
  // The session goes first because it refers to the other two. path_ is kept, but a later stop()
  // still returns none at its null check.
  void reset() {
    session_.reset();
    recorder_.reset();
    input_.reset();
  }

  std::unique_ptr<QAudioInput> input_;
  std::unique_ptr<QMediaRecorder> recorder_;
  std::unique_ptr<QMediaCaptureSession> session_;
  QString path_;
  QString failure_;
};

class QtAudioPlayer : public pobi::AudioPlayer {
 public:
  QtAudioPlayer() {
    // In Qt 6 a player without an audio output plays silently.
    player_.setAudioOutput(&output_);
    QObject* c = &context_;
    QObject::connect(&player_, &QMediaPlayer::positionChanged, c, [this](qint64 ms) {
      if (events_.position) events_.position(ms);
    });
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, c, [this](QMediaPlayer::MediaStatus s) {
      // At the end the player stops and keeps the file loaded.
      if (s == QMediaPlayer::EndOfMedia && events_.completed) events_.completed();
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, c, [this](QMediaPlayer::Error, const QString& text) {
      if (events_.failed) events_.failed(text);
    });
  }

  // Replaces the whole set; callbacks left empty are skipped by the tests in the connected
  // lambdas.
  void setEvents(pobi::AudioPlayerEvents events) override { events_ = std::move(events); }

  QCoro::Task<void> play(QString path, QString mimeType) override {
    Q_UNUSED(mimeType);  // the container tells Qt Multimedia the type
    // Tested before the source is changed, so a missing file leaves the one now loaded untouched.
    if (!QFile::exists(path)) throw pobi::AudioUnavailable(QStringLiteral("no such audio file: ") + path);
    player_.setSource(QUrl::fromLocalFile(path));
    player_.play();
    if (!started()) {
      auto changed = qCoro(&player_, &QMediaPlayer::mediaStatusChanged, kDeviceAnswer);
      co_await std::move(changed);
    }
    if (player_.error() != QMediaPlayer::NoError || player_.mediaStatus() == QMediaPlayer::InvalidMedia) {
      const QString why = player_.errorString();
      throw pobi::AudioUnavailable(why.isEmpty() ? QStringLiteral("the audio file could not be played") : why);
    }
  }
  QCoro::Task<void> pause() override {
    player_.pause();
    co_return;
  }
  QCoro::Task<void> resume() override {
    player_.play();
    co_return;
  }
  QCoro::Task<void> seek(qint64 positionMs) override {
    player_.setPosition(positionMs);
    co_return;
  }
  QCoro::Task<void> stop() override {
    player_.stop();
    co_return;
  }
  QCoro::Task<void> release() override {
    // The empty source makes the player drop the file; stop() alone would keep it loaded.
    player_.stop();
    player_.setSource(QUrl());
    co_return;
  }
  [[nodiscard]] bool hasOutput() const override { return !QMediaDevices::audioOutputs().isEmpty(); }

 private:
  // True once the outcome of loading is known, good or bad: errors and InvalidMedia count too, so
  // that play() does not wait for a change that may not come.
  [[nodiscard]] bool started() const {
    const QMediaPlayer::MediaStatus s = player_.mediaStatus();
    return player_.error() != QMediaPlayer::NoError || s == QMediaPlayer::InvalidMedia ||
           s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::BufferingMedia ||
           s == QMediaPlayer::EndOfMedia;
  }

  QObject context_;  // connections end with the player
  QMediaPlayer player_;
  QAudioOutput output_;
  pobi::AudioPlayerEvents events_;
};

// The caller owns the new object and can delete it through the interface, whose destructor is
// virtual.
pobi::AudioRecorder* createRecorder() { return new QtAudioRecorder; }
pobi::AudioPlayer* createPlayer() { return new QtAudioPlayer; }

// Static storage keeps the table valid for as long as the module stays loaded.
const pobi::AudioModule kModule{pobi::kAudioModuleVersion, &createRecorder, &createPlayer};

}  // namespace

// The C linkage keeps the symbol unmangled; its name has to equal kAudioModuleEntry.
extern "C" Q_DECL_EXPORT const pobi::AudioModule* pobiAudioModule() { return &kModule; }
