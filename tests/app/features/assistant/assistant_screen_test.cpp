// The assistant's screen against a gateway of its own whose model is a scripted fake on the loopback:
// an answer drawn piece by piece, a cut stream and a silent one ending in the failed row, and the
// consent asked once per organisation. With screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/assistant/data/assistant_providers.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/motion/swipe_to_remove.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/assistant/ui/ai_consent.h"
#include "app/features/assistant/ui/assistant_screen.h"
#include "app/features/assistant/ui/message_bubble.h"
#include "app/features/assistant/ui/memory_screen.h"
#include "app/features/assistant/ui/reminders_sheet.h"
#include "app/core/ui/forms/glass_choice_row.h"
#include "app/core/ui/forms/glass_rows.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/backend/assistant/fake_model.h"
#include "tests/backend/support/in_process_gateway.h"
#include "tests/support/event_wait.h"
#include "tests/support/member_client.h"
#include "tests/support/screenshots.h"
#include "tests/support/surface_wait.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace assistant_screen {

using fakemodel::FakeModel;
using fakemodel::json;
using fakemodel::Reply;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The shown view under `key`: a sheet that is closing may still hold one of the same name.
QWidget* shownChild(QWidget* root, const QString& key) {
  QWidget* found = nullptr;
  // Hidden matches are passed over and the last visible one wins. The result is null when none is
  // visible, so callers can poll with it.
  for (QWidget* w : root->findChildren<QWidget*>(key))
    if (w->isVisible()) found = w;
  return found;
}

// An answer whose pieces come `pauseMs` apart.
Reply slowReply(const std::vector<std::pair<int, std::string>>& pieces) {
  // The head goes out at once, then each piece after its own pause. For {{400, "Three "}, {400,
  // "flats "}} the first text comes after about 400 ms and the second about 400 ms later.
  Reply r{{{0, fakemodel::kHead}}};
  for (const auto& [pause, text] : pieces) r.pieces.push_back({pause, fakemodel::chunk({{"content", text}})});
  // The stop chunk and the [DONE] line mark a finished answer. A reply without them, such as `cut`
  // below, counts as broken off.
  r.pieces.push_back({0, fakemodel::chunk(json::object(), "stop") + "data: [DONE]\n\n"});
  return r;
}

// Stores the acceptance directly, for tests that are not about consent, so that sending does not
// stop at the consent sheet. The version comes from the app's constant, so raising it there does
// not break these tests.
void agree(const pobitest::TestOrg& org, const pobitest::TestMember& m) {
  pobitest::asSuperuser(
      "insert into public.policy_acceptances (org_id, user_id, doc, version) values ($1, $2, 'ai_assistant', $3)",
      {org.id, m.id, app::kAiConsentVersion});
}

// The fake model and the gateway serve the whole suite, while the organisation, client,
// preferences and container are made anew for each test, so that chats and consents do not carry
// over. A test scripts the model's replies before it asks.
class AssistantScreenTest : public ::testing::Test {
 protected:
  // The model comes first because its address goes into the environment. The gateway runs in this
  // same process and therefore sees these variables, also when a test changes them later.
  static void SetUpTestSuite() {
    model_ = new FakeModel();
    setenv("POBI_AI_URL", model_->url().c_str(), 1);
    setenv("POBI_AI_KEY", "sk-test", 1);
    setenv("POBI_AI_MODEL", "test-model", 1);
    setenv("POBI_AI_IDLE_SECONDS", "10", 1);
    gateway_ = new pobitest::InProcessGateway();
  }
  static void TearDownTestSuite() {
    // The gateway goes first, since it is the one that talks to the model.
    delete gateway_;
    delete model_;
  }
  void SetUp() override {
    // The limits are static and outlive a screen. A test below shortens the second one, so it is
    // put back before each test.
    app::AssistantScreen::setTimeLimits(20'000, 90'000);
    org_ = pobitest::makeOrg({"manager"});
    // The client has to be there before the container, because containerFor takes the pointer from
    // client_ at the moment it is called.
    client_ = clientFor(org_.byRole("manager"));
    container_ = containerFor(org_, org_.byRole("manager"));
  }
  // Signs the member in over the gateway and returns when that is done. The session stays in
  // memory, so two clients do not share one.
  std::unique_ptr<pobi::BackendClient> clientFor(const pobitest::TestMember& m) {
    pobi::AuthOptions options;
    options.sessionStore = std::make_shared<pobi::MemorySessionStore>();
    auto client = std::make_unique<pobi::BackendClient>(q(gateway_->url()), q(pobitest::backendEnv().anonKey), nullptr,
                                                        options);
    pobitest::run(client->auth().signInWithPassword({.email = q(m.email), .password = q(m.password)}));
    return client;
  }
  // Each call is a device of its own, with an empty preferences store.
  std::unique_ptr<pobi::ProviderContainer> containerFor(const pobitest::TestOrg& org, const pobitest::TestMember& m) {
    // The folder and its store are kept until the test ends, so earlier containers stay usable
    // when another is made. prefs_ moves on to the newest store, and checks through prefs_ always
    // mean the device made last.
    dirs_.push_back(std::make_unique<QTemporaryDir>());
    allPrefs_.push_back(std::make_unique<pobi::Prefs>(dirs_.back()->path()));
    prefs_ = allPrefs_.back().get();
    // The profile shown to the screen is a manager called Max Field whichever member is passed;
    // only the id and the organisation follow the arguments. What the server allows is decided by
    // the session in client_.
    const app::Profile me = app::Profile::fromJson(
        {{"id", q(m.id)}, {"org_id", q(org.id)}, {"role", "manager"}, {"full_name", "Max Field"}});
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(me)),
                      app::supabaseClientProvider.overrideWithValue(client_.get()),
                      app::sharedPreferencesProvider.overrideWithValue(prefs_),
                      app::myMembershipsProvider.overrideWithValue(
                          QList<app::OrgMembership>{{q(org.id), QStringLiteral("Harbour Lets"), QStringLiteral("manager")}})}});
  }
  // The screen as the base page of a window, so that its sheets have a navigator.
  struct Window {
    // Owns the other two through Qt's parents: the navigator is a child of the window and the
    // screen is the navigator's base page. The plain pointers are valid as long as this struct
    // lives.
    QWidget window;
    pobi::Navigator* nav = nullptr;
    app::AssistantScreen* screen = nullptr;
  };
  // Builds the screen on the container in use at this moment, so a test that replaces container_
  // must do so before opening. The default size is that of a phone.
  std::unique_ptr<Window> open(int w = 390, int h = 844) {
    auto win = std::make_unique<Window>();
    win->screen = new app::AssistantScreen(*container_);
    win->nav = new pobi::Navigator(win->screen, &win->window);
    auto* l = new QVBoxLayout(&win->window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(win->nav);
    win->window.resize(w, h);
    win->window.show();
    QCoreApplication::processEvents();
    return win;
  }
  // Replaces the text in the input as a whole. A failed ASSERT in these helpers leaves only the
  // helper, and the test itself goes on.
  static void type(app::AssistantScreen* screen, const QString& text) {
    auto* input = screen->findChild<QPlainTextEdit*>(QStringLiteral("assistant-input"));
    ASSERT_NE(input, nullptr);
    input->setPlainText(text);
  }
  // Finds the press area that itself carries `key` and activates it directly, so neither layout
  // nor motion has to settle first. A key that sits on an outer widget is not found this way.
  static void tapKey(QWidget* in, const QString& key) {
    auto* p = in->findChild<app::PressFeedback*>(key);
    ASSERT_NE(p, nullptr) << key.toStdString();
    p->activate();
  }
  // "Not streaming" alone is also true before anything was sent, so a message is required too.
  // After a first answer both already hold, which is why callers add the number of messages they
  // expect.
  static bool done(app::AssistantScreen* s) { return !s->streaming() && !s->messages().isEmpty(); }
  // A toast that has shown and gone, over a page or over a sheet.
  static bool toastCameAndWent() {
    // Right after a save the toast is not up yet, and "none visible" would be true too early. The
    // wait therefore ends only when one has been seen and is gone again.
    bool seen = false;
    return pobitest::waitUntil(
        [&] {
          bool shown = app::AppFeedback::showing().value() || app::AppFeedback::overSheetToast();
          for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* bar : top->findChildren<QWidget*>(QStringLiteral("toast-bar"))) shown = shown || bar->isVisible();
          seen = seen || shown;
          return seen && !shown;
        },
        15000);
  }

  static FakeModel* model_;
  static pobitest::InProcessGateway* gateway_;
  // The order of these members matters when the test ends: they are destroyed from the bottom up,
  // so the container goes before the client and the stores it uses, and the stores before their
  // folders.
  std::vector<std::unique_ptr<QTemporaryDir>> dirs_;
  std::vector<std::unique_ptr<pobi::Prefs>> allPrefs_;
  pobi::Prefs* prefs_ = nullptr;
  pobitest::TestOrg org_;
  std::unique_ptr<pobi::BackendClient> client_;
  std::unique_ptr<pobi::ProviderContainer> container_;
};
FakeModel* AssistantScreenTest::model_ = nullptr;
pobitest::InProcessGateway* AssistantScreenTest::gateway_ = nullptr;

TEST_F(AssistantScreenTest, AnAnswerIsDrawnPieceByPieceAndTheNextQuestionContinuesItsConversation) {
  agree(org_, org_.byRole("manager"));
  // The second reply is queued for the second question. The pause of 1100 ms lies above the 700 ms
  // at which the screen says it is finishing, and the pauses of 400 ms lie below it.
  model_->script({slowReply({{400, "Three "}, {400, "flats "}, {1100, "today."}}),
                  slowReply({{0, "Still three."}})});
  auto win = open();
  app::AssistantScreen* s = win->screen;
  type(s, QStringLiteral("  How many flats today?  "));
  tapKey(s, QStringLiteral("assistant-send"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return s->streaming(); }, 5000));
  // The question was typed with spaces around it and is shown without them.
  EXPECT_EQ(s->messages().first().content, QStringLiteral("How many flats today?"));
  EXPECT_TRUE(s->findChild<QPlainTextEdit*>(QStringLiteral("assistant-input"))->toPlainText().isEmpty());
  // The first piece takes 400 ms to come, so at this point nothing has been written and the screen
  // still reports a lookup.
  EXPECT_EQ(s->working(), app::AssistantScreen::Working::lookup);

  // Each piece shows as it comes; a pause of more than 700 ms says it is finishing.
  QStringList seen;
  bool finishing = false;
  ASSERT_TRUE(pobitest::waitUntil(
      [&] {
        const QString now = s->messages().last().content;
        // Only a changed text is added, so `seen` ends up as the steps of the answer in order,
        // however often the wait polls.
        if (seen.isEmpty() || seen.last() != now) seen << now;
        finishing = finishing || s->working() == app::AssistantScreen::Working::finishing;
        return !s->streaming();
      },
      15000));
  // Checked with contains and not as a whole list, because polling may also record what stood
  // there before the first piece.
  EXPECT_TRUE(seen.contains(QStringLiteral("Three "))) << seen.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("Three flats "))) << seen.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(finishing);
  EXPECT_FALSE(s->failedCode());
  const app::AssistantMessage answer = s->messages().last();
  EXPECT_EQ(answer.content, QStringLiteral("Three flats today."));
  EXPECT_FALSE(answer.id.startsWith(QStringLiteral("pending-"))) << "the server's id replaces the pending one";
  // The bubble is found under the server's id as well, so the drawn row has been renamed and not
  // just the message behind it.
  EXPECT_NE(s->findChild<app::MessageBubble*>(QStringLiteral("assistant-msg-") + answer.id), nullptr);
  ASSERT_TRUE(s->conversationId());

  // A second send while one streams is ignored; the next question carries the conversation.
  type(s, QStringLiteral("And now?"));
  tapKey(s, QStringLiteral("assistant-send"));
  (void)s->send(QStringLiteral("Ignored while streaming"));
  // Four messages are two questions with their answers. Had the extra send been accepted, there
  // would be more messages, and the model would count a third request.
  ASSERT_TRUE(pobitest::waitUntil([&] { return done(s) && s->messages().size() == 4; }, 15000));
  EXPECT_EQ(s->messages().last().content, QStringLiteral("Still three."));
  EXPECT_EQ(model_->requests().size(), 2u);
  // One distinct conversation over all stored messages shows that the second question was filed
  // with the first and did not start a chat of its own.
  EXPECT_EQ(pobitest::superuserValue("select count(distinct conversation_id)::text from public.assistant_messages "
                                     "where org_id = $1",
                                     {org_.id}),
            "1");

  // Opened again without arguments, the recent chat comes back; a new conversation starts empty.
  auto again = open();
  // A second window on the same container loads the chat by itself; the test sends nothing there.
  ASSERT_TRUE(pobitest::waitUntil([&] { return again->screen->messages().size() == 4; }, 10000));
  EXPECT_EQ(again->screen->conversationId(), s->conversationId());
  tapKey(again->screen, QStringLiteral("assistant-new"));
  EXPECT_TRUE(again->screen->messages().isEmpty());
  // The id is dropped as well as the messages; otherwise the next question would still be added to
  // the old chat.
  EXPECT_FALSE(again->screen->conversationId());
  // The list of recent chats is loaded only after the new conversation starts, so its entry has to
  // be waited for before it is pressed.
  ASSERT_TRUE(pobitest::waitUntil(
      [&] { return again->screen->findChild<QWidget*>(QStringLiteral("assistant-recent-") + *s->conversationId()); },
      10000));
  tapKey(again->screen, QStringLiteral("assistant-recent-") + *s->conversationId());
  ASSERT_TRUE(pobitest::waitUntil([&] { return again->screen->messages().size() == 4; }, 10000));
}

TEST_F(AssistantScreenTest, ACutOrSilentAnswerShowsTheFailedRowAndTryAgainAsksOnceMore) {
  agree(org_, org_.byRole("manager"));
  struct Case {
    const char* what;
    Reply reply;
    int betweenMs;
  };
  // The reply ends after its first piece, without the stop chunk or the [DONE] line.
  Reply cut{{{0, fakemodel::kHead}, {50, fakemodel::chunk({{"content", "Hal"}})}}};  // closed mid-answer
  // The cut answer fails because its stream ends, so it runs with the long limit. The silent one
  // pauses for 3000 ms against a limit of 800 ms and fails while its stream is still open.
  const std::vector<Case> cases = {
      {"cut", cut, 90'000},
      {"silent", slowReply({{50, "Hal"}, {3000, "f"}}), 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::AssistantScreen::setTimeLimits(20'000, c.betweenMs);
    // The addresses are compared to pick out the first case, which can use what SetUp made.
    if (&c != &cases.front()) {
      // A member of their own: the last case's chat would come back on opening, sooner or later.
      org_ = pobitest::makeOrg({"manager"});
      agree(org_, org_.byRole("manager"));
      // The swap leaves the old client in `earlier` until the block ends. The old container, which
      // still points to it, is replaced on the next line and so goes before its client does.
      std::unique_ptr<pobi::BackendClient> earlier = clientFor(org_.byRole("manager"));
      std::swap(client_, earlier);
      container_ = containerFor(org_, org_.byRole("manager"));
    }
    // The first reply fails as the case demands, and the second is there for the retry.
    model_->script({c.reply, slowReply({{0, "All four are done."}})});
    auto win = open();
    app::AssistantScreen* s = win->screen;
    type(s, QStringLiteral("Which flats are left?"));
    tapKey(s, QStringLiteral("assistant-send"));
    ASSERT_TRUE(pobitest::waitUntil([&] { return s->failedCode().has_value(); }, 8000));
    // Both ways of failing end in the same code, so the row under the question is the same for
    // either.
    EXPECT_EQ(*s->failedCode(), QStringLiteral("host"));
    ASSERT_EQ(s->messages().size(), 1) << "the question stays, the half answer goes";
    EXPECT_EQ(s->messages()[0].content, QStringLiteral("Which flats are left?"));
    EXPECT_FALSE(s->streaming());
    ASSERT_NE(s->findChild<QWidget*>(QStringLiteral("assistant-failed")), nullptr);

    // Put back before the retry, so that the second answer is not measured against the 800 ms of
    // the silent case.
    app::AssistantScreen::setTimeLimits(20'000, 90'000);
    tapKey(s, QStringLiteral("assistant-try-again"));
    // The failed question stays where it was and the retry adds it again with its answer:
    // question, question, answer.
    ASSERT_TRUE(pobitest::waitUntil([&] { return done(s) && s->messages().size() == 3; }, 15000));
    EXPECT_FALSE(s->failedCode());
    EXPECT_EQ(s->messages()[1].content, QStringLiteral("Which flats are left?"));
    EXPECT_EQ(s->messages()[2].content, QStringLiteral("All four are done."));
    // The silent answer's model is still writing; its late pieces change nothing.
    QTest::qWait(c.betweenMs < 1000 ? 2500 : 0);
    // In the silent case "f" is due 3000 ms after "Hal". The failure comes about 800 ms in and the
    // wait adds 2500 ms, which goes past that point, so a late piece that became a message would
    // show here.
    EXPECT_EQ(s->messages().size(), 3);
  }
}

TEST_F(AssistantScreenTest, WithoutAModelTheScreenSaysTheAssistantIsNotSetUpAndOffersNoRetry) {
  agree(org_, org_.byRole("manager"));
  const std::string url = model_->url();
  // Remembered so that the last check compares with this count, whatever the shared model was
  // asked before.
  const size_t asked = model_->requests().size();
  unsetenv("POBI_AI_URL");
  auto win = open();
  app::AssistantScreen* s = win->screen;
  type(s, QStringLiteral("Which flats are left?"));
  tapKey(s, QStringLiteral("assistant-send"));
  // Kept in a variable and asserted only after the address is back in the environment. An ASSERT
  // here would leave the function early, and the tests that follow would have no model.
  const bool failed = pobitest::waitUntil([&] { return s->failedCode().has_value(); }, 8000);
  setenv("POBI_AI_URL", url.c_str(), 1);
  ASSERT_TRUE(failed);
  EXPECT_EQ(*s->failedCode(), QStringLiteral("not_configured"));
  QWidget* row = s->findChild<QWidget*>(QStringLiteral("assistant-failed"));
  ASSERT_NE(row, nullptr);
  // The text is compared with the app's own translation for this screen, so the check holds in
  // whatever language it runs.
  bool said = false;
  for (const app::StyledText* t : row->findChildren<app::StyledText*>())
    said = said || t->text() == app::AppLocalizations::of(s).assistantNotSetUp();
  EXPECT_TRUE(said);
  EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("assistant-try-again")), nullptr) << "asking again changes nothing";
  EXPECT_EQ(model_->requests().size(), asked);
  // The home promises no briefing from now on, also after a restart, until an answer comes again.
  EXPECT_FALSE(container_->read(app::assistantSetUpProvider));
  {
    // This container shares nothing with the first but the preferences, so the false it reads must
    // have been stored there.
    pobi::ProviderContainer restarted(pobi::ProviderContainer::Options{
        .overrides = {app::sharedPreferencesProvider.overrideWithValue(prefs_)}});
    EXPECT_FALSE(restarted.read(app::assistantSetUpProvider));
  }
  model_->script({slowReply({{0, "Back again."}})});
  type(s, QStringLiteral("And now?"));
  tapKey(s, QStringLiteral("assistant-send"));
  // A successful answer is what turns the setting back on; nothing else in the test touches it.
  EXPECT_TRUE(pobitest::waitUntil([&] { return container_->read(app::assistantSetUpProvider); }, 8000));
}

TEST_F(AssistantScreenTest, ConsentIsAskedOncePerOrganisationAndADeclineSendsNothing) {
  // One reply is enough, since the first attempt ends at the consent sheet and must not reach the
  // model.
  model_->script({slowReply({{0, "Hello."}})});
  auto win = open();
  app::AssistantScreen* s = win->screen;
  // Presses a button of the consent sheet. It waits for the button to exist and then for its
  // surface to finish coming in, takes the inner press area of a glass button, and falls back to a
  // real click for any other widget.
  const auto yesOrNo = [&](const char* key) {
    QWidget* button = nullptr;
    EXPECT_TRUE(pobitest::waitUntil(
        [&] { return (button = win->window.findChild<QWidget*>(QString::fromLatin1(key))) != nullptr; }, 5000));
    // The EXPECT above does not stop the lambda, so a missing button has to be caught before it is
    // used.
    if (!button) return;
    EXPECT_TRUE(pobitest::waitForSurfaceIn(button)) << key;
    if (auto* glass = qobject_cast<app::GlassSheetButton*>(button)) button = glass->press();
    if (auto* press = qobject_cast<app::PressFeedback*>(button))
      press->activate();
    else
      QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  };

  type(s, QStringLiteral("Who is on today?"));
  tapKey(s, QStringLiteral("assistant-send"));
  yesOrNo("sheet-confirm-cancel");
  // The sheet is gone before the next send.
  ASSERT_TRUE(pobitest::waitUntil(
      [&] { return win->window.findChildren<QWidget*>(QStringLiteral("sheet-confirm-cancel")).isEmpty(); }, 5000));
  EXPECT_TRUE(s->messages().isEmpty());
  // The model was not asked, so the decline was taken before anything was sent on.
  EXPECT_TRUE(model_->requests().empty());
  EXPECT_EQ(s->findChild<QPlainTextEdit*>(QStringLiteral("assistant-input"))->toPlainText(),
            QStringLiteral("Who is on today?")) << "the typed text stays";

  // Sent again without typing: the question is still in the input from the declined attempt.
  tapKey(s, QStringLiteral("assistant-send"));
  yesOrNo("sheet-confirm-yes");
  ASSERT_TRUE(pobitest::waitUntil([&] { return done(s) && s->messages().size() == 2; }, 15000));
  const auto& max = org_.byRole("manager");
  // One row at the current version is stored on the server, where another device can find it.
  EXPECT_EQ(pobitest::superuserValue("select count(*)::text from public.policy_acceptances where org_id = $1 and "
                                     "user_id = $2 and doc = 'ai_assistant' and version = $3",
                                     {org_.id, max.id, app::kAiConsentVersion}),
            "1");
  // The answer is also kept on this device, under a key made of both the organisation and the
  // member, which is why another organisation starts without one.
  EXPECT_EQ(prefs_->getBool(app::aiConsentPrefKey(q(org_.id), q(max.id))), std::optional<bool>(true));

  // Asked no more: the next question goes straight out.
  model_->script({slowReply({{0, "Still hello."}})});
  type(s, QStringLiteral("And tomorrow?"));
  tapKey(s, QStringLiteral("assistant-send"));
  // A sheet asked again would hold the send: the answer arriving is the proof.
  ASSERT_TRUE(pobitest::waitUntil([&] { return done(s) && s->messages().size() == 4; }, 15000));

  // Another organisation of the same member asks again; a new device with the row does not.
  auto other = pobitest::makeOrg({"admin"});
  // From here on prefs_ means this new, empty store and no longer that of the first device.
  auto elsewhere = containerFor(other, max);
  {
    // The subscription keeps the provider alive while its future is awaited.
    pobi::Subscription hold = elsewhere->listen(app::aiConsentProvider, [] {});
    EXPECT_FALSE(pobitest::run(elsewhere->future(app::aiConsentProvider)));
  }
  auto newDevice = containerFor(org_, max);
  // Shows that the new device starts without a stored answer, so the true below has to come from
  // the server's row.
  EXPECT_FALSE(prefs_->getBool(app::aiConsentPrefKey(q(org_.id), q(max.id))).has_value());
  {
    pobi::Subscription hold = newDevice->listen(app::aiConsentProvider, [] {});
    EXPECT_TRUE(pobitest::run(newDevice->future(app::aiConsentProvider)));
  }
  // Once found on the server, the consent is written to the new device too, so it is there without
  // the server next time.
  EXPECT_EQ(prefs_->getBool(app::aiConsentPrefKey(q(org_.id), q(max.id))), std::optional<bool>(true));
}

TEST_F(AssistantScreenTest, AProposalIsAppliedOnceAndStaysDone) {
  auto team = pobitest::makeOrg({"manager", "worker"});
  // Replaces what SetUp made, because the round needs a worker. The client is renewed before the
  // container, which takes its pointer.
  org_ = team;
  client_ = clientFor(team.byRole("manager"));
  container_ = containerFor(team, team.byRole("manager"));
  agree(team, team.byRole("manager"));
  // Inserts a row under an id of its own and returns that id. The id is put in front as $1, so the
  // arguments a caller passes start at $2.
  auto made = [](const std::string& sql, std::vector<std::string> args) {
    const std::string id = pobitest::superuserValue("select gen_random_uuid()::text");
    args.insert(args.begin(), id);
    pobitest::asSuperuser(sql, args);
    return id;
  };
  const std::string round = made(
      "insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, '2030-03-04', $3)",
      {team.id, team.byRole("worker").id});
  std::vector<std::string> stops;
  for (const char* name : {"Rose 1", "Rose 2"}) {
    const std::string flat = made("insert into public.flats (id, org_id, name) values ($1, $2, $3)", {team.id, name});
    // The number of stops so far is the sort order: Rose 1 gets 0 and Rose 2 gets 1.
    stops.push_back(made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id, sort_order) "
                         "values ($1, $2, $3, $4, $5::int)",
                         {team.id, round, flat, std::to_string(stops.size())}));
  }
  // One question takes two turns of the model. The first reply calls the tool with the two stops
  // swapped, and the second gives the text shown with the proposal.
  model_->script({Reply{{{0, fakemodel::kHead},
                         {0, fakemodel::toolCall("propose_reorder_round", {{"assignment_id", round}, {"order", {stops[1], stops[0]}}})}}},
                  slowReply({{0, "Rose 2 first, then Rose 1."}})});
  auto win = open(1280, 800);
  app::AssistantScreen* s = win->screen;
  (void)s->send(QStringLiteral("Put Rose 2 first"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return done(s) && s->messages().size() == 2; }, 15000));
  const app::AssistantMessage answer = s->messages().last();
  // The proposal has to hang on the answer itself, since the approval and the applied state below
  // go by that message's id.
  ASSERT_TRUE(answer.proposal);
  // The pictures are taken before Approve, while the card still offers its buttons. Each variant
  // opens the stored conversation by its id, so nothing is asked again.
  pobitest::shootVariants(
      QStringLiteral("assistant-proposal"),
      [&](const pobitest::ShotVariant&) {
        return new app::AssistantScreen(*container_, {.conversationId = *s->conversationId()});
      },
      [](QWidget* w) {
        auto* shown = static_cast<app::AssistantScreen*>(w);
        EXPECT_TRUE(pobitest::waitUntil([&] { return shown->messages().size() == 2; }, 10000));
      });
  const auto sortOf = [&](const std::string& stop) {
    return pobitest::superuserValue("select sort_order::text from public.assignment_flats where id = $1", {stop});
  };
  EXPECT_EQ(sortOf(stops[1]), "1") << "nothing moves before Approve";

  tapKey(s, QStringLiteral("assistant-approve"));
  EXPECT_TRUE(s->appliedIds().contains(answer.id)) << "applied at once";
  // A card that is done may have dropped the button or only hidden it, so both count as not shown.
  const auto approveShown = [](QWidget* in) {
    auto* b = in->findChild<QWidget*>(QStringLiteral("assistant-approve"));
    return b && b->isVisibleTo(in);
  };
  EXPECT_FALSE(approveShown(s)) << "the card shows done while it applies";
  // The screen shows the card as done before the server has answered; this waits for the real
  // change. Rose 2 moves from 1 to 0.
  ASSERT_TRUE(pobitest::waitUntil([&] { return sortOf(stops[1]) == "0"; }, 10000));
  // Leaves time for a late failure to take the applied mark back, which the next check would
  // notice.
  QTest::qWait(300);
  EXPECT_TRUE(s->appliedIds().contains(answer.id));
  EXPECT_NE(s->findChild<QWidget*>(QStringLiteral("assistant-proposal-done")), nullptr);
  // One stored action means that the single press was carried out once.
  EXPECT_EQ(pobitest::superuserValue("select count(*)::text from public.assistant_actions where org_id = $1", {team.id}), "1");

  // Opened again, the stored proposal shows done; cancelling a card hides it on this device only.
  auto again = open();
  ASSERT_TRUE(pobitest::waitUntil([&] { return again->screen->messages().size() == 2; }, 10000));
  // This screen did not press Approve, so the mark must come from what was stored with the
  // conversation.
  EXPECT_TRUE(again->screen->appliedIds().contains(answer.id));
  EXPECT_FALSE(approveShown(again->screen));
}

TEST_F(AssistantScreenTest, FromTheDayReportItAsksForTheDaysSummaryAndShowsItAsACard) {
  agree(org_, org_.byRole("manager"));
  // The replies are used in this order: the first for the ordinary chat, the second for the
  // question the report asks by itself.
  model_->script({slowReply({{0, "Earlier chat."}}),
                  slowReply({{200, "# Tuesday 4 March\n## Done\n- Rose 4\n"}, {200, "## Late\n- Harry, 20 min\n"}})});
  auto chat = open();
  (void)chat->screen->send(QStringLiteral("Hello"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return done(chat->screen) && chat->screen->messages().size() == 2; }, 15000));

  // A recent chat is not resumed: the report starts a conversation of its own.
  app::AssistantScreen report(*container_, {.reportContext = app::ReportContext{QDate(2030, 3, 4)}});
  report.resize(390, 844);
  report.show();
  // Nothing is typed or sent here. Opening the screen with a report context is enough to ask, and
  // the two messages are that question and its answer.
  ASSERT_TRUE(pobitest::waitUntil([&] { return report.messages().size() == 2 && !report.streaming(); }, 15000));
  EXPECT_EQ(report.messages()[0].content, QStringLiteral("Summarise this day."));
  EXPECT_NE(report.conversationId(), chat->screen->conversationId());
  EXPECT_NE(report.findChild<QWidget*>(QStringLiteral("assistant-report-card")), nullptr);
  // The request is searched as text, so the day counts wherever in it the date is placed:
  // QDate(2030, 3, 4) must appear as 2030-03-04.
  const json sent = model_->requests().back();
  EXPECT_NE(sent.dump().find("2030-03-04"), std::string::npos) << "the day goes with the question";
  pobitest::saveScreenshot(&report, QStringLiteral("assistant-report-390x844-en"));
}

TEST_F(AssistantScreenTest, TheHistoryReopensAConversationAndDeletesOneAfterAsking) {
  agree(org_, org_.byRole("manager"));
  model_->script({slowReply({{0, "Three flats."}})});
  auto win = open();
  app::AssistantScreen* s = win->screen;
  (void)s->send(QStringLiteral("How many flats?"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return done(s) && s->messages().size() == 2; }, 15000));
  // Copied before the new conversation starts, because that clears the screen's id.
  const QString id = *s->conversationId();
  tapKey(s, QStringLiteral("assistant-new"));
  ASSERT_TRUE(s->messages().isEmpty());

  // Waits up to five seconds and gives null if nothing came, so each caller has to check the
  // result or pass it on to something that does.
  const auto pressIn = [&](const QString& key) -> app::PressFeedback* {
    app::PressFeedback* p = nullptr;
    pobitest::waitUntil([&] { return (p = win->window.findChild<app::PressFeedback*>(key)) != nullptr; }, 5000);
    return p;
  };
  tapKey(s, QStringLiteral("assistant-history"));
  app::PressFeedback* row = pressIn(QStringLiteral("assistant-history-") + id);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(pobitest::waitForSurfaceIn(row));
  pobitest::saveScreenshot(&win->window, QStringLiteral("assistant-history-390x844-en"));
  row->activate();
  ASSERT_TRUE(pobitest::waitUntil([&] { return s->messages().size() == 2; }, 10000));
  EXPECT_EQ(s->conversationId(), std::optional<QString>(id));

  // A swipe asks first; only a yes deletes.
  const auto sheetGone = [&] {
    // A sheet on its way out still holds rows with the same names. Opening the history before it
    // is gone could find a row in the old sheet.
    return pobitest::waitUntil(
        [&] { return win->window.findChildren<QWidget*>(QStringLiteral("assistant-history-sheet")).isEmpty(); }, 5000);
  };
  const auto swipeAndAnswer = [&](const char* answer) {
    ASSERT_TRUE(sheetGone());
    tapKey(s, QStringLiteral("assistant-history"));
    ASSERT_TRUE(pobitest::waitForSurfaceIn(pressIn(QStringLiteral("assistant-history-") + id)));
    // Looked up again after the motion, in case the list was rebuilt while it came in.
    app::PressFeedback* again = win->window.findChild<app::PressFeedback*>(QStringLiteral("assistant-history-") + id);
    ASSERT_NE(again, nullptr);
    // The row sits directly inside its swipe area, so its parent is the widget that takes the
    // drag.
    auto* swipe = qobject_cast<app::SwipeToRemove*>(again->parentWidget());
    ASSERT_NE(swipe, nullptr);
    // The drag goes through the widget's own handlers, far enough to bring up the question. No
    // mouse events are needed.
    swipe->dragStart();
    swipe->dragUpdate(300);
    swipe->dragEnd(2000);
    QWidget* button = nullptr;
    ASSERT_TRUE(pobitest::waitUntil(
        [&] { return (button = win->window.findChild<QWidget*>(QString::fromLatin1(answer))) != nullptr; }, 5000));
    ASSERT_TRUE(pobitest::waitForSurfaceIn(button));
    if (auto* glass = qobject_cast<app::GlassSheetButton*>(button)) button = glass->press();
    if (auto* p = qobject_cast<app::PressFeedback*>(button)) p->activate();
  };
  // Counts on the server, so a row that only vanished from the list does not pass for a deleted
  // one.
  const auto stored = [&] {
    return pobitest::superuserValue("select count(*)::text from public.assistant_conversations where id = $1",
                                    {id.toStdString()});
  };
  const auto confirmGone = [&] {
    return pobitest::waitUntil(
        [&] { return win->window.findChildren<QWidget*>(QStringLiteral("sheet-confirm-cancel")).isEmpty(); }, 5000);
  };
  // A cancelled swipe must leave the conversation in place. The check waits for the question to
  // close, so a delete set off by the wrong button has had time to start.
  swipeAndAnswer("sheet-confirm-cancel");
  ASSERT_TRUE(confirmGone());
  EXPECT_EQ(stored(), "1");
  // The history sheet may still be open after the cancel, and the next swipe begins by requiring
  // that it is gone, so it is closed here.
  if (auto* sheet = win->window.findChild<QWidget*>(QStringLiteral("assistant-history-sheet"))) {
    if (auto* close = sheet->findChild<app::PressFeedback*>(QStringLiteral("assistant-history-close"))) close->activate();
  }
  swipeAndAnswer("sheet-confirm-yes");
  ASSERT_TRUE(pobitest::waitUntil([&] { return stored() == "0"; }, 10000));
  // The deleted chat was the only one of this member, so the open list has to change to its empty
  // state.
  EXPECT_TRUE(pobitest::waitUntil(
      [&] { return win->window.findChild<QWidget*>(QStringLiteral("assistant-history-none")) != nullptr; }, 5000));
}

TEST_F(AssistantScreenTest, BriefingAndAlertsSaveAtOnceAndTheBriefingNeedsConsent) {
  auto win = open();
  app::AssistantScreen* s = win->screen;
  const auto& max = org_.byRole("manager");
  const auto find = [&](const QString& key) -> QWidget* {
    // The visible widget is wanted and not merely an existing one, since a closing sheet may still
    // hold the same name.
    QWidget* w = nullptr;
    pobitest::waitUntil([&] { return (w = shownChild(&win->window, key)) != nullptr; }, 5000);
    return w;
  };
  // Opens or switches something the way a user would: wait until it is visible, wait for its
  // surface to come in, then press it. A glass button hands over its inner press area first.
  const auto tap = [&](const QString& key) {
    QWidget* w = find(key);
    ASSERT_NE(w, nullptr) << key.toStdString();
    ASSERT_TRUE(pobitest::waitForSurfaceIn(w)) << key.toStdString();
    // Fetched again, as the wait lets events run and the widget may have been replaced meanwhile.
    w = shownChild(&win->window, key);
    if (auto* glass = qobject_cast<app::GlassSheetButton*>(w)) w = glass->press();
    auto* p = qobject_cast<app::PressFeedback*>(w);
    ASSERT_NE(p, nullptr) << key.toStdString();
    p->activate();
  };
  // The settings as one line of text: briefing, alerts, alert time. "none" means that no row was
  // ever written, which differs from a row with everything off.
  const auto row = [&] {
    return pobitest::superuserValue(
        "select coalesce((select briefing_on::text || ' ' || alerts_on::text || ' ' || alert_time::text "
        "from public.assistant_prefs where user_id = $1), 'none')",
        {max.id});
  };
  tap(QStringLiteral("assistant-menu"));
  tap(QStringLiteral("assistant-menu-briefing"));
  ASSERT_TRUE(pobitest::waitForSurfaceIn(find(QStringLiteral("alerts-toggle"))));
  // The open sheet is resized in place, so this also covers a window that changes from a phone's
  // width to a desktop's.
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    win->window.resize(size);
    QTest::qWait(300);
    const QString name = QStringLiteral("assistant-briefing-%1x%2-en").arg(size.width()).arg(size.height());
    // cutsIn runs the drawing it is given and returns what it found as lines of text; the list has
    // to be empty, and its lines are printed if it is not.
    const QStringList cuts = pobitest::cutsIn(&win->window, [&] { pobitest::renderScreenshot(&win->window, name); });
    EXPECT_TRUE(cuts.isEmpty()) << cuts.join(QLatin1Char('\n')).toStdString();
  }
  win->window.resize(390, 844);
  tap(QStringLiteral("alerts-toggle"));
  // One press on the alerts switch is enough to store the row, without a save button. The time was
  // not chosen here, so 14:00 is the default, and the briefing is still off.
  ASSERT_TRUE(pobitest::waitUntil([&] { return row() == "false true 14:00:00"; }, 10000)) << row();

  // The briefing asks for consent first; a no writes nothing.
  tap(QStringLiteral("briefing-toggle"));
  tap(QStringLiteral("sheet-confirm-cancel"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return !shownChild(&win->window, QStringLiteral("sheet-confirm-cancel")); }, 5000));
  // The row is the same as before the press, so the declined briefing was not switched on and the
  // alerts were not touched.
  EXPECT_EQ(row(), "false true 14:00:00");
  (void)s;
}

TEST_F(AssistantScreenTest, TryNextChipsFollowOnlyTheFirstAnswerAndAskTheirText) {
  agree(org_, org_.byRole("manager"));
  // The reply ends in a list of four suggestions on a line of its own, one more than is shown.
  model_->script({slowReply({{0, "Three flats.\n[\"Who is late?\", \"What is left?\", \"Any issues?\", \"More?\"]"}}),
                  slowReply({{0, "Nobody is late."}})});
  auto win = open();
  app::AssistantScreen* s = win->screen;
  (void)s->send(QStringLiteral("How many flats?"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return done(s) && s->messages().size() == 2; }, 15000));
  EXPECT_EQ(s->messages().last().content, QStringLiteral("Three flats.")) << "the bare list leaves the text";
  // The first three suggestions become the chips 0 to 2. The fourth, "More?", is dropped, so there
  // is no chip 3.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(s->findChild<QWidget*>(QStringLiteral("assistant-chip-%1").arg(i)), nullptr) << i;
  EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("assistant-chip-3")), nullptr);
  tapKey(s, QStringLiteral("assistant-chip-0"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return done(s) && s->messages().size() == 4; }, 15000));
  // Pressing a chip sends its text as a question. Index 2 is the message after the first question
  // and its answer.
  EXPECT_EQ(s->messages()[2].content, QStringLiteral("Who is late?"));
  QTest::qWait(100);
  // An old chip may still exist as a hidden widget, so what counts is whether it can be seen.
  const auto visibleChip = [&] {
    auto* chip = s->findChild<QWidget*>(QStringLiteral("assistant-chip-0"));
    return chip && chip->isVisibleTo(s);
  };
  EXPECT_FALSE(visibleChip()) << "only the first answer of a conversation carries them";
}

TEST_F(AssistantScreenTest, RemindersAreAddedForChosenDaysAndRemovedAfterAsking) {
  auto win = open();
  const auto& max = org_.byRole("manager");
  // Like the tap helpers elsewhere, but it also opens up a choice chip, and when the named widget
  // takes no presses itself it uses the first press area inside it. A null at the end fails the
  // test instead of crashing it.
  const auto tap = [&](const QString& key) {
    QWidget* w = nullptr;
    ASSERT_TRUE(pobitest::waitUntil([&] { return (w = shownChild(&win->window, key)) != nullptr; }, 5000))
        << key.toStdString();
    ASSERT_TRUE(pobitest::waitForSurfaceIn(w)) << key.toStdString();
    w = shownChild(&win->window, key);
    if (auto* glass = qobject_cast<app::GlassSheetButton*>(w)) w = glass->press();
    if (auto* chip = qobject_cast<app::GlassChoiceChip*>(w)) w = chip->press();
    auto* p = qobject_cast<app::PressFeedback*>(w);
    if (!p && w) p = w->findChild<app::PressFeedback*>();
    ASSERT_NE(p, nullptr) << key.toStdString();
    p->activate();
  };
  // The member's reminders as text: words, time and days, with "every" when no days are stored and
  // "none" when there is no reminder.
  const auto stored = [&] {
    return pobitest::superuserValue(
        "select coalesce(string_agg(text || ' ' || at_time::text || ' ' || coalesce(weekdays::text, 'every'), '|'), "
        "'none') from public.assistant_reminders where user_id = $1",
        {max.id});
  };
  tap(QStringLiteral("assistant-menu"));
  tap(QStringLiteral("assistant-menu-reminders"));
  tap(QStringLiteral("reminders-add"));
  QWidget* field = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] { return (field = win->window.findChild<app::GlassTextBox*>()) != nullptr; }, 5000));
  // The spaces around the text have to go, while the asterisks are part of what was typed and must
  // be stored as they are.
  static_cast<app::GlassTextBox*>(field)->setText(QStringLiteral("  Check the **linen** order  "));
  // The days start out all chosen and a press takes one away. After 1 to 6 only 7 is left, and
  // pressing 1 again gives {1,7}.
  for (int d = 1; d <= 6; ++d) tap(QStringLiteral("reminder-day-%1").arg(d));  // only Sunday left
  tap(QStringLiteral("reminder-day-1"));                                        // and Monday again
  tap(QStringLiteral("reminder-save"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return stored() != "none"; }, 10000));
  // The days are stored in ascending order, although Monday was chosen last. The time was left
  // alone, so 09:00 is the default.
  EXPECT_EQ(stored(), "Check the **linen** order 09:00:00 {1,7}");
  // Waits for the toast to leave, so that it does not cover part of the sheet in the picture.
  ASSERT_TRUE(toastCameAndWent());
  const QStringList cuts = pobitest::cutsIn(
      &win->window, [&] { pobitest::renderScreenshot(&win->window, QStringLiteral("assistant-reminders-390x844-en")); });
  EXPECT_TRUE(cuts.isEmpty()) << cuts.join(QLatin1Char('\n')).toStdString();

  // The database gave the reminder its id, and the delete button's name contains it, so it has to
  // be read back first.
  const std::string id = pobitest::superuserValue("select id::text from public.assistant_reminders where user_id = $1", {max.id});
  tap(QStringLiteral("reminder-delete-") + q(id));
  tap(QStringLiteral("sheet-confirm-yes"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return stored() == "none"; }, 10000));
  // No days and all seven days mean the same thing and must read the same.
  EXPECT_EQ(app::reminderDays(*app::AppLocalizations::current(), std::nullopt), QStringLiteral("Every day"));
  EXPECT_EQ(app::reminderDays(*app::AppLocalizations::current(), QList<int>{1, 2, 3, 4, 5, 6, 7}), QStringLiteral("Every day"));
}

TEST_F(AssistantScreenTest, MemoryNotesAreAddedRewordedByTheirAuthorAndRemoved) {
  auto team = pobitest::makeOrg({"manager", "admin"});
  org_ = team;
  client_ = clientFor(team.byRole("manager"));
  container_ = containerFor(team, team.byRole("manager"));
  const auto& max = team.byRole("manager");
  // This note was written by the admin, so the manager signed in here may see it but not change
  // it.
  pobitest::asSuperuser("insert into public.assistant_memory (org_id, kind, text, source, created_by) "
                        "values ($1, 'note', 'Keys are in the blue box', 'person', $2)",
                        {team.id, team.byRole("admin").id});
  auto win = open();
  const auto tap = [&](const QString& key) {
    QWidget* w = nullptr;
    ASSERT_TRUE(pobitest::waitUntil([&] { return (w = shownChild(&win->window, key)) != nullptr; }, 5000))
        << key.toStdString();
    ASSERT_TRUE(pobitest::waitForSurfaceIn(w)) << key.toStdString();
    w = shownChild(&win->window, key);
    if (auto* glass = qobject_cast<app::GlassSheetButton*>(w)) w = glass->press();
    auto* p = qobject_cast<app::PressFeedback*>(w);
    ASSERT_NE(p, nullptr) << key.toStdString();
    p->activate();
  };
  // Fills in the open prompt and saves it; used both for a new note and for rewording one.
  const auto answer = [&](const QString& text) {
    app::GlassTextBox* box = nullptr;
    ASSERT_TRUE(pobitest::waitUntil([&] { return (box = win->window.findChild<app::GlassTextBox*>()) != nullptr; }, 5000));
    box->setText(text);
    tap(QStringLiteral("sheet-prompt-save"));
  };
  // Limited to the notes the manager wrote, so the admin's note does not hide an empty result.
  const auto mine = [&] {
    return pobitest::superuserValue(
        "select coalesce(string_agg(text, '|'), 'none') from public.assistant_memory where created_by = $1", {max.id});
  };
  tap(QStringLiteral("assistant-menu"));
  tap(QStringLiteral("assistant-menu-memory"));
  // A lambda called on the spot, so that the wait for the page and the pointer to it stay
  // together. It gives null after five seconds, which the ASSERT below catches.
  auto* memory = [&]() -> app::MemoryScreen* {
    app::MemoryScreen* m = nullptr;
    pobitest::waitUntil([&] { return (m = win->window.findChild<app::MemoryScreen*>()) != nullptr; }, 5000);
    return m;
  }();
  ASSERT_NE(memory, nullptr);
  // Waits until the list has loaded. Without this the two checks for missing buttons would pass on
  // a page that is still empty.
  ASSERT_TRUE(pobitest::waitUntil([&] { return memory->findChild<QWidget*>(QStringLiteral("memory-count")) != nullptr; }, 5000));
  // The admin's note is the only one in the organisation at this point, so the organisation is
  // enough to find it.
  const std::string theirs = pobitest::superuserValue("select id::text from public.assistant_memory where org_id = $1", {team.id});
  EXPECT_EQ(memory->findChild<QWidget*>(QStringLiteral("memory-delete-") + q(theirs)), nullptr) << "not the manager's";
  EXPECT_EQ(memory->findChild<QWidget*>(QStringLiteral("memory-note-") + q(theirs)), nullptr) << "nor to reword";

  (void)memory->rememberSomething();
  answer(QStringLiteral("Flat 4 has a tricky lock"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return mine() == "Flat 4 has a tricky lock"; }, 10000));
  const std::string id = pobitest::superuserValue("select id::text from public.assistant_memory where created_by = $1", {max.id});
  // The note is already in the database; this waits until the page shows it too, since its row is
  // pressed below.
  ASSERT_TRUE(pobitest::waitUntil([&] { return memory->findChild<QWidget*>(QStringLiteral("memory-note-") + q(id)) != nullptr; }, 5000));
  ASSERT_TRUE(toastCameAndWent());
  const QStringList cuts = pobitest::cutsIn(
      &win->window, [&] { pobitest::renderScreenshot(&win->window, QStringLiteral("assistant-memory-390x844-en")); });
  EXPECT_TRUE(cuts.isEmpty()) << cuts.join(QLatin1Char('\n')).toStdString();

  // Pressing a note of one's own opens the same prompt as a new one, and saving replaces its text.
  // The check below expects one text, so no second note was added.
  tap(QStringLiteral("memory-note-") + q(id));
  answer(QStringLiteral("Flat 4: lift the handle to lock"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return mine() == "Flat 4: lift the handle to lock"; }, 10000));
  tap(QStringLiteral("memory-delete-") + q(id));
  tap(QStringLiteral("sheet-confirm-yes"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return mine() == "none"; }, 10000));
  // The limit is 500 characters, inclusive: 500 give no complaint and 501 return the message that
  // was passed in.
  EXPECT_EQ(app::MemoryScreen::checkNote(QString(500, QLatin1Char('x')), QStringLiteral("no")), std::nullopt);
  EXPECT_EQ(app::MemoryScreen::checkNote(QString(501, QLatin1Char('x')), QStringLiteral("no")), std::optional<QString>(QStringLiteral("no")));
}

TEST_F(AssistantScreenTest, QuotingAMessageFillsTheInputWithItsFirstLine) {
  agree(org_, org_.byRole("manager"));
  // One letter more than a quote takes, so that the shortening shows.
  const QString line121 = QString(121, QLatin1Char('a'));
  model_->script({slowReply({{0, (line121 + "\nsecond line").toStdString()}})});
  auto win = open();
  app::AssistantScreen* s = win->screen;
  (void)s->send(QStringLiteral("Say something long"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return done(s) && s->messages().size() == 2; }, 15000));
  auto* bubble = s->findChild<app::MessageBubble*>(QStringLiteral("assistant-msg-") + s->messages().last().id);
  ASSERT_NE(bubble, nullptr);
  // The event is built and sent to the bubble directly, with its position in both local and global
  // coordinates, so no real right click is needed.
  QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(10, 10), bubble->mapToGlobal(QPoint(10, 10)));
  QCoreApplication::sendEvent(bubble, &press);
  QWidget* quote = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] { return (quote = win->window.findChild<QWidget*>(QStringLiteral("assistant-quote"))); }, 5000));
  ASSERT_TRUE(pobitest::waitForSurfaceIn(quote));
  // The menu entry may be the press area itself, contain one, or be a plain widget; the three
  // branches cover these in turn.
  if (auto* p = qobject_cast<app::PressFeedback*>(quote)) p->activate();
  else if (auto* inner = quote->findChild<app::PressFeedback*>()) inner->activate();
  else QTest::mouseClick(quote, Qt::LeftButton, {}, quote->rect().center());
  ASSERT_TRUE(pobitest::waitUntil([&] { return !s->inputText().isEmpty(); }, 5000));
  // Only the first line is quoted. Of its 121 letters 120 remain, followed by the ellipsis, the
  // closing quote and a dash for the user's own words. "second line" does not appear.
  EXPECT_EQ(s->inputText(), QStringLiteral("\"") + QString(120, QLatin1Char('a')) + QStringLiteral("…\" — "));
}

TEST_F(AssistantScreenTest, Screenshots) {
  agree(org_, org_.byRole("manager"));
  // Bold and italic text, a table and a list, so that the pictures cover the kinds of formatting
  // an answer can bring.
  const QString answer = QStringLiteral(
      "Three flats are still **open** today:\n\n"
      "| Flat | Who | Left |\n|---|---|---|\n| Harbour 2 | Hannah | 40 min |\n| Rose 4 | Harry | 25 min |\n\n"
      "- Hannah is on her *second* round\n- Harry paused at 11:20\n");
  // Taken before any question is asked. Once the member has a recent chat, a newly opened screen
  // would bring it back in place of the start page.
  pobitest::shootVariants(
      QStringLiteral("assistant-start"), [&](const pobitest::ShotVariant&) { return new app::AssistantScreen(*container_); });
  pobitest::shootVariants(
      QStringLiteral("assistant-thread"),
      [&](const pobitest::ShotVariant&) { return new app::AssistantScreen(*container_); },
      [&](QWidget* w) {
        auto* s = static_cast<app::AssistantScreen*>(w);
        // A reply is queued for each variant, because each of them asks the question itself.
        model_->script({slowReply({{0, answer.toStdString()}})});
        (void)s->send(QStringLiteral("Which flats are still open?"));
        EXPECT_TRUE(pobitest::waitUntil([&] { return done(s); }, 15000));
      });
}

// The menu's memory page and its reminders and briefing sheets, on a phone and a desktop, left to right
// and right to left.
TEST_F(AssistantScreenTest, MenuPagesScreenshots) {
  // A note and a reminder are stored first, so that the memory page and the reminders sheet have
  // something to show. The day numbers 1 and 4 are Monday and Thursday.
  const auto& max = org_.byRole("manager");
  pobitest::asSuperuser("insert into public.assistant_memory (org_id, kind, text, source, created_by) "
                        "values ($1, 'note', 'Keys for Rose 4 are in the blue box by the office door', 'person', $2)",
                        {org_.id, max.id});
  pobitest::asSuperuser("insert into public.assistant_reminders (org_id, user_id, text, at_time, weekdays) "
                        "values ($1, $2, 'Check the linen order', '09:00', array[1, 4])",
                        {org_.id, max.id});
  // The screen is the base page of a navigator here, because the menu and what it opens need one
  // to appear on.
  const auto build = [&](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new pobi::Navigator(new app::AssistantScreen(*container_)));
    return root;
  };
  // Makes the step that opens one menu entry. `item` is the entry to press and `ready` a widget on
  // what it opens. Both are copied into the returned function, which runs later, once for each
  // variant.
  const auto openFromMenu = [](const QString& item, const QString& ready) {
    return [item, ready](QWidget* root) {
      // The menu has to be open before its entry exists, so the two presses go in this order and
      // each waits for its own widget.
      for (const QString& key : {QStringLiteral("assistant-menu"), item}) {
        QWidget* w = nullptr;
        ASSERT_TRUE(pobitest::waitUntil([&] { return (w = shownChild(root, key)) != nullptr; }, 5000)) << key.toStdString();
        ASSERT_TRUE(pobitest::waitForSurfaceIn(w)) << key.toStdString();
        w = shownChild(root, key);
        if (auto* glass = qobject_cast<app::GlassSheetButton*>(w)) w = glass->press();
        auto* p = qobject_cast<app::PressFeedback*>(w);
        ASSERT_NE(p, nullptr) << key.toStdString();
        p->activate();
      }
      // The picture may be taken only when the opened page shows its own content and has stopped
      // moving; a press alone does not say that.
      ASSERT_TRUE(pobitest::waitUntil([&] { return shownChild(root, ready) != nullptr; }, 5000)) << ready.toStdString();
      ASSERT_TRUE(pobitest::waitForSurfaceIn(shownChild(root, ready))) << ready.toStdString();
    };
  };
  pobitest::shootVariants(QStringLiteral("assistant-memory-page"), build,
                          openFromMenu(QStringLiteral("assistant-menu-memory"), QStringLiteral("memory-count")));
  pobitest::shootVariants(QStringLiteral("assistant-reminders-sheet"), build,
                          openFromMenu(QStringLiteral("assistant-menu-reminders"), QStringLiteral("reminders-add")));
  pobitest::shootVariants(QStringLiteral("assistant-briefing-sheet"), build,
                          openFromMenu(QStringLiteral("assistant-menu-briefing"), QStringLiteral("alerts-toggle")));
}

}  // namespace assistant_screen
