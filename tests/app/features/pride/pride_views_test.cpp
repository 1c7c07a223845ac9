// The badge mark, the badge card's tiles and rows, the badge sheet, the streaks card, the marks row,
// the orders of a member's badges and the badge watch, over fake answers; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/widgets/orgs/org_switcher_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/pride/logic/earned_badges.h"
#include "app/features/pride/ui/badge_cards.h"
#include "app/features/pride/ui/badge_mark.h"
#include "app/features/pride/ui/badge_watch.h"
#include "app/features/pride/ui/profile_pride_cards.h"
#include "app/l10n/app_localizations.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

// The id is fixed at p1 because earned() gives its badges to that user and the watch tests
// override badgesProvider for p1; another id here would leave the watch without its fake badges.
// The role and the two work flags decide which streaks and hints appear, so each caller spells
// them out.
Profile person(const char* role, bool housekeeper, bool handyman, const char* name = "Hannah Brook") {
  return Profile::fromJson(QJsonObject{{"id", "p1"}, {"org_id", "o1"}, {"role", role}, {"full_name", name},
                                       {"is_housekeeper", housekeeper}, {"is_handyman", handyman},
                                       {"timezone", "Europe/London"}});
}

// Makes a badge that counts as seen unless told otherwise. With seen false, seenAt stays unset,
// and that is what unseen() and the watch go by. createdHour matters just for badges of the same
// day, where the time made breaks the tie.
EarnedBadge earned(const char* id, BadgeKind kind, QDate on, int createdHour = 9, bool seen = true) {
  EarnedBadge b;
  b.id = QString::fromLatin1(id);
  b.userId = QStringLiteral("p1");
  b.badge = kind;
  b.earnedOn = on;
  // Built in UTC, so the instant does not shift with the time zone of the machine that runs the
  // tests.
  b.createdAt = pobi::Instant::fromDateTime(QDateTime(on, QTime(createdHour, 0), QTimeZone::utc()));
  if (seen) b.seenAt = b.createdAt;
  return b;
}

QStringList ids(const QList<EarnedBadge>& list) {
  QStringList out;
  for (const EarnedBadge& b : list) out << b.id;
  return out;
}

// A missing label gives a marker text rather than a null dereference, so a failed lookup shows up
// as a plain mismatch in the expectation.
QString text(QWidget* in, const char* key) {
  auto* s = in->findChild<StyledText*>(QString::fromLatin1(key));
  return s ? s->text() : QStringLiteral("<none>");
}

// Lists the wire names of the shown tiles by cutting the 11 characters of "badge-tile-" off the
// object names: "badge-tile-flats_100" becomes "flats_100". The test asks isHidden() and not
// isVisible(), since the card under test is never shown and isVisible() would be false for all its
// children.
QStringList tiles(QWidget* card) {
  QStringList out;
  for (auto* w : card->findChildren<PressFeedback*>())
    if (w->objectName().startsWith(QStringLiteral("badge-tile-")) && !w->isHidden()) out << w->objectName().mid(11);
  return out;
}

// The parsed result is dereferenced unchecked, so the object given here must be one that fromJson
// accepts.
BadgeProgress counters(const QJsonObject& o) { return *BadgeProgress::fromJson(o); }

TEST(PrideViews, MarkRingsAndGlyphsGrowWithTheSize) {
  struct Case {
    double size, ring, glyph;
  };
  // At 40 and 96 the ring is 5.5 percent of the size: 40 x 0.055 = 2.2 and 96 x 0.055 = 5.28. The
  // same share would give 1.1 at 20 and 1.54 at 28, where 1.5 and 1.6 are expected, so small marks
  // have a relatively heavier ring. The glyph sizes are whole numbers near 55 percent: 28 gives
  // 15.4 and expects 15, 96 gives 52.8 and expects 52.
  for (const Case& c : std::vector<Case>{{20, 1.5, 11}, {28, 1.6, 15}, {40, 2.2, 22}, {96, 5.28, 52}}) {
    EXPECT_DOUBLE_EQ(BadgeMark::ringWidth(c.size), c.ring) << c.size;
    EXPECT_DOUBLE_EQ(BadgeMark::glyphSize(c.size), c.glyph) << c.size;
  }
  // A glyph and an object name passed in take the place of those the kind would give. A
  // milestone's mark relies on this: its kind is a mere filler, and the two checks below would
  // fail if firstWeek showed through.
  BadgeMark milestone(BadgeKind::firstWeek, 28, false, LumoGlyph::milestoneShield, QStringLiteral("milestone-mark"));
  EXPECT_EQ(milestone.objectName(), QStringLiteral("milestone-mark"));
  EXPECT_EQ(milestone.glyph(), LumoGlyph::milestoneShield);
  // Without a name of its own the mark is called after its kind's wire name, which is how tests
  // find it inside a card.
  EXPECT_EQ(BadgeMark(BadgeKind::tenInRow, 40, true).objectName(), QStringLiteral("badge-mark-ten_in_row"));
}

TEST(PrideViews, EarnedBadgesOrderNewestFirstAndKeepOnePerKind) {
  // The input is deliberately out of date order. By day c (3 March) comes before b (2 March) and a
  // (1 March), while d drops out because it has been seen.
  const QList<EarnedBadge> list{earned("a", BadgeKind::firstWeek, QDate(2031, 3, 1), 9, false),
                                earned("c", BadgeKind::flats100, QDate(2031, 3, 3), 9, false),
                                earned("b", BadgeKind::oneYear, QDate(2031, 3, 2), 9, false),
                                earned("d", BadgeKind::tenInRow, QDate(2031, 2, 2))};
  EXPECT_EQ(ids(EarnedBadges(list).unseen()), (QStringList{"c", "b", "a"}));
  // Same day: the later made wins; a full tie keeps the first met.
  const QList<EarnedBadge> twice{earned("x", BadgeKind::flats100, QDate(2031, 3, 3), 8),
                                 earned("y", BadgeKind::flats100, QDate(2031, 3, 3), 10),
                                 earned("z", BadgeKind::flats100, QDate(2031, 3, 3), 10)};
  // x was made at 8 and loses to the two made at 10. y and z agree in day and hour, so y stays for
  // standing first in the list.
  EXPECT_EQ(ids(EarnedBadges(twice).byKind()), QStringList{"y"});
  const QList<EarnedBadge> five{earned("1", BadgeKind::firstWeek, QDate(2031, 1, 1)),
                                earned("2", BadgeKind::perfectMonth, QDate(2031, 1, 5)),
                                earned("3", BadgeKind::flats100, QDate(2031, 1, 3)),
                                earned("4", BadgeKind::oneYear, QDate(2031, 1, 4)),
                                earned("5", BadgeKind::tenInRow, QDate(2031, 1, 2))};
  // By day the order is 2 (5 January), 4 (the 4th), 3 (the 3rd), 5 (the 2nd) and 1 (the 1st), and
  // the first three are kept.
  EXPECT_EQ(ids(EarnedBadges(five).latest(3)), (QStringList{"2", "4", "3"}));
  EXPECT_TRUE(EarnedBadges({}).kinds().isEmpty());

  // The marks row: the three newest kinds, in the kinds' order.
  BadgeMarksRow row(five);
  // The row picks badges 2, 4 and 3 as the newest, then sets them out by kind and not by date. Its
  // marks are named by place, from profile-badge-0 on, so the glyph is what tells which kind
  // stands where.
  EXPECT_EQ(row.findChildren<BadgeMark*>().size(), 3);
  EXPECT_EQ(row.findChild<BadgeMark*>(QStringLiteral("profile-badge-0"))->glyph(), LumoGlyph::badgeHouse);
  EXPECT_EQ(row.findChild<BadgeMark*>(QStringLiteral("profile-badge-2"))->glyph(), LumoGlyph::badgeStopwatch);

  // A badge that carries a month belongs to that month, whatever day it was earned. This one came
  // on 2 April for March and so counts for March, while forFeb came on 31 March for February and
  // does not. The flats badge has no month and goes by its earned day.
  EarnedBadge april = earned("p", BadgeKind::perfectMonth, QDate(2031, 4, 2));
  april.month = QDate(2031, 3, 1);
  EarnedBadge forFeb = earned("q", BadgeKind::perfectMonth, QDate(2031, 3, 31));
  forFeb.month = QDate(2031, 2, 1);
  const QList<EarnedBadge> month{april, forFeb, earned("f", BadgeKind::flats100, QDate(2031, 3, 31))};
  EXPECT_EQ(ids(badgesOfMonth(month, QDate(2031, 3, 1))), (QStringList{"p", "f"}));
}

TEST(PrideViews, StreakLabelsFollowTheMembersWork) {
  const AppLocalizations& t = uiTexts();
  struct Case {
    const char* what;
    std::optional<Profile> who;
    QList<StreakKind> kinds;
  };
  // On time needs the worker role as well as the housekeeping flag, so the manager keeps five star
  // alone. Without either flag there is nothing to count and the list is empty. With no profile at
  // all both streaks are listed, so an unknown member is not treated like one without work.
  const std::vector<Case> cases = {
      {"a housekeeping worker", person("worker", true, false), {StreakKind::fiveStar, StreakKind::onTime}},
      {"a housekeeping manager", person("manager", true, false), {StreakKind::fiveStar}},
      {"a worker with neither flag", person("worker", false, false), {}},
      {"nobody known", std::nullopt, {StreakKind::fiveStar, StreakKind::onTime}},
  };
  for (const Case& c : cases) {
    QList<StreakKind> got;
    // The labels are dropped here and the kinds compared as a list, so their order counts too:
    // five star comes before on time.
    for (const auto& [kind, label] : streakLabels(t, c.who)) got << kind;
    EXPECT_EQ(got, c.kinds) << c.what;
  }
  // A handyman's five-star streak is worded for jobs. Taking first() needs a list that is not
  // empty, which the handyman flag provides.
  EXPECT_EQ(streakLabels(t, person("worker", false, true)).first().second, t.prideStreakFiveStarJobs());
}

TEST(PrideViews, TheBadgeCardShowsThreeTilesUntilOpened) {
  const AppLocalizations& t = uiTexts();
  // A manager with no badge and no progress: the card shows no tiles, so there is nothing for a
  // show-all button to open, and the office hint stands in. The worker's card further down must
  // not have that hint.
  BadgesCard none({}, counters({{"days_in", 0}}), person("manager", false, false), {});
  EXPECT_EQ(text(&none, "badges-count"), t.prideBadgesNone());
  EXPECT_NE(none.findChild<QWidget*>(QStringLiteral("badges-office-hint")), nullptr);
  EXPECT_EQ(none.tileCount(), 0);
  EXPECT_EQ(none.findChild<QWidget*>(QStringLiteral("badges-show-all")), nullptr);

  // Two earned, five under way, nearest first; a kind at nothing (this month's) gives no tile.
  const QList<EarnedBadge> two{earned("a", BadgeKind::firstWeek, QDate(2031, 1, 1)),
                               earned("b", BadgeKind::flats100, QDate(2031, 2, 1))};
  // The expected order of the unearned tiles fits the share reached: 4 of 10 in a row is 40
  // percent, 120 of 500 flats 24, 120 of 1000 flats 12, 40 days of a year about 11, and 3 of 30 on
  // time 10. The earned ones come before them, newest first.
  const BadgeProgress p = counters({{"days_in", 40}, {"flats", 120}, {"five_star", 4}, {"on_time", 3}});
  std::optional<BadgeKind> opened;
  // The callback writes to opened by reference, so opened is declared before the card and outlives
  // it.
  BadgesCard card(two, p, person("worker", true, false), [&](BadgeKind k, std::optional<EarnedBadge>) { opened = k; });
  // The card is not shown, so it gets a width by hand. 390 lies below the 560 at which columnsFor
  // moves from three columns to four.
  card.resize(390, 600);
  EXPECT_EQ(text(&card, "badges-count"), t.prideBadgesEarned(2));
  EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("badges-office-hint")), nullptr);
  EXPECT_EQ(tiles(&card), (QStringList{"flats_100", "first_week", "ten_in_row"}));
  auto* more = card.findChild<PressFeedback*>(QStringLiteral("badges-show-all"));
  ASSERT_NE(more, nullptr);
  // Two earned and five under way make seven tiles; three are on show, which leaves four for the
  // button to announce.
  EXPECT_EQ(more->findChildren<StyledText*>().first()->text(), t.prideBadgesShowRest(4));
  more->activate();
  // Lets events queued by the press run before the tiles are read again.
  QCoreApplication::processEvents();
  EXPECT_EQ(tiles(&card), (QStringList{"flats_100", "first_week", "ten_in_row", "flats_500", "flats_1000", "one_year",
                                       "thirty_on_time"}));
  EXPECT_FALSE(tiles(&card).contains(QStringLiteral("perfect_month"))) << "nothing yet, no tile";
  EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("badges-hide-rest")), nullptr);
  // A tile not yet earned can be opened as well, and it reports its own kind.
  card.findChild<PressFeedback*>(QStringLiteral("badge-tile-flats_500"))->activate();
  EXPECT_EQ(opened, BadgeKind::flats500);

  // 560 is the first width with four columns; one pixel less still gives three.
  EXPECT_EQ(BadgesCard::columnsFor(560), 4);
  EXPECT_EQ(BadgesCard::columnsFor(559), 3);
}

TEST(PrideViews, TheSheetSaysWhenOrHowFar) {
  const AppLocalizations& t = uiTexts();
  QWidget host;
  // With neither a badge nor a caption the sheet has nothing to say about when or how far, so that
  // line is left out altogether rather than shown empty. The level line is filled with the name of
  // the lower level, Planner 50, for a badge of 200.
  std::unique_ptr<QWidget> bare(buildBadgeSheet({.kind = BadgeKind::planner200}, &host));
  EXPECT_EQ(bare->findChild<QWidget*>(QStringLiteral("badge-sheet-when")), nullptr);
  EXPECT_EQ(text(bare.get(), "badge-sheet-next-level"), t.prideBadgeNextLevel(QStringLiteral("Planner 50")));
  // An earned badge puts its day in the same label that otherwise holds the caption. One year has
  // no lower level to name, so the level line is missing.
  std::unique_ptr<QWidget> got(buildBadgeSheet({.badge = earned("a", BadgeKind::oneYear, QDate(2031, 3, 5)),
                                                .kind = BadgeKind::oneYear},
                                               &host));
  EXPECT_EQ(text(got.get(), "badge-sheet-when"), QStringLiteral("Earned 5 Mar 2031"));
  EXPECT_EQ(got->findChild<QWidget*>(QStringLiteral("badge-sheet-next-level")), nullptr);
  EXPECT_NE(got->findChild<QWidget*>(QStringLiteral("badge-sheet-done")), nullptr);
  std::unique_ptr<QWidget> far(buildBadgeSheet({.kind = BadgeKind::flats500, .caption = QStringLiteral("120 of 500 flats")},
                                               &host));
  EXPECT_EQ(text(far.get(), "badge-sheet-when"), QStringLiteral("120 of 500 flats"));
}

TEST(PrideViews, StreakCaptionsSayWhenARunBrokeToday) {
  const AppLocalizations& t = uiTexts();
  const WallTime today(QDate(2031, 3, 5));
  QHash<StreakKind, Streak> streaks;
  // A run at 0 whose last date is today means it broke today, and the caption then tells the 12 it
  // had reached.
  streaks.insert(StreakKind::onTime, Streak{StreakKind::onTime, 0, 12, std::nullopt, QDate(2031, 3, 5)});
  StreaksCard card(streaks, today, person("worker", true, false));
  auto captions = card.findChildren<StyledText*>(QStringLiteral("streak-caption"));
  // Asserted before indexing: a housekeeping worker has two streaks, so captions[0] is five star
  // and captions[1] on time.
  ASSERT_EQ(captions.size(), 2);
  EXPECT_EQ(captions[0]->text(), t.prideBestEver(0)) << "no five-star row yet";
  EXPECT_EQ(captions[1]->text(), t.prideBrokeToday(12));
  // With the last date one day back the same zero run is old news, and the caption returns to the
  // best ever, 12.
  streaks[StreakKind::onTime].lastOn = QDate(2031, 3, 4);
  StreaksCard yesterday(streaks, today, person("worker", true, false));
  EXPECT_EQ(yesterday.findChildren<StyledText*>(QStringLiteral("streak-caption"))[1]->text(), t.prideBestEver(12));
  StreaksCard office(streaks, today, person("manager", false, false));
  EXPECT_TRUE(office.isHidden());
}

// The fake transport comes before the client that is built on it, and both live in the fixture, so
// they outlast the container and widgets a test body creates. Token refresh is switched off
// because the tests count requests and read the first one as the mark-seen call.
struct WatchFixture : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // A worker with pride on whose badges are `list`; the mark-seen call answers 204.
  std::unique_ptr<pobi::ProviderContainer> containerWith(const QList<EarnedBadge>& list) {
    // The answer is set before the container exists, so it is ready by the time a watch makes its
    // call.
    http->answer(pobitest::jsonResponse(204, ""));
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(person("worker", true, false))),
                      supabaseClientProvider.overrideWithValue(&client), prideOnProvider.overrideWithValue(true),
                      badgesProvider(QStringLiteral("p1")).overrideWithValue(list)}});
  }
};

TEST_F(WatchFixture, TheWatchMarksEveryFreshBadgeSeenOnceAndSkipsSeenOnes) {
  // w0 is the newest of all but already seen, so it must be missing from the call, and the other
  // three go out newest first. BadgeWatch::handled() is reached without an instance and is shared
  // by the whole run; the watch tests therefore use ids of their own (w, g and q), or one test's
  // badges would count as handled in the next.
  const QList<EarnedBadge> list{earned("w1", BadgeKind::firstWeek, QDate(2031, 3, 1), 9, false),
                                earned("w3", BadgeKind::flats100, QDate(2031, 3, 3), 9, false),
                                earned("w2", BadgeKind::oneYear, QDate(2031, 3, 2), 9, false),
                                earned("w0", BadgeKind::tenInRow, QDate(2031, 3, 4))};
  http->answer(pobitest::jsonResponse(204, ""));
  // Declared before home, so home and the watches in it are destroyed first and do not outlive the
  // container they were given.
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(person("worker", true, false))),
                    supabaseClientProvider.overrideWithValue(&client), prideOnProvider.overrideWithValue(true),
                    badgesProvider(QStringLiteral("p1")).overrideWithValue(list)}});
  QWidget home;
  auto* watch = new BadgeWatch(c, &home);
  home.show();
  // The call goes out from the event loop some time after the home is shown, hence a wait and not
  // a direct check.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !http->requests.empty(); }, 2000));
  EXPECT_EQ(QJsonDocument::fromJson(http->requests[0].body).object().value(QStringLiteral("p_ids")).toArray(),
            (QJsonArray{"w3", "w2", "w1"}));
  EXPECT_TRUE(BadgeWatch::handled().contains(QStringLiteral("w3")));
  EXPECT_FALSE(BadgeWatch::handled().contains(QStringLiteral("w0"))) << "seen already";
  // A second home in the same run celebrates none of them again.
  auto* again = new BadgeWatch(c, &home);
  // Gives a second call time to appear; without running the event loop the count below would hold
  // whatever the new watch did.
  QTest::qWait(50);
  EXPECT_EQ(http->requests.size(), 1u);
  // The watch takes up no room in the home it sits in.
  EXPECT_EQ(watch->size(), QSize(0, 0));
  delete again;
}

// A home kept behind the legal gate celebrates nothing and marks nothing seen until it is shown.
TEST_F(WatchFixture, TheWatchWaitsForTheHomeToShowBehindTheGate) {
  const auto c = containerWith({earned("g1", BadgeKind::firstWeek, QDate(2031, 3, 1), 9, false)});
  QStackedWidget window;
  auto* gate = new QWidget;
  auto* home = new QWidget;
  // The first page added to a stacked widget becomes the current one, so the gate is on top and
  // home stays hidden although the window is shown.
  window.addWidget(gate);
  window.addWidget(home);
  new BadgeWatch(*c, home);
  window.show();
  QTest::qWait(200);
  EXPECT_TRUE(http->requests.empty()) << "nothing marked seen behind the gate";
  // Not handled either: a badge put on that list too early would be skipped once the home does
  // show.
  EXPECT_FALSE(BadgeWatch::handled().contains(QStringLiteral("g1")));
  // Making home the current page shows it, and that alone has to start the watch.
  window.setCurrentWidget(home);
  ASSERT_TRUE(pobitest::waitUntil([&] { return !http->requests.empty(); }, 2000));
  EXPECT_EQ(QJsonDocument::fromJson(http->requests[0].body).object().value(QStringLiteral("p_ids")).toArray(),
            (QJsonArray{"g1"}));
}

// At a first sign-in of a member of several companies the question of which to open comes first: the
// celebration waits while it may still be asked or stands open, and follows once it is answered.
TEST_F(WatchFixture, TheWatchWaitsForTheCompanyQuestion) {
  const auto c = containerWith({earned("q1", BadgeKind::firstWeek, QDate(2031, 3, 1), 9, false)});
  // Set before the watch is built, so there is no moment in which it could see the question as
  // settled.
  c->notifier(companyQuestionPendingProvider).set(true);
  QWidget home;
  new BadgeWatch(*c, &home);
  home.show();
  QTest::qWait(200);
  EXPECT_TRUE(http->requests.empty()) << "celebrated over the question";
  EXPECT_FALSE(BadgeWatch::handled().contains(QStringLiteral("q1")));
  // The home has been visible all along here, so the change of this provider is the sole thing
  // that can set off the celebration.
  c->notifier(companyQuestionPendingProvider).set(false);
  ASSERT_TRUE(pobitest::waitUntil([&] { return !http->requests.empty(); }, 2000));
  EXPECT_EQ(QJsonDocument::fromJson(http->requests[0].body).object().value(QStringLiteral("p_ids")).toArray(),
            (QJsonArray{"q1"}));
}

// Adding the content to the layout makes it a child of the new page. That matters for the badge
// sheet's picture, where the host is a local that dies when the builder returns. The stretch keeps
// the content at its own height at the top.
QWidget* page(QWidget* content) {
  auto* scroll = new QWidget;
  scroll->setAutoFillBackground(true);
  auto* col = new QVBoxLayout(scroll);
  col->setContentsMargins(16, 16, 16, 16);
  col->addWidget(content);
  col->addStretch(1);
  return scroll;
}

TEST(PrideViews, Screenshots) {
  const QList<EarnedBadge> list{earned("a", BadgeKind::firstWeek, QDate(2031, 1, 1)),
                                earned("b", BadgeKind::flats100, QDate(2031, 2, 1)),
                                earned("c", BadgeKind::tenInRow, QDate(2031, 2, 20))};
  const BadgeProgress p = counters({{"days_in", 200}, {"joined", "2030-08-01"}, {"flats", 120}, {"on_time", 12}});
  QHash<StreakKind, Streak> streaks;
  streaks.insert(StreakKind::fiveStar, Streak{StreakKind::fiveStar, 6, 14, std::nullopt, QDate(2031, 3, 4)});
  // The first function builds new widgets for each variant; the second opens the card on the built
  // page, so the tiles behind the button are in the picture too.
  pobitest::shootVariants(QStringLiteral("pride-profile-cards"), [&](const pobitest::ShotVariant&) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(new BadgeMarksRow(list), 0, Qt::AlignHCenter);
    auto* card = new BadgesCard(list, p, person("worker", true, false), {});
    col->addWidget(card);
    col->addWidget(new StreaksCard(streaks, WallTime(QDate(2031, 3, 5)), person("worker", true, false)));
    return page(box);
  }, [](QWidget* root) {
    // The button exists just when there are more tiles than the closed card shows, so it may be
    // missing.
    if (auto* more = root->findChild<PressFeedback*>(QStringLiteral("badges-show-all"))) more->activate();
  });
  // The office's tiles: long names wrap to a third line rather than being cut ("Aufgaben abgezeichnet 50").
  const QList<EarnedBadge> office{earned("d", BadgeKind::problemSolver10, QDate(2031, 2, 1))};
  const BadgeProgress officeProgress =
      counters({{"days_in", 200}, {"joined", "2030-08-01"}, {"tasks_given", 18}, {"tasks_signed", 11}, {"deliveries", 4}});
  pobitest::shootVariants(QStringLiteral("pride-profile-cards-office"), [&](const pobitest::ShotVariant&) {
    return page(new BadgesCard(office, officeProgress, person("manager", false, false), {}));
  }, [](QWidget* root) {
    if (auto* more = root->findChild<PressFeedback*>(QStringLiteral("badges-show-all"))) more->activate();
  });
  pobitest::shootVariants(QStringLiteral("pride-badge-sheet"), [&](const pobitest::ShotVariant&) {
    QWidget host;
    // Planner 200 is not earned here, so the caption fills the line where an earned badge has its
    // day.
    return page(buildBadgeSheet({.kind = BadgeKind::planner200,
                                 .profile = person("manager", false, false),
                                 .caption = QStringLiteral("60 of 200 days planned")},
                                &host));
  });
}

}  // namespace
