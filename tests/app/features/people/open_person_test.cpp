// Opening a person offscreen: who gets nothing, the profile or the peek, the peek's role line and
// its message button; the admin's menu choices with a password, and the offered passwords.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/people/logic/role_filter.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/people/ui/open_person.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/l10n/app_localizations.h"
#include <gtest/gtest.h>

#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QJsonObject>
#include <QSet>
#include <QTimeZone>

namespace {

using namespace app;
using sheettest::pumpUntil;
using sheettest::tap;

// The three named values are inserted last and replace the same keys in `more`, so extra fields
// can't change the id, organisation or role.
Profile member(const char* id, const char* role, QJsonObject more = {}) {
  more.insert(QStringLiteral("id"), QString::fromLatin1(id));
  more.insert(QStringLiteral("org_id"), QStringLiteral("o1"));
  more.insert(QStringLiteral("role"), QString::fromLatin1(role));
  return Profile::fromJson(more);
}

const Profile kWorker = member("w1", "worker", {{"full_name", "Wendy Worker"}});
const Profile kOtherWorker = member("w2", "worker", {{"full_name", "Walt Worker"}});
// The spaces around the title are deliberate input: the peek is expected to show "Manager ·
// Operations", trimmed.
const Profile kManager = member("m1", "manager", {{"full_name", "Max Manager"}, {"title", "  Operations "}});
const Profile kAwayManager = member("m2", "manager", {{"full_name", "Mia Away"}, {"active", false}});
// An owner has the role "admin" plus a flag, and the flag decides the word shown: "Owner" here,
// "Admin" for the next profile.
const Profile kOwner = member("a1", "admin", {{"full_name", "Olga Owner"}, {"is_owner", true}});
const Profile kAdmin = member("a2", "admin", {{"full_name", "Ada Admin"}});

// Each test starts signed in as the worker unless it calls signIn again. The window outlives such
// a change of viewer, while the container is replaced.
struct OpenPersonTest : ::testing::Test {
  explicit OpenPersonTest(Profile viewer = kWorker) { signIn(std::move(viewer)); }
  // The messenger and the profile opener are shared by the whole process. Clearing them gives the
  // next test a start with neither, which the test without a way to chat relies on.
  ~OpenPersonTest() override {
    personMessenger() = {};
    setPersonProfileOpener({});
  }

  // Replaces the container, so any peek opened with the old one must be closed first, because
  // openPerson was given a reference to it.
  void signIn(Profile viewer) {
    const ProfilesById people(QList<Profile>{kWorker, kOtherWorker, kManager, kAwayManager, kOwner, kAdmin});
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(viewer)),
                      orgProfilesProvider.overrideWithValue(people),
                      rowCacheProvider.overrideWithValue(std::optional<RowCache>())}});
    (void)container->read(profileProvider);
    (void)container->read(orgProfilesProvider);
    // Both values must be in before a member is opened: the viewer decides what comes up, and the
    // list decides whether the id is known at all.
    pumpUntil([&] { return container->read(orgProfilesProvider).hasValue() && container->read(profileProvider).hasValue(); });
  }

  // Opens the member; the peek when one came up on top.
  QWidget* open(const QString& id) {
    // `done` turns true when the openPerson task ends. With a peek that is when the peek closes;
    // for oneself it is already so when this method returns.
    done = sheettest::watchVoid(openPerson(window.base, *container, id));
    sheettest::finishMotion(window.nav);
    QWidget* top = sheettest::top<QWidget>(window.nav);
    if (!top) return nullptr;
    // The navigator's top widget can be the peek or something that contains it. Null therefore
    // means that no peek came up, whatever else is on top.
    return top->objectName() == QLatin1String("person-peek") ? top : top->findChild<QWidget*>(QStringLiteral("person-peek"));
  }
  QWidget* part(QWidget* peek, const char* key) const { return peek->findChild<QWidget*>(QString::fromLatin1(key)); }
  // Gives an empty string when the peek has no role line, so a comparison fails with a readable
  // message and not a crash.
  QString roleLine(QWidget* peek) const {
    auto* line = qobject_cast<StyledText*>(part(peek, "person-peek-role"));
    return line ? line->text() : QString();
  }

  std::unique_ptr<pobi::ProviderContainer> container;
  sheettest::Window window;
  std::shared_ptr<bool> done;
};

TEST_F(OpenPersonTest, AWorkerGetsNothingForThemselfAndAPeekWithTheMessageButtonOnlyForActiveOffice) {
  QStringList messaged;
  personMessenger() = [&](QWidget*, pobi::ProviderContainer&, QString id) -> QCoro::Task<void> {
    messaged << id;
    co_return;
  };
  // A worker opening their own entry gets no peek, and the task ends without waiting for anything
  // to be closed.
  EXPECT_EQ(open(QStringLiteral("w1")), nullptr);
  EXPECT_TRUE(*done);
  EXPECT_EQ(open(QStringLiteral("nobody")), nullptr) << "not among the members";

  // The viewer is a worker throughout. Another worker gets no message button, and neither does m2,
  // a manager who is not active; the active manager, admin and owner do.
  struct Case {
    const char* id;
    const char* role;
    bool message;
  } cases[] = {
      {"w2", "Worker", false},
      {"m2", "Manager", false},
      {"a1", "Owner", true},
      {"a2", "Admin", true},
      {"m1", "Manager · Operations", true},
  };
  for (const auto& c : cases) {
    QWidget* peek = open(QString::fromLatin1(c.id));
    ASSERT_NE(peek, nullptr) << c.id;
    // The role text holds "·", which takes two bytes in UTF-8, so reading it as Latin-1 would give
    // two wrong characters.
    EXPECT_EQ(roleLine(peek), QString::fromUtf8(c.role)) << c.id;
    QWidget* message = part(peek, "person-peek-message");
    EXPECT_EQ(message != nullptr, c.message) << c.id;
    if (message) {
      // Tapping the message button also closes the peek, since the wait for `done` below covers
      // this branch without a tap on close.
      tap(message);
      sheettest::finishMotion(window.nav);
      // value() returns an empty string for an index out of range, so if nothing was messaged this
      // fails as a mismatch.
      EXPECT_EQ(messaged.value(messaged.size() - 1), QString::fromLatin1(c.id));
    } else {
      tap(part(peek, "person-peek-close"));
      sheettest::finishMotion(window.nav);
    }
    // The peek has to be gone before the next round, because open() replaces `done` and would put
    // the next peek on top of this one.
    ASSERT_TRUE(pumpUntil([&] { return *done; })) << c.id << " closes";
  }
  EXPECT_EQ(messaged, (QStringList{"a1", "a2", "m1"}));
}

TEST_F(OpenPersonTest, WithoutAWayToChatThePeekOffersNoMessageAndTheOfficeGetsTheProfile) {
  // The same manager had a message button in the test above. The only difference is that no
  // messenger is set here.
  QWidget* peek = open(QStringLiteral("m1"));
  ASSERT_NE(peek, nullptr);
  EXPECT_EQ(part(peek, "person-peek-message"), nullptr);
  tap(part(peek, "person-peek-close"));
  sheettest::finishMotion(window.nav);
  ASSERT_TRUE(pumpUntil([&] { return *done; }));

  QStringList profiles;
  setPersonProfileOpener([&](QWidget*, pobi::ProviderContainer&, QString id) -> QCoro::Task<void> {
    profiles << id;
    co_return;
  });
  // From here the viewer is a manager, who is taken to the profile of another member and gets no
  // peek.
  signIn(kManager);
  EXPECT_EQ(open(QStringLiteral("w2")), nullptr);
  EXPECT_EQ(open(QStringLiteral("m1")), nullptr) << "oneself";
  // One entry only: opening oneself must not reach the profile opener either.
  EXPECT_EQ(profiles, QStringList{"w2"});
}

TEST_F(OpenPersonTest, Screenshots) {
  auto build = [](const pobitest::ShotVariant&) {
    return pobitest::pageUnderNavigator();
  };
  auto peek = [](QWidget* root) {
    // Calls the peek directly with a profile and an empty callback, so neither a container nor a
    // viewer plays a part in the pictures.
    auto* nav = root->findChild<pobi::Navigator*>(QStringLiteral("shot-nav"));
    (void)showPersonPeek(nav, kManager, [] {});
    sheettest::finishMotion(nav);
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("person-peek"), build, peek).size(), 5);
}

TEST(PersonRules, APasswordIsOfferedForUsernameAccountsAndADirectChatNeverBetweenTwoWorkers) {
  // The third argument picks the last choice: 0 gives "delete", 2 gives "remove-org". The two
  // lines after these show that a true second argument or a false first one leaves no choices at
  // all.
  EXPECT_EQ(personMenuChoices(true, false, 0, true), (QStringList{"password", "active", "delete"}));
  EXPECT_EQ(personMenuChoices(true, false, 2, true), (QStringList{"password", "active", "remove-org"}));
  EXPECT_TRUE(personMenuChoices(true, true, 0, true).isEmpty());
  EXPECT_TRUE(personMenuChoices(false, false, 0, true).isEmpty());

  // `me` is a pointer because the viewer may not be known, and then the chat is allowed. Otherwise
  // two workers are refused, a worker with themself included, and so is a member who is not
  // active.
  struct Dm {
    const Profile* me;
    const Profile& other;
    bool allowed;
  } dms[] = {{&kWorker, kOtherWorker, false}, {&kWorker, kWorker, false}, {&kWorker, kAwayManager, false},
             {&kWorker, kManager, true},      {&kManager, kOtherWorker, true}, {nullptr, kWorker, true}};
  for (const auto& d : dms)
    EXPECT_EQ(canDm(d.me, d.other), d.allowed)
        << (d.me ? d.me->id().toStdString() : "nobody") << " to " << d.other.id().toStdString();
}

TEST(PersonRules, OfferedPasswordsAreTwelveClearCharactersWithACapitalASmallLetterAndADigit) {
  const QString confusable = QStringLiteral("01OIl");
  QSet<QString> seen;
  // The passwords are random, so one sample proves little; each of the 300 is checked on its own.
  for (int i = 0; i < 300; ++i) {
    const QString p = suggestTempPassword();
    ASSERT_EQ(p.size(), 12) << p.toStdString();
    for (QChar c : p) {
      // isLetterOrNumber accepts letters of every script, so the limit of 128 is what keeps the
      // password to plain ASCII.
      ASSERT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << p.toStdString();
      ASSERT_FALSE(confusable.contains(c)) << p.toStdString();
    }
    EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](QChar c) { return c.isUpper(); })) << p.toStdString();
    EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](QChar c) { return c.isLower(); })) << p.toStdString();
    // Chance alone would not pass this. Drawn evenly from the 57 letters and digits left without
    // the confusable ones, about one password in six would have no digit: (49/57)^12 is about
    // 0.16.
    EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](QChar c) { return c.isDigit(); })) << p.toStdString();
    seen.insert(p);
  }
  EXPECT_EQ(seen.size(), 300);
}

// The hours row: an admin sees it for anyone, a manager for workers and for themself; it opens the
// member's timesheet in its office form, from which a day opens the clock day.
TEST(PersonProfileHours, TheRowShowsForItsViewersAndOpensTheMembersTimesheet) {
  const struct {
    const char* what;
    Profile viewer;
    const char* member;
    bool shown;
  } cases[] = {
      {"an admin and a manager", kAdmin, "m1", true},
      {"a manager and a worker", kManager, "w1", true},
      {"a manager and an admin", kManager, "a2", false},
      {"a manager and themself", kManager, "m1", true},
  };
  for (const auto& k : cases) {
    // Each case has its own container, declared before the window so that the window and the
    // screen in it are destroyed first.
    pobi::ProviderContainer c(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(k.viewer)),
                      allPeopleProvider.overrideWithValue(QList<Profile>{kWorker, kManager, kAdmin}),
                      orgProfilesProvider.overrideWithValue(ProfilesById(QList<Profile>{kWorker, kManager, kAdmin})),
                      rowCacheProvider.overrideWithValue(std::optional<RowCache>())}});
    sheettest::Window window;
    // The scope is set on the whole window and not just the screen, since the timesheet opens
    // elsewhere in the same window.
    ProvidersOf::setScope(&window.window, &c);
    auto* screen = new PersonProfileScreen(c, QString::fromLatin1(k.member));
    auto* l = new QVBoxLayout(window.base);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen);
    // The details arrive later than the screen. Without this wait a missing hours row could simply
    // mean that nothing had loaded yet, and the case that expects no row would pass for the wrong
    // reason.
    ASSERT_TRUE(pumpUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("profile-details")) != nullptr; }))
        << k.what;
    auto* row = screen->findChild<FrameMenuRow*>(QStringLiteral("profile-hours"));
    EXPECT_EQ(row != nullptr, k.shown) << k.what;
    if (!row) continue;
    row->press()->activate();
    WorkerTimesheetScreen* opened = nullptr;
    EXPECT_TRUE(pumpUntil([&] {
      // Run on every turn of the wait, because the timesheet's opening motion can only be finished
      // once the page has been pushed.
      sheettest::finishMotion(window.nav);
      opened = window.window.findChild<WorkerTimesheetScreen*>();
      return opened != nullptr;
    })) << k.what;
    if (opened) EXPECT_EQ(opened->query().workerId, QString::fromLatin1(k.member)) << k.what;
  }
}

TEST(PersonProfilePride, TheCardsStandUnderTheHeaderWithTheirOwnGapBeforeTheFacts) {
  // Has the same id as the worker above, and the providers below are keyed by it. The housekeeper
  // flag gives the header a tag to measure against.
  const Profile hannah = member("w1", "worker", {{"full_name", "Hannah Reed"}, {"is_housekeeper", true}});
  EarnedBadge first;
  first.id = QStringLiteral("b1");
  first.userId = QStringLiteral("w1");
  first.badge = BadgeKind::firstWeek;
  first.earnedOn = QDate(2026, 3, 1);
  first.createdAt = pobi::Instant::fromDateTime(QDateTime(first.earnedOn, QTime(9, 0), QTimeZone::utc()));
  first.seenAt = first.createdAt;
  const QList<EarnedBadge> earned{first};
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(kAdmin)),
                    allPeopleProvider.overrideWithValue(QList<Profile>{hannah, kAdmin}),
                    rowCacheProvider.overrideWithValue(std::optional<RowCache>()),
                    prideOnProvider.overrideWithValue(true),
                    progressProvider(QStringLiteral("w1")).overrideWithValue(BadgeProgress::fromJson(QJsonObject{{"days_in", 40}})),
                    badgesProvider(QStringLiteral("w1")).overrideWithValue(earned),
                    streaksProvider(QStringLiteral("w1")).overrideWithValue(QHash<StreakKind, Streak>{})}});
  auto owned = std::make_unique<PersonProfileScreen>(c, QStringLiteral("w1"));
  PersonProfileScreen* screen = owned.get();
  ProvidersOf::setScope(screen, &c);
  // Tall enough for the cards and the facts to be laid out one below the other in a single view.
  screen->resize(390, 2400);
  screen->show();
  ASSERT_TRUE(pumpUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("badges-card")) &&
                                     screen->findChild<QWidget*>(QStringLiteral("profile-facts")); }));
  pobitest::settleView();
  // Positions are mapped to the screen, so widgets with different parents can be compared.
  const auto top = [&](const char* key) { return screen->findChild<QWidget*>(QLatin1String(key))->mapTo(screen, QPoint()).y(); };
  const auto bottom = [&](const char* key) {
    QWidget* w = screen->findChild<QWidget*>(QLatin1String(key));
    // y plus height is the first row below the widget, so top minus bottom is exactly the number
    // of empty pixels between two widgets.
    return w->mapTo(screen, QPoint(0, w->height())).y();
  };
  EXPECT_GT(top("profile-badge-0"), bottom("person-tags")) << "the marks close the header, under the tags";
  EXPECT_GT(top("badges-card"), bottom("profile-badge-0"));
  // The streaks are empty here, so the test doesn't assume a streaks card and measures from
  // whichever card is last.
  const char* last = screen->findChild<QWidget*>(QStringLiteral("streaks-card")) ? "streaks-card" : "badges-card";
  EXPECT_EQ(top("profile-facts") - bottom(last), 12) << "the cards' own gap, not the column's on top of it";
  // The measured screen is destroyed before the pictures, which build a fresh page for each
  // variant from the same container.
  owned.reset();
  pobitest::shootVariants(QStringLiteral("person-profile-pride"), [&](const pobitest::ShotVariant&) {
    auto* page = new PersonProfileScreen(c, QStringLiteral("w1"));
    ProvidersOf::setScope(page, &c);
    return page;
  });
}

// The facts: on the desktop each value stands at the end of its label's line under a "Facts" label;
// on a phone the two facts stand side by side, each centred, label over value.
TEST(PersonProfileFacts, ValuesAtTheLineEndOnTheDesktopAndTwoCentredFactsOnAPhone) {
  const Profile hannah = member("w1", "worker",
                                {{"full_name", "Hannah Reed"}, {"username", "hannah"}, {"member_since", "2026-02-01T09:00:00Z"}});
  // Pride is switched off, which leaves the badge and streak cards out of what is measured here.
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(kAdmin)),
                    allPeopleProvider.overrideWithValue(QList<Profile>{hannah, kAdmin}),
                    rowCacheProvider.overrideWithValue(std::optional<RowCache>()),
                    prideOnProvider.overrideWithValue(false)}});
  for (const QSize size : {QSize(1280, 2400), QSize(390, 2400)}) {
    // The 1000 is only this test's way to tell its own two sizes apart.
    const bool desktop = size.width() > 1000;
    SCOPED_TRACE(desktop ? "desktop" : "phone");
    PersonProfileScreen screen(c, QStringLiteral("w1"));
    ProvidersOf::setScope(&screen, &c);
    screen.resize(size);
    screen.show();
    ASSERT_TRUE(pumpUntil([&] { return screen.findChild<QWidget*>(QStringLiteral("profile-facts")) != nullptr; }));
    pobitest::settleView();
    QWidget* facts = screen.findChild<QWidget*>(QStringLiteral("profile-facts"));
    const QRect card(facts->mapTo(&screen, QPoint()), facts->size());
    // QRect's right() is one less than left plus width. Both sides of each comparison use it, so
    // the difference cancels out.
    const auto box = [&](const QWidget* w) { return QRect(w->mapTo(&screen, QPoint()), w->size()); };
    if (desktop) {
      const auto values = facts->findChildren<StyledText*>(QStringLiteral("profile-detail-value"));
      ASSERT_EQ(values.size(), 4) << "username, member since, language, last seen";
      for (StyledText* value : values) {
        // The value may sit several widgets deep in its row, so this climbs until it meets the
        // row. It ends at null if there is none, and the assertion then stops the test.
        auto* row = value->parentWidget();
        while (row && !qobject_cast<FrameRow*>(row)) row = row->parentWidget();
        ASSERT_TRUE(row);
        const QRect label = box(row->findChild<StyledText*>(QStringLiteral("frame-row-title")));
        EXPECT_NEAR(box(value).center().y(), label.center().y(), 2) << value->text().toStdString() << " on its label's line";
        // The value ends 16 px inside the card's edge, give or take 2 px.
        EXPECT_NEAR(box(value).right(), card.right() - 16, 2) << value->text().toStdString() << " at the line's end";
        EXPECT_LE(value->width(), 360);
      }
      bool labelled = false;
      // The label lies outside the card, so the whole screen is searched. With the card's top at
      // 500, the label's bottom must lie between 471 and 499, which rules out the same word
      // further up the page.
      for (StyledText* t : screen.findChildren<StyledText*>())
        if (t->text() == QStringLiteral("FACTS") && box(t).bottom() < card.top() && box(t).bottom() > card.top() - 30)
          labelled = true;
      EXPECT_TRUE(labelled) << "a Facts label just above the card";
    } else {
      QWidget* since = facts->findChild<QWidget*>(QStringLiteral("profile-member-since"));
      QWidget* seen = facts->findChild<QWidget*>(QStringLiteral("profile-last-seen"));
      ASSERT_TRUE(since && seen);
      EXPECT_EQ(box(since).top(), box(seen).top()) << "side by side";
      EXPECT_LT(box(since).right(), box(seen).left());
      // An odd width can't be halved evenly, hence the small tolerance.
      EXPECT_NEAR(box(since).width(), box(seen).width(), 2);
      for (QWidget* fact : {since, seen}) {
        auto* label = fact->findChild<StyledText*>(QStringLiteral("profile-fact-label"));
        auto* value = fact->findChild<StyledText*>(QStringLiteral("profile-fact-value"));
        ASSERT_TRUE(label && value);
        EXPECT_LT(box(label).bottom(), box(value).top()) << "label over value";
        EXPECT_EQ(value->text().isEmpty(), false);
      }
      // The phone form replaces the desktop rows: none of their values may remain in the card.
      EXPECT_EQ(facts->findChildren<QWidget*>(QStringLiteral("profile-detail-value")).size(), 0);
    }
  }
}

}  // namespace
