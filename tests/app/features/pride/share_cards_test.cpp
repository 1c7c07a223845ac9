// The badge's and the milestone's share pictures: their files' names, what they hold at their fixed
// size, and a share from the badge sheet and from the milestone rows; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/widgets/pride/pride_glyphs.h"
#include "app/features/admin/ui/admin_home_screen.h"
#include "app/features/pride/ui/badge_cards.h"
#include "app/features/pride/ui/milestone_cards.h"
#include "app/features/pride/ui/months/month_share_card.h"
#include "app/features/pride/ui/share_cards.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QCoroTimer>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace share_cards_test {

using namespace app;

// The month is left empty unless given, and that decides whether a share picture names a month or
// a day.
EarnedBadge earned(BadgeKind kind, QDate on, std::optional<QDate> month = std::nullopt) {
  EarnedBadge b;
  b.id = QStringLiteral("b1");
  b.userId = QStringLiteral("p1");
  b.badge = kind;
  b.month = month;
  b.earnedOn = on;
  b.createdAt = pobi::Instant::fromDateTime(QDateTime(on, QTime(9, 0), QTimeZone::utc()));
  b.seenAt = b.createdAt;
  return b;
}

// Gives a visible marker when the label is missing, so a test fails on the text instead of on a
// null pointer.
QString text(QWidget* in, const char* key) {
  auto* s = in->findChild<StyledText*>(QString::fromLatin1(key));
  return s ? s->text() : QStringLiteral("<none>");
}

// Every share the sheet hands on, as the system share sheet would get it.
struct Shares {
  int calls = 0;
  QByteArray png;
  QString name;
  pobi::ProviderContainer container{pobi::ProviderContainer::Options{
      .overrides = {prideShareProvider.overrideWithValue(PrideShare(
          [this](QWidget*, QByteArray bytes, QString named, QString) -> QCoro::Task<void> {
            // There is no suspension between counting and storing, so a test that has waited for
            // calls to reach 1 can read png and name at once.
            ++calls;
            png = bytes;
            name = named;
            co_return;
          }))}}};
};

TEST(ShareCards, FileNamesKeepABadgesUnderscoresAndTurnAMilestonesIntoHyphens) {
  struct Case {
    QString got, want;
  };
  // Both names put "pobi-" before the wire name. A badge keeps it as it is, first_week; a
  // milestone has its underscores replaced, so five_star_100 gives five-star-100.
  for (const Case& c : std::vector<Case>{
           {badgeShareFileName(BadgeKind::firstWeek), QStringLiteral("pobi-first_week.png")},
           {badgeShareFileName(BadgeKind::planner200), QStringLiteral("pobi-planner_200.png")},
           {milestoneShareFileName(MilestoneKind::fiveStar100), QStringLiteral("pobi-five-star-100.png")},
           {milestoneShareFileName(MilestoneKind::clockIns10000), QStringLiteral("pobi-clock-ins-10000.png")},
           {milestoneShareFileName(MilestoneKind::oneYear), QStringLiteral("pobi-one-year.png")}})
    EXPECT_EQ(c.got, c.want);
}

TEST(ShareCards, ABadgePictureNamesThePersonTheBadgeAndItsDayOrMonth) {
  const AppLocalizations& t = uiTexts();
  struct Case {
    const char* name;
    EarnedBadge badge;
    QString when;
  };
  // The perfect month was earned on 2 April for March, so the picture has to say March and not
  // April. The third case is also a month's badge but has no month set, and the picture falls back
  // to the earned day.
  for (const Case& c : std::vector<Case>{
           {"a day's badge", earned(BadgeKind::tenInRow, QDate(2031, 3, 5)), QStringLiteral("5 Mar 2031")},
           {"a month's badge by its month", earned(BadgeKind::perfectMonth, QDate(2031, 4, 2), QDate(2031, 3, 1)),
            QStringLiteral("March 2031")},
           {"a month's badge without a month", earned(BadgeKind::neverLateMonth, QDate(2031, 4, 2)),
            QStringLiteral("2 Apr 2031")}}) {
    BadgeShareCard card(c.badge, QStringLiteral("Hannah"), QStringLiteral("HR"));
    EXPECT_EQ(card.size(), QSize(270, 480)) << c.name;
    EXPECT_EQ(text(&card, "share-first-name"), QStringLiteral("Hannah")) << c.name;
    EXPECT_EQ(text(&card, "share-badge-name"), badgeName(t, c.badge.badge)) << c.name;
    EXPECT_EQ(text(&card, "share-badge-when"), c.when) << c.name;
    // The mark is found by the name it takes from its kind, so this checks that the picture
    // carries the right badge and not just some mark.
    EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("badge-mark-") + badge_kinds::wireName(c.badge.badge)), nullptr);
  }
  // A long first name stays on one line inside the white card.
  BadgeShareCard card(earned(BadgeKind::oneYear, QDate(2031, 3, 5)),
                      QStringLiteral("Maximiliana-Konstantinopolitanische"), QStringLiteral("MK"));
  // The card is laid out at 270 by 480 and the picture comes out at 1080 by 1920, four times as
  // large each way. The label is measured after this call, so its place is that of the card as
  // drawn.
  const QImage image = QImage::fromData(shareCardPng(&card));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1080, 1920));
  auto* name = card.findChild<StyledText*>(QStringLiteral("share-first-name"));
  // The label's position is relative to its parent, so it is mapped to the card before being
  // compared. The card is 270 wide, and the limits of 20 and 250 leave 20 pixels free on either
  // side.
  const QRect at(name->mapTo(&card, QPoint(0, 0)), name->size());
  EXPECT_GE(at.left(), 20);
  EXPECT_LE(at.right(), 250);
  // The height is what gives away a wrapped name: a long name broken over two lines would still
  // pass the width checks above.
  EXPECT_LE(name->height(), 24) << "one line";
  image.save(pobitest::screenshotDir() + QStringLiteral("/pride-badge-share-card.png"));
}

TEST(ShareCards, TheBadgeSheetSharesAnEarnedBadgeOnlyWhereSharingIsAllowed) {
  Shares s;
  QWidget host;
  const EarnedBadge badge = earned(BadgeKind::tenInRow, QDate(2031, 3, 5));
  struct Case {
    const char* name;
    BadgeSheetAsk ask;
    bool share;
  };
  // Share needs both an earned badge and the permission; each of the last two cases takes one of
  // them away. Fields left out keep their defaults, and those named must follow the order in which
  // BadgeSheetAsk declares them, as designated initialisers require.
  for (const Case& c : std::vector<Case>{
           {"earned, sharing", {.badge = badge, .kind = badge.badge, .canShare = true}, true},
           {"earned, not the member's own", {.badge = badge, .kind = badge.badge, .canShare = false}, false},
           {"not earned", {.kind = BadgeKind::flats500, .canShare = true}, false}}) {
    std::unique_ptr<QWidget> sheet(buildBadgeSheet(c.ask, &host, &s.container));
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("badge-sheet-share")) != nullptr, c.share) << c.name;
    auto* done = sheet->findChild<GlassSheetButton*>(QStringLiteral("badge-sheet-done"));
    ASSERT_NE(done, nullptr) << c.name;
    // The sheet has one main button: Share where it is offered, and Done otherwise.
    EXPECT_EQ(done->options().primary, !c.share) << c.name << ": Done steps back beside Share";
  }

  sheettest::Window w;
  // The result is held and not awaited, because the sheet has to stay open while the test presses
  // its buttons.
  auto opening = showBadgeSheet(w.base, s.container,
                                {.badge = badge, .firstName = QStringLiteral("Hannah"), .initials = QStringLiteral("HR"),
                                 .kind = badge.badge, .canShare = true});
  // The sheet must have come to rest before the tap, so that its button is where the tap lands.
  // The same wait follows the tap, since that opens a second sheet.
  sheettest::finishMotion(w.nav);
  sheettest::tap(w.window.findChild<GlassSheetButton*>(QStringLiteral("badge-sheet-share")));
  sheettest::finishMotion(w.nav);
  auto* shareSheet = w.window.findChild<QWidget*>(QStringLiteral("share-card-sheet"));
  ASSERT_NE(shareSheet, nullptr);
  QStringList texts;
  for (StyledText* st : shareSheet->findChildren<StyledText*>()) texts << st->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Share this badge"))) << texts.join(QLatin1Char('|')).toStdString();
  // Looked up inside the share sheet and not in the whole window, as the badge sheet is still open
  // underneath.
  auto* card = shareSheet->findChild<BadgeShareCard*>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(text(card, "share-first-name"), QStringLiteral("Hannah"));
  EXPECT_NE(w.window.findChild<QWidget*>(QStringLiteral("badge-sheet")), nullptr) << "the badge sheet stays beneath";
  sheettest::tap(shareSheet->findChild<GlassSheetButton*>(QStringLiteral("share-card-send")));
  // The picture is handed on some time after the tap, so the test waits for the recorded share
  // before looking at its name and size.
  ASSERT_TRUE(pobitest::waitUntil([&] { return s.calls == 1; }, 3000));
  EXPECT_EQ(s.name, QStringLiteral("pobi-ten_in_row.png"));
  EXPECT_EQ(QImage::fromData(s.png).size(), QSize(1080, 1920));
}

// A window whose page opens the share card sheet once it has its size.
QStringList shootShareSheet(const QString& name, pobi::ProviderContainer& c, const std::function<QWidget*()>& card,
                            const std::function<QString()>& file, const std::function<QString()>& title) {
  return pobitest::shootVariants(
      name, [](const pobitest::ShotVariant&) -> QWidget* { return new pobitest::SheetStage(nullptr); },
      [&](QWidget* stage) {
        // The cast holds because the first function given to shootVariants builds nothing but a
        // SheetStage. The sheet is opened in this second step, on a stage that is already in
        // place, because it needs the size of its page.
        auto* base = static_cast<pobitest::SheetStage*>(stage)->navigator()->basePage();
        (void)showShareCardSheet(base, c, card(), file(), title());
        // Lets the sheet settle before the picture is taken.
        pobitest::settleView();
      });
}

TEST(ShareCards, BadgeScreenshots) {
  Shares s;
  // Earned on 1 April for March, so the picture in the sheet names March 2031.
  const EarnedBadge badge = earned(BadgeKind::perfectMonth, QDate(2031, 4, 1), QDate(2031, 3, 1));
  pobitest::shootSheetVariants(QStringLiteral("pride-badge-sheet-share"), [&](const pobitest::ShotVariant&) {
    QWidget host;
    return buildBadgeSheet({.badge = badge, .firstName = QStringLiteral("Hannah"), .initials = QStringLiteral("HR"),
                            .kind = badge.badge, .canShare = true},
                           &host, &s.container);
  });
  shootShareSheet(
      QStringLiteral("pride-badge-share-sheet"), s.container,
      [&] { return new BadgeShareCard(badge, QStringLiteral("Hannah"), QStringLiteral("HR")); },
      [&] { return badgeShareFileName(badge.badge); }, [] { return uiTexts().prideShareBadgeTitle(); });
}

// The default day, 2 March 2031, is a Sunday. The texts expected below, "Reached 2 Mar 2031" and
// "Sun 2 Mar", depend on it, so a new default would break them.
OrgMilestone reached(MilestoneKind kind, QDate on = QDate(2031, 3, 2)) { return OrgMilestone{kind, on}; }

TEST(ShareCards, AMilestonePictureNamesTheOrganisationTheFigureAndTheDay) {
  const AppLocalizations& t = uiTexts();
  struct Case {
    MilestoneKind kind;
    const char* figure;
    QString unit;
  };
  // Figure and unit are separate labels. Thousands are grouped, so 10000 is written 10,000, and
  // the one-year milestone is split into the figure 1 and the unit for a year.
  for (const Case& c : std::vector<Case>{{MilestoneKind::clockIns10000, "10,000", t.prideMilestoneUnitClockIns()},
                                         {MilestoneKind::fiveStar100, "100", t.prideMilestoneUnitFiveStar()},
                                         {MilestoneKind::oneYear, "1", t.prideMilestoneUnitYear()}}) {
    MilestoneShareCard card(QStringLiteral("Harbour Clean"), reached(c.kind));
    EXPECT_EQ(card.size(), QSize(270, 480));
    EXPECT_EQ(text(&card, "share-org"), QStringLiteral("Harbour Clean"));
    EXPECT_EQ(text(&card, "share-figure"), QString::fromLatin1(c.figure));
    EXPECT_EQ(text(&card, "share-unit"), c.unit);
    EXPECT_EQ(text(&card, "share-reached"), QStringLiteral("Reached 2 Mar 2031"));
    // A milestone's mark goes by a fixed name, whatever the kind, so the glyph has to be checked
    // to know it is the right one. It is drawn as earned, since a milestone is pictured once it
    // has been reached.
    auto* mark = card.findChild<BadgeMark*>(QStringLiteral("milestone-mark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->earned());
    EXPECT_EQ(mark->glyph(), milestone_kinds::glyph(c.kind));
  }
  MilestoneShareCard card(QStringLiteral("Harbour Clean"), reached(MilestoneKind::clockIns10000));
  const QImage image = QImage::fromData(shareCardPng(&card));
  // The same fourfold enlargement as for a badge: 270 by 480 becomes 1080 by 1920.
  EXPECT_EQ(image.size(), QSize(1080, 1920));
  image.save(pobitest::screenshotDir() + QStringLiteral("/pride-milestone-share-card.png"));
  EXPECT_EQ(homeMilestoneTitle(t, QStringLiteral("Harbour Clean"), MilestoneKind::people10),
            QStringLiteral("Harbour Clean reached 10 people"));
  // The home line gives the weekday and leaves out the year, unlike the line on the share picture.
  // The day is followed by the note on how long the row stays and what a tap does.
  EXPECT_EQ(homeMilestoneLineOf(t, reached(MilestoneKind::people10)),
            QStringLiteral("Sun 2 Mar \u00B7 shows here for a day \u00B7 tap to share"));
}

// The counts lie past the milestones they belong to: 12 people for people_10 and 140 five-star
// ratings for five_star_100. The parse result is dereferenced unchecked, so the JSON must keep a
// form that fromJson accepts.
OrgMilestones someReached() {
  return *OrgMilestones::fromJson(QJsonObject{
      {"counts", QJsonObject{{"people", 12}, {"five_star", 140}}},
      {"reached", QJsonArray{QJsonObject{{"milestone", "five_star_100"}, {"reached_on", "2031-03-02"}},
                             QJsonObject{{"milestone", "people_10"}, {"reached_on", "2031-01-20"}}}}});
}

// The organisation o1 is what the memberships in the tests below are matched against; the name on
// a share comes from the membership and not from this profile.
Profile manager() {
  return Profile::fromJson({{"id", "m1"}, {"org_id", "o1"}, {"role", "admin"}, {"full_name", "Max Field"}});
}

// The organisation settings' rows share a reached milestone once the organisation's name is known.
TEST(ShareCards, TheSettingsRowsShareAMilestoneOnlyOnceTheNameIsKnown) {
  // The profile belongs to o1 in both passes. With a membership of o2 no name can be found for o1,
  // so pressing the row must open nothing; with one of o1 the share goes through.
  for (const char* org : {"o2", "o1"}) {
    SCOPED_TRACE(org);
    // New for each pass, so the count starts at 0, and declared before the container that borrows
    // its share.
    Shares s;
    // The share function is read out of s and put into this container, so a share made from these
    // rows is still recorded in s.
    pobi::ProviderContainer c(pobi::ProviderContainer::Options{
        .overrides = {prideOnProvider.overrideWithValue(true),
                      orgMilestonesProvider.overrideWithValue(std::optional<OrgMilestones>(someReached())),
                      profileProvider.overrideWithValue(ProfileValue(manager())),
                      myMembershipsProvider.overrideWithValue(
                          QList<OrgMembership>{{.orgId = QString::fromLatin1(org), .name = "Harbour Clean", .role = "admin"}}),
                      prideShareProvider.overrideWithValue(s.container.read(prideShareProvider))}});
    // Declared after the container, so the rows are destroyed while the providers they use still
    // exist.
    sheettest::Window w;
    auto* block = new SettingsMilestones(c);
    auto* l = new QVBoxLayout(w.base);
    l->addWidget(block);
    l->addStretch(1);
    auto* row = w.window.findChild<PressFeedback*>(QStringLiteral("milestone-row-five_star_100"));
    // The row is looked up again on each try, because it may appear only after the first lookup,
    // and the pointer must be to the row that is on show. This wait also guards the o2 pass: the
    // row is there and visible, so a missing sheet comes from the missing name and not from a
    // missing row.
    ASSERT_TRUE(pobitest::waitUntil([&] {
      row = w.window.findChild<PressFeedback*>(QStringLiteral("milestone-row-five_star_100"));
      return row && row->isVisible();
    }, 2000));
    row->activate();
    sheettest::finishMotion(w.nav);
    auto* sheet = w.window.findChild<QWidget*>(QStringLiteral("share-card-sheet"));
    if (QString::fromLatin1(org) == QStringLiteral("o2")) {
      EXPECT_EQ(sheet, nullptr) << "no membership of this organisation: no name, no share";
      // The pass without a name ends here; the checks that follow need an open sheet.
      continue;
    }
    ASSERT_NE(sheet, nullptr);
    auto* card = sheet->findChild<MilestoneShareCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(text(card, "share-org"), QStringLiteral("Harbour Clean"));
    QStringList texts;
    for (StyledText* st : sheet->findChildren<StyledText*>()) texts << st->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Share this milestone"))) << texts.join(QLatin1Char('|')).toStdString();
    // The send button is sought inside the sheet that was just checked, so the tap cannot land on
    // another one.
    sheettest::tap(sheet->findChild<GlassSheetButton*>(QStringLiteral("share-card-send")));
    ASSERT_TRUE(pobitest::waitUntil([&] { return s.calls == 1; }, 3000));
    EXPECT_EQ(s.name, QStringLiteral("pobi-five-star-100.png"));
  }
}

// The manager home lists each milestone reached lately as a needs-you row that shares it.
TEST(ShareCards, TheManagerHomeShowsRecentMilestonesAndSharesThem) {
  const AppLocalizations& t = uiTexts();
  auto http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  QTemporaryDir dir;
  // The preferences live in a temporary directory. It is declared first and so removed last, after
  // the preferences that use it are gone.
  pobi::Prefs prefs(dir.path());
  Shares s;
  const PrideShare share = s.container.read(prideShareProvider);
  // Both homes get the same profile, membership and recent milestone, and differ in the pride
  // switch alone. What the first one lacks and the second one shows is therefore due to that
  // switch.
  const auto container = [&](bool on) {
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {sharedPreferencesProvider.overrideWithValue(&prefs),
                      profileProvider.overrideWithValue(ProfileValue(manager())),
                      supabaseClientProvider.overrideWithValue(&client), prideOnProvider.overrideWithValue(on),
                      myMembershipsProvider.overrideWithValue(
                          QList<OrgMembership>{{.orgId = "o1", .name = "Harbour Clean", .role = "admin"}}),
                      recentMilestonesProvider.overrideWithValue(QList<OrgMilestone>{reached(MilestoneKind::people50)}),
                      prideShareProvider.overrideWithValue(share)}});
  };
  {
    // The inner block ends this home before the second one is built, so a search for the row
    // cannot find a leftover. Within it the window goes before the container it depends on.
    auto off = container(false);
    sheettest::Window w;
    auto* home = new AdminHomeScreen(*off);
    (new QVBoxLayout(w.base))->addWidget(home);
    // The home fills its rows after it is built, so it is given time to do so; checking at once
    // would find no row even with pride on.
    QTest::qWait(200);
    EXPECT_EQ(w.window.findChild<QWidget*>(QStringLiteral("needs-you-row-milestone:people_50")), nullptr)
        << "pride switched off";
  }
  auto on = container(true);
  sheettest::Window w;
  auto* home = new AdminHomeScreen(*on);
  (new QVBoxLayout(w.base))->addWidget(home);
  // Filled by the waiting function and used after it, so it points to the row that was found
  // visible.
  QWidget* row = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    row = w.window.findChild<QWidget*>(QStringLiteral("needs-you-row-milestone:people_50"));
    return row && row->isVisible();
  }, 3000));
  QStringList texts;
  for (StyledText* st : row->findChildren<StyledText*>()) texts << st->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Harbour Clean reached 50 people"))) << texts.join(QLatin1Char('|')).toStdString();
  // The line is built from the short day alone; the wording around it is the one spelled out in
  // the milestone picture's test.
  EXPECT_TRUE(texts.contains(t.homeMilestoneLine(QStringLiteral("Sun 2 Mar"))));
  // Rows can carry a count label, named after the same key as the row; a milestone is a single
  // event and has nothing to count.
  EXPECT_EQ(w.window.findChild<QWidget*>(QStringLiteral("needs-you-count-milestone:people_50")), nullptr)
      << "no count on a milestone row";
  // The press area is a child of the row, so it has to be looked up before the row can be pressed.
  auto* press = row->findChild<PressFeedback*>();
  ASSERT_NE(press, nullptr);
  press->activate();
  sheettest::finishMotion(w.nav);
  auto* sheet = w.window.findChild<QWidget*>(QStringLiteral("share-card-sheet"));
  ASSERT_NE(sheet, nullptr);
  sheettest::tap(sheet->findChild<GlassSheetButton*>(QStringLiteral("share-card-send")));
  ASSERT_TRUE(pobitest::waitUntil([&] { return s.calls == 1; }, 3000));
  // The file name is that of people_50 with hyphens, which shows that the row shared its own
  // milestone.
  EXPECT_EQ(s.name, QStringLiteral("pobi-people-50.png"));
  // A new home is built for each variant on the same container. Its row comes in later than the
  // widget itself, so the second function waits for it before the view settles and the picture is
  // taken.
  pobitest::shootVariants(
      QStringLiteral("needs-you-milestone"), [&](const pobitest::ShotVariant&) { return new AdminHomeScreen(*on); },
      [](QWidget* shown) {
        pobitest::waitUntil([&] { return shown->findChild<QWidget*>(QStringLiteral("needs-you-row-milestone:people_50")); }, 2000);
        pobitest::settleView();
      });
}

TEST(ShareCards, MilestoneScreenshots) {
  Shares s;
  // Clock-ins at 10,000 are the widest figure among the milestones pictured in this test program,
  // with a thousands separator in it.
  const OrgMilestone m = reached(MilestoneKind::clockIns10000);
  shootShareSheet(
      QStringLiteral("pride-milestone-share-sheet"), s.container,
      [&] { return new MilestoneShareCard(QStringLiteral("Harbour Clean"), m); },
      [&] { return milestoneShareFileName(m.milestone); }, [] { return uiTexts().prideShareMilestoneTitle(); });
}

}  // namespace share_cards_test
