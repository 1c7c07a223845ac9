// The page, the banner and the composer over fixed lists and a fake backend: which actions a viewer
// gets, the banner's choice of post and its "Got it", the composer's checks; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/announcements/data/announcement_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/orgs/org_members.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/announcements/ui/announcement_banner.h"
#include "app/features/announcements/ui/announcement_sheet.h"
#include "app/features/announcements/ui/announcements_screen.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace app;

// The organisation defaults to o1, the same one `post` uses, so people and posts belong together
// unless a test says otherwise.
Profile person(const char* id, const char* role, const char* name, const char* org = "o1") {
  return Profile::fromJson({{"id", id}, {"org_id", org}, {"role", role}, {"full_name", name}});
}

// `created` must be a time that parses, as the result is dereferenced unchecked. Passing
// std::nullopt for `org` makes a post that belongs to no organisation.
Announcement post(const char* id, const char* title, const char* body, const char* by, AnnouncementAudience audience,
                  const char* created, std::optional<QString> org = QStringLiteral("o1")) {
  Announcement a;
  a.id = QString::fromLatin1(id);
  a.orgId = org;
  a.title = QString::fromUtf8(title);
  a.body = QString::fromUtf8(body);
  a.createdBy = QString::fromLatin1(by);
  a.audience = audience;
  a.createdAt = *pobi::Instant::parse(QString::fromLatin1(created));
  return a;
}

// These three take their list by value, so the coroutine holds its own copy and a test may change
// the fixture's list while a read is under way.
QCoro::Task<QList<Announcement>> answer(QList<Announcement> list) { co_return list; }
QCoro::Task<QList<Profile>> people(QList<Profile> list) { co_return list; }
QCoro::Task<ProfilesById> byId(QList<Profile> list) { co_return ProfilesById(list); }

// A test sets the lists first and then calls as(), which builds a container whose providers read
// those lists when they run. Views are made from that container afterwards.
struct Announcements : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  QList<Profile> team{person("ad", "admin", "Olivia Stone"), person("m1", "manager", "Max Field"),
                      person("w1", "worker", "Hannah Reed"), person("w2", "worker", "Harry Cole")};
  // Kept newest first. a1 is a custom post by the manager m1, and a2 goes to everyone from the
  // admin; the expected actions below rest on these authors and audiences.
  QList<Announcement> active{
      post("a1", "Linen day on Friday", "Bring the used sets down to the van before noon.", "m1",
           AnnouncementAudience::custom, "2026-03-04T10:00:00Z"),
      post("a2", "Team lunch", "", "ad", AnnouncementAudience::all, "2026-03-02T12:30:00Z")};
  // Copied while the fixture is constructed, before SetUp runs, so `active` has to be declared
  // above it. The recipients SetUp adds to active[0] are not in this copy.
  QList<Announcement> unread = active;
  // Declared last so that it is destroyed first, while the client and the lists its overrides
  // point to still exist.
  std::unique_ptr<pobi::ProviderContainer> container;

  // Signs a viewer in by overriding the profile. The assignment destroys the previous container,
  // so the loops below keep their views local to one pass. Without a `backend` the fixture's own
  // client is used, which has no session.
  void as(const Profile& viewer, pobi::BackendClient* backend = nullptr) {
    auto* self = this;
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(viewer)),
                      supabaseClientProvider.overrideWithValue(backend ? backend : &client),
                      activeAnnouncementsProvider.overrideWith([self](pobi::Ref&) { return answer(self->active); }),
                      unreadAnnouncementsProvider.overrideWith([self](pobi::Ref&) { return answer(self->unread); }),
                      orgMembersProvider.overrideWith([self](pobi::Ref&) { return people(self->team); }),
                      orgProfilesProvider.overrideWith([self](pobi::Ref&) { return byId(self->team); })}});
  }
  void SetUp() override {
    active[0].recipientIds = {QStringLiteral("w1"), QStringLiteral("w2")};
    // Reading the receipts answers with a single one, from w1, so of a1's two recipients one has
    // acknowledged and one has not. Anything else succeeds with an empty list.
    http->handler = [](const pobi::HttpRequest& r) {
      // The method is checked as well as the table, so that a write to the same table is not
      // answered with receipts.
      if (r.method == "GET" && r.url.toString().contains(QStringLiteral("announcement_reads")))
        return pobitest::jsonResponse(200, R"([{"profile_id":"w1","read_at":"2026-03-04T11:15:00Z"}])");
      return pobitest::jsonResponse(201, "[]");
    };
  }
};

// Looks through the whole subtree and asks only whether the widget exists, not whether it is
// visible.
bool has(QWidget* in, const QString& key) { return in->findChild<QWidget*>(key) != nullptr; }

TEST_F(Announcements, ActionsFollowTheViewer) {
  struct Case {
    const char* who;
    Profile viewer;
    bool receiptsOnA1, archive, gotIt;
  };
  // Writing a post and managing the organisation give different rights on a1. Its author sees
  // receipts and may archive, an admin who did not write it may only archive, and neither gets
  // "Got it", which is left to the worker it was sent to.
  const std::vector<Case> cases = {
      {"the author, a manager", team[1], true, true, false},
      {"an admin who did not write it", team[0], false, true, false},
      {"a worker", team[2], false, false, true},
  };
  for (const Case& c : cases) {
    as(c.viewer);
    http->requests.clear();
    AnnouncementsScreen screen(*container);
    screen.resize(390, 844);
    screen.show();
    // The lists arrive asynchronously, so the card is waited for. The ASSERT ends the test before
    // the lookup below can hand on a null card.
    ASSERT_TRUE(pobitest::waitUntil([&] { return has(&screen, QStringLiteral("announce-card-a1")); }, 3000)) << c.who;
    auto* a1 = screen.findChild<QWidget*>(QStringLiteral("announce-card-a1"));
    // The search starts at a1's card and not at the screen, because a2's card uses the same names
    // for its buttons.
    EXPECT_EQ(has(a1, QStringLiteral("announce-receipts")), c.receiptsOnA1) << c.who;
    EXPECT_EQ(has(a1, QStringLiteral("announce-archive")), c.archive) << c.who;
    EXPECT_EQ(has(a1, QStringLiteral("announce-got-it")), c.gotIt) << c.who;
  }
  // A worker who acknowledged a post no longer gets "Got it" on it.
  unread = {active[1]};
  // `unread` was shortened to a2 just above; a new container is needed for the provider to read it
  // afresh.
  as(team[2]);
  AnnouncementsScreen screen(*container);
  screen.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return has(&screen, QStringLiteral("announce-card-a2")); }, 3000));
  EXPECT_FALSE(has(screen.findChild<QWidget*>(QStringLiteral("announce-card-a1")), QStringLiteral("announce-got-it")));
  // The counterpart to the line above: a2 is still unread, so losing the button on a1 is due to
  // the acknowledgement and not to the viewer.
  EXPECT_TRUE(has(screen.findChild<QWidget*>(QStringLiteral("announce-card-a2")), QStringLiteral("announce-got-it")));
  bool counted = false;
  // The heading may hold its text in capitals or as written, so both spellings count.
  for (StyledText* s : screen.findChildren<StyledText*>()) counted |= s->text() == QStringLiteral("2 ANNOUNCEMENTS") ||
                                                                      s->text() == QStringLiteral("2 announcements");
  EXPECT_TRUE(counted);
}

TEST_F(Announcements, TheBannerShowsTheNewestUnreadOfTheMembersOrganisation) {
  struct Case {
    const char* what;
    QList<Announcement> unread;
    QString shown;
  };
  // The viewer is in o1. The o2 post is newer than a2 but is passed over, so a2 shows. A post
  // without an organisation is not treated as foreign and does show. With nothing unread the
  // expected id is empty.
  const std::vector<Case> cases = {
      {"newest first", {active[0], active[1]}, QStringLiteral("a1")},
      {"another organisation's is skipped",
       {post("x", "Elsewhere", "", "m9", AnnouncementAudience::all, "2026-03-05T10:00:00Z", QStringLiteral("o2")), active[1]},
       QStringLiteral("a2")},
      {"one without an organisation is shown",
       {post("n", "Nowhere", "", "m9", AnnouncementAudience::all, "2026-03-05T10:00:00Z", std::nullopt)},
       QStringLiteral("n")},
      {"nothing unread", {}, QString()},
  };
  for (const Case& c : cases) {
    unread = c.unread;
    as(team[2]);
    AnnouncementBanner banner(*container);
    banner.show();
    // The result is left unchecked on purpose. With nothing unread this waits out its full second,
    // and the next line then confirms that no post appeared.
    pobitest::waitUntil([&] { return !banner.shownId().isEmpty(); }, 1000);
    EXPECT_EQ(banner.shownId(), c.shown) << c.what;
    // The card must not exist at all when there is no post to show; an empty card would fail here.
    EXPECT_EQ(banner.findChild<QWidget*>(QStringLiteral("announcement_banner_card")) != nullptr, !c.shown.isEmpty())
        << c.what;
  }
}

TEST_F(Announcements, GotItHidesTheBannerAndOnlyAFailureOtherThanARefusalBringsItBack) {
  struct Case {
    const char* what;
    int status;
    const char* answer;
    bool back;
  };
  // 42501 is PostgreSQL's code for insufficient privilege. A refusal counts as settled and leaves
  // the banner hidden, while a 500 means the acknowledgement was not stored, so the post has to
  // come back.
  const std::vector<Case> cases = {
      {"acknowledged", 201, "[]", false},
      {"refused: nothing left to acknowledge", 403, R"({"code":"42501","message":"denied"})", false},
      {"a server failure", 500, R"({"code":"XX000","message":"boom"})", true},
  };
  for (const Case& c : cases) {
    // This test needs a client with a session: without one, markRead throws before it sends
    // anything and the answers below would never be used.
    auto backend = std::make_shared<pobitest::FakeTransport>();
    auto signedIn = timeclocktest::signedInClient(backend, QStringLiteral("w1"));
    // Set after signing in, so it does not have to answer the sign-in. Only the write with
    // on_conflict in its address gets the case's status; other requests succeed and cannot disturb
    // the result.
    backend->handler = [&c](const pobi::HttpRequest& r) {
      if (r.method == "POST" && r.url.toString().contains(QStringLiteral("on_conflict")))
        return pobitest::jsonResponse(c.status, c.answer);
      return pobitest::jsonResponse(201, "[]");
    };
    // With a single unread post there is no second one that could take its place, so the card's
    // visibility speaks for this post alone.
    unread = {active[1]};
    as(team[2], signedIn.get());
    AnnouncementBanner banner(*container);
    banner.show();
    ASSERT_TRUE(pobitest::waitUntil([&] { return banner.shownId() == QStringLiteral("a2"); }, 2000)) << c.what;
    auto* got = banner.findChild<QWidget*>(QStringLiteral("announce-banner-got-it"));
    ASSERT_NE(got, nullptr);
    // The press handler is called by name on the button's inner PressFeedback, so the test does
    // not depend on where the button is laid out.
    QMetaObject::invokeMethod(got->findChild<PressFeedback*>(), "activate");
    // Waits until the acknowledgement has been sent. Its answer may still be on the way, which is
    // what the short pause after it is for: a failed write needs time to bring the card back.
    pobitest::waitUntil([&] {
      for (const auto& r : backend->requests)
        if (r.url.toString().contains(QStringLiteral("on_conflict=announcement_id,profile_id"))) return true;
      return false;
    }, 2000);
    QTest::qWait(50);
    pobitest::settleView();
    auto* card = banner.findChild<QWidget*>(QStringLiteral("announcement_banner_card"));
    ASSERT_NE(card, nullptr) << c.what;
    // A hidden banner keeps its card as a widget, so the card has to exist in all three cases and
    // only its visibility differs.
    EXPECT_EQ(card->isVisibleTo(&banner), c.back) << c.what;
  }
}

TEST_F(Announcements, PostingWithoutTitleOrPeopleShowsBothProblemsAndSendsNothing) {
  as(team[1]);
  sheettest::Window window;
  // Set before the sheet opens, so that whatever opens inside this window can find the container
  // through it.
  ProvidersOf::setScope(&window.window, container.get());
  auto asked = sheettest::watchTask(showAnnouncementSheet(window.nav));
  sheettest::finishMotion(window.nav);
  auto* sheet = window.nav->findChild<QWidget*>(QStringLiteral("announce-sheet"));
  ASSERT_NE(sheet, nullptr);
  // Opening the sheet may read data. Clearing here makes the final check cover just the press on
  // Post and the typing.
  http->requests.clear();
  auto* title = sheet->findChild<QLineEdit*>(QStringLiteral("announce-title"));
  ASSERT_NE(title, nullptr);
  // Three spaces are not a title. With nobody chosen either, that makes the two problems counted
  // below.
  QTest::keyClicks(title, QStringLiteral("   "));
  sheettest::tap(sheet->findChild<QWidget*>(QStringLiteral("announce-post")));
  pobitest::settleView();
  auto* strip = sheet->findChild<QWidget*>(QStringLiteral("form-problems"));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->accessibleName(), QStringLiteral("2 things to fix before publishing"));
  EXPECT_TRUE(has(sheet, QStringLiteral("announce-audience-error")));
  // The problems are worked out again while typing, without another press on Post: the title is
  // now filled, which leaves only the missing audience.
  QTest::keyClicks(title, QStringLiteral("Keys"));
  pobitest::settleView();
  // Looked up again, because the strip may have been rebuilt and the earlier pointer would then be
  // stale.
  strip = sheet->findChild<QWidget*>(QStringLiteral("form-problems"));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->accessibleName(), QStringLiteral("1 thing to fix before publishing"));
  EXPECT_TRUE(http->requests.empty());
  sheettest::tap(sheet->findChild<QWidget*>(QStringLiteral("announce-close")));
  sheettest::finishMotion(window.nav);
  ASSERT_TRUE(pobitest::waitUntil([&] { return asked->done; }, 2000));
  // Closing the sheet gives a definite false, which differs from finishing with no result. A
  // caller can therefore tell "not posted" by the value.
  EXPECT_EQ(asked->value, std::optional<std::optional<bool>>(std::optional<bool>(false)));
}

TEST_F(Announcements, Screenshots) {
  as(team[1]);
  // Returns two steps for shootVariants: the first builds a page with a navigator on it, the
  // second finds that navigator by name and opens the sheet once the page stands. `open` is copied
  // into the second step, since it runs after withNav has returned.
  const auto withNav = [&](std::function<void(pobi::Navigator*)> open) {
    return std::make_pair(
        [this](const pobitest::ShotVariant&) {
          auto* root = new QWidget;
          ProvidersOf::setScope(root, container.get());
          auto* nav = new pobi::Navigator(new QWidget, root);
          nav->setObjectName(QStringLiteral("shot-nav"));
          auto* l = new QVBoxLayout(root);
          l->setContentsMargins(0, 0, 0, 0);
          l->addWidget(nav);
          return root;
        },
        [open](QWidget* root) {
          auto* nav = root->findChild<pobi::Navigator*>(QStringLiteral("shot-nav"));
          open(nav);
          // The opening motion is brought to its end first, so the picture does not catch the
          // sheet halfway.
          sheettest::finishMotion(nav);
          pobitest::settleView();
        });
  };
  pobitest::shootVariants(QStringLiteral("announcements"), [&](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new AnnouncementsScreen(*container));
    return root;
  });
  {
    const auto pair = withNav([](pobi::Navigator* nav) { (void)showAnnouncementSheet(nav); });
    const auto& make = pair.first;
    const auto then = pair.second;
    // Post is pressed on the still empty sheet, so that the picture shows the composer with its
    // problems marked.
    pobitest::shootVariants(QStringLiteral("announcement-composer"), make, [then](QWidget* root) {
      then(root);
      auto* sheet = root->findChild<QWidget*>(QStringLiteral("announce-sheet"));
      if (auto* post = sheet ? sheet->findChild<QWidget*>(QStringLiteral("announce-post")) : nullptr) sheettest::tap(post);
      pobitest::settleView();
    });
  }
  {
    // a1 has the recipients w1 and w2, and the fixture's handler answers with a receipt from w1
    // only, so the picture holds both states.
    auto [make, then] = withNav([this](pobi::Navigator* nav) { (void)showAnnouncementReceiptsSheet(nav, active[0]); });
    pobitest::shootVariants(QStringLiteral("announcement-receipts"), make, then);
  }
  // The list is replaced before as(), so the worker's new container reads this one post.
  unread = {post("a3", "Team lunch", "Friday at one.", "ad", AnnouncementAudience::all, "2026-03-05T09:00:00Z")};
  as(team[2]);
  pobitest::shootVariants(QStringLiteral("announcement-banner"), [&](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(16, 16, 16, 16);
    l->addWidget(new AnnouncementBanner(*container));
    // The stretch takes up the spare height, so the banner keeps its own height at the top.
    l->addStretch(1);
    return root;
  });
  // Both lists are emptied before the container is made again, which gives the page in its empty
  // state.
  active = {};
  unread = {};
  as(team[1]);
  pobitest::shootVariants(QStringLiteral("announcements-empty"), [&](const pobitest::ShotVariant&) {
    return new AnnouncementsScreen(*container);
  });
}

}  // namespace
