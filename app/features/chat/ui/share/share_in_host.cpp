/*
 * Takes what other apps share into this one, asks the member for chats and a confirmation, and
 * sends it through the chat outbox. Arrivals pass from take() into queue_, and drain() hands them
 * one by one to handle(), which asks, then to start(), which builds a job, and run(), which sends
 * it. settle() goes again on sign-in, profile changes and app resume, and picks up jobs that were
 * cut off or came from the share panel. The steps hold the host through a QPointer and look at it
 * again after a wait before touching it; flags on the host keep a second call from overlapping the
 * first.
 */
#include "app/features/chat/ui/share/share_in_host.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/share_key_provider.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/orgs/org_members.h"
#include "app/core/live/app_resumed.h"
#include "app/core/net/offline.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/orgs/switch_org.h"
#include "app/core/platform/share_in/share_suggestions.h"
#include "app/core/push/push_service.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/pickers/search_picker_sheet.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/chat/logic/chat_targets.h"
#include "app/features/chat/data/share_mirror.h"
#include "app/features/chat/logic/file_rules.h"
#include "app/features/chat/ui/group_avatar.h"
#include "app/features/chat/ui/media_send_sheet.h"
#include "app/features/chat/ui/open_chat.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace app {

namespace {

// Goes to the picker both as its limit and inside the words for too many chats; handle() does not
// count the picked chats again.
constexpr int kShareMaxChats = 5;
// Changes of the chat list and roster this close together give one mirror.
constexpr int kMirrorGapMs = 400;
constexpr auto kProfileWait = std::chrono::seconds(30);

// Goes by the last suffix of the name in lower case, so "Trip.MOV" is a clip and a name without a
// suffix is not. The answer decides which acceptance a file passes through in handle().
bool isClip(const QString& name) {
  static const QStringList kinds{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                 QStringLiteral("webm")};
  return kinds.contains(QFileInfo(name).suffix().toLower());
}

QByteArray readWhole(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("share file unreadable");
  return in.readAll();
}

// A size needs both sides. With one of them absent the payload stays empty instead of carrying
// half a size.
QJsonObject sizeOf(const ShareSendMessage& m) {
  if (!m.width || !m.height) return {};
  return {{QStringLiteral("w"), *m.width}, {QStringLiteral("h"), *m.height}};
}

// Only the newest job reaches the disk: each write replaces the file whole.
void saveJob(const std::optional<QString>& folder, const ShareSendJob& job) {
  // A share without a folder has nowhere to be resumed from, so its job lives in memory alone.
  if (!folder) return;
  try {
    // QSaveFile writes beside the target and swaps it in on commit, so a stop halfway leaves the
    // previous job.json whole for resumeLeftovers().
    QSaveFile file(*folder + QStringLiteral("/job.json"));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("share job unwritable");
    file.write(job.toJsonText().toUtf8());
    if (!file.commit()) throw std::runtime_error("share job unwritable");
  } catch (...) {
    // Reported but not passed on: the send works from the job in memory and goes on without the
    // saved copy.
    CrashReporting::report(QStringLiteral("share job save"), std::current_exception());
  }
}

// Rethrows the error to see its type. One that looks like being offline is left unreported;
// anything else, also something that is not a std::exception, is reported.
void reportUnlessOffline(const QString& what, std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& error) {
    if (looksOffline(error)) return;
  } catch (...) {
  }
  CrashReporting::report(what, e);
}

// Tells the platform that the share's folder is done with, without waiting for the answer. The
// folder goes in as a parameter, not a capture: the lambda object is gone after this statement,
// while the coroutine's own copy of a parameter lives across its wait.
void dropShare(const std::optional<QString>& folder) {
  if (!folder) return;
  [[maybe_unused]] auto dropping = [](QString f) -> QCoro::Task<void> {
    try {
      co_await ShareInPlatform::instance().done(f);
    } catch (...) {
      CrashReporting::report(QStringLiteral("share done"), std::current_exception());
    }
  }(*folder);
}

// The real sheets behind the three questions handle() asks. A cancelled chat picker gives no list
// at all, and a finished one gives the destinations' ids, which handle() matches against its own
// list.
ShareInHost::Asks defaultAsks() {
  ShareInHost::Asks a;
  a.chats = [](QWidget* context, QList<ShareDestination> destinations) -> QCoro::Task<std::optional<QStringList>> {
    const AppLocalizations& t = uiTexts(context);
    std::vector<ShareDestination> items(destinations.cbegin(), destinations.cend());
    const QString newChat = t.chatForwardNewChat();
    pobi::ProviderContainer* container = nullptr;
    try {
      container = &ProvidersOf::providers(context);
    } catch (const pobi::StateError&) {
      // No session around the context: the groups show their marks without their photos.
    }
    auto picking = showSearchPickerMulti<ShareDestination>(
        context, [](const ShareDestination& d) { return d.id(); }, items,
        [](const ShareDestination& d) { return d.title; }, t.shareSendTo(), kShareMaxChats, {}, {}, true,
        std::function<std::optional<QString>(const ShareDestination&)>([newChat](const ShareDestination& d) {
          return d.person ? std::optional<QString>(newChat) : std::nullopt;
        }),
        t.shareTooManyChats(kShareMaxChats), std::function<QWidget*(const ShareDestination&)>([container](const ShareDestination& d) {
          return d.chat ? groupFaceOf(*d.chat, 16, container) : nullptr;
        }));
    const std::optional<std::vector<ShareDestination>> picked = co_await std::move(picking);
    if (!picked) co_return std::nullopt;
    QStringList ids;
    for (const ShareDestination& d : *picked) ids.append(d.id());
    co_return ids;
  };
  a.media = [](QWidget* context, QList<MediaToSend> items, QString recipients) {
    return showMediaSendSheet(context, std::move(items), recipients);
  };
  a.files = [](QWidget* context, SheetConfirmAsk ask) { return showSheetConfirm(context, std::move(ask)); };
  return a;
}

}  // namespace

SheetConfirmAsk shareFilesConfirmAsk(const AppLocalizations& t, const QStringList& files, const QStringList& chats) {
  return {.title = t.shareFilesConfirmTitle(int(files.size())),
          .message = t.shareFilesConfirmBody(files.join(QStringLiteral(", ")), chats.join(QStringLiteral(", "))),
          .confirmLabel = t.assistantSend()};
}

QString ShareDestination::id() const {
  // The prefix keeps a person's id apart from a channel's id, since both kinds stand in one picker
  // list and are told apart by this text alone.
  return chat ? chat->channelId : QStringLiteral("person:") + (person ? person->id() : QString());
}

// One set shared by every host. It is handed out by reference, so replacing a member changes the
// question for later shares as well.
ShareInHost::Asks& ShareInHost::asks() {
  static Asks a = defaultAsks();
  return a;
}

// The organisation and sender come from the profile given here, not from the job. The creation
// time is the moment of building, so a resumed message carries the time of its resumption, while
// its id stays the one the job gave it.
OutgoingMessage shareOutgoing(const QString& caption, const QString& chatId, const QString& fileName,
                              const QString& messageId, MessageKind kind, const Profile& me, QJsonObject payload,
                              std::optional<QByteArray> bytes, std::optional<QString> mimeType,
                              std::optional<PickedPhoto> picked, std::optional<QByteArray> poster,
                              std::optional<QString> videoPath) {
  OutgoingMessage m;
  m.id = messageId;
  m.chatId = chatId;
  m.orgId = me.orgId();
  m.senderId = me.id();
  m.body = caption;
  m.kind = kind;
  m.payload = std::move(payload);
  m.createdAt = pobi::Instant::now();
  m.picked = std::move(picked);
  m.bytes = std::move(bytes);
  m.fileName = fileName;
  m.mimeType = std::move(mimeType);
  m.videoPath = std::move(videoPath);
  m.poster = std::move(poster);
  return m;
}

// Turns a job's message back into something the outbox can send. Jobs carry paths, so the content
// is read here, at sending time, and an unreadable file throws. Any kind other than "file" or
// "video" is treated as a photo.
OutgoingMessage shareMessageOutgoing(const ShareSendChat& chat, const ShareSendMessage& message, const Profile& me) {
  if (message.kind == QLatin1String("file")) {
    const QByteArray bytes = readWhole(message.path);
    const QString mime = message.mime.value_or(QStringLiteral("application/octet-stream"));
    return shareOutgoing(message.caption, chat.chatId, message.name, message.id, MessageKind::file, me,
                         {{QStringLiteral("file_name"), message.name},
                          {QStringLiteral("size_bytes"), double(bytes.size())},
                          {QStringLiteral("mime"), mime}},
                         bytes, mime);
  }
  if (message.kind == QLatin1String("video")) {
    // A clip goes on as a path and is not loaded into memory here; just its poster image is read.
    std::optional<QByteArray> poster;
    if (message.poster) poster = readWhole(*message.poster);
    return shareOutgoing(message.caption, chat.chatId, message.name, message.id, MessageKind::media, me,
                         sizeOf(message), {}, {}, {}, poster, message.path);
  }
  const PickedPhoto photo{.name = message.name,
                          .bytes = readWhole(message.path),
                          .mimeType = message.mime.value_or(QStringLiteral("image/jpeg")),
                          .source = TaskAttachmentSource::upload,
                          .isVideo = false};
  return shareOutgoing(message.caption, chat.chatId, message.name, message.id, MessageKind::media, me, sizeOf(message),
                       {}, {}, photo);
}

// Checks that each path of a job is a file directly in the folder. Canonical paths resolve links
// and "..": for the folder /a/s, /a/s/x.jpg passes, /a/s/../b.jpg becomes /a/b.jpg and fails, and
// /a/s/sub/x.jpg fails as well because its parent is /a/s/sub. A file that does not exist has an
// empty canonical path, so it fails too.
bool jobStaysInFolder(const ShareSendJob& job, const QString& folder) {
  const QString root = QFileInfo(folder).canonicalFilePath();
  if (root.isEmpty()) return false;
  const auto inside = [&root](const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && QFileInfo(canonical).path() == root;
  };
  for (const ShareSendChat& chat : job.chats)
    for (const ShareSendMessage& m : chat.messages)
      if (!inside(m.path) || (m.poster && !inside(*m.poster))) return false;
  return true;
}

// The host's steps, each a coroutine over a guarded host that may go away at any wait.
struct ShareInSteps {
  using Self = QPointer<ShareInHost>;

  static bool signedIn(ShareInHost* host) { return host->c_.read(currentUserIdProvider).has_value(); }

  // Answers at once with what is loaded: none while the profile is loading, after it failed, or
  // when the member has none. me() is the one that waits.
  static std::optional<Profile> meNow(ShareInHost* host) {
    const auto& me = host->c_.read(profileProvider);
    if (!me.hasValue() || !me.value()) return std::nullopt;
    return *me.value();
  }

  static void say(ShareInHost* host, const QString& text, FeedbackKind kind) {
    if (host) AppFeedback::show(host, text, kind);
  }

  // Asks the platform for shares until it has no more. A signal that comes while the loop runs
  // returns here at once, as the running loop goes on asking anyway.
  static QCoro::Task<void> take(Self self) {
    if (!self || self->taking_) co_return;
    self->taking_ = true;
    try {
      while (self) {
        auto taking = ShareInPlatform::instance().take();
        const std::optional<ShareTake> next = co_await std::move(taking);
        if (!self || !next) break;
        // The share is still being prepared, so asking again now would only repeat the answer. The
        // loop ends, and a later signal starts take() afresh.
        if (std::holds_alternative<ShareWaiting>(next->value)) {
          say(self, uiTexts(self).shareGettingReady(), FeedbackKind::info);
          break;
        }
        if (const auto* open = std::get_if<ShareOpenChat>(&next->value)) {
          // Not awaited, since openFace() may wait up to 30 s for a page and would hold up the
          // shares behind it. A QCoro task starts at once and runs on when its handle is dropped;
          // the other [[maybe_unused]] tasks here rely on that too.
          [[maybe_unused]] auto opening = openFace(self, open->chatId);
          continue;
        }
        const ShareArrival& arrival = std::get<ShareArrival>(next->value);
        if (arrival.empty) {
          say(self, uiTexts(self).shareReadFailed(), FeedbackKind::error);
          continue;
        }
        // Queued before anything is checked. Signed out, drain() returns without taking it, and it
        // stays in queue_ until settle() drains again after the sign-in.
        self->queue_.append(arrival);
        if (!signedIn(self)) say(self, uiTexts(self).shareSignInFirst(), FeedbackKind::info);
        [[maybe_unused]] auto draining = drain(self);
      }
    } catch (...) {
      CrashReporting::report(QStringLiteral("share in take"), std::current_exception());
    }
    // Stands after the catch so that an error also clears the flag; left set, it would turn away
    // each later take().
    if (self) self->taking_ = false;
  }

  // The root navigator once a shell page shows, within 30 s; none otherwise.
  static QCoro::Task<QPointer<QWidget>> shellContext(Self self) {
    PushTapRoad& road = PushTapRoad::instance();
    // Without both hooks there is no way to see or reach a page, so the answer is none at once
    // instead of after 30 s.
    if (!road.path || !road.context) co_return QPointer<QWidget>();
    // The wait also ends when the host goes, and then reports true as well. That is why the host
    // is checked on its own before the result is trusted.
    auto waiting = waitUntil(
        [self, &road] { return !self || isInsideShell(road.path(self->c_)); }, std::chrono::seconds(30));
    const bool inside = co_await std::move(waiting);
    if (!self || !inside) co_return QPointer<QWidget>();
    co_await pobi::Clock::instance().sleep(100);
    if (!self) co_return QPointer<QWidget>();
    co_return QPointer<QWidget>(qobject_cast<QWidget*>(road.context(self->c_)));
  }

  static QCoro::Task<void> openFace(Self self, QString chatId) {
    auto finding = shellContext(self);
    const QPointer<QWidget> context = co_await std::move(finding);
    if (!self || !context) co_return;
    const auto& rows = self->c_.read(channelSummariesProvider);
    if (rows.hasValue()) {
      for (const ChannelSummary& row : rows.value()) {
        if (row.channelId != chatId) continue;
        // Opens the chat just when it is found in the loaded list, whatever id the platform handed
        // over.
        [[maybe_unused]] auto opening = openChatInPlace(context, chatId);
        co_return;
      }
    }
    self->c_.read(shareSuggestionsProvider)->forgetOne(chatId);
    AppFeedback::info(context, uiTexts(context).shareChatGone());
  }

  // Puts a share back for another try, ahead of those that came later. If drain() is still
  // running, the call below returns at once and the running loop finds the share in front.
  static void again(Self self, const ShareArrival& arrival) {
    if (!self) return;
    self->queue_.prepend(arrival);
    [[maybe_unused]] auto draining = drain(self);
  }

  // Handles waiting shares strictly one after the other, so two of them do not ask the member at
  // the same time. The condition is read again on each round, so a share appended meanwhile is
  // still served, and a sign-out stops the loop with the rest kept.
  static QCoro::Task<void> drain(Self self) {
    if (!self || self->draining_) co_return;
    self->draining_ = true;
    // Signed out, or in no organisation yet (no profile), shares wait for the member.
    while (self && !self->queue_.isEmpty() && signedIn(self) && meNow(self)) {
      auto finding = shellContext(self);
      const QPointer<QWidget> context = co_await std::move(finding);
      if (!self || !context || self->queue_.isEmpty()) break;
      // Taken out only once there is a page to ask on. When the wait above fails, the share is
      // still in the queue for the next drain().
      const ShareArrival arrival = self->queue_.takeFirst();
      try {
        auto handling = handle(self, arrival, context);
        co_await std::move(handling);
      } catch (...) {
        // An error ends this share alone; the loop goes on with the next one.
        CrashReporting::report(QStringLiteral("share in handle"), std::current_exception());
      }
    }
    if (self) self->draining_ = false;
  }

  // Leads one share from sorting to sending: read the lists, settle the chats, confirm photos and
  // clips, confirm files, then start(). Each way out either gives the folder back with dropShare()
  // or leaves it because a retry or the send still needs the files.
  static QCoro::Task<void> handle(Self self, ShareArrival arrival, QPointer<QWidget> context) {
    // The texts stay alive across the waits below, whatever the language does meanwhile.
    const std::shared_ptr<const AppLocalizations> held = AppLocalizations::current();
    const AppLocalizations& t = held ? *held : uiTexts(context);
    const SortedShare sorted = sortShared(arrival, chatFileMime);
    QList<SharedLeftOut> leftOut = sorted.leftOut;
    const auto sayLeftOut = [&t](QWidget* where, const QList<SharedLeftOut>& left) {
      if (where && !left.isEmpty()) AppFeedback::info(where, t.shareLeftOut(leftOutWords(t, left)));
    };
    if (sorted.media.isEmpty() && sorted.files.isEmpty()) {
      sayLeftOut(context, leftOut);
      dropShare(arrival.folder);
      co_return;
    }
    // The share has left the queue by now, so the retry carries its own copy and puts it back
    // through again().
    const ReadForTapOptions options{
        .base = {},
        .retry = [self, arrival] { again(self, arrival); },
        .say = [](const AppLocalizations& l, std::exception_ptr e) { return l.shareFailed(failureReason(l, e)); }};
    pobi::ProviderContainer& c = self->c_;
    auto readingRows = readForTap(context, c, channelSummariesProvider, QStringLiteral("share in list"), options);
    const std::optional<QList<ChannelSummary>> rows = co_await std::move(readingRows);
    // Leaves without dropShare(): the retry offered for a failed read needs the files in the
    // folder.
    if (!self || !context || !rows) co_return;
    ReadForTapOptions memberOptions = options;
    memberOptions.base = {&orgRosterProvider};
    auto readingPeople = readForTap(context, c, orgMembersProvider, QStringLiteral("share in list"), memberOptions);
    const std::optional<QList<Profile>> people = co_await std::move(readingPeople);
    if (!self || !context || !people) co_return;
    auto readingMe = readForTap(context, c, profileProvider, QStringLiteral("share in list"), options);
    const std::optional<ProfileValue> meRead = co_await std::move(readingMe);
    if (!self || !context || !meRead || !*meRead) co_return;
    const Profile me = **meRead;

    QHash<QString, Profile> byId;
    for (const Profile& p : *people) byId.insert(p.id(), p);
    const ProfilesById profiles(*people);
    const QList<ChatTarget<ChannelSummary>> targets = chatTargetsFrom(me, *people, byId, *rows, std::nullopt);
    QList<ShareDestination> destinations;
    for (const auto& target : targets)
      destinations.append(ShareDestination{.chat = target.summary,
                                           .person = target.person,
                                           .title = target.summary ? target.summary->title(t, profiles)
                                                                   : target.person->displayName(t.commonSomeone())});

    QList<ShareDestination> chosen;
    // A share aimed at one chat skips the picker when that chat is still among the destinations.
    // Otherwise its suggestion is forgotten and the member is asked like for any other share.
    if (arrival.chatId) {
      for (const ShareDestination& d : destinations)
        if (d.chat && d.chat->channelId == *arrival.chatId) chosen.append(d);
      if (chosen.isEmpty()) self->c_.read(shareSuggestionsProvider)->forgetOne(*arrival.chatId);
    }
    if (chosen.isEmpty()) {
      auto asking = ShareInHost::asks().chats(context, destinations);
      const std::optional<QStringList> picked = co_await std::move(asking);
      // Closing the picker and choosing nothing both end the share, and its folder is given back.
      if (!self || !context || !picked || picked->isEmpty()) {
        dropShare(arrival.folder);
        co_return;
      }
      // In the member's order of choosing.
      for (const QString& id : *picked)
        for (const ShareDestination& d : destinations)
          if (d.id() == id) chosen.append(d);
    }
    QStringList titles;
    for (const ShareDestination& d : chosen) titles.append(d.title);

    QList<MediaToSend> media;
    if (!sorted.media.isEmpty()) {
      AppFeedback::info(context, t.shareGettingReady());
      QList<MediaToSend> accepted;
      for (const SharedFile& file : sorted.media) {
        const SharedPlatformFile shared{file};
        // Set by the callback through a reference. Both live in this coroutine's frame, so the
        // reference holds across the wait below.
        bool refused = false;
        auto report = [&refused](const PickMessage&) { refused = true; };
        const bool clip = isClip(file.name);
        auto accepting = clip ? acceptLibraryVideo(shared.picked(), report) : acceptLibraryStill(shared.picked(), report);
        const std::optional<PickedPhoto> pick = co_await std::move(accepting);
        // One unreadable file does not end the share. It joins the files left out, which the
        // member is told about at the end, and the others go on.
        if (!pick || refused) {
          leftOut.append({file.name, SharedRefusal::unreadable});
          continue;
        }
        MediaToSend item{.key = pick->name, .photo = *pick};
        // A clip is sent from its own file, so that file has to stay in place until the send is
        // over. A still is written out anew in start().
        if (clip) item.videoPath = file.path;
        accepted.append(item);
      }
      // The loop above does not touch the host or the page, so one look after its last wait is
      // enough.
      if (!self || !context) co_return;
      if (!accepted.isEmpty()) {
        auto confirming = ShareInHost::asks().media(context, accepted, titles.join(QStringLiteral(", ")));
        const std::optional<QList<MediaToSend>> confirmed = co_await std::move(confirming);
        // Cancelling the media sheet ends the whole share, plain files included, even though those
        // have not been asked about yet.
        if (!self || !context || !confirmed) {
          if (self) dropShare(arrival.folder);
          co_return;
        }
        media = *confirmed;
      }
    }
    QList<SharedFile> files = sorted.files;
    if (!files.isEmpty()) {
      QStringList names;
      for (const SharedFile& f : files) names.append(f.name);
      auto asking = ShareInHost::asks().files(context, shareFilesConfirmAsk(t, names, titles));
      const bool confirmed = co_await std::move(asking);
      if (!self || !context) co_return;
      // A no to the files takes away just the files; photos and clips confirmed before still go
      // out.
      if (!confirmed) files.clear();
    }
    // Reached when every picture was refused, or when the files were turned down and no media is
    // left.
    if (media.isEmpty() && files.isEmpty()) {
      sayLeftOut(context, leftOut);
      dropShare(arrival.folder);
      co_return;
    }
    // From here the folder must outlive this function: the job points at files inside it, and
    // finishShare() gives it back after the send.
    auto starting = start(self, arrival, files, me, media, context, chosen, leftOut);
    co_await std::move(starting);
  }

  // Writes the photos, finds or opens each chat, builds one job for all of them and sets it going,
  // then tells the member how it went. Its own retry comes back here with the failed destinations
  // alone, so the member is not asked again.
  static QCoro::Task<void> start(Self self, ShareArrival arrival, QList<SharedFile> files, Profile me,
                                 QList<MediaToSend> media, QPointer<QWidget> context, QList<ShareDestination> chosen,
                                 QList<SharedLeftOut> leftOut) {
    if (!self || !context) co_return;
    const std::shared_ptr<const AppLocalizations> held = AppLocalizations::current();
    const AppLocalizations& t = held ? *held : uiTexts(context);
    const std::optional<QString> folder = arrival.folder;
    // Photos are written once into the share folder, so a resumed send still finds them.
    QStringList written;
    try {
      for (const MediaToSend& item : media) {
        // Each item adds exactly one path, a clip its existing one. So written[i] belongs to
        // media[i], which the message loop below counts on.
        if (item.videoPath) {
          written.append(*item.videoPath);
          continue;
        }
        const QString dir = folder.value_or(QDir::tempPath());
        // The new id keeps names apart when several photos, or a second try, land in the same
        // folder. The file lies directly in the folder, as jobStaysInFolder() demands when the job
        // is resumed.
        const QString path = dir + QStringLiteral("/sent-") + newUuid() + QStringLiteral(".jpg");
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("share photo unwritable");
        out.write(item.photo.bytes);
        if (!out.commit()) throw std::runtime_error("share photo unwritable");
        written.append(path);
      }
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      reportUnlessOffline(QStringLiteral("share in write"), error);
      // No chat has been opened or written to yet, so the retry can begin the whole share again,
      // choices included.
      AppFeedback::error(context, t.shareFailed(failureReason(t, error)),
                         FeedbackAction{t.commonRetry(), [self, arrival] { again(self, arrival); }});
      co_return;
    }

    QList<ShareSendChat> chats;
    QList<ShareDestination> failed;
    std::exception_ptr lastError;
    const auto repo = self->c_.read(chatRepositoryProvider);
    for (const ShareDestination& d : chosen) {
      QString chatId;
      if (d.chat) {
        chatId = d.chat->channelId;
      } else {
        // A person without a chat gets one now. If that fails, the destination is set aside for
        // the retry and the others still go out.
        try {
          auto opening = repo->openDm(d.person->id());
          chatId = co_await std::move(opening);
        } catch (...) {
          // Each failure replaces the one before, so with several failed chats the toast gives the
          // reason of the last.
          lastError = std::current_exception();
          reportUnlessOffline(QStringLiteral("share in open dm"), lastError);
          failed.append(d);
          continue;
        }
        if (!self) co_return;
      }
      ShareSendChat chat{.chatId = chatId, .name = d.title, .messages = {}};
      for (int i = 0; i < media.size(); ++i) {
        const MediaToSend& item = media[i];
        const QJsonObject size = item.sizePayload();
        // A new id for each chat and item: two photos to three chats make six messages with six
        // ids, while the chats share the two written files.
        ShareSendMessage m{.id = newUuid(),
                           .kind = item.videoPath ? QStringLiteral("video") : QStringLiteral("photo"),
                           .path = written[i],
                           .name = item.key,
                           .caption = item.caption.trimmed(),
                           .mime = item.photo.mimeType.value_or(QStringLiteral("image/jpeg")),
                           .width = std::nullopt,
                           .height = std::nullopt,
                           .poster = std::nullopt};
        // Both sides are set together or not at all; without them sizeOf() gives an empty payload.
        if (size.contains(QStringLiteral("w"))) {
          m.width = size.value(QStringLiteral("w")).toInt();
          m.height = size.value(QStringLiteral("h")).toInt();
        }
        chat.messages.append(m);
      }
      for (const SharedFile& f : files)
        chat.messages.append({.id = newUuid(),
                              .kind = QStringLiteral("file"),
                              .path = f.path,
                              .name = f.name,
                              .caption = {},
                              .mime = chatFileMime(f.extension()),
                              .width = std::nullopt,
                              .height = std::nullopt,
                              .poster = std::nullopt});
      chats.append(chat);
    }
    // A failed openDm() skips the check inside the loop, so the host is looked at once more before
    // run() uses it.
    if (!self) co_return;
    if (!chats.isEmpty()) {
      const ShareSendJob job{.userId = me.id(), .orgId = me.orgId(), .chats = chats, .landed = {}};
      // Saved before the send begins. If the app stops in between, resumeLeftovers() finds the job
      // in the folder with its messages' ids unchanged.
      saveJob(folder, job);
      AppHaptics::commit();
      // The folder doubles as the job's id, and resumeLeftovers() asks running_ for the same
      // folder, so a job under way is not started a second time. A share without a folder gets a
      // new id instead.
      [[maybe_unused]] auto running = run(self, folder.value_or(newUuid()), job, folder, std::nullopt);
    }
    // Collected in a fixed order: sent, could not start, left out. With two chats under way and
    // one failed, the title tells of the two and the line below names the third.
    QStringList parts;
    if (!chats.isEmpty()) parts.append(t.shareSendingTo(int(chats.size())));
    if (!failed.isEmpty()) {
      QStringList names;
      for (const ShareDestination& d : failed) names.append(d.title);
      parts.append(t.shareCouldNotStart(names.join(QStringLiteral(", ")), failureReason(t, lastError)));
    }
    if (!leftOut.isEmpty()) parts.append(t.shareLeftOut(leftOutWords(t, leftOut)));
    // With one chat and nothing failed or left out, opening that chat says enough, and no toast is
    // shown.
    if (failed.isEmpty() && leftOut.isEmpty() && chats.size() == 1 && context) {
      [[maybe_unused]] auto opening = openChatInPlace(context, chats.first().chatId);
      co_return;
    }
    if (parts.isEmpty() || !context) co_return;
    // The first part heads the toast, each other one stands on a line of its own under it; a share
    // that left anything behind never shows as a success.
    const QString title = parts.first();
    const std::optional<QString> lines =
        parts.size() > 1 ? std::optional(QStringList(parts.mid(1)).join(u'\n')) : std::nullopt;
    if (failed.isEmpty()) {
      if (leftOut.isEmpty()) AppFeedback::success(context, title);
      else AppFeedback::info(context, title, lines);
      co_return;
    }
    AppFeedback::error(context, title,
                       FeedbackAction{t.commonRetry(), [self, arrival, files, me, media, context, failed] {
                         // Goes again for the failed chats alone, with the media and files
                         // confirmed before. The list of left-out files is passed empty, as the
                         // member has already been told of them.
                         [[maybe_unused]] auto retrying = start(self, arrival, files, me, media, context, failed, {});
                       }},
                       lines);
  }

  // Sends one job through the outbox. start() and resumeLeftovers() pass a folder, handleInbox()
  // an inbox id; which of them is set decides where progress is saved and what is closed at the
  // end.
  static QCoro::Task<void> run(Self self, QString jobId, ShareSendJob job, std::optional<QString> folder,
                               std::optional<QString> inboxId) {
    if (!self || self->running_.contains(jobId)) co_return;
    const std::optional<Profile> me = meNow(self);
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
    QPointer<ToastHost> messenger = ToastHost::of(self);
    if (!me || !texts) co_return;
    // Marked after the last early return above and cleared after the catch below. A return in
    // between would leave the id marked and block the job for as long as the host lives.
    self->running_.insert(jobId);
    ShareSendCallbacks callbacks;
    // The callbacks hold copies and a guarded toast pointer, not the host, because the host may go
    // while the send is still running.
    const Profile profile = *me;
    callbacks.outgoing = [profile](const ShareSendChat& chat, const ShareSendMessage& m) {
      return shareMessageOutgoing(chat, m, profile);
    };
    callbacks.voice = [messenger, texts](const ShareSendChat& chat) {
      return OutboxVoice{.messenger = messenger, .texts = texts, .recipientName = chat.name};
    };
    // For an inbox job there is no folder, and saveJob() then writes nothing.
    callbacks.save = [folder](const ShareSendJob& now) { saveJob(folder, now); };
    callbacks.finished = [folder, inboxId]() { return finishShare(folder, inboxId); };
    try {
      auto sending = runShareSend(chatOutboxPort(self->c_, self->end_), callbacks, job);
      co_await std::move(sending);
    } catch (...) {
      CrashReporting::report(QStringLiteral("share send"), std::current_exception());
    }
    if (self) self->running_.remove(jobId);
  }

  // The platform is done with the folder, then with the panel's job.
  static QCoro::Task<void> finishShare(std::optional<QString> folder, std::optional<QString> inboxId) {
    if (folder) {
      auto giving = ShareInPlatform::instance().done(*folder);
      co_await std::move(giving);
    }
    if (inboxId) {
      auto finishing = ShareInPlatform::instance().finishInbox(*inboxId);
      co_await std::move(finishing);
    }
  }

  // Picks up whatever waited for the member. It may be called often and close together: the flags
  // in the steps below and the ids in running_ turn repeated calls into nothing.
  static QCoro::Task<void> settle(Self self) {
    if (!self || !signedIn(self)) co_return;
    // iOS shares wait as jobs in the share panel's inbox; elsewhere they wait as folders with a
    // saved job.
    if (ShareInPlatform::instance().phone() == SharePhone::ios) {
      try {
        const std::optional<QString> user = self->c_.read(currentUserIdProvider);
        // The id is there to be read, since signedIn() looked at the same provider above with no
        // wait in between.
        [[maybe_unused]] auto ensuring = self->c_.read(shareKeyProvider)->ensure(*user);
      } catch (...) {
        CrashReporting::report(QStringLiteral("share key mint"), std::current_exception());
      }
      [[maybe_unused]] auto finishing = finishInbox(self);
    } else {
      // The desktop keeps its cut-off shares as an Android phone does.
      [[maybe_unused]] auto resuming = resumeLeftovers(self);
    }
    if (self && !self->queue_.isEmpty()) [[maybe_unused]] auto draining = drain(self);
  }

  // The member's profile, waiting up to 30 s for one.
  static QCoro::Task<std::optional<Profile>> me(Self self) {
    if (!self) co_return std::nullopt;
    if (std::optional<Profile> now = meNow(self)) co_return now;
    try {
      // The wait is given in milliseconds, so 30 s becomes 30000. Running out of time and a failed
      // load both end in none; the callers then leave their jobs where they are for the next
      // settle().
      auto loading = pobi::withTimeout(readNow(self->c_, profileProvider), qint64(kProfileWait.count()) * 1000);
      const ProfileValue loaded = co_await std::move(loading);
      if (self && loaded) co_return *loaded;
    } catch (...) {
    }
    co_return std::nullopt;
  }

  static QCoro::Task<void> resumeLeftovers(Self self) {
    if (!self || self->resuming_) co_return;
    self->resuming_ = true;
    try {
      auto reading = ShareInPlatform::instance().leftovers();
      const QVariantList left = co_await std::move(reading);
      std::optional<Profile> mine;
      // The profile is waited for only if there is something to resume; most of the time this step
      // ends here without that wait.
      if (self && !left.isEmpty()) {
        auto finding = me(self);
        mine = co_await std::move(finding);
      }
      if (self && mine) {
        for (const QVariant& entry : left) {
          const QVariantMap map = entry.toMap();
          const QString folder = map.value(QStringLiteral("folder")).toString();
          // The folder is the id run() marks, so a share being sent right now is passed over
          // instead of being sent twice.
          if (folder.isEmpty() || self->running_.contains(folder)) continue;
          const std::optional<ShareSendJob> job = ShareSendJob::fromJson(
              map.value(QStringLiteral("job")).isNull() ? std::nullopt
                                                        : std::optional(map.value(QStringLiteral("job")).toString()));
          // A job that cannot be read, that belongs to another member or that points outside its
          // folder is given up, and its folder is closed. The path check comes first because run()
          // would read and send whatever the paths name.
          if (!job || job->userId != mine->id() || !jobStaysInFolder(*job, folder)) {
            auto dropping = ShareInPlatform::instance().done(folder);
            co_await std::move(dropping);
            if (!self) break;
            continue;
          }
          // A job of the member's other organisation stays, unsaid, until the member is back there.
          if (job->orgId == mine->orgId()) [[maybe_unused]] auto running = run(self, folder, *job, folder, std::nullopt);
        }
      }
    } catch (...) {
      CrashReporting::report(QStringLiteral("share leftovers read"), std::current_exception());
    }
    if (self) self->resuming_ = false;
  }

  // Told once per job: it waits for the member's other organisation.
  static void tellWaiting(ShareInHost* host, const QString& id, const std::optional<QString>& orgName) {
    if (host->toldWaiting_.contains(id)) return;
    // settle() comes round on each app resume, so without this note the same words would show each
    // time. The set lives with the host and starts empty in a new one.
    host->toldWaiting_.insert(id);
    const QString name = orgName.value_or(QString()).trimmed();
    const AppLocalizations& t = uiTexts(host);
    say(host, name.isEmpty() ? t.shareWaitingOtherOrgUnnamed() : t.shareWaitingOtherOrg(name), FeedbackKind::info);
  }

  // Stricter than the name: a folder, or a file that cannot be read, counts as not there.
  static bool exists(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
  }

  // Reads the panel's jobs and hands them on. If the read fails, the list stays empty and
  // handleInbox() has nothing to do; the flag is cleared either way.
  static QCoro::Task<void> finishInbox(Self self) {
    if (!self || self->inboxing_) co_return;
    self->inboxing_ = true;
    QList<InboxJob> jobs;
    try {
      auto taking = ShareInPlatform::instance().takeInbox();
      const std::optional<QString> text = co_await std::move(taking);
      jobs = InboxJob::listFrom(text);
    } catch (...) {
      CrashReporting::report(QStringLiteral("share inbox read"), std::current_exception());
    }
    try {
      auto handling = handleInbox(self, jobs);
      co_await std::move(handling);
    } catch (...) {
      CrashReporting::report(QStringLiteral("share inbox"), std::current_exception());
    }
    if (self) self->inboxing_ = false;
  }

  // Goes through the panel's jobs and either sends, closes or leaves each one. A job is closed
  // with finishInbox() when it cannot be sent for this member, and left in the inbox when it may
  // be sent later.
  static QCoro::Task<void> handleInbox(Self self, QList<InboxJob> jobs) {
    if (!self || jobs.isEmpty()) co_return;
    auto finding = me(self);
    const std::optional<Profile> mine = co_await std::move(finding);
    if (!self || !mine) co_return;
    for (const InboxJob& job : jobs) {
      if (!self) co_return;
      if (self->running_.contains(job.id)) continue;
      // An error the panel noted is reported once per job, since a waiting job is seen again on
      // each settle().
      if (job.lastError && !self->reported_.contains(job.id)) {
        self->reported_.insert(job.id);
        CrashReporting::report(QStringLiteral("share panel"), std::runtime_error(job.lastError->toStdString()));
      }
      // A job of another member is closed without being sent or mentioned to the one signed in
      // now.
      if (job.userId != mine->id()) {
        auto finishing = ShareInPlatform::instance().finishInbox(job.id);
        co_await std::move(finishing);
        continue;
      }
      if (job.orgId && *job.orgId != mine->orgId()) {
        tellWaiting(self, job.id, job.orgName);
        continue;
      }
      // A job that names no organisation is judged by its chats: each must be in the loaded list.
      // With chats a and b in the job and only a in the list, it waits. While the list is not
      // loaded nothing can be told, so the job is left for the next settle().
      if (!job.orgId && !job.chats.isEmpty()) {
        const auto& rows = self->c_.read(channelSummariesProvider);
        if (!rows.hasValue()) continue;
        QSet<QString> loaded;
        for (const ChannelSummary& row : rows.value()) loaded.insert(row.channelId);
        if (std::any_of(job.chats.cbegin(), job.chats.cend(), [&](const QString& id) { return !loaded.contains(id); })) {
          tellWaiting(self, job.id, std::nullopt);
          continue;
        }
      }
      const ShareSendJob send = inboxAsSendJob(job, mine->orgId());
      // A file that is gone, or a name that leads out of the panel's folder, cannot be sent.
      const bool readable = std::all_of(job.items.cbegin(), job.items.cend(), [&](const InboxItem& item) {
        return exists(job.folder + QLatin1Char('/') + item.file);
      }) && jobStaysInFolder(send, job.folder);
      // Closed as well as told; kept in the inbox, the job would fail the same way on each
      // settle().
      if (!readable) {
        auto finishing = ShareInPlatform::instance().finishInbox(job.id);
        co_await std::move(finishing);
        if (self) say(self, uiTexts(self).shareReadFailed(), FeedbackKind::error);
        continue;
      }
      const qsizetype count = send.ids().size();
      if (count == 0) {
        auto finishing = ShareInPlatform::instance().finishInbox(job.id);
        co_await std::move(finishing);
        continue;
      }
      // Not awaited, so one slow job does not hold up the next. The inbox id is passed on so that
      // finishShare() can close the job after the send; until then it stays in the inbox and
      // running_ keeps it from starting twice.
      [[maybe_unused]] auto running = run(self, job.id, send, std::nullopt, job.id);
      if (self) say(self, uiTexts(self).shareInboxSending(int(count)), FeedbackKind::info);
    }
  }

  static void mirrorSoon(Self self) {
    // Starting a running timer sets it back, so changes at 0, 200 and 500 ms give one mirror at
    // 900 ms.
    if (self) self->mirrorTimer_.start();
  }

  // The chat list as the share panel offers it; the suggestions of chats that left it go.
  static void mirror(ShareInHost* host) {
    pobi::ProviderContainer& c = host->c_;
    const std::optional<Profile> mine = meNow(host);
    const auto& rows = c.read(channelSummariesProvider);
    const auto& roster = c.read(orgRosterProvider);
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
    // Waits for complete data. An unloaded list taken as an empty one would look as if every chat
    // had gone, and their suggestions would be forgotten below.
    if (!mine || !rows.hasValue() || !roster.hasValue() || !texts) return;
    const QList<ChannelSummary> chats = mirroredChats(*mine, rows.value(), roster.value());
    QSet<QString> ids;
    for (const ChannelSummary& chat : chats) ids.insert(chat.channelId);
    // The first mirror has nothing to compare with. After that, going from chats a and b to b and
    // c forgets the suggestion of a.
    if (host->mirrored_) {
      const std::shared_ptr<ShareSuggestions> suggestions = c.read(shareSuggestionsProvider);
      for (const QString& id : *host->mirrored_)
        if (!ids.contains(id)) suggestions->forgetOne(id);
    }
    host->mirrored_ = ids;
    // Other phones need just the suggestions kept in step; the written chat list is for iOS.
    if (ShareInPlatform::instance().phone() != SharePhone::ios) return;
    const auto& memberships = c.read(myMembershipsProvider);
    const std::optional<QString> orgName = orgNameForPrefs(
        memberships.hasValue() ? std::optional(memberships.value()) : std::nullopt, mine->orgId());
    // Keeps the language alone: "de_AT" gives "de" and "en-GB" gives "en".
    const QString language = texts->localeName().section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    [[maybe_unused]] auto writing = writeMirror(
        shareChatsMirror(*mine, chats, roster.value(), orgName, *texts,
                         language.isEmpty() ? std::nullopt : std::optional(language)));
  }

  static QCoro::Task<void> writeMirror(QString json) {
    try {
      auto writing = ShareInPlatform::instance().writeChats(json);
      co_await std::move(writing);
    } catch (...) {
      CrashReporting::report(QStringLiteral("share chats mirror"), std::current_exception());
    }
  }

  // While someone is signed in, changes of the chat list and roster give a mirror.
  static void watchForMirror(ShareInHost* host) {
    QPointer<ShareInHost> self(host);
    // Signed out, the watches are dropped, so changes of the lists start no further mirror until
    // someone signs in.
    if (!ShareInSteps::signedIn(host)) {
      host->mirrorWatch_.clear();
      return;
    }
    // Called on each change of the user id, so watches already in place are kept and not doubled.
    if (!host->mirrorWatch_.empty()) return;
    host->mirrorWatch_.push_back(host->c_.listen(channelSummariesProvider, [self] { mirrorSoon(self); }));
    host->mirrorWatch_.push_back(host->c_.listen(orgRosterProvider, [self] { mirrorSoon(self); }));
  }
};

ShareInHost::ShareInHost(pobi::ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), c_(container) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);
  // Without a share side in this program there is nothing to take, resume or drain.
  if (!ShareInPlatform::instance().active()) return;
  QPointer<ShareInHost> self(this);
  // The first callback means there is something to take, the second just tells the member that a
  // share is being prepared.
  signals_ = ShareInPlatform::instance().listen(
      [self] { [[maybe_unused]] auto taking = ShareInSteps::take(self); },
      [self] {
        if (self) ShareInSteps::say(self, uiTexts(self).shareGettingReady(), FeedbackKind::info);
      });
  // Sign-in and profile are watched apart because the user id can be there before the profile.
  // drain() needs both, so the later of the two changes is the one that lets waiting shares
  // through.
  watching_.push_back(c_.listen(currentUserIdProvider, [self] {
    if (self && ShareInSteps::signedIn(self)) [[maybe_unused]] auto settling = ShareInSteps::settle(self);
  }));
  // Signed in with an organisation again (or another one): what waits for it goes.
  watching_.push_back(c_.listen(profileProvider, [self] {
    if (self && ShareInSteps::meNow(self)) [[maybe_unused]] auto settling = ShareInSteps::settle(self);
  }));
  watching_.push_back(c_.listen(appResumedProvider, [self] {
    [[maybe_unused]] auto settling = ShareInSteps::settle(self);
  }));
  // Only a phone's share panel reads the chat list and offers suggestions.
  if (ShareInPlatform::instance().isPhone()) {
    mirrorTimer_.setSingleShot(true);
    mirrorTimer_.setInterval(kMirrorGapMs);
    connect(&mirrorTimer_, &QTimer::timeout, this, [this] { ShareInSteps::mirror(this); });
    watching_.push_back(c_.listen(currentUserIdProvider, [self] {
      if (self) ShareInSteps::watchForMirror(self);
    }));
    // Covers a member who is signed in already, without waiting for the user id to change.
    ShareInSteps::watchForMirror(this);
  }
  // A share that started the app, or that came while it was starting, is taken once it runs.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    [[maybe_unused]] auto taking = ShareInSteps::take(self);
    [[maybe_unused]] auto settling = ShareInSteps::settle(self);
  });
}

// The platform's signals are cancelled first so that none reaches a host on its way out. Ending
// end_ then tells the outbox port that run() was given it with that this host is gone.
ShareInHost::~ShareInHost() {
  signals_.cancel();
  end_->end();
}

}  // namespace app
