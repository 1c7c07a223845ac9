// The conversation's attach button: the attachment grid, then the picker or sheet of the choice.
#include "app/features/chat/ui/conversation/channel_screen.h"

#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/timeclock/data/location_service.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/platform/file_pick.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/chat/data/chat_outbox.h"
#include "app/features/chat/logic/contact_picker.h"
#include "app/features/chat/logic/emoji_rules.h"
#include "app/features/chat/logic/media_to_send.h"
#include "app/features/chat/ui/conversation/attachment_grid_sheet.h"
#include "app/features/chat/ui/conversation/chat_composer.h"
#include "app/features/chat/ui/conversation/emoji_sheet.h"
#include "app/features/chat/ui/conversation/poll_sheet.h"
#include "app/features/chat/ui/group_avatar.h"
#include "app/features/chat/ui/media_send_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/channels/channels.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace app {

namespace attach_flow {

// The type of a stored exception can only be learnt by throwing it again, so it is rethrown and
// caught here. A PlatformFailure gives its code; anything else gives none, which pickFile() takes
// as a failure it does not handle. `error` must hold an exception, since rethrowing an empty
// pointer is undefined; pickFile() passes the one it is just handling.
std::optional<QString> pickFailureCode(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PlatformFailure& f) {
    return f.code;
  } catch (...) {
  }
  return std::nullopt;
}

// Tells a device without such a picker from a picker that failed. Both pickers' error paths ask
// this, so that a plain absence isn't sent to crash reporting.
bool isMissingPicker(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::MissingPlugin&) {
    return true;
  } catch (...) {
  }
  return false;
}

// Goes by the last suffix alone, in any case: "IMG.HEIC" gives "heic" and passes, "notes.mov.txt"
// gives "txt" and doesn't. A name without a suffix gives an empty string, which isn't in the list,
// so it is handled as a plain file.
bool isPictureOrClipName(const QString& name) {
  static const QStringList kinds{"jpg", "jpeg", "png", "gif", "webp", "heic", "heif", "mp4", "mov", "m4v", "webm"};
  return kinds.contains(QFileInfo(name).suffix().toLower());
}

// Asked only after isPictureOrClipName() has said yes, so these kinds must also stand in that
// list. A clip kind added here alone would still go to attachFile().
bool isClipName(const QString& name) {
  static const QStringList kinds{"mp4", "mov", "m4v", "webm"};
  return kinds.contains(QFileInfo(name).suffix().toLower());
}

}  // namespace attach_flow
using namespace attach_flow;

QCoro::Task<void> ChannelScreen::attach() {
  // The screen can be closed while a sheet is open, and `self` is then null. It is checked after
  // each wait that is followed by more work on the screen.
  QPointer<ChannelScreen> self(this);
  // Only a focus inside this screen is cleared; a field in another window keeps its own.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  auto asking = showAttachmentGrid(this, allAttachmentChoices());
  const std::optional<AttachmentChoice> choice = co_await std::move(asking);
  if (!self || !choice) co_return;
  if (*choice == AttachmentChoice::contact) {
    // The sheet leaves before the device's contact picker opens.
    auto waiting = pobi::Clock::instance().sleep(280);
    co_await std::move(waiting);
    if (!self) co_return;
  }
  // This lambda is a plain function that hands back the chosen method's task, not a coroutine
  // itself. Its captures by reference are therefore needed only during the call; a co_await inside
  // it would make them matter for longer.
  QCoro::Task<void> running = [&]() -> QCoro::Task<void> {
    switch (*choice) {
      case AttachmentChoice::gallery: return self->pickGallery();
      case AttachmentChoice::camera: return self->pickCamera();
      case AttachmentChoice::file: return self->pickFile();
      case AttachmentChoice::location: return self->shareLocation();
      case AttachmentChoice::contact: return self->shareContact();
      case AttachmentChoice::poll: return self->createPoll();
    }
    // Reached only for a value outside the listed choices; the lambda has to return a task on
    // every path.
    return self->createPoll();
  }();
  co_await std::move(running);
}

QCoro::Task<void> ChannelScreen::pickGallery() {
  QPointer<ChannelScreen> self(this);
  // With a hook set, its one photo goes straight to sendMedia(), and neither the library picker
  // nor the confirming sheet opens.
  if (pickMediaHook) {
    auto picking = pickMediaHook(this);
    std::optional<PickedPhoto> picked = co_await std::move(picking);
    if (self && picked) sendMedia(std::move(*picked));
    co_return;
  }
  // The picker hands over a function from texts to a message, so the wording is looked up when the
  // error is shown. The callback holds the guarded pointer, because it may be called after the
  // screen has gone.
  auto picking = pickLibraryPhotosMany(true, [self](const PickMessage& message) {
    if (self) AppFeedback::error(self, message(uiTexts(self)));
  });
  const QList<PickedPhoto> picked = co_await std::move(picking);
  if (!self || picked.isEmpty()) co_return;
  QList<MediaToSend> items;
  // The picked name serves as the item's key, and confirmAndSend() later writes that key into the
  // outgoing entry as its file name.
  for (const PickedPhoto& p : picked) items.append({.key = p.name, .photo = p});
  auto confirming = confirmAndSend(std::move(items));
  co_await std::move(confirming);
}

QCoro::Task<void> ChannelScreen::pickCamera() {
  QPointer<ChannelScreen> self(this);
  // Without a camera on this device the sheet says so and offers the files instead.
  auto taking = showAddPhotosSheet(this, {.allowVideo = true, .mode = AddPhotoMode::cameraOnly, .review = false});
  const QList<PickedPhoto> taken = co_await std::move(taking);
  if (!self || taken.isEmpty()) co_return;
  QList<MediaToSend> items;
  for (const PickedPhoto& p : taken) items.append({.key = p.name, .photo = p});
  auto confirming = confirmAndSend(std::move(items));
  co_await std::move(confirming);
}

// Picks one file and sends it down one of two roads: a photo or clip is accepted as media and
// confirmed in the send sheet, anything else goes to attachFile() as it is.
QCoro::Task<void> ChannelScreen::pickFile() {
  QPointer<ChannelScreen> self(this);
  std::optional<pobi::PickedFile> file;
  try {
    auto picking = chatFilePicker ? chatFilePicker() : pickOneFile(pobi::FilePicker::Kind::any);
    file = co_await std::move(picking);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const std::optional<QString> code = pickFailureCode(error);
    // A missing picker and a "multiple_request" failure end without a word to the member. This
    // check comes before the rethrow below, which would otherwise pass a missing picker on to the
    // caller as an error.
    if (isMissingPicker(error) || (code && *code == QLatin1String("multiple_request"))) co_return;
    // Without a platform code the error isn't one of the picker's own failures, so it goes on to
    // whoever awaits this task.
    if (!code) throw;
    CrashReporting::report(QStringLiteral("chat file pick"), error);
    if (self) AppFeedback::error(self, uiTexts(self).chatFileOpenFailed());
    co_return;
  }
  if (!self || !file) co_return;
  if (isPictureOrClipName(file->name)) {
    auto report = [self](const PickMessage& message) {
      if (self) AppFeedback::error(self, message(uiTexts(self)));
    };
    // An item that isn't accepted comes back as none and ends the pick here. The reason, if there
    // is one to tell, reaches the member through `report`.
    auto accepting = isClipName(file->name) ? acceptLibraryVideo(*file, report) : acceptLibraryStill(*file, report);
    std::optional<PickedPhoto> picked = co_await std::move(accepting);
    if (!self || !picked) co_return;
    auto confirming = confirmAndSend({MediaToSend{.key = picked->name, .photo = *picked}});
    co_await std::move(confirming);
    co_return;
  }
  // The picker hands the member's own file here, not a copy: it stays where it is.
  attachFile(file->path);
}

// Handles the dropped paths one after another. Plain files go to attachFile() as they are met,
// while photos and clips are gathered and confirmed together in a single sheet at the end. A file
// that can't be copied or accepted is skipped, and the others still go on.
QCoro::Task<void> ChannelScreen::dropFiles(QStringList paths) {
  QPointer<ChannelScreen> self(this);
  QList<MediaToSend> media;
  for (const QString& path : paths) {
    const QString name = QFileInfo(path).fileName();
    if (!isPictureOrClipName(name)) {
      attachFile(path);
      continue;
    }
    auto report = [self](const PickMessage& message) {
      if (self) AppFeedback::error(self, message(uiTexts(self)));
    };
    // The dropped file is the member's own: the photo road takes a copy, which it throws away.
    const std::optional<QString> folder = pobi::Device::instance().folders().temporary();
    // The time in milliseconds goes in front of the name, as in "drop_1700000000000_a.jpg".
    // QFile::copy never overwrites, so without it a leftover copy of an equally named file would
    // make the copy fail.
    const QString copy = folder ? QDir(*folder).filePath(QStringLiteral("drop_") +
                                                         QString::number(QDateTime::currentMSecsSinceEpoch()) +
                                                         QLatin1Char('_') + name)
                                : QString();
    // An empty path means that the device gave no temporary folder; it is treated like a failed
    // copy.
    if (copy.isEmpty() || !QFile::copy(path, copy)) {
      AppFeedback::error(this, uiTexts(this).chatFileOpenFailed());
      continue;
    }
    const pobi::PickedFile file{.name = name, .path = copy};
    auto accepting = isClipName(name) ? acceptLibraryVideo(file, report) : acceptLibraryStill(file, report);
    std::optional<PickedPhoto> picked = co_await std::move(accepting);
    if (!self) co_return;
    if (picked) media.append(MediaToSend{.key = picked->name, .photo = *picked});
  }
  if (media.isEmpty()) co_return;
  auto confirming = confirmAndSend(std::move(media));
  co_await std::move(confirming);
}

// The shared last step for gallery, camera, file and drop: shows the items in the send sheet,
// turns what the member confirmed into outgoing messages and hands them to the outbox in one go.
// Closing the sheet or confirming an empty list sends nothing.
QCoro::Task<void> ChannelScreen::confirmAndSend(QList<MediaToSend> items) {
  QPointer<ChannelScreen> self(this);
  const auto row = summaryNow();
  std::optional<QString> recipient;
  // The chat's face beside its name: the other member in a direct message, else the chat's picture.
  QWidget* face = nullptr;
  // Without a summary of the chat the sheet still opens, with neither a name nor a face.
  if (row) {
    const ProfilesById profiles = chatProfilesNow(*watch_);
    recipient = row->title(uiTexts(this), profiles);
    if (row->kind == ChannelKind::dm) {
      // The partner's profile may not be known yet; the avatar then has only the chat's title to
      // go by.
      const Profile* partner = row->otherUserId ? profiles.find(*row->otherUserId) : nullptr;
      face = new PersonAvatar({.fill = AppTheme::colors().ink,
                               .ink = AppTheme::colors().gold,
                               .profile = partner ? std::optional<Profile>(*partner) : std::nullopt,
                               .name = recipient,
                               .radius = 11});
    } else {
      face = new GroupAvatar({.kind = row->kind, .photoPath = row->photoPath, .radius = 11, .container = &c_});
    }
  }
  auto confirming = showMediaSendSheet(this, std::move(items), recipient, membersNow(), !isDmNow(), face);
  const std::optional<QList<MediaToSend>> confirmed = co_await std::move(confirming);
  if (!self || !confirmed || confirmed->isEmpty()) co_return;
  QList<OutgoingMessage> entries;
  // The confirmed list is used, not the one passed in, because the sheet returns its own items
  // with their captions.
  for (const MediaToSend& item : *confirmed) {
    // Only the first entry answers the reply target: building it clears the target.
    std::optional<OutgoingMessage> entry = enqueue(item.caption.trimmed(), MessageKind::media, item.sizePayload());
    // An item for which no message could be built is left out, and the rest are still sent.
    if (!entry) continue;
    entry->fileName = item.key;
    // An entry carries either the video's path or the picked photo, never both; the video path
    // decides when it is present.
    if (item.videoPath) entry->videoPath = item.videoPath;
    else entry->picked = item.photo;
    entries.append(*entry);
  }
  if (entries.isEmpty()) co_return;
  // Read again, since the chat's title may have changed while the sheet was open.
  const auto summary = summaryNow();
  OutboxVoice voice{.messenger = ToastHost::of(this),
                    .texts = AppLocalizations::current(),
                    .recipientName = summary ? std::optional(summary->title(uiTexts(this), chatProfilesNow(*watch_)))
                                             : std::nullopt};
  // All entries go over in a single call, in the order of the sheet, rather than one call for
  // each.
  c_.notifier(chatOutboxProvider).sendInOrder(entries, voice);
  list_->scrollToNewest();
}

// Runs in three steps that can each end the flow: the permission, the position, then the message.
// A thrown error or switched-off location service shows the failure message, while a refusal
// offers the settings.
QCoro::Task<void> ChannelScreen::shareLocation() {
  QPointer<ChannelScreen> self(this);
  const std::shared_ptr<LocationService> service = c_.read(locationServiceProvider);
  auto failed = [self] {
    if (self) AppFeedback::error(self, uiTexts(self).chatLocationFailed());
  };
  LocationPermissionResult permission = LocationPermissionResult::serviceOff;
  try {
    auto asking = service->ensureWhileInUse();
    permission = co_await std::move(asking);
  } catch (...) {
    failed();
    co_return;
  }
  if (!self) co_return;
  // Checked before the general refusal below, because the app's settings page is no answer to a
  // location service that is off.
  if (permission == LocationPermissionResult::serviceOff) {
    failed();
    co_return;
  }
  if (!locationAllowed(permission)) {
    const AppLocalizations& t = uiTexts(this);
    auto asking = showSheetConfirm(this, {.title = t.chatLocationDeniedTitle(), .message = t.chatLocationDeniedBody(),
                                          .confirmLabel = t.clockOpenSettings(), .cancelLabel = t.commonNotNow()});
    const bool open = co_await std::move(asking);
    // Needs no check of `self`: the service is held by this coroutine's own shared pointer, and
    // nothing of the screen is touched after the wait.
    if (open) (void)service->openAppSettings();
    co_return;
  }
  std::optional<PunchFix> fix;
  try {
    // The wait for a position is bounded, so the member isn't left without an answer. Whatever is
    // thrown here ends in the failure message.
    auto fixing = pobi::withTimeout(service->currentFix(), 15'000);
    fix = co_await std::move(fixing);
  } catch (...) {
    failed();
    co_return;
  }
  // A lookup that ends without a position, but also without an error, posts nothing and shows
  // nothing.
  if (!self || !fix) co_return;
  // The text stays empty and the place travels in the payload. The address key is present even
  // when no address was found, with null as its value.
  post({}, MessageKind::location,
       {{QStringLiteral("lat"), fix->latitude},
        {QStringLiteral("lng"), fix->longitude},
        {QStringLiteral("address"), fix->address ? QJsonValue(*fix->address) : QJsonValue(QJsonValue::Null)}});
}

QCoro::Task<void> ChannelScreen::shareMemberContact() {
  QPointer<ChannelScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const QString me = myId();
  // The member's own profile is left out. A profile without a name is listed under the general
  // "someone" text, which is used for the list only and is never sent.
  std::vector<GlassPerson> people;
  for (const Profile& p : chatProfilesNow(*watch_).values())
    if (p.id() != me) people.push_back({.id = p.id(), .name = p.name().value_or(t.commonSomeone()), .profile = p});
  auto picking = showGlassPersonPicker(this, t.chatAttachContact(), std::move(people), t.chatAttachContact());
  const std::optional<QString> picked = co_await std::move(picking);
  if (!self || !picked || picked->isEmpty()) co_return;
  // Looked up again after the sheet, as the profiles may have changed meanwhile. If the member is
  // no longer found or has no name, the id is still sent, with a null name.
  const Profile* member = chatProfilesNow(*watch_).find(*picked);
  post({}, MessageKind::contact,
       {{QStringLiteral("profile_id"), *picked},
        {QStringLiteral("name"), member && member->name() ? QJsonValue(*member->name()) : QJsonValue(QJsonValue::Null)}});
}

QCoro::Task<void> ChannelScreen::shareContact() {
  QPointer<ChannelScreen> self(this);
  std::optional<PhoneContact> contact;
  if (!pickContactHook) {
    // No address book on the desktop: the organisation's members are the contacts to share.
    auto sharing = shareMemberContact();
    co_await std::move(sharing);
    co_return;
  }
  try {
    auto picking = pickContactHook();
    contact = co_await std::move(picking);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // The member sees the message in both cases, but only a real failure is reported.
    if (!isMissingPicker(error)) CrashReporting::report(QStringLiteral("chat contact pick"), error);
    if (self) AppFeedback::error(self, uiTexts(self).commonSomethingWentWrong());
    co_return;
  }
  if (!self || !contact) co_return;
  // A contact without a phone number is refused here, before anything is posted.
  if (!contact->phone) {
    AppFeedback::error(this, uiTexts(this).chatContactNoPhone());
    co_return;
  }
  post({}, MessageKind::contact, contact->toPayload());
}

QCoro::Task<void> ChannelScreen::moreReactions(ChatMessage message) {
  // Keeps a second emoji sheet from opening over the first; the flag is set before the first wait,
  // so a quick second call already finds it.
  if (reactionSheetOpen_) co_return;
  reactionSheetOpen_ = true;
  QPointer<ChannelScreen> self(this);
  const QString recentKey = QStringLiteral("chat.recent_emojis");
  pobi::Prefs* prefs = nullptr;
  try {
    prefs = c_.read(sharedPreferencesProvider);
  } catch (...) {
    // No store on this device: no recent list.
  }
  const QStringList recent = prefs ? prefs->getStringList(recentKey).value_or(QStringList()) : QStringList();
  std::optional<QString> current;
  const QString me = myId();
  // Finds the member's own reaction, so that the sheet can be given it; it stays empty when there
  // is none.
  for (const ChatReaction& r : message.reactions)
    if (r.userId == me) current = r.emoji;
  auto asking = showEmojiSheet(this, current, recent);
  const std::optional<QString> picked = co_await std::move(asking);
  if (!self) co_return;
  // Cleared before the pick is looked at. After the check below, a sheet closed without a choice
  // would leave the flag set and block every later one.
  reactionSheetOpen_ = false;
  if (!picked) co_return;
  // Stored before the reaction is sent, so the emoji counts as recent whatever becomes of the
  // reaction.
  if (prefs) prefs->setStringList(recentKey, rememberRecentEmoji(recent, *picked));
  auto reacting = react(std::move(message), *picked);
  co_await std::move(reacting);
}

// A sheet closed without a draft posts nothing.
QCoro::Task<void> ChannelScreen::createPoll() {
  QPointer<ChannelScreen> self(this);
  auto asking = showPollSheet(this);
  const std::optional<PollDraft> draft = co_await std::move(asking);
  if (self && draft) post({}, MessageKind::poll, draft->toPayload());
}

}  // namespace app
