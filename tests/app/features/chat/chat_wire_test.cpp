// The chat's rules joined to its data: the badges over the list rows, the rows' titles, the in-chat
// search as sent to the backend and merged with local hits, and the paging rules over full messages.
#include <gtest/gtest.h>

#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/chat/logic/chat_search.h"
#include "app/core/domain/chat/logic/page_merge.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/session/app_providers.h"
#include "app/features/chat/data/chat_outbox.h"
#include "app/l10n/app_localizations.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace app;

namespace chat_wire {

// The text has to be a well-formed instant, because the parse result is dereferenced straight
// away. That suits the literals written in these tests, which carry a zone of their own.
pobi::Instant utc(const char* text) { return *pobi::Instant::parse(QString::fromLatin1(text)); }

// The channel id is made from the unread count, so row(2) and row(3) are c2 and c3, while two rows
// with the same count share an id. That happens when the refresh adds row(1) to the muted case.
// The expected totals go by rows, so the repeated id does not lower them.
ChannelSummary row(int unread, ChatNotifyLevel level = ChatNotifyLevel::all, bool archived = false) {
  ChannelSummary s;
  s.channelId = QStringLiteral("c%1").arg(unread);
  s.unread = unread;
  s.notifyLevel = level;
  s.archived = archived;
  return s;
}

TEST(ChatBadges, TotalsFollowTheListRowsAndItsRefreshes) {
  // Each case gives the two totals its rows should lead to. In the last one the unarchived 2 stays
  // with the list, while 5 and 7 go to the archive badge as 12, although the 7 belongs to a row
  // whose level is none.
  struct Case {
    const char* name;
    QList<ChannelSummary> rows;
    int list, archived;
  } cases[] = {
      {"empty", {}, 0, 0},
      {"plain rows add up", {row(2), row(3)}, 5, 0},
      {"muted rows add nothing", {row(2), row(4, ChatNotifyLevel::mentions), row(1, ChatNotifyLevel::none)}, 2, 0},
      {"archived rows go to their own badge, muted or not",
       {row(2), row(5, ChatNotifyLevel::all, true), row(7, ChatNotifyLevel::none, true)},
       2,
       12},
  };
  for (const Case& c : cases) {
    // This copy is declared before the container, because the override below holds it by reference
    // and reads it again after the list has grown. It therefore has to outlive the container.
    QList<ChannelSummary> rows = c.rows;
    // The override builds its answer from the local list on each run, so an invalidate after the
    // append yields the longer list. It returns a copy, which leaves the test's own list whole for
    // the next run.
    pobi::ProviderContainer container{pobi::ProviderContainer::Options{
        .overrides = {channelSummariesProvider.overrideWith(
            [&rows](pobi::Ref&) -> QCoro::Task<QList<ChannelSummary>> { co_return QList<ChannelSummary>(rows); })}}};
    EXPECT_EQ(pobitest::run(container.future(chatUnreadCountProvider)), c.list) << c.name;
    EXPECT_EQ(pobitest::run(container.future(archivedUnreadCountProvider)), c.archived) << c.name;

    // A refreshed list reaches both badges without touching them.
    rows.append(row(1));
    // One row is added for each badge, with different counts. The list badge has to grow by
    // exactly 1 and the archive badge by exactly 10, so a row counted in the wrong place shows in
    // both sums.
    rows.append(row(10, ChatNotifyLevel::all, true));
    container.invalidate(channelSummariesProvider);
    EXPECT_EQ(pobitest::run(container.future(chatUnreadCountProvider)), c.list + 1) << c.name;
    EXPECT_EQ(pobitest::run(container.future(archivedUnreadCountProvider)), c.archived + 10) << c.name;
  }
}

// The list read's delivery mark goes out while the read's session lasts, never after it ended.
TEST(ChatDelivery, AListReadThatOutlivesItsSessionMarksNothing) {
  // The same read is run twice. With the session kept, one mark must go out, which proves that the
  // setup can produce a mark at all. With the session ended, the count has to stay at zero.
  for (const bool ended : {false, true}) {
    auto http = std::make_shared<pobitest::FakeTransport>();
    // The transport lets a turn pass before it answers. That gap is what allows the container to
    // be destroyed after the request has left and before its answer comes in.
    http->yieldFirst = true;
    bool answered = false;
    // The assignment inside the condition is intended: it runs after the path has matched and
    // yields true, so the flag says that the list request itself was answered. The delivery mark
    // and other requests fall through to the plain null answer.
    http->handler = [&answered](const pobi::HttpRequest& r) {
      if (r.url.path().endsWith(QLatin1String("chat_channel_summary")) && (answered = true))
        return pobitest::jsonResponse(200, QJsonDocument(QJsonArray{QJsonObject{{"channel_id", "c1"}, {"org_id", "o1"}, {"kind", "group"}, {"unread", 2}}}).toJson());
      return pobitest::jsonResponse(200, "null");
    };
    pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
    // The container sits in a unique_ptr so that the test can end the session in the middle of the
    // read. The row cache is overridden with nothing, so the rows can come from the backend's
    // answer alone.
    auto container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWith([&client](pobi::Ref&) { return &client; }),
                      rowCacheProvider.overrideWith([](pobi::Ref&) { return std::optional<RowCache>(); })}});
    // The read is started here and not awaited. The wait below ends as soon as its request has
    // reached the transport, and that is the moment at which the session may be ended.
    auto read = container->future(channelSummariesProvider);
    ASSERT_TRUE(pobitest::waitUntil([&] { return !http->requests.empty(); }, 5'000));
    if (ended) container.reset();
    const auto marks = [&] {
      return std::count_if(http->requests.begin(), http->requests.end(), [](const pobi::HttpRequest& r) {
        return r.url.path().endsWith(QLatin1String("mark_chat_delivered"));
      });
    };
    if (!ended) {
      EXPECT_EQ(pobitest::run(std::move(read)).size(), 1);
      // The mark may still be on its way when the list has been returned, so the count is polled
      // here instead of being read once.
      EXPECT_TRUE(pobitest::waitUntil([&] { return marks() == 1; }, 5'000));
    } else {
      // The answer resumes the read at once; a mark would be sent before the next turn.
      ASSERT_TRUE(pobitest::waitUntil([&] { return answered; }, 5'000));
      QCoreApplication::processEvents();
      EXPECT_EQ(marks(), 0);
    }
  }
}

TEST(ChatBadges, TitlesOfListRows) {
  const auto en = lookupAppLocalizations(L10nLocale(QStringLiteral("en")));
  // The three profiles cover the ways a name can turn out: one padded with spaces, which is
  // trimmed for the title, one of an inactive member, and one with no full name.
  const ProfilesById profiles(QList<Profile>{
      Profile::fromJson(QJsonObject{{"id", "ann"}, {"org_id", "o"}, {"role", "worker"}, {"full_name", " Ann Berg "}}),
      Profile::fromJson(QJsonObject{{"id", "gone"}, {"org_id", "o"}, {"role", "worker"}, {"full_name", "Bo"},
                                    {"active", false}}),
      Profile::fromJson(QJsonObject{{"id", "blank"}, {"org_id", "o"}, {"role", "worker"}})});
  // The title goes by the kind first. The general chat ignores its stored name, and a custom one
  // puts # before its name, even when the name is absent. A direct chat names the other member:
  // Someone when the profile has no name, Former member when the profile is inactive, unknown or
  // not given.
  struct Case {
    ChannelKind kind;
    std::optional<QString> name, other;
    QString title;
    bool former;
  } cases[] = {
      {ChannelKind::general, QStringLiteral("ignored"), std::nullopt, QStringLiteral("All team chat"), false},
      {ChannelKind::custom, QStringLiteral("Crew"), std::nullopt, QStringLiteral("#Crew"), false},
      {ChannelKind::custom, std::nullopt, std::nullopt, QStringLiteral("#"), false},
      {ChannelKind::dm, std::nullopt, QStringLiteral("ann"), QStringLiteral("Ann Berg"), false},
      {ChannelKind::dm, std::nullopt, QStringLiteral("blank"), QStringLiteral("Someone"), false},
      {ChannelKind::dm, std::nullopt, QStringLiteral("gone"), QStringLiteral("Former member"), true},
      {ChannelKind::dm, std::nullopt, QStringLiteral("stranger"), QStringLiteral("Former member"), true},
      {ChannelKind::dm, std::nullopt, std::nullopt, QStringLiteral("Former member"), true},
  };
  for (const Case& c : cases) {
    ChannelSummary s;
    s.kind = c.kind;
    s.name = c.name;
    s.otherUserId = c.other;
    EXPECT_EQ(s.title(*en, profiles), c.title) << qPrintable(c.title);
    EXPECT_EQ(s.isFormerMember(profiles), c.former) << qPrintable(c.title);
  }
}

// The members are built in this order because each needs the one above it: the client takes the
// transport, and the repository takes the client's address. The repository gets no row cache, so
// its searches have to go over the transport.
struct ChatSearchWire : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  ChatRepository repo{&client, std::nullopt};

  // Reads one query parameter of the latest request. It is decoded in full, so the expectations
  // below can be written with plain percent signs and backslashes instead of their escaped forms.
  [[nodiscard]] QString sent(const char* key) const {
    return QUrlQuery(http->last().url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
  }
};

// Spaces and a tab trim down to nothing. Between two wildcards an empty query would match any
// text, so the repository answers with an empty list and sends no request.
TEST_F(ChatSearchWire, ABlankQueryAsksNothing) {
  EXPECT_TRUE(pobitest::run(repo.searchMessages(QStringLiteral("c1"), QStringLiteral("  \t "))).isEmpty());
  EXPECT_TRUE(http->requests.empty());
}

TEST_F(ChatSearchWire, AsksForTheNewestLiveMatchesAndDropsSystemLines) {
  // The three payloads differ on purpose: an empty object, one that marks a system line, and a
  // null. The first and the last are ordinary messages and have to survive, and the one between
  // them is dropped after the answer arrives.
  http->answer(pobitest::jsonResponse(200, QJsonDocument(QJsonArray{
      QJsonObject{{"id", "b"}, {"created_at", "2026-12-16T10:00:00.000002"}, {"payload", QJsonObject{}}},
      QJsonObject{{"id", "pin"}, {"created_at", "2026-12-16T09:00:00Z"},
                  {"payload", QJsonObject{{"system", "pinned"}}}},
      QJsonObject{{"id", "a"}, {"created_at", "2026-12-16T08:00:00+00:00"}, {"payload", QJsonValue()}},
  }).toJson()));
  // The query tests trimming and escaping together. The outer spaces go, then the percent sign,
  // the underscore and the backslash each get a backslash before them, so they match themselves.
  // The wildcards around the result are the only ones left in the pattern.
  const QList<SearchHit> hits = pobitest::run(repo.searchMessages(QStringLiteral("c1"), QStringLiteral(" 50%_off\\ ")));
  EXPECT_EQ(http->last().url.path(), QStringLiteral("/rest/v1/chat_messages"));
  EXPECT_EQ(sent("channel_id"), QStringLiteral("eq.c1"));
  EXPECT_EQ(sent("deleted_at"), QStringLiteral("is.null"));
  EXPECT_EQ(sent("body"), QStringLiteral("ilike.%50\\%\\_off\\\\%"));
  EXPECT_EQ(sent("order"), QStringLiteral("created_at.desc"));
  EXPECT_EQ(sent("limit"), QStringLiteral("200"));
  // A zoneless instant is UTC.
  EXPECT_EQ(hits, (QList<SearchHit>{{utc("2026-12-16T10:00:00.000002Z"), "b"}, {utc("2026-12-16T08:00:00Z"), "a"}}));

  // The server's answer joins what the loaded run found: each message once, newest first.
  const QList<SearchHit> local{{utc("2026-12-16T08:00:00Z"), "a"}, {utc("2026-12-16T11:00:00Z"), "new"}};
  // Message a is in both lists and has to appear once. By time the merged list is new at 11:00, b
  // at 10:00 and a at 08:00, although the local list was given with its older hit first.
  QStringList ids;
  for (const SearchHit& h : mergeHits(local, hits)) ids << h.id;
  EXPECT_EQ(ids, (QStringList{"new", "b", "a"}));
}

TEST(ChatPaging, TheRulesHoldFullMessagesAndTheRepositoryPageSize) {
  auto message = [](const char* id, const char* when) {
    ChatMessage m;
    m.id = QString::fromLatin1(id);
    m.createdAt = utc(when);
    return m;
  };
  // Two messages in one microsecond keep their arrival order; an edit replaces in place.
  QList<ChatMessage> run{message("a", "2026-12-16T08:00:00.000001Z"), message("b", "2026-12-16T08:00:00.000002Z")};
  // The newcomer c has the same microsecond as a and arrived after it, so it belongs behind a and
  // still before b, which is one microsecond later. Sorting by id instead would put it last.
  run = mergedIntoRun(run, message("c", "2026-12-16T08:00:00.000001Z"));
  ChatMessage edited = message("a", "2026-12-16T08:00:00.000001Z");
  edited.body = QStringLiteral("edited");
  run = mergedIntoRun(run, edited);
  QStringList ids;
  for (const ChatMessage& m : run) ids << m.id;
  EXPECT_EQ(ids, (QStringList{"a", "c", "b"}));
  EXPECT_EQ(run.first().body, QStringLiteral("edited"));

  // A full page from the repository that shares nothing with the run lets the older run go.
  QList<ChatMessage> page;
  // The page is filled to exactly the repository's page size with ids p0, p1 and so on, none of
  // which is in the run. Both conditions are needed for the older run to be let go: a full page
  // and no shared message.
  for (int i = 0; i < int(kChatPageSize); ++i) page << message(qPrintable(QStringLiteral("p%1").arg(i)), "2026-12-17T08:00:00Z");
  EXPECT_TRUE(heldAfterPage(run, page).isEmpty());
  // One message fewer and the page is no longer full, so the run of three is kept whole although
  // the two still share nothing.
  EXPECT_EQ(heldAfterPage(run, page.mid(1)).size(), run.size());
}

TEST(ChatOutboxJournal, MediaEntriesReadBackWithoutTheirBytes) {
  // The first entry is a picked item with its bytes and its poster in memory. The second, made
  // from it below, is a video known by its path with the poster held apart. The two kinds are
  // written to the journal in different ways.
  OutgoingMessage photo;
  photo.id = QStringLiteral("m1");
  photo.chatId = QStringLiteral("c1");
  photo.orgId = QStringLiteral("o1");
  photo.senderId = QStringLiteral("u1");
  photo.kind = MessageKind::media;
  photo.createdAt = utc("2026-12-16T08:00:00.000001Z");
  photo.picked = PickedPhoto{.name = QStringLiteral("clip.mp4"),
                             .bytes = "video",
                             .mimeType = QStringLiteral("video/mp4"),
                             .source = TaskAttachmentSource::camera,
                             .isVideo = true,
                             .posterBytes = QByteArray("poster")};
  OutgoingMessage video = photo;
  video.picked.reset();
  video.videoPath = QStringLiteral("/tmp/picked/clip.mov");
  video.poster = QByteArray("poster");

  // The bytes lie in files beside the journal; everything else is in the record.
  const OutgoingMessage photoBack = OutgoingMessage::fromJson(photo.toJson());
  ASSERT_TRUE(photoBack.picked.has_value());
  // The expected value is the original without its two byte fields. Comparing whole structures
  // this way also checks the name, the type, the source and the video flag.
  PickedPhoto expected = *photo.picked;
  expected.bytes.clear();
  expected.posterBytes.reset();
  EXPECT_EQ(*photoBack.picked, expected);
  // The record keeps a flag in place of the poster's bytes. After a restart that flag is what
  // tells a message that had a poster from one that never had any.
  EXPECT_TRUE(photo.toJson()[QStringLiteral("picked")].toObject()[QStringLiteral("has_poster")].toBool());

  const OutgoingMessage videoBack = OutgoingMessage::fromJson(video.toJson());
  EXPECT_FALSE(videoBack.picked.has_value());
  EXPECT_EQ(videoBack.videoPath, video.videoPath);
  EXPECT_TRUE(video.toJson()[QStringLiteral("has_video_poster")].toBool());
}

// Only a message that failed may be dropped: one still waiting or on its way stays queued and on the
// device, and a later start sends it.
TEST(ChatOutboxDrop, AMessageThatHasNotFailedStaysQueuedAndJournalled) {
  auto http = std::make_shared<pobitest::FakeTransport>();
  http->yieldFirst = true;  // the send is under way until the next turn
  http->handler = [](const pobi::HttpRequest&) -> pobi::HttpResponse {
    throw std::runtime_error("SocketException: Connection refused");
  };
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // This queued answer serves the sign-in. Requests after it fall to the handler above, which
  // throws, so the message's send ends as a network failure.
  http->answer(pobitest::jsonResponse(200, R"({"access_token":"t","token_type":"bearer","expires_in":3600,)"
                                           R"("refresh_token":"r","user":{"id":"u1","aud":"authenticated"}})"));
  pobitest::run(client.auth().signInWithPassword({.email = QStringLiteral("u1@pobi.test"), .password = "pw"}));
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  // Each start builds a new container over the same client, preferences folder and owner. What one
  // start has written to disk is therefore what the next one finds, as when the app is opened
  // again.
  const auto start = [&] {
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      hkOwnerProvider.overrideWithValue(std::optional<HkOwner>(HkOwner{.orgId = "o1", .userId = "u1"}))}});
  };
  OutgoingMessage m;
  m.id = QStringLiteral("m1");
  m.chatId = QStringLiteral("c1");
  m.orgId = QStringLiteral("o1");
  m.senderId = QStringLiteral("u1");
  m.body = QStringLiteral("On my way");
  m.createdAt = utc("2026-12-16T08:00:00.000001Z");
  // Lists the queue as id and status in one string, so that one comparison checks both. A status
  // other than pending is written as failed.
  const auto queued = [](pobi::ProviderContainer& c) {
    QStringList ids;
    for (const OutgoingMessage& e : c.read(chatOutboxProvider)) ids << e.id + QLatin1Char(':') +
        (e.status == OutgoingStatus::pending ? QStringLiteral("pending") : QStringLiteral("failed"));
    return ids;
  };

  auto c = start();
  // The subscription keeps the outbox alive between the reads. It is closed before the container
  // is let go, here and again after the second start.
  pobi::Subscription keep = c->listen(chatOutboxProvider, [] {});
  ChatOutbox& outbox = c->notifier(chatOutboxProvider);
  outbox.send(m, {});
  // The drop is tried in the same turn as the send, while the transport has not answered yet. It
  // has to be refused and leave the entry pending, because the request may already be on its way.
  EXPECT_FALSE(outbox.drop(QStringLiteral("m1"))) << "on its way";
  EXPECT_EQ(queued(*c), QStringList{QStringLiteral("m1:pending")});
  ASSERT_TRUE(pobitest::waitUntil([&] { return queued(*c) == QStringList{QStringLiteral("m1:failed")}; }, 3000));
  // The journal is written apart from the queue in memory. Waiting for it here makes sure that the
  // failed entry is on disk before the container goes, or the next start might have nothing to
  // restore.
  ASSERT_TRUE(pobitest::run(outbox.onDisk()));
  keep.close();
  c.reset();

  // The next start has it back, and once it has failed the member may drop it for good.
  c = start();
  keep = c->listen(chatOutboxProvider, [] {});
  ChatOutbox& again = c->notifier(chatOutboxProvider);
  ASSERT_EQ(queued(*c), QStringList{QStringLiteral("m1:failed")});
  ASSERT_TRUE(again.drop(QStringLiteral("m1")));
  EXPECT_TRUE(queued(*c).isEmpty());
  ASSERT_TRUE(pobitest::run(again.onDisk()));
  keep.close();
  c.reset();
  // A third start is what shows that the drop reached the journal. An empty queue in the second
  // one would only prove that the entry had left memory.
  c = start();
  EXPECT_TRUE(queued(*c).isEmpty());
}

// No test data is needed beyond the client. What is checked is the providers' starting state and
// their lifetimes, so each one is read without a subscription that would hold it.
TEST(ChatVoiceProviders, OnePlayerPerSessionAndNothingPlayingAtFirst) {
  auto http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  pobi::ProviderContainer container{
      pobi::ProviderContainer::Options{.overrides = {supabaseClientProvider.overrideWithValue(&client)}}};
  const Playback<ChatMessage> idle = container.read(playbackProvider);
  EXPECT_FALSE(idle.messageId.has_value());
  EXPECT_FALSE(idle.playing);
  EXPECT_TRUE(idle.queue.isEmpty());

  const std::shared_ptr<VoicePlayer> player = container.read(voicePlayerProvider);
  ASSERT_NE(player, nullptr);
  // Kept for the session, unlike the recorder, which goes once nobody holds it.
  const std::shared_ptr<VoiceRecorder> recorder = container.read(voiceRecorderProvider);
  // One turn of the event loop lets a provider without listeners be disposed. The test still holds
  // the first recorder, so the second cannot be created at the same address and be mistaken for
  // it.
  QCoreApplication::processEvents();
  EXPECT_EQ(container.read(voicePlayerProvider), player) << "one voice note plays at a time";
  EXPECT_NE(container.read(voiceRecorderProvider), recorder);
}

}  // namespace chat_wire
