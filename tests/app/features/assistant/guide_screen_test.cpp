// The guide: which links are taken, how its lists merge, who edits, and the screen over a fake backend.
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/assistant/data/assistant_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/assistant/ui/guide/guide_screen.h"
#include "app/features/assistant/ui/warm_assistant.h"
#include "app/features/place_history/ui/flat_records_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"
#include "tests/support/surface_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Returns whichever localisation is current at the time of the call, not a fixed one. Some
// expectations in these tests are English literals, so they hold only while English is current.
const AppLocalizations& en() { return *AppLocalizations::current(); }

TEST(GuideRules, LinksAreHttpsWithADottedHost) {
  struct Case {
    QString typed;
    std::optional<QString> stored;
  };
  const QList<Case> cases = {
      {QStringLiteral("example.com/manual"), QStringLiteral("https://example.com/manual")},
      {QStringLiteral("  https://example.com  "), QStringLiteral("https://example.com")},
      {QStringLiteral("HTTPS://Example.com"), QStringLiteral("HTTPS://Example.com")},
      {QStringLiteral("http://example.com"), std::nullopt},
      {QStringLiteral("mailto:ann@example.com"), std::nullopt},
      {QStringLiteral("tel:+441234"), std::nullopt},
      {QStringLiteral("https://localhost/x"), std::nullopt},
      {QStringLiteral("https://.example.com"), std::nullopt},
      {QStringLiteral("https://example.com./x"), std::nullopt},
      {QStringLiteral("https://example.com/a b"), std::nullopt},
      {QStringLiteral("   "), std::nullopt},
      {QStringLiteral("https://example.com/") + QString(1980, QLatin1Char('a')),
       QStringLiteral("https://example.com/") + QString(1980, QLatin1Char('a'))},
      {QStringLiteral("https://example.com/") + QString(1981, QLatin1Char('a')), std::nullopt},
  };
  // The failure message shows only the first 40 characters, as two of the rows are about 2000
  // long.
  for (const Case& c : cases) EXPECT_EQ(normaliseGuideLink(c.typed), c.stored) << c.typed.left(40).toStdString();
  EXPECT_EQ(guideLinkHost(QStringLiteral("https://example.com/m")), "example.com");
}

TEST(GuideRules, FilesKindsSizesAndMerges) {
  // The ending is matched without regard to case. A document type that is not known gives no
  // value, whereas unknown media falls back to a general type chosen by the flag: video/mp4 for
  // true, image/jpeg for false.
  EXPECT_EQ(guideDocumentMime(QStringLiteral("Manual.PDF")), QStringLiteral("application/pdf"));
  EXPECT_FALSE(guideDocumentMime(QStringLiteral("notes.doc")));
  EXPECT_EQ(guideMediaMime(QStringLiteral("clip.MOV"), true), QStringLiteral("video/quicktime"));
  EXPECT_EQ(guideMediaMime(QStringLiteral("clip.webm"), true), QStringLiteral("video/mp4"));
  EXPECT_EQ(guideMediaMime(QStringLiteral("photo.heic"), false), QStringLiteral("image/jpeg"));
  // The limit is 25 × 1024 × 1024 = 26,214,400 bytes and is itself allowed; one byte more is too
  // big.
  EXPECT_FALSE(guideMediaTooBig(26'214'400));
  EXPECT_TRUE(guideMediaTooBig(26'214'401));

  // Only the id is filled in, so the merge below can match rows by nothing else.
  const auto file = [](const char* id) {
    GuideFile f;
    f.id = QString::fromLatin1(id);
    return f;
  };
  // Added first; a row also loaded shows once; removed rows go.
  const QList<GuideFile> shown = shownGuideFiles({file("new"), file("both")}, {file("both"), file("old"), file("gone")},
                                                 {QStringLiteral("gone")});
  // Traced through: "new" and "both" come first from the added rows, the loaded "both" is skipped
  // as a duplicate, "old" follows, and "gone" is taken out by its id.
  QStringList ids;
  for (const GuideFile& f : shown) ids << f.id;
  EXPECT_EQ(ids, QStringList({"new", "both", "old"}));

  // The line is built from the parts that apply: the page only when the flag is set, and a count
  // only when it is above zero, in the singular for one. With no page, two files and no links,
  // just "2 files" is left.
  EXPECT_EQ(guideFlatLine(en(), GuideFlat{"f", "Rose", true, 1, 3}), QStringLiteral("Page \u00B7 1 file \u00B7 3 links"));
  EXPECT_EQ(guideFlatLine(en(), GuideFlat{"f", "Rose", false, 2, 0}), QStringLiteral("2 files"));
}

// The screen over a fake backend holding one organisation guide and its flats.
struct GuideScreenTest : ::testing::Test {
  // Shared between the client, which sends through it, and the tests, which read and clear its
  // list of requests.
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  // Declared before the container, which is given this client's address. Members are destroyed in
  // reverse order, so the container goes first and never outlives the client it points to. Token
  // refresh is off, which keeps such calls out of the recorded requests.
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::unique_ptr<pobi::ProviderContainer> container;
  // The handler reads this and the arrays below when a request arrives, so a test can assign a new
  // value and reload to act out a change made elsewhere.
  QString pageBody = QStringLiteral("Office opens at 8. Keys are in the blue box by the door.");
  // The rows cover three states: ready with a note, which the screen shows as the title, then
  // unreadable and pending without one.
  QJsonArray files{
      QJsonObject{{"id", "g1"}, {"org_id", "o1"}, {"storage_path", "o1/org/1-boiler.pdf"}, {"name", "boiler.pdf"},
                  {"mime", "application/pdf"}, {"status", "ready"}, {"note", "Boiler manual"},
                  {"created_at", "2030-01-02T10:00:00Z"}},
      QJsonObject{{"id", "g2"}, {"org_id", "o1"}, {"storage_path", "o1/org/2-bins.docx"}, {"name", "bins.docx"},
                  {"mime", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
                  {"status", "unreadable"}, {"created_at", "2030-01-01T10:00:00Z"}},
      QJsonObject{{"id", "g3"}, {"org_id", "o1"}, {"storage_path", "o1/org/3-hall.jpg"}, {"name", "hall.jpg"},
                  {"mime", "image/jpeg"}, {"status", "pending"}, {"created_at", "2030-01-01T09:00:00Z"}}};
  // The second link has no title.
  QJsonArray links{QJsonObject{{"id", "l1"}, {"org_id", "o1"}, {"url", "https://example.com/wifi"}, {"title", "Wifi help"},
                               {"created_at", "2030-01-01T10:00:00Z"}},
                   QJsonObject{{"id", "l2"}, {"org_id", "o1"}, {"url", "https://council.example.org/bins"},
                               {"created_at", "2030-01-01T09:00:00Z"}}};
  // Fields are left out on purpose: the first flat has no page or file count, the second no link
  // count.
  QJsonArray flats{QJsonObject{{"flat_id", "f1"}, {"name", "Ash 1"}, {"links", 1}},
                   QJsonObject{{"flat_id", "f2"}, {"name", "Rose 4"}, {"has_page", true}, {"files", 2}}};

  void SetUp() override {
    auto* self = this;
    // Replies are chosen by the end of the path alone. The query is ignored, so a flat's guide
    // gets the same page, files and links as the organisation's; tests that care about the flat
    // filter look at the recorded request instead. Any path not listed is answered with an empty
    // array and status 200.
    http->handler = [self](const pobi::HttpRequest& r) {
      const QString path = r.url.path();
      QJsonDocument doc;
      if (path.endsWith(QLatin1String("/guide_pages")))
        doc = QJsonDocument(QJsonArray{QJsonObject{{"id", "p1"}, {"body", self->pageBody}, {"updated_at", "2030-01-01T10:00:00Z"}}});
      else if (path.endsWith(QLatin1String("/guide_files"))) doc = QJsonDocument(self->files);
      else if (path.endsWith(QLatin1String("/guide_links"))) doc = QJsonDocument(self->links);
      else if (path.endsWith(QLatin1String("/rpc/guide_flats"))) doc = QJsonDocument(self->flats);
      else doc = QJsonDocument(QJsonArray{});
      return pobitest::jsonResponse(200, doc.toJson(QJsonDocument::Compact));
    };
    // Tests start as an admin unless they sign in again.
    signIn("admin");
  }
  // Builds a new container with the given role and then destroys the old one. Screens and
  // subscriptions that use the old container must be gone first, so call this before creating
  // them.
  void signIn(const char* role) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(Profile::fromJson(
                          {{"id", "m1"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Ada Stone"}}))),
                      supabaseClientProvider.overrideWithValue(&client)}});
  }
  // Looks through all descendants by object name. It says that the widget exists, not that it is
  // visible.
  static bool has(QWidget* root, const char* key) { return root->findChild<QWidget*>(QString::fromLatin1(key)) != nullptr; }
};

TEST_F(GuideScreenTest, AdminsEditAndEveryoneElseReads) {
  struct Case {
    const char* what;
    const char* role;
    GuideArgs args;
    bool edits;
    std::optional<QString> note;
    // False by default, so only the rows that expect the flat records row have to say so.
    bool records = false;
  };
  // The note is a pointer to a member function, so its text is looked up in a localisation when
  // needed rather than fixed here.
  const GuideArgs home{.title = "Organisation guide", .readOnly = true, .showRecords = true,
                       .note = &AppLocalizations::guideReadOnlyHomeNote};
  // Two rules are crossed here. Editing needs the admin role and a guide that is not read-only, so
  // an admin coming from the home only reads. The records row needs its flag, an admin or manager,
  // and the organisation's guide: a worker with the flag does not get it, nor does an admin on a
  // flat.
  const QList<Case> cases = {
      {"an admin from the settings", "admin", GuideArgs{.title = "Organisation guide"}, true, std::nullopt},
      {"a manager from the settings", "manager", GuideArgs{.title = "Organisation guide"}, false, std::nullopt},
      {"an admin from the home", "admin", home, false, en().guideReadOnlyHomeNote(), true},
      {"a manager from the home", "manager", home, false, en().guideReadOnlyHomeNote(), true},
      {"a housekeeper given the records flag", "worker", home, false, en().guideReadOnlyHomeNote(), false},
      {"a flat given the records flag", "admin",
       GuideArgs{.flatId = "f2", .title = "Rose 4", .readOnly = true, .showRecords = true}, false, en().guideReadOnlyNote()},
      {"a flat from the list", "admin", GuideArgs{.flatId = "f2", .title = "Rose 4", .readOnly = true}, false,
       en().guideReadOnlyNote()},
  };
  for (const Case& c : cases) {
    // The screen of the previous round was local to the loop body and is already destroyed, so its
    // container can be replaced.
    signIn(c.role);
    GuideScreen screen(*container, c.args);
    screen.resize(390, 844);
    screen.show();
    // The rows arrive asynchronously. Without this wait the checks for absent widgets would pass
    // on a screen that has not loaded yet.
    ASSERT_TRUE(pobitest::waitUntil([&] { return has(&screen, "guide-file-boiler.pdf"); }, 3000)) << c.what;
    EXPECT_EQ(screen.canEdit(), c.edits) << c.what;
    // The title bar offers an action exactly when the guide can be edited.
    EXPECT_EQ(screen.titleActions().empty(), !c.edits) << c.what;
    EXPECT_EQ(has(&screen, "guide-add-file"), c.edits) << c.what;
    EXPECT_EQ(has(&screen, "guide-file-edit-boiler.pdf"), c.edits) << c.what;
    EXPECT_EQ(has(&screen, "guide-link-delete-https://example.com/wifi"), c.edits) << c.what;
    EXPECT_EQ(screen.findChild<QPlainTextEdit*>()->isReadOnly(), !c.edits) << c.what;
    auto* note = screen.findChild<QWidget*>(QStringLiteral("guide-read-only-note"));
    EXPECT_EQ(note != nullptr, c.note.has_value()) << c.what;
    // The list of flats belongs to the organisation's guide, the one opened without a flat id.
    EXPECT_EQ(has(&screen, "guide-properties"), !c.args.flatId) << c.what;
    EXPECT_EQ(has(&screen, "guide-flat-records"), c.records) << c.what;
  }
}

TEST_F(GuideScreenTest, TheRecordsRowOpensTheFlatRecords) {
  signIn("manager");
  // Created on the heap because it is handed to the page and navigator below, unlike the screens
  // that other tests keep on the stack.
  auto* screen = new GuideScreen(*container, GuideArgs{.title = "Organisation guide", .readOnly = true, .showRecords = true});
  QWidget root;
  // The scope is set on the root, above the navigator, so that the page opened by the row also
  // sits beneath it.
  ProvidersOf::setScope(&root, container.get());
  auto* l = new QVBoxLayout(&root);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new pobi::Navigator(new PushedPage(&AppLocalizations::guideOrgTitle, screen)));
  root.resize(390, 844);
  root.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return has(screen, "guide-flat-records"); }, 3000));
  // Activates the row directly instead of sending mouse events. The cast is unchecked: the widget
  // with this name has to remain a FrameRow.
  static_cast<FrameRow*>(screen->findChild<QWidget*>(QStringLiteral("guide-flat-records")))->press()->activate();
  // The organisation has no flats here: the records say so.
  ASSERT_TRUE(pobitest::waitUntil([&] { return has(&root, "flat-records-empty"); }, 3000));
  EXPECT_NE(root.findChild<FlatRecordsScreen*>(), nullptr);
}

TEST_F(GuideScreenTest, TypedTextSurvivesAReloadAndFileLinesShowTitlesAndStatus) {
  GuideScreen screen(*container, GuideArgs{.title = "Organisation guide"});
  // The action is requested before anything has loaded, so the same button can be followed from
  // disabled to enabled.
  auto actions = screen.titleActions();
  ASSERT_EQ(actions.size(), 1u);
  // The caller owns the returned button. Declared after the screen, it is destroyed before it.
  std::unique_ptr<QWidget> pill(actions[0]);
  screen.resize(390, 844);
  screen.show();
  // The loaded text must be in the box first; only then does a difference from it count as an
  // unsaved change.
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.bodyText() == pageBody; }, 3000));
  EXPECT_FALSE(screen.dirty());
  EXPECT_FALSE(static_cast<InkPillButton*>(pill.get())->enabledButton()) << "nothing to save yet";
  // Setting the text from code emits the same change signal as typing, which is what marks the
  // screen as dirty.
  screen.findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("Mine"));
  EXPECT_TRUE(screen.dirty());
  EXPECT_TRUE(static_cast<InkPillButton*>(pill.get())->enabledButton());

  pageBody = QStringLiteral("Changed elsewhere");
  container->invalidate(guidePageProvider);
  // The condition is never true, so this simply runs the event loop for 300 ms. The reload needs
  // that time to arrive, or the check below would prove nothing.
  pobitest::waitUntil([&] { return false; }, 300);
  EXPECT_EQ(screen.bodyText(), "Mine") << "a reload never overwrites what is typed";

  // A titled file shows its name and status under the title; an untitled one its status alone.
  const auto lineOf = [&](const char* name) {
    auto* w = screen.findChild<QWidget*>(QStringLiteral("guide-file-line-") + QString::fromLatin1(name));
    return w ? w->accessibleName() : QStringLiteral("<none>");
  };
  // Only boiler.pdf has a note in the fake data. The other two have none, so their name is not
  // repeated beside the status.
  EXPECT_EQ(lineOf("boiler.pdf"), QStringLiteral("boiler.pdf \u00B7 Ready"));
  EXPECT_EQ(lineOf("bins.docx"), en().guideFileUnreadable());
  EXPECT_EQ(lineOf("hall.jpg"), en().guideFilePending());
}

// A guide row changed elsewhere reloads every open guide's lists and the flats list, not the closed ones.
TEST_F(GuideScreenTest, TheLiveFeedReloadsEveryOpenGuide) {
  // A guide counts as open while its subscription is held here. The organisation's links are
  // deliberately not listened to: they are the closed list that must not be requested.
  std::vector<pobi::Subscription> open;
  open.push_back(container->listen(guideFilesProvider(std::nullopt), [] {}));
  open.push_back(container->listen(guideFilesProvider(QStringLiteral("f2")), [] {}));
  open.push_back(container->listen(guideLinksProvider(QStringLiteral("f2")), [] {}));
  open.push_back(container->listen(guideFlatsProvider, [] {}));
  const auto asked = [&] {
    QStringList out;
    for (const pobi::HttpRequest& r : http->requests) {
      // The query is decoded first so that the flat filter can be found as plain text even if it
      // was sent percent-encoded. The suffix :f2 then tells a flat's request from the
      // organisation's on the same path.
      const QString query = QUrl::fromPercentEncoding(r.url.query().toUtf8());
      out << r.url.path().section(QLatin1Char('/'), -1) +
                 (query.contains(QLatin1String("flat_id=eq.f2")) ? QStringLiteral(":f2") : QString());
    }
    // Sorted because the order in which the requests go out does not matter. Duplicates stay in
    // the list, so a second request for the same thing breaks the equality.
    out.sort();
    return out;
  };
  const QStringList all{"guide_files", "guide_files:f2", "guide_flats", "guide_links:f2"};
  ASSERT_TRUE(pobitest::waitUntil([&] { return asked() == all; }, 3000)) << asked().join(", ").toStdString();
  // Cleared so that the next wait can be met only by requests made after the invalidation.
  http->requests.clear();
  invalidateGuideIn(*container);
  ASSERT_TRUE(pobitest::waitUntil([&] { return asked() == all; }, 3000)) << asked().join(", ").toStdString();
  // The wait above ends as soon as the list matches. These further 200 ms leave time for a
  // repeated request, or one for the closed links, to show up.
  pobitest::waitUntil([] { return false; }, 200);
  EXPECT_EQ(asked(), all) << "each once, and no page nobody reads";
}

// The assistant's rows changed elsewhere reload what is read; the session reset drops the conversations.
TEST_F(GuideScreenTest, TheAssistantsListsFollowTheLiveFeedAndTheReset) {
  // The three subscriptions keep the lists in use, so that an invalidation has something to
  // reload.
  std::vector<pobi::Subscription> open;
  open.push_back(container->listen(assistantConversationsProvider, [] {}));
  open.push_back(container->listen(assistantRemindersProvider, [] {}));
  open.push_back(container->listen(assistantPrefsProvider, [] {}));
  const auto asked = [&] {
    QStringList out;
    for (const pobi::HttpRequest& r : http->requests) out << r.url.path().section(QLatin1Char('/'), -1);
    out.sort();
    return out;
  };
  const QStringList all{"assistant_conversations", "assistant_prefs", "assistant_reminders"};
  ASSERT_TRUE(pobitest::waitUntil([&] { return asked() == all; }, 3000)) << asked().join(", ").toStdString();
  http->requests.clear();
  invalidateAssistantIn(*container);
  ASSERT_TRUE(pobitest::waitUntil([&] { return asked() == all; }, 3000)) << asked().join(", ").toStdString();
  http->requests.clear();
  // Only the conversations are required here, hence contains rather than equality: the reset may
  // cause other requests too.
  OrgScopedCaches::instance().resetAll(*container);
  ASSERT_TRUE(pobitest::waitUntil([&] { return asked().contains("assistant_conversations"); }, 3000));
}

TEST_F(GuideScreenTest, Screenshots) {
  // Called for each variant and returns a new root without a parent. The container is read through
  // the fixture when this runs, so the shots show whichever role is signed in at that time.
  const auto build = [this](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new GuideScreen(*container, GuideArgs{.title = "Organisation guide"}));
    return root;
  };
  // The shot waits for the second flat's row, so the list of flats is filled in before the picture
  // is taken.
  pobitest::shootVariants(QStringLiteral("guide-org"), build, [](QWidget* root) {
    pobitest::waitUntil([&] { return has(root, "guide-flat-f2"); }, 3000);
  });
  // The container is replaced only after the admin shots are done, and the builders below then
  // pick up the manager's.
  signIn("manager");
  // The handler sends this list as it stands at the time of the request, so both remaining sets
  // are taken without any flats.
  flats = {};
  const auto flatBuild = [this](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new GuideScreen(*container, GuideArgs{.flatId = "f2", .title = "Rose 4", .readOnly = true}));
    return root;
  };
  pobitest::shootVariants(QStringLiteral("guide-flat-read-only"), flatBuild, [](QWidget* root) {
    pobitest::waitUntil([&] { return has(root, "guide-link-https://example.com/wifi"); }, 3000);
  });
  // The manager home's view: the records row above the page.
  const auto homeBuild = [this](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new GuideScreen(*container, GuideArgs{.title = "Organisation guide", .readOnly = true, .showRecords = true,
                                                       .note = &AppLocalizations::guideReadOnlyHomeNote}));
    return root;
  };
  pobitest::shootVariants(QStringLiteral("guide-home"), homeBuild, [](QWidget* root) {
    pobitest::waitUntil([&] { return has(root, "guide-file-boiler.pdf"); }, 3000);
  });
}

// The home keeps the conversation the assistant would resume loaded, and moves with the list.
TEST(WarmAssistantTest, HoldsTheResumableConversationsMessagesOnceTheHomeHasSettled) {
  // Held by shared pointer so that the test and the provider override see the same list: assigning
  // a new value and invalidating the provider is enough to change what is read next.
  auto conversations = std::make_shared<QList<AssistantConversation>>();
  // Records every conversation whose messages are requested, in order and with repeats.
  auto reads = std::make_shared<QStringList>();
  const pobi::Instant now = pobi::Instant::now();
  const auto chat = [](const char* id, ConversationKind kind, pobi::Instant at) {
    return AssistantConversation{.id = QString::fromLatin1(id), .kind = kind, .updatedAt = at};
  };
  *conversations = {chat("briefing", ConversationKind::briefing, now), chat("c1", ConversationKind::chat, now.addSecs(-3600))};
  // Both providers are replaced, so this test uses neither the fixture nor the fake backend.
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {assistantConversationsProvider.overrideWith([conversations](pobi::Ref&) -> QCoro::Task<QList<AssistantConversation>> {
                      co_return QList<AssistantConversation>(*conversations);
                    }),
                    assistantMessagesProvider.overrideWith([reads](pobi::Ref&, const QString& id) -> QCoro::Task<QList<AssistantMessage>> {
                      reads->append(id);
                      co_return QList<AssistantMessage>{};
                    })}});
  // Declared after the container and therefore destroyed before it.
  QWidget home;
  home.resize(390, 844);
  auto* warm = new WarmAssistant(&home, c);
  // Creating the object alone must not start anything; the home has not been shown yet.
  EXPECT_FALSE(warm->started()) << "nothing before the home has settled";
  home.show();
  // The briefing is the newer of the two, so picking by time alone would hold it. The chat from an
  // hour ago is expected instead.
  ASSERT_TRUE(pobitest::waitUntil([&] { return warm->held() == QStringLiteral("c1"); }, 3000)) << "a briefing is skipped";
  // Runs the event loop a little longer, so that messages which nobody held on to would have the
  // chance to be dropped.
  QTest::qWait(50);
  EXPECT_TRUE(c.read(assistantMessagesProvider(QStringLiteral("c1"))).hasValue()) << "the messages stay loaded";

  // A newest chat of 12 hours ago is not resumed: nothing is held.
  *conversations = {chat("c2", ConversationKind::chat, now.addSecs(-12 * 3600))};
  c.invalidate(assistantConversationsProvider);
  ASSERT_TRUE(pobitest::waitUntil([&] { return !warm->held().has_value(); }, 3000));
  // A single entry proves two things: the messages of c1 were loaded once, with the read above
  // served from what was already there, and those of c2 were never requested.
  EXPECT_EQ(*reads, QStringList{QStringLiteral("c1")});
}

TEST_F(GuideScreenTest, RetitlingToTheSameTextWritesNothingAndBlanksClearTheTitle) {
  auto* screen = new GuideScreen(*container, GuideArgs{.title = "Organisation guide"});
  QWidget root;
  ProvidersOf::setScope(&root, container.get());
  auto* l = new QVBoxLayout(&root);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new pobi::Navigator(new PushedPage(&AppLocalizations::guideOrgTitle, screen)));
  root.resize(390, 844);
  root.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return has(screen, "guide-file-boiler.pdf"); }, 3000));
  // Built from the same data that the fake serves, so its title is "Boiler manual". Both rounds
  // pass this same value, whatever was typed before.
  const GuideFile boiler = GuideFile::fromJson(files[0].toObject());
  struct Case {
    const char* what;
    QString typed;
    std::optional<QByteArray> sent;  // the body of the write, none when nothing is written
  };
  // The unchanged title must send nothing, while blanks must send an explicit null. An empty
  // string in the body would not match the expected bytes.
  for (const Case& c : {Case{"the same title", QStringLiteral("Boiler manual"), std::nullopt},
                        Case{"only blanks", QStringLiteral("   "), QByteArray(R"({"note":null})")}}) {
    // Leaves only the requests of this round, since loading the screen and the round before added
    // their own.
    http->requests.clear();
    // The task is kept rather than awaited, because it cannot finish until the prompt is answered
    // below.
    auto editing = screen->editTitle(boiler);
    GlassTextBox* box = nullptr;
    ASSERT_TRUE(pobitest::waitUntil([&] {
      // Checked for visibility, since a box that is hidden or on its way out may still be among
      // the children.
      for (auto* b : root.findChildren<GlassTextBox*>()) if (b->isVisible()) box = b;
      return box != nullptr;
    }, 3000)) << c.what;
    box->setText(c.typed);
    // The surface holding the box has to be ready before its save button is looked up and pressed.
    ASSERT_TRUE(pobitest::waitForSurfaceIn(box)) << c.what;
    QWidget* save = nullptr;
    for (auto* w : root.findChildren<QWidget*>(QStringLiteral("sheet-prompt-save"))) if (w->isVisible()) save = w;
    ASSERT_NE(save, nullptr) << c.what;
    // The name may belong to a glass button that wraps the pressable part, or to that part itself.
    // The cast below is valid only after this unwrapping.
    if (auto* glass = qobject_cast<GlassSheetButton*>(save)) save = glass->press();
    static_cast<PressFeedback*>(save)->activate();
    // Runs the task to its end, so a write that was going to happen has been recorded before the
    // requests are examined.
    pobitest::run(std::move(editing));
    // Stays empty when no PATCH was sent, which keeps "nothing written" apart from a write with an
    // empty body.
    std::optional<QByteArray> sent;
    for (const pobi::HttpRequest& r : http->requests)
      if (r.method == "PATCH") sent = r.body;
    EXPECT_EQ(sent, c.sent) << c.what;
    // The prompt has gone before the next one opens, so the next box found is the new one's.
    ASSERT_TRUE(pobitest::waitUntil(
        [&] { return root.findChildren<QWidget*>(QStringLiteral("sheet-prompt-save")).isEmpty(); }, 5000))
        << c.what;
  }
  // The fake's data still holds the old note, and a row with a note would show the file name here.
  // The status alone therefore has to come from the title cleared on the screen. The search covers
  // every line with this name, as a replaced row may not have gone yet.
  EXPECT_TRUE(pobitest::waitUntil([&] {
    for (auto* line : screen->findChildren<StyledText*>(QStringLiteral("guide-file-line-boiler.pdf")))
      if (line->isVisibleTo(screen) && line->text() == en().guideFileReady()) return true;
    return false;
  }, 3000)) << "no title: the name over the status alone";
}

}  // namespace
