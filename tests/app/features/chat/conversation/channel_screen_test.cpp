// The conversation screen over fixed data and a hand-driven live channel: every bubble kind drawn
// (with the shots), the composer's keys and limits, the reply, and that a live reaction or message
// repaints only the rows it touches.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/chat/logic/voice_player.h"
#include "app/core/live/live_feed.h"
#include "app/core/media/media_cache.h"
#include "app/core/ui/media/open_media.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/features/chat/ui/conversation/bubble_media.h"
#include "platform/device/device.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/sheets/route_transitions.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/chat/data/chat_outbox.h"
#include "app/features/chat/ui/conversation/attachment_grid_sheet.h"
#include "app/features/chat/ui/conversation/channel_screen.h"
#include "app/features/chat/ui/conversation/chat_canvas.h"
#include "app/features/chat/ui/conversation/chat_composer.h"
#include "app/features/chat/ui/conversation/emoji_sheet.h"
#include "app/features/chat/ui/group_avatar.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "app/features/chat/ui/conversation/mention_picker.h"
#include "app/features/chat/ui/media_send_sheet.h"
#include "platform/ui/navigator.h"
#include <QVBoxLayout>
#include "app/core/domain/chat/logic/voice_recorder.h"
#include "tests/platform/audio/fake_audio.h"
#include "app/features/chat/ui/conversation/mention_jump_button.h"
#include "app/features/chat/ui/conversation/message_actions.h"
#include "app/features/chat/ui/conversation/message_actions_overlay.h"
#include "app/features/chat/ui/conversation/pinned_strip.h"
#include "app/features/chat/ui/conversation/recording_bar.h"
#include "app/features/chat/data/translation.h"
#include "app/features/chat/ui/conversation/bubble_cards.h"
#include "app/features/chat/ui/conversation/translated_text.h"
#include <QTemporaryDir>
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/prompts/address_sheet.h"
#include "app/features/chat/ui/conversation/people_sheets.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include <QClipboard>
#include <QContextMenuEvent>
#include <QJsonDocument>
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/motion/glass_scroll_fade.h"
#include "app/features/chat/ui/conversation/receipts_sheet.h"
#include "tests/support/sheet_shots.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/features/chat/ui/conversation/voice_bubble.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/ui/navigator.h"
#include "tests/app/core/live/live_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"
#include "tests/support/surface_wait.h"

#include <QBuffer>
#include <QMimeData>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QScrollArea>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace app {
namespace channel_screen_test {

// The one chat these tests use. The message builder, the channel summary, the pins and the live
// topic all go by this id, so a message made with another id would not belong to the open screen.
const QString kChat = QStringLiteral("c1");
// Gives an instant by its distance in minutes from a fixed base. Negative minutes reach back in
// time: at(-24 * 60) is the same hour on the day before, which is how the tests get a second day
// pill.
pobi::Instant at(int minute) {
  // 09:00 UTC on a fixed day, so the day pills and times read the same on every run.
  return pobi::Instant::fromEpochMicros(1'765'962'000'000'000 + qint64(minute) * 60'000'000);
}

// Builds a message of the fixed organisation and chat. Its row key on screen is the id with
// chat-msg- before it. The payload carries what the kind needs, such as the options of a poll or
// the length of a voice note.
ChatMessage msg(const QString& id, const QString& sender, int minute, const QString& body = {},
                MessageKind kind = MessageKind::text, QJsonObject payload = {}) {
  ChatMessage m;
  m.id = id;
  m.orgId = QStringLiteral("o1");
  m.channelId = kChat;
  m.senderId = sender;
  m.body = body;
  m.createdAt = at(minute);
  m.kind = kind;
  m.payload = std::move(payload);
  return m;
}

// Draws a small gradient and returns it as base64 JPEG, the form in which a message carries its
// preview in the payload. The gradient covers the whole image, which starts uninitialised, and the
// painter has to end before the image is saved.
QString tinyPhoto() {
  QImage image(24, 18, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 24, 18);
  g.setColorAt(0, QColor(120, 160, 190));
  g.setColorAt(1, QColor(230, 200, 150));
  p.fillRect(image.rect(), g);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return QString::fromLatin1(bytes.toBase64());
}

// A message whose file is stored at `path` (with its thumbnail at `thumb`).
ChatMessage stored(ChatMessage m, const QString& path, std::optional<QString> thumb = {}, bool video = false) {
  // The message is taken by value and handed back changed, so the call can wrap msg() inside a
  // list. A media, voice or file message that does not pass through here has no attachment path,
  // and the tests use that for a file that is gone.
  m.attachmentPath = path;
  m.attachmentThumbPath = std::move(thumb);
  m.attachmentIsVideo = video;
  return m;
}

// A group where I (Max) talk with Hannah and Harry: one message of every kind.
QList<ChatMessage> mixedRun() {
  ChatMessage reply = msg("m3", "max", 62, "Yes, the keys are at the front desk.");
  reply.replyTo = QStringLiteral("m2");
  // Two members reacted with the same emoji, one of them the signed-in member. On the row this has
  // to become a single chip with a count of 2 that is marked as mine.
  ChatMessage reacted = msg("m2", "hannah", 61, "Are the keys for flat 4 with the porter? @max");
  reacted.mentions = {QStringLiteral("max")};
  reacted.reactions = {{.id = "r1", .messageId = "m2", .userId = "max", .emoji = "👍"},
                       {.id = "r2", .messageId = "m2", .userId = "harry", .emoji = "👍"}};
  // The deleted message keeps its words and only gains a deletion time. The rows and the actions
  // therefore have to go by that time, not by an empty body.
  ChatMessage deleted = msg("m9", "harry", 70, "oops");
  deleted.deletedAt = at(71);
  ChatMessage forwarded = msg("m10", "hannah", 72, "Checklist: https://pobi.app/guide",
                              MessageKind::text, {{"forwarded", true}});
  // The order is oldest first, as Conversation::page requires, and some tests pick entries by
  // position: 2 is the reply, 4 the voice note, 8 the contact, 11 the forwarded text. An entry
  // added in the middle would shift those picks.
  return {
      msg("m1", "hannah", -24 * 60, "Morning! Starting at Seaside today."),
      reacted,
      reply,
      stored(msg("m4", "max", 63, {}, MessageKind::media, {{"w", 4000}, {"h", 3000}, {"mt", tinyPhoto()}}), "o1/chat/c1/m4.jpg"),
      stored(msg("m5", "hannah", 64, {}, MessageKind::voice, {{"duration_ms", 14000}}), "o1/chat/c1/m5.m4a"),
      stored(msg("m6", "harry", 65, {}, MessageKind::file, {{"file_name", "boiler-manual.pdf"}, {"mime", "application/pdf"}, {"size_bytes", 1'572'864}}),
               "o1/chat/c1/m6.pdf"),
      msg("s1", "max", 66, {}, MessageKind::text, {{"system", "pinned"}}),
      msg("m7", "harry", 67, {}, MessageKind::location, {{"lat", 50.1}, {"lng", -5.5}, {"address", "12 Harbour Road"}}),
      msg("m8", "hannah", 68, {}, MessageKind::contact, {{"name", "Pat Porter"}, {"phone", "+44 20 7946 0000"}}),
      msg("p1", "max", 69, {}, MessageKind::poll,
          {{"question", "Who takes the late round?"},
           {"options", QJsonArray{QJsonObject{{"id", "o1"}, {"text", "Hannah"}}, QJsonObject{{"id", "o2"}, {"text", "Harry"}}}}}),
      deleted,
      forwarded,
      msg("m11", "max", 73, "🎉🎉"),
  };
}

// Answers as the fake backend does, except that requests `hold` picks wait until `release`.
class HoldingTransport : public pobitest::FakeTransport {
 public:
  // The gate is a single-shot timer that stays idle until release() starts it. Held requests wait
  // for its timeout, so one release lets them all go on.
  HoldingTransport() { gate_.setSingleShot(true); }
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    // A held request waits before it is passed to the base class. During that time it is counted
    // in waiting, and the base class has not seen it yet, so tests watch that counter to know that
    // a write is under way.
    if (hold && hold(request)) {
      ++waiting;
      co_await qCoro(&gate_, &QTimer::timeout);
      --waiting;
    }
    co_return co_await FakeTransport::send(std::move(request));
  }
  // The filter is cleared first, so requests made from now on pass straight through. The
  // zero-length timer resumes the held ones from the event loop and not from inside this call.
  void release() {
    hold = {};
    gate_.start(0);
  }
  std::function<bool(const pobi::HttpRequest&)> hold;
  int waiting = 0;

 private:
  QTimer gate_;
};

// The setup shared by the screen tests: a signed-in client, a fake live channel and providers that
// answer from these fields. A test sets the fields, then calls open(), which builds the container
// once. The overrides point back to this object, so it must stay in place and outlive its screens.
// The container is declared last and so is destroyed first, while the client is still there.
struct Conversation {
  std::shared_ptr<HoldingTransport> http = std::make_shared<HoldingTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::shared_ptr<livetest::FakeFeed> feed = std::make_shared<livetest::FakeFeed>();
  QList<ChatMessage> page;  // oldest first; the provider answers newest first
  QStringList members{"max", "hannah", "harry"};
  // Both votes go to the first option of the poll in mixedRun(), one of them mine. The rows
  // therefore start with 2 votes there and that option marked as mine.
  QList<ChatPollVote> votes{{.messageId = "p1", .optionId = "o1", .userId = "hannah"},
                            {.messageId = "p1", .optionId = "o1", .userId = "max"}};
  // The kind decides more than the look. A direct chat gets hannah as its other member in the
  // summary below, and the kind also rules who may delete, hide or close a poll.
  ChannelKind kind = ChannelKind::custom;
  bool membersCanPost = true;
  bool listed = true;  // false: the chat has left my chat list
  int unread = 0;
  QStringList unreadMentions;
  std::shared_ptr<VoiceRecorder> recorder;  // none: the device's
  std::shared_ptr<VoicePlayer> player;  // none: the device's
  // The default pin is on the file message and was set by the signed-in member. That is why the
  // tests that use mixedRun() find that row pinned and are offered to unpin it.
  QList<ChatPin> pins{ChatPin{.channelId = kChat, .messageId = "m6", .pinnedBy = "max", .pinnedAt = at(66), .expiresAt = at(100000)}};
  // Read once, when start() builds the profile. A test has to set it before the first open(),
  // since a later change would not reach the container.
  QString role = QStringLiteral("manager");
  // Only hannah has a read mark, at minute 69. The other member has none, so whether he has seen a
  // message can follow only from what he wrote later.
  QHash<QString, pobi::Instant> reads{{"hannah", at(69)}};
  std::vector<pobi::Override> extra;  // overrides of one test, before the fixture's own
  std::unique_ptr<pobi::ProviderContainer> c;

  Conversation() = default;
  // The role and the extra overrides are taken now, at the moment the container is built. The
  // page, the votes, the pins and the list entry are read each time their provider runs, so a test
  // can change them later and invalidate the provider to have them read again.
  void start() {
    // Signed in as Max, so writes carry his id.
    http->answer(pobitest::jsonResponse(200, R"({"access_token":"t","token_type":"bearer","expires_in":3600,)"
                                             R"("refresh_token":"r","user":{"id":"max","aud":"authenticated"}})"));
    auto signing = pobi::test::watchTask(client.auth().signInWithPassword({.email = QString("max@pobi.test"), .password = "pw"}));
    // The sign-in has to finish before the container is built, because the screen's writes and the
    // outbox go by the signed-in user's id. The answer queued above serves this one request.
    pobi::test::pumpUntil([&] { return signing->done; });
    Conversation* self = this;
    const Profile me = Profile::fromJson({{"id", "max"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Max Weber"},
                                          {"username", "max"}});
    QList<Profile> people{me, Profile::fromJson({{"id", "hannah"}, {"org_id", "o1"}, {"role", "worker"},
                                                 {"full_name", "Hannah Berg"}, {"username", "hannah"}}),
                          Profile::fromJson({{"id", "harry"}, {"org_id", "o1"}, {"role", "worker"},
                                             {"full_name", "Harry Cole"}, {"username", "harry"}})};
    // These values replace what the screen would read from the backend, so opening it needs no
    // prepared answers. Writes still go through the real client to the fake transport, where the
    // tests can inspect them.
    std::vector<pobi::Override> overrides{
            profileProvider.overrideWithValue(ProfileValue(me)),
            supabaseClientProvider.overrideWithValue(&client),
            liveFeedProvider.overrideWithValue(std::shared_ptr<LiveFeed>(feed)),
            orgProfilesProvider.overrideWith([people](pobi::Ref&) -> QCoro::Task<ProfilesById> { co_return ProfilesById(people); }),
            channelSummariesProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<ChannelSummary>> {
              // An empty list is how the app learns that the chat is no longer mine. A test clears
              // the flag and invalidates this provider to act out the removal.
              if (!self->listed) co_return QList<ChannelSummary>{};
              co_return QList<ChannelSummary>{ChannelSummary{.channelId = kChat, .orgId = "o1", .kind = self->kind,
                                                             .name = QStringLiteral("Seaside crew"),
                                                             .otherUserId = self->kind == ChannelKind::dm
                                                                                ? std::optional<QString>("hannah")
                                                                                : std::nullopt,
                                                             .unread = self->unread,
                                                             .membersCanPost = self->membersCanPost,
                                                             .unreadMentionIds = self->unreadMentions}};
            }),
            channelMessagesProvider.overrideWith([self](pobi::Ref&, const QString&) -> QCoro::Task<QList<ChatMessage>> {
              co_return QList<ChatMessage>(self->page.crbegin(), self->page.crend());
            }),
            channelMemberIdsProvider.overrideWith([self](pobi::Ref&, const QString&) -> QCoro::Task<QStringList> {
              QStringList copy = self->members;
              co_return copy;
            }),
            channelVotesProvider.overrideWith([self](pobi::Ref&, const QString&) -> QCoro::Task<QList<ChatPollVote>> {
              QList<ChatPollVote> copy = self->votes;  // a co_return would move the fixture's own list
              co_return copy;
            }),
            channelReadsProvider.overrideWith([self](pobi::Ref&, const QString&) -> QCoro::Task<QHash<QString, pobi::Instant>> {
              QHash<QString, pobi::Instant> copy = self->reads;
              co_return copy;
            }),
            channelPinsProvider.overrideWith([self](pobi::Ref&, const QString&) -> QCoro::Task<QList<ChatPin>> {
              QList<ChatPin> copy = self->pins;
              co_return copy;
            }),
            voiceRecorderProvider.overrideWith([self](pobi::Ref& r) {
              // Without a recorder set by the test, the app's own maker is used. The override thus
              // changes nothing for tests that do not record.
              return self->recorder ? self->recorder : makeVoiceRecorder(r);
            }),
            voicePlayerProvider.overrideWith([self](pobi::Ref& r) {
              return self->player ? self->player : makeVoicePlayer(r);
            }),
            // Stored files answer at a link made of their path; "gone/" ones have none.
            chatAttachmentUrlProvider.overrideWith([](pobi::Ref&, const QString& path) -> QCoro::Task<QString> {
              // Throwing here acts out a stored file for which no link can be had. That differs
              // from a message with no path at all, which the bubbles already show as gone.
              if (path.startsWith("gone/")) throw std::runtime_error("object not found");
              // The link ends with the stored path. The fake player and the fake file opener read
              // that path back to tell which file was asked for.
              co_return QStringLiteral("http://127.0.0.1:9/files/") + path;
            }),
            channelInfoProvider.overrideWith([self](pobi::Ref&, const QString&) -> QCoro::Task<ChatChannel> {
              // The single-chat record repeats the kind and the posting rule of the summary above,
              // so the screen gets the same answer from whichever of the two it reads.
              co_return ChatChannel{.id = kChat, .kind = self->kind, .membersCanPost = self->membersCanPost};
            }),
        };
    overrides.insert(overrides.begin(), extra.begin(), extra.end());  // the first override of a provider wins
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{.overrides = std::move(overrides)});
  }
  // A toast can outlive the screen that raised it. Removing it here keeps the next test from
  // reading words that belong to this one.
  ~Conversation() { AppFeedback::removeOver(); }

  // The container is built on the first call and reused by later ones, so a second screen starts
  // from provider values that are already loaded. Without a holder the caller owns the screen.
  ChannelScreen* open(QWidget* holder = nullptr) {
    if (!c) start();
    auto* screen = new ChannelScreen(*c, kChat, true, holder);
    return screen;
  }
  // The conversation on a navigator in a phone-size window, where its sheets and pages open.
  pobi::Navigator* openOnNavigator(QWidget& window, ChannelScreen*& screen) {
    // The screen becomes the base page of a navigator placed inside the caller's window. Both are
    // children of that window, so its destruction takes them along, and the window must go before
    // this object does.
    screen = open();
    auto* nav = new pobi::Navigator(screen, &window);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    window.resize(390, 844);
    window.show();
    return nav;
  }
  // Each round passes pending provider changes on and runs the event loop before it looks at the
  // condition. The screen must also have taken in its first messages. The result is false after
  // five seconds, so a caller whose next lines depend on the state asserts it.
  bool settle(ChannelScreen* screen, const std::function<bool()>& done) {
    return pobi::test::pumpUntil([&] {
      c->flush();
      QCoreApplication::processEvents();
      return screen->seeded() && done();
    }, 5000);
  }
  // Reads the outbox as it stands now, including messages that failed and are waiting.
  [[nodiscard]] QList<OutgoingMessage> queue() const { return c->read(chatOutboxProvider); }
};

// Gives the row with this key, or a negative number when there is none. Keys start with chat-msg-
// for messages, chat-msg-local- for those still in the queue and chat-system- for system lines.
int rowOf(ChannelScreen* s, const QString& key) { return s->list()->messageModel()->rowOfKey(key); }

// The current language is shared by the whole process, and some tests change it. Those that
// compare words set English first and do not rely on the order in which the tests run.
void useEnglish() {
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale("en"))));
}

TEST(ChannelScreenRows, EveryKindGetsItsRowAndItsFacts) {
  useEnglish();
  Conversation fx;
  fx.page = mixedRun();
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  // The expected number is the page's own size: the deleted message and the system line each keep
  // a row, and the day pills and the unread divider belong to rows instead of adding any.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); }));
  const MessageListModel* model = s->list()->messageModel();
  // The reference points into the model, so it is used at once. A change of the rows could leave
  // it pointing at something else.
  auto row = [&](const QString& key) -> const MessageRow& { return model->row(rowOf(s.get(), key)); };
  EXPECT_EQ(row("chat-system-s1").text, "Max Weber pinned a message");
  EXPECT_FALSE(row("chat-msg-m1").dayLabel.isEmpty()) << "the first message starts a day";
  EXPECT_FALSE(row("chat-msg-m2").dayLabel.isEmpty()) << "a day later, a new pill";
  EXPECT_TRUE(row("chat-msg-m3").dayLabel.isEmpty());
  EXPECT_EQ(row("chat-msg-m3").quoteName, "Hannah Berg");
  EXPECT_EQ(row("chat-msg-m3").quoteText, "Are the keys for flat 4 with the porter? @max");
  EXPECT_TRUE(row("chat-msg-m2").mentionsMe);
  EXPECT_EQ(row("chat-msg-m2").mentionRanges.size(), 1);
  ASSERT_EQ(row("chat-msg-m2").reactions.size(), 1);
  EXPECT_EQ(row("chat-msg-m2").reactions[0].count, 2);
  EXPECT_TRUE(row("chat-msg-m2").reactions[0].mine);
  EXPECT_TRUE(row("chat-msg-m6").pinned);
  EXPECT_EQ(row("chat-msg-m10").linkRanges.size(), 1);
  EXPECT_TRUE(row("chat-msg-m11").bigEmoji);
  // Runs: the pin line between Harry's file and his location does not break his run.
  EXPECT_FALSE(row("chat-msg-m7").firstInRun);
  // Receipts: whoever wrote after a message has read it, whatever their read mark says.
  EXPECT_EQ(row("chat-msg-m3").receipt, Receipt::read);
  // This message is at minute 73, later than anything the two others wrote and later than hannah's
  // read mark at 69, so it is merely sent. The reply at 62 has later messages of both others after
  // it and counts as read.
  EXPECT_EQ(row("chat-msg-m11").receipt, Receipt::sent);
  EXPECT_EQ(row("chat-msg-m11").seenBy, "Seen by 0") << "the seen-by pill on my newest message";
  EXPECT_TRUE(row("chat-msg-m3").seenBy.isEmpty());
  ASSERT_EQ(row("chat-msg-p1").poll.size(), 2);
  EXPECT_EQ(row("chat-msg-p1").poll[0].votes, 2);
  EXPECT_TRUE(row("chat-msg-p1").poll[0].mine);

  // Opened again while the providers still hold their values: the same facts at once.
  s.reset();
  // The second screen opens on the same container, whose providers have not been disposed. It must
  // build the same rows from values that are there from the start, without waiting for a change to
  // tell it.
  std::unique_ptr<ChannelScreen> again(fx.open());
  again->show();
  ASSERT_TRUE(fx.settle(again.get(), [&] { return again->list()->messageModel()->rowCount() == fx.page.size(); }));
  const MessageListModel* m2 = again->list()->messageModel();
  EXPECT_EQ(m2->row(rowOf(again.get(), "chat-msg-p1")).poll[0].votes, 2);
}

TEST(ChannelScreenRows, ALineBreakInATextStartsANewLine) {
  Conversation fx;
  // Ten minutes apart, so both start a run and carry the name.
  fx.page = {msg("m1", "hannah", 0, "Keys\nDoor"), msg("m2", "hannah", 10, "Keys Door")};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 2; }));
  const MessageDelegate* d = s->list()->messageDelegate();
  const MessageListModel* model = s->list()->messageModel();
  // Both texts have the same words, so only the line break can make the first bubble taller. The
  // margin of 10 asks for a real extra line and not a difference of rounding.
  EXPECT_GT(d->bubbleRect(model->index(0)).height(), d->bubbleRect(model->index(1)).height() + 10);
}

TEST(ChannelScreenRows, TheTimeKeepsItsGapFromTheTextInBothDirections) {
  const struct {
    Qt::LayoutDirection direction;
    QString text;
  } cases[] = {
      {Qt::LeftToRight, QStringLiteral("Keys are at the front desk and the porter knows you come by next week with the van")},
      {Qt::RightToLeft, QStringLiteral("المفاتيح عند مكتب الاستقبال والبواب يعرف أنك قادم الأسبوع المقبل مع الشاحنة الكبيرة")},
  };
  for (const auto& c : cases) {
    // Every length of the sentence, mine and another's, so some last line nearly fills the bubble.
    const QStringList words = c.text.split(QLatin1Char(' '));
    Conversation fx;
    // Message k holds the first k words, so the last lines end at many different widths. Odd ones
    // come from another member and even ones from me. They lie ten minutes apart, so that each one
    // starts a run of its own.
    for (int k = 1; k <= words.size(); ++k)
      fx.page.append(msg(QStringLiteral("m%1").arg(k), k % 2 ? "hannah" : "max", k * 10, words.mid(0, k).join(QLatin1Char(' '))));
    std::unique_ptr<ChannelScreen> s(fx.open());
    // The direction is set before the screen gets its size and is shown, so the first layout is
    // already made for it.
    s->setLayoutDirection(c.direction);
    s->resize(390, 844);
    s->show();
    ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); }));
    const MessageListModel* model = s->list()->messageModel();
    for (int i = 0; i < model->rowCount(); ++i) {
      // The delegate reports where it put the end of the text and where it put the time. Both
      // boxes must be valid, or the comparison below would be made with empty rectangles and say
      // nothing.
      const auto [line, time] = s->list()->messageDelegate()->lastLineAndTime(model->index(i));
      ASSERT_TRUE(line.isValid() && time.isValid()) << i;
      // There are two correct outcomes: the time stands on a line of its own below the text, or it
      // shares the last line and keeps its distance. The distance is measured on the side where
      // the line ends, which is the left one in Arabic.
      const bool under = time.top() >= line.bottom() - 1;
      const double gap = c.direction == Qt::RightToLeft ? line.left() - time.right() : time.left() - line.right();
      EXPECT_TRUE(under || gap >= 9.5) << model->row(i).message.body.toStdString() << ": " << gap << " line " << line.top() << "-" << line.bottom() << " time " << time.top() << "-" << time.bottom();
    }
  }
}

TEST(ChannelScreenRows, MyTailsStayInsideTheListWhenItNarrows) {
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    Conversation fx;
    // The messages are all mine, because the bubbles with a tail at the end edge are the ones that
    // would be cut off when the list narrows.
    for (int i = 0; i < 30; ++i) fx.page.append(msg(QStringLiteral("m%1").arg(i), "max", i * 10, QStringLiteral("Round %1 done").arg(i)));
    std::unique_ptr<ChannelScreen> s(fx.open());
    s->setLayoutDirection(direction);
    s->resize(700, 844);
    s->show();
    ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 30; }));
    // Narrower, and away from the newest end, so nothing lays the rows out again on its own.
    s->list()->scrollToTop();
    s->resize(390, 844);
    QCoreApplication::processEvents();
    // The width is that of the viewport, not of the window: a scroll bar may take part of the
    // width, and the rows have to fit into what is left.
    const int w = s->list()->viewport()->width();
    for (int i = 0; i < 30; ++i) {
      // QRect::right() is the last pixel inside the box, hence the + 1 below before the tail's 8
      // are added. In a viewport 380 wide, for example, a bubble may end at 367 at most.
      const QRect b = s->list()->messageDelegate()->bubbleRect(s->list()->messageModel()->index(i));
      // The tail stands 8 outside the bubble's end edge, and keeps 4 of the 12 margin.
      if (direction == Qt::LeftToRight) EXPECT_LE(b.right() + 1 + 8, w - 4) << i;
      else EXPECT_GE(b.left() - 8, 4) << i;
    }
  }
}

// A conversation whose pane's readable width changes while the pane keeps its width (a split view
// taking the open chat as the window widens: the card's cap comes after its first layout) lays its
// rows out for the new width: its bubbles as wide as a conversation opened there.
TEST(ChannelScreenRows, ACapThatChangesUnderTheSameWidthLaysTheRowsOutAgain) {
  Conversation fx;
  for (int i = 0; i < 6; ++i)
    fx.page.append(msg(QStringLiteral("m%1").arg(i), i % 2 ? "max" : "hannah", i * 10,
                       QStringLiteral("The towels for flat %1 are in the hall cupboard, second shelf").arg(i)));
  // Collects the width of each bubble from top to bottom, so that two screens can be compared in a
  // single check.
  auto bubbles = [](ChannelScreen* s) {
    QList<int> out;
    for (int i = 0; i < s->list()->messageModel()->rowCount(); ++i)
      out << s->list()->messageDelegate()->bubbleRect(s->list()->messageModel()->index(i)).width();
    return out;
  };
  // The conversation in a 630-wide pane capped at `cap`.
  auto inPane = [&](QWidget& pane, double cap) {
    // The cap is set before the screen is added, so the screen is laid out under it from the
    // start. The pane is 630 wide in both uses, and only the cap differs.
    PageCap::set(&pane, cap, true);
    auto* l = new QVBoxLayout(&pane);
    l->setContentsMargins(0, 0, 0, 0);
    ChannelScreen* s = fx.open();
    l->addWidget(s);
    pane.resize(630, 800);
    pane.show();
    EXPECT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 6; }));
    return s;
  };
  QWidget pane, fresh;
  // This screen is opened under a cap of 0, which is changed afterwards while the pane keeps its
  // size. No resize event tells the rows about it, and that is the situation under test.
  ChannelScreen* s = inPane(pane, 0);
  PageCap::set(&pane, 630, true);
  s->list()->viewport()->update();
  QTest::qWait(50);
  // A second screen, opened with the final cap in place, serves as the measure. Comparing with it
  // avoids writing down widths that depend on the fonts.
  ChannelScreen* there = inPane(fresh, 630);
  EXPECT_EQ(bubbles(s), bubbles(there));
  // Guards against both lists being equally wrong: empty lists or bubbles squeezed to nothing
  // would also be equal.
  EXPECT_GT(bubbles(s).value(0), 200);
}

TEST(ChannelScreenRows, EmojiPaintInColour) {
  // A hello on its own (no bubble) and a face inside a text bubble.
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, QString::fromUtf8("\U0001F44B")), msg("m2", "hannah", 10, QString::fromUtf8("Done \U0001F602"))};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 2; }));
  const QImage shot = s->list()->viewport()->grab().toImage();
  for (int i = 0; i < 2; ++i) {
    // The bubble's box is cut to the part that the grabbed image holds, so no pixel outside it is
    // asked for. The image's size is divided by the pixel ratio because the box is in logical
    // points.
    const QRect box = s->list()->messageDelegate()->bubbleRect(s->list()->messageModel()->index(i)) &
                      QRect(QPoint(0, 0), shot.size() / shot.devicePixelRatio());
    int coloured = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        const QColor px = shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio());
        // Counts pixels that are both strongly coloured and bright. Dark text and the pale bubble
        // do not reach these limits, while a glyph from a colour font has many such pixels. If
        // only an outline were drawn, the count would stay near zero.
        if (px.hsvSaturation() > 120 && px.value() > 120) ++coloured;
      }
    EXPECT_GT(coloured, 20) << "row " << i << ": the emoji are drawn from the colour font";
  }
}

TEST(ChannelScreenRows, ShotsOfEveryBubble) {
  Conversation fx;
  fx.page = mixedRun();
  // The composer holds a reply, so the strip is in the shot.
  pobitest::shootVariants("chat-conversation", [&](const pobitest::ShotVariant&) -> QWidget* {
    auto* s = fx.open();
    return s;
  }, [&](QWidget* w) {
    auto* s = static_cast<ChannelScreen*>(w);
    // The screen is built in the first callback and filled here, where it is handed back. The shot
    // should show loaded rows, so the wait comes before the reply strip is set and the list is
    // scrolled.
    fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); });
    s->setReplyTo(fx.page[4]);
    s->list()->scrollToNewest();
  });
  pobitest::shootVariants("chat-search", [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                          [&](QWidget* w) {
                            auto* s = static_cast<ChannelScreen*>(w);
                            fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); });
                            s->openSearch();
                            // The word occurs in two of the messages, so the shot has marked
                            // matches and a count in the search row.
                            s->findChild<QLineEdit*>("chat-search-field")->setText("keys");
                          });
  pobitest::shootVariants("chat-mention-picker", [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                          [&](QWidget* w) {
                            auto* s = static_cast<ChannelScreen*>(w);
                            fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); });
                            s->composer()->field()->setFocus();
                            // The text ends in an @ after a space, which starts a mention with
                            // nothing typed yet, so the picker lists whoever it can offer. The
                            // field is given the focus first, as it would have while someone
                            // types.
                            s->composer()->setText(QStringLiteral("Can you take it @"));
                          });
  pobitest::shootVariants("chat-conversation-top", [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                          [&](QWidget* w) {
                            auto* s = static_cast<ChannelScreen*>(w);
                            fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); });
                            s->list()->scrollToTop();
                          });
}

TEST(ChannelScreenComposer, EnterSendsShiftEnterBreaksAndLimitsHold) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Hello")};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 1; }));
  ComposerField* field = s->composer()->field();
  field->setFocus();

  // Only spaces and breaks: nothing goes, the text stays.
  QTest::keyClicks(field, "   ");
  // Return has to leave the three spaces where they are: nothing is queued, and the member loses
  // nothing that was typed.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(fx.queue().isEmpty());
  EXPECT_EQ(s->composer()->text(), "   ");

  // Shift+Enter breaks the line; Enter sends the trimmed text with the reply target.
  s->composer()->setText({});
  // The reply target is set before the typing, so that the send has something to take along. Its
  // id must arrive on the queued message, and the strip must be gone afterwards.
  s->setReplyTo(fx.page[0]);
  QTest::keyClicks(field, "On my way");
  QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(field, "10 min ");
  EXPECT_EQ(s->composer()->text(), "On my way\n10 min ");
  // The typed text ends with a space. The queued body comes without it, while the line break
  // inside the text stays, so trimming touches the ends only.
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(fx.queue().size(), 1);
  EXPECT_EQ(fx.queue()[0].body, "On my way\n10 min");
  EXPECT_EQ(fx.queue()[0].replyTo, std::optional<QString>("m1"));
  EXPECT_EQ(fx.queue()[0].senderId, "max");
  EXPECT_FALSE(s->replyTo().has_value()) << "the strip goes with the send";
  EXPECT_TRUE(s->composer()->text().isEmpty());
  // The row of a queued message goes by the queue's id with the local prefix. It appears through
  // the provider, a turn after the send, hence the wait.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return rowOf(s.get(), "chat-msg-local-" + fx.queue()[0].id) >= 0; }))
      << "the queued message shows at once as a pending row";
  EXPECT_TRUE(s->list()->messageModel()->row(1).isLocal);
  EXPECT_TRUE(s->list()->messageModel()->row(1).time.isEmpty()) << "a message on its way shows no time";

  // "@all" names every member but me; 4000 code points go, 4001 stay in the field.
  QTest::keyClicks(field, "@all shift swap?");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(fx.queue().size(), 2);
  EXPECT_EQ(fx.queue()[1].mentions, QStringList({"hannah", "harry"}));
  EXPECT_FALSE(fx.queue()[1].replyTo.has_value());
  const QString emoji = QStringLiteral("😀");
  // The emoji takes two UTF-16 units, so this text is 8000 units long and still within the limit
  // of 4000. Counting QString::size() would refuse it.
  s->composer()->setText(emoji.repeated(4000));
  s->send();
  EXPECT_EQ(fx.queue().size(), 3) << "an emoji counts once";
  s->composer()->setText(emoji.repeated(4001));
  s->send();
  EXPECT_EQ(fx.queue().size(), 3);
  // 4001 emoji are 8002 units. The full size shows that the refused text was neither cleared nor
  // cut.
  EXPECT_EQ(s->composer()->text().size(), 8002) << "a refused text stays for the member to cut";
}

TEST(ChannelScreenComposer, PostingClosedShowsTheNoticeToWorkersOnly) {
  useEnglish();
  struct Case {
    const char* role;
    bool composer;
  };
  // Only the role differs between the cases, while posting by members is off in each of them. A
  // worker gets the notice in place of the composer, a manager and an admin keep the composer.
  for (const Case& k : std::vector<Case>{{"worker", false}, {"manager", true}, {"admin", true}}) {
    Conversation fx;
    fx.role = k.role;
    fx.membersCanPost = false;
    fx.page = {msg("m1", "hannah", 0, "Only the office posts here")};
    std::unique_ptr<ChannelScreen> s(fx.open());
    s->show();
    ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 1; }));
    // The condition is false on purpose, so this runs for its full 100 ms. The role and the chat's
    // posting rule arrive through providers, and their effect on the composer should be in before
    // visibility is read.
    pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 100);
    EXPECT_EQ(s->composer()->isVisible(), k.composer) << k.role;
    auto* notice = s->findChild<QWidget*>("chat-members-cannot-post");
    // The notice may not have been created at all for those who may post. The null check makes
    // that count as not shown.
    EXPECT_EQ(notice && notice->isVisible(), !k.composer) << k.role;
  }
}

TEST(ChannelScreenLive, ALiveChangeRepaintsOnlyTheRowsItTouches) {
  useEnglish();
  Conversation fx;
  for (int i = 0; i < 40; ++i)
    fx.page.append(msg(QStringLiteral("m%1").arg(i), i % 3 == 0 ? "max" : "hannah", i * 10, QStringLiteral("Message %1").arg(i)));
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 40; }));
  ASSERT_FALSE(fx.feed->opened.empty());
  // The reference is kept across the whole test. The feed still holds the channel after the screen
  // has gone, which is what allows the last check to ask whether it was removed.
  livetest::FakeChannel& live = fx.feed->last();
  EXPECT_TRUE(live.topic().startsWith("chat-c1-"));
  const MessageListModel* model = s->list()->messageModel();
  // Taken after the screen has settled, so the later difference counts the layouts that the
  // reaction caused and none from the opening.
  const int laidOut = s->list()->messageDelegate()->layoutsMade();

  // A reaction: one row changes, and only it is laid out again.
  live.send("chat_reactions", livetest::Event::insert,
            {{"id", "r9"}, {"message_id", "m20"}, {"user_id", "hannah"}, {"emoji", "❤️"}});
  ASSERT_TRUE(fx.settle(s.get(), [&] { return !model->row(20).reactions.isEmpty(); }));
  // The model counts the rows that differed in its latest update. One means that the other 39 were
  // recognised as the same and kept.
  EXPECT_EQ(model->lastChanged(), 1);
  QCoreApplication::processEvents();
  EXPECT_LE(s->list()->messageDelegate()->layoutsMade() - laidOut, 1);

  // A read mark: only my messages whose tick moves repaint.
  live.send("chat_members", livetest::Event::update, {{"user_id", "harry"}, {"last_read_at", at(500).toString()}});
  live.send("chat_members", livetest::Event::update, {{"user_id", "hannah"}, {"last_read_at", at(500).toString()}});
  ASSERT_TRUE(fx.settle(s.get(), [&] { return model->row(39).receipt == Receipt::read || model->row(39).receipt == Receipt::sent; }));

  // A new message from Hannah: one row more; the one before it loses the end of its run at most.
  ChatMessage fresh = msg("new", "hannah", 401, "Done at number 4");
  // The newcomer is at minute 401, after the last loaded message at 390, so it goes to the end.
  // Whether it joins a run or not, at most the row before it may change.
  live.send("chat_messages", livetest::Event::insert, fresh.toJson());
  ASSERT_TRUE(fx.settle(s.get(), [&] { return model->rowCount() == 41; }));
  EXPECT_LE(model->lastChanged(), 1);
  EXPECT_EQ(model->row(40).key, "chat-msg-new");
  EXPECT_TRUE(s->list()->atBottom()) << "at the newest end the list follows";

  // Rows the app cannot read change nothing; a removed channel is let go with the screen.
  live.send("chat_messages", livetest::Event::insert, {{"id", "broken"}});
  QCoreApplication::processEvents();
  EXPECT_EQ(model->rowCount(), 41);
  s.reset();
  // Destroying the screen has to close its live channel. Otherwise each chat that was opened would
  // leave a subscription behind.
  EXPECT_TRUE(live.removed);
}

// A long conversation brings the scroll bar, which narrows the rows: they are measured once, at the
// width they keep.
TEST(ChannelScreenLive, ALongConversationIsMeasuredOnceWhenItOpens) {
  useEnglish();
  Conversation fx;
  for (int i = 0; i < 80; ++i)
    fx.page.append(msg(QStringLiteral("m%1").arg(i), i % 3 == 0 ? "max" : "hannah", i * 10, QStringLiteral("Message %1").arg(i)));
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 80; }));
  pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 100);
  EXPECT_TRUE(s->list()->verticalScrollBar()->isVisible());
  // With 80 rows, one pass measures 80. Measuring once without the scroll bar and again with it
  // would come to 160, so a limit of 120 separates the two and leaves room for a few rows measured
  // again.
  EXPECT_LT(s->list()->rowsMeasured(), 120);
  EXPECT_TRUE(s->list()->atBottom()) << "it opens at the newest message";
}

// Rows are put down from a picture painted once per look: a change of look, width or direction
// paints the row again, a plain repaint does not; where words stay words they are drawn afresh.
TEST(ChannelScreenLive, ARowsPictureIsPaintedAgainWhenItsLookWidthOrDirectionChanges) {
  useEnglish();
  Conversation fx;
  for (int i = 0; i < 6; ++i)
    fx.page.append(msg(QStringLiteral("m%1").arg(i), i % 2 ? "max" : "hannah", i * 10, QStringLiteral("Message %1").arg(i)));
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  const MessageListModel* model = s->list()->messageModel();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return model->rowCount() == 6; }));
  QWidget* viewport = s->list()->viewport();
  const MessageDelegate* delegate = s->list()->messageDelegate();
  // Grabs the part of the viewport that one row takes. Comparing whole images tells whether
  // anything in that row looks different, without naming what.
  auto rowShot = [&](int row) { return viewport->grab(s->list()->visualRect(model->index(row))).toImage(); };
  viewport->repaint();
  // The count is taken after a forced repaint, so the pictures of the visible rows exist by then.
  // repaint() paints before it returns, which makes the comparison after the next one exact.
  const int painted = delegate->picturesMade();
  EXPECT_GE(painted, 6);
  const QImage before = rowShot(4);
  viewport->repaint();
  EXPECT_EQ(delegate->picturesMade(), painted) << "a repaint puts the same pictures down";

  fx.feed->last().send("chat_reactions", livetest::Event::insert,
                       {{"id", "r1"}, {"message_id", "m4"}, {"user_id", "max"}, {"emoji", "👍"}});
  // The reaction goes to one row, so the total may rise by exactly one. A larger rise would mean
  // that neighbouring rows lost their pictures too.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return !model->row(4).reactions.isEmpty(); }));
  viewport->repaint();
  EXPECT_EQ(delegate->picturesMade(), painted + 1) << "the reacted row only";
  EXPECT_NE(rowShot(4), before) << "the chip shows";

  const int atNarrow = delegate->picturesMade();
  s->resize(700, 844);
  // The resize reaches the list through the layout's events. They are handled before the repaint,
  // so that the rows are painted at their new width.
  QCoreApplication::processEvents();
  viewport->repaint();
  EXPECT_GE(delegate->picturesMade() - atNarrow, 6) << "every row again at the new width";
  // The grabbed image is in device pixels, so the viewport's width is multiplied by the pixel
  // ratio. The picture has to be as wide as the row is now, not as it was when it was first
  // painted.
  EXPECT_EQ(rowShot(4).width(), viewport->width() * rowShot(4).devicePixelRatio());

  const int atLtr = delegate->picturesMade();
  const QImage ltr = rowShot(1);
  // Mirroring keeps the width and the words, so neither can be what tells the row to paint again.
  // The direction itself has to be part of what a picture is kept for.
  s->setLayoutDirection(Qt::RightToLeft);
  QCoreApplication::processEvents();
  viewport->repaint();
  EXPECT_GE(delegate->picturesMade() - atLtr, 6) << "mirrored rows are painted anew";
  EXPECT_NE(rowShot(1), ltr);

  // Painted where words stay words (a PDF, a reader of what is written), the rows are drawn afresh:
  // their words reach it, and no picture is made for it.
  const int atWords = delegate->picturesMade();
  // This device records the texts drawn on it instead of pixels. A row put down as a finished
  // picture would leave no text here at all.
  pobitest::DrawnTextDevice words(viewport->size());
  viewport->render(&words, QPoint(), QRegion(), QWidget::RenderFlags());
  QStringList written;
  for (const pobitest::DrawnText& d : words.drawn()) written << d.text;
  const QString all = written.join(QLatin1Char(' '));
  // Each message's words have to be found in what was written. The pieces are joined with spaces
  // because one row may be drawn in several parts.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(all.contains(QStringLiteral("Message %1").arg(i))) << all.toStdString();
  EXPECT_EQ(delegate->picturesMade(), atWords);
}

TEST(ChannelScreenLive, ANewcomerRedrawsOnlyTheRowsItsSendersReadMarkChanges) {
  useEnglish();
  Conversation fx;
  fx.reads = {{"hannah", at(69)}, {"harry", at(200)}};
  for (int i = 0; i < 40; ++i)
    fx.page.append(msg(QStringLiteral("m%1").arg(i), i % 3 == 0 ? "max" : "hannah", i * 10, QStringLiteral("Message %1").arg(i)));
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  const MessageListModel* model = s->list()->messageModel();
  // Row 18 is at minute 180, before harry's mark at 200, and hannah wrote after it, so it starts
  // as read. Waiting for it makes sure that the read marks have been taken in.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return model->rowCount() == 40 && model->row(18).receipt == Receipt::read; }));
  pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 100);
  ASSERT_EQ(model->row(21).receipt, Receipt::sent) << "Harry has read up to 200 only";
  const int laidOut = s->list()->messageDelegate()->layoutsMade();
  const int wholeLists = model->wholeLists();
  // The address of the first message in the run. If it is the same afterwards, the newcomer was
  // added to the existing storage, because a copy of the list would live elsewhere.
  const ChatMessage* run = s->conversation().messages.constData();
  const qint64 measured = s->list()->rowsMeasured();

  // Harry writes at 401: he has read everything before, so my messages after 200 turn read, and my
  // newest one (390, still unread by Hannah) gains him in its seen-by pill. Nothing else is redrawn.
  fx.feed->last().send("chat_messages", livetest::Event::insert, msg("h1", "harry", 401, "Done").toJson());
  ASSERT_TRUE(fx.settle(s.get(), [&] { return model->rowCount() == 41; }));
  // My messages are the multiples of three. Those between harry's old mark at 200 and the newest
  // one are rows 21, 24, 27, 30, 33 and 36, which makes six ticks that turn.
  for (int i = 21; i <= 36; i += 3) EXPECT_EQ(model->row(i).receipt, Receipt::read) << i;
  // Row 39 is at minute 390 and hannah last wrote at 380, so one reader is still lacking and the
  // tick stays. The pill beneath it counts readers one by one and goes up to 1.
  EXPECT_EQ(model->row(39).receipt, Receipt::sent);
  EXPECT_EQ(model->row(39).seenBy, "Seen by 1");
  EXPECT_EQ(model->lastChanged(), 7) << "six ticks and the seen-by pill";
  // The bound of 8 is the seven changed rows plus the newcomer's own.
  EXPECT_LE(s->list()->rowsMeasured() - measured, 8) << "the rows it changed and its own, not every row";
  EXPECT_LE(s->list()->messageDelegate()->layoutsMade() - laidOut, 8);
  pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 200);
  // Checked again after 200 ms of idle running, because a delayed full refresh would replace this
  // count with that of its own pass.
  EXPECT_EQ(model->lastChanged(), 7);
  EXPECT_EQ(model->wholeLists(), wholeLists) << "no pass over every row, then or later";
  EXPECT_EQ(s->conversation().messages.constData(), run) << "the newcomer joined the run in place, not a copy of it";
}

// What a widget was asked to paint, all its paint events together.
class PaintedArea : public QObject {
 public:
  // The filter notes each paint event's region and lets the event go on, so the widget paints as
  // usual. It gathers from the moment it is created, which is why the test repaints the viewport
  // first.
  explicit PaintedArea(QWidget* w) { w->installEventFilter(this); }
  QRegion area;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) area += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

// An arrival repaints from its own row down: read far above the newest end, the rows on screen are
// not painted again.
TEST(ChannelScreenLive, AnArrivalFarBelowTheRowsOnScreenDoesNotRepaintThem) {
  useEnglish();
  // As members have it, whichever test ran before: the app's overlay scroll bar.
  pobitest::useAppStyle();
  Conversation fx;
  // Both read marks lie beyond the last message, so my ticks are already in their final state.
  // Otherwise harry's arrival would change receipts above and repaint rows for a good reason.
  fx.reads = {{"hannah", at(900)}, {"harry", at(900)}};  // no tick on screen moves with the newcomer
  for (int i = 0; i < 80; ++i)
    fx.page.append(msg(QStringLiteral("m%1").arg(i), i % 3 == 0 ? "max" : "hannah", i * 10, QStringLiteral("Message %1").arg(i)));
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  const MessageListModel* model = s->list()->messageModel();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return model->rowCount() == 80; }));
  QWidget* viewport = s->list()->viewport();
  // One viewport height from the top leaves most of the 80 messages below the view, so the
  // newcomer's place is far outside what is shown.
  s->list()->verticalScrollBar()->setValue(viewport->height());
  pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 100);
  // Any paint still due from the scrolling is done now. What is recorded from here on belongs to
  // the arrival.
  viewport->repaint();
  ASSERT_FALSE(s->list()->atBottom());

  PaintedArea painted(viewport);
  fx.feed->last().send("chat_messages", livetest::Event::insert, msg("h1", "harry", 801, "Done").toJson());
  ASSERT_TRUE(fx.settle(s.get(), [&] { return model->rowCount() == 81; }));
  pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 100);
  // The overlay bar over the rows' edge redraws its strip as the list grows: that strip is the
  // bar's, not the rows'.
  QScrollBar* bar = s->list()->verticalScrollBar();
  // The bar lies over the viewport's edge, so its box is moved into the viewport's coordinates and
  // taken out of the painted region. What is left belongs to the rows.
  const QRegion rows = painted.area - QRect(viewport->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0))), bar->size());
  EXPECT_LT(rows.boundingRect().height(), viewport->height() / 4) << "the rows on screen stay as they were";
}

// Messages from others mark the chat read: a burst of them once, after the burst; one that came in
// just before the screen closed still does.
TEST(ChannelScreenLive, ABurstOfArrivalsMarksTheChatReadOnceAndACloseStillMarksIt) {
  useEnglish();
  Conversation fx;
  for (int i = 0; i < 10; ++i) fx.page.append(msg(QStringLiteral("m%1").arg(i), "hannah", i, QStringLiteral("Message %1").arg(i)));
  fx.http->yieldFirst = true;  // the marks are under way while the next message comes in
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  const MessageListModel* model = s->list()->messageModel();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return model->rowCount() == 10; }));
  // Opening the chat marks it read as well. This wait lets those requests go out before the base
  // count is taken, so that the burst is measured alone.
  pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 100);
  // Counts the mark requests made so far. The tests compare two counts, so it does not matter how
  // many the opening needed.
  const auto marks = [&] {
    return std::count_if(fx.http->requests.begin(), fx.http->requests.end(),
                         [](const pobi::HttpRequest& r) { return r.url.path().endsWith("/mark_chat_read"); });
  };
  const auto before = marks();

  for (int i = 0; i < 3; ++i)
    fx.feed->last().send("chat_messages", livetest::Event::insert, msg(QStringLiteral("b%1").arg(i), "hannah", 20 + i, "On my way").toJson());
  ASSERT_TRUE(fx.settle(s.get(), [&] { return model->rowCount() == 13; }));
  pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 200);
  // Three messages arrived in one go and one mark covers them. The condition above waits for the
  // rows first, so the single request is not merely the first of several.
  EXPECT_EQ(marks() - before, 1);

  const auto beforeLate = marks();
  fx.feed->last().send("chat_messages", livetest::Event::insert, msg("late", "hannah", 30, "Done").toJson());
  // The screen goes before the event loop has run again, so no delayed mark can have been sent
  // yet. The one that is counted below has to be sent because of the closing, and the container is
  // still there to carry it.
  s.reset();
  pobi::test::pumpUntil([&] { QCoreApplication::processEvents(); return false; }, 100);
  EXPECT_EQ(marks() - beforeLate, 1);
}

TEST(MessageActionsOffer, WhoMayDoWhat) {
  const Profile worker = Profile::fromJson({{"id", "me"}, {"org_id", "o1"}, {"role", "worker"}});
  const Profile manager = Profile::fromJson({{"id", "me"}, {"org_id", "o1"}, {"role", "manager"}});
  ChatMessage mine = msg("a", "me", 0, "mine");
  ChatMessage theirs = msg("b", "ann", 0, "theirs");
  // The deleted message is a copy of the other one with a deletion time added, so any difference
  // between their offers comes from that time.
  ChatMessage gone = theirs;
  gone.deletedAt = at(1);
  ChatMessage photo = msg("c", "ann", 0, {}, MessageKind::media);
  struct Case {
    const char* what;
    ChatMessage message;
    MessageActionFacts facts;
    MessageActionsOffer offer;
  };
  // The offers are compared as a whole, and a field that a case does not name is false there. Each
  // list is thus complete: it also says what must not be offered. Facts that are not named keep
  // their defaults in the same way.
  const std::vector<Case> cases{
      {"my own text", mine, {.me = &worker, .chatKind = ChannelKind::custom},
       {.copy = true, .pin = true, .deleteForEveryone = true, .readBy = true, .forward = true, .select = true}},
      {"another's in a group", theirs, {.me = &worker, .chatKind = ChannelKind::custom},
       {.copy = true, .pin = true, .hideSender = true, .report = true, .forward = true, .select = true}},
      {"another's in a group I run", theirs, {.me = &worker, .chatKind = ChannelKind::custom, .channelAdmin = true},
       {.copy = true, .pin = true, .deleteForEveryone = true, .hideSender = true, .report = true, .forward = true, .select = true}},
      {"another's in the team chat, as a manager", theirs, {.me = &manager, .chatKind = ChannelKind::general},
       {.copy = true, .pin = true, .deleteForEveryone = true, .hideSender = true, .report = true, .forward = true, .select = true}},
      {"another's in a group, as a manager who does not run it", theirs, {.me = &manager, .chatKind = ChannelKind::custom},
       {.copy = true, .pin = true, .hideSender = true, .report = true, .forward = true, .select = true}},
      {"another's in a direct chat, as a manager", theirs, {.me = &manager, .chatKind = ChannelKind::dm},
       {.copy = true, .pin = true, .report = true, .forward = true, .select = true}},
      {"another's in a direct chat, as a worker", theirs, {.me = &worker, .chatKind = ChannelKind::dm},
       {.copy = true, .pin = true, .report = true, .forward = true, .select = true}},
      {"another's before the list loaded, as a manager", theirs, {.me = &manager},
       {.copy = true, .pin = true, .deleteForEveryone = true, .report = true, .forward = true, .select = true}},
      {"a deleted one", gone, {.me = &manager, .chatKind = ChannelKind::general}, {.hideSender = true}},
      {"a photo without words", photo, {.me = &worker, .chatKind = ChannelKind::custom},
       {.pin = true, .hideSender = true, .report = true}},
      {"where I may not post", theirs, {.me = &worker, .chatKind = ChannelKind::custom, .mayPost = false},
       {.copy = true, .hideSender = true, .report = true, .forward = true, .select = true}},
      {"pinned by me", theirs, {.me = &worker, .chatKind = ChannelKind::custom, .pinnedBy = QString("me")},
       {.copy = true, .unpin = true, .hideSender = true, .report = true, .forward = true, .select = true}},
      {"pinned by me where I may not post", theirs,
       {.me = &worker, .chatKind = ChannelKind::custom, .mayPost = false, .pinnedBy = QString("me")},
       {.copy = true, .hideSender = true, .report = true, .forward = true, .select = true}},
      {"pinned by someone else", theirs, {.me = &worker, .chatKind = ChannelKind::custom, .pinnedBy = QString("ann")},
       {.copy = true, .hideSender = true, .report = true, .forward = true, .select = true}},
      {"pinned by someone else, as a manager", theirs, {.me = &manager, .chatKind = ChannelKind::custom, .pinnedBy = QString("ann")},
       {.copy = true, .unpin = true, .hideSender = true, .report = true, .forward = true, .select = true}},
      {"while recording a voice note", theirs, {.me = &worker, .chatKind = ChannelKind::custom, .recording = true},
       {.copy = true, .pin = true, .hideSender = true, .report = true, .forward = true}},
      {"one the screen does not hold", theirs, {.me = &worker, .chatKind = ChannelKind::custom, .known = false},
       {.copy = true, .pin = true, .hideSender = true, .report = true, .forward = true}},
      {"signed out", theirs, {.chatKind = ChannelKind::custom}, {.copy = true, .forward = true, .select = true}},
  };
  // offerFor() is a plain function of the message and the facts, so the rules can be checked here
  // without a screen. The two menus and the overlay are then built from its answer.
  for (const Case& k : cases) EXPECT_EQ(offerFor(k.message, k.facts), k.offer) << k.what;
}

TEST(ChannelScreenActions, RightClickReactsAndAFailedWriteIsUndone) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 1; }));
  MessageListView* list = s->list();
  // Sends a context menu event to the middle of the first bubble and waits for the menu. It is
  // looked for among the top-level windows, because a screen that stands on no navigator shows it
  // as a window of its own.
  auto openMenu = [&]() -> MessageActionsMenu* {
    const QRect bubble = list->messageDelegate()->bubbleRect(list->messageModel()->index(0));
    QContextMenuEvent right(QContextMenuEvent::Mouse, bubble.center(), list->viewport()->mapToGlobal(bubble.center()));
    QCoreApplication::sendEvent(list->viewport(), &right);
    MessageActionsMenu* menu = nullptr;
    pobi::test::pumpUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<MessageActionsMenu*>(w); m && m->isVisible()) menu = m;
      return menu != nullptr;
    });
    return menu;
  };
  // The lambda returns nothing because ASSERT_TRUE needs a void function. A face that is not found
  // ends this lambda, and the expectations after it then report that no reaction came.
  auto tapThumbsUp = [&](MessageActionsMenu* menu) {
    auto* face = menu->findChild<QWidget*>("chat-react-2");
    ASSERT_TRUE(face);
    QTest::mouseClick(face, Qt::LeftButton, {}, face->rect().center());
  };
  MessageActionsMenu* menu = openMenu();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->findChild<QWidget*>("chat-action-copy"));
  EXPECT_FALSE(menu->findChild<QWidget*>("chat-action-delete-all")) << "Hannah's message in a group I do not run";
  tapThumbsUp(menu);
  // The chip appears before the server's answer matters, and the last request must be a POST,
  // which adds the reaction.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return !list->messageModel()->row(0).reactions.isEmpty(); }));
  EXPECT_TRUE(list->messageModel()->row(0).reactions[0].mine);
  EXPECT_EQ(fx.http->last().method, "POST");

  // The same emoji again takes it back; the server refuses, so the chip returns.
  fx.http->handler = [](const pobi::HttpRequest&) { return pobitest::jsonResponse(500, R"({"message":"down"})"); };
  menu = openMenu();
  ASSERT_TRUE(menu);
  tapThumbsUp(menu);
  EXPECT_EQ(fx.http->last().method, "DELETE");
  ASSERT_TRUE(fx.settle(s.get(), [&] { return !list->messageModel()->row(0).reactions.isEmpty(); }));
  // Exactly one reaction: the undo puts the removed one back and must not add a second beside it.
  EXPECT_EQ(s->conversation().messages[0].reactions.size(), 1);
}

// The conversation as the app shows it: the screen is the base page of a navigator, so the actions
// overlay opens over it.
struct Routed {
  std::unique_ptr<QWidget> owned = std::make_unique<QWidget>();
  // A plain pointer kept beside the owning one. When the window is handed to a caller, owned gives
  // it up, and this pointer is still the way to reach it.
  QWidget* window = owned.get();
  ChannelScreen* screen;
  pobi::Navigator* nav;
  // `show` false: the caller takes the window (the shots do).
  explicit Routed(Conversation& fx, QSize size = {390, 844}, bool show = true) {
    // The screen is built first because the navigator takes it as its base page. From there on the
    // window owns both through the layout.
    screen = fx.open();
    nav = new pobi::Navigator(screen, window);
    auto* l = new QVBoxLayout(window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    window->resize(size);
    // A caller that shows the window itself also takes it over. Ownership is released below so
    // that the window is not deleted twice.
    if (!show) {
      (void)owned.release();
      return;
    }
    window->show();
  }
  // Null while no overlay is open. The overlay is a child of the navigator and not a window, so it
  // is looked for there.
  MessageActionsOverlay* overlay() const { return nav->findChild<MessageActionsOverlay*>(); }
  // A right click on the row's bubble, then the overlay once it has come in.
  MessageActionsOverlay* rightClick(const QString& key) {
    // The row has to be in view, because the click goes to where the delegate says the bubble is.
    // It waits for the reaction pill to show and then for the entry motion, so that the positions
    // read afterwards are the final ones.
    MessageListView* list = screen->list();
    const QRect bubble = list->messageDelegate()->bubbleRect(list->messageModel()->index(rowOf(screen, key)));
    QContextMenuEvent right(QContextMenuEvent::Mouse, bubble.center(), list->viewport()->mapToGlobal(bubble.center()));
    QCoreApplication::sendEvent(list->viewport(), &right);
    pobi::test::pumpUntil([&] { return overlay() && overlay()->findChild<QWidget*>("msg-actions-pill")->isVisible(); });
    QTest::qWait(260);  // the way in
    return overlay();
  }
};

TEST(MessageActionsOverlay, ARightClickLiftsTheBubbleOutOfTheListAndTheChoiceComesBack) {
  useEnglish();
  Conversation fx;
  ChatMessage reacted = msg("m1", "hannah", 0, "Flat 4 is done");
  reacted.reactions = {{.id = "r1", .messageId = "m1", .userId = "max", .emoji = "👍"}};
  fx.page = {msg("m0", "hannah", -5, "Starting now"), reacted};
  Routed app(fx);
  ChannelScreen* s = app.screen;
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 2; }));
  // Where the bubble stands in the list is noted before the click, since the list leaves that
  // place empty afterwards. The overlay has to show the bubble at the same spot.
  const QRect inList = s->list()->messageDelegate()->bubbleRect(s->list()->messageModel()->index(1));
  MessageActionsOverlay* overlay = app.rightClick("chat-msg-m1");
  ASSERT_TRUE(overlay);
  EXPECT_EQ(s->list()->messageDelegate()->lifted(), "chat-msg-m1") << "the list leaves the bubble's place empty";
  // A short bubble with room under it stays where it was, the pill 8 above and the card 8 below.
  const MessageActionsPlacement& p = overlay->placement();
  EXPECT_FALSE(p.bubbleClipped);
  // The placement is in the window's coordinates and the bubble's box in those of the viewport, so
  // the corner is mapped before the two are compared.
  EXPECT_EQ(p.bubbleTop, s->list()->viewport()->mapTo(app.window, inList.topLeft()).y());
  EXPECT_EQ(p.cardTop, p.bubbleTop + p.bubbleHeight + 8);
  EXPECT_NEAR(overlay->bubbleShown().top(), p.bubbleTop, 0.5) << "the lift has ended";
  // QRect::bottom() is the last row inside, so 1 is added to reach the pill's edge and then the
  // gap of 8. The tolerance allows for a placement that does not fall on whole pixels.
  EXPECT_NEAR(overlay->findChild<QWidget*>("msg-actions-pill")->geometry().bottom() + 1 + 8, p.bubbleTop, 1.0);
  // What Max may do with Hannah's message, and his reaction highlighted.
  EXPECT_TRUE(overlay->findChild<QWidget*>("msg-actions-copy"));
  EXPECT_TRUE(overlay->findChild<QWidget*>("msg-actions-report"));
  EXPECT_FALSE(overlay->findChild<QWidget*>("msg-actions-deleteForEveryone"));
  EXPECT_FALSE(overlay->findChild<QWidget*>("msg-actions-readBy"));
  EXPECT_TRUE(overlay->findChild<QWidget*>(QStringLiteral("msg-actions-emoji-👍"))->property("mine").toBool());
  EXPECT_FALSE(overlay->findChild<QWidget*>(QStringLiteral("msg-actions-emoji-😊"))->property("mine").toBool());
  EXPECT_TRUE(overlay->findChild<QWidget*>("msg-actions-foot-rule")) << "a rule above Select";
  // Where words stay words (a PDF, a reader of what is written), the lifted bubble writes its own.
  {
    // The lifted bubble is a widget of its own and not a part of the list, so it has to write its
    // words itself when it is rendered to a device that takes text.
    QWidget* lifted = overlay->findChild<QWidget*>("msg-actions-bubble");
    ASSERT_TRUE(lifted);
    pobitest::DrawnTextDevice words(lifted->size());
    lifted->render(&words, QPoint(), QRegion(), QWidget::RenderFlags());
    QStringList written;
    for (const pobitest::DrawnText& d : words.drawn()) written << d.text;
    EXPECT_TRUE(written.join(QLatin1Char(' ')).contains(QStringLiteral("Flat 4 is done"))) << written.join(" | ").toStdString();
  }
  // The more button's plus sits on a 32-point light disc inside its 44-point cell.
  auto* more = overlay->findChild<QWidget*>("msg-actions-emoji-more");
  ASSERT_TRUE(more);
  ASSERT_EQ(more->size(), QSize(44, 44));
  // The three points are chosen by their distance from the middle of the cell: 13 is inside the
  // disc's radius of 16 and off the plus, and 19 is outside the disc. Together they bound its
  // size.
  const QImage cell = more->grab().toImage();
  const QPoint mid(22, 22);
  EXPECT_EQ(cell.pixelColor(mid + QPoint(13, 0)), AppTheme::colors().warmWell) << "inside the disc, beside the plus";
  EXPECT_EQ(cell.pixelColor(mid + QPoint(0, -13)), AppTheme::colors().warmWell);
  EXPECT_NE(cell.pixelColor(mid + QPoint(19, 0)), AppTheme::colors().warmWell) << "the disc ends at 16 from the centre";

  // Reply closes the overlay, puts the bubble back and sets the reply target.
  auto* reply = overlay->findChild<QWidget*>("msg-actions-reply");
  QTest::mouseClick(reply, Qt::LeftButton, {}, reply->rect().center());
  // Both conditions are needed. The overlay may be gone before the list has taken the bubble back,
  // and a row left as lifted would stay empty.
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return !app.overlay() && s->list()->messageDelegate()->lifted().isEmpty(); }));
  ASSERT_TRUE(s->replyTo());
  EXPECT_EQ(s->replyTo()->id, "m1");

  // A quick reaction goes out as mine.
  overlay = app.rightClick("chat-msg-m0");
  ASSERT_TRUE(overlay);
  auto* smile = overlay->findChild<QWidget*>(QStringLiteral("msg-actions-emoji-😊"));
  QTest::mouseClick(smile, Qt::LeftButton, {}, smile->rect().center());
  ASSERT_TRUE(fx.settle(s, [&] { return !s->list()->messageModel()->row(0).reactions.isEmpty(); }));
  EXPECT_EQ(s->list()->messageModel()->row(0).reactions[0].emoji, "😊");
  EXPECT_EQ(fx.http->last().method, "POST");
}

TEST(MessageActionsOverlay, TheVeilClosesOnATapOrAQuickFlingDownButNotOnASlowDrag) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
  Routed app(fx);
  ChannelScreen* s = app.screen;
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
  // A case is a distance down and the time it takes. The slow drag moves 60 points in 700 ms,
  // under 100 a second, and the fling 120 points in 40 ms, about 3000 a second. The speed decides
  // here.
  struct Case {
    const char* what;
    int dy;
    int ms;
    bool closes;
  };
  const Case cases[] = {
      {"a tap", 0, 0, true},
      {"a slow drag down", 60, 700, false},
      {"a quick fling down", 120, 40, true},
  };
  for (const Case& c : cases) {
    // The slow drag leaves the overlay open, so the following case goes on with the same one.
    // After a case that closed it, a new one is opened.
    MessageActionsOverlay* overlay = app.overlay() ? app.overlay() : app.rightClick("chat-msg-m1");
    ASSERT_TRUE(overlay) << c.what;
    const QPoint from(20, 40);
    QTest::mousePress(overlay, Qt::LeftButton, {}, from);
    if (c.ms) QTest::qWait(c.ms);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, from + QPoint(0, c.dy));
    if (c.closes) {
      EXPECT_TRUE(pobi::test::pumpUntil([&] { return !app.overlay(); })) << c.what;
      EXPECT_TRUE(s->list()->messageDelegate()->lifted().isEmpty()) << c.what << ": the bubble is back";
      EXPECT_FALSE(s->replyTo()) << c.what << ": no choice";
    } else {
      // The wait gives a closing that had wrongly begun the time to finish. Looking at once would
      // find the overlay still there in either case.
      QTest::qWait(250);
      EXPECT_TRUE(app.overlay()) << c.what;
    }
  }
}

TEST(MessageActionsOverlay, TheHoverButtonOpensItAndAPhoneShowsFourAndAHalfRows) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
  Routed app(fx);
  ChannelScreen* s = app.screen;
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
  MessageListView* list = s->list();
  const QRect bubble = list->messageDelegate()->bubbleRect(list->messageModel()->index(0));
  // The button exists only while the pointer is over a bubble. It is a rectangle drawn by the list
  // and not a widget, so the click below goes to the viewport at its centre.
  QTest::mouseMove(list->viewport(), bubble.center());
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return !list->hoverButton().isEmpty(); }));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->hoverButton().center());
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return app.overlay() != nullptr; }));
  // Reply, forward, copy, pin, hide and report: six upper rows, of which a phone shows 4.5.
  const MessageActionsPlacement& p = app.overlay()->placement();
  // A half row at the lower edge shows that the list goes on. Six rows do not fit into the 4.5
  // that are shown, so the upper part has to scroll.
  EXPECT_DOUBLE_EQ(p.upperRowsShown, 4.5);
  EXPECT_TRUE(p.upperRowsScroll);
  auto* rows = app.overlay()->findChild<QScrollArea*>("msg-actions-top-scroll");
  ASSERT_TRUE(rows);
  // The half row fades into the card; scrolled to the end, the fade moves to the top.
  auto* fade = qobject_cast<GlassScrollFade*>(rows->parentWidget());
  ASSERT_TRUE(fade);
  // The fade's amounts follow the scroll area's range, which is known after the layout has run,
  // hence the turn of the event loop before they are read.
  QCoreApplication::processEvents();
  EXPECT_GT(fade->bottomAmount(), 0.9);
  EXPECT_EQ(fade->topAmount(), 0);
  // Setting the bar to its end moves the rows at once, so the amounts can be checked without
  // another wait: nothing is left below, and the cut edge is now at the top.
  rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
  EXPECT_EQ(fade->bottomAmount(), 0);
  EXPECT_GT(fade->topAmount(), 0.9);
}

// The hover button stands beside the bubble under the pointer and nowhere else: a scroll puts it
// beside the bubble the pointer is over now, and a narrower window, whose rows move under it, takes
// it away until the pointer moves again.
TEST(MessageActionsOverlay, TheHoverButtonNeverStaysWhereItsBubbleWas) {
  useEnglish();
  Conversation fx;
  for (int i = 0; i < 24; ++i) fx.page.append(msg(QStringLiteral("f%1").arg(i), "hannah", i, QStringLiteral("Room %1 done").arg(i)));
  Routed app(fx, {1280, 800});
  ChannelScreen* s = app.screen;
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() >= 24; }));
  MessageListView* list = s->list();
  list->scrollToNewest();
  QCoreApplication::processEvents();
  const QPoint middle(list->viewport()->width() / 2, list->viewport()->height() / 2);
  // Gives the bubble of the row at a point, or an empty box when there is no row. The point may
  // lie beside the bubble, since the question is which row is there.
  const auto bubbleUnder = [&](QPoint at) {
    const QModelIndex index = list->indexAt(at);
    return index.isValid() ? list->messageDelegate()->bubbleRect(index) : QRect();
  };
  // A bubble in the middle of the view, and the pointer over it.
  int row = list->indexAt(middle).row();
  while (row > 0 && !bubbleUnder(list->visualRect(list->messageModel()->index(row)).center()).isValid()) --row;
  const QRect bubble = list->messageDelegate()->bubbleRect(list->messageModel()->index(row));
  const QPoint pointer = bubble.center();
  QTest::mouseMove(list->viewport(), pointer);
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return !list->hoverButton().isEmpty(); }));
  const QRect before = list->hoverButton();
  // The list moves by 30 while the pointer stays where it is, so a different bubble, or none, may
  // now be beneath it.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() - 30);
  QCoreApplication::processEvents();
  const QRect now = bubbleUnder(pointer);
  // No button at all is a correct outcome too, if the pointer now lies between two bubbles. If
  // there is one, it must stand within the height of the bubble under the pointer, with 14 to
  // spare below.
  if (!list->hoverButton().isEmpty()) {
    ASSERT_TRUE(now.isValid());
    EXPECT_TRUE(list->hoverButton().top() >= now.top() && list->hoverButton().bottom() <= now.bottom() + 14)
        << "beside the bubble under the pointer, not where the last one was: " << list->hoverButton().top() << " for "
        << now.top() << ".." << now.bottom() << ", was " << before.top();
  }
  QTest::mouseMove(list->viewport(), pointer);
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return !list->hoverButton().isEmpty(); }));
  const int wide = list->width();
  // The narrower window wraps and shifts the rows without a mouse event. The wait is for the
  // list's own width, because that is what moves the rows.
  app.window->resize(820, 800);
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return list->width() < wide; }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(list->hoverButton().isEmpty()) << "no button left over the rows that moved under it";
}

TEST(MessageActionsOverlay, AMessageOutOfViewGetsThePlainMenu) {
  useEnglish();
  Conversation fx;
  fx.page = mixedRun();
  // Twenty later messages push the pinned file out of the view, and the assertion below makes sure
  // of it. Without that the overlay would open and this test would check the other path.
  for (int i = 0; i < 20; ++i) fx.page.append(msg(QStringLiteral("f%1").arg(i), "hannah", 80 + i, QStringLiteral("Room %1 done").arg(i)));
  Routed app(fx);
  ChannelScreen* s = app.screen;
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); }));
  s->list()->scrollToNewest();
  QCoreApplication::processEvents();
  // Harry's pinned file, far above: what the pin strip's hold asks for.
  const MessageRow row = s->list()->messageModel()->row(rowOf(s, "chat-msg-m6"));
  ASSERT_FALSE(s->list()->viewport()->rect().intersects(s->list()->visualRect(s->list()->messageModel()->index(rowOf(s, "chat-msg-m6")))));
  // Asked for directly and not by a click, as the row cannot be clicked. With no bubble on screen
  // to lift, the choices come as a plain menu on the navigator.
  s->openActions(row, QPoint(10, 10));
  GlassDestinationCard* unpin = nullptr;
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    unpin = app.nav->findChild<GlassDestinationCard*>("msg-menu-unpin");
    return unpin && unpin->isVisible();
  }));
  EXPECT_FALSE(app.overlay()) << "nothing to lift";
  EXPECT_FALSE(app.nav->findChild<QWidget*>("msg-menu-pin")) << "pinned already";
  EXPECT_TRUE(app.nav->findChild<QWidget*>("msg-menu-delete-me"));
  EXPECT_FALSE(app.nav->findChild<QWidget*>("msg-menu-delete-all")) << "Harry's message in a group Max does not run";
  EXPECT_TRUE(app.nav->findChild<QWidget*>("msg-menu-cancel"));
  ASSERT_TRUE(pobitest::waitForSurfaceIn(unpin));  // a surface takes no choice in its first moments
  QTest::mouseClick(unpin->press(), Qt::LeftButton, {}, unpin->press()->rect().center());
  // The request may follow a few turns after the click, so its path is waited for. The pin was set
  // by the signed-in member, and that is why unpinning is on offer.
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    return !fx.http->requests.empty() && fx.http->last().url.path().endsWith("/unpin_chat_message");
  }));
}

TEST(MessageActionsOverlay, ATallBubbleIsClippedScrollsWithFadedEdgesAndATapOnItCloses) {
  useEnglish();
  Conversation fx;
  QStringList lines;
  // Sixty lines cannot fit into a window 844 high together with the reactions and the card, so the
  // overlay has to cut the bubble and let it scroll.
  for (int i = 0; i < 60; ++i) lines << QStringLiteral("Line %1 of the handover notes").arg(i);
  fx.page = {msg("m1", "hannah", 0, lines.join('\n'))};
  Routed app(fx);
  ChannelScreen* s = app.screen;
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
  MessageActionsOverlay* overlay = app.rightClick("chat-msg-m1");
  ASSERT_TRUE(overlay);
  const MessageActionsPlacement& p = overlay->placement();
  ASSERT_TRUE(p.bubbleClipped);
  QWidget* bubble = overlay->findChild<QWidget*>("msg-actions-bubble");
  ASSERT_TRUE(bubble);
  // The placement is computed in fractions and a widget has whole pixels. The height is rounded
  // up, so that the last part of the shown text is not lost.
  EXPECT_EQ(bubble->height(), int(std::ceil(p.bubbleHeight)));
  // The fade widget carries the faded edges in its object name, after a prefix of 24 characters.
  // The result is below, above or both joined by a comma, and empty when nothing fades.
  auto fades = [&] {
    for (QWidget* w : bubble->findChildren<QWidget*>())
      if (w->objectName().startsWith("msg-actions-bubble-fade:")) return w->objectName().mid(24);
    return QString();
  };
  EXPECT_EQ(fades(), "below") << "shown from its top";
  // Two notches down, at 120 for each. After them there is text hidden on both sides, so both
  // edges have to fade.
  QWheelEvent down(QPointF(20, 20), bubble->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, -240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(bubble, &down);
  EXPECT_EQ(fades(), "above,below");
  pobitest::saveScreenshot(app.window, "chat-actions-tall-390x844-en");
  // A tap on the text, as opposed to a scroll over it, closes the overlay and chooses nothing.
  QTest::mouseClick(bubble, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(pobi::test::pumpUntil([&] { return !app.overlay(); }));
  EXPECT_FALSE(s->replyTo());
}

TEST(MessageActionsOverlay, UnderReducedMotionTheBubbleStandsAtItsPlaceFromTheFirstFrame) {
  useEnglish();
  Conversation fx;
  fx.page.clear();
  for (int i = 0; i < 20; ++i) fx.page.append(msg(QStringLiteral("f%1").arg(i), "hannah", i * 10, QStringLiteral("Room %1 done").arg(i)));
  Routed app(fx);
  ChannelScreen* s = app.screen;
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 20; }));
  s->list()->scrollToNewest();
  QCoreApplication::processEvents();
  // Reduced motion is a switch for the whole process. It is turned on after the screen has settled
  // and turned off at the end, so that the other tests keep their motion.
  PobiMotion::setReduced(true);
  MessageListView* list = s->list();
  const QRect bubble = list->messageDelegate()->bubbleRect(list->messageModel()->index(19));
  QContextMenuEvent right(QContextMenuEvent::Mouse, bubble.center(), list->viewport()->mapToGlobal(bubble.center()));
  QCoreApplication::sendEvent(list->viewport(), &right);
  // Waits for the overlay to exist and no longer, in contrast to rightClick(), which sits out the
  // entry motion. The positions below must hold at this first moment.
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return app.overlay() != nullptr; }));
  MessageActionsOverlay* overlay = app.overlay();
  const MessageActionsPlacement& p = overlay->placement();
  // The last message stands near the lower edge, where the card has no room beneath it. The bubble
  // goes up, and the card then ends 16 above the bottom of the window, which shows that it rose no
  // further than needed.
  EXPECT_LT(p.bubbleTop, list->viewport()->mapTo(app.window, bubble.topLeft()).y()) << "near the bottom it moves up";
  EXPECT_NEAR(overlay->bubbleShown().top(), p.bubbleTop, 0.5) << "no lift to watch";
  EXPECT_NEAR(p.cardTop + p.cardHeight, 844 - 16, 1.0) << "just far enough for the card";
  PobiMotion::setReduced(false);
}

TEST(ChannelScreenScroll, AWheelTurnFromTheNewestEndShowsEarlierMessagesAndARefreshLeavesThemThere) {
  useEnglish();
  Conversation fx;
  fx.page.clear();
  for (int i = 0; i < 30; ++i) fx.page.append(msg(QStringLiteral("w%1").arg(i), i % 2 ? "hannah" : "max", i * 10, QStringLiteral("Room %1 done").arg(i)));
  // A long conversation, and one that overflows its list by less than the margin that counts as
  // the end: both are read back to their top, and a refresh of the rows leaves them there.
  for (const int overflow : {0, 50}) {
    // An overflow of 0 stands for the conversation as it is, with much more than a screenful. With
    // 50 the window is resized until exactly 50 points can be scrolled.
    Routed app(fx);
    ChannelScreen* s = app.screen;
    ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 30; }));
    MessageListView* list = s->list();
    QScrollBar* bar = list->verticalScrollBar();
    if (overflow) {
      // The content's height is the scroll range plus what is visible. The new window height is
      // what surrounds the list plus this content less the overflow. With 150 around and 1500 of
      // content it becomes 1600, the viewport 1450 and the range 50.
      const int content = bar->maximum() + list->viewport()->height();
      app.window->resize(390, app.window->height() - list->viewport()->height() + content - overflow);
      ASSERT_TRUE(pobi::test::pumpUntil([&] { return bar->maximum() == overflow; }));
    }
    list->scrollToNewest();
    QCoreApplication::processEvents();
    const int newest = bar->value();
    const QPointF at(100, 200);
    // The events go to the viewport one by one with a pause between them, so that each notch is
    // handled before the next, as with a real wheel.
    for (int notch = 1; notch <= 3; ++notch) {
      QWheelEvent up(at, list->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(list->viewport(), &up);
      QTest::qWait(50);
    }
    const int turned = bar->value();
    // Three notches at 60 points each make 180. The long conversation ends 180 above its newest
    // end, the short one has only 50 to give and stops at 0.
    EXPECT_EQ(turned, std::max(0, newest - 3 * 60)) << overflow << ": three notches of three lines";
    // Setting the same rows again acts out a refresh that changes nothing. The wait that follows
    // would show a late pull back to the end.
    list->setRows(list->messageModel()->rows());
    QTest::qWait(300);
    EXPECT_EQ(bar->value(), turned) << overflow << ": nothing pulls it back to the newest end";
    // A new message at the end is followed from near it, not from far up.
    QList<MessageRow> more = list->messageModel()->rows();
    // The added row is a copy of the last one under a new key and id. The key is what makes it a
    // new row to the list instead of a change to an existing one.
    MessageRow added = more.last();
    added.key = QStringLiteral("chat-msg-new");
    added.message.id = QStringLiteral("new");
    more.append(added);
    list->setRows(more);
    // The short list is at its top and yet within the margin that counts as the end, so it
    // follows. The long one is 180 away and has to stay where it is being read.
    EXPECT_EQ(bar->value() == bar->maximum(), overflow > 0) << overflow;
  }
}

TEST(MessageActionsOverlay, Shots) {
  Conversation fx;
  fx.page = mixedRun();
  // Keeps each Routed alive until the shots are done, because the second callback needs its screen
  // and navigator. The windows themselves belong to the caller by then.
  std::vector<std::unique_ptr<Routed>> apps;
  pobitest::shootVariants("chat-actions-overlay", [&](const pobitest::ShotVariant& v) -> QWidget* {
    apps.push_back(std::make_unique<Routed>(fx, v.size, false));
    return apps.back()->window;
  }, [&](QWidget*) {
    Routed& app = *apps.back();
    ChannelScreen* s = app.screen;
    fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); });
    s->list()->scrollToNewest();
    QCoreApplication::processEvents();
    // The overlay is opened on the forwarded text, which is another member's message with a link,
    // near the newest end and so in view.
    app.rightClick("chat-msg-m10");
  });
}

TEST(ChannelScreenActions, MoreReactionsOpensTheEmojiSheetAndSendsThePick) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
  QWidget window;
  ChannelScreen* s = nullptr;
  auto* nav = fx.openOnNavigator(window, s);
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
  const MessageRow row = s->list()->messageModel()->row(0);
  s->openActions(row, window.mapToGlobal(QPoint(100, 300)));
  QWidget* more = nullptr;
  // The overlay's pill comes in with a motion, so the test waits until the button is visible
  // before it clicks.
  pobi::test::pumpUntil([&] {
    more = nav->findChild<QWidget*>("msg-actions-emoji-more");
    return more && more->isVisible();
  });
  ASSERT_TRUE(more);
  QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
  EmojiSheet* sheet = nullptr;
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    // Sheet transitions are brought to their end on each round instead of being waited out. This
    // has to happen inside the loop, because the sheet's transition starts only after the overlay
    // has begun to leave.
    for (QObject* o : nav->findChildren<QObject*>())
      if (auto* r = qobject_cast<app::SheetTransition*>(o)) r->route()->finishRun();
    sheet = nav->findChild<EmojiSheet*>();
    return sheet != nullptr;
  }));
  // A second ask while the sheet is open opens no other.
  [[maybe_unused]] auto again = s->moreReactions(row.message);
  QCoreApplication::processEvents();
  EXPECT_EQ(nav->findChildren<EmojiSheet*>().size(), 1);
  // The pick is made on the sheet directly. It has to travel back to the message for which the
  // sheet was opened, be shown as mine and go out as a POST.
  sheet->pick(QStringLiteral("🔥"));
  ASSERT_TRUE(fx.settle(s, [&] { return !s->list()->messageModel()->row(0).reactions.isEmpty(); }));
  EXPECT_EQ(s->list()->messageModel()->row(0).reactions[0].emoji, "🔥");
  EXPECT_TRUE(s->list()->messageModel()->row(0).reactions[0].mine);
  EXPECT_EQ(fx.http->last().method, "POST");
}

TEST(ChannelScreenAttach, TheGridsChoicesQueueWhatTheRulesTakeAndSayWhatTheyRefuse) {
  useEnglish();
  QTemporaryDir dir;
  // Writes a file of the given size and returns it the way the system's picker would. The file is
  // closed when the lambda ends, so its content is on disk before the path is used.
  auto file = [&](const QString& name, int bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(bytes, 'x'));
    return pobi::PickedFile{.name = name, .path = f.fileName()};
  };
  struct Case {
    const char* what;
    QString tile;  // empty: the grid is closed without a tap
    std::optional<pobi::PickedFile> picked;
    int queued;
    QString toastStart;
  };
  // The PDF and the ZIP have the same 10 bytes, so the type alone makes the difference. The empty
  // PDF shows that a size of 0 is no reason to refuse, and the file that is gone fails at the
  // reading.
  const std::vector<Case> cases{
      {"a PDF goes as a file", "chat-attach-file", file("notes.pdf", 10), 1, {}},
      {"a ZIP is refused", "chat-attach-file", file("archive.zip", 10), 0, "Files up to 25 MB"},
      {"an empty PDF goes as a file too", "chat-attach-file", file("invoice.pdf", 0), 1, {}},
      {"a file gone before it was read", "chat-attach-file", pobi::PickedFile{.name = "gone.pdf", .path = dir.filePath("gone.pdf")},
       0, "Couldn't open that file."},
      {"a cancelled pick sends nothing", "chat-attach-file", std::nullopt, 0, {}},
      {"the grid closed", {}, std::nullopt, 0, {}},
  };
  for (const Case& k : cases) {
    Conversation fx;
    fx.page = {msg("m1", "hannah", 0, "Send me the manual")};
    QWidget window;
    ChannelScreen* s = nullptr;
    auto* nav = fx.openOnNavigator(window, s);
    ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
    const std::optional<pobi::PickedFile> picked = k.picked;
    // The picker is a static hook, so no system dialog opens. The choice is captured by value,
    // because the coroutine runs later, and the hook stays in place until it is cleared at the end
    // of the case.
    ChannelScreen::chatFilePicker = [picked]() -> QCoro::Task<std::optional<pobi::PickedFile>> { co_return picked; };
    auto* attach = s->findChild<PressFeedback*>("chat-attach");
    ASSERT_TRUE(attach);
    QTest::mouseClick(attach, Qt::LeftButton, {}, attach->rect().center());
    // Ends the transitions that are running, then lets the event loop act on that. It is called on
    // each round of the waits below, since one sheet's leaving may start the next one's coming.
    auto finish = [&] {
      for (QObject* o : nav->findChildren<QObject*>())
        if (auto* r = qobject_cast<app::SheetTransition*>(o)) r->route()->finishRun();
      QCoreApplication::processEvents();
    };
    ASSERT_TRUE(pobi::test::pumpUntil([&] { finish(); return nav->findChild<AttachmentGrid*>() != nullptr; })) << k.what;
    if (k.tile.isEmpty()) {
      ASSERT_TRUE(pobitest::waitForSurfaceIn(nav->findChild<AttachmentGrid*>()));  // past the guard against a stray second click
      // A click near the top edge of the area around the sheet lands outside the grid and closes
      // it, as a tap beside it would.
      QTest::mouseClick(nav->top()->box()->parentWidget(), Qt::LeftButton, {}, QPoint(195, 2));
    } else {
      auto* tile = nav->findChild<PressFeedback*>(k.tile);
      ASSERT_TRUE(tile) << k.what;
      QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    }
    // Reads the title of the toast on show, or an empty string when there is none, so that both
    // outcomes can be compared as text.
    auto toast = [&] {
      ToastBar* bar = ToastHost::of(s)->current();
      auto* title = bar ? bar->findChild<StyledText*>(QStringLiteral("toast-title")) : nullptr;
      return title ? title->text() : QString();
    };
    // Ends as soon as a message is queued or a toast appears. For the two cases in which nothing
    // should happen it runs the full 1.5 seconds, and that is what gives the later check for
    // nothing its weight.
    pobi::test::pumpUntil([&] { finish(); fx.c->flush(); return !fx.queue().isEmpty() || !toast().isEmpty(); }, 1500);
    EXPECT_EQ(fx.queue().size(), k.queued) << k.what;
    if (k.queued > 0) {
      EXPECT_EQ(fx.queue()[0].kind, MessageKind::file);
      EXPECT_EQ(fx.queue()[0].payload.value("file_name").toString(), k.picked->name) << k.what;
      // The size is compared with the file on disk, so the case of the empty PDF expects 0 here.
      EXPECT_EQ(fx.queue()[0].payload.value("size_bytes").toInteger(), QFileInfo(k.picked->path).size()) << k.what;
      EXPECT_EQ(fx.queue()[0].payload.value("mime").toString(), "application/pdf");
    }
    if (k.toastStart.isEmpty()) EXPECT_TRUE(toast().isEmpty()) << k.what << ": " << toast().toStdString();
    else EXPECT_TRUE(toast().startsWith(k.toastStart)) << k.what << ": " << toast().toStdString();
    // At a depth of 0 only the base page is left, so neither the grid nor a sheet that it opened
    // stayed behind.
    EXPECT_EQ(nav->depth(), 0) << k.what << ": every sheet is gone";
    ChannelScreen::chatFilePicker = {};
    AppFeedback::removeOver();
  }
}

// A photo picked as a file goes through the media send sheet; its caption offers the chat's members
// (everyone only in a group), and the mention picked there is named on the queued message.
TEST(ChannelScreenAttach, APhotosCaptionMentionsTheChatsMembers) {
  useEnglish();
  QTemporaryDir dir;
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  // A real JPEG is written, not just a file with that ending, because the send sheet shows the
  // picture.
  ASSERT_TRUE(image.save(dir.filePath("hall.jpg"), "JPG"));
  const pobi::PickedFile picked{.name = "hall.jpg", .path = dir.filePath("hall.jpg")};
  struct Case {
    const char* what;
    ChannelKind kind;
    bool everyoneOffered;
  };
  // The steps are the same in both kinds of chat. What changes is whether a mention of everyone is
  // offered and whose face stands at the top of the sheet.
  for (const Case& k : {Case{"a group", ChannelKind::custom, true}, Case{"a direct chat", ChannelKind::dm, false}}) {
    Conversation fx;
    fx.kind = k.kind;
    fx.page = {msg("m1", "hannah", 0, "Photo of the hall please")};
    QWidget window;
    ChannelScreen* s = nullptr;
    auto* nav = fx.openOnNavigator(window, s);
    ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
    // A short run of the providers before the tap, so that the members who can be mentioned are
    // loaded when the sheet is built.
    pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 50);
    ChannelScreen::chatFilePicker = [picked]() -> QCoro::Task<std::optional<pobi::PickedFile>> { co_return picked; };
    auto* attach = s->findChild<PressFeedback*>("chat-attach");
    QTest::mouseClick(attach, Qt::LeftButton, {}, attach->rect().center());
    auto finish = [&] {
      for (QObject* o : nav->findChildren<QObject*>())
        if (auto* r = qobject_cast<app::SheetTransition*>(o)) r->route()->finishRun();
      QCoreApplication::processEvents();
    };
    ASSERT_TRUE(pobi::test::pumpUntil([&] { finish(); return nav->findChild<AttachmentGrid*>() != nullptr; })) << k.what;
    auto* tile = nav->findChild<PressFeedback*>("chat-attach-file");
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    MediaSendSheet* sheet = nullptr;
    ASSERT_TRUE(pobi::test::pumpUntil([&] { finish(); sheet = nav->findChild<MediaSendSheet*>(); return sheet != nullptr; }))
        << k.what;
    // The sheet exists before it is shown. The keys typed next need a visible field with the
    // focus, so visibility is waited for on its own.
    ASSERT_TRUE(pobi::test::pumpUntil([&] { finish(); return sheet->isVisible(); })) << k.what;
    // The chat's face stands beside its name: the other member in a direct chat, else the chat's.
    EXPECT_EQ(sheet->findChild<PersonAvatar*>() != nullptr, k.kind == ChannelKind::dm) << k.what;
    EXPECT_EQ(sheet->findChild<GroupAvatar*>() != nullptr, k.kind != ChannelKind::dm) << k.what;
    sheet->caption()->setFocus();
    QTest::keyClicks(sheet->caption(), "@");
    // The overlay is created when a mention begins, so both it and its picker may be null until
    // the @ has been typed.
    ASSERT_TRUE(sheet->mentionOverlay() && sheet->mentionOverlay()->picker()) << k.what;
    EXPECT_EQ(sheet->mentionOverlay()->picker()->findChild<FrameRow*>("mention-everyone") != nullptr, k.everyoneOffered)
        << k.what;
    // The letters narrow the picker to one member. Clicking the row replaces the typed token by
    // the username and a space, and that is why the next words follow without one.
    QTest::keyClicks(sheet->caption(), "har");
    auto* harry = sheet->mentionOverlay()->picker()->findChild<FrameRow*>("mention-harry");
    ASSERT_TRUE(harry) << k.what;
    QTest::mouseClick(harry->press(), Qt::LeftButton, {}, harry->press()->rect().center());
    QTest::keyClicks(sheet->caption(), "the hall");
    sheet->send();
    pobi::test::pumpUntil([&] { finish(); fx.c->flush(); return !fx.queue().isEmpty(); }, 1500);
    ASSERT_EQ(fx.queue().size(), 1) << k.what;
    EXPECT_EQ(fx.queue()[0].kind, MessageKind::media);
    EXPECT_EQ(fx.queue()[0].body, "@harry the hall");
    // The mention has to arrive as a user id beside the text. The name in the caption alone would
    // notify nobody.
    EXPECT_EQ(fx.queue()[0].mentions, QStringList({"harry"})) << k.what;
    ChannelScreen::chatFilePicker = {};
  }
}

TEST(ChannelScreenSearch, CtrlFFindsLoadedMatchesAndStepsThroughThem) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Towels for flat 2"), msg("m2", "max", 1, "No towels left"),
             msg("m3", "hannah", 2, "Keys at the desk"), msg("m4", "harry", 3, "TOWELS arrived")};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  // Shortcuts go to the active window, so the window asks to be active before the keys are sent.
  s->activateWindow();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 4; }));
  QTest::keySequence(s.get(), QKeySequence::Find);
  if (!s->searching()) s->openSearch();  // the offscreen window may not take the shortcut
  ASSERT_TRUE(s->searching());
  auto* field = s->findChild<QLineEdit*>("chat-search-field");
  ASSERT_TRUE(field);
  QTest::keyClicks(field, "towels");
  // The word occurs in three of the four messages in different cases. These hits come from the
  // loaded run and are there straight after the typing, without an answer from the server.
  ASSERT_EQ(s->hits().size(), 3) << "any case, newest first";
  EXPECT_EQ(s->hits()[0].id, "m4");
  auto count = [&] { return s->findChild<StyledText*>("chat-search-count")->text(); };
  EXPECT_EQ(count(), "1 of 3");
  // The search starts at the newest match, so there is nowhere newer to go, while two older ones
  // remain.
  EXPECT_FALSE(s->findChild<QWidget*>("chat-search-newer")->isEnabled());
  EXPECT_TRUE(s->findChild<QWidget*>("chat-search-older")->isEnabled());
  // The match's row is outlined by a change in the model, which comes a turn after the search,
  // hence the wait.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->row(3).flashed; })) << "the match is outlined";
  // Each Return goes one match older: from 1 of 3 to 3 of 3 in two steps. At the oldest one the
  // button for older matches has to be off.
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(count(), "3 of 3");
  EXPECT_FALSE(s->findChild<QWidget*>("chat-search-older")->isEnabled());
  field->setText("nothing like it");
  EXPECT_EQ(count(), "No results");
  QTest::keyClick(field, Qt::Key_Escape);
  // Leaving the search also has to empty the hits, or the bubbles would keep their marks.
  EXPECT_FALSE(s->searching());
  EXPECT_TRUE(s->hits().isEmpty());
}


TEST(PinnedStrip, PreviewBarsAndCount) {
  useEnglish();
  const AppLocalizations& t = *AppLocalizations::current();
  struct Preview {
    const char* what;
    ChatMessage message;
    QString shown;
  };
  // The texts come from the catalogue where there is one, so a change of wording does not break
  // the test. For the voice note, 65,400 ms are 65 whole seconds and so 1:05, and without a length
  // no time is added.
  const std::vector<Preview> previews{
      {"words, trimmed", msg("a", "ann", 0, "  Keys at the desk \n"), "Keys at the desk"},
      {"a photo without a caption", msg("b", "ann", 0, "  ", MessageKind::media), t.notifChatSentPhoto()},
      {"a voice note of 65 s", msg("c", "ann", 0, {}, MessageKind::voice, {{"duration_ms", 65'400}}),
       t.notifChatSentVoiceNote() + " · 1:05"},
      {"a voice note without its length", msg("d", "ann", 0, {}, MessageKind::voice), t.notifChatSentVoiceNote()},
  };
  for (const Preview& k : previews) EXPECT_EQ(pinPreview(t, k.message), k.shown) << k.what;
  EXPECT_DOUBLE_EQ(pinBarHeight(1), 32);
  EXPECT_NEAR(pinBarHeight(3), 28.0 / 3, 1e-9);

  // Pairs a message with its pin by the same id. The strip takes both together, as it shows the
  // words of the one and acts on the other.
  auto pinned = [](const QString& id, const QString& body) {
    return PinnedMessage{.message = msg(id, "ann", 0, body), .pin = ChatPin{.channelId = kChat, .messageId = id}};
  };
  PinnedStrip strip({});
  strip.setPins({pinned("a", "First")}, 0);
  // isVisibleTo() is asked because the strip itself is not on screen. isVisible() would be false
  // for any child of it and the check would hold for nothing.
  EXPECT_FALSE(strip.findChild<QWidget*>("chat-pin-count")->isVisibleTo(&strip)) << "one pin, no count";
  // The second argument is the index of the pin to show, counted from 0, so 1 gives the second pin
  // and the label 2 of 3.
  strip.setPins({pinned("a", "First"), pinned("b", "Second"), pinned("c", "Third")}, 1);
  EXPECT_EQ(strip.findChild<StyledText*>("chat-pin-preview")->text(), "Second");
  EXPECT_EQ(strip.findChild<StyledText*>("chat-pin-count")->text(), "2 of 3");
  // The index 5 is past the end of two pins. It is brought back to the last one, index 1, so that
  // the strip does not read beyond the list when a pin goes away.
  strip.setPins({pinned("a", "First"), pinned("b", "Second")}, 5);
  EXPECT_EQ(strip.shownIndex(), 1) << "a pin that just went away: the last one shows";
  EXPECT_EQ(strip.findChild<StyledText*>("chat-pin-preview")->text(), "Second");
}

TEST(ReceiptsSheet, SplitsTheOtherMembersBySeen) {
  ChatMessage mine = msg("m", "max", 10, "Done");
  // The message is at minute 10. The marks lie exactly on it, one minute before, one after by the
  // sender, and one well after, so the border of what counts as seen is covered.
  const ReadMap reads{{"hannah", at(10)}, {"harry", at(9)}, {"max", at(11)}, {"zoe", at(30)}};
  struct Case {
    const char* what;
    QStringList members;
    ReceiptsSplit split;
  };
  // The sender is among the members in each case and must be in neither half. A member without a
  // read mark, like ann in the last one, counts as not having seen it.
  const std::vector<Case> cases{
      {"read at the very instant counts, a minute before does not", {"max", "hannah", "harry"}, {{"hannah"}, {"harry"}}},
      {"members keep their order, never me", {"harry", "zoe", "max", "hannah"}, {{"zoe", "hannah"}, {"harry"}}},
      {"nobody else read it", {"max", "harry", "ann"}, {{}, {"harry", "ann"}}},
  };
  for (const Case& k : cases) EXPECT_EQ(splitReceipts(mine, reads, k.members, "max"), k.split) << k.what;
  // Someone else's message: its sender is in neither list.
  EXPECT_EQ(splitReceipts(msg("h", "hannah", 10), reads, {"max", "hannah", "harry"}, "max"), (ReceiptsSplit{{}, {"harry"}}));

  // Only two profiles are given, while the sheet is asked for a third id too. The row for an id
  // without a profile has to be there all the same, or the numbers would not add up to the
  // members.
  ProfilesById people({Profile::fromJson({{"id", "hannah"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Berg"}}),
                       Profile::fromJson({{"id", "harry"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Harry Cole"}})});
  pobitest::shootSheetVariants("chat-receipts", [&](const pobitest::ShotVariant&) {
    return makeReceiptsSheet({"harry", "gone"}, people, {"hannah"});
  }, [](QWidget* sheet) {
    EXPECT_TRUE(sheet->findChild<QWidget*>("chat-receipt-hannah"));
    EXPECT_TRUE(sheet->findChild<QWidget*>("chat-receipt-gone")) << "a member without a profile is Someone";
  });
  // The second set has nobody who has seen the message, so the shots show the sheet with one of
  // its two parts empty.
  pobitest::shootSheetVariants("chat-receipts-none", [&](const pobitest::ShotVariant&) {
    return makeReceiptsSheet({"hannah", "harry"}, people, {});
  });
}

TEST(MessageActionsReport, ReasonLimits) {
  useEnglish();
  const AppLocalizations& t = *AppLocalizations::current();
  // Empty and too long are two different errors. The limit itself is allowed: 500 characters pass
  // and 501 do not.
  EXPECT_EQ(reportReasonError(t, ""), t.chatReportEmpty());
  EXPECT_EQ(reportReasonError(t, QString(501, 'x')), t.chatReportTooLong());
  EXPECT_EQ(reportReasonError(t, QString(500, 'x')), std::nullopt);
}

TEST(ChannelScreenPins, TheStripCyclesAndAFourthPinReplacesTheOldestAtOnce) {
  useEnglish();
  Conversation fx;
  fx.page = mixedRun();
  // The pins are given newest first, at minutes 90, 80 and 70, and the strip starts with the first
  // of them. The last one is the oldest and is the one that has to make room for a fourth.
  fx.pins = {ChatPin{.channelId = kChat, .messageId = "m3", .pinnedBy = "max", .pinnedAt = at(90), .expiresAt = at(100000)},
             ChatPin{.channelId = kChat, .messageId = "m6", .pinnedBy = "max", .pinnedAt = at(80), .expiresAt = at(100000)},
             ChatPin{.channelId = kChat, .messageId = "m1", .pinnedBy = "hannah", .pinnedAt = at(70), .expiresAt = at(100000)}};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->pinStrip()->isVisible() && s->pinStrip()->pins().size() == 3; }));
  PinnedStrip* strip = s->pinStrip();
  auto preview = [&] { return strip->findChild<StyledText*>("chat-pin-preview")->text(); };
  EXPECT_EQ(preview(), "Yes, the keys are at the front desk.");
  auto* tap = strip->findChild<QWidget*>("chat-pin-strip");
  // One tap does two things: the list jumps to the message shown, and the strip goes on to the
  // next pin, which is the file and so shows the words for a file.
  QTest::mouseClick(tap, Qt::LeftButton, {}, tap->rect().center());
  EXPECT_EQ(strip->shownIndex(), 1) << "a tap jumps and moves on";
  EXPECT_EQ(preview(), uiTexts().notifChatSentFile());

  // The server takes the write a turn later; the new pin shows before it answers.
  fx.http->requests.clear();
  // The fake server takes over the new pin when the request arrives. The braces copy the old first
  // two pins before the list is assigned, so what the provider reads next matches what the screen
  // has already shown.
  fx.http->handler = [&](const pobi::HttpRequest& r) {
    if (r.url.path().endsWith("/pin_chat_message"))
      fx.pins = {ChatPin{.channelId = kChat, .messageId = "m8", .pinnedBy = "max", .pinnedAt = at(95), .expiresAt = at(100000)},
                 fx.pins[0], fx.pins[1]};
    return pobitest::jsonResponse(200, "null");
  };
  fx.http->yieldFirst = true;
  // The contact message is pinned for 168 hours. The call runs up to its first wait, so the checks
  // that follow see the screen's own state before any answer.
  [[maybe_unused]] auto pinning = s->pinMessage(fx.page[8], 168);
  ASSERT_EQ(s->pinsNow().size(), 3);
  EXPECT_EQ(s->pinsNow()[0].messageId, "m8");
  // The time of expiry is that of the pin plus 168 hours, in microseconds: 168 times 3600 times a
  // million, which is seven days.
  EXPECT_EQ(s->pinsNow()[0].expiresAt.epochMicros() - s->pinsNow()[0].pinnedAt.epochMicros(), qint64(168) * 3600 * 1'000'000);
  EXPECT_EQ(s->pinsNow()[2].messageId, "m6") << "the oldest pin went";
  EXPECT_EQ(strip->shownIndex(), 0);
  // The order of the requests matters: the oldest pin is removed before the new one is added, as
  // three is the most a chat keeps.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return fx.http->requests.size() >= 2; }));
  EXPECT_TRUE(fx.http->requests[0].url.path().endsWith("/unpin_chat_message"));
  EXPECT_TRUE(fx.http->requests[1].url.path().endsWith("/pin_chat_message"));
  EXPECT_TRUE(QString::fromUtf8(fx.http->requests[1].body).contains("168"));
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->pinStrip()->pins().size() == 3 && s->pinStrip()->pins()[0].message.id == "m8"; }));

  // Unpinning is refused: the pin comes back.
  fx.http->handler = [](const pobi::HttpRequest&) { return pobitest::jsonResponse(500, R"({"message":"down"})"); };
  [[maybe_unused]] auto unpinning = s->unpinMessage(fx.page[8]);
  // Unpinning shows at once as well. When the server refuses, the pin has to return to its old
  // place, first in the list, and not merely to the list.
  EXPECT_EQ(s->pinsNow().size(), 2) << "gone at once";
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->pinsNow().size() == 3; }));
  EXPECT_EQ(s->pinsNow()[0].messageId, "m8");
}

TEST(MessageActionsMenu, CardsForTheCommonCases) {
  const Profile worker = Profile::fromJson({{"id", "me"}, {"org_id", "o1"}, {"role", "worker"}});
  ChatMessage mine = msg("a", "me", 0, "On my way");
  ChatMessage theirs = msg("b", "ann", 0, "Flat 4 is done");
  // The callbacks do nothing, because these blocks look only at which cards the menu builds from
  // an offer.
  auto card = [](const MessageActionsOffer& offer) { return new MessageActionsMenu(offer, [](MessageAction) {}, [](const QString&) {}); };
  {
    // My own message can be deleted for me and for everyone. The menu then has one card that leads
    // to the choice, so the card for me alone must be absent.
    std::unique_ptr<MessageActionsMenu> m(card(offerFor(mine, {.me = &worker, .chatKind = ChannelKind::custom})));
    EXPECT_TRUE(m->findChild<QWidget*>("chat-action-delete")) << "both deletions fold into one";
    EXPECT_FALSE(m->findChild<QWidget*>("chat-action-delete-me"));
    EXPECT_TRUE(m->findChild<QWidget*>("chat-action-read-by"));
    EXPECT_FALSE(m->findChild<QWidget*>("chat-action-report"));
  }
  {
    std::unique_ptr<MessageActionsMenu> m(card(offerFor(theirs, {.me = &worker, .chatKind = ChannelKind::dm})));
    EXPECT_TRUE(m->findChild<QWidget*>("chat-action-report"));
    EXPECT_TRUE(m->findChild<QWidget*>("chat-action-delete-me"));
    EXPECT_FALSE(m->findChild<QWidget*>("chat-action-hide-sender")) << "no hiding in a direct chat";
    EXPECT_FALSE(m->findChild<QWidget*>("chat-action-read-by"));
  }
  // The offer is trimmed by hand for the shots. Without forward and select the card is shorter.
  MessageActionsOffer offer = offerFor(theirs, {.me = &worker, .chatKind = ChannelKind::custom, .pinnedBy = QString("me")});
  offer.forward = offer.select = false;
  pobitest::shootVariants("chat-actions-card", [&](const pobitest::ShotVariant&) -> QWidget* {
    auto* stage = new QWidget;
    stage->setAutoFillBackground(true);
    QPalette pal = stage->palette();
    pal.setColor(QPalette::Window, AppTheme::colors().page);
    stage->setPalette(pal);
    auto* m = new MessageActionsMenu(offer, [](MessageAction) {}, [](const QString&) {}, stage);
    // The menu is a window of its own by default. As a plain child widget it is painted inside the
    // stage, and a picture of the stage therefore includes it.
    m->setWindowFlags(Qt::Widget);
    m->move(20, 120);
    return stage;
  });
}

// An icon as it is drawn at 24 points: the alpha of each pixel.
QImage iconImage(const ChatIcon& icon) {
  // The image starts fully transparent, so the alpha of a pixel says how much of it the icon
  // covers, independent of any background.
  QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  paintChatIcon(p, QRectF(0, 0, 24, 24), icon, Qt::black, 24);
  p.end();
  return image;
}

TEST(MessageActionsMenu, ReplyAndForwardAreOneArrowAndPinAndUnpinOnePin) {
  useEnglish();
  const AppLocalizations& t = *AppLocalizations::current();
  using K = MessageActionKind;
  // The icons are named in one table, and the loop checks that the shared look of an action, from
  // which the menus draw, agrees with it.
  struct Case {
    K kind;
    ChatIcon icon;
  } cases[] = {{K::reply, ChatGlyph::reply}, {K::forward, ChatGlyph::forward}, {K::pin, LumoGlyph::pushPin},
               {K::unpin, ChatGlyph::pushPinFilled}};
  for (const Case& c : cases) EXPECT_EQ(messageActionLook(c.kind, t).icon, c.icon) << int(c.kind);
  // Forwarding is the reply arrow turned round; unpinning is the same pin, filled in.
  EXPECT_EQ(iconImage(ChatGlyph::forward), iconImage(ChatGlyph::reply).mirrored(true, false));
  // The outline and the filled pin are compared pixel by pixel. A pixel counts as drawn when more
  // than half of it is covered, which leaves out most of the soft edges.
  const QImage outline = iconImage(LumoGlyph::pushPin), filled = iconImage(ChatGlyph::pushPinFilled);
  int covered = 0, inked = 0, more = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool inOutline = qAlpha(outline.pixel(x, y)) > 128, inFilled = qAlpha(filled.pixel(x, y)) > 128;
      inked += inOutline;
      covered += inOutline && inFilled;
      more += inFilled && !inOutline;
    }
  // Nine tenths of the outline have to be covered by the filled pin. The rest allows for edges
  // that fall differently, and a pin of another shape or in another place would not reach it.
  EXPECT_GE(covered, inked * 9 / 10) << "the filled pin keeps the outline's shape";
  EXPECT_GT(more, 10) << "and fills its head";

  // Both cards draw them.
  const Profile worker = Profile::fromJson({{"id", "me"}, {"org_id", "o1"}, {"role", "worker"}});
  ChatMessage theirs = msg("m1", "other", 0, "Hello");
  MessageActionsMenu menu(offerFor(theirs, {.me = &worker, .chatKind = ChannelKind::custom, .pinnedBy = QStringLiteral("me")}),
                          [](MessageAction) {}, [](const QString&) {});
  // The message is pinned by me, so the menu offers unpin and not pin. Each card is asked for the
  // icon that its view holds, which shows that the cards use the shared look.
  for (const auto& [key, icon] : {std::pair<const char*, ChatIcon>{"chat-action-reply", ChatGlyph::reply},
                                  {"chat-action-forward", ChatGlyph::forward},
                                  {"chat-action-unpin", ChatGlyph::pushPinFilled}}) {
    auto* row = menu.findChild<QWidget*>(key);
    ASSERT_TRUE(row) << key;
    auto* view = row->findChild<ChatIconView*>();
    ASSERT_TRUE(view) << key;
    EXPECT_EQ(view->icon(), icon) << key;
  }
}

TEST(ChannelScreenReceipts, TheSeenByPillOpensWhoHasSeenIt) {
  useEnglish();
  Conversation fx;
  fx.page = mixedRun();
  auto* s = fx.open();
  // The navigator takes the screen as its base page. It is declared after the fixture and so goes
  // first, while the container the screen uses is still there.
  pobi::Navigator nav(s);
  nav.resize(390, 844);
  nav.show();
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); }));
  s->list()->scrollToNewest();
  fx.settle(s, [] { return true; });
  MessageListView* list = s->list();
  // The pill stands under my newest message, which shows it as long as nothing of mine is newer.
  // Its text is checked first, so that the click below has a target.
  const QModelIndex newest = list->messageModel()->index(rowOf(s, "chat-msg-m11"));
  ASSERT_EQ(list->messageModel()->row(newest.row()).seenBy, "Seen by 0");
  const QRect bubble = list->messageDelegate()->bubbleRect(newest);
  // The pill is painted by the list and is no widget, so it is hit by position: a little in from
  // the bubble's right edge and 15 below it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(bubble.right() - 12, bubble.bottom() + 15));
  QWidget* sheet = nullptr;
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    sheet = nav.findChild<QWidget*>("chat-receipts");
    return sheet != nullptr;
  }));
  // Hannah read up to minute 69 and Harry not at all; I am in neither list.
  EXPECT_TRUE(sheet->findChild<QWidget*>("chat-receipt-hannah"));
  EXPECT_TRUE(sheet->findChild<QWidget*>("chat-receipt-harry"));
  EXPECT_FALSE(sheet->findChild<QWidget*>("chat-receipt-max"));
  EXPECT_FALSE(sheet->findChild<QWidget*>("chat-receipts-seen")) << "nobody has seen the newest";
}

TEST(ChannelScreenSelection, MarksLimitsAndTheWayOut) {
  useEnglish();
  Conversation fx;
  fx.page = mixedRun();
  // The extra messages give enough rows that can be selected to reach the limit of thirty and go
  // past it.
  for (int i = 0; i < 30; ++i) fx.page.append(msg(QStringLiteral("t%1").arg(i), "hannah", 80 + i, QStringLiteral("Line %1").arg(i)));
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); }));
  const MessageListModel* model = s->list()->messageModel();
  // The mark on a row has three values in this test: 0 for one that cannot be picked, 1 for one
  // that can, and 2 for one that is picked.
  auto mark = [&](const QString& id) { return model->row(rowOf(s.get(), "chat-msg-" + id)).selectMark; };
  auto byId = [&](const QString& id) {
    for (const ChatMessage& m : fx.page)
      if (m.id == id) return m;
    return ChatMessage{};
  };
  s->startSelecting(byId("m3"));
  // Selecting changes every row's look, since each one gets or lacks its ring. The rows follow a
  // turn later, so the picked one is waited for.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return mark("m3") == 2; }));
  EXPECT_TRUE(s->findChild<QWidget*>("chat-select-header")->isVisible());
  EXPECT_FALSE(s->findChild<QWidget*>("chat-header")->isVisible());
  EXPECT_EQ(s->findChild<StyledText*>("chat-select-title")->text(), "1 selected");
  EXPECT_EQ(mark("m2"), 1);
  EXPECT_EQ(mark("p1"), 0) << "a poll cannot be picked";
  EXPECT_EQ(mark("m9"), 0) << "nor a deleted message";

  // A tap on a row toggles it; a poll stays out whichever way it is asked.
  const QRect bubble = s->list()->messageDelegate()->bubbleRect(model->index(rowOf(s.get(), "chat-msg-m2")));
  // While a selection is on, a plain click on a bubble picks or lets go of its message and opens
  // nothing.
  QTest::mouseClick(s->list()->viewport(), Qt::LeftButton, {}, bubble.center());
  ASSERT_TRUE(fx.settle(s.get(), [&] { return mark("m2") == 2; }));
  s->openActions(model->row(rowOf(s.get(), "chat-msg-p1")), QPoint(10, 10));
  EXPECT_EQ(s->selectedNow().size(), 2);
  // The order is by time and not by the taps: m2 was picked second and still comes first. Copied
  // or forwarded messages can then keep the order of the talk.
  ASSERT_EQ(s->selectedNow()[0].id, "m2") << "oldest first";

  // Thirty at most: the thirty-first is refused until one is let go.
  for (int i = 0; i < 28; ++i) s->toggleSelected(byId(QStringLiteral("t%1").arg(i)));
  EXPECT_EQ(s->selectedNow().size(), 30);
  // Two picks plus 28 make 30, so this one is refused and the number stays. After t0 is let go
  // there is room, and the same message is taken.
  s->toggleSelected(byId("t28"));
  EXPECT_EQ(s->selectedNow().size(), 30);
  s->toggleSelected(byId("t0"));
  s->toggleSelected(byId("t28"));
  EXPECT_EQ(s->selectedNow().size(), 30);
  EXPECT_EQ(s->findChild<StyledText*>("chat-select-title")->text(), "30 selected");
  // The refusal's toast stands solid over the rows: none of them reads through it.
  QWidget* toast = nullptr;
  // The toast may hang on any top-level window, so all of them are searched until a visible one is
  // found.
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (QWidget* w = top->findChild<QWidget*>("app-feedback-info"); w && w->isVisible()) toast = w;
    return toast != nullptr;
  }));
  QImage card(toast->size(), QImage::Format_ARGB32_Premultiplied);
  card.fill(Qt::transparent);
  // Only the children are drawn, onto a transparent image, so nothing behind the toast can lend it
  // opacity. Full alpha at a point beside the text then belongs to the card itself.
  toast->render(&card, {}, {}, QWidget::DrawChildren);  // the card alone, on nothing
  EXPECT_EQ(qAlpha(card.pixel(card.width() - 24, card.height() / 2)), 255);

  pobitest::saveScreenshot(s.get(), "chat-selecting-390x844-en");
  // Letting go of the last one ends the selection.
  for (const ChatMessage& m : s->selectedNow()) s->toggleSelected(m);
  // With the last message let go, the selection ends by itself, without a tap on a close button.
  // The marks go from the rows and the normal header returns.
  EXPECT_FALSE(s->selecting());
  ASSERT_TRUE(fx.settle(s.get(), [&] { return mark("m3") == 0; }));
  EXPECT_TRUE(s->findChild<QWidget*>("chat-header")->isVisible());
}

TEST(ChannelScreenSelection, Shots) {
  Conversation fx;
  fx.page = mixedRun();
  pobitest::shootVariants("chat-selection", [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                          [&](QWidget* w) {
                            auto* s = static_cast<ChannelScreen*>(w);
                            fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); });
                            // Starts with the forwarded text and adds the reply, so the shots show
                            // a picked message from each side.
                            s->startSelecting(fx.page[11]);
                            s->toggleSelected(fx.page[2]);
                            fx.settle(s, [] { return true; });
                            s->list()->scrollToNewest();
                          });
  // Halfway through a swipe to reply on Hannah's forwarded text.
  pobitest::shootVariants("chat-swipe", [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                          [&](QWidget* w) {
                            auto* s = static_cast<ChannelScreen*>(w);
                            fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); });
                            s->list()->scrollToNewest();
                            // The sign gives the direction in which a swipe counts: 1 to the
                            // right, -1 to the left in a mirrored layout. A shift of 44 stays
                            // under the 56 at which the reply fires, so the bubble stands halfway.
                            s->swipe()->begin("chat-msg-m10", s->layoutDirection() == Qt::RightToLeft ? -1 : 1);
                            s->swipe()->move(s->layoutDirection() == Qt::RightToLeft ? -44 : 44);
                          });
}

TEST(SwipeToReply, FiresOnceAt56AndBandsPast72) {
  // Up to 72 the bubble follows the finger one to one, and beyond that it lags more and more and
  // stays below 144 however far the finger goes. The inverse must lead back to the same distance,
  // on both sides of the bend.
  EXPECT_DOUBLE_EQ(swipeShown(50), 50);
  EXPECT_DOUBLE_EQ(swipeShown(72), 72);
  EXPECT_LT(swipeShown(100) - 72, 100 - 72) << "less and less past 72";
  EXPECT_LT(swipeShown(1e7), 144);
  for (double raw : {10.0, 72.0, 90.0, 400.0}) EXPECT_NEAR(swipeRawOf(swipeShown(raw)), raw, 1e-6) << raw;

  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done"), msg("m2", "hannah", 1, "gone")};
  fx.page[1].deletedAt = at(2);
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 2; }));
  SwipeToReply* swipe = s->swipe();
  struct Case {
    const char* what;
    int sign;
    std::vector<double> moves;
    bool replies;
  };
  // The moves are steps that add up. 30 and 25 make 55 and do not fire, 30 and 26 make 56 and do.
  // In the third case the sum goes 60, 50, 60, 50, 60 and crosses the mark three times for one
  // reply.
  const std::vector<Case> cases{
      {"to 55 only", 1, {30, 25}, false},
      {"to 56", 1, {30, 26}, true},
      {"back and forth past 56", 1, {60, -10, 10, -10, 10}, true},
      {"right to left, towards the left", -1, {-60}, true},
      {"right to left, the wrong way", -1, {60}, false},
  };
  for (const Case& k : cases) {
    s->setReplyTo(std::nullopt);
    swipe->begin("chat-msg-m1", k.sign);
    int replies = 0;
    // A reply is counted when the target goes from none to set. It is cleared again at once, so a
    // second firing within the same swipe would be counted too and not hide behind the first.
    for (double dx : k.moves) {
      const bool before = s->replyTo().has_value();
      swipe->move(dx);
      if (!before && s->replyTo()) ++replies;
      if (s->replyTo()) s->setReplyTo(std::nullopt);
    }
    // The text is compared as a string and not as a pointer. A swipe against the reading direction
    // must not move the bubble at all, which is to be seen before the swipe ends.
    if (k.what == std::string("right to left, the wrong way")) EXPECT_EQ(swipe->offset(), 0) << k.what;
    swipe->end();
    EXPECT_EQ(replies, k.replies ? 1 : 0) << k.what;
  }
  // After the release the offset goes back to 0 by a motion, so it is waited for. The drags below
  // would otherwise start on a row that is still moving.
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return swipe->offset() == 0; })) << "springs back";

  // With the mouse: a drag on the deleted row moves nothing, one on the live row picks it.
  auto drag = [&](const QString& key) {
    QWidget* vp = s->list()->viewport();
    const QRect r = s->list()->messageDelegate()->bubbleRect(s->list()->messageModel()->index(rowOf(s.get(), key)));
    const QPointF from = r.center();
    // Mouse events are built by hand so that the moves carry a held button. In a move no button
    // changes, so the button is none while the left one stays in the set of those pressed.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
      QMouseEvent e(type, at, vp->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
      QCoreApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The drag goes in steps of 10 up to 80, well past the 56 at which a reply fires, and it runs
    // almost level, so it cannot be taken for scrolling.
    for (int x = 10; x <= 80; x += 10) send(QEvent::MouseMove, from + QPointF(x, 1), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPointF(80, 1), Qt::NoButton);
  };
  s->setReplyTo(std::nullopt);
  drag("chat-msg-m2");
  EXPECT_FALSE(s->replyTo());
  drag("chat-msg-m1");
  ASSERT_TRUE(s->replyTo());
  EXPECT_EQ(s->replyTo()->id, "m1");
}

TEST(ChannelScreenJumps, TheMentionButtonCountsAndJumpsAndTheWheelsStopAtToday) {
  // The label is exact up to 50 and stops counting there, so 51 reads 50+.
  EXPECT_EQ(mentionCountLabel(50), "50");
  EXPECT_EQ(mentionCountLabel(51), "50+");

  useEnglish();
  Conversation fx;
  fx.page = mixedRun();
  // Sixty later messages move the mentioned one far above the view, so the button has something to
  // jump to.
  for (int i = 0; i < 60; ++i) fx.page.append(msg(QStringLiteral("t%1").arg(i), "harry", 80 + i, QStringLiteral("Round %1").arg(i)));
  fx.unread = 1;
  fx.unreadMentions = {"m2"};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); }));
  auto* button = s->findChild<MentionJumpButton*>();
  ASSERT_TRUE(button);
  ASSERT_TRUE(fx.settle(s.get(), [&] { return button->isVisible(); }));
  EXPECT_EQ(button->count(), 1);
  pobitest::saveScreenshot(s.get(), "chat-mention-jump-390x844-en");
  // Opening the search hides the button and closing it brings the button back, without the count
  // of mentions having changed.
  s->openSearch();
  EXPECT_FALSE(button->isVisible()) << "not while searching";
  s->closeSearch();
  fx.settle(s.get(), [&] { return button->isVisible(); });
  [[maybe_unused]] auto jumping = s->jumpToMention();
  // The count goes to 0 once the only mention has been reached, and the button goes with it. The
  // check of the row below shows that the list really went there.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->mentionsShown() == 0; }));
  EXPECT_FALSE(button->isVisible());
  const QRect row = s->list()->visualRect(s->list()->messageModel()->index(rowOf(s.get(), "chat-msg-m2")));
  EXPECT_TRUE(s->list()->viewport()->rect().intersects(row)) << "the mention is in view";

  // The wheels start at the oldest message's day and never offer a day after today.
  EXPECT_EQ(s->wheelFirst(), QDate(2025, 12, 16));
  EXPECT_LE(s->wheelFirst(), s->today());
}

TEST(ChannelScreenFloatDay, TheMembersScrollingShowsTheTopDayUnlessItsOwnPillIsThere) {
  useEnglish();
  Conversation fx;
  fx.page = mixedRun();
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); }));
  MessageListView* list = s->list();
  const MessageListModel* model = list->messageModel();
  // Brings a row's top edge to the top of the view and then scrolls on by the given distance. This
  // sets the position exactly, without a wheel or a drag that the screen would take for the
  // member's own scroll.
  auto atTop = [&](const QString& key, int below) {
    list->scrollTo(model->index(rowOf(s.get(), key)), QAbstractItemView::PositionAtTop);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + below);
  };
  // The labels are read from the rows that carry the day pills, so the words need not be written
  // down here. Today means the later of the two days in the page, not the date of the run.
  const QString yesterday = model->row(rowOf(s.get(), "chat-msg-m1")).dayLabel;
  const QString today = model->row(rowOf(s.get(), "chat-msg-m2")).dayLabel;
  ASSERT_NE(yesterday, today);
  EXPECT_FALSE(s->floatDayShown()) << "opening scrolls to the newest end, which is not the member's scroll";
  struct Case {
    const char* what;
    QString key;  // the row brought to the top line
    int below;    // and scrolled this much further
    bool byMember;
    bool shown;
    QString label;
  };
  // The pill floats only if the member scrolled and the day's own pill is not at the top of the
  // view. The second case is the member's scroll too, but the row at the top shows that day
  // itself.
  const Case cases[] = {
      {"a jump moves nothing", "chat-msg-m4", 0, false, false, {}},
      {"today's own pill at the top line", "chat-msg-m2", 0, true, false, today},
      {"further down today", "chat-msg-m4", 0, true, true, today},
      {"back to yesterday, its pill far above", "chat-msg-m1", 60, true, true, yesterday},
  };
  for (const Case& c : cases) {
    atTop(c.key, c.below);
    // The position was set by code, so the test tells the screen whether to take it for the
    // member's scroll. A jump made by the app does not bring up the pill.
    s->trackFloatDay(c.byMember);
    EXPECT_EQ(s->floatDayShown(), c.shown) << c.what;
    if (c.shown) EXPECT_EQ(s->floatDay(), c.label) << c.what;
  }
  auto* label = s->findChild<StyledText*>("chat-float-day-label");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), yesterday);
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return s->findChild<QWidget*>("chat-float-day")->isVisible(); }));
  pobitest::saveScreenshot(s.get(), "chat-float-day-390x844-en");
  // A pause hides it.
  EXPECT_TRUE(pobi::test::pumpUntil([&] { return !s->floatDayShown(); }, 2500));
  EXPECT_TRUE(s->findChild<QWidget*>("chat-appbar-avatar")->isVisible()) << "the group's face in the header";
  // A wheel turn is the member's scroll.
  QWheelEvent wheel(QPointF(100, 300), list->viewport()->mapToGlobal(QPointF(100, 300)), {}, QPoint(0, -240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // The position is set again before the wheel event, so that the view stands within the later
  // day, away from its own pill.
  atTop("chat-msg-m4", 0);
  QCoreApplication::sendEvent(list->viewport(), &wheel);
  EXPECT_TRUE(s->floatDayShown());
  // The first screen is destroyed before the shots build their own on the same container, so two
  // screens do not follow one channel.
  s.reset();
  pobitest::shootVariants("chat-float-day", [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                          [&](QWidget* w) {
                            auto* shot = static_cast<ChannelScreen*>(w);
                            fx.settle(shot, [&] { return shot->list()->messageModel()->rowCount() == fx.page.size(); });
                            shot->list()->scrollTo(shot->list()->messageModel()->index(rowOf(shot, "chat-msg-m4")),
                                                   QAbstractItemView::PositionAtTop);
                            shot->trackFloatDay(true);
                            QTest::qWait(300);
                          });
}

TEST(ChannelScreenEmpty, TheCardSaysWhoToStartWithAndOffersHelloOnlyToThoseWhoMayPost) {
  useEnglish();
  struct Case {
    const char* what;
    ChannelKind kind;
    bool membersCanPost;
    QString role;
    QString line;
    bool hello;
  };
  // The line names the chat with its # for a group and the other member for a direct chat. The
  // greeting button depends on who may post: closed to members, it is missing for a worker and
  // there for a manager.
  const Case cases[] = {
      {"a group", ChannelKind::custom, true, "worker", "Start the conversation in #Seaside crew.", true},
      {"a group closed to workers", ChannelKind::custom, false, "worker", "Start the conversation in #Seaside crew.", false},
      {"a group closed, to a manager", ChannelKind::custom, false, "manager", "Start the conversation in #Seaside crew.", true},
      {"a direct chat", ChannelKind::dm, true, "worker", "Start your conversation with Hannah Berg.", true},
  };
  for (const Case& c : cases) {
    Conversation fx;
    fx.kind = c.kind;
    fx.membersCanPost = c.membersCanPost;
    fx.role = c.role;
    std::unique_ptr<ChannelScreen> s(fx.open());
    s->resize(390, 844);
    s->show();
    // The page is empty in this fixture, so the card should come up. Its second text is the line
    // that is compared, and waiting for its final words covers the time until the names are
    // loaded.
    ASSERT_TRUE(fx.settle(s.get(), [&] {
      auto* card = s->findChild<QWidget*>("chat-empty-card");
      return card && card->isVisible() && card->findChildren<StyledText*>().size() >= 2 &&
             card->findChildren<StyledText*>()[1]->text() == c.line;
    })) << c.what;
    QWidget* hello = s->findChild<QWidget*>("chat-say-hello");
    EXPECT_EQ(hello != nullptr, c.hello) << c.what;
    if (hello) {
      auto* press = hello->findChild<PressFeedback*>();
      ASSERT_TRUE(press);
      QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
      // The greeting goes through the ordinary queue as a text of one emoji, without passing
      // through the composer.
      ASSERT_EQ(fx.queue().size(), 1) << c.what;
      EXPECT_EQ(fx.queue()[0].body, QString::fromUtf8("👋")) << c.what;
    }
  }
  Conversation fx;
  pobitest::shootVariants("chat-conversation-empty", [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                          [&](QWidget* w) {
                            auto* s = static_cast<ChannelScreen*>(w);
                            fx.settle(s, [&] { return s->findChild<QWidget*>("chat-say-hello") != nullptr; });
                          });
}

TEST(ChatWallpaper, GlowsSitInTheirCornersAndTheFadesGrowWithTheInsets) {
  const QImage plain = ChatWallpaper::paint({390, 844});
  // Warmth is the red part less the blue one, so a brass tint raises it and a white glow does not.
  auto warmth = [](QRgb c) { return qRed(c) - qBlue(c); };
  // Points near opposite corners at the same height are compared, so the general colour of the
  // wallpaper cancels out and only the glow of the corner is left.
  EXPECT_GT(warmth(plain.pixel(4, 840)), warmth(plain.pixel(386, 840))) << "brass from the bottom start corner";
  EXPECT_GT(qGray(plain.pixel(386, 4)), qGray(plain.pixel(4, 4))) << "white from the top end corner";
  // The same size is painted with insets of 60 at the top and the bottom. The points compared
  // below lie where the fades reach only because of those insets.
  const QImage inset = ChatWallpaper::paint({390, 844}, 60, 60);
  EXPECT_GT(qGray(inset.pixel(195, 100)), qGray(plain.pixel(195, 100))) << "the top fade reaches lower";
  EXPECT_NE(inset.pixel(195, 730), plain.pixel(195, 730)) << "the bottom fade reaches higher";
}

TEST(ChannelScreenJumps, ShotsOfTheDateWheels) {
  Conversation fx;
  fx.page = mixedRun();
  // The wheels draw the days next to the shown ones half out of their box on purpose.
  const pobitest::AllowCuts wheelEdges;
  pobitest::shootVariants("chat-date-wheels", [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                          [&](QWidget* w) {
                            auto* s = static_cast<ChannelScreen*>(w);
                            fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); });
                            // The wheels belong to the search, so the search is opened before they
                            // are asked for.
                            s->openSearch();
                            [[maybe_unused]] auto opening = s->openWheels();
                            fx.settle(s, [&] { return s->wheelsOpen(); });
                            EXPECT_TRUE(s->findChild<QWidget*>("chat-jump-go"));
                            QTest::qWait(600);  // the wheels settle on today
                          });
}

// A recorder that writes a small file, or is refused the microphone.
class FakeRecorder : public VoiceRecorder {
 public:
  bool allowed = true;
  bool cancelled = false;
  QTemporaryDir dir;
  QString path = dir.filePath("voice.m4a");
  QCoro::Task<bool> hasPermission() override { co_return allowed; }
  // A real file is written, because the screen reads the note from disk by the path that stop()
  // returns and removes the file afterwards. The folder belongs to this object and is cleared with
  // it.
  QCoro::Task<void> start() override {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("m4a-bytes");
    co_return;
  }
  QCoro::Task<std::optional<QString>> stop() override { co_return std::optional<QString>(path); }
  // Only notes that it was called, so the test can tell a recording that was thrown away from one
  // that was stopped and then not sent.
  QCoro::Task<void> cancel() override {
    cancelled = true;
    co_return;
  }
  QCoro::Task<bool> recordsForEveryone() override { co_return true; }
  void dispose() override {}
};

TEST(ChannelScreenVoice, RecordsSendsAndCancels) {
  // Seconds are padded to two digits and minutes are not turned into hours, so an hour reads
  // 60:00.
  EXPECT_EQ(clockLabel(5), "0:05");
  EXPECT_EQ(clockLabel(65), "1:05");
  EXPECT_EQ(clockLabel(3600), "60:00");

  useEnglish();
  Conversation fx;
  auto fake = std::make_shared<FakeRecorder>();
  fx.recorder = fake;
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
  auto* s = fx.open();
  pobi::Navigator nav(s);
  nav.resize(390, 844);
  nav.show();
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
  ASSERT_TRUE(s->composer()->findChild<QWidget*>("chat-mic")->isVisible()) << "an empty composer offers the microphone";

  // Refused: the sheet says why, nothing records.
  fake->allowed = false;
  [[maybe_unused]] auto refused = s->startRecording();
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    // The sheet is recognised by its title. It stands on the navigator, so all of its texts are
    // searched.
    for (auto* t : nav.findChildren<QWidget*>())
      if (auto* text = qobject_cast<StyledText*>(t); text && text->text() == uiTexts().chatMicDeniedTitle()) return true;
    return false;
  }));
  EXPECT_FALSE(s->recording());
  nav.pop();
  // The condition is false, so the full 400 ms pass. The sheet that was popped needs them to leave
  // before the next steps.
  pobi::test::pumpUntil([] { return false; }, 400);

  // The bar's look, taken before a recording runs: on a busy machine the shots outlast its second.
  pobitest::shootVariants("chat-recording-bar", [](const pobitest::ShotVariant&) -> QWidget* {
    auto* bar = new RecordingBar([] {}, [] {});
    bar->setElapsed(65);
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addStretch(1);
    l->addWidget(bar);
    return page;
  });

  // Allowed: the bar counts a second, and Send queues the note.
  fake->allowed = true;
  [[maybe_unused]] auto starting = s->startRecording();
  ASSERT_TRUE(fx.settle(s, [&] { return s->recording() && s->findChild<QWidget*>("chat-recording-bar")->isVisible(); }));
  // The clock is a real one, so the test waits for the first whole second. The label and the
  // length sent below both follow from this count.
  ASSERT_TRUE(fx.settle(s, [&] { return s->recordElapsed() == 1; }));
  EXPECT_EQ(s->findChild<StyledText*>("chat-record-clock")->text(), "0:01");
  // During a recording a message cannot be selected, even when the profile is not known. The rule
  // is checked here beside the recording that causes it.
  EXPECT_FALSE(offerFor(fx.page[0], {.me = nullptr, .chatKind = ChannelKind::custom, .recording = true}).select);
  auto* send = s->findChild<QWidget*>("chat-record-send");
  QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
  ASSERT_TRUE(fx.settle(s, [&] { return !fx.queue().isEmpty(); }));
  const OutgoingMessage voice = fx.queue().last();
  EXPECT_EQ(voice.kind, MessageKind::voice);
  // The length comes from the seconds counted, one second as 1000 ms. The bytes are what the fake
  // wrote, so the file was read before it was removed.
  EXPECT_EQ(voice.payload.value("duration_ms").toInteger(), 1000);
  EXPECT_EQ(voice.bytes, QByteArray("m4a-bytes"));
  EXPECT_TRUE(voice.fileName->startsWith("voice_") && voice.fileName->endsWith(".m4a"));
  EXPECT_EQ(voice.mimeType, "audio/mp4");
  EXPECT_FALSE(QFile::exists(fake->path)) << "the recording's file is gone once read";
  EXPECT_FALSE(s->recording());

  // Cancelled under two seconds: thrown away without a question.
  [[maybe_unused]] auto again = s->startRecording();
  // A new recording starts from 0. It is cancelled before two seconds have passed, so no question
  // is asked, and the number of queued messages stays at 1.
  ASSERT_TRUE(fx.settle(s, [&] { return s->recording(); }));
  [[maybe_unused]] auto cancelling = s->cancelRecording();
  ASSERT_TRUE(fx.settle(s, [&] { return !s->recording(); }));
  EXPECT_TRUE(fake->cancelled);
  EXPECT_EQ(fx.queue().size(), 1);
}

TEST(ChannelScreenVoice, GoingBackWhileRecordingAsksToSendTheNote) {
  useEnglish();
  Conversation fx;
  auto fake = std::make_shared<FakeRecorder>();
  fx.recorder = fake;
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
  // The navigator gets an empty base page and the chat is pushed onto it. Going back needs a page
  // to return to.
  pobi::Navigator nav(new QWidget);
  nav.resize(390, 844);
  nav.show();
  auto* s = fx.open();
  [[maybe_unused]] auto pushing = nav.push(s);
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
  [[maybe_unused]] auto starting = s->startRecording();
  ASSERT_TRUE(fx.settle(s, [&] { return s->recordElapsed() == 1; }));
  // The screen may be deleted as it closes. The guarded pointer becomes null then, so the last
  // condition can ask about it without touching freed memory.
  QPointer<ChannelScreen> screen(s);
  [[maybe_unused]] auto popping = nav.maybePop();
  QWidget* yes = nullptr;
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    for (auto* w : nav.findChildren<QWidget*>("sheet-confirm-yes"))
      if (w->isVisible()) yes = w;
    return yes != nullptr;
  }));
  // The recording has already stopped when the question appears, so the note that is sent ends
  // where the member pressed back and not where the question was answered.
  EXPECT_FALSE(s->recording());
  ASSERT_TRUE(pobitest::waitForSurfaceIn(yes));
  // A sheet button takes its clicks on an inner part. The click goes there when the widget is such
  // a button, and to the widget itself otherwise.
  QWidget* target = yes;
  if (auto* button = qobject_cast<GlassSheetButton*>(yes)) target = button->press();
  QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    fx.c->flush();
    return !fx.queue().isEmpty();
  })) << "the note goes out";
  EXPECT_EQ(fx.queue().last().kind, MessageKind::voice);
  EXPECT_TRUE(pobi::test::pumpUntil([&] { return nav.depth() == 0 || !screen; })) << "and the screen closes";
}

TEST(ChannelScreenActions, AReportAsksForAReasonWithinFiveHundredAndSendsIt) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
  auto* s = fx.open();
  pobi::Navigator nav(s);
  nav.resize(390, 844);
  nav.show();
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
  // Waits for a visible widget of this name in any top-level window. It gives null after the time
  // limit, so callers assert the result before they use it.
  auto visible = [&](const QString& key) -> QWidget* {
    QWidget* found = nullptr;
    pobi::test::pumpUntil([&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* w : top->findChildren<QWidget*>(key))
          if (w->isVisible()) found = w;
      return found != nullptr;
    });
    return found;
  };
  auto tap = [](QWidget* w) {
    if (auto* b = qobject_cast<GlassSheetButton*>(w)) w = b->press();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  };
  s->openActions(s->list()->messageModel()->row(0), QPoint(20, 20));
  QWidget* report = visible("msg-actions-report");
  ASSERT_TRUE(report);
  tap(report);
  ASSERT_TRUE(pobitest::waitForSurfaceIn(visible("chat-report-reason")));
  auto* box = nav.findChild<GlassTextBox*>();
  ASSERT_TRUE(box);
  // One character over the limit. Save has to show the error and keep the sheet open, and the
  // check after it makes sure that no report went out.
  box->setText(QString(501, 'x'));
  tap(visible("sheet-prompt-save"));
  auto* error = visible("sheet-prompt-error");
  ASSERT_TRUE(error);
  EXPECT_EQ(static_cast<StyledText*>(error)->text(), "Keep it under 500 characters.");
  EXPECT_TRUE(fx.http->requests.empty() || !fx.http->last().url.path().endsWith("/chat_report_v1"));

  // The spaces around the reason show that it is trimmed before it is sent. The sheet is still the
  // same one, so the earlier error did not end the report.
  box->setText("  Wrong flat number  ");
  tap(visible("sheet-prompt-save"));
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    return !fx.http->requests.empty() && fx.http->last().url.path().endsWith("/chat_report_v1");
  }));
  const QJsonObject sent = QJsonDocument::fromJson(fx.http->last().body).object();
  EXPECT_EQ(sent.value("p_message").toString(), "m1");
  EXPECT_EQ(sent.value("p_reason").toString(), "Wrong flat number");
}

TEST(ChannelScreenComposer, TheEveryoneHintKeepsTheAtAllInOrderInArabic) {
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale("ar"))));
  MentionPicker picker({.query = QString(), .members = {}, .showEveryone = true});
  QStringList lines;
  if (auto* row = picker.findChild<FrameRow*>("mention-everyone"))
    for (StyledText* text : row->findChildren<StyledText*>()) lines << text->text();
  // English is restored before the expectation, so the language is right for the following tests
  // whatever this one finds.
  useEnglish();
  // The token has to be enclosed in a first-strong isolate and its closing mark. Without them the
  // @ could be moved to the other side of the word within a right-to-left line.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(u"\u2068@all\u2069"); }))
      << lines.join(" | ").toStdString();
}

TEST(ChannelScreenComposer, TheMentionPickerOffersWhoFitsAndPutsThePickInPlace) {
  useEnglish();
  struct Case {
    const char* what;
    ChannelKind kind;
    QString typed;
    QStringList rows;  // the picker's rows, top to bottom; empty: no picker
  };
  // A mention starts at the beginning or after a space, and a space ends it. The letters are
  // compared with the start of the names and with the label for everyone, which is why one finds
  // that row. In a direct chat the row for everyone is left out.
  const std::vector<Case> cases{
      {"@ at the start of a group", ChannelKind::custom, "@", {"mention-everyone", "mention-hannah", "mention-harry", "mention-max"}},
      {"@ in a direct chat", ChannelKind::dm, "@", {"mention-hannah", "mention-harry", "mention-max"}},
      {"a name's start", ChannelKind::custom, "Hi @ha", {"mention-hannah", "mention-harry"}},
      {"'al' fits everyone", ChannelKind::custom, "@al", {"mention-everyone"}},
      {"'one' is in the everyone label", ChannelKind::custom, "@one", {"mention-everyone"}},
      {"an @ glued to a word", ChannelKind::custom, "mail@an", {}},
      {"nobody fits", ChannelKind::custom, "@zed", {}},
      {"a space ends the token", ChannelKind::custom, "@ha ", {}},
  };
  for (const Case& k : cases) {
    Conversation fx;
    fx.kind = k.kind;
    fx.page = {msg("m1", "hannah", 0, "Hello")};
    std::unique_ptr<ChannelScreen> s(fx.open());
    s->resize(390, 844);
    s->show();
    ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 1; }));
    pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 50);
    ComposerField* field = s->composer()->field();
    field->setFocus();
    QTest::keyClicks(field, k.typed);
    MentionPicker* picker = s->mentionOverlay()->picker();
    QStringList rows;
    // A picker that is still there but hidden counts as none, so that the cases without rows pass
    // for either reason.
    if (picker && s->mentionOverlay()->isVisible())
      for (auto* row : picker->findChildren<QWidget*>())
        if (row->objectName().startsWith("mention-")) rows << row->objectName();
    EXPECT_EQ(rows, k.rows) << k.what;
    if (!rows.isEmpty()) {
      // The picker's box is in the overlay's coordinates. It is moved by the overlay's own
      // position, so that its lower edge can be compared with the top of the composer.
      EXPECT_LE(picker->geometry().translated(s->mentionOverlay()->pos()).bottom(), s->composer()->mapTo(s.get(), QPoint()).y())
          << k.what << ": above the composer";
    }
  }

  // Picking Harry puts his username and a space in place of the token, and the picker closes.
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Hello")};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 1; }));
  pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 50);
  ComposerField* field = s->composer()->field();
  field->setFocus();
  QTest::keyClicks(field, "Ask @har");
  ASSERT_TRUE(s->mentionOverlay()->picker());
  auto* harry = s->mentionOverlay()->picker()->findChild<FrameRow*>("mention-harry");
  ASSERT_TRUE(harry);
  // The click has to replace the four typed characters from the @ on, and leave the words before
  // them as they are.
  QTest::mouseClick(harry->press(), Qt::LeftButton, {}, harry->press()->rect().center());
  EXPECT_EQ(s->composer()->text(), "Ask @harry ");
  // The cursor stands after the space that was added: 3 letters, a space, 6 characters of the
  // mention and a space make 11. Typing can go on without moving it.
  EXPECT_EQ(field->textCursor().position(), 11);
  EXPECT_FALSE(s->mentionOverlay()->isVisible());
  QTest::keyClicks(field, "and @all");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(fx.queue().size(), 1);
  // One member is mentioned by name and again through everyone. He has to be in the list once.
  EXPECT_EQ(fx.queue()[0].mentions, QStringList({"hannah", "harry"})) << "@all names everyone but me";
}


// --- Photo, video, voice and file bubbles ---

// A player that writes down what it was asked; its streams are driven by the test.
class FakeVoicePlayer : public VoicePlayer {
 public:
  // Each call is written down in the order it came, so a test can check what the player was asked
  // and also that nothing more was asked.
  QStringList calls;
  bool output = true;
  bool failPlay = false;
  pobi::StreamController<qint64> positions;
  pobi::StreamController<std::monostate> ends;
  pobi::StreamController<QString> failures;

  QCoro::Task<void> play(QUrl link) override {
    // The link's path starts with /files/ and the rest is the stored path. Cutting the start off
    // leaves the part that says which note was played.
    calls << "play " + link.path().mid(QStringLiteral("/files/").size());
    if (failPlay) throw std::runtime_error("offline");
    co_return;
  }
  QCoro::Task<void> pause() override { calls << "pause"; co_return; }
  QCoro::Task<void> resume() override { calls << "resume"; co_return; }
  QCoro::Task<void> seek(qint64 ms) override { calls << "seek " + QString::number(ms); co_return; }
  QCoro::Task<void> stop() override { calls << "stop"; co_return; }
  QCoro::Task<void> release() override { calls << "release"; co_return; }
  void dispose() override {}
  [[nodiscard]] bool hasOutput() const override { return output; }
  // The three streams are read by the screen. The test adds to their controllers, and so decides
  // when the note moves on, ends or fails.
  [[nodiscard]] pobi::Stream<qint64> position() const override { return positions.stream(); }
  [[nodiscard]] pobi::Stream<std::monostate> completed() const override { return ends.stream(); }
  [[nodiscard]] pobi::Stream<QString> failed() const override { return failures.stream(); }
};

// Pictures kept in the media cache, as if fetched before.
struct PictureStore {
  QTemporaryDir dir;
  PictureStore() {
    // The order matters: the device's folders point to the temporary one before the cache is
    // reset, and the cache is then opened for the signed-in member. Pictures stored after that are
    // found by the screen.
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    MediaCache::resetForTests();
    QCoro::waitFor(MediaCache::personIs(QStringLiteral("max")));
  }
  ~PictureStore() {
    // The cache lets go of its files before the folders are set back and the temporary one is
    // removed.
    MediaCache::resetForTests();
    pobi::Device::instance().setFolders(nullptr);
  }
  // A plain area of one colour, so that a test can recognise the picture on screen by a single
  // pixel.
  static QByteArray jpeg(QColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
  }
  void put(const QString& path, QColor colour, QSize size = {400, 300}) {
    // Waits until the picture is stored, so that it is there before the screen opens and no load
    // over the network is needed.
    QCoro::waitFor(MediaCache::put(path, jpeg(colour, size)));
  }
};

// Compares the three channels one by one. JPEG and soft edges change a colour a little, so the
// tolerance is chosen by the caller.
bool near(QColor a, QColor b, int by = 10) {
  return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by && std::abs(a.blue() - b.blue()) <= by;
}

// Where in a row the delegate finds `part`: the box of every such point, in the viewport.
QRect partRect(MessageListView* list, const QString& key, MessageDelegate::Part part) {
  const QModelIndex index = list->messageModel()->index(list->messageModel()->rowOfKey(key));
  const QRect bubble = list->messageDelegate()->bubbleRect(index);
  QRect box;
  // Goes over the bubble point by point and asks the delegate, so the test needs no knowledge of
  // the layout. The box starts empty and stays invalid when the part is not there. Only the bubble
  // is searched, not the space around it.
  for (int y = bubble.top(); y <= bubble.bottom(); ++y)
    for (int x = bubble.left(); x <= bubble.right(); ++x)
      if (list->messageDelegate()->hitAt(index, {x, y}).part == part) box |= QRect(x, y, 1, 1);
  return box;
}

// The point on a voice note's bar nearest to `fraction` of the note.
QPoint barPoint(MessageListView* list, const QString& key, double fraction) {
  const QModelIndex index = list->messageModel()->index(list->messageModel()->rowOfKey(key));
  const QRect bar = partRect(list, key, MessageDelegate::Part::voiceBar);
  QPoint best = bar.center();
  // The start value of 2 is larger than any distance between two fractions from 0 to 1, so the
  // first point is taken in any case and better ones replace it.
  double gap = 2;
  for (int x = bar.left(); x <= bar.right(); ++x) {
    // The fraction comes from the delegate itself, for each column of the bar. The point found is
    // therefore the one that means this part of the note, in either reading direction.
    const double f = list->messageDelegate()->hitAt(index, {x, bar.center().y()}).fraction;
    if (std::abs(f - fraction) < gap) {
      gap = std::abs(f - fraction);
      best = {x, bar.center().y()};
    }
  }
  return best;
}

// Clicks at a point of the viewport. The caller has to take the point from the rows as they stand
// now, because nothing is scrolled into view here.
void tapAt(MessageListView* list, QPoint at) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at); }

QString toastNow(QWidget* s) {
  // Looks up the toast bar that belongs to this widget's window. The result is empty when none is
  // up, so an expectation of no toast is a plain comparison.
  ToastBar* bar = ToastHost::of(s)->current();
  auto* title = bar ? bar->findChild<StyledText*>(QStringLiteral("toast-title")) : nullptr;
  return title ? title->text() : QString();
}

TEST(ChannelScreenVoice, AComputerWithoutAMicrophoneIsToldSoAndOffersNoSettings) {
  useEnglish();
  Conversation fx;
  // The log is shared between the test and the fake device. It stays readable here although the
  // recorder makes its device by itself.
  auto device = std::make_shared<pobitest::FakeAudioRecorder::Log>();
  device->microphone = false;
  // The app's own recorder is used with a fake device beneath it. In this way the check for a
  // microphone is the real one and not an answer written into the test.
  fx.recorder = std::make_shared<RecordVoiceRecorder>(
      []() -> QCoro::Task<QString> { co_return QDir::tempPath(); },
      [device] { return std::make_unique<pobitest::FakeAudioRecorder>(device); });
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
  auto* s = fx.open();
  pobi::Navigator nav(s);
  nav.resize(390, 844);
  nav.show();
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));

  [[maybe_unused]] auto starting = s->startRecording();
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return !toastNow(s).isEmpty(); }, 3000));
  EXPECT_EQ(toastNow(s), uiTexts().chatVoiceNoMicrophone());
  // The sheet about a refused permission would send the member to the settings, and there is
  // nothing to allow there. Neither its title nor its button may be on the screen.
  for (auto* text : nav.findChildren<StyledText*>()) {
    EXPECT_NE(text->text(), uiTexts().chatMicDeniedTitle());
    EXPECT_NE(text->text(), uiTexts().clockOpenSettings());
  }
  EXPECT_FALSE(s->recording());
  EXPECT_TRUE(device->calls.isEmpty()) << "nothing asked of the device: " << device->calls.join(u',').toStdString();
}

TEST(ChannelScreenMedia, APhotoShowsItsStoredThumbnailAndATapOpensTheChatsMediaAtIt) {
  useEnglish();
  PictureStore store;
  // Only the thumbnail is stored. Its red is far from the gradient of the tiny preview, so a pixel
  // in the middle tells which of the two is painted.
  store.put("o1/chat/c1/p1_t.jpg", QColor(200, 30, 30));
  Conversation fx;
  const ChatMessage mine = stored(msg("p1", "max", 1, "Bathroom done", MessageKind::media,
                                      {{"w", 400}, {"h", 300}, {"mt", tinyPhoto()}}),
                                  "o1/chat/c1/p1.jpg", "o1/chat/c1/p1_t.jpg");
  const ChatMessage clip = stored(msg("v1", "hannah", 2, {}, MessageKind::media, {{"w", 320}, {"h", 240}}),
                                  "o1/chat/c1/v1.mp4", std::nullopt, true);
  // This message has a size and a preview but no path, and that is what marks its file as gone.
  const ChatMessage gone = msg("p2", "hannah", 3, {}, MessageKind::media, {{"w", 400}, {"h", 300}, {"mt", tinyPhoto()}});
  fx.page = {mine, clip, gone, msg("m1", "hannah", 4, "Nice")};
  QList<std::pair<int, QList<MediaItem>>> opened;
  // The hook takes the place of the viewer and keeps the index and the items it would have got.
  // Opening the viewer itself is not part of this test.
  BubbleMedia::openMediaHook = [&opened](QWidget*, int index, QList<MediaItem> items) -> QCoro::Task<void> {
    opened.append({index, items});
    co_return;
  };
  QWidget window;
  ChannelScreen* s = nullptr;
  fx.openOnNavigator(window, s);
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() >= 4; }));
  MessageListView* list = s->list();
  const QRect photo = partRect(list, "chat-msg-p1", MessageDelegate::Part::media);
  ASSERT_TRUE(photo.isValid());
  // The stored thumbnail replaces the tiny preview in the bubble.
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    // Grabbing makes the list paint, and the picture is loaded as a result of the painting. The
    // grab is therefore repeated until the colour is there.
    const QColor c = list->viewport()->grab().toImage().pixelColor(photo.center());
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
  })) << "the stored picture is painted";
  EXPECT_NEAR(photo.width(), 232, 1) << "the 232 px box, not the preview's size";

  tapAt(list, photo.center());
  // The video is the second of the chat's media in order of time, so it opens at index 1 of the
  // same list.
  tapAt(list, partRect(list, "chat-msg-v1", MessageDelegate::Part::media).center());
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0].first, 0);
  EXPECT_EQ(opened[1].first, 1) << "the video opens at its own place among the chat's media";
  const QList<MediaItem>& items = opened[0].second;
  // The list holds the photo and the video. The gone photo is left out, and so is the text, or the
  // indexes above would point to the wrong items.
  ASSERT_EQ(items.size(), 2) << "the gone photo is not among them";
  EXPECT_EQ(items[0].cacheKey, std::optional<QString>("o1/chat/c1/p1.jpg")) << "the viewer shows the full picture";
  EXPECT_FALSE(items[0].isVideo);
  // The photo's own words lead its caption; the clip has none.
  ASSERT_TRUE(items[0].caption && items[1].caption);
  EXPECT_TRUE(items[0].caption->startsWith("Bathroom done · ")) << items[0].caption->toStdString();
  EXPECT_TRUE(items[0].caption->endsWith("Added Max Weber")) << items[0].caption->toStdString();
  EXPECT_FALSE(items[1].caption->contains("Bathroom")) << items[1].caption->toStdString();
  EXPECT_TRUE(items[1].isVideo);
  // The video has no cache key and is reached through a link that is asked for only when it is
  // needed.
  EXPECT_FALSE(items[1].cacheKey);
  EXPECT_EQ(QCoro::waitFor(items[1].link()), "http://127.0.0.1:9/files/o1/chat/c1/v1.mp4");

  // A photo whose file is gone says so and opens nothing.
  EXPECT_FALSE(partRect(list, "chat-msg-p2", MessageDelegate::Part::media).isValid());
  const QRect goneBubble = list->messageDelegate()->bubbleRect(list->messageModel()->index(rowOf(s, "chat-msg-p2")));
  // Without a file the bubble keeps no room for a picture although the message still has its size.
  // The tap below must not add a third opening.
  EXPECT_LT(goneBubble.height(), 80) << "a line, not an empty picture box";
  tapAt(list, goneBubble.center());
  EXPECT_EQ(opened.size(), 2);
  BubbleMedia::openMediaHook = {};
}

TEST(ChannelScreenVoice, NotesPlayPauseSeekAndTheSendersNextNotesFollowOn) {
  useEnglish();
  Conversation fx;
  auto player = std::make_shared<FakeVoicePlayer>();
  fx.player = player;
  // Each note is 14 seconds long and stored under its own id, so the calls to the player name the
  // note they belong to.
  auto note = [](const char* id, const char* who, int minute) {
    return stored(msg(id, who, minute, {}, MessageKind::voice, {{"duration_ms", 14000}}),
                  QStringLiteral("o1/chat/c1/") + id + ".m4a");
  };
  // Three notes in a row, then a text, then one more: the text breaks the run.
  fx.page = {note("a1", "hannah", 1), note("a2", "hannah", 2), note("a3", "max", 3), msg("t1", "harry", 4, "ok"),
             note("a4", "hannah", 5)};
  QWidget window;
  ChannelScreen* s = nullptr;
  fx.openOnNavigator(window, s);
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() >= 5; }));
  MessageListView* list = s->list();
  auto playback = [&] { return fx.c->read(playbackProvider); };
  // The notes that will follow by themselves, in their order. The note that is playing is not
  // among them.
  auto queueIds = [&] {
    QStringList ids;
    for (const ChatMessage& m : playback().queue) ids << m.id;
    return ids;
  };
  auto button = [&](const char* id) {
    return partRect(list, QStringLiteral("chat-msg-") + id, MessageDelegate::Part::voicePlay).center();
  };
  auto settled = [&](const std::function<bool()>& done) { return fx.settle(s, done); };

  tapAt(list, button("a1"));
  ASSERT_TRUE(settled([&] { return playback().playing; }));
  // The player is stopped first, even though nothing was playing, so that an earlier note can
  // never go on beside the new one.
  EXPECT_EQ(player->calls, (QStringList{"stop", "play o1/chat/c1/a1.m4a"}));
  EXPECT_EQ(playback().messageId, std::optional<QString>("a1"));
  // The run goes on to the next voice notes, also of another sender, and ends at the first message
  // that is something else. The fourth note stands behind the text and is left out.
  EXPECT_EQ(queueIds(), (QStringList{"a2", "a3"})) << "the next notes, up to the text";

  // The position moves the bar of the playing note only.
  player->positions.add(7000);
  EXPECT_EQ(s->bubbleMedia()->voice("a1").positionMs, 7000);
  EXPECT_EQ(s->bubbleMedia()->voice("a2").positionMs, 0);

  // The end of a note plays the next one without a stop, and the run goes on to its end.
  player->calls.clear();
  player->ends.add({});
  // The next note starts without a stop before it, as the player has come to the end by itself.
  // The first note's position must be back at 0, so that a later tap begins it anew.
  ASSERT_TRUE(settled([&] { return playback().messageId == std::optional<QString>("a2"); }));
  EXPECT_EQ(player->calls, QStringList{"play o1/chat/c1/a2.m4a"});
  EXPECT_EQ(queueIds(), QStringList{"a3"});
  EXPECT_EQ(s->bubbleMedia()->voice("a1").positionMs, 0);
  player->ends.add({});
  ASSERT_TRUE(settled([&] { return playback().messageId == std::optional<QString>("a3"); }));
  player->ends.add({});
  ASSERT_TRUE(settled([&] { return !playback().messageId; })) << "after the last note nothing plays";

  // Pause and resume keep to that note: the run ends there.
  player->calls.clear();
  tapAt(list, button("a2"));
  ASSERT_TRUE(settled([&] { return playback().playing; }));
  EXPECT_EQ(queueIds(), QStringList{"a3"});
  tapAt(list, button("a2"));
  // Pausing keeps the note as the current one, so its bubble still shows the position. A second
  // tap goes on from there instead of starting again.
  EXPECT_FALSE(playback().playing);
  EXPECT_TRUE(s->bubbleMedia()->voice("a2").current);
  tapAt(list, button("a2"));
  EXPECT_TRUE(playback().playing);
  // After a pause the queue is empty. The member has taken over, so the note that would have
  // followed does not start by itself.
  EXPECT_TRUE(queueIds().isEmpty());
  EXPECT_EQ(player->calls, (QStringList{"stop", "play o1/chat/c1/a2.m4a", "pause", "resume"}));

  // A tap on the bar of another note starts it there; on the playing note it only seeks.
  player->calls.clear();
  tapAt(list, barPoint(list, "chat-msg-a4", 0.5));
  ASSERT_TRUE(settled([&] { return playback().messageId == std::optional<QString>("a4"); }));
  // Another note was current, so starting this one takes three calls: stop, play and then the seek
  // to the tapped place.
  ASSERT_EQ(player->calls.size(), 3);
  EXPECT_EQ(player->calls[1], "play o1/chat/c1/a4.m4a");
  // The first five characters are the word seek and its space, and the number after them is the
  // time in milliseconds. Half of 14 seconds is 7000, and the tolerance covers the width of a
  // point on the bar.
  const qint64 at = player->calls[2].mid(5).toLongLong();
  EXPECT_NEAR(at, 7000, 400) << player->calls[2].toStdString();
  EXPECT_EQ(s->bubbleMedia()->voice("a4").positionMs, at);
  EXPECT_TRUE(queueIds().isEmpty()) << "nothing follows the last note";
  player->calls.clear();
  tapAt(list, barPoint(list, "chat-msg-a4", 0.25));
  // The note is playing already, so a single seek is enough. A play call here would start it from
  // the beginning first.
  ASSERT_EQ(player->calls.size(), 1);
  EXPECT_TRUE(player->calls[0].startsWith("seek ")) << player->calls[0].toStdString();
}

TEST(ChannelScreenVoice, DraggingAlongTheBarsScrubsAndTheNoteGoesOnFromWhereItIsLetGo) {
  useEnglish();
  Conversation fx;
  auto player = std::make_shared<FakeVoicePlayer>();
  fx.player = player;
  fx.page = {stored(msg("a1", "hannah", 1, {}, MessageKind::voice, {{"duration_ms", 20000}}), "o1/chat/c1/a1.m4a")};
  QWidget window;
  ChannelScreen* s = nullptr;
  fx.openOnNavigator(window, s);
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
  MessageListView* list = s->list();
  QWidget* viewport = list->viewport();
  // Presses at one part of the note, moves in steps of 3 points along the bar and lets go at the
  // other. With release set to false the button stays down, so the state during the drag can be
  // read.
  auto drag = [&](double from, double to, bool release = true) {
    const QPoint a = barPoint(list, "chat-msg-a1", from), b = barPoint(list, "chat-msg-a1", to);
    QTest::mousePress(viewport, Qt::LeftButton, {}, a);
    const int step = b.x() > a.x() ? 3 : -3;
    for (int x = a.x(); step > 0 ? x <= b.x() : x >= b.x(); x += step) {
      QMouseEvent move(QEvent::MouseMove, QPointF(x, a.y()), viewport->mapToGlobal(QPointF(x, a.y())), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(viewport, &move);
    }
    if (release) QTest::mouseRelease(viewport, Qt::LeftButton, {}, b);
  };
  // Gives the time of the first seek that was asked for, or -1 when there was none.
  auto seekOf = [&] {
    for (const QString& call : player->calls)
      if (call.startsWith("seek ")) return call.mid(5).toLongLong();
    return qint64(-1);
  };

  // While the pointer is down the bars and the label follow it; nothing plays and the row stays put.
  drag(0.2, 0.6, false);
  const VoiceLook look = s->bubbleMedia()->voice("a1");
  ASSERT_TRUE(look.dragMs);
  // Six tenths of 20 seconds are 12000 ms. The drag is kept in milliseconds, and the label and the
  // bars are both worked out from it.
  EXPECT_NEAR(double(*look.dragMs), 12000, 500);
  EXPECT_EQ(voiceLabel({.durationMs = 20000, .look = look}), clockLabel(int(*look.dragMs / 1000)));
  EXPECT_NEAR(voiceShownFraction({.durationMs = 20000, .look = look}), 0.6, 0.03);
  EXPECT_TRUE(player->calls.isEmpty());
  EXPECT_FALSE(s->replyTo()) << "a drag along the bars is not a swipe to reply";
  // Letting go is what starts the note. Until then the player was asked nothing, however far the
  // drag went.
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, barPoint(list, "chat-msg-a1", 0.6));
  ASSERT_TRUE(fx.settle(s, [&] { return fx.c->read(playbackProvider).playing; }));
  EXPECT_EQ(player->calls.mid(0, 2), (QStringList{"stop", "play o1/chat/c1/a1.m4a"}));
  EXPECT_NEAR(double(seekOf()), 12000, 500);
  // The drag value has to be gone, or the bar would stay on it and no longer follow the player.
  // The position takes over at the same place, so the bar does not jump.
  EXPECT_FALSE(s->bubbleMedia()->voice("a1").dragMs) << "the bar stays where it was let go";
  EXPECT_EQ(s->bubbleMedia()->voice("a1").positionMs, seekOf());

  // Dragging the note that plays only moves it.
  player->calls.clear();
  drag(0.6, 0.3);
  // The note was playing, so the whole drag leads to one seek when it is let go, and not to one
  // for each step on the way.
  ASSERT_EQ(player->calls.size(), 1);
  EXPECT_NEAR(double(seekOf()), 6000, 500);
}

// The seek bar is the whole column beside the button, not only its bars: the middle of the column is
// the middle of the note, and past the last bar the note is nearer its end. Right to left it is read,
// dragged and filled from the right.
TEST(ChannelScreenVoice, TheWholeColumnIsTheSeekBarReadFromItsStartSide) {
  useEnglish();
  struct Case {
    double offset;    // from the column's start side
    double fraction;  // of the note
    int played;       // bars painted as played
  };
  // The bars take the first 113 px of the column.
  const Case cases[] = {{0, 0, 0}, {40, 0.235, 5}, {90, 0.529, 12}, {113, 0.665, 15}, {169, 1, 23}};
  const QColor brass(169, 120, 58), faint(216, 207, 191);
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    const bool rtl = direction == Qt::RightToLeft;
    Conversation fx;
    fx.player = std::make_shared<FakeVoicePlayer>();
    fx.page = {stored(msg("a1", "hannah", 1, {}, MessageKind::voice, {{"duration_ms", 20000}}), "o1/chat/c1/a1.m4a")};
    QWidget window;
    window.setLayoutDirection(direction);
    ChannelScreen* s = nullptr;
    fx.openOnNavigator(window, s);
    ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
    MessageListView* list = s->list();
    QWidget* viewport = list->viewport();
    const QModelIndex index = list->messageModel()->index(0);
    const QRect column = partRect(list, "chat-msg-a1", MessageDelegate::Part::voiceBar);
    // The offsets in the cases rest on this width, so it is checked first. With another one their
    // fractions would be wrong for a reason that has nothing to do with the drag.
    ASSERT_NEAR(column.width(), 170, 1);
    // Counts the offset from the side where reading starts, which is the right one in a mirrored
    // layout. The result is kept inside the column, so the last offset does not fall beyond it.
    auto point = [&](double offset) {
      const int x = rtl ? column.right() - int(offset) : column.left() + int(offset);
      return QPoint(std::clamp(x, column.left(), column.right()), column.center().y());
    };
    // The bars' colours from the start side: one sample in the middle of each painted bar.
    auto bars = [&] {
      const QImage shot = viewport->grab().toImage();
      QList<QColor> found;
      int runFrom = -1;
      // The loop goes one step past the column, where nothing counts as a bar. A bar that touches
      // the end is closed there like the others.
      for (int i = 0; i <= column.width(); ++i) {
        const int x = rtl ? column.right() - i : column.left() + i;
        // The bubble is white, so a pixel that clearly differs from white belongs to a bar. A row
        // of such pixels is one bar, and its middle is sampled to keep clear of the soft edges.
        const bool onBar = i < column.width() && !near(shot.pixelColor(x, column.center().y()), Qt::white, 12);
        if (onBar && runFrom < 0) runFrom = i;
        if (!onBar && runFrom >= 0) {
          const int mid = (runFrom + i - 1) / 2;
          found << shot.pixelColor(rtl ? column.right() - mid : column.left() + mid, column.center().y());
          runFrom = -1;
        }
      }
      return found;
    };
    for (const Case& c : cases) {
      const std::string what = (rtl ? "right to left at " : "left to right at ") + std::to_string(int(c.offset));
      EXPECT_NEAR(list->messageDelegate()->hitAt(index, point(c.offset)).fraction, c.fraction, 0.01) << what;

      // The press has to start away from the target, or nothing would be dragged. It begins at 30
      // for a target near the start and at 10 for the others, so there are at least 30 points to
      // go.
      const QPoint from = point(c.offset > 20 ? 10 : 30), to = point(c.offset);
      QTest::mousePress(viewport, Qt::LeftButton, {}, from);
      const int step = to.x() > from.x() ? 3 : -3;
      for (int x = from.x();; x += step) {
        // The position is held at the target once a step would pass it. The last move is therefore
        // exactly on the target whatever the distance, and the loop ends there.
        const QPointF at(step > 0 ? std::min(x, to.x()) : std::max(x, to.x()), from.y());
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        if (at.x() == to.x()) break;
      }
      const VoiceLook look = s->bubbleMedia()->voice("a1");
      ASSERT_TRUE(look.dragMs) << what;
      // The drag is expected at the case's fraction of 20 seconds, within 200 ms, which is one
      // hundredth of the note.
      EXPECT_NEAR(double(*look.dragMs), c.fraction * 20000, 200) << what;
      viewport->repaint();
      const QList<QColor> painted = bars();
      ASSERT_EQ(painted.size(), kVoiceBars) << what;
      for (int i = 0; i < kVoiceBars; ++i)
        EXPECT_TRUE(near(painted[i], i < c.played ? brass : faint, 16)) << what << ": bar " << i << " of " << c.played;
      QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
      // The release starts the note. The next case waits until that has settled and the drag value
      // is gone, so that it begins from a state of rest.
      ASSERT_TRUE(fx.settle(s, [&] { return !s->bubbleMedia()->voice("a1").busy && !s->bubbleMedia()->voice("a1").dragMs; }))
          << what;
    }
  }
}

TEST(ChannelScreenVoice, AFailureGoneNoteOrMissingSoundOutputIsSaidAndNothingPlays) {
  useEnglish();
  const QString failed = "Couldn't play this voice note";  // the toast's headline
  struct Case {
    const char* what;
    const char* id;          // the tapped note
    bool failPlay = false;
    bool output = true;
    bool failLater = false;  // the player fails after the note started
    QString toast{};
    QString label{};         // what the bubble says: its notice in the bars' place, else its length
  };
  // The cases differ in where it goes wrong. A failure that happens is said in a toast, and the
  // bubble goes on showing its length. What is known to be impossible beforehand is said in the
  // bubble, without a toast.
  const std::vector<Case> cases{
      {"the start fails", "b1", true, true, false, failed, "0:14"},
      {"the player fails while playing", "b1", false, true, true, failed, "0:14"},
      {"no link for the note", "b2", false, true, false, failed, "0:09"},
      {"the recording is gone", "b3", false, true, false, {}, "This file is no longer available."},
      {"no sound output on this computer", "b1", false, false, false, {}, "This computer has no sound output."},
  };
  for (const Case& k : cases) {
    Conversation fx;
    auto player = std::make_shared<FakeVoicePlayer>();
    player->failPlay = k.failPlay;
    player->output = k.output;
    fx.player = player;
    ChatMessage goneNote = msg("b3", "hannah", 3, {}, MessageKind::voice, {{"duration_ms", 5000}});
    fx.page = {stored(msg("b1", "hannah", 1, {}, MessageKind::voice, {{"duration_ms", 14000}}), "o1/chat/c1/b1.m4a"),
               stored(msg("b2", "max", 2, {}, MessageKind::voice, {{"duration_ms", 9000}}), "gone/b2.m4a"), goneNote};
    QWidget window;
    ChannelScreen* s = nullptr;
    fx.openOnNavigator(window, s);
    ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() >= 3; })) << k.what;
    MessageListView* list = s->list();
    const QString key = QStringLiteral("chat-msg-") + k.id;
    const QRect button = partRect(list, key, MessageDelegate::Part::voicePlay);
    // A gone note has no button to press, so the tap goes to the middle of its bubble, where
    // nothing may happen either.
    if (QString(k.id) == "b3") {
      EXPECT_FALSE(button.isValid()) << k.what << ": a gone note cannot be played";
      tapAt(list, list->messageDelegate()->bubbleRect(list->messageModel()->index(rowOf(s, key))).center());
    } else {
      ASSERT_TRUE(button.isValid()) << k.what;
      tapAt(list, button.center());
    }
    // Where a toast is expected, up to two seconds are allowed for it. Where none is, or where the
    // failure is still to come, 300 ms pass, in which the note has time to start.
    pobi::test::pumpUntil([&] { fx.c->flush(); return !toastNow(s).isEmpty(); }, k.toast.isEmpty() || k.failLater ? 300 : 2000);
    if (k.failLater) {
      // The late failure only makes sense for a note that is playing, so this is checked before
      // the player reports it.
      ASSERT_TRUE(fx.c->read(playbackProvider).playing) << k.what;
      player->failures.add("device lost");
      pobi::test::pumpUntil([&] { return !toastNow(s).isEmpty(); }, 2000);
    }
    if (k.toast.isEmpty()) EXPECT_TRUE(toastNow(s).isEmpty()) << k.what << ": " << toastNow(s).toStdString();
    else EXPECT_TRUE(toastNow(s).startsWith(k.toast)) << k.what << ": " << toastNow(s).toStdString();
    EXPECT_FALSE(fx.c->read(playbackProvider).messageId) << k.what << ": nothing plays";
    EXPECT_FALSE(s->bubbleMedia()->voice(k.id).busy) << k.what;
    const ChatMessage& shown = list->messageModel()->row(rowOf(s, key)).message;
    // The face is built from the row and the playback state, as the bubble is. The text expected
    // is its notice if it has one, and otherwise the label with its length.
    const VoiceFace face{.gone = !shown.attachmentPath, .durationMs = shown.voiceDurationMs().value_or(0),
                         .look = s->bubbleMedia()->voice(k.id)};
    EXPECT_EQ(voiceNotice(face).value_or(voiceLabel(face)), k.label) << k.what;
    // With no output, or no file, the player must not even be asked. For the other cases a call is
    // allowed.
    if (!k.output || QString(k.id) == "b3") EXPECT_TRUE(player->calls.isEmpty()) << k.what;
    AppFeedback::removeOver();
  }
}

// A note that cannot play says why in the bars' place, whole, in two lines at most; the short line
// below keeps the note's length.
TEST(ChannelScreenVoice, TheSentenceOfANoteThatCannotPlayIsShownWhole) {
  struct Case {
    const char* language;
    VoiceFace face;
  };
  const std::vector<Case> cases{{"en", {.durationMs = 14'000, .look = {.noOutput = true}}},
                                {"en", {.gone = true, .durationMs = 5'000}},
                                {"ar", {.durationMs = 14'000, .look = {.noOutput = true}}},
                                {"ar", {.mine = true, .gone = true, .durationMs = 5'000}}};
  for (const Case& k : cases) {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QString::fromLatin1(k.language)))));
    const bool rtl = QString::fromLatin1(k.language) == "ar";
    const QString what = QString::fromLatin1(k.language) + ": " + voiceNotice(k.face).value_or("no notice");
    QStringList cut;
    // The text painting reports each text that it had to shorten. The listener is set for this one
    // drawing and removed right after it, as it is shared by the whole process.
    setTextCutListener([&cut](const QWidget*, const QString& text, const QString& why) { cut << text + ": " + why; });
    QImage image(int(kVoiceWidth), int(kVoiceHeight), QImage::Format_ARGB32_Premultiplied);
    image.fill(k.face.mine ? QColor(20, 18, 15) : QColor(Qt::white));
    {
      // The painter lives in a block of its own, so it has finished with the image before the
      // pixels are read.
      QPainter p(&image);
      p.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
      paintVoiceBubble(p, QRectF(0, 0, kVoiceWidth, kVoiceHeight), k.face, rtl);
    }
    setTextCutListener({});
    EXPECT_TRUE(cut.isEmpty()) << what.toStdString() << ": " << cut.join("; ").toStdString();
    // My own bubble is drawn light on dark. Inverting it lets the same limit for dark ink serve
    // both kinds.
    if (k.face.mine) image.invertPixels();
    // Ink beside the button, by rows: the bars' place and the line below it.
    const QRect column = rtl ? QRect(0, 0, int(kVoiceWidth) - 46, int(kVoiceHeight)) : QRect(46, 0, int(kVoiceWidth) - 46, int(kVoiceHeight));
    const auto inked = [&](int y) {
      for (int x = column.left(); x <= column.right(); ++x)
        if (qGray(image.pixel(x, y)) < 170) return true;
      return false;
    };
    int lines = 0;
    // A line begins at a pixel row that has ink and whose upper neighbour has none. Counting such
    // rows gives the number of text lines in the space where the bars would be.
    for (int y = 0; y < 36; ++y) lines += inked(y) && (y == 0 || !inked(y - 1));
    EXPECT_TRUE(lines >= 1 && lines <= 2) << what.toStdString() << ": the sentence where the bars stand, " << lines;
    image.save(pobitest::screenshotDir() + QStringLiteral("/voice-notice-%1-%2.png").arg(k.language).arg(k.face.gone ? "gone" : "no-output"));
    int left = column.right(), right = column.left();
    for (int y = 38; y < int(kVoiceHeight); ++y)
      for (int x = column.left(); x <= column.right(); ++x)
        if (qGray(image.pixel(x, y)) < 170) left = std::min(left, x), right = std::max(right, x);
    // The ink in the lower part is narrow, as a short length is. A part of the sentence that had
    // run on into this line would be wider than 40.
    EXPECT_LT(right - left, 40) << what.toStdString() << ": only the length below";
  }
  useEnglish();
}

TEST(ChannelScreenFiles, ACardOpensThroughTheFileOpenerAndSaysWhenItCannot) {
  useEnglish();
  struct Case {
    const char* what;
    const char* id;
    bool opens;  // the opener's answer
    int asked;   // calls that reach the opener
    QString toast{};
  };
  // The cases part at two points: whether a link for the file can be had, and what the opener
  // answers. Without a link the opener is not called, and the member gets the same words as for a
  // file that will not open.
  const std::vector<Case> cases{
      {"someone's file opens", "f1", true, 1},
      {"my own file opens", "f2", true, 1},
      {"the opener could not open it", "f1", false, 1, "Couldn't open that file."},
      {"no link for the file", "f3", true, 0, "Couldn't open that file."},
      {"a gone file is not tappable", "f4", true, 0},
  };
  for (const Case& k : cases) {
    Conversation fx;
    auto file = [](const char* id, const char* who, int minute, const char* name) {
      return msg(id, who, minute, {}, MessageKind::file,
                 {{"file_name", name}, {"mime", "application/pdf"}, {"size_bytes", 2048}});
    };
    fx.page = {stored(file("f1", "harry", 1, "boiler-manual.pdf"), "o1/chat/c1/f1.pdf"),
               stored(file("f2", "max", 2, "rota.pdf"), "o1/chat/c1/f2.pdf"),
               stored(file("f3", "hannah", 3, "old.pdf"), "gone/f3.pdf"), file("f4", "hannah", 4, "lost.pdf")};
    QStringList asked;
    const bool opens = k.opens;
    // The opener is shared by the process, so the one in place is kept and put back at the end of
    // each case.
    const FileOpener before = fileOpener();
    fileOpener() = [&asked, opens](QWidget*, QString name, QString mime, QString url) -> QCoro::Task<bool> {
      // Name, type and link are joined into one line, so a single comparison checks that they
      // arrive in their right places.
      asked << name + " " + mime + " " + url;
      co_return opens;
    };
    QWidget window;
    ChannelScreen* s = nullptr;
    fx.openOnNavigator(window, s);
    ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() >= 4; })) << k.what;
    MessageListView* list = s->list();
    const QString key = QStringLiteral("chat-msg-") + k.id;
    tapAt(list, list->messageDelegate()->bubbleRect(list->messageModel()->index(rowOf(s, key))).center());
    pobi::test::pumpUntil([&] { fx.c->flush(); return !toastNow(s).isEmpty(); }, k.toast.isEmpty() ? 300 : 2000);
    // The number of calls is checked beside the toast. For a gone file both have to stay empty,
    // which shows that the card takes no tap.
    EXPECT_EQ(asked.size(), k.asked) << k.what;
    if (QString(k.id) == "f1" && !asked.isEmpty())
      EXPECT_EQ(asked[0], "boiler-manual.pdf application/pdf http://127.0.0.1:9/files/o1/chat/c1/f1.pdf");
    EXPECT_EQ(toastNow(s), k.toast) << k.what;
    fileOpener() = before;
    AppFeedback::removeOver();
  }
}

TEST(ChannelScreenAttach, DroppedPhotosGoThroughTheMediaSheetAndOtherFilesAsFiles) {
  useEnglish();
  QTemporaryDir dir;
  // The ending is in capitals, as cameras write it. The file has to be recognised as a photo all
  // the same.
  ASSERT_TRUE(QImage::fromData(PictureStore::jpeg(Qt::darkCyan, {64, 48})).save(dir.filePath("Hall.JPG"), "JPG"));
  QFile pdf(dir.filePath("notes.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.write("%PDF-1.4 notes");
  pdf.close();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Send the hall and the notes")};
  QWidget window;
  ChannelScreen* s = nullptr;
  auto* nav = fx.openOnNavigator(window, s);
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dir.filePath("Hall.JPG")), QUrl::fromLocalFile(dir.filePath("notes.pdf"))});
  // The same mime data serves both events, and it stays alive in the test until they have been
  // handled. The screen has to accept the entry first, as otherwise no drop would follow in real
  // use.
  QDragEnterEvent enter(QPoint(195, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(s, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(195, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(s, &drop);
  auto finish = [&] {
    for (QObject* o : nav->findChildren<QObject*>())
      if (auto* r = qobject_cast<app::SheetTransition*>(o)) r->route()->finishRun();
    QCoreApplication::processEvents();
  };
  MediaSendSheet* sheet = nullptr;
  ASSERT_TRUE(pobi::test::pumpUntil([&] { finish(); sheet = nav->findChild<MediaSendSheet*>(); return sheet != nullptr; }))
      << "the photo goes the photo road";
  // The sheet is open and the photo waits for the member, while the file needs no question and is
  // queued already.
  ASSERT_EQ(fx.queue().size(), 1) << "the PDF is queued at once";
  EXPECT_EQ(fx.queue()[0].kind, MessageKind::file);
  EXPECT_EQ(fx.queue()[0].payload.value("file_name").toString(), "notes.pdf");
  ASSERT_TRUE(pobi::test::pumpUntil([&] { finish(); return sheet->isVisible(); }));
  sheet->send();
  // The photo becomes the second message once the sheet sends it. The sheet's motion has to be
  // ended on each round for the send to come through.
  pobi::test::pumpUntil([&] { finish(); fx.c->flush(); return fx.queue().size() == 2; }, 1500);
  ASSERT_EQ(fx.queue().size(), 2);
  EXPECT_EQ(fx.queue()[1].kind, MessageKind::media);
  EXPECT_TRUE(fx.queue()[1].fileName && fx.queue()[1].fileName->startsWith("Hall"));
  EXPECT_TRUE(QFile::exists(dir.filePath("Hall.JPG"))) << "the member's own file stays where it is";
}


// The desktop has no address book: "Contact" shares one of the organisation's members.
TEST(ChannelScreenAttach, ContactOnTheDesktopSharesAMember) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Who fixes boilers?")};
  QWidget window;
  ChannelScreen* s = nullptr;
  auto* nav = fx.openOnNavigator(window, s);
  ASSERT_TRUE(fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; }));
  pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 50);
  auto finish = [&] {
    for (QObject* o : nav->findChildren<QObject*>())
      if (auto* r = qobject_cast<app::SheetTransition*>(o)) r->route()->finishRun();
    QCoreApplication::processEvents();
  };
  auto* attach = s->findChild<PressFeedback*>("chat-attach");
  QTest::mouseClick(attach, Qt::LeftButton, {}, attach->rect().center());
  ASSERT_TRUE(pobi::test::pumpUntil([&] { finish(); return nav->findChild<AttachmentGrid*>() != nullptr; }));
  auto* tile = nav->findChild<PressFeedback*>("chat-attach-contact");
  ASSERT_TRUE(tile);
  QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  GlassPersonPicker* picker = nullptr;
  ASSERT_TRUE(pobi::test::pumpUntil([&] { finish(); picker = nav->findChild<GlassPersonPicker*>(); return picker != nullptr; }));
  // The list is that of the organisation's profiles without the signed-in member.
  EXPECT_EQ(picker->shownIds(), (QStringList{"hannah", "harry"})) << "everyone but me";
  ASSERT_TRUE(pobi::test::pumpUntil([&] { finish(); return picker->isVisible(); }));
  ASSERT_TRUE(pobitest::waitForSurfaceIn(picker));  // past the guard against a stray second click
  auto* harry = picker->findChild<QWidget*>("picker-person-harry");
  ASSERT_TRUE(harry);
  QTest::mouseClick(harry, Qt::LeftButton, {}, harry->rect().center());
  pobi::test::pumpUntil([&] { finish(); fx.c->flush(); return !fx.queue().isEmpty(); }, 1500);
  ASSERT_EQ(fx.queue().size(), 1);
  EXPECT_EQ(fx.queue()[0].kind, MessageKind::contact);
  // The shared contact names the profile by its id and also carries the name. A reader can then
  // open the member, and the name is there in words as well.
  EXPECT_EQ(fx.queue()[0].payload.value("profile_id").toString(), "harry");
  EXPECT_EQ(fx.queue()[0].payload.value("name").toString(), "Harry Cole");
  EXPECT_TRUE(toastNow(s).isEmpty());
}


// A photo-like picture: sky, sea and a low sun, so the shots show real content in the bubbles.
QByteArray scenePhoto(QColor sky, QColor sea, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, size.height());
  // The stops at 0.6 and 0.61 lie so close together that the gradient changes there in a sharp
  // line, the horizon.
  g.setColorAt(0, sky.lighter(130));
  g.setColorAt(0.6, sky);
  g.setColorAt(0.61, sea);
  g.setColorAt(1, sea.darker(150));
  p.fillRect(image.rect(), g);
  p.setBrush(QColor(250, 220, 150));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.5), size.width() * 0.08, size.width() * 0.08);
  p.setBrush(QColor(60, 50, 40));
  p.drawRect(QRectF(size.width() * 0.1, size.height() * 0.45, size.width() * 0.25, size.height() * 0.2));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 90);
  return bytes;
}

TEST(ChannelScreenMedia, ShotsWithStoredPhotosAVoiceNotePlayingAndFiles) {
  PictureStore store;
  // Each picture is stored under the path of a thumbnail, in the three shapes wide, tall and flat.
  // The bubbles can then show their different boxes.
  QCoro::waitFor(MediaCache::put("o1/chat/c1/s1_t.jpg", scenePhoto(QColor(120, 170, 210), QColor(40, 90, 130), {800, 600})));
  QCoro::waitFor(MediaCache::put("o1/chat/c1/s2_t.jpg", scenePhoto(QColor(230, 170, 120), QColor(90, 70, 60), {600, 900})));
  QCoro::waitFor(MediaCache::put("o1/chat/c1/s3_t.jpg", scenePhoto(QColor(150, 190, 150), QColor(60, 100, 70), {800, 450})));
  Conversation fx;
  auto player = std::make_shared<FakeVoicePlayer>();
  fx.player = player;
  fx.page = {
      stored(msg("s1", "hannah", 1, "The view from flat 4 after the clean", MessageKind::media, {{"w", 800}, {"h", 600}}),
             "o1/chat/c1/s1.jpg", "o1/chat/c1/s1_t.jpg"),
      stored(msg("s2", "max", 2, {}, MessageKind::media, {{"w", 600}, {"h", 900}}), "o1/chat/c1/s2.jpg", "o1/chat/c1/s2_t.jpg"),
      stored(msg("s3", "harry", 3, {}, MessageKind::media, {{"w", 800}, {"h", 450}}), "o1/chat/c1/s3.mp4", "o1/chat/c1/s3_t.jpg", true),
      stored(msg("s4", "hannah", 4, {}, MessageKind::voice, {{"duration_ms", 14000}}), "o1/chat/c1/s4.m4a"),
      stored(msg("s5", "max", 5, {}, MessageKind::voice, {{"duration_ms", 62000}}), "o1/chat/c1/s5.m4a"),
      stored(msg("s6", "harry", 6, {}, MessageKind::file, {{"file_name", "boiler-manual.pdf"}, {"mime", "application/pdf"}, {"size_bytes", 1'572'864}}),
             "o1/chat/c1/s6.pdf"),
      msg("s7", "hannah", 7, {}, MessageKind::file, {{"file_name", "old-rota.xlsx"}, {"size_bytes", 20'480}}),
      msg("s8", "hannah", 8, {}, MessageKind::media, {{"w", 800}, {"h", 600}}),
  };
  // The page is longer than one screen, so it is shot twice, from its upper and from its lower
  // end.
  for (const char* part : {"top", "bottom"}) {
    const bool top = QString(part) == "top";
    pobitest::shootVariants(QStringLiteral("chat-media-") + part, [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                            [&](QWidget* w) {
                              auto* s = static_cast<ChannelScreen*>(w);
                              fx.settle(s, [&] { return s->list()->messageModel()->rowCount() >= fx.page.size(); });
                              if (top) s->list()->scrollToTop();
                              else s->list()->scrollToNewest();
                              // The pictures load as the rows paint.
                              pobi::test::pumpUntil([&] { s->list()->viewport()->grab(); fx.c->flush(); return false; }, 400);
                              // The variants share one container, and the note of the previous
                              // shot is still the current one there. The state is cleared, so that
                              // the tap below starts the note and does not pause it.
                              fx.c->notifier(playbackProvider).setState({});
                              s->bubbleMedia()->toggleVoice(fx.page[3]);
                              fx.settle(s, [&] { return fx.c->read(playbackProvider).playing; });
                              // Six of fourteen seconds, so that the shot has both played and
                              // unplayed bars.
                              player->positions.add(6000);
                            });
  }
}

// A point of the row where the delegate finds `part` (with `value`, when given), the row scrolled
// into view first; (-1, -1) when there is none.
QPoint pointOfPart(MessageListView* list, const QString& key, MessageDelegate::Part part, const QString& value = {}) {
  // Unlike partRect(), this scrolls the row to the middle first and searches its whole width,
  // including the avatar, the name and the chips beside the bubble. The point holds until the list
  // moves again, so it is used at once.
  const int row = list->messageModel()->rowOfKey(key);
  if (row < 0) return {-1, -1};
  const QModelIndex index = list->messageModel()->index(row);
  list->scrollTo(index, QAbstractItemView::PositionAtCenter);
  QCoreApplication::processEvents();
  const QRect box = list->visualRect(index);
  // Every second point in both directions is tried, which is enough for parts meant to be tapped
  // and keeps the search short.
  for (int y = box.top(); y < box.bottom(); y += 2)
    for (int x = box.left(); x < box.right(); x += 2) {
      const MessageDelegate::Hit hit = list->messageDelegate()->hitAt(index, {x, y});
      // The value tells apart several parts of one kind in a row, such as the options of a poll or
      // two links. When it is empty, the first part found is taken.
      if (hit.part == part && (value.isEmpty() || hit.optionId == value)) return {x, y};
    }
  return {-1, -1};
}

QWidget* shownChild(const QString& key) {
  QWidget* found = nullptr;
  // Sheets come in a few turns after the tap that opens them, so the search is repeated. A widget
  // that exists but is not visible yet does not count.
  pobi::test::pumpUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QWidget* w : top->findChildren<QWidget*>(key))
        if (w->isVisible()) found = w;
    return found != nullptr;
  });
  return found;
}

void tapShown(const QString& key) {
  QWidget* w = shownChild(key);
  ASSERT_TRUE(w) << key.toStdString();
  ASSERT_TRUE(pobitest::waitForSurfaceIn(w));  // a sheet takes no choice in its first moments
  // Buttons and cards of the sheets take the click on an inner press area, so the target is
  // replaced by it. A plain widget is clicked itself.
  if (auto* b = qobject_cast<GlassSheetButton*>(w)) w = b->press();
  if (auto* card = qobject_cast<GlassDestinationCard*>(w)) w = card->press();
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

QString toastOn(QWidget* place) {
  // The widget only serves to find its window's toast host, so any widget in that window will do.
  ToastBar* bar = ToastHost::of(place)->current();
  auto* title = bar ? bar->findChild<StyledText*>(QStringLiteral("toast-title")) : nullptr;
  return title ? title->text() : QString();
}

TEST(ChannelScreenTaps, LinksMentionsAndTheSenderOpenWhatTheyName) {
  useEnglish();
  QStringList opened;
  // The opener is a static hook, so the former one is kept and put back at the end. Here it notes
  // the link and answers false for one of them, as the system would when it cannot open it.
  const auto urlOpener = ChannelScreen::chatUrlOpener;
  ChannelScreen::chatUrlOpener = [&](QUrl url) -> QCoro::Task<bool> {
    opened << "link " + url.toString();
    co_return !url.toString().contains("broken");
  };
  // Opening a person is replaced in the same way. Both hooks write into one list, so a tap that
  // opened the wrong thing is seen as well.
  setPersonOpener([&](QWidget*, pobi::ProviderContainer&, QString id) -> QCoro::Task<void> {
    opened << "person " + id;
    co_return;
  });
  Conversation fx;
  fx.page = mixedRun();
  fx.page.append(msg("m12", "hannah", 74, "Map: https://broken.example/x"));
  // The second link is followed by a full stop, which ends the sentence and must not become part
  // of the address.
  fx.page.append(msg("m13", "hannah", 75, "Both: https://first.example/a and https://second.example/b."));
  Routed r(fx);
  ASSERT_TRUE(fx.settle(r.screen, [&] { return r.screen->list()->messageModel()->rowCount() == fx.page.size(); }));
  MessageListView* list = r.screen->list();
  using Part = MessageDelegate::Part;
  // A mention, the sender's name and the avatar all lead to a person. For a text with two links
  // the chip stands for the first, while each link in the text opens itself.
  struct Case {
    const char* what;
    QString key;
    Part part;
    QString value;
    QString opens;
  } cases[] = {
      {"a link in another's text", "chat-msg-m10", Part::link, {}, "link https://pobi.app/guide"},
      {"the chip under a text with a link", "chat-msg-m10", Part::linkChip, {}, "link https://pobi.app/guide"},
      {"the chip of a text with two links", "chat-msg-m13", Part::linkChip, {}, "link https://first.example/a"},
      {"the second of two links", "chat-msg-m13", Part::link, "https://second.example/b", "link https://second.example/b"},
      {"a mention of me", "chat-msg-m2", Part::mention, {}, "person max"},
      {"the sender's name", "chat-msg-m2", Part::sender, {}, "person hannah"},
      {"the sender's avatar", "chat-msg-m2", Part::avatar, {}, "person hannah"},
  };
  for (const Case& c : cases) {
    opened.clear();
    // The point is looked up anew for each case, because the search scrolls the row to the middle
    // and the points of an earlier case no longer hold.
    const QPoint at = pointOfPart(list, c.key, c.part, c.value);
    ASSERT_NE(at, QPoint(-1, -1)) << c.what;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    pobi::test::pumpUntil([&] { return !opened.isEmpty(); }, 1000);
    EXPECT_EQ(opened, QStringList{c.opens}) << c.what;
  }
  // Plain words of the same bubble open nothing; a link the system cannot open says so.
  EXPECT_EQ(pointOfPart(list, "chat-msg-m1", Part::link), QPoint(-1, -1));
  opened.clear();
  // The opener answers false for this link, and the toast is the only sign of it. The link was
  // asked for once, so the failure does not lead to a second try.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-m12", Part::link));
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return toastOn(r.screen) == "Couldn't open that link."; }, 2000));
  EXPECT_EQ(opened, QStringList{"link https://broken.example/x"});
  ChannelScreen::chatUrlOpener = urlOpener;
  setPersonOpener({});
}

TEST(ChannelScreenTaps, ContactPlaceAndReactionCardsOpenTheirSheets) {
  useEnglish();
  Conversation fx;
  fx.page = mixedRun();
  Routed r(fx);
  ASSERT_TRUE(fx.settle(r.screen, [&] { return r.screen->list()->messageModel()->rowCount() == fx.page.size(); }));
  MessageListView* list = r.screen->list();
  using Part = MessageDelegate::Part;

  // A phone contact offers to call its number, through whatever takes "tel" addresses, or to copy it.
  struct Links final : pobi::LinkOpener {
    // Notes the addresses and answers as the test tells it to, so that a computer with no program
    // for calls can be acted out by the same object.
    QList<QUrl> opened;
    bool answer = true;
    bool open(const QUrl& url) override {
      opened << url;
      return answer;
    }
  };
  auto links = std::make_shared<Links>();
  pobi::Device::instance().setLinks(links);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-m8", Part::contact));
  ASSERT_TRUE(shownChild("chat-contact-call"));
  // The number goes into the address as it is written on the card, with its spaces. Only the
  // scheme is added.
  tapShown("chat-contact-call");
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return !links->opened.isEmpty(); }, 2000));
  ASSERT_EQ(links->opened.size(), 1);
  EXPECT_EQ(links->opened[0].scheme(), "tel");
  EXPECT_EQ(links->opened[0].path(), "+44 20 7946 0000");
  // Motions are brought to their end between two parts, so that the next tap reaches the list and
  // not a sheet that is still leaving.
  sheettest::finishMotion(r.nav);
  links->answer = false;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-m8", Part::contact));
  tapShown("chat-contact-call");
  // The system has no way to call, so the member is told. The sheet also offers to copy the
  // number, and that has to work without any such program.
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return toastOn(r.screen) == "That didn't load"; }, 2000));
  sheettest::finishMotion(r.nav);
  pobi::Device::instance().setLinks(nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-m8", Part::contact));
  tapShown("chat-contact-copy");
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return QGuiApplication::clipboard()->text() == "+44 20 7946 0000"; }, 2000));
  sheettest::finishMotion(r.nav);

  // A place opens the address sheet.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-m7", Part::location));
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return r.nav->findChild<AddressSheet*>() != nullptr; }, 2000));
  EXPECT_EQ(r.nav->findChild<AddressSheet*>()->address(), "12 Harbour Road");
  r.nav->pop();
  sheettest::finishMotion(r.nav);

  // The chips open who reacted; my own row takes mine back.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-m2", Part::reactions));
  QWidget* sheet = shownChild("chat-reactors-sheet");
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->findChild<QWidget*>("chat-reactor-harry"));
  EXPECT_TRUE(sheet->findChild<QWidget*>("chat-reactor-max"));
  tapShown("chat-reactor-remove");
  // Taking my reaction back shows on the row and goes out as a DELETE. Of the two reactions the
  // other member's stays, so the chip remains with a count of 1 and is no longer mine.
  ASSERT_TRUE(fx.settle(r.screen, [&] { return !fx.http->requests.empty() && fx.http->last().method == "DELETE"; }));
  EXPECT_TRUE(fx.http->last().url.path().endsWith("/chat_reactions"));
  const MessageRow& m2 = list->messageModel()->row(rowOf(r.screen, "chat-msg-m2"));
  ASSERT_EQ(m2.reactions.size(), 1);
  EXPECT_EQ(m2.reactions[0].count, 1);
  EXPECT_FALSE(m2.reactions[0].mine);
}

// A mouse drag on the messages scrolls them as any list does: 300 points up shows 300 points of newer
// messages, and the link the drag began on opens nothing, while a click on it still opens it.
TEST(ChannelScreenTaps, AMouseDragScrollsTheMessagesAndTheLinkUnderItTakesNoTap) {
  useEnglish();
  // The handling of drags is installed for the application. Without it a mouse drag on the list
  // would not scroll it.
  DragScroll::install();
  QStringList opened;
  const auto urlOpener = ChannelScreen::chatUrlOpener;
  ChannelScreen::chatUrlOpener = [&](QUrl url) -> QCoro::Task<bool> {
    opened << url.toString();
    co_return true;
  };
  Conversation fx;
  for (int i = 0; i < 80; ++i)
    fx.page.append(msg(QStringLiteral("m%1").arg(i), i % 3 == 0 ? "max" : "hannah", i * 10,
                       i == 40 ? QStringLiteral("Guide: https://pobi.app/guide") : QStringLiteral("Message %1").arg(i)));
  Routed r(fx);
  ASSERT_TRUE(fx.settle(r.screen, [&] { return r.screen->list()->messageModel()->rowCount() == fx.page.size(); }));
  MessageListView* list = r.screen->list();
  // The link stands in the message in the middle of 80, and the search has scrolled it to the
  // middle of the view. There are messages on both sides, as the checks below require.
  const QPoint link = pointOfPart(list, "chat-msg-m40", MessageDelegate::Part::link);
  ASSERT_NE(link, QPoint(-1, -1));
  ASSERT_GE(link.y(), 310) << "room for the drag";
  QScrollBar* bar = list->verticalScrollBar();
  const int before = bar->value();
  ASSERT_LE(before + 300, bar->maximum());
  // The events go to the window and not to the viewport, so they take the way a real mouse's do
  // and pass the handler of drags before the list gets them.
  QWindow* window = r.window->windowHandle();
  const QPoint from = list->viewport()->mapTo(r.window, link), to = from - QPoint(0, 300);
  QTest::mousePress(window, Qt::LeftButton, {}, from);
  // Ten moves of 30 points, 30 ms apart, make the 300. The release comes 300 ms after the last
  // one, so no speed is left and the list does not glide on.
  for (int i = 1; i <= 10; ++i) QTest::mouseMove(window, from + (to - from) * i / 10, 30);
  QTest::mouseRelease(window, Qt::LeftButton, {}, to, 300);  // let go at rest: no fling
  ASSERT_TRUE(pobi::test::pumpUntil([] { return !DragScroll::flinging(); }, 5000));
  EXPECT_EQ(bar->value(), before + 300);
  QCoreApplication::processEvents();
  EXPECT_TRUE(opened.isEmpty()) << opened.join(u',').toStdString();
  // The list has moved, so the link's point is looked up again. The click proves that the drag has
  // left the link usable.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-m40", MessageDelegate::Part::link));
  EXPECT_TRUE(pobi::test::pumpUntil([&] { return !opened.isEmpty(); }, 1000)) << "a click still opens the link";
  ChannelScreen::chatUrlOpener = urlOpener;
}

// A worker's tap on another worker's card asks for the direct chat; the backend's refusal shows as a
// failure to do it, with the reason line every refusal of permission has.
TEST(ChannelScreenTaps, AWorkersTapOnAnotherWorkersCardAsksForTheChatAndARefusalSaysWhy) {
  useEnglish();
  QStringList opened;
  setPersonOpener([&](QWidget*, pobi::ProviderContainer&, QString id) -> QCoro::Task<void> {
    opened << "person " + id;
    co_return;
  });
  Conversation fx;
  fx.role = QStringLiteral("worker");
  const QList<Profile> people{
      Profile::fromJson({{"id", "max"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Max Weber"}}),
      Profile::fromJson({{"id", "hannah"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Berg"}})};
  // These profiles replace the fixture's own, as the first override wins. The signed-in member and
  // the one on the card are both workers here, and for that pair the tap asks for a direct chat.
  fx.extra = {orgProfilesProvider.overrideWith([people](pobi::Ref&) -> QCoro::Task<ProfilesById> { co_return ProfilesById(people); })};
  fx.page = {msg("k1", "harry", 1, {}, MessageKind::contact, {{"profile_id", "hannah"}})};
  int dmAsks = 0;
  fx.http->handler = [&](const pobi::HttpRequest& r) {
    // Only the request for the direct chat is refused and counted. Other requests get an empty
    // answer, so that no other failure can raise the toast.
    if (!r.url.path().endsWith("rpc/open_dm")) return pobitest::jsonResponse(200, "[]");
    ++dmAsks;
    return pobitest::jsonResponse(403, R"({"code":"42501","message":"permission denied for function open_dm"})");
  };
  Routed r(fx);
  ASSERT_TRUE(fx.settle(r.screen, [&] { return r.screen->list()->messageModel()->rowCount() == fx.page.size(); }));
  MessageListView* list = r.screen->list();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-k1", MessageDelegate::Part::contact));
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return !toastOn(r.screen).isEmpty(); }, 2000));
  EXPECT_EQ(toastOn(r.screen), uiTexts().chatActionFailed());
  ToastBar* bar = ToastHost::of(r.screen)->current();
  auto* line = bar ? bar->findChild<StyledText*>(QStringLiteral("toast-line")) : nullptr;
  ASSERT_TRUE(line);
  // The toast has a headline and a line below it. The headline says that the action failed, and
  // the line gives the reason drawn from the backend's refusal.
  EXPECT_EQ(line->text(), uiTexts().failNoPermission());
  EXPECT_EQ(dmAsks, 1) << "the card opens the direct chat, which the backend turns down";
  // No person was opened: the card's tap went to the chat and did not fall back to a profile after
  // the refusal.
  EXPECT_TRUE(opened.isEmpty());
  setPersonOpener({});
}

// The box of the points of a row where the delegate finds `part` with `value`.
QRect partRectOf(MessageListView* list, const QString& key, MessageDelegate::Part part, const QString& value) {
  // Like partRect(), but over the whole row and for the part with this value. It does not scroll,
  // so the row has to be in view for the box to be of use in a picture.
  const QModelIndex index = list->messageModel()->index(list->messageModel()->rowOfKey(key));
  const QRect row = list->visualRect(index);
  QRect box;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x)
      if (const MessageDelegate::Hit hit = list->messageDelegate()->hitAt(index, {x, y});
          hit.part == part && hit.optionId == value)
        box |= QRect(x, y, 1, 1);
  return box;
}

TEST(ChannelScreenCards, AContactCardShowsTheNumberOrTheMemberItNamesWithTheirPhoto) {
  useEnglish();
  PictureStore store;
  store.put("o1/avatars/max.jpg", QColor(200, 30, 30));
  Conversation fx;
  // One member has a stored picture and the other has none. The sender named in other tests is the
  // same, so the rows read as usual.
  const QList<Profile> people{
      Profile::fromJson({{"id", "max"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Max Weber"},
                         {"avatar_url", "o1/avatars/max.jpg"}}),
      Profile::fromJson({{"id", "hannah"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Berg"}})};
  fx.extra = {orgProfilesProvider.overrideWith([people](pobi::Ref&) -> QCoro::Task<ProfilesById> { co_return ProfilesById(people); })};
  fx.page = {
      msg("k1", "hannah", 1, {}, MessageKind::contact, {{"name", "Pat Porter"}, {"phone", "+44 20 7946 0000"}, {"profile_id", "max"}}),
      msg("k2", "hannah", 2, {}, MessageKind::contact, {{"phone", "+44 20 7946 0001"}}),
      msg("k3", "hannah", 3, {}, MessageKind::contact, {{"name", "What the sender typed"}, {"profile_id", "max"}}),
      msg("k4", "hannah", 4, {}, MessageKind::contact, {{"name", "Old Member"}, {"profile_id", "left-long-ago"}}),
      msg("k5", "hannah", 5, {}, MessageKind::contact, {{"name", "Nobody"}}),
  };
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); }));
  MessageListView* list = s->list();
  using Kind = ContactFace::Kind;
  // A phone number decides the kind even when a member is named as well. A member is shown by the
  // profile and not by the typed name, and someone unknown becomes Someone. With neither, the card
  // is plain and takes no tap.
  struct Case {
    const char* what;
    QString id;
    Kind kind;
    QString name;
    QString line;
    bool tappable;
  } cases[] = {
      {"a number wins over a member", "k1", Kind::phone, "Pat Porter", "+44 20 7946 0000", true},
      {"a number without a name", "k2", Kind::phone, "+44 20 7946 0001", "+44 20 7946 0001", true},
      {"a member, by their own name and roles", "k3", Kind::member, "Max Weber", "Manager", true},
      {"a member no longer known", "k4", Kind::member, "Someone", "", true},
      {"neither number nor member", "k5", Kind::plain, "Sent a contact", "", false},
  };
  for (const Case& c : cases) {
    const QString key = "chat-msg-" + c.id;
    const ContactFace& face = list->messageModel()->row(rowOf(s.get(), key)).contact;
    EXPECT_EQ(face.kind, c.kind) << c.what;
    EXPECT_EQ(face.name, c.name) << c.what;
    EXPECT_EQ(face.line, c.line) << c.what;
    EXPECT_EQ(pointOfPart(list, key, MessageDelegate::Part::contact) != QPoint(-1, -1), c.tappable) << c.what;
  }
  // The member's stored photo stands where the initials would.
  const QRect card = partRect(list, "chat-msg-k3", MessageDelegate::Part::contact);
  // A point well inside the round picture at the card's upper left. The stored picture is one
  // colour, so this pixel is enough to tell it from initials.
  const QPoint disc = card.topLeft() + QPoint(12 + 22, 12 + 22);
  // The picture comes in after the row has been painted once, so the view is grabbed again until
  // the colour shows, with a wide tolerance for the scaling.
  EXPECT_TRUE(pobi::test::pumpUntil([&] {
    fx.c->flush();
    return near(list->viewport()->grab().toImage().pixelColor(disc), QColor(200, 30, 30), 30);
  }, 3000));
}

TEST(ChannelScreenCards, Shots) {
  Conversation fx;
  fx.page = {
      msg("c1", "harry", 1, {}, MessageKind::location, {{"lat", 50.1}, {"lng", -5.5}, {"address", "12 Harbour Road, St Ives"}}),
      msg("c2", "max", 2, {}, MessageKind::location, {{"lat", 51.5}, {"lng", -0.12}}),
      msg("c3", "hannah", 3, {}, MessageKind::contact, {{"name", "Pat Porter"}, {"phone", "+44 20 7946 0000"}}),
      msg("c4", "max", 4, {}, MessageKind::contact, {{"name", "Max"}, {"profile_id", "max"}}),
      msg("c5", "hannah", 5, "Guide: https://pobi.app/guide/boilers"),
  };
  // The same five messages are shot from both ends, since the two maps take up much of a screen.
  for (const char* part : {"top", "bottom"}) {
    const bool top = QString(part) == "top";
    pobitest::shootVariants(QStringLiteral("chat-cards-") + part, [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                            [&](QWidget* w) {
                              auto* s = static_cast<ChannelScreen*>(w);
                              fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); });
                              if (top) s->list()->scrollToTop();
                              else s->list()->scrollToNewest();
                            });
  }
}

TEST(BubbleCards, AFileCardNamesItsSizeAndTypeAndAGoneFileTurnsQuiet) {
  useEnglish();
  const AppLocalizations& t = *AppLocalizations::current();
  auto file = [](QJsonObject payload) { return msg("f1", "hannah", 0, {}, MessageKind::file, std::move(payload)); };
  struct Case {
    const char* what;
    ChatMessage message;
    bool gone;
    QString name;
    std::optional<QString> extension;
    QString tile;
    // The expected line joins size and type. 1,572,864 bytes are 1.5 times 1024 squared, and
    // 20,480 are 20 times 1024. Without an ending the type is left out, without a size the size
    // is, and a gone file has its notice there instead.
    QString line;
  } cases[] = {
      {"one dot", file({{"file_name", "boiler-manual.pdf"}, {"size_bytes", 1'572'864}}), false, "boiler-manual.pdf", "PDF", "PDF",
       "1.5 MB \u00B7 PDF"},
      {"two dots: the last part", file({{"file_name", "rota.2025.xlsx"}, {"size_bytes", 20'480}}), false, "rota.2025.xlsx", "XLSX",
       "XLSX", "20 KB \u00B7 XLSX"},
      {"a five-letter ending: whole in the line, four on the tile", file({{"file_name", "plan.pages"}, {"size_bytes", 1024}}), false,
       "plan.pages", "PAGES", "PAGE", "1 KB \u00B7 PAGES"},
      {"a dot first: no ending", file({{"file_name", ".bashrc"}, {"size_bytes", 900}}), false, ".bashrc", std::nullopt, "", "900 B"},
      {"a dot last: no ending, no size", file({{"file_name", "notes."}}), false, "notes.", std::nullopt, "", ""},
      {"no name", file({{"size_bytes", 2048}}), false, "File", std::nullopt, "", "2 KB"},
      {"gone", file({{"file_name", "old-rota.xlsx"}, {"size_bytes", 20'480}}), true, "old-rota.xlsx", "XLSX", "XLSX",
       "This file is no longer available."},
  };
  for (const Case& c : cases) {
    // The face is worked out from the message alone and the painting uses it, so the rules for
    // names and sizes can be checked without drawing.
    const FileCardFace face = fileCardFace(t, c.message, c.gone);
    EXPECT_EQ(face.name, c.name) << c.what;
    EXPECT_EQ(face.extension, c.extension) << c.what;
    EXPECT_EQ(fileTileText(face), c.tile) << c.what;
    EXPECT_EQ(face.line, c.line) << c.what;
    // The tile keeps one colour on light and dark bubbles while the file is there. Once it is
    // gone, it takes the quiet tone of its bubble, which differs between the two.
    for (const bool dark : {false, true})
      EXPECT_EQ(fileTileColor(face, {.dark = dark}), c.gone ? BubbleTone{.dark = dark}.quiet() : QColor(228, 193, 133)) << c.what;
  }
}

TEST(BubbleCards, APlaceShowsItsAddressOrItsCoordinatesOverADrawnMapWithARoadAndAPin) {
  useEnglish();
  const AppLocalizations& t = *AppLocalizations::current();
  auto place = [](QJsonObject payload) { return msg("l1", "harry", 0, {}, MessageKind::location, std::move(payload)); };
  const auto withAddress = locationCardFace(t, place({{"lat", 50.1}, {"lng", -5.5}, {"address", "12 Harbour Road"}}));
  ASSERT_TRUE(withAddress);
  EXPECT_EQ(withAddress->title, "12 Harbour Road");
  EXPECT_FALSE(withAddress->coordinates) << "an address needs no coordinates";
  // No address and an address of a single space lead to the same card, with the general title and
  // the coordinates to four decimals.
  for (const QJsonObject& payload : {QJsonObject{{"lat", 50.1}, {"lng", -5.5}}, QJsonObject{{"lat", 50.1}, {"lng", -5.5}, {"address", " "}}}) {
    const auto bare = locationCardFace(t, place(payload));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->title, "Shared location");
    EXPECT_EQ(bare->coordinates, QStringLiteral("50.1000,-5.5000"));
  }
  // The latitude is missing here. An address alone is not enough for a map card, so the result is
  // empty and the message gets a plain line.
  EXPECT_FALSE(locationCardFace(t, place({{"lng", -5.5}, {"address", "12 Harbour Road"}}))) << "no coordinates: a plain line";

  // The lines are 46 apart, start at 0 and stay below the width. At 92 the line that would fall on
  // the edge itself is left out.
  EXPECT_EQ(mapTileLines(100), (QList<double>{0, 46, 92}));
  EXPECT_EQ(mapTileLines(92), (QList<double>{0, 46}));

  // The road runs from the bottom left to the top right; the pin sits on a white disc in the middle.
  QImage card(240, 200, QImage::Format_ARGB32_Premultiplied);
  card.fill(Qt::transparent);
  {
    QPainter p(&card);
    paintLocationCard(p, QRectF(0, 0, 240, 200), *withAddress, {}, false);
  }
  // The point is worked out from the card's size, so that it lies on the road in the lower left.
  // The ground is sampled far from both the road and the pin.
  const QPointF road(0.2 * 240 + 0.2 * 0.6 * 240, 120 * 0.8);
  EXPECT_TRUE(near(card.pixelColor(road.toPoint()), QColor(247, 242, 231), 3)) << "the road";
  EXPECT_TRUE(near(card.pixelColor(QPoint(5, 30)), QColor(233, 226, 210), 3)) << "the ground";
  EXPECT_TRUE(near(card.pixelColor(QPoint(120 + 16, 60)), QColor(254, 253, 252), 3)) << "the pin's disc";
}

// Hannah's poll of two options, "a" and "b".
ChatMessage vanPoll() {
  // A poll whose option ids differ from those in mixedRun(). Votes and taps are matched by these
  // ids, so the fixture's default votes do not belong to it.
  return msg("p2", "hannah", 1, {}, MessageKind::poll,
             {{"question", "Which van?"},
              {"options", QJsonArray{QJsonObject{{"id", "a"}, {"text", "The white one"}}, QJsonObject{{"id", "b"}, {"text", "The blue one"}}}}});
}

TEST(ChannelScreenPolls, EachOptionHasItsShareBarAndAVoteThatFailsOfflineSaysSo) {
  useEnglish();
  Conversation fx;
  fx.page = {vanPoll()};
  // Three of the four votes go to the first option, which gives shares of 0.75 and 0.25. Two of
  // the voters have no profile, and their votes count like the others.
  fx.votes = {{.messageId = "p2", .optionId = "a", .userId = "hannah"}, {.messageId = "p2", .optionId = "a", .userId = "harry"},
              {.messageId = "p2", .optionId = "a", .userId = "zoe"}, {.messageId = "p2", .optionId = "b", .userId = "yan"}};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 1; }));
  MessageListView* list = s->list();
  const MessageRow& poll = list->messageModel()->row(0);
  ASSERT_EQ(poll.poll.size(), 2);
  EXPECT_EQ(poll.poll[0].votes, 3);
  EXPECT_EQ(poll.poll[1].votes, 1);
  // Under each option a thin bar holds its share; the option itself stands on the bubble's white.
  const QImage shot = list->viewport()->grab().toImage();
  const QColor brass(169, 120, 58), track(240, 235, 224);
  struct Case {
    QString option;
    double share;
  } cases[] = {{"a", 0.75}, {"b", 0.25}};
  for (const Case& c : cases) {
    const QRect row = partRectOf(list, "chat-msg-p2", MessageDelegate::Part::pollOption, c.option);
    ASSERT_FALSE(row.isEmpty()) << c.option.toStdString();
    // The bar lies at the foot of the option's box, so the sample is taken two points above its
    // last row.
    const int barY = row.bottom() - 2;
    auto at = [&](double f) { return shot.pixelColor(row.left() + int(f * row.width()), barY); };
    // The samples lie 0.08 before and behind the end of the share. Together they fix where the
    // filling stops, and keep clear of the rounded end itself.
    EXPECT_TRUE(near(at(c.share - 0.08), brass)) << c.option.toStdString() << " filled to its share";
    EXPECT_TRUE(near(at(c.share + 0.08), track)) << c.option.toStdString() << " and no further";
    EXPECT_TRUE(near(shot.pixelColor(row.left() + int(0.6 * row.width()), row.top() + 2), Qt::white, 2))
        << c.option.toStdString() << " no filled row behind the option";
  }

  // A vote that cannot reach the server is taken back and says the member is offline.
  fx.http->handler = [](const pobi::HttpRequest&) -> pobi::HttpResponse { throw std::runtime_error("SocketException: Failed host lookup"); };
  // The transport now throws for each request. The vote is shown first and has to be taken back
  // when the write fails, so afterwards the option has its one vote again and none of them is
  // mine.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-p2", MessageDelegate::Part::pollOption, "b"));
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return toastNow(s.get()) == "You're offline"; }, 3000));
  EXPECT_EQ(list->messageModel()->row(0).poll[1].votes, 1);
  EXPECT_FALSE(list->messageModel()->row(0).poll[1].mine);
}

// At the foot of a long chat, the first vote adds the poll's "View votes" row: the poll stays under the
// pointer, so a second tap lands where the first did. A new message at the end is followed as ever.
TEST(ChannelScreenPolls, AFirstVoteLeavesThePollWhereItWasTapped) {
  useEnglish();
  Conversation fx;
  for (int i = 0; i < 24; ++i) fx.page << msg(QStringLiteral("t%1").arg(i), "harry", i, QStringLiteral("Line %1").arg(i));
  fx.page << vanPoll();
  // The poll is made for minute 1, before most of the lines. It gets minute 30, so that it is the
  // newest message and stands at the foot of the list.
  fx.page.last().createdAt = at(30);
  fx.votes = {};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() >= 25; }));
  MessageListView* list = s->list();
  list->scrollToNewest();
  QCoreApplication::processEvents();
  ASSERT_TRUE(list->atBottom());
  const int rowsBefore = list->messageModel()->rowCount();
  // Finding the point scrolls the row, so it comes before the box is measured. The other way
  // round, the box would belong to an earlier position.
  const QPoint tap = pointOfPart(list, "chat-msg-p2", MessageDelegate::Part::pollOption, "a");
  const QRect before = partRectOf(list, "chat-msg-p2", MessageDelegate::Part::pollOption, "a");
  ASSERT_FALSE(before.isEmpty());
  const int pollHeight = list->visualRect(list->messageModel()->index(list->messageModel()->rowOfKey("chat-msg-p2"))).height();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, tap);
  ASSERT_TRUE(fx.settle(s.get(), [&] {
    const int row = list->messageModel()->rowOfKey("chat-msg-p2");
    // Waits for the vote and for the greater height. The vote could show before the footer's row
    // has been added, and the position is in question only once the poll has grown.
    return row >= 0 && list->messageModel()->row(row).poll[0].mine &&
           list->visualRect(list->messageModel()->index(row)).height() > pollHeight;
  })) << "the vote shows and the poll grows its footer";
  EXPECT_EQ(partRectOf(list, "chat-msg-p2", MessageDelegate::Part::pollOption, "a").top(), before.top())
      << "the tapped option stays under the pointer";

  fx.feed->last().send("chat_messages", livetest::Event::insert,
                       msg("t99", "harry", 40, QStringLiteral("Lunch at one")).toJson());
  // Keeping the poll in place must not turn off the following of new messages. The list has to be
  // at its end again after a message has arrived.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return list->messageModel()->rowCount() > rowsBefore; }));
  EXPECT_TRUE(list->atBottom()) << "a new message at the end is followed";
}

// My vote shows at once; while its write runs, a fresh read of the votes and a live row of an earlier
// vote of mine leave it as I made it, and the others' votes that come with them count. Once the write
// has ended, the next read stands as the server has it.
TEST(ChannelScreenPolls, MyVoteStaysAsMadeThroughReadsAndLiveRowsWhileItsWriteRuns) {
  useEnglish();
  Conversation fx;
  fx.page = {vanPoll()};
  fx.votes = {{.messageId = "p2", .optionId = "a", .userId = "hannah"}, {.messageId = "p2", .optionId = "a", .userId = "max"}};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 1; }));
  MessageListView* list = s->list();
  // Returns a copy of the option as it is now, so each check sees the latest state of the row.
  auto option = [&](int i) { return list->messageModel()->row(0).poll[i]; };
  // Replaces what the server would answer and makes the provider read again, as the app does after
  // a reconnect.
  auto reread = [&](QList<ChatPollVote> server) {
    fx.votes = std::move(server);
    fx.c->invalidate(channelVotesProvider(kChat));
  };
  auto liveVote = [&](const char* optionId, const char* userId) {
    fx.feed->last().send("chat_poll_votes", livetest::Event::update,
                         {{"message_id", "p2"}, {"option_id", optionId}, {"user_id", userId}, {"voted_at", at(5).toString()}});
  };
  // Holds back only the write of a vote. Other requests are answered as usual, so the reads and
  // the live rows below arrive while this one is still open.
  fx.http->hold = [](const pobi::HttpRequest& r) { return r.method == "POST" && r.url.path().endsWith("/chat_poll_votes"); };

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-p2", MessageDelegate::Part::pollOption, "b"));
  // The vote is on the screen and its request is waiting, which is the state that the next steps
  // need.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return option(1).mine && fx.http->waiting == 1; }));

  // Harry voted for the blue one; the read still has my vote for the white one.
  reread({{.messageId = "p2", .optionId = "a", .userId = "hannah"}, {.messageId = "p2", .optionId = "a", .userId = "max"},
          {.messageId = "p2", .optionId = "b", .userId = "harry"}});
  // The read still has my earlier vote for the first option. Counted with my new one in place of
  // it, the second option has harry and me, and the first has hannah alone.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return option(1).votes == 2; })) << "Harry's vote from the read counts";
  EXPECT_TRUE(option(1).mine);
  EXPECT_EQ(option(0).votes, 1);

  // A live row of my earlier vote, then Zoe's.
  liveVote("a", "max");
  liveVote("a", "zoe");
  // The live row about my own old vote is passed over while the write runs, and zoe's is taken.
  // That makes hannah and zoe for the first option, and the second stays at 2.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return option(0).votes == 2; })) << "Zoe's live vote counts";
  EXPECT_TRUE(option(1).mine) << "mine stays where I put it";
  EXPECT_EQ(option(1).votes, 2);

  fx.http->release();
  // The request has been answered and the conversation no longer lists the vote as in flight. From
  // here on my vote is no different from the others, and the next read decides.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return fx.http->waiting == 0 && s->conversation().votesInFlight.isEmpty(); }));
  EXPECT_TRUE(option(1).mine);
  // Changed since on another device: the server's word now stands.
  reread({{.messageId = "p2", .optionId = "a", .userId = "hannah"}, {.messageId = "p2", .optionId = "a", .userId = "zoe"},
          {.messageId = "p2", .optionId = "b", .userId = "harry"}, {.messageId = "p2", .optionId = "a", .userId = "max"}});
  ASSERT_TRUE(fx.settle(s.get(), [&] { return option(0).mine; }));
  // The server now has hannah, zoe and me for the first option and harry for the second. My tap is
  // no longer held against that.
  EXPECT_EQ(option(0).votes, 3);
  EXPECT_EQ(option(1).votes, 1);
}

TEST(ChannelScreenTranslation, MessagesCaptionsAndPollsGoThroughATranslatedText) {
  useEnglish();
  // The language detector is a static hook. This object puts the former one back when the test
  // ends, also when an assertion leaves the test early.
  struct KeepDetector {
    decltype(TranslatedText::detectLanguage) kept = TranslatedText::detectLanguage;
    ~KeepDetector() { TranslatedText::detectLanguage = kept; }
  } keep;
  struct Words final : TranslationService {
    // Puts the target language in front of the text, so a result shows both that it was translated
    // and into what. No language pack has to be fetched.
    QCoro::Task<QString> translate(QString text, QString, QString to) override { co_return "[" + to + "] " + text; }
    QCoro::Task<bool> ensurePack(QString) override { co_return true; }
  };
  Conversation fx;
  fx.extra = {translationServiceProvider.overrideWithValue(std::shared_ptr<TranslationService>(std::make_shared<Words>()))};
  fx.page = mixedRun();
  fx.page.append(stored(msg("m14", "hannah", 74, "Guten Morgen", MessageKind::media, {{"w", 400}, {"h", 300}}), "o1/chat/c1/m14.jpg"));
  using Line = TranslatedFace::Line;
  using Part = MessageDelegate::Part;
  // The texts that can be translated, by their keys: a message and a caption under the message id,
  // a poll's question likewise, and each option under the message id, a colon and the option's id.
  const QStringList texts{"m1", "m14", "p1", "p1:o1", "p1:o2"};
  {
    // The desktop finds no source language: each text is there as written, with no line to tap.
    std::unique_ptr<ChannelScreen> s(fx.open());
    s->resize(390, 844);
    s->show();
    ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); }));
    for (const QString& id : texts) EXPECT_TRUE(s->translations()->find(id)) << id.toStdString();
    EXPECT_FALSE(s->translations()->find("m8")) << "a contact has no words to translate";
    for (const MessageRow& r : s->list()->messageModel()->rows()) {
      // Without a known source language the face has to be the empty one, so the rows look just as
      // they would with no translation at all.
      EXPECT_EQ(r.bodyFace, TranslatedFace{}) << r.key.toStdString();
      EXPECT_EQ(r.questionFace, TranslatedFace{}) << r.key.toStdString();
    }
    EXPECT_EQ(pointOfPart(s->list(), "chat-msg-m1", Part::translate), QPoint(-1, -1));
  }
  // Where the language is found, a caption and a question offer their translation, and the options
  // follow the question.
  TranslatedText::detectLanguage = [](const QString&) -> std::optional<QString> { return QStringLiteral("de"); };
  // A second screen is opened after the detector has been replaced, since the texts ask for their
  // language when they are set up.
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == fx.page.size(); }));
  MessageListView* list = s->list();
  // Gives a copy of the row for a message id, so that it can be asked again after each change.
  auto row = [&](const QString& id) { return list->messageModel()->row(rowOf(s.get(), "chat-msg-" + id)); };
  EXPECT_EQ(row("m14").bodyFace.line, Line::translate);
  EXPECT_EQ(row("p1").questionFace.line, Line::translate);
  EXPECT_EQ(row("p1").poll[0].face.line, Line::none) << "an option has no line of its own";
  // The tap goes to the line under the caption, found by the key of its text. Afterwards the line
  // offers the way back to the original.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-m14", Part::translate, "m14"));
  ASSERT_TRUE(fx.settle(s.get(), [&] { return row("m14").bodyFace.translation.has_value(); }));
  EXPECT_EQ(row("m14").bodyFace, (TranslatedFace{.translation = "[en] Guten Morgen", .line = Line::seeOriginal}));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-p1", Part::translate, "p1"));
  // One tap on the question also translates the options, although they have no line of their own.
  // The last option is waited for, and then the question and the first one are checked.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return row("p1").poll[1].face.translation.has_value(); }));
  EXPECT_EQ(row("p1").questionFace.translation, "[en] Who takes the late round?");
  EXPECT_EQ(row("p1").poll[0].face.translation, "[en] Hannah");
  EXPECT_EQ(row("p1").poll[1].face.translation, "[en] Harry");
}

TEST(ChannelScreenPolls, WhoMayCloseAPoll) {
  useEnglish();
  struct Case {
    const char* what;
    QString sender;
    QString role;
    ChannelKind kind;
    // The writer may close the poll in any chat. Another member may do so only as a manager in the
    // general channel. In a group that he does not run, or in a direct chat, being a manager is
    // not enough.
    bool mayClose;
  } cases[] = {
      {"my own poll", "max", "worker", ChannelKind::custom, true},
      {"a manager in the general channel", "hannah", "manager", ChannelKind::general, true},
      {"a manager who does not run the group", "hannah", "manager", ChannelKind::custom, false},
      {"a manager in a direct chat", "hannah", "manager", ChannelKind::dm, false},
      {"a worker in the general channel", "hannah", "worker", ChannelKind::general, false},
  };
  for (const Case& c : cases) {
    Conversation fx;
    fx.role = c.role;
    fx.kind = c.kind;
    fx.page = {msg("p1", c.sender, 0, {}, MessageKind::poll,
                   {{"question", "Late round?"}, {"options", QJsonArray{QJsonObject{{"id", "o1"}, {"text", "Yes"}}}}})};
    std::unique_ptr<ChannelScreen> s(fx.open());
    s->resize(390, 844);
    s->show();
    ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 1; })) << c.what;
    pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 50);
    // The row's flag and the footer are checked apart. The flag says what the rule decided, and
    // the hit test that the action is really there to be tapped.
    EXPECT_EQ(s->list()->messageModel()->row(0).canClosePoll, c.mayClose) << c.what;
    EXPECT_EQ(pointOfPart(s->list(), "chat-msg-p1", MessageDelegate::Part::pollClose) != QPoint(-1, -1), c.mayClose)
        << c.what << ": the footer offers it";
  }
}

// Arabic says "Close poll" in two long words: at a phone's width each footer action keeps the room
// its label needs at full size.
TEST(ChannelScreenPolls, TheFootersActionsHoldTheirWholeLabelsInEveryLanguage) {
  using Part = MessageDelegate::Part;
  for (const char* language : {"en", "ar", "de"}) {
    AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(language))));
    Conversation fx;
    fx.page = mixedRun();
    Routed r(fx);
    ASSERT_TRUE(fx.settle(r.screen, [&] { return r.screen->list()->messageModel()->rowCount() == fx.page.size(); }));
    MessageListView* list = r.screen->list();
    const QModelIndex index = list->messageModel()->index(rowOf(r.screen, "chat-msg-p1"));
    // The labels are taken from the catalogue of the language in use, so the needed width is that
    // of the words really painted.
    for (const auto& [part, label] : {std::pair{Part::pollVotes, uiTexts().chatPollViewVotes()},
                                      std::pair{Part::pollClose, uiTexts().chatClosePoll()}}) {
      const QPoint at = pointOfPart(list, "chat-msg-p1", part);
      ASSERT_NE(at, QPoint(-1, -1)) << language;
      const QRect box = list->visualRect(index);
      int wide = 0;
      // Counts the points in one line of the row that belong to this action. That is its width as
      // a tap target, and the label measured in its own font has to fit into it.
      for (int x = box.left(); x < box.right(); ++x)
        if (list->messageDelegate()->hitAt(index, {x, at.y()}).part == part) ++wide;
      EXPECT_GE(wide, textWidth(AppType::style(600, 14.5), label)) << language << " " << label.toStdString();
    }
  }
  // The loop ends in another language, so English is set again for the tests that follow.
  useEnglish();
}

TEST(ChannelScreenPolls, MyOptionAgainTakesMyVoteBackTheVotesSheetListsVotersAndTheWriterCloses) {
  useEnglish();
  Conversation fx;
  fx.page = mixedRun();
  Routed r(fx);
  ASSERT_TRUE(fx.settle(r.screen, [&] { return r.screen->list()->messageModel()->rowCount() == fx.page.size(); }));
  MessageListView* list = r.screen->list();
  using Part = MessageDelegate::Part;
  // The row is read anew on each call and returned as a copy, because the votes and the closing
  // replace it.
  auto poll = [&] { return list->messageModel()->row(rowOf(r.screen, "chat-msg-p1")); };
  ASSERT_TRUE(poll().poll[0].mine);

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-p1", Part::pollOption, "o1"));
  // The option was mine, so a tap on it withdraws the vote instead of repeating it. The vote of
  // the other member is not touched, which leaves a count of 1.
  ASSERT_TRUE(fx.settle(r.screen, [&] { return !poll().poll[0].mine; }));
  EXPECT_EQ(poll().poll[0].votes, 1) << "Hannah's vote stays";
  EXPECT_EQ(fx.http->last().method, "DELETE");
  EXPECT_TRUE(fx.http->last().url.path().endsWith("/chat_poll_votes"));

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-p1", Part::pollVotes));
  QWidget* sheet = shownChild("chat-poll-votes");
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->findChild<QWidget*>("chat-poll-voter-o1-hannah"));
  // The sheet is opened after the withdrawal, so it must not list me any more. It shows the votes
  // as the conversation has them now.
  EXPECT_FALSE(sheet->findChild<QWidget*>("chat-poll-voter-o1-max"));
  r.nav->pop();
  sheettest::finishMotion(r.nav);

  fx.http->handler = [](const pobi::HttpRequest& req) {
    // The change is answered with the row that was altered. An empty answer would mean that
    // nothing was changed on the server.
    return req.method == "PATCH" ? pobitest::jsonResponse(200, R"([{"id":"p1"}])") : pobitest::jsonResponse(200, "[]");
  };
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOfPart(list, "chat-msg-p1", Part::pollClose));
  // Closing is asked about first. Only the yes sends the request, and the row then shows the poll
  // as closed without an action to close it.
  tapShown("sheet-confirm-yes");
  ASSERT_TRUE(fx.settle(r.screen, [&] { return poll().pollClosed; }));
  EXPECT_EQ(fx.http->last().method, "PATCH");
  EXPECT_FALSE(poll().canClosePoll);
  EXPECT_EQ(pointOfPart(list, "chat-msg-p1", Part::pollClose), QPoint(-1, -1));
  EXPECT_NE(pointOfPart(list, "chat-msg-p1", Part::pollVotes), QPoint(-1, -1)) << "its votes can still be seen";
}

TEST(ChannelScreenFailed, AFailedMessageIsRemovedFromItsMenuAndLeavesTheQueue) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
  Routed r(fx);
  ASSERT_TRUE(fx.settle(r.screen, [&] { return r.screen->list()->messageModel()->rowCount() == 1; }));
  // A refusal by the server and not a network failure, so the message ends as failed and is not
  // waiting to be sent again.
  fx.http->handler = [](const pobi::HttpRequest&) { return pobitest::jsonResponse(400, R"({"message":"no","code":"22023"})"); };
  ASSERT_TRUE(r.screen->post("On my way"));
  ASSERT_TRUE(fx.settle(r.screen, [&] { return fx.queue().size() == 1 && fx.queue()[0].status == OutgoingStatus::failed; }));
  MessageListView* list = r.screen->list();
  // The queue's id leads to the row on screen. The same key is used at the end to see that the row
  // has gone as well.
  const QString key = "chat-msg-local-" + fx.queue()[0].id;
  ASSERT_TRUE(fx.settle(r.screen, [&] { return rowOf(r.screen, key) >= 0; }));
  const QRect bubble = list->messageDelegate()->bubbleRect(list->messageModel()->index(rowOf(r.screen, key)));
  QContextMenuEvent right(QContextMenuEvent::Mouse, bubble.center(), list->viewport()->mapToGlobal(bubble.center()));
  QCoreApplication::sendEvent(list->viewport(), &right);
  tapShown("chat-unsent-delete");
  // The question says that the message never reached anyone, which sets it apart from deleting one
  // that others have read.
  auto* asked = qobject_cast<StyledText*>(shownChild("sheet-confirm-message"));
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->text(), "It never reached anyone.");
  tapShown("sheet-confirm-yes");
  ASSERT_TRUE(fx.settle(r.screen, [&] { return fx.queue().isEmpty(); }));
  ASSERT_TRUE(fx.settle(r.screen, [&] { return rowOf(r.screen, key) < 0; }));
}

// The network comes back while she is asked whether to delete a message that failed for want of it:
// no resend takes the message behind the question, so Delete removes it and nothing is sent; Cancel
// lets it go, and it is sent.
TEST(ChannelScreenFailed, ASignalWhileTheDeleteQuestionIsOpenSendsNothingBehindIt) {
  useEnglish();
  // Both ways out of the question are tried, each on a fixture of its own, because the first
  // leaves the queue empty and the second sends the message.
  for (const bool deleteIt : {true, false}) {
    Conversation fx;
    fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
    Routed r(fx);
    ASSERT_TRUE(fx.settle(r.screen, [&] { return r.screen->list()->messageModel()->rowCount() == 1; }));
    fx.http->handler = [](const pobi::HttpRequest&) -> pobi::HttpResponse {
      throw std::runtime_error("SocketException: Failed host lookup");
    };
    ASSERT_TRUE(r.screen->post("On my way"));
    ASSERT_TRUE(fx.settle(r.screen, [&] { return fx.queue().size() == 1 && fx.queue()[0].status == OutgoingStatus::failed; }));
    // Only a message that waits for the network is sent again by itself, so this has to hold or
    // the rest of the test would prove nothing.
    ASSERT_TRUE(fx.queue()[0].waitsForNetwork);
    const QString id = fx.queue()[0].id;
    MessageListView* list = r.screen->list();
    const QString key = "chat-msg-local-" + id;
    ASSERT_TRUE(fx.settle(r.screen, [&] { return rowOf(r.screen, key) >= 0; }));
    const QRect bubble = list->messageDelegate()->bubbleRect(list->messageModel()->index(rowOf(r.screen, key)));
    QContextMenuEvent right(QContextMenuEvent::Mouse, bubble.center(), list->viewport()->mapToGlobal(bubble.center()));
    QCoreApplication::sendEvent(list->viewport(), &right);
    if (deleteIt) tapShown("chat-unsent-delete");
    // With Delete, a second sheet asks for confirmation. With Cancel, the menu of the failed
    // message stays open. In both cases a question stands on the screen when the network returns.
    ASSERT_TRUE(shownChild(deleteIt ? "sheet-confirm-message" : "chat-unsent-cancel"));
    // The backend answers again and the queue hears of it.
    int posts = 0;
    fx.http->handler = [&](const pobi::HttpRequest& req) {
      // Counts the posts of the message and answers with the stored row under the same id. That
      // lets the queue see its message as delivered and drop it.
      if (req.method == "POST" && req.url.path().endsWith("/chat_messages")) {
        ++posts;
        ChatMessage stored = msg(id, "max", 5, "On my way");
        return pobitest::jsonResponse(201, QJsonDocument(QJsonArray{stored.toJson()}).toJson());
      }
      return pobitest::jsonResponse(200, "[]");
    };
    // Called directly, as the queue would do by itself when the connection is back. The message
    // has to be left out of this round and keep its failed state.
    pobitest::run(fx.c->notifier(chatOutboxProvider).resendWaiting());
    fx.settle(r.screen, [] { return true; });
    EXPECT_EQ(posts, 0) << "nothing goes behind the question";
    ASSERT_EQ(fx.queue().size(), 1);
    EXPECT_EQ(fx.queue()[0].status, OutgoingStatus::failed);
    // The answer to the question decides. After Delete the queue is empty without a post, and
    // after Cancel the message that was held back goes out once.
    tapShown(deleteIt ? "sheet-confirm-yes" : "chat-unsent-cancel");
    if (deleteIt) {
      ASSERT_TRUE(fx.settle(r.screen, [&] { return fx.queue().isEmpty(); })) << "Delete removes it";
      EXPECT_EQ(posts, 0) << "and it never reached anyone";
    } else {
      ASSERT_TRUE(fx.settle(r.screen, [&] { return posts == 1 && fx.queue().isEmpty(); }))
          << "Cancel lets it go: " << posts << " posts, " << fx.queue().size() << " queued";
    }
  }
}

TEST(ChannelScreenSearch, TheMatchesAreMarkedInTheBubblesWhileSearching) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Towels for flat 2"), msg("m2", "max", 1, "Keys at the desk")};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 2; }));
  s->openSearch();
  QTest::keyClicks(s->findChild<QLineEdit*>("chat-search-field"), "towels");
  auto marks = [&](const QString& key) { return s->list()->messageModel()->row(rowOf(s.get(), key)).hitRanges; };
  ASSERT_TRUE(fx.settle(s.get(), [&] { return !marks("chat-msg-m1").isEmpty(); }));
  // The first six characters are marked, although the query is in small letters and the word
  // starts with a capital.
  EXPECT_EQ(marks("chat-msg-m1"), (QList<std::pair<int, int>>{{0, 6}}));
  EXPECT_TRUE(marks("chat-msg-m2").isEmpty());
  s->closeSearch();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return marks("chat-msg-m1").isEmpty(); })) << "closing the search clears them";
}

TEST(ChannelScreenGone, AChatThatLeavesMyListClosesWithItsNotice) {
  useEnglish();
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Flat 4 is done")};
  sheettest::Window w;
  ChannelScreen* screen = fx.open();
  QPointer<ChannelScreen> held(screen);
  w.nav->pushRoute(screen);
  ASSERT_TRUE(fx.settle(screen, [&] { return screen->list()->messageModel()->rowCount() == 1; }));
  // The provider answers with an empty list once it is read again. The screen has to notice by
  // itself that its chat is no longer in it.
  fx.listed = false;  // taken out of the group
  fx.c->invalidate(channelSummariesProvider);
  // The screen may be deleted while this runs, so the wait goes by the navigator's depth and does
  // not touch the screen.
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    fx.c->flush();
    QCoreApplication::processEvents();
    return w.nav->depth() == 0;
  }, 5000));
  // The notice is looked for on the page beneath, as the chat that it is about has closed.
  EXPECT_EQ(toastOn(w.base), "This conversation is no longer available");
}

TEST(ChannelScreenUnread, OpeningBringsTheUnreadDividerIntoView) {
  useEnglish();
  Conversation fx;
  // The first ten messages are mine and the other thirty are from another member, so thirty unread
  // ones begin exactly at m10.
  for (int i = 0; i < 40; ++i) fx.page.append(msg(QString("m%1").arg(i), i < 10 ? "max" : "hannah", i, QString("Note %1").arg(i)));
  fx.unread = 30;
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->list()->messageModel()->rowCount() == 40; }));
  pobi::test::pumpUntil([&] { fx.c->flush(); QCoreApplication::processEvents(); return false; }, 100);
  MessageListView* list = s->list();
  const int anchor = rowOf(s.get(), "chat-msg-m10");
  ASSERT_GE(anchor, 0);
  // The count of 30 sits on the first unread row, which carries the divider above it. The row's
  // box includes the divider, so the box in view means that the divider can be seen.
  ASSERT_EQ(list->messageModel()->row(anchor).unreadAbove, 30);
  const QRect divider = list->visualRect(list->messageModel()->index(anchor));
  EXPECT_TRUE(list->viewport()->rect().intersects(divider)) << "the divider is at " << divider.top();
  EXPECT_FALSE(list->atBottom()) << "the first unread message shows, not the newest";
}

// A morning's talk around a poll on who takes the late round, the poll sent by `sender`.
QList<ChatMessage> lateRoundTalk(const QString& sender) {
  // The poll has a message before and after it. With one unread, the divider falls above the last
  // row and not above the poll, so the two can be told apart.
  return {msg("m0", "hannah", 59, "Morning."),
          msg("p1", sender, 60, {}, MessageKind::poll,
              {{"question", "Who takes the late round?"},
               {"options", QJsonArray{QJsonObject{{"id", "o1"}, {"text", "Hannah"}}, QJsonObject{{"id", "o2"}, {"text", "Harry"}}}}}),
          msg("m2", "hannah", 61, "I can.")};
}

// The member changes the language with the chat open: what the rows say of their own, the poll's
// head and foot and the unread divider, is said in the new words at once, also between two languages
// of one direction, whose rows keep their width and their direction.
TEST(ChannelScreenUnread, ThePollAndTheDividerSpeakANewLanguageAtOnce) {
  // Puts the language back when the test ends, whichever way it ends.
  pobitest::AppLanguageKept kept;
  pobitest::useAppLanguage(QStringLiteral("en"));
  Conversation fx;
  fx.page = lateRoundTalk("harry");
  fx.unread = 1;
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] {
    const MessageListModel* model = s->list()->messageModel();
    return model->rowCount() == 3 && model->row(2).unreadAbove == 1;
  }));
  pobitest::settleView();
  // The words of each language's catalogue that these rows paint.
  const auto wordsOf = [](const char* language) {
    const std::unique_ptr<const AppLocalizations> t(lookupAppLocalizations(L10nLocale(QString::fromLatin1(language))));
    return QStringList{t->chatPollVotes(2), t->chatPollViewVotes(), t->chatUnreadDivider(1)};
  };
  const QStringList english = wordsOf("en");
  QStringList shown = pobitest::shownTexts(s.get());
  // The English words must be found first. If the search for painted texts found nothing at all,
  // the check that they are gone later would pass for the wrong reason.
  for (const QString& word : english) ASSERT_TRUE(shown.contains(word)) << word.toStdString();
  // The change goes to German and back. The way back shows that nothing from the first layout was
  // kept and shown again.
  for (const char* language : {"de", "en"}) {
    SCOPED_TRACE(language);
    const int made = s->list()->messageDelegate()->layoutsMade();
    pobitest::useAppLanguage(QString::fromLatin1(language));
    QEvent changed(QEvent::LanguageChange);
    // The event is sent to the screen directly, as the toolkit does when the language changes. The
    // size and the direction stay the same, so no other event would cause a new layout.
    QCoreApplication::sendEvent(s.get(), &changed);
    pobitest::settleView();
    EXPECT_GE(s->list()->messageDelegate()->layoutsMade() - made, 2) << "the poll and the row under the divider laid out again";
    shown = pobitest::shownTexts(s.get());
    // The words expected now and those of the language before. Each of the old ones must be gone,
    // since a row that was not painted again would still show them.
    const QStringList now = wordsOf(language), before = wordsOf(QString::fromLatin1(language) == "de" ? "en" : "de");
    for (qsizetype i = 0; i < now.size(); ++i) {
      EXPECT_TRUE(shown.contains(now[i])) << now[i].toStdString() << " in " << shown.join(" | ").toStdString();
      EXPECT_FALSE(shown.contains(before[i])) << before[i].toStdString() << " stays";
    }
    // Asks the list itself whether a row on screen still stands on an old layout, beyond the words
    // that the test looks for.
    EXPECT_TRUE(s->list()->staleRowsOnScreen().isEmpty());
    // The header's and the composer's buttons are named anew, and the search row's hint, not shown yet.
    const AppLocalizations& t = *AppLocalizations::current();
    EXPECT_EQ(s->findChild<QWidget*>("chat-back")->accessibleName(), t.commonBack());
    EXPECT_EQ(s->findChild<QWidget*>("chat-search-button")->toolTip(), t.clockSearchOpen());
    EXPECT_EQ(s->findChild<QWidget*>("chat-attach")->toolTip(), t.chatAttachFile());
    EXPECT_EQ(s->findChild<QWidget*>("chat-mic")->toolTip(), t.chatRecordVoiceNote());
    EXPECT_EQ(s->findChild<QLineEdit*>("chat-search-field")->placeholderText(), t.clockSearchOpen());
  }
}

// A change of language gives each row the height its new words take, also a row whose look is
// otherwise the same in both languages (the list keeps such a row as it was): my own open poll,
// not my newest message, holds its two foot actions side by side in English and one above the
// other in German, and the list gives it that height both ways, the rows under it moved along.
TEST(ChannelScreenUnread, ARowTakesTheHeightOfItsNewWordsAfterAChangeOfLanguage) {
  pobitest::AppLanguageKept kept;
  pobitest::useAppLanguage(QStringLiteral("en"));
  Conversation fx;
  fx.page = lateRoundTalk("max");
  fx.page.append(msg("m3", "max", 62, "Thanks!"));  // the read mark, worded anew, goes under my newest
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  MessageListView* list = s->list();
  const MessageListModel* model = list->messageModel();
  // The permission to close the poll comes with the chat's data. The footer has its second action
  // only after that, and it is this action that changes the height.
  ASSERT_TRUE(fx.settle(s.get(), [&] {
    return model->rowCount() == 4 && rowOf(s.get(), "chat-msg-p1") >= 0 && model->row(rowOf(s.get(), "chat-msg-p1")).canClosePoll;
  }));
  pobitest::settleView();
  const QModelIndex poll = model->index(rowOf(s.get(), "chat-msg-p1"));
  // The row's signature stands for its look. It does not contain the words of the language, so the
  // list sees no difference in this row and has to find the new height by another way.
  const size_t look = model->row(poll.row()).sig;
  std::map<std::string, int> needs;  // the poll's height for its words in each language
  for (const char* language : {"de", "en"}) {
    SCOPED_TRACE(language);
    pobitest::useAppLanguage(QString::fromLatin1(language));
    QEvent changed(QEvent::LanguageChange);
    QCoreApplication::sendEvent(s.get(), &changed);
    pobitest::settleView();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QRect shown = list->visualRect(model->index(row));
      // The height in use is compared with one measured without any stored value. A height left
      // over from the former language would differ here.
      EXPECT_EQ(shown.height(), list->messageDelegate()->measureAfresh(model->index(row))) << "row " << row;
      // Each row has to begin right below the one before it. If the poll grew and the rows under
      // it were not moved, they would overlap.
      if (row > 0) EXPECT_EQ(shown.top(), list->visualRect(model->index(row - 1)).bottom() + 1) << "row " << row;
    }
    EXPECT_EQ(model->row(poll.row()).sig, look) << "the poll's row is kept as it was";
    // Kept by language, so that the two can be compared at the end. The poll has to be taller in
    // one of them, as otherwise the test would not have changed any height.
    needs[language] = list->messageDelegate()->measureAfresh(poll);
  }
  EXPECT_GT(needs.at("de"), needs.at("en")) << "German's foot actions stand one above the other";
}

// The send queue with no conversation open on its chat, over a backend that cannot be reached or
// that refuses: what the member is told, and which messages go out again by themselves.
TEST(ChatOutboxRules, ANetworkFailureWaitsThreeResendsThenSaysNotSentAndRefusalsAreNotResent) {
  useEnglish();
  const AppLocalizations& t = uiTexts();
  Conversation fx;
  // The container is started without a screen, because the queue words its messages differently
  // when the member is not looking at the chat.
  fx.start();
  QWidget window;
  window.resize(390, 844);
  window.show();
  ToastHost* host = ToastHost::of(&window);
  // What the member was told since the last look: the new toast's words, or nothing.
  int seen = AppFeedback::newestNumber();
  // Gives the words of a toast only if a new one has come since the last call, going by its
  // running number. The bar is cleared each time, so an old toast is not taken for a new one.
  auto toast = [&] {
    const bool told = AppFeedback::newestNumber() != seen;
    seen = AppFeedback::newestNumber();
    const QString words = told ? toastOn(&window) : QString();
    host->clearAll();
    return words;
  };
  pobi::Subscription keep = fx.c->listen(chatOutboxProvider, [] {});
  ChatOutbox& outbox = fx.c->notifier(chatOutboxProvider);
  // The queue speaks through this: the host that shows the toast, the texts and the name of the
  // chat. It is handed over with the send, since no screen is there to provide it.
  const OutboxVoice voice{.messenger = host, .texts = AppLocalizations::current(), .recipientName = QString("Seaside crew")};
  auto entry = [](const QString& id) {
    OutgoingMessage m;
    m.id = id;
    m.chatId = kChat;
    m.orgId = "o1";
    m.senderId = "max";
    m.body = "On my way";
    m.createdAt = pobi::Instant::now();
    return m;
  };
  auto settled = [&] {
    // Waits until the first entry stands as failed. The later calls come after a resend has been
    // awaited, so they confirm that it has failed again.
    return pobi::test::pumpUntil([&] {
      fx.c->flush();
      return !fx.queue().isEmpty() && fx.queue()[0].status == OutgoingStatus::failed;
    }, 3000);
  };
  // Counts the posts of messages only, so that other requests of the queue do not disturb the
  // comparison before and after.
  auto sends = [&] {
    int n = 0;
    for (const pobi::HttpRequest& r : fx.http->requests) n += r.url.path().endsWith("/chat_messages") && r.method == "POST";
    return n;
  };

  fx.http->handler = [](const pobi::HttpRequest&) -> pobi::HttpResponse { throw std::runtime_error("SocketException: Failed host lookup"); };
  outbox.send(entry("a1"), voice);
  ASSERT_TRUE(settled());
  EXPECT_TRUE(fx.queue()[0].waitsForNetwork);
  EXPECT_EQ(toast(), AppFeedback::split(t.chatWaitingElsewhere("Seaside crew")).title) << "said once, on the first failure";
  for (int attempt = 1; attempt <= 3; ++attempt) {
    // Each round is a resend by itself and raises the count by one. The first two are silent,
    // since the member knows already that the message is waiting, and the third says that it was
    // not sent.
    pobitest::run(outbox.resendWaiting());
    ASSERT_TRUE(settled());
    EXPECT_EQ(fx.queue()[0].attempts, attempt);
    const QString said = toast();
    if (attempt < 3) EXPECT_TRUE(said.isEmpty()) << attempt << ": " << said.toStdString();
    else EXPECT_EQ(said, AppFeedback::split(t.chatUnsentElsewhere("Seaside crew")).title);
  }
  const int before = sends();
  pobitest::run(outbox.resendWaiting());
  // The number of posts does not change, so the message was not even tried. It is still in the
  // queue and waits for the member.
  EXPECT_EQ(sends(), before) << "after three resends it waits for the member";
  // A retry by the member sends once more although the limit is reached. The count stays at 3, so
  // it does not open a new series of resends either.
  outbox.retry("a1");
  ASSERT_TRUE(settled());
  EXPECT_EQ(sends(), before + 1);
  EXPECT_EQ(fx.queue()[0].attempts, 3) << "a retry by hand counts no attempt";
  ASSERT_TRUE(outbox.drop("a1"));

  struct Refusal {
    const char* what;
    int status;
    const char* body;
    // Each refusal comes with a code from the database. The one raised by the rule about posting
    // has words of its own, and the one for missing rights is told as not sent.
    QString says;
  } refusals[] = {
      {"posting closed to members", 400, R"({"code":"P0001","message":"Only admins can post here"})", t.chatMembersCannotPost()},
      {"no longer in the chat", 403, R"({"code":"42501","message":"new row violates row-level security policy"})",
       t.chatUnsentElsewhere("Seaside crew")},
  };
  for (const Refusal& r : refusals) {
    fx.http->handler = [&r](const pobi::HttpRequest&) { return pobitest::jsonResponse(r.status, r.body); };
    outbox.send(entry("b1"), voice);
    ASSERT_TRUE(settled()) << r.what;
    // The server has answered, so this is no matter of the network. The resend below must leave
    // the message alone, as the same answer would come again.
    EXPECT_FALSE(fx.queue()[0].waitsForNetwork) << r.what;
    EXPECT_EQ(toast(), AppFeedback::split(r.says).title) << r.what;
    const int sent = sends();
    pobitest::run(outbox.resendWaiting());
    EXPECT_EQ(sends(), sent) << r.what << ": a refusal is not sent again by itself";
    // The entry is removed, so that the next case finds its own message at the front of the queue.
    ASSERT_TRUE(outbox.drop("b1"));
  }
  keep.close();
}

TEST(PeopleSheets, WhoReactedAndWhoVotedWithSomeoneForThoseWhoLeft) {
  ProfilesById people({Profile::fromJson({{"id", "hannah"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Berg"}}),
                       Profile::fromJson({{"id", "max"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Max Weber"}})});
  // The reactions are given in another order than the one expected on the sheet. One of them is by
  // a member without a profile.
  const QList<ChatReaction> reactions{{.id = "r1", .messageId = "m1", .userId = "gone", .emoji = "👍"},
                                      {.id = "r2", .messageId = "m1", .userId = "max", .emoji = "❤️"},
                                      {.id = "r3", .messageId = "m1", .userId = "hannah", .emoji = "👍"}};
  pobitest::shootSheetVariants("chat-reactors", [&](const pobitest::ShotVariant&) {
    return makeReactorsSheet("max", reactions, people, [] {});
  }, [](QWidget* sheet) {
    // The rows are read in the order of the widget tree. Sorting by emoji puts mine first here,
    // and the two with the same emoji keep their order among themselves.
    const QList<FrameRow*> rows = sheet->findChildren<FrameRow*>();
    QStringList order;
    for (FrameRow* r : rows) order << r->objectName();
    EXPECT_EQ(order, (QStringList{"chat-reactor-max", "chat-reactor-gone", "chat-reactor-hannah"})) << "by the quick reactions' order";
    EXPECT_TRUE(sheet->findChild<QWidget*>("chat-reactor-remove")) << "on my own row";
    const QStringList names = [&] {
      QStringList out;
      // The texts of the row are gathered, and one of them has to be the word for someone unknown.
      // The row stays, so that the number of reactions on the chip agrees with the sheet.
      for (StyledText* text : sheet->findChild<FrameRow*>("chat-reactor-gone")->findChildren<StyledText*>()) out << text->text();
      return out;
    }();
    EXPECT_TRUE(names.contains(uiTexts().commonSomeone())) << names.join('|').toStdString();
  });
  const QWidget* without = makeReactorsSheet("harry", reactions, people, {});
  EXPECT_FALSE(without->findChild<QWidget*>("chat-reactor-remove")) << "no reaction of mine, nothing to take back";
  // The sheet has no parent and is not shown, so the test deletes it itself.
  delete without;

  ChatMessage poll = msg("p1", "max", 0, {}, MessageKind::poll,
                         {{"question", "Who takes the late round?"},
                          {"options", QJsonArray{QJsonObject{{"id", "o1"}, {"text", "Hannah"}}, QJsonObject{{"id", "o2"}, {"text", "Harry"}}}}});
  // The last vote belongs to another message, although its option id also occurs in this poll.
  // Votes therefore have to be matched by both ids.
  const QList<ChatPollVote> votes{{.messageId = "p1", .optionId = "o1", .userId = "hannah"},
                                  {.messageId = "p1", .optionId = "o1", .userId = "gone"},
                                  {.messageId = "other", .optionId = "o2", .userId = "max"}};
  pobitest::shootSheetVariants("chat-poll-votes", [&](const pobitest::ShotVariant&) {
    return makePollVotesSheet(poll, votes, people);
  }, [](QWidget* sheet) {
    EXPECT_TRUE(sheet->findChild<QWidget*>("chat-poll-voter-o1-hannah"));
    EXPECT_TRUE(sheet->findChild<QWidget*>("chat-poll-voter-o1-gone"));
    EXPECT_FALSE(sheet->findChild<QWidget*>("chat-poll-voter-o2-max")) << "another poll's vote";
  });

  // A closed poll in the conversation: the lock and "Closed" in its header, no "Close poll".
  Conversation fx;
  // The closing time is what makes the poll closed. It was written by the signed-in member, so the
  // missing action to close it is due to that time alone.
  poll.closedAt = at(5);
  fx.page = {poll};
  pobitest::shootVariants("chat-poll-closed", [&](const pobitest::ShotVariant&) -> QWidget* { return fx.open(); },
                          [&](QWidget* w) {
                            auto* s = static_cast<ChannelScreen*>(w);
                            fx.settle(s, [&] { return s->list()->messageModel()->rowCount() == 1; });
                            EXPECT_TRUE(s->list()->messageModel()->row(0).pollClosed);
                            EXPECT_FALSE(s->list()->messageModel()->row(0).canClosePoll);
                          });
}

TEST(ChannelScreenJumps, AQuoteOfAMessageOutsideTheRunLoadsBackToItAndOutlinesIt) {
  useEnglish();
  Conversation fx;
  // Ten hours before the reply and not part of the loaded page. The quote can show its words only
  // after the message has been fetched.
  ChatMessage original = msg("old1", "hannah", -600, "Is the boiler fixed?");
  ChatMessage reply = msg("m2", "max", 0, "Yes, this morning.");
  reply.replyTo = QStringLiteral("old1");
  fx.page = {msg("m1", "harry", -1, "Morning"), reply};
  // The server holds the original: asked for by id, and again when loading back to its time.
  fx.http->handler = [&](const pobi::HttpRequest& r) {
    // The query is decoded before it is searched, because the operators in it may arrive in
    // escaped form. Both ways of asking get the same message: by its id for the quote, and from
    // its time on for loading back.
    const QString query = QUrl::fromPercentEncoding(r.url.query().toUtf8());
    if (r.method == "GET" && r.url.path().endsWith("/chat_messages") &&
        (query.contains("id=in.") || query.contains("created_at=gte.")))
      return pobitest::jsonResponse(200, QJsonDocument(QJsonArray{original.toJson()}).toJson());
    return pobitest::jsonResponse(200, "[]");
  };
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  auto quote = [&] { return s->list()->messageModel()->row(rowOf(s.get(), "chat-msg-m2")).quoteText; };
  // The words of the quote arrive without the message becoming a row. It is known to the screen
  // but must not stand in the list, where a gap of hours would be hidden.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return rowOf(s.get(), "chat-msg-m2") >= 0 && quote() == "Is the boiler fixed?"; }));
  EXPECT_LT(rowOf(s.get(), "chat-msg-old1"), 0) << "known, not yet in the run";
  QTest::mouseClick(s->list()->viewport(), Qt::LeftButton, {},
                    pointOfPart(s->list(), "chat-msg-m2", MessageDelegate::Part::quote));
  // The tap makes the screen load back to the message, and now it becomes a row. It is outlined
  // like any other target of a jump, and no toast says that it could not be found.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return rowOf(s.get(), "chat-msg-old1") >= 0; }));
  EXPECT_TRUE(s->list()->messageModel()->row(rowOf(s.get(), "chat-msg-old1")).flashed);
  EXPECT_TRUE(toastOn(s.get()).isEmpty()) << toastOn(s.get()).toStdString();
}

TEST(ChannelScreenPins, TheDevicesCopyPaintsTheStripFirstAndKeepsTheServersPins) {
  useEnglish();
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path() + "/prefs");
  // The cache lies over preferences in a temporary folder. It is the same object that the screen
  // gets further down, so what is written here is what the screen finds.
  RowCache cache(prefs);
  Conversation fx;
  fx.page = {msg("m1", "hannah", 0, "Linen on Thursday")};
  const pobi::Instant later = pobi::Instant::fromEpochMicros(4'102'444'800'000'000);  // 2100: a copy drops expired pins
  const ChatMessage far = msg("old1", "harry", -900, "Gate code is 4471");
  const ChatPin kept{.channelId = kChat, .messageId = "old1", .pinnedBy = "harry", .pinnedAt = at(-800), .expiresAt = later};
  // Written under the signed-in member's id and this chat's key, with the pin and its message side
  // by side. The strip can show the pin's words from this although the message is not in the
  // loaded page.
  pobitest::run(cache.write(QString("max"), pinsCacheKey(kChat), {QJsonObject{{"pin", kept.toJson()}, {"message", far.toJson()}}}));
  // The server's pins are slow: the strip shows the device's copy meanwhile.
  auto release = std::make_shared<bool>(false);
  fx.pins = {ChatPin{.channelId = kChat, .messageId = "m1", .pinnedBy = "max", .pinnedAt = at(1), .expiresAt = later}};
  fx.extra = {rowCacheProvider.overrideWithValue(std::optional<RowCache>(cache)),
              channelPinsProvider.overrideWith([&fx, release](pobi::Ref&, const QString&) -> QCoro::Task<QList<ChatPin>> {
                // The read waits in short pauses until it is released. The event loop goes on
                // meanwhile, so the screen can open and paint from the device's copy.
                while (!*release) {
                  QTimer pause;
                  pause.setSingleShot(true);
                  pause.start(20);
                  co_await qCoro(&pause, &QTimer::timeout);
                }
                QList<ChatPin> copy = fx.pins;
                co_return copy;
              })};
  std::unique_ptr<ChannelScreen> s(fx.open());
  s->resize(390, 844);
  s->show();
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->pinStrip()->isVisible(); }));
  // The words come from the copy, since the server has not answered and the pinned message is in
  // no loaded page.
  EXPECT_EQ(s->pinStrip()->pins()[0].message.body, "Gate code is 4471");
  *release = true;
  // The server's answer replaces the copy on the strip. The old pin is not in it and has to go,
  // not to be joined with the new one.
  ASSERT_TRUE(fx.settle(s.get(), [&] { return s->pinStrip()->pins()[0].message.id == "m1"; }));
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    // The writing to the device follows the answer after a while, so it is waited for. One pin
    // with the new id means that the former copy has been replaced as a whole.
    const auto copy = ChatRepository::cachedPins(cache, kChat);
    return copy && copy->size() == 1 && copy->at(0).message.id == "m1";
  }, 3000)) << "the server's pins are kept for the next opening";
}

}  // namespace channel_screen_test
}  // namespace app
