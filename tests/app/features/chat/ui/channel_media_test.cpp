// A chat's media: which thumbnail a tile shows, when "See all" shows, the section's twelve tiles, and
// the page that asks for sixty more only while a full page came back.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/chat/ui/channel_media_section.h"
#include "app/l10n/app_localizations.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace channel_media_test {

using namespace app;

// A higher n means an older item, one second for each step, so m0 is the newest in any list made
// from these.
ChatMessage media(int n, bool video = false, bool thumb = true) {
  ChatMessage m;
  m.id = QStringLiteral("m%1").arg(n);
  m.orgId = QStringLiteral("o1");
  m.channelId = QStringLiteral("c1");
  m.senderId = QStringLiteral("me");
  m.kind = MessageKind::media;
  m.attachmentPath = QStringLiteral("o1/c1/%1.jpg").arg(n);
  if (thumb) m.attachmentThumbPath = QStringLiteral("o1/c1/%1-thumb.jpg").arg(n);
  m.attachmentIsVideo = video;
  // The widening to qint64 comes before the multiplication, since an int product would overflow
  // from n = 2148 on. For n = 3 the time is three seconds before the fixed instant.
  m.createdAt = pobi::Instant::fromEpochMicros(1'700'000'000'000'000 - qint64(n) * 1'000'000);
  return m;
}

// Gives consecutive items from newest to oldest: many(59, 60) runs from m60 to m118.
QList<ChatMessage> many(int count, int from = 0) {
  QList<ChatMessage> out;
  for (int i = 0; i < count; ++i) out << media(from + i);
  return out;
}

TEST(ChannelMediaRules, ThumbnailsAndSeeAll) {
  EXPECT_EQ(mediaThumbPath(media(1)), QStringLiteral("o1/c1/1-thumb.jpg"));
  EXPECT_EQ(mediaThumbPath(media(1, false, false)), QStringLiteral("o1/c1/1.jpg")) << "a photo stands for itself";
  EXPECT_EQ(mediaThumbPath(media(1, true, false)), std::nullopt) << "a video without a thumbnail has none";
  // A known count decides alone: 40 with 3 loaded offers "See all", 12 with 12 loaded does not.
  // With no count, the loaded items are measured against the same limit of twelve.
  const struct {
    std::optional<int> count;
    int loaded;
    bool seeAll;
  } cases[] = {{12, 12, false}, {13, 13, true}, {std::nullopt, 13, true}, {std::nullopt, 12, false}, {40, 3, true}, {0, 0, false}};
  for (const auto& c : cases) EXPECT_EQ(mediaShowsSeeAll(c.count, c.loaded), c.seeAll) << c.loaded;
}

// The client is built on the transport and the container points at the client, so the order of the
// members matters, and a container must not outlive the fixture.
struct ChannelMedia : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // The list and count feed the section. The full page loads its items through the client instead,
  // which is why its test passes an empty list here.
  std::unique_ptr<pobi::ProviderContainer> containerWith(QList<ChatMessage> list, int count) {
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      channelMediaProvider(QStringLiteral("c1")).overrideWithValue(list),
                      channelMediaCountProvider(QStringLiteral("c1")).overrideWithValue(count)}});
  }
};

TEST_F(ChannelMedia, TheSectionShowsTwelveTilesAndSeeAllPastThem) {
  // The first row has more chats' media on the server than it has loaded, 20 against 13, and the
  // label gives the server's number. A count of zero drops the number from the label.
  for (const auto& [items, count, seeAll, label] : std::vector<std::tuple<int, int, bool, QString>>{
           {13, 20, true, uiTexts().chatMediaSectionCount(20)}, {12, 12, false, uiTexts().chatMediaSectionCount(12)},
           {0, 0, false, uiTexts().chatMediaSection()}}) {
    auto container = containerWith(many(items), count);
    ChannelMediaSection section(*container, QStringLiteral("c1"));
    section.resize(350, 400);
    section.show();
    // The empty case never gets a first tile, so the wait also accepts the sign that there is no
    // media.
    ASSERT_TRUE(pobitest::waitUntil([&] {
      return section.findChild<QWidget*>(QStringLiteral("chat-media-tile-m0")) || section.findChild<QWidget*>("chat-media-none");
    }, 3000));
    int tiles = 0;
    // Looks one past the limit: with 13 items, m12 must be missing for the sum to come to 12.
    for (int i = 0; i < 13; ++i) tiles += section.findChild<QWidget*>(QStringLiteral("chat-media-tile-m%1").arg(i)) ? 1 : 0;
    EXPECT_EQ(tiles, std::min(items, 12)) << items;
    EXPECT_EQ(section.findChild<QWidget*>(QStringLiteral("chat-info-media-see-all")) != nullptr, seeAll) << items;
    EXPECT_EQ(section.findChild<StyledText*>(QStringLiteral("chat-media-label"))->text(), label.toUpper());
  }
}

TEST_F(ChannelMedia, ThePageAsksForMoreOnlyAfterAFullPage) {
  int asked = 0;
  // Set before the screen exists, because the screen asks for its first page by itself. Other
  // requests get an empty list and do not move the page counter.
  http->handler = [&](const pobi::HttpRequest& r) {
    if (!r.url.toString().contains(QStringLiteral("chat_channel_media"))) return pobitest::jsonResponse(200, "[]");
    QJsonArray rows;
    // The first answer holds m0 to m59, a full page; the second holds m60 to m118, one short. The
    // counter is raised after the rows are made, so it still tells which page is being answered.
    for (const ChatMessage& m : many(asked == 0 ? 60 : 59, asked * 60)) rows.append(m.toJson());
    ++asked;
    return pobitest::jsonResponse(200, QJsonDocument(rows).toJson());
  };
  auto container = containerWith({}, 0);
  ChannelMediaScreen screen(*container, QStringLiteral("c1"));
  screen.resize(390, 844);
  screen.show();
  // Waiting for loading to end as well keeps the load() below from running into the first one.
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.items().size() == 60 && !screen.loading(); }, 3000));
  EXPECT_TRUE(screen.hasMore()) << "a full page may have more behind it";
  pobitest::run(screen.load());
  // 60 from the first page and 59 from the second. The short page is what tells the screen that
  // nothing is left.
  EXPECT_EQ(screen.items().size(), 119);
  EXPECT_FALSE(screen.hasMore());
  QJsonObject second;
  // Each match overwrites the one before, so the body kept is that of the last media request, the
  // second page.
  for (const auto& r : http->requests)
    if (r.url.toString().contains(QStringLiteral("chat_channel_media"))) second = QJsonDocument::fromJson(r.body).object();
  EXPECT_EQ(second.value("p_limit").toInt(), 60);
  EXPECT_FALSE(second.value("p_before").isNull()) << "the next page starts before the last item held";
}

}  // namespace channel_media_test
