#pragma once
// Recording a voice note from the microphone into the temporary folder. On a device without a
// microphone (or without the audio module) `hasMicrophone` and `hasPermission` answer false and
// `start` throws pobi::AudioUnavailable with the reason, so the conversation says so instead of
// asking for a permission that would change nothing.
#include "platform/audio/audio.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class VoiceRecorder {
 public:
  virtual ~VoiceRecorder() = default;
  // False when the device has no microphone at all.
  [[nodiscard]] virtual bool hasMicrophone() { return true; }
  virtual QCoro::Task<bool> hasPermission() = 0;
  virtual QCoro::Task<void> start() = 0;
  // The recording's path, or none.
  virtual QCoro::Task<std::optional<QString>> stop() = 0;
  virtual QCoro::Task<void> cancel() = 0;
  // True: the shared voice player is released before a recording starts.
  virtual QCoro::Task<bool> recordsForEveryone() = 0;
  virtual void dispose() = 0;
};

// "voice_<epoch ms>.m4a"
[[nodiscard]] QString voiceRecordingName(qint64 epochMillis);
// AAC-LC, 64 kbit/s, 44.1 kHz, mono, automatic gain on, echo cancellation and noise suppression off.
[[nodiscard]] pobi::AudioRecordSettings voiceRecordSettings();
// The device's recorder from the audio module, or one that says why there is none.
[[nodiscard]] std::unique_ptr<pobi::AudioRecorder> deviceAudioRecorder();
[[nodiscard]] std::unique_ptr<pobi::AudioPlayer> deviceAudioPlayer();

class RecordVoiceRecorder : public VoiceRecorder {
 public:
  using Folder = std::function<QCoro::Task<QString>()>;
  using MakeRecorder = std::function<std::unique_ptr<pobi::AudioRecorder>()>;
  using Now = std::function<qint64()>;  // epoch milliseconds

  explicit RecordVoiceRecorder(Folder folder, MakeRecorder makeRecorder = deviceAudioRecorder, Now now = {});

  [[nodiscard]] bool hasMicrophone() override { return recorder().hasInput(); }
  QCoro::Task<bool> hasPermission() override;
  QCoro::Task<void> start() override;
  QCoro::Task<std::optional<QString>> stop() override;
  QCoro::Task<void> cancel() override;
  QCoro::Task<bool> recordsForEveryone() override { co_return true; }
  // Drops the device recorder; the next call makes a new one.
  void dispose() override { recorder_.reset(); }

 private:
  pobi::AudioRecorder& recorder();

  Folder folder_;
  MakeRecorder makeRecorder_;
  Now now_;
  std::unique_ptr<pobi::AudioRecorder> recorder_;
};

}  // namespace app
