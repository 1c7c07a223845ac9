#include "app/core/domain/chat/logic/voice_recorder.h"

#include "app/core/modules/lazy_module.h"

#include <QDateTime>
#include <QDir>

namespace app {

namespace {

// A missing entry symbol and an entry that returns null end the same way: null, with the module's
// load error in why. On success why is left untouched.
const pobi::AudioModule* loadedAudioModule(QString* why) {
  using Entry = const pobi::AudioModule* (*)();
  auto entry = reinterpret_cast<Entry>(lazyModuleSymbol(pobi::kAudioModuleFile, pobi::kAudioModuleEntry));
  const pobi::AudioModule* module = entry ? entry() : nullptr;
  if (!module) {
    *why = QStringLiteral("audio is not available: ") + lazyModuleError(pobi::kAudioModuleFile);
    return nullptr;
  }
  // Checked before createRecorder or createPlayer is called through the module, since another
  // version may lay out the struct differently.
  if (module->version != pobi::kAudioModuleVersion) {
    *why = QStringLiteral("audio is not available: the audio module is from another build");
    return nullptr;
  }
  return module;
}

}  // namespace

QString voiceRecordingName(qint64 epochMillis) {
  return QStringLiteral("voice_") + QString::number(epochMillis) + QStringLiteral(".m4a");
}

pobi::AudioRecordSettings voiceRecordSettings() {
  return pobi::AudioRecordSettings{.bitRate = 64'000, .sampleRate = 44'100, .channels = 1, .autoGain = true,
                                   .echoCancel = false, .noiseSuppress = false};
}

std::unique_ptr<pobi::AudioRecorder> deviceAudioRecorder() {
  QString why;
  if (const pobi::AudioModule* module = loadedAudioModule(&why)) return std::unique_ptr<pobi::AudioRecorder>(module->createRecorder());
  return std::make_unique<pobi::NoAudioRecorder>(why);
}

std::unique_ptr<pobi::AudioPlayer> deviceAudioPlayer() {
  QString why;
  if (const pobi::AudioModule* module = loadedAudioModule(&why)) return std::unique_ptr<pobi::AudioPlayer>(module->createPlayer());
  return std::make_unique<pobi::NoAudioPlayer>(why);
}

RecordVoiceRecorder::RecordVoiceRecorder(Folder folder, MakeRecorder makeRecorder, Now now)
    : folder_(std::move(folder)), makeRecorder_(std::move(makeRecorder)), now_(std::move(now)) {
  // Calling an empty std::function throws, so the default clock is filled in here, once.
  if (!now_) now_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// The reference is valid only until dispose() resets recorder_, so fetch it anew for each call
// instead of storing it.
pobi::AudioRecorder& RecordVoiceRecorder::recorder() {
  if (!recorder_) recorder_ = makeRecorder_();
  return *recorder_;
}

QCoro::Task<bool> RecordVoiceRecorder::hasPermission() {
  QCoro::Task<bool> asking = recorder().hasPermission();
  co_return co_await std::move(asking);
}

QCoro::Task<void> RecordVoiceRecorder::start() {
  QCoro::Task<QString> finding = folder_();
  const QString folder = co_await std::move(finding);
  const QString path = QDir(folder).filePath(voiceRecordingName(now_()));
  QCoro::Task<void> starting = recorder().start(voiceRecordSettings(), path);
  co_await std::move(starting);
}

QCoro::Task<std::optional<QString>> RecordVoiceRecorder::stop() {
  QCoro::Task<std::optional<QString>> stopping = recorder().stop();
  co_return co_await std::move(stopping);
}

QCoro::Task<void> RecordVoiceRecorder::cancel() {
  QCoro::Task<void> cancelling = recorder().cancel();
  co_await std::move(cancelling);
}

}  // namespace app
