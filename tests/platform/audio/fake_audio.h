#pragma once
// Fakes of the device's audio recorder and player: they record what was asked, answer as told, and
// let a test raise the player's events.
#include "platform/audio/audio.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace pobitest {

class FakeAudioRecorder : public pobi::AudioRecorder {
 public:
  struct Log {
    bool microphone = true;  // false: the device has no input at all
    QStringList calls;
    std::optional<pobi::AudioRecordSettings> settings;
    QString path;
  };
  explicit FakeAudioRecorder(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  QCoro::Task<bool> hasPermission() override {
    log_->calls.append(QStringLiteral("hasPermission"));
    co_return log_->microphone;
  }
  QCoro::Task<void> start(pobi::AudioRecordSettings settings, QString path) override {
    log_->calls.append(QStringLiteral("start"));
    if (!log_->microphone) throw pobi::AudioUnavailable(QStringLiteral("no microphone on this device"));
    log_->settings = settings;
    log_->path = path;
    co_return;
  }
  QCoro::Task<std::optional<QString>> stop() override {
    log_->calls.append(QStringLiteral("stop"));
    if (log_->path.isEmpty()) co_return std::nullopt;
    co_return log_->path;
  }
  QCoro::Task<void> cancel() override {
    log_->calls.append(QStringLiteral("cancel"));
    log_->path.clear();
    co_return;
  }
  [[nodiscard]] bool hasInput() const override { return log_->microphone; }

 private:
  std::shared_ptr<Log> log_;
};

class FakeAudioPlayer : public pobi::AudioPlayer {
 public:
  QStringList calls;
  // Raised through the failed event while play runs, as a player failing in the background would.
  std::optional<QString> failWhilePlaying;

  void setEvents(pobi::AudioPlayerEvents events) override { events_ = std::move(events); }
  QCoro::Task<void> play(QString path, QString mimeType) override {
    calls.append(QStringLiteral("play ") + path + QStringLiteral(" ") + mimeType);
    if (failWhilePlaying && events_.failed) events_.failed(*failWhilePlaying);
    co_return;
  }
  QCoro::Task<void> pause() override { return note(QStringLiteral("pause")); }
  QCoro::Task<void> resume() override { return note(QStringLiteral("resume")); }
  QCoro::Task<void> seek(qint64 ms) override { return note(QStringLiteral("seek ") + QString::number(ms)); }
  QCoro::Task<void> stop() override { return note(QStringLiteral("stop")); }
  QCoro::Task<void> release() override { return note(QStringLiteral("release")); }

  void emitPosition(qint64 ms) { events_.position(ms); }
  void emitCompleted() { events_.completed(); }
  void emitFailed(const QString& error) { events_.failed(error); }

 private:
  QCoro::Task<void> note(QString call) {
    calls.append(call);
    co_return;
  }
  pobi::AudioPlayerEvents events_;
};

}  // namespace pobitest
