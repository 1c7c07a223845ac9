#pragma once
// The one voice-note player of the app: a note is fetched from its link into the temporary folder
// once per device and object, then played through an audio engine that reports position, the end of
// the note and failures as streams. One note plays at a time: a new play stops the one before.
#include "platform/async/stream.h"
#include "platform/audio/audio.h"
#include "platform/backend/http_transport.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <variant>
#include <optional>
#include <stdexcept>

namespace app {

// A voice note's link did not answer with its bytes: "voice note download 404".
class VoiceDownloadError : public std::runtime_error {
 public:
  explicit VoiceDownloadError(int status)
      : std::runtime_error(("voice note download " + QString::number(status)).toStdString()), status(status) {}
  int status;
};

inline constexpr qint64 kVoiceDownloadLimitMs = 30'000;

// "voice_" and the link's path (no query, so fresh signatures of one object share the file) with
// every character but ASCII letters, digits, ".", "_" and "-" made "_".
[[nodiscard]] QString voiceNoteFileName(const QUrl& link);
// The local path of the note, fetched only when no non-empty copy is there. Written under ".part" and
// renamed once whole, so a broken download never counts as fetched.
QCoro::Task<QString> downloadVoiceNote(QUrl link, QString folder, std::shared_ptr<pobi::HttpTransport> http);

// One audio engine that plays local files.
class VoiceEngine {
 public:
  virtual ~VoiceEngine() = default;
  virtual QCoro::Task<void> play(QString localPath) = 0;
  virtual QCoro::Task<void> pause() = 0;
  virtual QCoro::Task<void> resume() = 0;
  virtual QCoro::Task<void> seek(qint64 positionMs) = 0;
  virtual QCoro::Task<void> stop() = 0;
  virtual QCoro::Task<void> release() = 0;
  virtual void dispose() = 0;
  // False when the device has nowhere to play sound.
  [[nodiscard]] virtual bool hasOutput() const { return true; }
  [[nodiscard]] virtual pobi::Stream<qint64> position() const = 0;
  [[nodiscard]] virtual pobi::Stream<std::monostate> completed() const = 0;
  [[nodiscard]] virtual pobi::Stream<QString> failed() const = 0;
};

// The engine over the device's audio player. Each operation runs guarded, so an error the player
// raises in the background while it runs fails that operation.
class DeviceVoiceEngine : public VoiceEngine {
 public:
  explicit DeviceVoiceEngine(std::unique_ptr<pobi::AudioPlayer> player);
  QCoro::Task<void> play(QString localPath) override;
  QCoro::Task<void> pause() override;
  QCoro::Task<void> resume() override;
  QCoro::Task<void> seek(qint64 positionMs) override;
  QCoro::Task<void> stop() override;
  QCoro::Task<void> release() override;
  void dispose() override { player_.reset(); }
  [[nodiscard]] bool hasOutput() const override { return player_ && player_->hasOutput(); }
  [[nodiscard]] pobi::Stream<qint64> position() const override { return position_.stream(); }
  [[nodiscard]] pobi::Stream<std::monostate> completed() const override { return completed_.stream(); }
  [[nodiscard]] pobi::Stream<QString> failed() const override { return failed_.stream(); }

 private:
  QCoro::Task<void> guarded(std::function<QCoro::Task<void>(pobi::AudioPlayer&)> operation);

  std::unique_ptr<pobi::AudioPlayer> player_;
  pobi::StreamController<qint64> position_;
  pobi::StreamController<std::monostate> completed_;
  pobi::StreamController<QString> failed_;
};

class VoicePlayer {
 public:
  virtual ~VoicePlayer() = default;
  // Completes once the note plays; fails with the download's or the engine's error.
  virtual QCoro::Task<void> play(QUrl link) = 0;
  virtual QCoro::Task<void> pause() = 0;
  virtual QCoro::Task<void> resume() = 0;
  virtual QCoro::Task<void> seek(qint64 positionMs) = 0;
  virtual QCoro::Task<void> stop() = 0;
  virtual QCoro::Task<void> release() = 0;
  virtual void dispose() = 0;
  // False when the device has nowhere to play sound: the bubbles say so instead of trying.
  [[nodiscard]] virtual bool hasOutput() const { return true; }
  [[nodiscard]] virtual pobi::Stream<qint64> position() const = 0;
  [[nodiscard]] virtual pobi::Stream<std::monostate> completed() const = 0;
  [[nodiscard]] virtual pobi::Stream<QString> failed() const = 0;
};

class FallbackVoicePlayer : public VoicePlayer {
 public:
  using Download = std::function<QCoro::Task<QString>(QUrl)>;

  FallbackVoicePlayer(std::shared_ptr<VoiceEngine> primary, Download download);

  QCoro::Task<void> play(QUrl link) override;
  // With no note started these do nothing.
  QCoro::Task<void> pause() override;
  QCoro::Task<void> resume() override;
  QCoro::Task<void> seek(qint64 positionMs) override;
  QCoro::Task<void> stop() override;
  QCoro::Task<void> release() override;
  void dispose() override;
  [[nodiscard]] bool hasOutput() const override { return primary_ && primary_->hasOutput(); }
  [[nodiscard]] pobi::Stream<qint64> position() const override { return position_.stream(); }
  [[nodiscard]] pobi::Stream<std::monostate> completed() const override { return completed_.stream(); }
  [[nodiscard]] pobi::Stream<QString> failed() const override { return failed_.stream(); }

 private:
  std::shared_ptr<VoiceEngine> primary_;
  Download download_;
  std::shared_ptr<VoiceEngine> current_;
  bool starting_ = false;
  pobi::StreamController<qint64> position_;
  pobi::StreamController<std::monostate> completed_;
  pobi::StreamController<QString> failed_;
  pobi::StreamSubscription positionSub_;
  pobi::StreamSubscription completedSub_;
  pobi::StreamSubscription failedSub_;
};

}  // namespace app
