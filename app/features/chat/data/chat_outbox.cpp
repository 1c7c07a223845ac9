/*
 * Queues chat messages from the moment they are written until the server has stored them, and
 * keeps them in a journal on the device so that a restart does not lose them. An entry is listed
 * and journaled first, then delivered by a coroutine that uploads its media, sends it, tells the
 * listeners and takes it off the list. A failure leaves it listed as failed, for the member to
 * retry or for a resend pass when the signal or the app comes back. The coroutines share one state
 * object and a build number, which they compare after waiting to see whether the queue is still
 * theirs.
 */
#include "app/features/chat/data/chat_outbox.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/json_row.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/app_resumed.h"
#include "app/core/media/leftovers.h"
#include "app/core/media/media_upload.h"
#include "app/core/media/micro_preview.h"
#include "app/core/media/video_processing.h"
#include "app/core/net/network_health.h"
#include "app/core/net/offline.h"
#include "app/core/platform/share_in/share_suggestions.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/features/chat/data/share_face.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/microtask.h"
#include "platform/prefs/journal.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <map>

namespace app {

namespace {

// The two kinds of journal record: a put holds one whole message, a gone holds a list of ids that
// have left the queue. Restoring replays them in order, so these words must stay the same for
// journals already on devices.
const QString kPut = QStringLiteral("put");
const QString kGone = QStringLiteral("gone");

// None is written as a JSON null, so an absent text stays distinct from an empty one.
QJsonValue optionalText(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

// Ids become file names beside the journal, so one with a slash or a dot, such as "../x", must not
// pass, nor an empty one or one over 80 characters. Writing, reading and removing files all depend
// on this check.
bool plainId(const QString& id) {
  static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z0-9_-]{1,80}$"));
  return kPlain.match(id).hasMatch();
}

}  // namespace

// Changes a copy and leaves the original as it was; the copy takes effect once replace puts it
// into the list.
OutgoingMessage OutgoingMessage::with(bool isOffline, bool waits, OutgoingStatus next, int tries) const {
  OutgoingMessage m = *this;
  m.offline = isOffline;
  m.waitsForNetwork = waits;
  m.status = next;
  m.attempts = tries;
  return m;
}

// Holds everything but the raw bytes, which lie in files of their own. The has_ flags record which
// of those files belong to the message, so that restoring can tell a message without an attachment
// from one whose file is missing. Status and network flags are left out because restoring sets
// them afresh.
QJsonObject OutgoingMessage::toJson() const {
  QJsonArray mentionList;
  for (const QString& m : mentions) mentionList.append(m);
  return {{QStringLiteral("id"), id},
          {QStringLiteral("chat_id"), chatId},
          {QStringLiteral("org_id"), orgId},
          {QStringLiteral("sender_id"), senderId},
          {QStringLiteral("body"), body},
          {QStringLiteral("kind"), wireOf(kind)},
          {QStringLiteral("payload"), payload},
          {QStringLiteral("created_at"), createdAt.toString()},
          {QStringLiteral("attempts"), attempts},
          {QStringLiteral("mentions"), mentionList},
          {QStringLiteral("has_bytes"), bytes.has_value()},
          {QStringLiteral("video_path"), optionalText(videoPath)},
          {QStringLiteral("has_video_poster"), poster.has_value()},
          {QStringLiteral("picked"), picked ? QJsonValue(QJsonObject{{QStringLiteral("name"), picked->name},
                                                                    {QStringLiteral("mime_type"), optionalText(picked->mimeType)},
                                                                    {QStringLiteral("source"), toWire(picked->source)},
                                                                    {QStringLiteral("is_video"), picked->isVideo},
                                                                    {QStringLiteral("has_poster"), picked->posterBytes.has_value()}})
                                            : QJsonValue()},
          {QStringLiteral("file_name"), optionalText(fileName)},
          {QStringLiteral("mime_type"), optionalText(mimeType)},
          {QStringLiteral("reply_to"), optionalText(replyTo)}};
}

// Rebuilds what toJson wrote, without bytes or posters: restore reads those from their files.
// Body, kind and attempts have fallbacks.
OutgoingMessage OutgoingMessage::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "outgoing chat message");
  OutgoingMessage m;
  m.id = row.text(QStringLiteral("id"));
  m.chatId = row.text(QStringLiteral("chat_id"));
  m.orgId = row.text(QStringLiteral("org_id"));
  m.senderId = row.text(QStringLiteral("sender_id"));
  m.body = row.optText(QStringLiteral("body")).value_or(QString());
  m.kind = parseMessageKind(row.optText(QStringLiteral("kind")).value_or(QString()));
  m.payload = row.value(QStringLiteral("payload")).toObject();
  m.createdAt = row.instant(QStringLiteral("created_at"));
  m.attempts = row.wholeNumber(QStringLiteral("attempts"), 0);
  for (const QJsonValue& v : row.value(QStringLiteral("mentions")).toArray()) m.mentions << v.toString();
  m.fileName = row.optText(QStringLiteral("file_name"));
  m.mimeType = row.optText(QStringLiteral("mime_type"));
  m.replyTo = row.optText(QStringLiteral("reply_to"));
  m.videoPath = row.optText(QStringLiteral("video_path"));
  if (const QJsonValue picked = row.value(QStringLiteral("picked")); picked.isObject()) {
    const JsonRow p(picked.toObject(), "outgoing chat media");
    PickedPhoto photo;
    photo.name = p.text(QStringLiteral("name"));
    photo.mimeType = p.optText(QStringLiteral("mime_type"));
    // Any source other than "camera", a missing one included, counts as an upload.
    photo.source = p.optText(QStringLiteral("source")) == QLatin1String("camera") ? TaskAttachmentSource::camera
                                                                                 : TaskAttachmentSource::upload;
    photo.isVideo = p.flag(QStringLiteral("is_video"), false);
    m.picked = photo;  // its bytes come from the files beside the journal
  }
  return m;
}

// Owned jointly by the outbox and its running coroutines, so a delivery that outlives the outbox
// still has valid state to look at. The self pointer is null once the outbox is gone or its build
// disposed of, and must be checked after every wait.
struct ChatOutbox::Shared {
  // Raised by each build and each disposal. A coroutine started under build 3 sees 4 after a wait
  // and knows that the list is no longer the one it started with.
  quint64 build = 0;
  ChatOutbox* self = nullptr;
  // How to speak to the member about an entry: messenger, texts and recipient. They live in memory
  // only, so restored messages have none.
  QHash<QString, OutboxVoice> voices;
  QSet<QString> inFlight;
  // Uploads that succeeded for messages not yet stored. A retry after a failed send uses the entry
  // here instead of uploading again.
  QHash<QString, ChatUpload> uploads;
  // How many open views each chat has; a chat without any has no entry.
  QHash<QString, int> openChats;
  // Failed entries the member is being asked about, each with whoever asks.
  QHash<QString, QPointer<QObject>> held;
  std::map<int, std::function<void(const ChatMessage&)>> landed;
  int nextListener = 0;
  bool resending = false;
  // The member's journal and the folder of its files; none without a member or a store.
  std::unique_ptr<pobi::Journal> journal;
  // Set when a member's journal is opened; the file helpers below build their paths from it, so
  // they are called only where a journal exists.
  QString folder;
  // Records in the journal, not messages: two puts and a gone for one of them make 3 records for 1
  // live message. The gap between the two decides when the journal is rewritten.
  qsizetype records = 0;

  [[nodiscard]] bool current(quint64 b) const { return self && build == b; }
  // The asker is watched through a QPointer, so a hold lapses by itself when the asking object is
  // destroyed without calling release.
  [[nodiscard]] bool isHeld(const QString& id) const {
    const auto it = held.constFind(id);
    return it != held.cend() && !it->isNull();
  }
  // A failed entry an automatic resend may take.
  [[nodiscard]] bool resendable(const OutgoingMessage& m) const {
    return m.status == OutgoingStatus::failed && m.waitsForNetwork && m.attempts < ChatOutbox::kMaxAutoAttempts &&
           !isHeld(m.id);
  }
  [[nodiscard]] QList<OutgoingMessage> list() const { return self ? self->state() : QList<OutgoingMessage>{}; }
  [[nodiscard]] std::optional<OutgoingMessage> find(const QString& id) const {
    for (const OutgoingMessage& m : list())
      if (m.id == id) return m;
    return std::nullopt;
  }
  // Needs a live self: callers get here after find returned an entry, which it cannot do without
  // one. An id no longer listed changes no entry.
  void replace(const OutgoingMessage& entry) {
    QList<OutgoingMessage> next = list();
    for (OutgoingMessage& m : next)
      if (m.id == entry.id) m = entry;
    self->setState(std::move(next));
  }

  [[nodiscard]] QString bytesFile(const QString& id) const { return folder + QLatin1Char('/') + id + QStringLiteral(".bin"); }
  [[nodiscard]] QString mediaFile(const QString& id) const { return folder + QLatin1Char('/') + id + QStringLiteral(".media"); }
  [[nodiscard]] QString posterFile(const QString& id) const { return folder + QLatin1Char('/') + id + QStringLiteral(".poster"); }
  [[nodiscard]] QString videoPosterFile(const QString& id) const {
    return folder + QLatin1Char('/') + id + QStringLiteral(".vposter");
  }

  // QSaveFile writes to a temporary file and puts it in place on commit. A short write or a failed
  // commit answers false and leaves a previous file of that name untouched.
  [[nodiscard]] static bool writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
  }
  // None means the file could not be opened; an empty file gives an empty array, which restore
  // accepts as bytes.
  [[nodiscard]] static std::optional<QByteArray> readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  }

  // Onto the device: the files first, then the record that needs them.
  void keep(const OutgoingMessage& entry) {
    // Without a journal, or with an id unfit for a file name, the message is still sent but lives
    // in memory only.
    if (!journal || !plainId(entry.id)) return;
    if (entry.bytes || entry.picked || entry.poster) QDir().mkpath(folder);
    // The chain stops at the first file that fails, and then no record is written. A put in the
    // journal therefore means that its files were written before it.
    const bool kept = (!entry.bytes || writeWhole(bytesFile(entry.id), *entry.bytes)) &&
                      (!entry.poster || writeWhole(videoPosterFile(entry.id), *entry.poster)) &&
                      (!entry.picked || writeWhole(mediaFile(entry.id), entry.picked->bytes)) &&
                      (!entry.picked || !entry.picked->posterBytes ||
                       writeWhole(posterFile(entry.id), *entry.picked->posterBytes));
    if (!kept) {
      qWarning() << "chat outbox: the files of a message could not be kept";
      return;
    }
    const QJsonObject record{{kPut, entry.toJson()}};
    journal->append(QJsonDocument(record).toJson(QJsonDocument::Compact));
    ++records;
  }

  // Appends the gone record before removing the files. Were the app to stop in between, the
  // message would stay gone and only files would be left over; in the other order the journal
  // would still list a message whose files are missing.
  void forget(const QStringList& ids) {
    if (!journal || ids.isEmpty()) return;
    const QJsonObject record{{kGone, QJsonArray::fromStringList(ids)}};
    journal->append(QJsonDocument(record).toJson(QJsonDocument::Compact));
    ++records;
    for (const QString& id : ids)
      if (plainId(id)) {
        QFile::remove(bytesFile(id));
        QFile::remove(mediaFile(id));
        QFile::remove(posterFile(id));
        QFile::remove(videoPosterFile(id));
      }
    const QList<OutgoingMessage> live = list();
    // The journal only grows by appending, so once its records outweigh the live messages it is
    // rewritten as one put for each of them. The ids just forgotten are filtered out even if the
    // list still shows them.
    if (pobi::journals::spent(records, live.size())) {
      QList<QByteArray> snapshot;
      for (const OutgoingMessage& m : live)
        if (!ids.contains(m.id)) snapshot << QJsonDocument(QJsonObject{{kPut, m.toJson()}}).toJson(QJsonDocument::Compact);
      records = snapshot.size();
      // The closure takes its own copy of the snapshot, so later changes to the list do not reach
      // the rewrite. Each record is framed here by hand, since the rewrite supplies the whole file
      // content.
      journal->rewrite([snapshot]() -> QByteArray {
        QByteArray whole;
        for (const QByteArray& r : snapshot) whole += pobi::Journal::frame(r);
        return whole;
      });
    }
  }

  // What the journal holds: messages that had not landed when the app last ran. They wait for a
  // signal now, with a fresh count of tries.
  [[nodiscard]] QList<OutgoingMessage> restore() {
    QList<OutgoingMessage> out;
    if (!journal) return out;
    // Counts the raw records, dead ones included, so that the journal's age carries over from the
    // last run.
    records = journal->records().size();
    for (const QByteArray& raw : journal->records()) {
      const QJsonObject record = QJsonDocument::fromJson(raw).object();
      if (record.value(kPut).isObject()) {
        try {
          OutgoingMessage m = OutgoingMessage::fromJson(record.value(kPut).toObject());
          // A later put of the same id replaces the earlier one and moves the message to the end.
          // With put a, put b, gone a, the result is b alone.
          out.removeIf([&](const OutgoingMessage& o) { return o.id == m.id; });
          const QJsonObject put = record.value(kPut).toObject();
          if (put.value(QStringLiteral("has_bytes")).toBool()) {
            m.bytes = plainId(m.id) ? readWhole(bytesFile(m.id)) : std::nullopt;
            // A message whose file is missing or unreadable is left out whole, rather than sent
            // without its attachment. The same holds for posters and picked media below.
            if (!m.bytes) continue;
          }
          if (put.value(QStringLiteral("has_video_poster")).toBool()) {
            m.poster = plainId(m.id) ? readWhole(videoPosterFile(m.id)) : std::nullopt;
            if (!m.poster) continue;
          }
          if (m.picked) {
            const std::optional<QByteArray> media = plainId(m.id) ? readWhole(mediaFile(m.id)) : std::nullopt;
            if (!media) continue;
            m.picked->bytes = *media;
            if (put.value(QStringLiteral("picked")).toObject().value(QStringLiteral("has_poster")).toBool()) {
              m.picked->posterBytes = readWhole(posterFile(m.id));
              if (!m.picked->posterBytes) continue;
            }
          }
          // These values make the message resendable: failed, waiting for the network and with no
          // tries counted. A message that had used up its automatic tries before the restart gets
          // them back.
          out << m.with(true, true, OutgoingStatus::failed, 0);
        } catch (const std::exception& e) {
          // One bad record costs only its own message; the replay goes on with the next.
          qWarning() << "chat outbox: an unreadable message skipped:" << e.what();
        }
      } else if (record.value(kGone).isArray()) {
        const QJsonArray gone = record.value(kGone).toArray();
        out.removeIf([&](const OutgoingMessage& o) { return gone.contains(QJsonValue(o.id)); });
      }
    }
    return out;
  }
};

namespace {

using Shared = ChatOutbox::Shared;


// The type of a stored exception can be seen only by throwing it again. The pointer must hold an
// exception, as rethrowing a null one is undefined.
template <class E>
bool isVideoRefusal(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The most specific cause is told first: video refusals, then a chat where only admins may post.
// After those, an open conversation gets only a haptic, and the remaining cases name the chat
// because the member is elsewhere. There, a first network failure at 0 attempts says the message
// is waiting, later ones only give a haptic, and reaching the limit of automatic tries says it was
// not sent.
void tellFailure(Shared& d, const OutgoingMessage& entry, std::exception_ptr failure, bool network) {
  const auto voice = d.voices.value(entry.id);
  const bool adminsOnly = isAdminsOnlyRefusal(failure);
  // A plain "not allowed" means the chat is no longer mine (I was taken out of it): the chat list
  // learns it, and an open conversation on it closes.
  const bool notMine = !adminsOnly && isRefusalCode(failure, "42501");
  if (adminsOnly && d.self) d.self->ref().invalidate(channelInfoProvider(entry.chatId));
  if (notMine && d.self) d.self->ref().invalidate(channelSummariesProvider);
  // Restored messages reach this point without a voice, so there are no texts to show.
  if (!voice.messenger || !voice.texts) {
    AppHaptics::failure();
    return;
  }
  const AppLocalizations& t = *voice.texts;
  if (isVideoRefusal<VideoTooBigException>(failure)) {
    AppFeedback::withMessenger(voice.messenger, t.attachVideoTooBig(kVideoMaxMegabytes), FeedbackKind::error);
  } else if (isVideoRefusal<VideoProcessingException>(failure)) {
    AppFeedback::withMessenger(voice.messenger, t.attachVideoFailed(), FeedbackKind::error);
  } else if (adminsOnly) {
    AppFeedback::withMessenger(voice.messenger, t.chatMembersCannotPost(), FeedbackKind::error);
  } else if (d.openChats.value(entry.chatId) > 0) {
    AppHaptics::failure();
  } else if (notMine || !network || entry.attempts >= ChatOutbox::kMaxAutoAttempts) {
    const QString text = voice.recipientName ? t.chatUnsentElsewhere(*voice.recipientName) : t.chatUnsentElsewherePlain();
    AppFeedback::withMessenger(voice.messenger, text, FeedbackKind::error);
  } else if (entry.attempts >= 1) {
    AppHaptics::failure();
  } else {
    const QString text =
        voice.recipientName ? t.chatWaitingElsewhere(*voice.recipientName) : t.chatWaitingElsewherePlain();
    AppFeedback::withMessenger(voice.messenger, text, FeedbackKind::info);
  }
}

// Looks the entry up again because the list may have changed while it was being sent; one dropped
// or retired meanwhile is passed over in silence. Only a network failure sets the waiting flag, so
// a refusal is not resent automatically. Crash reports get what is neither network nor refusal.
void markFailed(Shared& d, const OutgoingMessage& sent, std::exception_ptr failure) {
  const auto entry = d.find(sent.id);
  if (!entry) return;
  const bool offline = looksOffline(failure);
  const bool network = offline || classifyNetworkFailure(failure) != NetworkState::online;
  const OutgoingMessage failed = entry->with(offline, network, OutgoingStatus::failed, entry->attempts);
  d.replace(failed);
  const bool refusal = isAdminsOnlyRefusal(failure) || isRefusalCode(failure, "42501") ||
                       isVideoRefusal<VideoTooBigException>(failure) ||
                       isVideoRefusal<VideoProcessingException>(failure);
  if (!network && !refusal) CrashReporting::report(QStringLiteral("chat send"), failure);
  tellFailure(d, failed, failure, network);
}

// A failed entry goes back to pending; answers whether it did.
bool again(Shared& d, const QString& id, bool countAttempt) {
  const auto entry = d.find(id);
  if (!entry || entry->status != OutgoingStatus::failed) return false;
  // Clears both network flags and, for automatic tries, moves the count from 0 to 1, say. The
  // member's own retry leaves the count alone.
  d.replace(entry->with(false, false, OutgoingStatus::pending, entry->attempts + (countAttempt ? 1 : 0)));
  return true;
}

// A chat the member just wrote to is offered among the phone's share suggestions, when it is in the
// chat list as it stands.
void suggestChat(Shared& d, const QString& chatId, const OutboxVoice& voice) {
  if (!voice.texts || !d.self) return;
  pobi::Ref& ref = d.self->ref();
  const std::shared_ptr<ShareSuggestions> suggestions = ref.read(shareSuggestionsProvider);
  if (!suggestions->offers()) return;
  const auto& rows = ref.read(channelSummariesProvider);
  // Nothing is loaded for a suggestion's sake: without a chat list at hand there is none, and
  // without profiles the face is made from an empty set.
  if (!rows.hasValue()) return;
  for (const ChannelSummary& row : rows.value()) {
    if (row.channelId != chatId) continue;
    const auto& people = ref.read(orgProfilesProvider);
    suggestions->sent(shareFaceOf(row, *voice.texts, people.hasValue() ? people.value() : ProfilesById()));
    return;
  }
}

// A preview that cannot be made leaves the message without one.
QCoro::Task<std::optional<QString>> settledPreview(QCoro::Task<std::optional<QString>> running) {
  // Swallowing the failure here lets deliver wait for the preview from its error paths without a
  // second exception to handle.
  try {
    co_return co_await std::move(running);
  } catch (const std::exception& e) {
    qDebug() << "chat outbox: no preview:" << e.what();
    co_return std::nullopt;
  }
}

// Takes one pending message through upload and send to the end, or marks it failed. Failures of
// the upload or send are not thrown to the caller, so passes over several messages can go on and
// read the outcome from the list.
QCoro::Task<void> deliver(std::shared_ptr<Shared> d, quint64 build, QString id) {
  if (!d->current(build)) co_return;
  const auto found = d->find(id);
  // A failed entry must go through again first, and one already under way is left to its running
  // delivery, so two calls for the same id do not both send it.
  if (!found || found->status == OutgoingStatus::failed || d->inFlight.contains(id)) co_return;
  // A copy, because the list can be replaced at each wait below.
  const OutgoingMessage entry = *found;
  d->inFlight.insert(id);
  const std::shared_ptr<const ChatRepository> repo = d->self->ref().read(chatRepositoryProvider);
  std::optional<ChatUpload> media;
  std::exception_ptr failure;
  ChatMessage stored;
  // The preview is made while the upload runs.
  std::optional<QCoro::Task<std::optional<QString>>> preview;
  // A video's poster frame is preferred, since the preview is a still picture; a photo without a
  // poster serves as its own source.
  const std::optional<QByteArray> previewSource =
      entry.picked ? std::optional<QByteArray>(entry.picked->posterBytes.value_or(entry.picked->bytes)) : entry.poster;
  if (entry.kind == MessageKind::media && previewSource) preview = settledPreview(microPreviewOf(*previewSource));
  try {
    if (d->uploads.contains(id)) {
      // The upload succeeded on an earlier try and only the send failed, so the media is not sent
      // again.
      media = d->uploads.value(id);
    } else if (entry.picked || entry.videoPath) {
      std::optional<PickedPhoto> picked = entry.picked;
      if (!picked) {
        const VideoProcessor processor;
        const ProcessedVideo video = co_await processor.process(*entry.videoPath);
        if (!d->current(build)) {
          if (preview) (void)co_await std::move(*preview);
          (void)Leftovers::discard(entry.videoPath);
          d->inFlight.remove(id);
          co_return;
        }
        QString name = entry.fileName.value_or(QStringLiteral("clip"));
        // Only the ending is tested, without regard to case: "Trip.MOV" becomes "Trip.MOV.mp4",
        // "A.MP4" stays, and a missing name becomes "clip.mp4".
        if (!name.toLower().endsWith(QStringLiteral(".mp4"))) name += QStringLiteral(".mp4");
        picked = PickedPhoto{.name = name,
                             .bytes = video.bytes,
                             .mimeType = video.mimeType,
                             .source = TaskAttachmentSource::upload,
                             .isVideo = true,
                             .posterBytes = video.posterBytes};
      }
      // One path per message, so an upload repeated after a restart finds its object.
      const QString resendPath = entry.orgId + QLatin1Char('/') + entry.chatId + QLatin1Char('/') +
                                 QString::number(entry.createdAt.epochMillis()) + QLatin1Char('-') +
                                 mediaObjectName(picked->name);
      const ChatUpload made = co_await repo->upload(entry.chatId, entry.orgId, *picked, resendPath);
      media = made;
      // Remembered before the send, so that a send that fails leaves the upload for the next try.
      d->uploads.insert(id, made);
    } else if (entry.bytes) {
      const ChatUpload made = co_await repo->uploadBytes(*entry.bytes, entry.chatId,
                                                         entry.fileName.value_or(QStringLiteral("file")),
                                                         entry.mimeType.value_or(QStringLiteral("application/octet-stream")),
                                                         entry.orgId);
      media = made;
      d->uploads.insert(id, made);
    }
    if (!d->current(build)) {
      if (preview) (void)co_await std::move(*preview);
      d->uploads.remove(id);
      d->inFlight.remove(id);
      (void)Leftovers::discard(entry.videoPath);
      if (media) co_await repo->removeUploaded(*media);
      co_return;
    }
    // The preview goes into a copy; the listed entry and its journal record keep the payload as it
    // was written.
    QJsonObject payload = entry.payload;
    if (preview) {
      const std::optional<QString> made = co_await std::move(*preview);
      // Emptied because the task has been consumed, so the wait after the try block does not await
      // it a second time.
      preview.reset();
      if (made) payload.insert(QStringLiteral("mt"), *made);
    }
    const bool isVideo = entry.picked ? entry.picked->isVideo : entry.videoPath.has_value();
    stored = co_await repo->send(media, entry.body, entry.chatId, entry.id, isVideo, entry.kind, payload,
                                 entry.mentions, entry.replyTo);
  } catch (...) {
    // Kept for later because C++ allows no co_await inside a catch handler, and the preview must
    // still be waited for.
    failure = std::current_exception();
  }
  // A preview still running when the upload failed is waited for, never left behind.
  if (preview) (void)co_await std::move(*preview);
  // Comes before the failure is marked: marking changes the state, and a retry started from there
  // would be turned away while the id still counted as in flight.
  d->inFlight.remove(id);
  if (failure) {
    if (d->current(build)) markFailed(*d, entry, failure);
    co_return;
  }
  d->uploads.remove(id);
  (void)Leftovers::discard(entry.videoPath);
  // The stored message may point to another object than this upload, which then belongs to no
  // message and is removed.
  if (media && stored.attachmentPath != media->path) {
    const ChatUpload spare = *media;
    (void)repo->removeUploaded(spare);  // not waited for; its failure is ignored
  }
  if (!d->current(build)) co_return;
  // Takes the voice out of the map, as the entry needs no more failure messages, and keeps it for
  // the share suggestion below.
  const OutboxVoice voice = d->voices.take(id);
  // Iterates over a copy, so a listener may add or remove listeners while being called. One
  // removed during the round is still called in it.
  const auto listeners = d->landed;
  // Listeners get the stored message while the pending entry is still listed, so a view can take
  // up the one before the other disappears.
  for (const auto& [key, listener] : listeners) listener(stored);
  QList<OutgoingMessage> rest = d->list();
  rest.removeIf([&](const OutgoingMessage& m) { return m.id == id; });
  d->self->setState(rest);
  d->forget({id});
  // The message has landed by now, so a failure in this follow-up is reported and does not turn it
  // back into a failed one.
  try {
    if (d->openChats.value(entry.chatId) > 0)
      AppHaptics::commit();
    else
      repo->rememberArrival(stored.toJson());
    suggestChat(*d, entry.chatId, voice);
    d->self->ref().invalidate(channelSummariesProvider);
  } catch (const std::exception& e) {
    CrashReporting::report(QStringLiteral("chat sent bookkeeping"), e);
  }
}

// The chat's earlier messages that wait for a signal go first, in order, then the new one.
QCoro::Task<void> catchUpThen(std::shared_ptr<Shared> d, quint64 build, QStringList earlier, QString id) {
  // The ids were gathered before the first wait, so each is checked afresh: a held one is skipped,
  // and again refuses one that has been dropped or is already pending. Unlike a resend pass, a
  // failure here does not stop the run, and the new message is tried in any case.
  for (const QString& e : earlier) {
    if (!d->current(build)) co_return;
    if (d->isHeld(e)) continue;
    if (again(*d, e, true)) co_await deliver(d, build, e);
  }
  co_await deliver(d, build, id);
}

// Each message is finished, stored or failed, before the next starts.
QCoro::Task<void> inOrder(std::shared_ptr<Shared> d, quint64 build, QStringList ids) {
  for (const QString& id : ids) co_await deliver(d, build, id);
}

// Resends what waits, in list order, one pass at a time. The pass ends at the first message that
// fails again: with a, b and c waiting and b failing, a is gone, b has one more attempt counted,
// and c keeps its count for the next signal.
QCoro::Task<void> resendPass(std::shared_ptr<Shared> d, quint64 build) {
  if (d->resending || !d->current(build)) co_return;
  d->resending = true;
  // Lowers the flag on every way out, exceptions included; left raised, it would block further
  // passes until the next build.
  struct Clear {
    Shared* d;
    ~Clear() { d->resending = false; }
  } clear{d.get()};
  QStringList ids;
  for (const OutgoingMessage& m : d->list())
    if (d->resendable(m)) ids << m.id;
  for (const QString& id : ids) {
    if (!d->current(build)) co_return;
    // Asked again for each entry, since the member may have been asked about it, or have retried
    // it, while earlier ones were being sent.
    if (d->isHeld(id) || !again(*d, id, true)) continue;
    co_await deliver(d, build, id);
    if (!d->current(build)) co_return;
    // An entry no longer found has landed or been dropped, and the pass goes on.
    const auto after = d->find(id);
    if (after && after->status == OutgoingStatus::failed) co_return;  // still no signal
  }
}

}  // namespace

ChatOutbox::ChatOutbox() : d_(std::make_shared<Shared>()) {}

// Running coroutines hold the shared state, so it may live on; with self null they find the build
// no longer current.
ChatOutbox::~ChatOutbox() {
  if (d_->self == this) d_->self = nullptr;
}

// Runs again when the preferences or the owner change. It starts a new build number, empties what
// belonged to the former one, connects the resend signals and returns the messages restored from
// this member's journal.
QList<OutgoingMessage> ChatOutbox::build() {
  pobi::Ref& r = ref();
  const quint64 build = ++d_->build;
  d_->self = this;
  d_->voices.clear();
  d_->inFlight.clear();
  d_->uploads.clear();
  d_->held.clear();
  d_->resending = false;
  d_->journal.reset();
  d_->records = 0;

  const std::shared_ptr<Shared> d = d_;
  NetworkStateValue* health = &NetworkHealth::instance().state;
  const QMetaObject::Connection connection =
      QObject::connect(health, &NetworkStateValue::changed, health, [d, build](NetworkState state) {
        if (state == NetworkState::online && d->current(build)) resendPass(d, build);
      });
  r.listen(appResumedProvider, [d, build] {
    if (d->current(build)) resendPass(d, build);
  });
  // The health object is shared across the app, so the connection must be cut by hand or its
  // closure would keep the state alive and go on being called.
  r.onDispose([d, build, connection] {
    QObject::disconnect(connection);
    // When a newer build has already taken over, its number and self must not be disturbed.
    if (d->build != build) return;
    ++d->build;  // deliveries under way are no longer this queue's
    d->self = nullptr;
    d->landed.clear();
  });

  pobi::Prefs* prefs = r.watch(optionalPreferencesProvider);
  const std::optional<HkOwner> owner = r.watch(hkOwnerProvider);
  // Without a store or an owner the queue starts empty and has no journal, so keeping and
  // forgetting do nothing. The signals are connected above this return, with their disposal, so
  // both cases clean up alike.
  if (!prefs || !owner) return {};
  d_->folder = pobi::journals::folderOf(*prefs, QStringLiteral("chat_outbox"));
  // User and organisation both go into the key, so each pair has its own journal and one member's
  // messages do not appear in another's queue.
  const QString key = QStringLiteral("chat_outbox.") + owner->userId + QLatin1Char('.') + owner->orgId;
  d_->journal = std::make_unique<pobi::Journal>(d_->folder + QLatin1Char('/') + pobi::journals::fileOf(key));
  QList<OutgoingMessage> restored = d_->restore();
  if (!restored.isEmpty()) {
    std::weak_ptr<Shared> weak = d_;
    // Put off until build has returned, because the restored list is not yet the state here and a
    // pass would find nothing to send. The weak pointer keeps the waiting task from holding the
    // state alive.
    pobi::microtask([weak, build] {
      if (const auto shared = weak.lock(); shared && shared->current(build)) resendPass(shared, build);
    });
  }
  return restored;
}

// Lists and journals the entry before starting delivery: deliver looks it up in the list and runs
// at once up to its first wait. If a and b of the same chat wait for a signal and c is sent, the
// order is a, b, c; messages refused or held are not taken along.
void ChatOutbox::send(OutgoingMessage entry, OutboxVoice voice) {
  QStringList earlier;
  for (const OutgoingMessage& m : state())
    if (m.chatId == entry.chatId && d_->resendable(m)) earlier << m.id;
  const QString id = entry.id;
  d_->voices.insert(id, voice);
  QList<OutgoingMessage> next = state();
  next << entry;
  setState(std::move(next));
  d_->keep(entry);
  if (earlier.isEmpty())
    deliver(d_, d_->build, id);
  else
    catchUpThen(d_, d_->build, earlier, id);
}

// All entries are listed and journaled before the first one goes, so the later ones survive a stop
// in the middle. Earlier waiting messages of the chat are not pulled along, as send does.
void ChatOutbox::sendInOrder(QList<OutgoingMessage> entries, OutboxVoice voice) {
  QStringList ids;
  for (const OutgoingMessage& e : entries) {
    d_->voices.insert(e.id, voice);
    QList<OutgoingMessage> next = state();
    next << e;
    setState(std::move(next));
    d_->keep(e);
    ids << e.id;
  }
  inOrder(d_, d_->build, ids);
}

// The member's own wish, so it also takes an entry that was refused, is held or has used up its
// automatic tries. It only has to be failed.
void ChatOutbox::retry(const QString& id) {
  if (again(*d_, id, false)) deliver(d_, d_->build, id);
}

// Only a failed entry can be dropped; a pending one may already be on its way, and the answer is
// then false. An upload left from a try whose send failed is removed too, as no message will use
// it.
bool ChatOutbox::drop(const QString& id) {
  const auto entry = d_->find(id);
  if (!entry || entry->status != OutgoingStatus::failed) return false;
  d_->voices.remove(id);
  QList<OutgoingMessage> rest = state();
  rest.removeIf([&](const OutgoingMessage& m) { return m.id == id; });
  setState(std::move(rest));
  d_->forget({id});
  (void)Leftovers::discard(entry->videoPath);
  if (d_->uploads.contains(id)) {
    const ChatUpload media = d_->uploads.take(id);
    (void)ref().read(chatRepositoryProvider)->removeUploaded(media);
  }
  return true;
}

// While held, an entry is passed over by automatic resends. A second hold on the same id replaces
// the first asker.
void ChatOutbox::hold(const QString& id, QObject* asker) { d_->held.insert(id, QPointer<QObject>(asker)); }

void ChatOutbox::release(const QString& id) {
  // Without a hold to lift there was nothing to let pass, so no resend is started.
  if (!d_->held.remove(id)) return;
  // A signal that came while the member was asked was let pass for this entry: it goes now.
  const auto entry = d_->find(id);
  if (entry && d_->resendable(*entry) && NetworkHealth::instance().state.value() == NetworkState::online)
    resendPass(d_, d_->build);
}

// Takes out entries whatever their status and, unlike drop, leaves uploaded media and video files
// alone. A delivery still under way runs on, and if it fails it finds no entry to mark.
void ChatOutbox::retire(const QStringList& ids) {
  const QList<OutgoingMessage> all = state();
  // Avoids a state change and a journal record when none of the ids is queued.
  if (std::none_of(all.begin(), all.end(), [&](const OutgoingMessage& m) { return ids.contains(m.id); })) return;
  for (const QString& id : ids) d_->voices.remove(id);
  QList<OutgoingMessage> rest = all;
  rest.removeIf([&](const OutgoingMessage& m) { return ids.contains(m.id); });
  setState(std::move(rest));
  d_->forget(ids);
}

// Counts views rather than setting a flag, so a chat open twice stays open when one of them
// leaves. Each call needs its leave.
int ChatOutbox::attend(const QString& chatId) { return ++d_->openChats[chatId]; }

void ChatOutbox::leave(const QString& chatId) {
  const int n = d_->openChats.value(chatId);
  // The last view removes the entry, and a leave too many cannot bring the count below zero: 2
  // becomes 1, 1 and 0 both become none.
  if (n <= 1)
    d_->openChats.remove(chatId);
  else
    d_->openChats[chatId] = n - 1;
}

// Does not ask whether there is a signal; it returns at once if a pass is already running.
QCoro::Task<void> ChatOutbox::resendWaiting() { return resendPass(d_, d_->build); }

int ChatOutbox::onLanded(std::function<void(const ChatMessage&)> listener) {
  // Numbers start at 1 and are not used again after a rebuild. Disposal clears the listeners, so a
  // later stopListening with an old number finds nothing and touches no newer listener.
  const int id = ++d_->nextListener;
  d_->landed.emplace(id, std::move(listener));
  return id;
}

void ChatOutbox::stopListening(int listenerId) { d_->landed.erase(listenerId); }

QCoro::Task<bool> ChatOutbox::onDisk() {
  // With no journal there is nothing to wait for, so the answer is yes at once.
  if (!d_->journal) co_return true;
  co_return co_await d_->journal->onDisk();
}

namespace {

// The session reset empties the queue in memory; the member's journal stays for their next session.
const bool kChatOutboxReset = OrgScopedCaches::instance().add(
    OrgCacheStep::chatPinsAndOutbox, QStringLiteral("chat outbox"),
    [](pobi::ProviderContainer& c) { c.invalidate(chatOutboxProvider); });

}  // namespace

}  // namespace app
