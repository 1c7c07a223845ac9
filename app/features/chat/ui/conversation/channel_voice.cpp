// Voice notes from the conversation: the microphone starts the recorder, the recording bar counts
// the seconds up to five minutes and sends or throws the note away; a note goes out through the
// send queue like any other message.
#include "app/features/chat/ui/conversation/channel_screen.h"

#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/chat/logic/voice_player.h"
#include "app/core/domain/chat/logic/voice_recorder.h"
#include "app/core/domain/timeclock/data/location_service.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/features/chat/ui/conversation/chat_composer.h"
#include "app/features/chat/ui/conversation/recording_bar.h"
#include "app/l10n/app_localizations.h"

#include <QDateTime>
#include <QFile>
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"
#include <QStackedLayout>

namespace app {

// Adds the recording bar to the foot, enables the composer's microphone and sets up the one-second
// ticker. The foot and the composer must already exist. The guard makes leaving the screen wait
// for leaveWhileRecording.
void ChannelScreen::buildVoiceChrome() {
  QPointer<ChannelScreen> self(this);
  recordingBar_ = new RecordingBar(
      [self] {
        if (self) [[maybe_unused]] auto cancelling = self->cancelRecording();
      },
      [self] {
        if (self) [[maybe_unused]] auto sending = self->finishRecording(true);
      });
  foot_->addWidget(recordingBar_);
  composer_->setRecordEnabled(true);
  recordTicker_.setInterval(1000);
  connect(&recordTicker_, &QTimer::timeout, this, [this] { recordTick(); });
  pobi::PopGuard::installAsync(this, [self]() -> QCoro::Task<bool> {
    if (!self) co_return true;
    auto leaving = self->leaveWhileRecording();
    co_return co_await std::move(leaving);
  });
}

// Every path answers true, so leaving is delayed by the question but never refused. The recording
// is stopped first, and then the user chooses whether the finished note is sent or its file
// deleted.
QCoro::Task<bool> ChannelScreen::leaveWhileRecording() {
  if (!recording_) co_return true;
  QPointer<ChannelScreen> self(this);
  recordTicker_.stop();
  const int seconds = recordElapsed_;
  // Cleared before the first wait, so that a tick or a tap on the bar in the meantime finds no
  // recording and returns.
  recording_ = false;
  watch_->scheduleRebuild();
  std::optional<QString> path;
  try {
    auto stopping = recorder()->stop();
    path = co_await std::move(stopping);
  } catch (...) {
    path.reset();
  }
  if (!self) co_return true;
  if (!path) co_return true;
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.chatVoiceInterruptedTitle(), .message = t.chatVoiceInterruptedBody(),
                                        .confirmLabel = t.assistantSend(), .cancelLabel = t.stockDiscard()});
  const bool send = co_await std::move(asking);
  if (!self) co_return true;
  // postVoiceFile has no wait of its own, so it has read the file and queued the note before this
  // coroutine lets the screen go.
  if (send) [[maybe_unused]] auto posting = postVoiceFile(*path, seconds);
  else QFile::remove(*path);
  co_return true;
}

// Read once and then kept, so that stop and cancel reach the same recorder that start was called
// on.
std::shared_ptr<VoiceRecorder> ChannelScreen::recorder() {
  if (!recorder_) recorder_ = c_.read(voiceRecorderProvider);
  return recorder_;
}

// Goes through microphone, playback, permission and start in that order, and sets recording_ only
// once the recorder has started. A refusal or failure on the way therefore leaves no bar or ticker
// to undo.
QCoro::Task<void> ChannelScreen::startRecording() {
  if (recording_) co_return;
  QPointer<ChannelScreen> self(this);
  const std::shared_ptr<VoiceRecorder> rec = recorder();
  // No microphone at all: no permission or setting would help, so none is offered,
  // and whatever plays goes on.
  bool microphone = true;
  try {
    microphone = rec->hasMicrophone();
  } catch (...) {
  }
  if (!microphone) {
    AppFeedback::info(this, uiTexts(this).chatVoiceNoMicrophone());
    co_return;
  }
  // One sound at a time: whatever plays stops.
  try {
    if (auto player = c_.read(voicePlayerProvider)) [[maybe_unused]] auto releasing = player->release();
  } catch (...) {
  }
  // Resets the shared playback state as well, even when releasing the player failed.
  c_.notifier(playbackProvider).setState({});
  bool allowed = false;
  try {
    auto asking = rec->hasPermission();
    allowed = co_await std::move(asking);
  } catch (...) {
    allowed = false;
  }
  if (!self) co_return;
  const AppLocalizations& t = uiTexts(this);
  if (!allowed) {
    auto confirming = showSheetConfirm(this, {.title = t.chatMicDeniedTitle(), .message = t.chatMicDeniedBody(),
                                              .confirmLabel = t.clockOpenSettings(), .cancelLabel = t.commonNotNow()});
    const bool open = co_await std::move(confirming);
    // The settings page opens only on a yes. Recording does not resume by itself afterwards; the
    // microphone has to be tapped again.
    if (open && self) {
      try {
        (void)c_.read(locationServiceProvider)->openAppSettings();  // the app's page of the system settings
      } catch (...) {
        CrashReporting::report(QStringLiteral("chat voice settings"), std::current_exception());
      }
    }
    co_return;
  }
  try {
    auto starting = rec->start();
    co_await std::move(starting);
  } catch (...) {
    CrashReporting::report(QStringLiteral("chat voice start"), std::current_exception());
    if (self) AppFeedback::error(this, uiTexts(this).chatRecordFailed());
    co_return;
  }
  if (!self) co_return;
  AppHaptics::tick();
  recording_ = true;
  recordElapsed_ = 0;
  recordingBar_->setElapsed(0);
  recordTicker_.start();
  watch_->scheduleRebuild();
}

// Each tick stands for one second. On reaching the limit the note is sent, just as if the send
// button had been tapped.
void ChannelScreen::recordTick() {
  if (!recording_) return;
  ++recordElapsed_;
  recordingBar_->setElapsed(recordElapsed_);
  if (recordElapsed_ >= kRecordMaxSeconds) [[maybe_unused]] auto sending = finishRecording(true);
}

// The one way a recording ends from the bar or at the time limit. The ticker stops and recording_
// falls before the recorder is asked, so a second tap or a late tick cannot finish the same note
// twice.
QCoro::Task<void> ChannelScreen::finishRecording(bool send) {
  if (!recording_) co_return;
  QPointer<ChannelScreen> self(this);
  recordTicker_.stop();
  // Taken now, since the counter belongs to the screen and starts again from zero with the next
  // recording.
  const int seconds = recordElapsed_;
  recording_ = false;
  watch_->scheduleRebuild();
  const std::shared_ptr<VoiceRecorder> rec = recorder();
  if (!send) {
    auto cancelling = rec->cancel();
    co_await std::move(cancelling);
    co_return;
  }
  std::optional<QString> path;
  try {
    auto stopping = rec->stop();
    path = co_await std::move(stopping);
  } catch (...) {
    path.reset();
  }
  if (!self) co_return;
  // A stop that threw and a stop without a file both arrive here as an empty path.
  if (!path) {
    CrashReporting::note(QStringLiteral("chat voice stop"), QStringLiteral("stop returned null"));
    AppFeedback::error(this, uiTexts(this).chatSendFailed());
    co_return;
  }
  auto posting = postVoiceFile(*path, seconds);
  co_await std::move(posting);
}

QCoro::Task<void> ChannelScreen::cancelRecording() {
  if (!recording_) co_return;
  QPointer<ChannelScreen> self(this);
  // A note of 0 or 1 counted seconds is thrown away without asking. From 2 on the user confirms
  // first, and the recording runs on behind the question, so answering no simply continues it.
  if (recordElapsed_ >= 2) {
    const AppLocalizations& t = uiTexts(this);
    auto asking = showSheetConfirm(this, {.title = t.chatDiscardVoiceTitle(), .message = t.chatDiscardVoiceBody(),
                                          .confirmLabel = t.stockDiscard(), .danger = true});
    const bool discard = co_await std::move(asking);
    if (!discard || !self) co_return;
  }
  auto finishing = finishRecording(false);
  co_await std::move(finishing);
}

// Reads the whole note into memory and deletes the file before posting, so from then on the bytes
// handed to post are what carries the note.
QCoro::Task<void> ChannelScreen::postVoiceFile(QString path, int seconds) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    CrashReporting::note(QStringLiteral("chat voice read"), file.errorString());
    AppFeedback::error(this, uiTexts(this).chatSendFailed());
    co_return;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  QFile::remove(path);
  // The length comes from the counted ticks, not from the audio: 75 ticks give 75000 ms. The cast
  // comes before the multiplication, so the product is worked out in 64 bits.
  post({}, MessageKind::voice, {{QStringLiteral("duration_ms"), qint64(seconds) * 1000}}, bytes,
       voiceRecordingName(QDateTime::currentMSecsSinceEpoch()), QStringLiteral("audio/mp4"));
}

}  // namespace app
