/*
 * Builds and refreshes the state that chat screens watch: a repository made from the current
 * client and row cache, and reads that go through it. The unread badges are computed from the chat
 * list provider rather than fetched. Refreshing works by invalidation: the routines near the end
 * drop provider values, and the constants at the bottom register those routines with the live
 * change feed and the session reset while the program starts. Hidden senders never reach the
 * repository; they live in this device's preferences.
 */
#include "app/core/domain/chat/data/chat_providers.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/data/providers_of.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/chat/logic/conversation_list.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "platform/device/device.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace app {

namespace {

// Told without waiting; the list shows whatever this answers.
QCoro::Task<void> markDeliveredQuietly(std::shared_ptr<const ChatRepository> repo) {
  // The caller does not await this task, so a failure would reach nobody; it is caught and logged
  // here. The shared pointer is taken by value, which keeps the repository alive in the coroutine
  // frame until the call ends.
  try {
    co_await repo->markDelivered();
  } catch (const std::exception& e) {
    qDebug() << "chat: delivery mark not sent:" << e.what();
  }
}

// A read of one channel's rows: kept a while after its last watcher, read again with a new repository.
template <typename Read>
auto readOneChannelPart(pobi::Ref& ref, QString channelId, Read read)
    -> decltype(read(std::declval<const ChatRepository&>(), QString())) {
  // Both uses of ref come before the first suspension, so nothing touches it after the await, when
  // its provider may already be disposed.
  KeepFor::keepFor(ref);
  // The local shared pointer owns the repository for the whole read. If the provider is rebuilt
  // meanwhile, the running request still has a valid object.
  const auto repo = ref.watch(chatRepositoryProvider);
  co_return co_await read(*repo, std::move(channelId));
}

}  // namespace

// Watching both parts means a new client or a new row cache yields a new repository, and each read
// that watches the repository then follows.
std::shared_ptr<const ChatRepository> makeChatRepository(pobi::Ref& ref) {
  return std::make_shared<const ChatRepository>(ref.watch(supabaseClientProvider), ref.watch(rowCacheProvider));
}

// Returns the list without waiting for the delivery mark. The mounted check must come after the
// await and before the mark, because the session can end while the request is out.
QCoro::Task<QList<ChannelSummary>> readChannelSummaries(pobi::Ref& ref) {
  const auto repo = ref.watch(chatRepositoryProvider);
  QList<ChannelSummary> rows = co_await repo->summaries();
  // A read that outlived its session tells nothing: the repository's client may be gone with it.
  if (!ref.mounted()) co_return rows;
  // One call is enough however many chats are unread, since markDelivered names no channel: unread
  // counts of 0, 2 and 5 send one mark, and 0, 0 and 0 send none.
  if (std::any_of(rows.begin(), rows.end(), [](const ChannelSummary& s) { return s.unread > 0; }))
    markDeliveredQuietly(repo);
  co_return rows;
}

// Not a coroutine itself: it passes on the task of readOneChannelPart. The lambda captures nothing
// and is copied into that coroutine's frame, so returning from here leaves nothing dangling. The
// readers below follow the same pattern, and a new one should keep its lambda free of captures.
QCoro::Task<QList<ChatMessage>> readChannelMessages(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.messages(std::move(id)); });
}

QCoro::Task<QStringList> readChannelMemberIds(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.memberIds(std::move(id)); });
}

QCoro::Task<QHash<QString, bool>> readChannelMemberRoles(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.memberRoles(std::move(id)); });
}

QCoro::Task<QHash<QString, pobi::Instant>> readChannelReads(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.memberReads(std::move(id)); });
}

QCoro::Task<QHash<QString, pobi::Instant>> readChannelDelivered(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.memberDelivered(std::move(id)); });
}

QCoro::Task<QSet<QString>> readHiddenMessageIds(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.hiddenMessageIds(std::move(id)); });
}

QCoro::Task<QList<ChatPollVote>> readChannelVotes(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.votes(std::move(id)); });
}

QCoro::Task<ChatChannel> readChannelInfo(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.channel(std::move(id)); });
}

QCoro::Task<QList<ChatMessage>> readChannelMedia(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.channelMedia(std::move(id)); });
}

QCoro::Task<int> readChannelMediaCount(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.channelMediaCount(std::move(id)); });
}

QCoro::Task<ChatNotifyLevel> readChannelNotifyLevel(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.notifyLevel(std::move(id)); });
}

// Refreshed through invalidateChatPinsIn; invalidateChatIn leaves pins alone.
QCoro::Task<QList<ChatPin>> readChannelPins(pobi::Ref& ref, QString channelId) {
  return readOneChannelPart(ref, std::move(channelId),
                            [](const ChatRepository& repo, QString id) { return repo.pins(std::move(id)); });
}

// Sends no request of its own. It depends on the chat list, so invalidating the list also
// recomputes this count, and a failed list read fails here too.
QCoro::Task<int> readChatUnreadCount(pobi::Ref& ref) {
  const QList<ChannelSummary> rows = co_await ref.future(channelSummariesProvider);
  co_return listUnreadTotal(rows);
}

QCoro::Task<int> readArchivedUnreadCount(pobi::Ref& ref) {
  const QList<ChannelSummary> rows = co_await ref.future(channelSummariesProvider);
  co_return archivedUnreadTotal(rows);
}

namespace {

// Has nothing to await, but is a coroutine because the recorder is given it as an asynchronous
// folder source.
QCoro::Task<QString> temporaryFolder() {
  const std::optional<QString> folder = pobi::Device::instance().folders().temporary();
  if (!folder) throw std::runtime_error("no temporary folder");
  co_return *folder;
}

// A free coroutine, so the frame holds its own copies and not the closure's.
QCoro::Task<QString> downloadToTemporary(QUrl link, std::shared_ptr<pobi::HttpTransport> http) {
  const QString folder = co_await temporaryFolder();
  co_return co_await downloadVoiceNote(link, folder, http);
}

}  // namespace

// The function is handed over uncalled, so a missing temporary folder does not fail the creation
// of the recorder.
std::shared_ptr<VoiceRecorder> makeVoiceRecorder(pobi::Ref&) {
  return std::make_shared<RecordVoiceRecorder>(temporaryFolder);
}

std::shared_ptr<VoicePlayer> makeVoicePlayer(pobi::Ref& ref) {
  // The closure below holds this shared transport, so a download in progress keeps it alive even
  // after the client is replaced.
  const std::shared_ptr<pobi::HttpTransport> http = ref.watch(supabaseClientProvider)->transport();
  auto engine = std::make_shared<DeviceVoiceEngine>(deviceAudioPlayer());
  auto player = std::make_shared<FallbackVoicePlayer>(
      engine, [http](QUrl link) { return downloadToTemporary(std::move(link), http); });
  // The callback owns a reference to the player, so the object still exists when the provider is
  // torn down and dispose runs.
  ref.onDispose([player] { player->dispose(); });
  return player;
}

// Uses read and the container's future instead of watch, so a later refresh of the chat list does
// not start the warm-up again. The answer is true even after a logged failure; it says that the
// attempt ended, not that copies exist.
QCoro::Task<bool> warmChatPins(pobi::Ref& ref) {
  try {
    const auto repo = ref.read(chatRepositoryProvider);
    const QList<ChannelSummary> rows = co_await ref.container().future(channelSummariesProvider);
    QStringList ids;
    for (const ChannelSummary& s : rows) ids << s.channelId;
    co_await repo->warmPins(ids);
  } catch (const std::exception& e) {
    qDebug() << "chat: pins not warmed:" << e.what();
  }
  co_return true;
}

QCoro::Task<QString> readChatAttachmentUrl(pobi::Ref& ref, QString path) {
  // 3,000,000 ms is 50 minutes. This age has to stay below kChatSignedUrlSecs, or a screen could
  // be given a link that has already expired.
  KeepFor::keepFor(ref, {.maxAgeMs = kChatLinkMaxAgeMs});
  const auto repo = ref.watch(chatRepositoryProvider);
  co_return co_await repo->attachmentUrl(path);
}

// Reading and writing must both build the key here. Another organisation gives another key, so the
// same member keeps a separate list in each; changing the format would orphan the lists already
// stored.
QString hiddenSendersKey(const QString& memberId, const QString& orgId) {
  return QStringLiteral("pobi_hidden_senders_") + memberId + QLatin1Char('_') + orgId;
}

// No profile, no preferences store and no stored list all give an empty set, so a chat screen then
// hides nobody.
QCoro::Task<QSet<QString>> readHiddenSenders(pobi::Ref& ref) {
  try {
    const ProfileValue profile = co_await ref.future(profileProvider);
    pobi::Prefs* prefs = ref.watch(sharedPreferencesProvider);
    if (!profile || !prefs) co_return QSet<QString>{};
    const QStringList kept = prefs->getStringList(hiddenSendersKey(profile->id(), profile->orgId())).value_or(QStringList{});
    co_return QSet<QString>(kept.begin(), kept.end());
  } catch (const std::exception& e) {
    qDebug() << "chat: hidden senders not read:" << e.what();
    co_return QSet<QString>{};
  }
}

QCoro::Task<void> setSenderHidden(pobi::ProviderContainer& container, QString senderId, bool hide) {
  // Takes the profile as it stands and does not wait for it; one that is still loading counts as
  // missing and raises the same error.
  const auto held = container.read(profileProvider);
  const ProfileValue* profile = held.valueOrNull();
  if (!profile || !*profile) throw std::logic_error("no profile");
  pobi::Prefs* prefs = container.read(sharedPreferencesProvider);
  if (!prefs) throw std::runtime_error("chat: no preferences store");
  const QString key = hiddenSendersKey((*profile)->id(), (*profile)->orgId());
  const QStringList kept = prefs->getStringList(key).value_or(QStringList{});
  QSet<QString> senders(kept.begin(), kept.end());
  if (hide)
    senders.insert(senderId);
  else
    senders.remove(senderId);
  // QSet has no stable order, so the ids are sorted to make equal sets store equal lists: b and a
  // are saved as a, b.
  QStringList sorted(senders.begin(), senders.end());
  sorted.sort();
  prefs->setStringList(key, sorted);
  prefs->flush();
  // Must follow the write, since the provider reads the preferences again and would otherwise pick
  // up the old list.
  container.invalidate(hiddenSendersProvider);
  co_return;
}

// Invalidating a family without an id reaches every open conversation. Pins, delivery marks,
// attachment links and hidden senders are not included, so a caller that needs those must name
// them as the session reset below does.
void invalidateChatIn(pobi::ProviderContainer& c, bool withRoles) {
  c.invalidate(channelSummariesProvider);
  c.invalidate(channelMessagesProvider);
  c.invalidate(channelMemberIdsProvider);
  if (withRoles) c.invalidate(channelMemberRolesProvider);
  c.invalidate(channelReadsProvider);
  c.invalidate(hiddenMessageIdsProvider);
  c.invalidate(channelVotesProvider);
  c.invalidate(channelInfoProvider);
  c.invalidate(channelMediaProvider);
  c.invalidate(channelMediaCountProvider);
  c.invalidate(channelNotifyLevelProvider);
}

void invalidateChat(const QObject* element) {
  if (!element) return;
  try {
    invalidateChatIn(ProvidersOf::providers(element), true);
  } catch (const pobi::StateError&) {
    // The view has left its scope.
  }
}

void invalidateChatListIn(pobi::ProviderContainer& c) { c.invalidate(channelSummariesProvider); }

void invalidateChatPinsIn(pobi::ProviderContainer& c) { c.invalidate(channelPinsProvider); }

namespace {

// These constants exist for their initialisers, which register the callbacks. The live feed passes
// false because member roles have a registration of their own further down.
const bool kChatLive = LiveInvalidations::instance().add(
    QStringLiteral("invalidateChatIn"), [](pobi::ProviderContainer& c) { invalidateChatIn(c, false); });
const bool kChatListLive = LiveInvalidations::instance().add(QStringLiteral("invalidateChatListIn"), invalidateChatListIn);
const bool kChatPinsLive = LiveInvalidations::instance().add(QStringLiteral("invalidateChatPinsIn"), invalidateChatPinsIn);
// A member's new role shows at once in open conversations.
const bool kChatRolesLive = LiveInvalidations::instance().add(channelMemberRolesProvider);
const bool kChatArrivals = LiveInvalidations::instance().addRowHook(
    QStringLiteral("rememberArrival"), [](pobi::ProviderContainer& c, const QJsonObject& row) {
      c.read(chatRepositoryProvider)->rememberArrival(row);
    });

// One member's chats are not the next one's.
const bool kChatSummariesReset = OrgScopedCaches::instance().add(
    OrgCacheStep::chatSummaries, QStringLiteral("chat summaries"), [](pobi::ProviderContainer& c) {
      invalidateChatIn(c, true);
      // The next four are outside invalidateChatIn but also belong to one member. Dropping the
      // repository makes the reads that watch it start over with a freshly built one.
      c.invalidate(channelDeliveredProvider);
      c.invalidate(chatAttachmentUrlProvider);
      c.invalidate(hiddenSendersProvider);
      c.invalidate(chatRepositoryProvider);
    });
const bool kChatPinsReset = OrgScopedCaches::instance().add(OrgCacheStep::chatPinsAndOutbox, QStringLiteral("chat pins"),
                                                            invalidateChatPinsIn);

}  // namespace

}  // namespace app
