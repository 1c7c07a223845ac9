#pragma once
// The device's audio recorder (the microphone into a file) and audio player (local files), as small
// interfaces. The desktop's own implementation stands in a module of its own over Qt Multimedia,
// loaded the first time a voice note is recorded or played (see AudioModule); without it, or on a
// machine without a microphone, the calls say so rather than fail in the dark.
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace pobi {

// The device cannot record or play: no microphone, no audio module, a refused permission.
class AudioUnavailable : public std::runtime_error {
 public:
  explicit AudioUnavailable(const QString& why) : std::runtime_error(why.toStdString()) {}
};

// A recording's encoding: AAC-LC in an MPEG-4 file.
struct AudioRecordSettings {
  int bitRate = 64'000;
  int sampleRate = 44'100;
  int channels = 1;
  bool autoGain = true;
  bool echoCancel = false;
  bool noiseSuppress = false;
};

class AudioRecorder {
 public:
  virtual ~AudioRecorder() = default;
  // May prompt; false when there is no microphone or the member refused it.
  virtual QCoro::Task<bool> hasPermission() = 0;
  // Throws AudioUnavailable when recording cannot start.
  virtual QCoro::Task<void> start(AudioRecordSettings settings, QString path) = 0;
  // The recording's path, or none when nothing was recorded.
  virtual QCoro::Task<std::optional<QString>> stop() = 0;
  // Stops and throws the recording away.
  virtual QCoro::Task<void> cancel() = 0;
  // False when the device has no microphone at all, which no permission can change.
  [[nodiscard]] virtual bool hasInput() const { return true; }
};

// Called on the UI thread while the player lives.
struct AudioPlayerEvents {
  std::function<void(qint64 positionMs)> position;
  std::function<void()> completed;  // the end of the file; the file stays loaded
  std::function<void(const QString& error)> failed;
};

class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  virtual void setEvents(AudioPlayerEvents events) = 0;
  // Completes once playing has started; throws when the file cannot be played.
  virtual QCoro::Task<void> play(QString path, QString mimeType) = 0;
  virtual QCoro::Task<void> pause() = 0;
  virtual QCoro::Task<void> resume() = 0;
  virtual QCoro::Task<void> seek(qint64 positionMs) = 0;
  virtual QCoro::Task<void> stop() = 0;
  // Lets go of the file; the next play starts afresh.
  virtual QCoro::Task<void> release() = 0;
  // False when the device has nowhere to play sound (no speaker, no sound server).
  [[nodiscard]] virtual bool hasOutput() const { return true; }
};

// What the audio module hands over. The version guards against a module left from another build.
inline constexpr int kAudioModuleVersion = 2;
inline constexpr const char* kAudioModuleFile = "libPobiAudio.so";
inline constexpr const char* kAudioModuleEntry = "pobiAudioModule";

struct AudioModule {
  int version;
  AudioRecorder* (*createRecorder)();
  AudioPlayer* (*createPlayer)();
};

// The answers of a device without audio: no permission, and every start or play refused with `why`.
class NoAudioRecorder : public AudioRecorder {
 public:
  explicit NoAudioRecorder(QString why) : why_(std::move(why)) {}
  QCoro::Task<bool> hasPermission() override { co_return false; }
  QCoro::Task<void> start(AudioRecordSettings, QString) override { throw AudioUnavailable(why_); }
  QCoro::Task<std::optional<QString>> stop() override { co_return std::nullopt; }
  QCoro::Task<void> cancel() override { co_return; }
  [[nodiscard]] bool hasInput() const override { return false; }

 private:
  QString why_;
};

class NoAudioPlayer : public AudioPlayer {
 public:
  explicit NoAudioPlayer(QString why) : why_(std::move(why)) {}
  void setEvents(AudioPlayerEvents) override {}
  QCoro::Task<void> play(QString, QString) override { throw AudioUnavailable(why_); }
  QCoro::Task<void> pause() override { co_return; }
  QCoro::Task<void> resume() override { co_return; }
  QCoro::Task<void> seek(qint64) override { co_return; }
  QCoro::Task<void> stop() override { co_return; }
  QCoro::Task<void> release() override { co_return; }
  [[nodiscard]] bool hasOutput() const override { return false; }

 private:
  QString why_;
};

}  // namespace pobi
