// The chat list over fixed rows: what a row says and marks, previews with the sender and mentions,
// the list's order and filters, the unread pill, a new message that makes only its own row again,
// the one page per chat of openChat, the notify levels and the group's name; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/chat/ui/chat_empty_card.h"
#include "app/features/chat/ui/chat_home_screen.h"
#include "app/features/chat/ui/chat_row.h"
#include "app/features/chat/ui/group_avatar.h"
#include "app/features/chat/ui/new_channel_sheet.h"
#include "app/features/chat/ui/notify_level_sheet.h"
#include "app/features/chat/ui/open_chat.h"
#include "app/features/chat/ui/presence_widgets.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

// For literals in this test: a string that does not parse would leave an empty optional to
// dereference.
pobi::Instant at(const char* iso) { return *pobi::Instant::parse(QString::fromLatin1(iso)); }

Profile person(const char* id, const char* name, const char* role = "worker") {
  return Profile::fromJson({{"id", QString::fromLatin1(id)}, {"org_id", "o1"}, {"role", QString::fromLatin1(role)},
                            {"full_name", QString::fromLatin1(name)}});
}

// Without a time the summary counts as a chat that has no messages yet, which changes its text,
// its place in the list and whether it shows at all.
ChannelSummary chat(const char* id, ChannelKind kind, std::optional<const char*> last = {}) {
  ChannelSummary s;
  s.channelId = QString::fromLatin1(id);
  s.orgId = QStringLiteral("o1");
  s.kind = kind;
  if (last) s.lastMessageAt = at(*last);
  return s;
}

// Both coroutines take their list by value, so the frame keeps it alive after the caller's copy is
// gone.
QCoro::Task<QList<ChannelSummary>> answer(QList<ChannelSummary> list) { co_return list; }
QCoro::Task<ProfilesById> members(ProfilesById list) { co_return list; }

const AppLocalizations& t() { return uiTexts(); }

TEST(ChatPreview, RunsPickOutTheSenderAndMentions) {
  using K = PreviewRun::Kind;
  // Put end to end, the runs give the text back unchanged. The colon belongs to the sender where
  // it follows directly; after a space, as in "Ana : salut", it goes to the plain run. The dot
  // inside "@max.f" stays in the mention.
  const struct {
    const char* name;
    QString text;
    std::optional<QString> sender;
    QList<PreviewRun> runs;
  } cases[] = {
      {"sender, words, mention, end", QStringLiteral("Ana: ask @max.f now!"), QStringLiteral("Ana"),
       {{QStringLiteral("Ana:"), K::sender}, {QStringLiteral(" ask "), K::plain}, {QStringLiteral("@max.f"), K::mention},
        {QStringLiteral(" now!"), K::plain}}},
      {"French colon stays out of the sender", QStringLiteral("Ana : salut"), QStringLiteral("Ana"),
       {{QStringLiteral("Ana"), K::sender}, {QStringLiteral(" : salut"), K::plain}}},
      {"unknown sender: no sender run", QStringLiteral("hello @all"), std::nullopt,
       {{QStringLiteral("hello "), K::plain}, {QStringLiteral("@all"), K::mention}}},
      {"the name elsewhere is no sender", QStringLiteral("Hi Ana"), QStringLiteral("Ana"),
       {{QStringLiteral("Hi Ana"), K::plain}}},
  };
  for (const auto& c : cases) EXPECT_EQ(previewRuns(c.text, c.sender), c.runs) << c.name;
}

// A preview's line in either direction: the sender at the row's start, the message beside it as one
// block read in its own direction, so an English message in an Arabic row keeps its full stop at its
// end (not at the far left) and its mention between its words, and an Arabic one reads right to left.
TEST(ChatPreview, TheMessageReadsInItsOwnDirectionBesideTheSender) {
  // The font is chosen from the run's own text, and the layout is given this same function, so
  // widths measured here agree with the widths it works with.
  const auto fontOf = [](const PreviewRun& r) { return fontFor(AppType::style(400, 14.5), r.text); };
  const auto widthOf = [&](const QString& text) { return QFontMetricsF(fontOf({text})).horizontalAdvance(text); };
  // Arabic words that end in a full stop, the sign that would land on the wrong side if the row's
  // direction were used for the message.
  const QString arabic = QStringLiteral("\u062a\u0645 \u0627\u0644\u062a\u0646\u0638\u064a\u0641.");
  const struct Case {
    const char* name;
    Qt::LayoutDirection row;
    QString text;
    QString sender;
    Qt::LayoutDirection message;
  } cases[] = {
      {"English in an Arabic row", Qt::RightToLeft, QStringLiteral("Max Turner: Flat 4 is done, ask @hannah."),
       QStringLiteral("Max Turner"), Qt::LeftToRight},
      {"Arabic in an Arabic row", Qt::RightToLeft, QStringLiteral("Max Turner: ") + arabic, QStringLiteral("Max Turner"),
       Qt::RightToLeft},
      {"English in an English row", Qt::LeftToRight, QStringLiteral("Max Turner: Flat 4 is done, ask @hannah."),
       QStringLiteral("Max Turner"), Qt::LeftToRight},
  };
  // The width of the line, and so also the right edge where the sender must end in a right-to-left
  // row.
  constexpr double kWidth = 380;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The runs come back in reading order with the sender first, whichever side it is placed on.
    const QList<PlacedRun> placed = placePreviewRuns(previewRuns(c.text, c.sender), kWidth, c.row, fontOf);
    ASSERT_GE(placed.size(), 2);
    const PlacedRun& sender = placed.first();
    EXPECT_EQ(sender.kind, PreviewRun::Kind::sender);
    EXPECT_EQ(sender.direction, c.row);
    // Left to right, the sender's left edge is at 0; right to left, its right edge is at 380.
    EXPECT_NEAR(c.row == Qt::RightToLeft ? sender.left + sender.width : sender.left, c.row == Qt::RightToLeft ? kWidth : 0, 0.01)
        << "the sender at the row's start";
    // The message's runs in its reading order, each after the last in its direction, the first one
    // a space clear of the sender.
    const double gap = widthOf(QStringLiteral(" "));
    // Where the message must begin. With a sender 80 wide and a gap of 4 that is 84 from the left,
    // or 380 - 80 - 4 = 296 in a right-to-left row, from where the block extends to the left.
    double end = c.row == Qt::RightToLeft ? sender.left - gap : sender.left + sender.width + gap;
    QString read;
    QRectF block;
    // Starts at 1, as the sender is run 0 and is not part of the message's block.
    for (qsizetype i = 1; i < placed.size(); ++i) {
      const PlacedRun& run = placed[i];
      EXPECT_EQ(run.direction, c.message) << run.text.toStdString();
      // The height of 1 is there to make a proper rectangle out of a run; just the left and right
      // edges are used.
      block = block.isNull() ? QRectF(run.left, 0, run.width, 1) : block.united(QRectF(run.left, 0, run.width, 1));
      read += run.text;
      // The first run of the message has no run of the same block before it to touch.
      if (i == 1) continue;
      const PlacedRun& before = placed[i - 1];
      // Neighbours share an edge: left to right, a run begins where the last one ended; right to
      // left, its right edge meets the left edge of the last one.
      EXPECT_NEAR(c.message == Qt::RightToLeft ? run.left + run.width : run.left,
                  c.message == Qt::RightToLeft ? before.left : before.left + before.width, 0.01)
          << run.text.toStdString();
    }
    // Skips the sender, the colon and the space, which is 10 + 2 = 12 characters for "Max Turner:
    // ".
    EXPECT_EQ(read, c.text.mid(c.sender.size() + 2)) << "the message whole, its leading space between it and the sender";
    EXPECT_NEAR(c.row == Qt::RightToLeft ? block.right() : block.left(), end, 0.5) << "the block beside the sender";
  }
  // Too long for the line: the message is cut at its end with an ellipsis, inside the line.
  const QList<PlacedRun> cut = placePreviewRuns(
      previewRuns(QStringLiteral("Max Turner: Flat 4 is done and the keys are back in the box."), QStringLiteral("Max Turner")),
      160, Qt::RightToLeft, fontOf);
  // The sender and one shortened message. There is no mention in this text to split it further.
  ASSERT_EQ(cut.size(), 2);
  EXPECT_TRUE(cut[1].text.endsWith(QChar(0x2026))) << cut[1].text.toStdString();
  // In a right-to-left row the message grows to the left, so running out of the line would show as
  // a negative left edge.
  EXPECT_GE(cut[1].left, -0.01);
}

TEST(ChatRowContent, TitlePreviewTimeGlyphAndMarks) {
  const ProfilesById profiles({person("me", "Max Field", "manager"), person("h", "Hannah Reed"), person("z", "Zoe Hill")});
  // The fixed present. Times are compared with this instant and not with the clock, so the
  // expected texts stay the same from day to day.
  const pobi::Instant now = at("2026-03-04T15:00:00Z");
  // Takes the summary by value and moves it in, so one summary can be used in several calls. The
  // viewer is the manager "me" throughout.
  auto inputs = [&](ChannelSummary s, QSet<QString> hidden = {}) {
    return ChatRowInputs{std::move(s), profiles, person("me", "Max Field", "manager"), now, std::move(hidden), {}};
  };
  ChannelSummary mine = chat("d1", ChannelKind::dm, "2026-03-04T09:30:00Z");
  mine.otherUserId = QStringLiteral("h");
  // The viewer's own message: the preview names "you" and not the profile's name.
  mine.lastSenderId = QStringLiteral("me");
  mine.lastPreview = QStringLiteral("On my way");
  // The sender "z" is a known person here; the message is hidden because the call below passes "z"
  // in the hidden set.
  ChannelSummary hidden = chat("g1", ChannelKind::custom, "2026-03-04T09:00:00Z");
  hidden.name = QStringLiteral("crew");
  hidden.lastSenderId = QStringLiteral("z");
  hidden.lastPreview = QStringLiteral("psst");
  ChannelSummary empty = chat("g2", ChannelKind::general);
  // A text message with a time but no words is how a deleted one looks. It was sent 18 hours
  // before the fixed present, yet on the day before, so the row gives the date and not the hour.
  ChannelSummary deleted = chat("g3", ChannelKind::general, "2026-03-03T21:00:00Z");
  deleted.lastKind = MessageKind::text;
  ChannelSummary photo = chat("g4", ChannelKind::custom, "2026-03-04T08:00:00Z");
  photo.lastAttachmentKind = LastAttachmentKind::photo;
  // Copies the photo summary, attachment kind included, and then marks it as a video. The play
  // glyph expected below means that the video flag wins over the photo kind.
  ChannelSummary video = photo;
  video.lastKind = MessageKind::media;
  video.lastIsVideo = true;
  // Unread and muted at once: lowering the notify level leaves the unread mark in place.
  ChannelSummary muted = chat("g5", ChannelKind::custom, "2026-03-04T08:00:00Z");
  muted.unread = 3;
  muted.notifyLevel = ChatNotifyLevel::mentions;
  muted.lastPreview = QStringLiteral("x");

  const ChatRowContent a = chatRowContent(t(), inputs(mine));
  EXPECT_EQ(a.title, QStringLiteral("Hannah Reed"));
  EXPECT_EQ(a.preview, t().chatPreviewFrom(t().chatYou(), QStringLiteral("On my way")));
  EXPECT_EQ(a.time, QStringLiteral("09:30"));
  // An ordinary text with words needs no glyph.
  EXPECT_FALSE(a.kindGlyph);
  const ChatRowContent b = chatRowContent(t(), inputs(hidden, {QStringLiteral("z")}));
  EXPECT_EQ(b.title, QStringLiteral("#crew"));
  EXPECT_EQ(b.preview, t().chatHiddenMessage());
  EXPECT_TRUE(b.hiddenSender);
  const ChatRowContent c = chatRowContent(t(), inputs(empty));
  EXPECT_EQ(c.preview, t().chatNoMessagesYet());
  // With no last message there is no time to show, and no glyph either.
  EXPECT_FALSE(c.time);
  EXPECT_FALSE(c.kindGlyph);
  const ChatRowContent d = chatRowContent(t(), inputs(deleted));
  EXPECT_EQ(d.preview, t().chatDeletedMessage());
  EXPECT_EQ(d.kindGlyph, LumoGlyph::chat);
  EXPECT_EQ(d.time, QStringLiteral("3 Mar")) << "yesterday evening is another day";
  EXPECT_EQ(chatRowContent(t(), inputs(photo)).kindGlyph, LumoGlyph::camera);
  EXPECT_EQ(chatRowContent(t(), inputs(video)).kindGlyph, LumoGlyph::play);
  const ChatRowContent m = chatRowContent(t(), inputs(muted));
  EXPECT_TRUE(m.unread);
  EXPECT_TRUE(m.muted);
}

// Files and polls are stored with an empty body, so the list's rows hold an empty preview for them.
TEST(ChatRowContent, AMessageWithoutTextShowsItsKindSentenceAndGlyph) {
  const ProfilesById profiles({person("me", "Max Field", "manager"), person("h", "Hannah Reed")});
  // Built through fromJson, so the empty preview passes through the same parsing as a row from the
  // backend.
  const auto row = [](const char* kind, const char* preview) {
    return ChannelSummary::fromJson(QJsonObject{{"channel_id", "d1"}, {"org_id", "o"}, {"kind", "dm"},
                                                {"other_user_id", "h"}, {"last_message_at", "2026-03-04T09:30:00Z"},
                                                {"last_preview", preview}, {"last_sender_id", "me"},
                                                {"last_kind", kind}});
  };
  const struct {
    const char* kind;
    const char* preview;
    QString sentence;
    LumoGlyph glyph;
  } cases[] = {
      {"file", "", t().notifChatSentFile(), LumoGlyph::fileDoc},
      {"poll", "", t().notifChatSentPoll(), LumoGlyph::pollBars},
      {"file", "  ", t().notifChatSentFile(), LumoGlyph::fileDoc},
  };
  // The third case shows that a preview of nothing but spaces counts as empty. The sender is the
  // viewer, so the sentence for the kind is wrapped as "you" in the same way as typed words would
  // be.
  for (const auto& c : cases) {
    const ChatRowContent got = chatRowContent(
        t(), ChatRowInputs{row(c.kind, c.preview), profiles, person("me", "Max Field", "manager"),
                           at("2026-03-04T15:00:00Z"), {}, {}});
    EXPECT_EQ(got.preview, t().chatPreviewFrom(t().chatYou(), c.sentence)) << c.kind;
    EXPECT_EQ(got.kindGlyph, c.glyph) << c.kind;
  }
}

// The backend's notice of a pin is a text row with an empty body: the row says who pinned or unpinned,
// as the conversation's own line does, even from a sender the viewer hid; a deleted message stays one.
TEST(ChatRowContent, APinNoticeSaysWhoPinnedOrUnpinned) {
  const ProfilesById profiles({person("me", "Max Field", "manager"), person("h", "Hannah Reed")});
  // The system value is the one thing that tells a pin notice from a deleted message, since both
  // are text rows with an empty body. Without it the key is left out.
  const auto row = [](const char* sender, std::optional<const char*> system) {
    QJsonObject json{{"channel_id", "g1"}, {"org_id", "o"}, {"kind", "general"},
                     {"last_message_at", "2026-03-04T09:30:00Z"}, {"last_preview", ""},
                     {"last_sender_id", sender}, {"last_kind", "text"}};
    if (system) json.insert("last_system", *system);
    return ChannelSummary::fromJson(json);
  };
  // The viewer's own notice uses the full name and not "you", and the sender "x", who has no
  // profile, is called someone.
  const struct {
    const char* what;
    ChannelSummary summary;
    QSet<QString> hidden;
    QString preview;
    std::optional<LumoGlyph> glyph;
  } cases[] = {
      {"pinned by another", row("h", "pinned"), {}, t().chatPinnedSystem(QStringLiteral("Hannah Reed")), std::nullopt},
      {"unpinned by me", row("me", "unpinned"), {}, t().chatUnpinnedSystem(QStringLiteral("Max Field")), std::nullopt},
      {"pinned by a hidden sender", row("h", "pinned"), {QStringLiteral("h")},
       t().chatPinnedSystem(QStringLiteral("Hannah Reed")), std::nullopt},
      {"pinned by someone unknown", row("x", "pinned"), {}, t().chatPinnedSystem(t().commonSomeone()), std::nullopt},
      {"a deleted message", row("h", std::nullopt), {}, t().chatDeletedMessage(), LumoGlyph::chat},
  };
  for (const auto& c : cases) {
    const ChatRowContent got = chatRowContent(
        t(), ChatRowInputs{c.summary, profiles, person("me", "Max Field", "manager"), at("2026-03-04T15:00:00Z"),
                           c.hidden, {}});
    // Compared with the hidden set in force: the notice from "h" keeps its text even while "h" is
    // hidden.
    EXPECT_EQ(got.preview, c.preview) << c.what;
    EXPECT_EQ(got.kindGlyph, c.glyph) << c.what;
    // Must be false for the notice from the hidden "h" too, or the row would be treated as a
    // hidden message.
    EXPECT_FALSE(got.hiddenSender) << c.what;
  }
}

TEST(ChatSmallRules, NotifyLevelsGroupNamesPresenceDotsAndCaptions) {
  // The flag takes the mentions level away and leaves two choices; without it there are three.
  EXPECT_EQ(notifyLevelsFor(true), (QList<ChatNotifyLevel>{ChatNotifyLevel::all, ChatNotifyLevel::none}));
  EXPECT_EQ(notifyLevelsFor(false).size(), 3);
  // Trims first and then drops one leading #, so "##crew" keeps one and " # " leaves nothing to
  // send.
  for (const auto& [typed, sent] : std::vector<std::pair<const char*, const char*>>{
           {"  housekeeping ", "housekeeping"}, {"#crew", "crew"}, {"##crew", "#crew"}, {" # ", ""}})
    EXPECT_EQ(channelNameToSend(QString::fromLatin1(typed)), QString::fromLatin1(sent)) << typed;
  // The values fit 0.6 of the radius, held between 10 and 18: 22 gives 13.2, 10 would give 6 and
  // is raised to 10, and 40 would give 24 and is cut to 18.
  for (const auto& [radius, dot] : std::vector<std::pair<double, double>>{{10, 10}, {22, 13.2}, {40, 18}})
    EXPECT_DOUBLE_EQ(PresenceAvatar::dotDiameter(radius), dot) << radius;

  const pobi::Instant now = at("2026-03-04T15:00:00Z");
  // The online flag passed below is true, but the mode the person chose comes first and the line
  // says away.
  Profile away = Profile::fromJson({{"id", "a"}, {"org_id", "o1"}, {"role", "worker"}, {"presence_mode", "away"},
                                    {"status_emoji", "🤒"}, {"status_text", "Off sick"}});
  EXPECT_EQ(dmPresenceLine(t(), &away, true, now),
            t().chatPresenceAway() + QStringLiteral(" · 🤒 Off sick"));
  // The pause ends in the year 9999, which the caption words as a pause without an end.
  Profile paused = Profile::fromJson({{"id", "p"}, {"org_id", "o1"}, {"role", "worker"}, {"status_text", "Busy"},
                                      {"notifications_paused_until", "9999-12-31T00:00:00Z"}});
  EXPECT_EQ(chatHomeCaption(t(), &paused, now), t().chatPausedForever()) << "a pause wins over the status";
  // While no profile is loaded there is no caption at all.
  EXPECT_EQ(chatHomeCaption(t(), nullptr, now), std::nullopt);
}

TEST(ChatAvatars, GroupAndPresenceAvatarsLayOutTheirParts) {
  // The width comes to six times the radius, or three times the avatar's diameter: 26 gives 156.
  for (const auto& [radius, width] : std::vector<std::pair<double, int>>{{26, 156}, {52, 312}, {11, 66}, {38, 228}})
    EXPECT_EQ(GroupAvatar::decodeWidth(radius), width) << radius;
  // Twice as wide as it is high, while the avatar below must still measure 52 by 52.
  QImage wide(800, 400, QImage::Format_RGB32);
  wide.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  wide.save(&buffer, "PNG");
  // In the first case the picked bytes and the stored path are both given, and the bytes must be
  // shown without any loading.
  const struct {
    const char* name;
    std::optional<QByteArray> bytes;
    std::optional<QString> path;
    bool photo;
  } cases[] = {{"picked bytes win over a stored path", png, QStringLiteral("o1/c1/1-photo.jpg"), true},
               {"bytes that do not decode leave the mark", QByteArray("nope"), std::nullopt, false},
               {"no photo at all", std::nullopt, std::nullopt, false}};
  for (const auto& c : cases) {
    // Asked right after construction with no wait, so picked bytes have to be decoded by then.
    GroupAvatar avatar({.kind = ChannelKind::custom, .photoPath = c.path, .radius = 26, .localBytes = c.bytes});
    EXPECT_EQ(avatar.showsPhoto(), c.photo) << c.name;
    // Twice the radius each way, with or without a photo, so a row does not move when a picture is
    // missing.
    EXPECT_EQ(avatar.size(), QSize(52, 52)) << c.name;
  }
  PresenceAvatar nobody({.radius = 22});
  nobody.resize(44, 44);
  auto* dot = nobody.findChild<QWidget*>(QStringLiteral("presence-dot-none"));
  ASSERT_NE(dot, nullptr) << "a dot without a profile is keyed none";
  // The dot for radius 22 measures 13.2; another 4 is added around it, and 17.2 is rounded up to
  // 18 whole pixels.
  EXPECT_EQ(dot->width(), int(std::ceil(13.2 + 4)));
}

// The overrides read rows and profiles through the fixture each time a provider runs, so a test
// can change them and then invalidate the provider. The container is declared last and goes first,
// before the client and the lists it refers to.
struct ChatList : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  QList<ChannelSummary> rows;
  ProfilesById profiles{QList<Profile>{person("me", "Max Field", "manager"), person("h", "Hannah Reed"),
                                       person("z", "Zoe Hill"), person("r", "Rob Stone")}};
  std::unique_ptr<pobi::ProviderContainer> container;

  // Six chats that between them cover the list's rules: pinned, muted, mentioned, empty and
  // archived. Subclasses must call this before they use the container.
  void SetUp() override {
    ChannelSummary team = chat("team", ChannelKind::general, "2026-03-04T09:00:00Z");
    team.lastSenderId = QStringLiteral("z");
    team.lastPreview = QStringLiteral("Keys are in the office @max");
    team.unread = 2;
    // One unread mention among the two unread messages, which gives the row its mention mark
    // beside the badge.
    team.unreadMentionIds = {QStringLiteral("m1")};
    ChannelSummary crew = chat("crew", ChannelKind::custom, "2026-03-04T08:00:00Z");
    crew.name = QStringLiteral("riverside");
    crew.lastSenderId = QStringLiteral("me");
    crew.lastPreview = QStringLiteral("Great work today");
    crew.notifyLevel = ChatNotifyLevel::none;
    // Pinned but without any message, so its place in the list comes from the pin alone.
    ChannelSummary pinned = chat("stock", ChannelKind::custom);
    pinned.name = QStringLiteral("stock");
    pinned.pinnedAt = at("2026-03-01T10:00:00Z");
    ChannelSummary dmZ = chat("dm-z", ChannelKind::dm, "2026-03-04T10:00:00Z");
    dmZ.otherUserId = QStringLiteral("z");
    dmZ.lastSenderId = QStringLiteral("z");
    dmZ.lastKind = MessageKind::voice;
    // Pinned a day after "stock", which puts it above that group.
    dmZ.pinnedAt = at("2026-03-02T10:00:00Z");
    // A direct chat without a message, which the main list leaves out.
    ChannelSummary dmR = chat("dm-r", ChannelKind::dm);
    dmR.otherUserId = QStringLiteral("r");
    ChannelSummary old = chat("old", ChannelKind::custom, "2026-02-01T08:00:00Z");
    old.name = QStringLiteral("winter");
    // Archived with unread messages: it counts in the unread pill but has no row in the main list.
    old.archived = true;
    old.unread = 4;
    old.lastPreview = QStringLiteral("See you in spring");
    // The tests reach into this list by position: 0 is "team", 2 is "crew" and 4 is "dm-r". Keep
    // the order when adding a chat. It also differs from the order the screen must show.
    rows = {team, dmZ, crew, pinned, dmR, old};
    auto* self = this;
    // Hidden senders and the pins' warm-up get fixed values; the profiles and summaries go through
    // a coroutine, so they arrive after the screen is made and tests must wait for them.
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(person("me", "Max Field", "manager"))),
                      supabaseClientProvider.overrideWithValue(&client),
                      orgProfilesProvider.overrideWith([self](pobi::Ref&) { return members(self->profiles); }),
                      channelSummariesProvider.overrideWith([self](pobi::Ref&) { return answer(self->rows); }),
                      hiddenSendersProvider.overrideWithValue(QSet<QString>()),
                      chatPinsWarmupProvider.overrideWithValue(true)}});
  }

  // Reads the ids in the order of the layout, which is the order on screen; a search through child
  // objects would not promise that. No rows box gives an empty list, as when the empty state is
  // shown.
  static QStringList shownIds(const ChatHomeScreen& screen) {
    QStringList ids;
    const QWidget* rowsBox = screen.findChild<QWidget*>(QStringLiteral("chat-rows"));
    if (!rowsBox) return ids;
    // Items without a widget, such as spacers, are passed over, and so are widgets that hold no
    // chat row.
    for (int i = 0; i < rowsBox->layout()->count(); ++i)
      if (QWidget* w = rowsBox->layout()->itemAt(i)->widget())
        if (auto* row = w->findChild<ChatRow*>()) ids << row->objectName().mid(QStringLiteral("chat-row-").size());
    return ids;
  }
};

TEST_F(ChatList, OrdersFiltersAndCountsUnreadChats) {
  ChatHomeScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  // The summaries come through a coroutine, so the list is empty at first.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !shownIds(screen).isEmpty(); }, 3000));
  // Pins first, newest pin first (an empty pinned group before recent messages); an empty direct chat
  // never shows, nor an archived one.
  EXPECT_EQ(shownIds(screen), (QStringList{"dm-z", "stock", "team", "crew"}));
  // Archived unread chats count in the pill but are not listed under it.
  auto* unreadPill = screen.findChild<FilterPill*>(QStringLiteral("chat-chip-unread"));
  ASSERT_NE(unreadPill, nullptr);
  // Counts chats and not messages: "team" and the archived "old" make 2, although they hold 2 + 4
  // = 6 unread messages.
  EXPECT_EQ(unreadPill->shownText(), t().chatFilterUnread() + QStringLiteral(" 2"));
  // Under direct the empty "dm-r" stays out as well. Groups takes in the team channel and keeps
  // the pinned "stock" on top.
  const struct {
    ChatFilter filter;
    QStringList ids;
  } filters[] = {{ChatFilter::unread, {"team"}}, {ChatFilter::direct, {"dm-z"}}, {ChatFilter::groups, {"stock", "team", "crew"}}};
  for (const auto& f : filters) {
    // The rows follow at once, so no wait is needed between the filter and the check.
    screen.setFilter(f.filter);
    EXPECT_EQ(shownIds(screen), f.ids) << int(f.filter);
  }
  // Back to the full list first, so that the searches below are not narrowed by the last filter.
  screen.setFilter(ChatFilter::all);
  // The search is trimmed and ignores case, so this finds "Keys are in the office @max".
  screen.setSearch(QStringLiteral("  OFFICE "));
  EXPECT_EQ(shownIds(screen), QStringList{"team"}) << "the preview matches";
  // The word stands in the preview of the archived "old" and nowhere else.
  screen.setSearch(QStringLiteral("spring"));
  EXPECT_TRUE(shownIds(screen).isEmpty()) << "archived chats are searched on their own screen";
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("chat-empty")), nullptr);
  // The marks of the team row and the muted group.
  screen.setSearch(QString());
  // These marks come from four separate fields: the mention ids, the unread count, the notify
  // level and the pin's time.
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("chat-mention-team")), nullptr);
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("chat-badge-team")), nullptr);
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("chat-muted-crew")), nullptr);
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("chat-pin-stock")), nullptr);
}

TEST_F(ChatList, ANewMessageMovesItsChatUpAndMakesOnlyThatRowAgain) {
  ChatHomeScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return shownIds(screen).size() == 4; }, 3000));
  // Kept to compare by address later: a row with the same name could still be a new widget.
  ChatRow* team = screen.findChild<ChatRow*>(QStringLiteral("chat-row-team"));
  // Entry 2 is "crew". The new time of 11:00 is later than the 09:00 of "team", so the two must
  // change places.
  rows[2].lastMessageAt = at("2026-03-04T11:00:00Z");
  rows[2].lastSenderId = QStringLiteral("h");
  rows[2].lastPreview = QStringLiteral("Done at Rose 4");
  rows[2].unread = 1;
  // Changing rows alone reaches nobody; this makes the provider run again and read them.
  container->invalidate(channelSummariesProvider);
  // value() gives an empty string past the end, so the check holds up while the list is being
  // rebuilt.
  ASSERT_TRUE(pobitest::waitUntil([&] { return shownIds(screen).value(2) == QStringLiteral("crew"); }, 3000));
  // The pinned chats stay on top, even though "crew" now has the latest message of the four.
  EXPECT_EQ(shownIds(screen), (QStringList{"dm-z", "stock", "crew", "team"}));
  // One row changed its content and was made again; the others were kept, though "team" had to
  // move down.
  EXPECT_EQ(screen.rowsMadeLastRender(), 1);
  EXPECT_EQ(screen.findChild<ChatRow*>(QStringLiteral("chat-row-team")), team) << "an unchanged row is kept";
}

TEST_F(ChatList, OnlyManagersAreOfferedANewGroup) {
  // The container from the fixture is fixed to a manager, so this test builds one for each role.
  for (const char* role : {"manager", "worker"}) {
    SCOPED_TRACE(role);
    auto* self = this;
    pobi::ProviderContainer c(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(person("me", "Max Field", role))),
                      supabaseClientProvider.overrideWithValue(&client),
                      orgProfilesProvider.overrideWith([self](pobi::Ref&) { return members(self->profiles); }),
                      channelSummariesProvider.overrideWith([self](pobi::Ref&) { return answer(self->rows); }),
                      hiddenSendersProvider.overrideWithValue(QSet<QString>()),
                      chatPinsWarmupProvider.overrideWithValue(true)}});
    QWidget root;
    // Gives widgets under root a way to find the container. It is set before the screen is shown,
    // as the sheet opened from it needs the scope.
    ProvidersOf::setScope(&root, &c);
    auto* screen = new ChatHomeScreen(c);
    // The new-chat sheet opens inside a navigator, so the screen cannot stand alone here.
    auto* nav = new pobi::Navigator(screen, &root);
    auto* l = new QVBoxLayout(&root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    root.resize(390, 844);
    root.show();
    ASSERT_TRUE(pobitest::waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("chat-new")) != nullptr; }, 3000));
    QWidget* fresh = screen->findChild<QWidget*>(QStringLiteral("chat-new"));
    // The first child widget is the part that takes the press, so the click is sent to its centre
    // and not to the outer box.
    auto* press = fresh->findChild<QWidget*>();
    QTest::mouseClick(press, Qt::LeftButton, {}, QPoint(press->width() / 2, press->height() / 2));
    // Both roles are offered a direct chat, so this entry shows that the sheet is open. Until then
    // a missing group entry would prove nothing.
    ASSERT_TRUE(pobitest::waitUntil([&] { return nav->findChild<QWidget*>(QStringLiteral("chat-new-dm")) != nullptr; }, 3000));
    EXPECT_EQ(nav->findChild<QWidget*>(QStringLiteral("chat-new-group")) != nullptr, QString::fromLatin1(role) == "manager");
    // Closes the sheet and lets pending events run while the container is still in scope; the
    // scope is cleared last, before c goes at the end of the turn.
    nav->popToBase();
    QCoreApplication::processEvents();
    ProvidersOf::setScope(&root, nullptr);
  }
}

TEST_F(ChatList, ArchivedListKeepsEmptyDirectChatsAndSearchesOnItsOwn) {
  // Entry 4 is "dm-r", the direct chat with no message. The main list never shows it, but once
  // archived it must remain reachable.
  rows[4].archived = true;
  // The search gets its titles through this function, because a direct chat has no name of its
  // own: "dm-r" is found as Rob Stone.
  const auto titleOf = [&](const ChannelSummary& s) { return s.title(t(), profiles); };
  // "dm-r" and "old".
  EXPECT_EQ(archivedConversations(rows, QString(), titleOf).size(), 2);
  EXPECT_EQ(archivedConversations(rows, QStringLiteral("ROB"), titleOf).first().channelId, QStringLiteral("dm-r"));
  // The word is in the preview of "team", which is not archived, so the search must not go beyond
  // the archived chats.
  EXPECT_TRUE(archivedConversations(rows, QStringLiteral("office"), titleOf).isEmpty());
}

// Pushed over a wide window with no cap above it, the archived chats take the page's whole width
// from its start edge, as any page without a fitted width does on a desktop.
TEST_F(ChatList, ArchivedChatsTakeTheWholeWidthOfAWideWindow) {
  ArchivedChatsScreen screen(*container);
  screen.resize(1280, 800);
  screen.show();
  QWidget* list = screen.findChild<QWidget*>(QStringLiteral("chat-archived-list"));
  ASSERT_TRUE(list);
  // The row of the archived chat comes with the summaries, so its title marks the point where the
  // list is filled.
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.findChild<QWidget*>(QStringLiteral("chat-title-old")) != nullptr; }, 4000));
  // Geometry is read after this, once the layout has come to rest.
  pobitest::settleView();
  // The list may sit several widgets deep, so its corner is mapped to the screen's coordinates
  // before it is compared.
  const QRect box(list->mapTo(&screen, QPoint()), list->size());
  EXPECT_EQ(box.left(), 0);
  EXPECT_EQ(box.width(), screen.width());
  for (const char* key : {"chat-archived-search", "chat-title-old"}) {
    QWidget* w = screen.findChild<QWidget*>(QLatin1String(key));
    ASSERT_TRUE(w) << key;
    // The list could be full width while its contents were still held to a column, so a field and
    // a row's title are measured too.
    EXPECT_GT(w->width(), AppMetrics::kReadableWidth) << key << " runs on past the old readable column";
  }
}

// A navigator in a provider scope, with a builder that records what it was asked for.
struct Pages : ChatList {
  // Belongs to the derived fixture, so it is destroyed with the widgets under it before the
  // container in the base.
  QWidget root;
  pobi::Navigator* nav = nullptr;
  // One entry for each page that was really built, so a page that is reused leaves no trace here.
  QStringList built;
  QList<bool> lives;
  void SetUp() override {
    // Comes first, because the scope below needs the container this makes.
    ChatList::SetUp();
    ProvidersOf::setScope(&root, container.get());
    nav = new pobi::Navigator(new QWidget, &root);
    auto* l = new QVBoxLayout(&root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    root.resize(390, 844);
    root.show();
    // Stands in for the real chat screen with an empty page named after the chat, which keeps
    // these tests about navigation alone. The builder captures the fixture, so it must not be
    // called after the test.
    setChatScreenBuilder([this](pobi::ProviderContainer&, const QString& id, bool live) -> QWidget* {
      built << id;
      lives << live;
      auto* page = new QWidget;
      page->setObjectName(QStringLiteral("page-") + id);
      return page;
    });
  }
  void TearDown() override {
    // Pages are closed while root still has its scope, and pending events run before the scope is
    // cleared.
    nav->popToBase();
    QCoreApplication::processEvents();
    ProvidersOf::setScope(&root, nullptr);
  }
};

TEST_F(Pages, OneChatOnePagePerStack) {
  (void)openChat(nav->basePage(), QStringLiteral("A"));
  bool secondDone = false;
  // The lambda is kept in a named variable since its coroutine reaches the captures through it; a
  // temporary would be gone before a later resume.
  auto second = [&]() -> QCoro::Task<void> {
    co_await openChat(nav->basePage(), QStringLiteral("A"));
    secondDone = true;
  };
  (void)second();
  // No second page is pushed, and the await ends without waiting for the open one to close.
  EXPECT_TRUE(secondDone) << "an open page comes back at once";
  // The base page is not counted, so this is the one page for A.
  EXPECT_EQ(nav->depth(), 1);
  QWidget* a = nav->top()->content();
  (void)openChat(a, QStringLiteral("B"), false);
  EXPECT_EQ(nav->depth(), 2);
  (void)openChat(nav->top()->content(), QStringLiteral("A"));
  // Asking for A from inside B goes back down the stack instead of putting a second A on top.
  EXPECT_EQ(nav->depth(), 1) << "B closed, A on top";
  EXPECT_EQ(nav->top()->content(), a);
  // Three calls for A and one for B have led to two pages so far.
  EXPECT_EQ(built, (QStringList{"A", "B"}));
  EXPECT_EQ(lives, (QList<bool>{true, false})) << "the live flag reaches the builder";
  nav->pop();
  // The chat counts as open until its page has really closed, which takes a moment after pop().
  ASSERT_TRUE(pobitest::waitUntil([&] { return !chatIsOpen(QStringLiteral("A")); }, 2000));
  (void)openChat(nav->basePage(), QStringLiteral("A"));
  EXPECT_EQ(built.size(), 3) << "a closed chat opens a new page";
}

TEST_F(Pages, AChatOpenOverThePhoneListMovesBesideItWhenTheWindowWidens) {
  // As the shell holds it on a phone: the list, and the chat pushed over it.
  nav->setBasePage(new ChatHomeScreen(*container));
  // The cast holds because the base page was set to a ChatHomeScreen on the line above.
  auto* home = static_cast<ChatHomeScreen*>(nav->basePage());
  QCoreApplication::processEvents();
  (void)openChat(home->findChild<QWidget*>(QStringLiteral("chat-list")), QStringLiteral("team"));
  ASSERT_EQ(nav->depth(), 1) << "a phone pushes the chat over the list";
  // Kept so that the checks below can tell the same page moved from a new one built for the same
  // chat.
  QWidget* page = nav->top()->content();
  auto* host = home->findChild<DetailHost*>();
  ASSERT_TRUE(host);

  root.resize(1280, 800);
  // Widening the root makes the list split into two panes and hand over the page, so the outer
  // stack becomes empty.
  ASSERT_TRUE(pobitest::waitUntil([&] { return nav->depth() == 0; }, 2000)) << "the chat no longer covers the list";
  EXPECT_TRUE(host->split());
  ASSERT_TRUE(host->detailNavigator()->top());
  EXPECT_EQ(host->detailNavigator()->top()->content(), page) << "the same page, moved into the pane";
  // The list marks the chat whose page it has taken in, so the pane and the marked row agree.
  EXPECT_EQ(host->selection(), QVariant(QStringLiteral("team")));
  // Moving the page must not count as closing it.
  EXPECT_TRUE(chatIsOpen(QStringLiteral("team")));

  // The shell's way: a new desktop form whose list takes the chat over from the phone's stack.
  auto* phone = new pobi::Navigator(new QWidget, &root);
  (void)openChat(phone->basePage(), QStringLiteral("crew"));
  ASSERT_EQ(phone->depth(), 1);
  QWidget* crew = phone->top()->content();
  // Moves the page itself from one navigator to the other. It lands on top of the list first, and
  // the list, already split, takes it on into its pane.
  nav->adopt(phone->top());
  ASSERT_TRUE(pobitest::waitUntil([&] { return nav->depth() == 0; }, 2000));
  // The pane now shows "crew" in front, with the page that was built for the phone's stack.
  EXPECT_EQ(host->detailNavigator()->top()->content(), crew);
  EXPECT_EQ(host->selection(), QVariant(QStringLiteral("crew")));
  // Closed in the pane's own navigator, as the outer one has no pages left.
  host->detailNavigator()->pop();
  ASSERT_TRUE(pobitest::waitUntil([&] { return !host->selection().isValid(); }, 2000)) << "closing it clears the mark";
}

TEST_F(ChatList, Screenshots) {
  pobitest::shootVariants(QStringLiteral("chat-home"), [&](const pobitest::ShotVariant&) {
    // Each shot gets its own root with the scope set, since the navigator and the screen are made
    // anew every time.
    auto* root = new QWidget;
    ProvidersOf::setScope(root, container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new pobi::Navigator(new ChatHomeScreen(*container)));
    return root;
  });
  pobitest::shootVariants(QStringLiteral("chat-archived"), [&](const pobitest::ShotVariant&) {
    return new ArchivedChatsScreen(*container);
  });
  pobitest::shootVariants(QStringLiteral("chat-new-channel"), [&](const pobitest::ShotVariant&) {
    // Two steps: the first callback builds a page under a navigator, the second opens the sheet
    // over it.
    QWidget* root = pobitest::pageUnderNavigator();
    ProvidersOf::setScope(root, container.get());
    return root;
  }, [&](QWidget* root) {
    auto* nav = root->findChild<pobi::Navigator*>(QStringLiteral("shot-nav"));
    (void)showNewChannelSheet(nav->basePage(), *container);
    // Ends the opening motion, so the picture shows the sheet at rest.
    sheettest::finishMotion(nav);
  });
  pobitest::shootVariants(QStringLiteral("chat-empty-card"), [&](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(24, 80, 24, 24);
    auto* card = new ChatEmptyCard(new GroupAvatar({.kind = ChannelKind::general, .radius = 38}),
                                   QStringLiteral("Everyone in the team is here."), [] {});
    card->setMaximumWidth(360);
    l->addWidget(card, 0, Qt::AlignHCenter);
    // Takes up the space left below, which keeps the card near the top of the page.
    l->addStretch(1);
    return page;
  });
  // Kept to put back at the end, since the shots below change the rows in place.
  const QList<ChannelSummary> kept = rows;
  // Last messages without text, stored with an empty body: a file of mine and a poll of Zoe's.
  rows[2].lastPreview = QString();
  // Entry 2 was last written by the viewer and entry 0 by "z", so the shot shows a sentence for
  // both kinds of sender.
  rows[2].lastKind = MessageKind::file;
  rows[0].lastPreview = QString();
  rows[0].lastKind = MessageKind::poll;
  // The same container serves the shots above and below, so it has to be told to read the changed
  // rows.
  container->invalidate(channelSummariesProvider);
  pobitest::shootVariants(QStringLiteral("chat-home-no-text"), [&](const pobitest::ShotVariant&) {
    return new ChatHomeScreen(*container);
  });
  // With no chats at all the screen shows its empty state; the provider has to be invalidated once
  // more for that.
  rows = {};
  container->invalidate(channelSummariesProvider);
  pobitest::shootVariants(QStringLiteral("chat-home-empty"), [&](const pobitest::ShotVariant&) {
    return new ChatHomeScreen(*container);
  });
  rows = kept;
}

}  // namespace
