// Two members talking in the team chat against the local backend, each in a conversation screen of
// their own: a text, a reply, a reaction, a poll and its vote, a file, a pin and a deletion, each seen
// live by the other; Max's photo with its receipt read once Hannah has seen it; and Hannah's photo and
// voice note, which Max opens in the viewer and plays.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/chat/logic/voice_player.h"
#include "app/core/ui/media/media_gallery.h"
#include "app/core/ui/media/media_viewer.h"
#include "app/features/chat/ui/conversation/bubble_media.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/features/chat/ui/conversation/attachment_grid_sheet.h"
#include "app/features/chat/ui/conversation/channel_screen.h"
#include "app/features/chat/ui/conversation/chat_composer.h"
#include "app/features/chat/ui/conversation/poll_sheet.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/pickers/search_picker_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/ui/navigator.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/audio/fake_audio.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/surface_wait.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace app {
namespace conversation_live_test {

// Runs signed-in members against a real backend inside one process and checks what one sees after
// the other acts. `Talk` makes the organisation and finds its team chat; each `Device` then signs
// a member in and shows a conversation on its own client and container. Actions go through the
// screens, their hooks or real clicks, and `Talk::until` pumps the listed devices until the effect
// arrives. Superuser queries confirm what was stored, apart from what a screen shows. `Talk` has
// to be declared before the devices, which use its members and locale.
QString q(const std::string& s) { return QString::fromStdString(s); }

// One member's app: a signed-in client, a container and the open team chat.
struct Device {
  // First member, so it is destroyed last: the preferences file and the downloaded voice notes lie
  // in it.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  // The container holds this client as a raw pointer, so the client must outlive `c`.
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;
  // Built on a reference to the container, so it must be gone before `c` is.
  std::unique_ptr<ChannelScreen> screen;
  std::unique_ptr<pobi::Navigator> nav;  // the screen is its base page, so sheets open over it

  // The voice notes play through `audio` when given (the machine's own player otherwise), after a
  // real download from their link.
  Device(const pobitest::TestOrg& org, const pobitest::TestMember& who, const QString& chat,
         std::shared_ptr<pobi::AudioPlayer> audio = nullptr) {
    // Each device keeps its session in memory, so two members can be signed in within one process
    // without sharing it. Token refresh is off, so no refresh runs behind the test.
    client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), std::make_shared<pobi::QNetworkTransport>(),
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    // `run` blocks until the task is done; the screen built further down needs a client that is
    // already signed in.
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(who.email), .password = q(who.password)}));
    // Put together from the test member's data, so the screen has its profile from the start
    // instead of waiting for it to load.
    const Profile me = Profile::fromJson(QJsonObject{{"id", q(who.id)}, {"org_id", q(org.id)}, {"role", q(who.role)},
                                                     {"full_name", q(who.fullName)}});
    // These overrides make the container this member's own: without them both devices would share
    // neither the right user nor a separate preferences file.
    std::vector<pobi::Override> overrides{supabaseClientProvider.overrideWithValue(client.get()),
                                          sharedPreferencesProvider.overrideWithValue(&prefs),
                                          currentUserIdProvider.overrideWithValue(q(who.id)),
                                          profileProvider.overrideWithValue(ProfileValue(me))};
    // Without a player the provider is left as it is.
    if (audio) {
      // The folder and the transport are copied for the lambda below, which may run after this
      // constructor and so does not capture `this`.
      const QString folder = dir.path();
      std::shared_ptr<pobi::HttpTransport> http = client->transport();
      overrides.push_back(voicePlayerProvider.overrideWith([audio, folder, http](pobi::Ref&) -> std::shared_ptr<VoicePlayer> {
        // The engine owns its player; the test keeps a view of it through `audio`.
        struct Borrowed : pobi::AudioPlayer {
          // The engine wants sole ownership of a player while the test has to keep reading the
          // same one. This wrapper is what the engine owns; the real player stays shared.
          std::shared_ptr<pobi::AudioPlayer> inner;
          void setEvents(pobi::AudioPlayerEvents e) override { inner->setEvents(std::move(e)); }
          QCoro::Task<void> play(QString path, QString mime) override { return inner->play(path, mime); }
          QCoro::Task<void> pause() override { return inner->pause(); }
          QCoro::Task<void> resume() override { return inner->resume(); }
          QCoro::Task<void> seek(qint64 ms) override { return inner->seek(ms); }
          QCoro::Task<void> stop() override { return inner->stop(); }
          QCoro::Task<void> release() override { return inner->release(); }
        };
        auto borrowed = std::make_unique<Borrowed>();
        borrowed->inner = audio;
        // Downloads go into this device's temporary folder and disappear with it.
        return std::make_shared<FallbackVoicePlayer>(std::make_shared<DeviceVoiceEngine>(std::move(borrowed)),
                                                     [folder, http](QUrl link) { return downloadVoiceNote(link, folder, http); });
      }));
    }
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{.overrides = std::move(overrides)});
    screen = std::make_unique<ChannelScreen>(*c, chat);
    nav = std::make_unique<pobi::Navigator>(screen.get());
    nav->resize(390, 844);
    nav->show();
  }
  // The screen goes first, while its container still lives and before the navigator. A widget
  // destroyed ahead of its parent leaves the parent's children, so the navigator does not delete
  // it a second time.
  ~Device() {
    screen.reset();
    c.reset();
  }
  // A live view of the model: row numbers shift as messages arrive, so look them up anew after
  // each wait. Needs `screen` to be set.
  [[nodiscard]] const MessageListModel& rows() const { return *screen->list()->messageModel(); }
  // The row showing the first message whose body is `body`, or -1.
  [[nodiscard]] int rowWith(const QString& body) const {
    // Local rows are skipped, so for the sender a result of 0 or more means the row is no longer
    // just the local one.
    for (int i = 0; i < rows().rowCount(); ++i)
      if (rows().row(i).message.body == body && !rows().row(i).isLocal) return i;
    return -1;
  }
};

struct Talk {
  // The references and the channel id below are read from this organisation, so it has to stay the
  // first member.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker"});
  const pobitest::TestMember& max = org.byRole("admin");
  const pobitest::TestMember& hannah = org.byRole("worker");
  // Read directly from the database, because no device is signed in yet.
  const QString general = q(pobitest::superuserValue(
      "select id from public.chat_channels where org_id = $1 and kind = 'general'", {org.id}));
  // Saved while members are initialised, which is before the constructor's body switches to
  // English.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();
  Talk() {
    AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale("en"))));
  }
  // Takes down feedback still on show and puts the earlier locale back, so the next test starts
  // without traces of this one.
  ~Talk() {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }
  // Each round flushes the listed containers and handles Qt's events before it asks `done`. A
  // device left out gets no flush here, so list each one whose state must move. Gives false when
  // `ms` runs out.
  static bool until(std::initializer_list<Device*> devices, const std::function<bool()>& done, int ms = 20'000) {
    return pobi::test::pumpUntil([&] {
      for (Device* d : devices) d->c->flush();
      QCoreApplication::processEvents();
      return done();
    }, ms);
  }
};

// Taps the visible view keyed `key` in any window, once it shows.
bool tapKey(const QString& key) {
  // Searches all top-level windows, because several devices can be open at once. When more than
  // one visible view has the key, the last one found wins.
  QWidget* found = nullptr;
  const bool shown = pobi::test::pumpUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QWidget* w : top->findChildren<QWidget*>(key))
        if (w->isVisible()) found = w;
    return found != nullptr;
  }, 5000);
  // The view never showed within five seconds; the caller sees false and no click is sent.
  if (!shown) return false;
  // A surface takes no choice in its first moments, against stray double clicks.
  if (!pobitest::waitForSurfaceIn(found)) return false;
  // For a card, the area that takes the press is a widget of its own, so the click is aimed at
  // that.
  if (auto* card = qobject_cast<GlassDestinationCard*>(found)) found = card->press();
  // The press area under the middle takes the click, as the pointer's would.
  const QPoint middle = found->rect().center();
  // `childAt` gives the deepest child, often a label or icon. The loop climbs from there to the
  // nearest press area and stops at the view itself.
  QWidget* under = found->childAt(middle);
  while (under && !qobject_cast<PressFeedback*>(under) && under != found) under = under->parentWidget();
  // With no child under the middle, the view takes the click itself.
  QWidget* target = under ? under : found;
  // The middle is in the found view's coordinates and has to be translated for the widget that is
  // clicked.
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(found, middle));
  return true;
}

// Fills the composer at once and sends with Return, so the composer's own key handling is part of
// the test.
void type(Device& d, const QString& text) {
  d.screen->composer()->setText(text);
  QTest::keyClick(d.screen->composer()->field(), Qt::Key_Return);
}

// One long conversation in which later steps build on earlier messages: the first text is replied
// to, pinned, reported and finally deleted, so the order of the blocks cannot change freely.
TEST(ConversationLive, TwoMembersTalkAndSeeEachOtherLive) {
  Talk t;
  Device max(t.org, t.max, t.general);
  Device hannah(t.org, t.hannah, t.general);
  // Both screens must have their first load behind them; only then does a new message prove the
  // live path and not the load.
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return max.screen->seeded() && hannah.screen->seeded(); }));

  // A text, seen by Hannah without a reload.
  type(max, "Keys are at the front desk");
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return hannah.rowWith("Keys are at the front desk") >= 0; }));

  // Her reply, with the quote on Max's side.
  const int keys = hannah.rowWith("Keys are at the front desk");
  // The reply target is set first and is taken up by the next message sent from this composer.
  hannah.screen->setReplyTo(hannah.rows().row(keys).message);
  type(hannah, "Thanks, on my way");
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    const int r = max.rowWith("Thanks, on my way");
    // Checks the quoted text and not just the reply, since the quote has to be found on Max's
    // side.
    return r >= 0 && max.rows().row(r).quoteText == "Keys are at the front desk";
  }));

  // Max reacts; the chip reaches Hannah.
  {
    const ChatMessage reply = max.rows().row(max.rowWith("Thanks, on my way")).message;
    // The task runs on without its handle; its success is judged by what Hannah sees.
    [[maybe_unused]] auto reacting = max.screen->react(reply, QStringLiteral("👍"));
  }
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    const int r = hannah.rowWith("Thanks, on my way");
    return r >= 0 && hannah.rows().row(r).reactions.size() == 1 && hannah.rows().row(r).reactions[0].emoji == "👍";
  }));

  // A poll from Max; Hannah votes through the bubble, and Max sees the count.
  ASSERT_TRUE(max.screen->post({}, MessageKind::poll,
                               {{"question", "Who takes the late round?"},
                                {"options", QJsonArray{QJsonObject{{"id", "o1"}, {"text", "Hannah"}},
                                                       QJsonObject{{"id", "o2"}, {"text", "Harry"}}}}}));
  // Finds a poll that is not local, or -1. Works for either device, so both sides are searched in
  // the same way.
  auto pollRow = [](Device& d) {
    for (int i = 0; i < d.rows().rowCount(); ++i)
      if (d.rows().row(i).message.kind == MessageKind::poll && !d.rows().row(i).isLocal) return i;
    return -1;
  };
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return pollRow(hannah) >= 0; }));
  {
    // A copy of the row, so the vote does not depend on a model that changes while messages
    // arrive.
    const MessageRow row = hannah.rows().row(pollRow(hannah));
    // Calls the hook that the bubble's options lead to, without working out where an option is
    // painted.
    hannah.screen->list()->messageDelegate()->hooks().onVote(row, "o1");
  }
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    const int r = pollRow(max);
    // The options are checked before index 0 is read, because the row can be there before its poll
    // data.
    return r >= 0 && !max.rows().row(r).poll.isEmpty() && max.rows().row(r).poll[0].votes == 1;
  }));

  // Hannah's file reaches Max with its name.
  QTemporaryDir files;
  const QString path = files.path() + "/boiler-manual.pdf";
  {
    // The inner block closes the file, which writes its bytes to disk before `attachFile` reads
    // them.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 manual");
  }
  hannah.screen->attachFile(path);
  // Waits longer than for a text, since the file has to be uploaded before its message can arrive.
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    for (int i = 0; i < max.rows().rowCount(); ++i)
      if (max.rows().row(i).message.kind == MessageKind::file && !max.rows().row(i).isLocal &&
          max.rows().row(i).message.fileName() == std::optional<QString>("boiler-manual.pdf"))
        return true;
    return false;
  }, 30'000));

  // Max pins his first message for a day: Hannah sees the system line and the pinned strip.
  {
    const MessageRow row = max.rows().row(max.rowWith("Keys are at the front desk"));
    max.screen->openActions(row, QPoint(10, 10));
    // Two sheets in turn: the message's actions, then the time for the pin. `tapKey` waits for
    // each to show and to accept taps.
    ASSERT_TRUE(tapKey("msg-actions-pin"));
    ASSERT_TRUE(tapKey("pin-24h"));
  }
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    for (int i = 0; i < hannah.rows().rowCount(); ++i)
      if (hannah.rows().row(i).kind == MessageRow::Kind::system) return true;
    return false;
  }));
  // The organisation's live feed refreshes her pins on the change of "chat_pins"; no feed runs here.
  invalidateChatPinsIn(*hannah.c);
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    // The strip must be visible and filled before its first pin is read.
    return hannah.screen->pinStrip()->isVisible() && !hannah.screen->pinStrip()->pins().isEmpty() &&
           hannah.screen->pinStrip()->pins()[0].message.body == "Keys are at the front desk";
  }));
  // Measures the stored time span itself: 86,400 seconds / 3600 = 24 hours.
  EXPECT_EQ(q(pobitest::superuserValue("select round(extract(epoch from expires_at - pinned_at) / 3600) from public.chat_pins "
                                       "where channel_id = $1", {t.general.toStdString()})),
            "24");

  // Hannah reports Max's text; the report is stored under her name.
  {
    const ChatMessage keys = hannah.rows().row(hannah.rowWith("Keys are at the front desk")).message;
    [[maybe_unused]] auto reporting = hannah.screen->sendReport(keys.id, "Not meant for the whole team");
  }
  // The report shows up on no screen, so the wait asks the database on each round.
  ASSERT_TRUE(Talk::until({&hannah}, [&] {
    return q(pobitest::superuserValue("select count(*) from public.chat_reports where reporter_id = $1 and reason = $2",
                                      {t.hannah.id, "Not meant for the whole team"})) == "1";
  }));

  // Max deletes his text for everyone: Hannah's row says so, in its place.
  {
    const MessageRow row = max.rows().row(max.rowWith("Keys are at the front desk"));
    // The row is read again because messages have come in since the pin, and the menu is opened
    // anew.
    max.screen->openActions(row, QPoint(10, 10));
    ASSERT_TRUE(tapKey("msg-actions-delete")) << "his own message: one Delete that asks which";
    ASSERT_TRUE(tapKey("chat-delete-everyone"));
  }
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    const int r = hannah.rowWith("Keys are at the front desk");
    // Hannah's row is still found by its old text; the deletion time is what marks it as deleted.
    return r >= 0 && hannah.rows().row(r).message.deletedAt.has_value();
  }));
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return !hannah.screen->pinStrip()->isVisible(); }))
      << "a deleted message leaves the strip";
  // Counts the rows not marked as deleted, so it gives 0 whether the row was removed or only
  // marked.
  EXPECT_EQ(q(pobitest::superuserValue("select count(*) from public.chat_messages where channel_id = $1 and deleted_at is null "
                                       "and sender_id = $2 and body = 'Keys are at the front desk'",
                                       {t.general.toStdString(), t.max.id})),
            "0");
  pobitest::saveScreenshot(hannah.screen.get(), "chat-live-hannah-390x844-en");
}

TEST(ConversationLive, MaxSeesHisPhotoAndPollReadOnceHannahHasSeenThem) {
  Talk t;
  // Only Max is here at first. A device for Hannah at this point would open the chat and could
  // mark his messages as read too early.
  Device max(t.org, t.max, t.general);
  ASSERT_TRUE(Talk::until({&max}, [&] { return max.screen->seeded(); }));
  // The photo goes out as a media message with its preview; Hannah has not opened the chat yet.
  QImage image(64, 48, QImage::Format_RGB32);
  // A small JPEG made in memory, so the test needs no image file.
  image.fill(QColor(120, 160, 190));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  ASSERT_TRUE(max.screen->sendMedia(PickedPhoto{.name = "flat4.jpg", .bytes = jpeg, .mimeType = QString("image/jpeg")}, "Flat 4 done"));
  ASSERT_TRUE(max.screen->post({}, MessageKind::poll,
                               {{"question", "Lunch?"},
                                {"options", QJsonArray{QJsonObject{{"id", "y"}, {"text", "Yes"}}, QJsonObject{{"id", "n"}, {"text", "No"}}}}}));
  ASSERT_TRUE(Talk::until({&max}, [&] {
    for (int i = 0; i < max.rows().rowCount(); ++i)
      if (max.rows().row(i).message.kind == MessageKind::media && max.rows().row(i).message.attachmentPath) return true;
    return false;
  }, 30'000)) << "the photo is uploaded and lands with its file";
  // Empty until a row of that kind exists that is not local, so "no receipt yet" and "not read"
  // stay apart.
  auto receiptOf = [&](MessageKind kind) -> std::optional<Receipt> {
    for (int i = 0; i < max.rows().rowCount(); ++i)
      if (max.rows().row(i).message.kind == kind && !max.rows().row(i).isLocal) return max.rows().row(i).receipt;
    return std::nullopt;
  };
  // Needed before the next check: an empty optional also differs from `Receipt::read` and would
  // let it pass for nothing.
  ASSERT_TRUE(Talk::until({&max}, [&] { return receiptOf(MessageKind::poll).has_value(); }, 30'000));
  EXPECT_NE(receiptOf(MessageKind::poll), Receipt::read);

  // Hannah opens the chat (marking it read) and answers the poll.
  Device hannah(t.org, t.hannah, t.general);
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    for (int i = 0; i < hannah.rows().rowCount(); ++i)
      if (hannah.rows().row(i).message.kind == MessageKind::poll) return true;
    return false;
  }));
  for (int i = 0; i < hannah.rows().rowCount(); ++i)
    if (hannah.rows().row(i).message.kind == MessageKind::poll)
      hannah.screen->list()->messageDelegate()->hooks().onVote(hannah.rows().row(i), "y");
  // One read mark has to cover both messages, the photo and the poll.
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    return receiptOf(MessageKind::media) == Receipt::read && receiptOf(MessageKind::poll) == Receipt::read;
  })) << "her read mark reaches Max live";
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    for (int i = 0; i < max.rows().rowCount(); ++i)
      if (max.rows().row(i).message.kind == MessageKind::poll && !max.rows().row(i).poll.isEmpty())
        return max.rows().row(i).poll[0].votes == 1;
    return false;
  }));
  pobitest::saveScreenshot(max.screen.get(), "chat-live-max-receipts-390x844-en");
}

TEST(ConversationLive, MaxForwardsAPhotoAndATextToHannahInANewDirectChat) {
  Talk t;
  Device max(t.org, t.max, t.general);
  ASSERT_TRUE(Talk::until({&max}, [&] { return max.screen->seeded(); }));
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(200, 160, 120));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  ASSERT_TRUE(max.screen->sendMedia(PickedPhoto{.name = "hall.jpg", .bytes = jpeg, .mimeType = QString("image/jpeg")}, "Hall"));
  // Waits for the attachment path as well as the row, because forwarding needs the stored photo to
  // copy from.
  ASSERT_TRUE(Talk::until({&max}, [&] { return max.rowWith("Hall") >= 0 && max.rows().row(max.rowWith("Hall")).message.attachmentPath; }, 30'000));
  type(max, "Boiler fixed");
  ASSERT_TRUE(Talk::until({&max}, [&] { return max.rowWith("Boiler fixed") >= 0; }));

  // Both picked, the newer first; Hannah has no direct chat with Max yet.
  max.screen->startSelecting(max.rows().row(max.rowWith("Boiler fixed")).message);
  max.screen->toggleSelected(max.rows().row(max.rowWith("Hall")).message);
  ASSERT_TRUE(tapKey("chat-select-forward"));
  SearchPickerSheet* picker = nullptr;
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    picker = max.nav->findChild<SearchPickerSheet*>("search-picker");
    return picker != nullptr;
  }, 10'000));
  EXPECT_FALSE(picker->matches().contains(t.general)) << "never the chat it comes from";
  // People are listed under a prefixed id, while chats such as the team chat appear under their
  // bare id.
  const QString person = QStringLiteral("person:") + q(t.hannah.id);
  ASSERT_TRUE(picker->matches().contains(person));
  picker->tapItem(person);
  ASSERT_TRUE(tapKey("search-picker-done"));
  ASSERT_TRUE(Talk::until({&max}, [&] { return !max.screen->selecting(); })) << "forwarding ends the selection";

  // Used as a single value in the queries below. Before the chat exists it is null and the counts
  // give 0; two direct chats in the organisation would make the query fail.
  const std::string dm = "(select c.id from public.chat_channels c where c.org_id = '" + t.org.id + "' and c.kind = 'dm')";
  // The selection may end before both copies are stored, so the database is polled until it holds
  // two messages flagged as forwarded.
  ASSERT_TRUE(Talk::until({&max}, [&] {
    return q(pobitest::superuserValue("select count(*) from public.chat_messages where channel_id = " + dm +
                                      " and (payload->>'forwarded')::boolean", {})) == "2";
  }));
  // Joins the texts by creation time, so the order of sending shows up in one string.
  EXPECT_EQ(q(pobitest::superuserValue("select string_agg(coalesce(body, ''), ',' order by created_at) from public.chat_messages "
                                       "where channel_id = " + dm, {})),
            "Hall,Boiler fixed")
      << "oldest first";
  // The path must contain "/fwd-" and the photo's name, so a message that only pointed at the
  // original file would not count.
  EXPECT_EQ(q(pobitest::superuserValue("select count(*) from public.chat_messages where channel_id = " + dm +
                                       " and attachment_path like '%/fwd-%hall%'", {})),
            "1")
      << "the photo is a copy in the new chat's folder";
}

TEST(ConversationLive, APollWrittenInItsSheetReachesTheOtherMember) {
  Talk t;
  Device max(t.org, t.max, t.general);
  Device hannah(t.org, t.hannah, t.general);
  // Max's screen stands in a navigator, so the attach button's sheets open over it.
  QWidget window;
  // Ownership moves to the widget tree of `window`, which is declared after `max` and so destroyed
  // before it, while the container still lives. From here on `max.screen` is null, so use `screen`
  // and not `max.rows()` or `max.rowWith()`.
  ChannelScreen* screen = max.screen.release();
  auto* nav = new pobi::Navigator(screen, &window);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(nav);
  window.resize(390, 844);
  window.show();
  // Waits on the local pointer, as the device no longer holds the screen.
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return screen->seeded() && hannah.screen->seeded(); }));

  sheettest::tap(screen->findChild<QWidget*>("chat-attach"));
  sheettest::finishMotion(nav);
  ASSERT_TRUE(nav->findChild<AttachmentGrid*>());
  sheettest::tap(nav->findChild<QWidget*>("chat-attach-poll"));
  // Motion is finished inside the wait, since the grid has to leave and the poll sheet to come in,
  // and neither moment is known beforehand.
  ASSERT_TRUE(Talk::until({&max}, [&] { sheettest::finishMotion(nav); return nav->findChild<PollSheet*>() != nullptr; }));
  auto* sheet = nav->findChild<PollSheet*>();
  // Matches the object name of the line edit within each field; an unknown key changes nothing.
  auto fill = [&](const QString& key, const QString& text) {
    for (auto* f : sheet->findChildren<GlassPlainField*>())
      if (f->entry()->objectName() == key) f->setText(text);
  };
  fill("poll-question", "Who covers Sunday?");
  fill("poll-option-1", "Hannah");
  fill("poll-option-2", "Max");
  sheettest::tap(sheet->createButton());

  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    for (int i = 0; i < hannah.rows().rowCount(); ++i) {
      const MessageRow& r = hannah.rows().row(i);
      // Waits for both options, because a row with its poll data still missing would fail on
      // `poll[1]`.
      if (r.message.kind == MessageKind::poll && !r.isLocal && r.poll.size() == 2)
        return r.message.payload.value("question").toString() == "Who covers Sunday?" && r.poll[1].text == "Max" &&
               r.message.senderId == q(t.max.id);
    }
    return false;
  }, 30'000)) << "the poll reaches Hannah live, with its question and options";
  // Exactly one row, so a tap that posted the poll twice would be noticed.
  EXPECT_EQ(pobitest::superuserValue("select count(*) from public.chat_messages where channel_id = $1 and kind = 'poll' "
                                     "and payload->>'question' = 'Who covers Sunday?'",
                                     {t.general.toStdString()}),
            "1");
  pobitest::saveScreenshot(hannah.screen.get(), "chat-live-hannah-poll-390x844-en");
}


// The point of a row where its bubble answers with `part`, in the list's viewport; none when absent.
std::optional<QPoint> partPoint(MessageListView* list, int row, MessageDelegate::Part part) {
  // Scrolls before measuring: the bubble's rectangle is in viewport coordinates and changes with
  // the scroll position.
  const QModelIndex index = list->messageModel()->index(row);
  list->scrollTo(index);
  const QRect bubble = list->messageDelegate()->bubbleRect(index);
  QRect box;
  // Asks the delegate at every second pixel and joins the hits into one box, whose middle is
  // returned. This follows the real hit test, so the layout's sizes need not be repeated here.
  for (int y = bubble.top(); y <= bubble.bottom(); y += 2)
    for (int x = bubble.left(); x <= bubble.right(); x += 2)
      if (list->messageDelegate()->hitAt(index, {x, y}).part == part) box |= QRect(x, y, 1, 1);
  // No hit leaves the box empty, for instance when the bubble does not have that part.
  if (!box.isValid()) return std::nullopt;
  return box.center();
}

TEST(ConversationLive, HannahsPhotoOpensInMaxsViewerAndHerVoiceNotePlaysForHim) {
  Talk t;
  // Shared between the test and Max's engine, so the test can read the calls made and send
  // positions back.
  auto speaker = std::make_shared<pobitest::FakeAudioPlayer>();
  Device max(t.org, t.max, t.general, speaker);
  Device hannah(t.org, t.hannah, t.general);
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return max.screen->seeded() && hannah.screen->seeded(); }));

  QImage image(120, 90, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  ASSERT_TRUE(hannah.screen->sendMedia(PickedPhoto{.name = "stairs.jpg", .bytes = jpeg, .mimeType = QString("image/jpeg")}));
  // 17 bytes repeated 40 times, 680 in all. They are not audio, which is enough because the fake
  // player decodes nothing.
  const QByteArray voice = QByteArray("voice-note-bytes-").repeated(40);
  ASSERT_TRUE(hannah.screen->post({}, MessageKind::voice, {{"duration_ms", 4000}}, voice, QString("voice_1.m4a"),
                                  QString("audio/mp4")));
  // Counts only rows with a stored file, as both the viewer and the player have to fetch one.
  auto rowOfKind = [&](MessageKind kind) {
    for (int i = 0; i < max.rows().rowCount(); ++i)
      if (max.rows().row(i).message.kind == kind && max.rows().row(i).message.attachmentPath) return i;
    return -1;
  };
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return rowOfKind(MessageKind::media) >= 0 && rowOfKind(MessageKind::voice) >= 0; },
                          30'000))
      << "both land on Max's side with their files";

  // The photo opens in the viewer, which shows the stored picture.
  MessageListView* list = max.screen->list();
  const std::optional<QPoint> photo = partPoint(list, rowOfKind(MessageKind::media), MessageDelegate::Part::media);
  ASSERT_TRUE(photo);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *photo);
  MediaGalleryScreen* viewer = nullptr;
  ASSERT_TRUE(Talk::until({&max}, [&] {
    // The viewer may open in a window of its own, so all top-level widgets are searched until one
    // turns up.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (!viewer) viewer = top->findChild<MediaGalleryScreen*>();
    return viewer != nullptr;
  }, 10'000)) << "the photo viewer opens";
  EXPECT_EQ(viewer->count(), 1);
  // The photo is filled with (40, 120, 200). Blue above 150 and red below 100 leave room for JPEG
  // losses, while a black backdrop fails on blue and a white one on red.
  ASSERT_TRUE(Talk::until({&max}, [&] {
    const QImage shot = viewer->grab().toImage();
    const QColor c = shot.pixelColor(shot.rect().center());
    return c.blue() > 150 && c.red() < 100;
  }, 15'000)) << "with Hannah's picture in it";
  // Saved twice from the viewer: the busy disc hands the focus on, and Escape, typed wherever the
  // focus went, still closes the viewer and only it.
  QPointer<MediaGalleryScreen> open(viewer);
  ViewerDisc* save = viewer->shell()->actionButton();
  for (int i = 0; i < 2; ++i) {
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    // The second click must wait for the first save to end, otherwise it would meet a disc that is
    // still busy.
    ASSERT_TRUE(Talk::until({&max}, [&] { return !open->saving(); }, 15'000));
  }
  // Max's window's own focus: Hannah's window stands beside it.
  QWidget* focus = max.nav->focusWidget();
  // Goes to the widget that holds the focus, or to the navigator when none does.
  QTest::keyClick(focus ? focus : max.nav.get(), Qt::Key_Escape);
  // Passes when the viewer is deleted or just hidden.
  EXPECT_TRUE(Talk::until({&max}, [&] { return !open || !open->isVisible(); }, 10'000))
      << "Escape closes the viewer (the key went to "
      << (focus ? focus->metaObject()->className() : "nothing") << ")";
  // The condition is never true: this keeps the events running for 600 ms, so an Escape that also
  // closed the conversation would show by then.
  Talk::until({&max}, [&] { return false; }, 600);
  EXPECT_TRUE(max.screen->isVisible()) << "the conversation behind it stays";

  // The voice note is fetched from its link and played; a second tap pauses it.
  const int note = rowOfKind(MessageKind::voice);
  const std::optional<QPoint> play = partPoint(list, note, MessageDelegate::Part::voicePlay);
  ASSERT_TRUE(play);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *play);
  // The note is downloaded before it plays, hence the wait.
  ASSERT_TRUE(Talk::until({&max}, [&] { return max.c->read(playbackProvider).playing; }, 15'000));
  ASSERT_FALSE(speaker->calls.isEmpty());
  // The fake player logs a call as "play", the path and the type, separated by spaces.
  const QString played = speaker->calls.last();
  ASSERT_TRUE(played.startsWith("play ") && played.endsWith(" audio/mp4")) << played.toStdString();
  // Cuts off "play " (5 characters) and " audio/mp4" (10). From "play /tmp/a.m4a audio/mp4", 25
  // characters long, it takes the 10 from position 5: "/tmp/a.m4a".
  QFile local(played.mid(5, played.size() - 5 - 10));
  ASSERT_TRUE(local.open(QIODevice::ReadOnly)) << local.fileName().toStdString();
  EXPECT_EQ(local.readAll(), voice) << "the note's own bytes, fetched from the backend";
  // Plays the part of the device reporting 2000 ms; the bubble's state must follow under the same
  // message id.
  speaker->emitPosition(2000);
  EXPECT_EQ(max.screen->bubbleMedia()->voice(list->messageModel()->row(note).message.id).positionMs, 2000);
  // The point is worked out again, because the bubble may have been laid out differently since it
  // began to play.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *partPoint(list, note, MessageDelegate::Part::voicePlay));
  EXPECT_FALSE(max.c->read(playbackProvider).playing);
  EXPECT_EQ(speaker->calls.last(), "pause");
}

TEST(ConversationLive, MaxTakesHisVoteBackClosesHannahsPollAndSeesWhoReacted) {
  Talk t;
  Device max(t.org, t.max, t.general);
  Device hannah(t.org, t.hannah, t.general);
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return max.screen->seeded() && hannah.screen->seeded(); }));
  ASSERT_TRUE(hannah.screen->post({}, MessageKind::poll,
                                  {{"question", "Who takes the late round?"},
                                   {"options", QJsonArray{QJsonObject{{"id", "o1"}, {"text", "Max"}},
                                                          QJsonObject{{"id", "o2"}, {"text", "Harry"}}}}}));
  // Returns a copy of the row, so callers can hold it while the model changes, and nothing as long
  // as no stored poll is there.
  auto pollRow = [](Device& d) -> std::optional<MessageRow> {
    for (int i = 0; i < d.rows().rowCount(); ++i)
      if (d.rows().row(i).message.kind == MessageKind::poll && !d.rows().row(i).isLocal) return d.rows().row(i);
    return std::nullopt;
  };
  // Counts Max's votes in this channel only; asked anew on each round of the waits below.
  const auto votes = [&] {
    return q(pobitest::superuserValue("select count(*) from public.chat_poll_votes where channel_id = $1 and user_id = $2",
                                      {t.general.toStdString(), t.max.id}));
  };
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return pollRow(max).has_value(); }));
  // A reference into Max's delegate, so it holds only as long as his screen does.
  const MessageListHooks& hooks = max.screen->list()->messageDelegate()->hooks();

  // His vote, then the same option again: the vote is gone for Hannah too.
  hooks.onVote(*pollRow(max), "o1");
  // Waits for his own row as well as the database, so the next tap starts from a row that already
  // shows his vote.
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return votes() == "1" && pollRow(max)->poll[0].mine; }));
  hooks.onVote(*pollRow(max), "o1");
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return votes() == "0"; }));
  // Losing the vote in the database is not enough: Hannah's count has to drop live too. The
  // message prints both sides' counts when it does not.
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return pollRow(hannah) && pollRow(hannah)->poll[0].votes == 0; }))
      << (pollRow(hannah) ? pollRow(hannah)->poll[0].votes : -1) << " " << hannah.screen->conversation().votes.size()
      << " max sees " << pollRow(max)->poll[0].votes;

  // As the office he closes her poll in the team chat; she sees it closed.
  ASSERT_TRUE(pollRow(max)->canClosePoll);
  hooks.onClosePoll(*pollRow(max));
  // Closing asks for confirmation first; without this tap the poll would stay open.
  ASSERT_TRUE(tapKey("sheet-confirm-yes"));
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return pollRow(hannah) && pollRow(hannah)->pollClosed; }));
  // Hannah wrote the poll, so the stored id proves that it was Max who closed it.
  EXPECT_EQ(q(pobitest::superuserValue("select closed_by from public.chat_messages where kind = 'poll' and channel_id = $1",
                                       {t.general.toStdString()})),
            q(t.max.id));

  // Hannah reacts to his note; he opens who reacted.
  type(max, "Late round is covered");
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] { return hannah.rowWith("Late round is covered") >= 0; }));
  {
    const ChatMessage note = hannah.rows().row(hannah.rowWith("Late round is covered")).message;
    [[maybe_unused]] auto reacting = hannah.screen->react(note, QStringLiteral("❤️"));
  }
  ASSERT_TRUE(Talk::until({&max, &hannah}, [&] {
    const int r = max.rowWith("Late round is covered");
    return r >= 0 && max.rows().row(r).reactions.size() == 1;
  }));
  // Opens the list of who reacted from the row's current state, which the wait above has just
  // confirmed.
  hooks.onReactions(max.rows().row(max.rowWith("Late round is covered")));
  QWidget* sheet = nullptr;
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    sheet = max.nav->findChild<QWidget*>("chat-reactors-sheet");
    return sheet && sheet->isVisible();
  }, 5000));
  QTest::qWait(400);  // the sheet's way in, for the shot
  EXPECT_TRUE(sheet->findChild<QWidget*>("chat-reactor-" + q(t.hannah.id)));
  // Removing is offered for one's own reaction, and the only one here is Hannah's.
  EXPECT_FALSE(sheet->findChild<QWidget*>("chat-reactor-remove")) << "he did not react";
  // Takes the navigator and not the screen, as the sheet lies over the screen.
  pobitest::saveScreenshot(max.nav.get(), "chat-reactors-390x844-en");
}

TEST(ConversationLive, HannahTakenOutOfAGroupLosesItsConversationWhenSheWritesThere) {
  Talk t;
  // The id is made up front, so the same value serves to create the group, open it and query it.
  const std::string crew = pobitest::superuserValue("select gen_random_uuid()");
  // Max creates the group through the backend's own function, so Hannah becomes a member in the
  // usual way.
  ASSERT_EQ(t.max.client().rpc("create_channel_v1", {{"p_id", crew}, {"p_name", "Crew"}, {"p_members", {t.hannah.id}}}).status, 200);
  Device hannah(t.org, t.hannah, q(crew));
  ASSERT_TRUE(Talk::until({&hannah}, [&] { return hannah.screen->seeded(); }));
  // Waits until her list of chats contains the group, so that losing it later is a change from a
  // known state.
  ASSERT_TRUE(Talk::until({&hannah}, [&] {
    const auto& list = hannah.c->read(channelSummariesProvider);
    return list.hasValue() && std::any_of(list.value().begin(), list.value().end(),
                                          [&](const ChannelSummary& s) { return s.channelId == q(crew); });
  }));
  // Removed behind the app's back, directly in the database, so her open screen still offers the
  // composer when she writes.
  pobitest::asSuperuser("delete from public.chat_members where channel_id = $1 and user_id = $2", {crew, t.hannah.id});
  type(hannah, "Anyone on the late round?");
  // Gives an empty text when no toast is up or it has no title, so the wait can compare without
  // checking for null.
  auto toast = [&] {
    ToastBar* bar = ToastHost::of(hannah.screen.get())->current();
    auto* title = bar ? bar->findChild<StyledText*>(QStringLiteral("toast-title")) : nullptr;
    return title ? title->text() : QString();
  };
  const AppLocalizations& texts = *AppLocalizations::current();
  // Compared with the localised text and not a fixed string, so a change of wording does not break
  // the test.
  ASSERT_TRUE(Talk::until({&hannah}, [&] { return toast() == texts.chatNoLongerAvailable(); })) << toast().toStdString();
  // Her message must be missing from the database too, not just be answered with a toast.
  EXPECT_EQ(q(pobitest::superuserValue("select count(*) from public.chat_messages where channel_id = $1", {crew})), "0");
}

}  // namespace conversation_live_test
}  // namespace app
