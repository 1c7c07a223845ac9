// The get-started page of a new team: it opens by itself only once after the team was created,
// Later puts a step off for as long as the page lives, and the screenshots of the page.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/admin/data/get_started_data.h"
#include "app/core/domain/admin/data/home_day_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/admin/ui/get_started_screen.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixture feeds this date in as the organisation's today, so the tests do not depend on the
// real clock. Tomorrow is 18 December.
const QDate kToday(2026, 12, 17);

// The defaults describe a team just created: its founder alone, no flat and nothing planned.
// container({}) relies on them.
struct Team {
  int members = 1;
  std::optional<app::FirstFlat> flat;
  int plannedTomorrow = 0;
};

// The container gets a pointer to the fixture's prefs. Tests hold the container in a local
// variable, so it is gone before the prefs are. Flags set through prefs and the pages under test
// therefore meet in one store.
struct GetStarted : ::testing::Test {
  std::unique_ptr<pobi::ProviderContainer> container(const Team& team) {
    const auto profile = app::Profile::fromJson(QJsonObject{{"id", "m0"}, {"org_id", "o1"}, {"role", "admin"}});
    QList<app::Profile> people;
    // Person 0 is the admin m0, the same id as the signed-in profile, and the rest are workers.
    // With members = 3 that gives m0, m1 and m2, so two people besides the founder.
    for (int i = 0; i < team.members; ++i)
      people << app::Profile::fromJson(
          QJsonObject{{"id", QStringLiteral("m%1").arg(i)}, {"org_id", "o1"}, {"role", i ? "worker" : "admin"}});
    // Tomorrow is the one date with an entry, and it is there even when nothing is planned, with 0
    // flats. The provider below copies these counts into its closure, because it runs after this
    // function has returned.
    app::DayCounts counts;
    counts.insert(kToday.addDays(1), app::DaySummary{.flats = team.plannedTomorrow});
    const std::optional<app::FirstFlat> flat = team.flat;
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {
            app::sharedPreferencesProvider.overrideWithValue(&prefs),
            app::profileProvider.overrideWithValue(app::ProfileValue(profile)),
            app::myMembershipsProvider.overrideWithValue(
                QList<app::OrgMembership>{{.orgId = "o1", .name = "Harbour Clean", .role = "admin"}}),
            app::orgProfilesProvider.overrideWithValue(app::ProfilesById(people)),
            app::orgFirstFlatProvider.overrideWithValue(flat),
            app::orgTodayProvider.overrideWith([](pobi::Ref&) {
              // A stream that hands over today as soon as it is listened to and sends nothing
              // afterwards, so the empty subscription has nothing to cancel.
              return pobi::Stream<QDate>([](pobi::StreamHandlers<QDate> h) {
                h.onData(kToday);
                return pobi::StreamSubscription();
              });
            }),
            app::homeDayCountsProvider.overrideWith(
                [counts](pobi::Ref&, const QDate&) -> QCoro::Task<app::DayCounts> { co_return counts; })}});
  }
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
};

// Whether the page shows a view of that name, once the views it replaced are gone.
bool shows(QWidget* page, const char* name) {
  // A view removed with deleteLater stays a child of the page until its deferred delete is
  // handled, and findChild would still return it. Sending those events now makes a replaced button
  // count as gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return page->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr;
}

// A missing view and one without text both give an empty string, so the tests wait for a non-empty
// "start-progress" as the sign that the page has loaded.
QString shownText(QWidget* root, const char* name) {
  auto* text = root->findChild<app::StyledText*>(QString::fromLatin1(name));
  return text ? text->text() : QString();
}

TEST_F(GetStarted, ThePageOpensByItselfOnlyOnceAfterATeamWasCreated) {
  auto c = container({});
  // The scheduled column is what openGetStartedOnce returns, and pushed is what has happened after
  // the wait. The last row separates the two: with the navigator not shown the call still returns
  // true, but no page comes and the created flag stays. So the flag is dropped on opening, not on
  // scheduling.
  struct Case {
    const char* name;
    bool created, joined, shown;
    bool scheduled;
    int pushed;  // pages pushed over the base
    bool createdLeft;
  } cases[] = {{"nothing created", false, false, true, false, 0, false},
               {"joined only: the flag is dropped", false, true, true, false, 0, false},
               {"created: opens and drops the flag", true, true, true, true, 1, false},
               {"created but the view went away: kept for next time", true, false, false, true, 0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The rows share the fixture's prefs, so both flags are removed first and a row starts from
    // its own values alone.
    prefs.remove(app::OnboardingFlags::kCreated);
    prefs.remove(app::OnboardingFlags::kJoined);
    if (k.created) prefs.setBool(app::OnboardingFlags::kCreated, true);
    if (k.joined) prefs.setBool(app::OnboardingFlags::kJoined, true);
    auto* base = new QWidget;
    pobi::Navigator nav(base);
    nav.resize(390, 844);
    if (k.shown) nav.show();
    EXPECT_EQ(app::openGetStartedOnce(base, *c), k.scheduled);
    EXPECT_FALSE(prefs.getBool(app::OnboardingFlags::kJoined).value_or(false));
    // The result is ignored on purpose. In the rows that expect no page the condition cannot come
    // true, so the full 500 ms pass and an unwanted page has time to show up before the depth is
    // checked.
    pobitest::waitUntil([&] { return nav.depth() == k.pushed && k.pushed > 0; }, 500);
    EXPECT_EQ(nav.depth(), k.pushed);
    EXPECT_EQ(prefs.getBool(app::OnboardingFlags::kCreated).value_or(false), k.createdLeft);
    if (k.pushed == 1) {
      EXPECT_FALSE(app::openGetStartedOnce(base, *c)) << "a second start opens nothing";
      EXPECT_NE(nav.findChild<app::GetStartedScreen*>(), nullptr);
    }
  }
}

TEST_F(GetStarted, LaterPutsAStepOffOnlyWhileThePageLives) {
  // With three members the invite step is done, while there is no flat and nothing planned for
  // tomorrow. That gives the "1 of 3 done" checked below.
  auto c = container({.members = 3, .plannedTomorrow = 0});
  // Both visits use the same container and prefs. If the put-off were kept in either of them, the
  // second page would start without its Later button.
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    auto* page = new app::GetStartedScreen(*c);
    pobi::Navigator nav(page);
    nav.resize(390, 844);
    nav.show();
    pobitest::waitUntil([&] { return !shownText(page, "start-progress").isEmpty(); }, 2000);
    EXPECT_EQ(shownText(page, "start-progress"), QStringLiteral("1 of 3 done"));
    EXPECT_EQ(shownText(page, "start-org"), QStringLiteral("HARBOUR CLEAN"));
    auto* later = page->findChild<app::PressFeedback*>(QStringLiteral("start-plan-day-later"));
    ASSERT_NE(later, nullptr) << "a step put off on an earlier visit is open again";
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("start-invite-later")), nullptr) << "done steps have no Later";
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("start-plan-day-do")), nullptr);
    later->activate();
    // The button is deleted during this wait, since shows() runs the deferred deletes. The pointer
    // in later must not be used after it.
    pobitest::waitUntil([&] { return !shows(page, "start-plan-day-later"); }, 1000);
    EXPECT_FALSE(shows(page, "start-plan-day-later"));
    EXPECT_FALSE(shows(page, "start-plan-day-do"));
    // The card itself outlives its two buttons and can still be pressed.
    auto* card = page->findChild<app::PressFeedback*>(QStringLiteral("start-plan-day"));
    ASSERT_NE(card, nullptr);
    // The first visit ends with the step still put off, because that is what the second visit has
    // to find undone. Taking it back is therefore tried in the second visit only.
    if (visit == 1) {
      card->activate();  // tapping the put-off card takes it back
      pobitest::waitUntil([&] { return shows(page, "start-plan-day-later"); }, 1000);
      EXPECT_TRUE(shows(page, "start-plan-day-later"));
    }
  }
}

TEST_F(GetStarted, ADesktopShowsATitleBarOverTheStepsAPhoneItsBackBar) {
  auto c = container({.members = 1, .plannedTomorrow = 0});
  struct Case {
    QSize size;
    bool desktop;
  } cases[] = {{QSize(390, 844), false}, {QSize(1280, 800), true}};
  for (const Case& k : cases) {
    app::GetStartedScreen page(*c);
    page.resize(k.size);
    page.show();
    pobitest::waitUntil([&] { return !shownText(&page, "start-progress").isEmpty(); }, 2000);
    auto* bar = page.findChild<QWidget*>(QStringLiteral("start-app-bar"));
    auto* back = page.findChild<QWidget*>(QStringLiteral("start-back"));
    // Both bars exist at either width and the page switches their visibility, so finding them
    // proves nothing and the checks below use isVisible(), which needs the page to be shown.
    ASSERT_TRUE(bar && back);
    EXPECT_EQ(bar->isVisible(), k.desktop) << k.size.width();
    EXPECT_EQ(back->isVisible(), !k.desktop) << k.size.width();
  }
}

TEST_F(GetStarted, Screenshots) {
  auto c = container({.members = 1,
                      .flat = app::FirstFlat{QStringLiteral("Harbour 1"), QStringLiteral("2 Quay Street")},
                      .plannedTomorrow = 0});
  pobitest::shootVariants(QStringLiteral("get-started-page"), [&](const pobitest::ShotVariant&) {
    auto* page = new app::GetStartedScreen(*c);
    // The page fills in after it is made, so the wait keeps the picture from being taken of an
    // empty one.
    pobitest::waitUntil([&] { return !shownText(page, "start-progress").isEmpty(); }, 2000);
    return page;
  });
}

}  // namespace
