// The chat's send queue against the local backend: messages queued while the gateway is down wait on
// the device, survive the app being closed and land once each, in order, when it starts again, also
// when one of them had reached the server and only its answer was lost; the other member reads them.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/util/uuid.h"
#include "app/features/chat/data/chat_outbox.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/gateway_process.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

using namespace app;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

using pobitest::superuserValue;

// Ann's app on a device of her own, through a gateway the test stops and starts.
struct AnnsDevice {
  // The order of these members matters. The worker and the channel are looked up in org, and
  // destruction runs in reverse, so the client goes before the gateway it talks to.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker", "worker"});
  // A reference into this object's own org, valid only as long as the device lives.
  const pobitest::TestMember& ann = org.byRole("worker", 0);
  // The test does not create this channel; it expects the new team to have one of kind general
  // already.
  const QString general = q(superuserValue(
      "select id from public.chat_channels where org_id = $1 and kind = 'general'", {org.id}));
  pobitest::GatewayProcess gateway;
  QTemporaryDir dir;
  std::unique_ptr<pobi::BackendClient> client;

  // The gateway has to be up first, because its address goes into the client and signing in goes
  // through it. The session stays in memory and is not refreshed, so no background refresh runs
  // while the gateway is down.
  AnnsDevice() {
    gateway.start();
    client = std::make_unique<pobi::BackendClient>(
        gateway.url(), q(pobitest::backendEnv().anonKey), nullptr,
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(ann.email), .password = q(ann.password)}));
  }

  // The app started over the store.
  std::unique_ptr<pobi::ProviderContainer> start(pobi::Prefs& store) {
    // The profile is built here rather than fetched, so starting the app does not depend on the
    // gateway for it.
    const Profile me = Profile::fromJson(QJsonObject{{"id", q(ann.id)}, {"org_id", q(org.id)}, {"role", "worker"}});
    // The container is handed plain pointers to the client and the store, so both must outlive it.
    // Callers declare the store before the app for this reason.
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&store),
                      currentUserIdProvider.overrideWithValue(q(ann.id)),
                      profileProvider.overrideWithValue(ProfileValue(me))}});
  }

  OutgoingMessage message(const QString& body) const {
    OutgoingMessage m;
    // The id is chosen on the device and goes with the message through every attempt. It is what
    // lets a message that already arrived be recognised instead of stored twice.
    m.id = newUuid();
    m.chatId = general;
    m.orgId = q(org.id);
    m.senderId = q(ann.id);
    m.body = body;
    m.createdAt = pobi::Instant::now();
    return m;
  }

  // Joins the worker's messages in the channel by server time. A lost, repeated or swapped message
  // shows up in the one string.
  std::string bodiesInOrder() const {
    return superuserValue("select string_agg(body, '|' order by created_at) from public.chat_messages "
                          "where channel_id = $1 and sender_id = $2", {general.toStdString(), ann.id});
  }
};

TEST(ChatOutboxLive, MessagesQueuedOfflineSurviveARestartAndLandOnceEachInOrder) {
  AnnsDevice device;
  // Every start below opens this same path, and that is all that carries the queue from one app to
  // the next.
  const QString prefsPath = device.dir.path() + "/prefs";
  OutgoingMessage first = device.message("Running late");
  OutgoingMessage second = device.message("Ten minutes");
  {
    // Declared before the app, so at the end of the block the app is destroyed while its store
    // still exists.
    pobi::Prefs prefs(prefsPath);
    auto app = device.start(prefs);
    // The subscription holds the outbox provider in use for the whole block, also while nothing
    // reads it.
    pobi::Subscription keep = app->listen(chatOutboxProvider, [] {});
    ChatOutbox& outbox = app->notifier(chatOutboxProvider);
    // Stopped only after the client has signed in, so what fails is the sending and not the
    // session.
    device.gateway.stop();
    outbox.send(first, {});
    outbox.send(second, {});
    // Both messages have to have been tried and failed. Closing the app earlier would test a queue
    // that had not yet met the missing network.
    ASSERT_TRUE(pobitest::waitUntil([&] {
      const auto& list = app->read(chatOutboxProvider);
      return list.size() == 2 && list[0].status == OutgoingStatus::failed && list[1].status == OutgoingStatus::failed;
    }, 20'000));
    EXPECT_TRUE(app->read(chatOutboxProvider)[0].waitsForNetwork) << "it will send by itself";
    // Waits for the queue to be written. Without it the app could close first and the next start
    // would find less than was sent.
    EXPECT_TRUE(pobitest::run(outbox.onDisk()));
    keep.close();
  }  // the app is closed

  // The first had reached the server; only its answer was lost.
  pobitest::asSuperuser("insert into public.chat_messages (id, org_id, channel_id, sender_id, body) "
                        "values ($1, $2, $3, $4, 'Running late')",
                        {first.id.toStdString(), device.org.id, device.general.toStdString(), device.ann.id});
  // The client is the one made with the device, so the gateway has to come back at the address it
  // was given.
  device.gateway.start();
  {
    pobi::Prefs prefs(prefsPath);
    auto app = device.start(prefs);
    pobi::Subscription keep = app->listen(chatOutboxProvider, [] {});
    // Read straight after the start, before the event loop has had a turn to send anything, so
    // both can still be seen.
    EXPECT_EQ(app->read(chatOutboxProvider).size(), 2) << "both wait on the device";
    // The queue empties only if the first message, whose id is already in the table, also counts
    // as sent. If the duplicate were treated as a failure, it would stay and this wait would run
    // out.
    ASSERT_TRUE(pobitest::waitUntil([&] { return app->read(chatOutboxProvider).isEmpty(); }, 30'000));
    EXPECT_TRUE(pobitest::run(app->notifier(chatOutboxProvider).onDisk()));
    keep.close();
  }
  // Two bodies, not three: sending the first one again added no second row.
  EXPECT_EQ(device.bodiesInOrder(), "Running late|Ten minutes");

  // Started once more, nothing is left to send; the admin reads both.
  {
    // A third start shows that the emptied queue was written too, and not just cleared in memory.
    pobi::Prefs prefs(prefsPath);
    auto app = device.start(prefs);
    pobi::Subscription keep = app->listen(chatOutboxProvider, [] {});
    EXPECT_TRUE(app->read(chatOutboxProvider).isEmpty());
    keep.close();
  }
  // Read with the admin's own client instead of as superuser, so the answer shows what another
  // member is really allowed to see.
  auto seen = device.org.admin().client().get("chat_messages?select=body&order=created_at&channel_id=eq." +
                                              device.general.toStdString());
  ASSERT_EQ(seen.status, 200) << seen.body;
  ASSERT_EQ(seen.json().size(), 2u);
  EXPECT_EQ(seen.json()[1]["body"], "Ten minutes");
}

TEST(ChatOutboxLive, TheRepositoryReadsPagesBackWithoutDropsAndKeepsTheNewestOnTheDevice) {
  AnnsDevice device;
  // One statement writes all 120 rows, so their times lie very close together. A page boundary cut
  // to milliseconds could skip or repeat some of them, which the count and the strict order below
  // would reveal.
  pobitest::asSuperuser("insert into public.chat_messages (id, org_id, channel_id, sender_id, body) "
                        "select gen_random_uuid(), $1, $2, $3, 'm' || g from generate_series(1, 120) g",
                        {device.org.id, device.general.toStdString(), device.org.admin().id});
  pobi::Prefs prefs(device.dir.path() + "/prefs");
  auto app = device.start(prefs);
  const auto repo = app->read(chatRepositoryProvider);
  QList<ChatMessage> all = pobitest::run(repo->messages(device.general));
  ASSERT_EQ(all.size(), kChatPageSize);
  while (true) {
    // Pages run newest first, so the last message held is the oldest and its time is the bound for
    // the next page. The bound itself is left out; otherwise that message would come back and the
    // loop would never meet an empty page.
    const QList<ChatMessage> page = pobitest::run(repo->messages(device.general, all.last().createdAt));
    if (page.isEmpty()) break;
    all << page;
  }
  ASSERT_EQ(all.size(), 120);
  // Strictly descending, so a repeated message fails here as well as a misplaced one.
  for (int i = 1; i < all.size(); ++i) ASSERT_LT(all[i].createdAt, all[i - 1].createdAt) << i;
  EXPECT_EQ(all.first().body, "m120");
  // The older pages were read after the first one, yet the copy must still hold just the newest
  // page and not have been replaced or extended by them.
  const auto copy = ChatRepository::cachedMessages(app->read(rowCacheProvider), device.general);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->size(), kChatPageSize);
  EXPECT_EQ(copy->first(), all.first()) << "the device copy keeps the server's microseconds";

  // From one message's time up to another's: every one between, once.
  const QList<ChatMessage> span = pobitest::run(repo->messagesFrom(device.general, all[10].createdAt, all[110].createdAt));
  // The list is newest first, so this runs from index 11 to index 110, or from m109 back to m10.
  // The newer end is left out and the older end included: 110 - 10 = 100 messages.
  ASSERT_EQ(span.size(), 100);
  EXPECT_EQ(span.first().id, all[11].id);
  // Here the given instant is included, so the time of message 60 finds message 60 itself.
  EXPECT_EQ(pobitest::run(repo->firstMessageFrom(device.general, all[60].createdAt))->id, all[60].id);

  // Pins: one live, one expired; the copy holds the live one with its message.
  pobitest::asSuperuser("insert into public.chat_pins (channel_id, message_id, org_id, pinned_by, expires_at) values "
                        "($1, $2, $3, $4, now() + interval '1 day'), ($1, $5, $3, $4, now() - interval '1 minute')",
                        {device.general.toStdString(), all[5].id.toStdString(), device.org.id, device.org.admin().id,
                         all[6].id.toStdString()});
  // Fetches the pins of the listed channels into the row cache. The check then reads only that
  // cache, as an app without a connection would.
  pobitest::run(repo->warmPins({device.general}));
  const auto pins = ChatRepository::cachedPins(app->read(rowCacheProvider), device.general);
  ASSERT_TRUE(pins.has_value());
  ASSERT_EQ(pins->size(), 1);
  // The whole message is compared, so the cached pin must carry its content and not just an id.
  EXPECT_EQ(pins->first().message, all[5]);
}


// A group of the admin and Ann; the other worker stays outside it.
QString crewOf(const AnnsDevice& device) {
  // The id is made before the call because the caller supplies it, and it is returned once the
  // call has succeeded.
  const std::string crew = superuserValue("select gen_random_uuid()");
  // Only the worker is named as a member. The admin belongs to the group by making the call, and
  // the download check in the photo test depends on that.
  auto made = device.org.admin().client().rpc(
      "create_channel_v1", {{"p_id", crew}, {"p_name", "Crew"}, {"p_members", std::vector<std::string>{device.ann.id}}});
  EXPECT_EQ(made.status, 200) << made.body;
  return q(crew);
}

// Encodes a real 64x48 image, the same size the photo's payload states.
QByteArray jpegBytes() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return out;
}

TEST(ChatOutboxLive, APhotoQueuedOfflineLandsOnceAfterARestartWithItsFileForTheChatsMembersOnly) {
  AnnsDevice device;
  const QString crew = crewOf(device);
  const QString prefsPath = device.dir.path() + "/prefs";
  const QByteArray bytes = jpegBytes();
  OutgoingMessage photo = device.message("Bathroom done");
  // Replaces the general channel that message() fills in, since the second worker has to be
  // outside the chat.
  photo.chatId = crew;
  photo.kind = MessageKind::media;
  photo.payload = QJsonObject{{"w", 64}, {"h", 48}};
  // The space in the name is deliberate: the stored path is later expected to end in
  // bath_room.jpg.
  photo.picked = PickedPhoto{.name = "bath room.jpg", .bytes = bytes, .mimeType = QStringLiteral("image/jpeg")};
  {
    pobi::Prefs prefs(prefsPath);
    auto app = device.start(prefs);
    pobi::Subscription keep = app->listen(chatOutboxProvider, [] {});
    device.gateway.stop();
    app->notifier(chatOutboxProvider).send(photo, {});
    // value(0) gives a default message when the list is empty, where an index would be out of
    // range, so polling may begin at any moment.
    ASSERT_TRUE(pobitest::waitUntil(
        [&] { return app->read(chatOutboxProvider).value(0).status == OutgoingStatus::failed; }, 20'000));
    // The picked photo's bytes belong to the queue, so they too must be written before the app
    // closes.
    EXPECT_TRUE(pobitest::run(app->notifier(chatOutboxProvider).onDisk()));
    keep.close();
  }
  device.gateway.start();
  {
    pobi::Prefs prefs(prefsPath);
    auto app = device.start(prefs);
    pobi::Subscription keep = app->listen(chatOutboxProvider, [] {});
    // The photo is checked before the wait below, because once it is sent the entry is gone from
    // the queue.
    ASSERT_EQ(app->read(chatOutboxProvider).size(), 1);
    EXPECT_EQ(app->read(chatOutboxProvider)[0].picked, photo.picked) << "the photo came back from the device whole";
    ASSERT_TRUE(pobitest::waitUntil([&] { return app->read(chatOutboxProvider).isEmpty(); }, 30'000));
    keep.close();
  }

  const std::string id = photo.id.toStdString();
  EXPECT_EQ(superuserValue("select count(*) from public.chat_messages where channel_id = $1", {crew.toStdString()}), "1");
  // The payload was queued with only w and h, so the key mt must have been added on the way out.
  // Joining with || gives null if any part is null, so one comparison also shows that none is
  // missing.
  EXPECT_EQ(superuserValue("select kind || '|' || (payload->>'w') || '|' || (payload ? 'mt')::text || '|' || "
                           "attachment_is_video::text from public.chat_messages where id = $1", {id}),
            "media|64|true|false");
  const std::string path = superuserValue("select attachment_path from public.chat_messages where id = $1", {id});
  const std::string folder = device.org.id + "/" + crew.toStdString() + "/";
  // Searching backwards from position 0 can match only at the start, so this asks whether the path
  // begins with the team's and the group's folder.
  EXPECT_EQ(path.rfind(folder, 0), 0u) << path;
  EXPECT_TRUE(path.ends_with("-bath_room.jpg")) << path;
  // Counts everything under the group's folder, so a file left behind by another attempt would
  // make it 2.
  EXPECT_EQ(superuserValue("select count(*) from storage.objects where bucket_id = 'chat-attachments' and name like $1",
                           {folder + "%"}),
            "1");

  // The admin, in the group, downloads it; the other worker of the team does not.
  auto downloadAs = [&](const pobitest::TestMember& m) -> std::optional<QByteArray> {
    pobi::BackendClient member(device.gateway.url(), q(pobitest::backendEnv().anonKey), nullptr,
                               pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(),
                                                 .autoRefreshToken = false});
    pobitest::run(member.initialize());
    pobitest::run(member.auth().signInWithPassword({.email = q(m.email), .password = q(m.password)}));
    // Only the download is inside the try. A failed sign-in still escapes and fails the test, so
    // it cannot pass for a refusal.
    try {
      return pobitest::run(member.storage().from(kChatAttachmentsBucket).download(q(path)));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  EXPECT_EQ(downloadAs(device.org.admin()), std::optional<QByteArray>(bytes));
  // This worker is in the same team but not in the group, so belonging to the team is not enough
  // to read the file.
  EXPECT_EQ(downloadAs(device.org.byRole("worker", 1)), std::nullopt);
}

TEST(ChatOutboxLive, SearchFindsTheChatsOwnLiveMessagesAndTakesWildcardsLiterally) {
  AnnsDevice device;
  const QString crew = crewOf(device);
  const std::string general = device.general.toStdString();
  // Each row tests one thing: other letter case, a deleted message, a percent sign, and a match
  // that sits in another chat.
  pobitest::asSuperuser(
      "insert into public.chat_messages (id, org_id, channel_id, sender_id, body, deleted_at, payload) values "
      "(gen_random_uuid(), $1, $2, $3, 'Spare KEYS at the desk', null, '{}'), "
      "(gen_random_uuid(), $1, $2, $3, 'keys gone', now(), '{}'), "
      "(gen_random_uuid(), $1, $2, $3, '100% keys', null, '{}'), "
      "(gen_random_uuid(), $1, $4, $3, 'keys in the crew', null, '{}')",
      {device.org.id, general, device.org.admin().id, crew.toStdString()});
  pobi::Prefs prefs(device.dir.path() + "/prefs");
  auto app = device.start(prefs);
  const auto repo = app->read(chatRepositoryProvider);
  // Takes only the ids from the search and looks the bodies up in the table. The order is
  // therefore the query's own, with equal times settled by body, and says nothing about the order
  // of the hits.
  auto bodiesOf = [&](const char* query) {
    QStringList ids;
    for (const SearchHit& h : pobitest::run(repo->searchMessages(device.general, QString::fromUtf8(query))))
      ids << h.id;
    // An empty list would produce "in ()", which is not valid SQL.
    if (ids.isEmpty()) return std::string();
    QStringList quoted;
    for (const QString& i : ids) quoted << "'" + i + "'";
    return superuserValue("select string_agg(body, '|' order by created_at desc, body) from public.chat_messages "
                          "where id in (" + quoted.join(',').toStdString() + ")");
  };
  EXPECT_EQ(bodiesOf("keys"), "100% keys|Spare KEYS at the desk");
  EXPECT_EQ(bodiesOf("0%"), "100% keys");
  // As a wildcard the underscore would match the y in "keys". Taken literally, no message contains
  // e_s.
  EXPECT_EQ(bodiesOf("e_s"), "");
  // The word occurs only in the group's message, and the search was given the general channel.
  EXPECT_EQ(bodiesOf("crew"), "");
}

// A member's app signed in on a device of its own, with the presence held for the session.
struct Device {
  // The client and the store come before the app in this list because the app holds plain pointers
  // to both.
  std::unique_ptr<pobi::BackendClient> client;
  QTemporaryDir dir;
  std::unique_ptr<pobi::Prefs> prefs;
  std::unique_ptr<pobi::ProviderContainer> app;
  pobi::Subscription keep;

  Device(const pobitest::GatewayProcess& gateway, const pobitest::TestOrg& org, const pobitest::TestMember& m,
         QJsonObject extra) {
    client = std::make_unique<pobi::BackendClient>(
        gateway.url(), q(pobitest::backendEnv().anonKey), nullptr,
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(m.email), .password = q(m.password)}));
    prefs = std::make_unique<pobi::Prefs>(dir.path() + "/prefs");
    QJsonObject row{{"id", q(m.id)}, {"org_id", q(org.id)}, {"role", q(m.role)}};
    // Inserting replaces an existing key, so extra can add status fields and can also override the
    // basic ones.
    for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
    app = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(prefs.get()),
                      currentUserIdProvider.overrideWithValue(q(m.id)),
                      profileProvider.overrideWithValue(ProfileValue(Profile::fromJson(row)))}});
    // Listening is what keeps the presence in use; the subscription is held until the device is
    // destroyed.
    keep = app->listen(chatPresenceProvider, [] {});
  }
  // The subscription ends first, then the app, while the client and the store they use still
  // exist.
  ~Device() {
    keep.close();
    app.reset();
  }
};

TEST(ChatPresenceLive, TwoMembersSeeEachOtherAndTheStatusTheirDevicesAnnounce) {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker"});
  pobitest::GatewayProcess gateway;
  gateway.start();
  const QString max = q(org.byRole("manager").id);
  const QString ann = q(org.byRole("worker").id);
  Device maxs(gateway, org, org.byRole("manager"), {});
  // Held by pointer so that this app can be closed in the middle of the test while the other keeps
  // running.
  auto anns = std::make_unique<Device>(gateway, org, org.byRole("worker"),
                                       QJsonObject{{"presence_mode", "away"}, {"status_emoji", "🧹"},
                                                   {"status_text", "Flat 4"}});
  // Required rather than just expected, because the overlay read below has nothing to show until
  // the worker has been seen.
  ASSERT_TRUE(pobitest::waitUntil([&] { return maxs.app->read(chatPresenceProvider).contains(ann); }, 15'000));
  EXPECT_TRUE(pobitest::waitUntil([&] { return anns->app->read(chatPresenceProvider).contains(max); }, 15'000));
  // The manager's app was given only the manager's profile, so the away mode and the text can only
  // have come from what the other device announced.
  const auto overlays = maxs.app->read(chatPresenceOverlayProvider);
  ASSERT_TRUE(overlays.contains(ann));
  EXPECT_EQ(overlays[ann].presenceMode, PresenceMode::away) << "present, but set away: not online for Max";
  EXPECT_EQ(overlays[ann].statusText, "Flat 4");

  // Ann closes the app: Max sees her go.
  anns.reset();
  EXPECT_TRUE(pobitest::waitUntil([&] { return !maxs.app->read(chatPresenceProvider).contains(ann); }, 20'000));
}

}  // namespace

int main(int argc, char** argv) {
  // The waits and the network calls need an event loop, so the application object exists before
  // the first test and outlives the last.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
