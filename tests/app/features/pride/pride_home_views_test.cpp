// Birthdays and milestones on screen: the manager home's birthday texts, the worker home's birthday
// card and its confetti, the own date of birth and its writes, and the milestones card and set; with
// screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/admin/ui/admin_home_screen.h"
#include "app/features/pride/ui/badge_mark.h"
#include "app/features/pride/ui/birthday_home_card.h"
#include "app/features/pride/ui/birthdays.h"
#include "app/features/pride/ui/milestone_cards.h"
#include "app/features/settings/ui/admin_org_settings_screen.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/prefs/prefs.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pride_home_views {

using namespace app;

// The name, the role and the London time zone are fixed. At the noon UTC clocks used below, London
// has the same calendar day in winter and in summer, so the birthday tests do not depend on the
// hour shift.
Profile member(const char* id, bool housekeeper, bool handyman) {
  return Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Reed"},
                                       {"is_housekeeper", housekeeper}, {"is_handyman", handyman},
                                       {"timezone", "Europe/London"}});
}

QString text(QWidget* in, const char* key) {
  auto* s = in->findChild<StyledText*>(QString::fromLatin1(key));
  return s ? s->text() : QStringLiteral("<none>");
}

// The counts and the reached list are independent inputs: a count past a target does not by itself
// make a milestone reached. Each reached one gets the same date, and the result of fromJson is
// dereferenced unchecked, so the rows must be acceptable to it.
OrgMilestones milestones(const QJsonObject& counts, const QStringList& reached) {
  QJsonArray rows;
  for (const QString& r : reached) rows << QJsonObject{{"milestone", r}, {"reached_on", "2031-03-02"}};
  return *OrgMilestones::fromJson(QJsonObject{{"counts", counts}, {"reached", rows}});
}

TEST(PrideHomeViews, BirthdayLinesOfTheManagerHome) {
  const AppLocalizations& t = uiTexts();
  const BirthdayToday ann{QStringLiteral("u1"), QStringLiteral("  Ann   Lee ")};
  const BirthdayToday bo{QStringLiteral("u2"), QStringLiteral("Bo")};
  const BirthdayToday cy{QStringLiteral("u3"), QStringLiteral("Cy Vale")};
  // The wording depends on how many there are: none gives an empty text, one and two are named by
  // first name in the order given, and from the three here only the number is said. Ann's name
  // carries stray spaces to show that they are dropped.
  EXPECT_EQ(homeBirthdayLabel(t, {}), QString());
  EXPECT_EQ(homeBirthdayLabel(t, {ann}), t.homeBirthdayOne(QStringLiteral("Ann")));
  EXPECT_EQ(homeBirthdayLabel(t, {bo, ann}), t.homeBirthdayTwo(QStringLiteral("Bo"), QStringLiteral("Ann")));
  EXPECT_EQ(homeBirthdayLabel(t, {ann, bo, cy}), t.homeBirthdayMany(3));
  const BirthdayToday hannah{QStringLiteral("h1"), QStringLiteral("Hannah Reed")};
  // The trades are not part of a birthday; they are looked up in the list of people by id. When
  // the id is not in the list, or there is no list yet, the full name stands alone.
  EXPECT_EQ(homeBirthdayWho(t, hannah, QList<Profile>{member("h1", true, true)}),
            QStringLiteral("Hannah Reed · Housekeeper · Handyman"));
  EXPECT_EQ(homeBirthdayWho(t, hannah, QList<Profile>{member("x", true, false)}), QStringLiteral("Hannah Reed"));
  EXPECT_EQ(homeBirthdayWho(t, hannah, std::nullopt), QStringLiteral("Hannah Reed"));
  // The latest date offered lies sixteen years back: from 5 March 2031 it is 5 March 2015.
  EXPECT_EQ(latestBirthDate(QDate(2031, 3, 5)), QDate(2015, 3, 5));
}

TEST(PrideHomeViews, ConfettiKeepsClearOfTheWords) {
  using namespace birthday_confetti;
  // Collects the dots that already rest clear of the words. They are noted for left-to-right only,
  // so an index does not appear twice.
  QList<int> stayed;
  for (int i = 0; i < kDots; ++i) {
    for (bool rtl : {false, true}) {
      const QRectF rest = restingRect(i, 400, 92, rtl);
      const QRectF r = clearOfWords(rest, 400, 92, rtl);
      if (r == rest) {
        if (!rtl) stayed << i;
        continue;
      }
      // A dot that was moved must end in one of two narrow bands along the edges: between 3 and 16
      // from the top, or between 76 and 89 on this card of height 92. Anything between the bands
      // would lie across the words.
      EXPECT_TRUE((r.top() >= 3 && r.bottom() <= 16) || (r.top() >= 92 - 16 && r.bottom() <= 92 - 3)) << i;
    }
  }
  // The exact list guards the other side of the rule: dots that were already clear must not be
  // moved. A change to the resting places or to the space kept for the words changes this list
  // too.
  EXPECT_EQ(stayed, (QList<int>{1, 4, 6, 17, 19, 20}));
  // On a card 400 wide, 0.45 of the width is 180, so the first dot's right edge lies at 220 when
  // the layout runs from the right.
  EXPECT_DOUBLE_EQ(restingRect(0, 400, 92, true).right(), 400 - 0.45 * 400) << "placed from the right";
  // The key is made from the birthday's own month and day, so it stays 02-29 in 2031, a year
  // without that date. It names the birthday and not the day on which it is kept.
  EXPECT_TRUE(BirthdayHomeCard::dayKey(2031, QDate(1992, 2, 29)).endsWith(QStringLiteral("02-29")));
}

// The transport must come before the client, which is built with it. The containers take the
// client by raw pointer, so they have to be gone before the fixture is; the tests hold them in
// local variables. Token refresh is off, which keeps background requests out of the recorded list.
struct HomeFixture : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};

  // The birthday is given as a ready value and not fetched, so the tests can take the requests
  // recorded by the transport to be writes.
  std::unique_ptr<pobi::ProviderContainer> with(std::optional<Birthday> mine, QDateTime now) {
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(member("h1", true, false))),
                      supabaseClientProvider.overrideWithValue(&client), prideOnProvider.overrideWithValue(true),
                      myBirthdayProvider.overrideWithValue(mine),
                      prideClockProvider.overrideWithValue([now] { return now; })}});
  }
};

// The manager's home and the organisation settings, with pride on or off and the backend's answers given.
struct OfficeFixture : HomeFixture {
  // The directory comes before the preferences because they are opened on its path. In the reverse
  // order of destruction, they are closed before it is removed.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  // Each answer the two screens need is put in as a value, so they can be built with no reply
  // queued in the transport. The signed-in user is given twice, as profile and as id, and the two
  // must name the same person.
  std::unique_ptr<pobi::ProviderContainer> office(bool prideOn, QList<BirthdayToday> today, OrgMilestones reached) {
    const Profile max = Profile::fromJson(QJsonObject{{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"},
                                                      {"full_name", "Max Field"}, {"timezone", "Europe/London"}});
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {sharedPreferencesProvider.overrideWithValue(&prefs),
                      profileProvider.overrideWithValue(ProfileValue(max)),
                      currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("m1"))),
                      supabaseClientProvider.overrideWithValue(&client), prideOnProvider.overrideWithValue(prideOn),
                      birthdaysTodayProvider.overrideWithValue(today),
                      recentMilestonesProvider.overrideWithValue(QList<OrgMilestone>{}),
                      orgMilestonesProvider.overrideWithValue(std::optional<OrgMilestones>(reached)),
                      orgSettingsProvider.overrideWithValue(OrgSettings::fromJson(QJsonObject{{"org_id", "o1"}})),
                      prideClockProvider.overrideWithValue(
                          [] { return QDateTime(QDate(2031, 7, 4), QTime(12, 0), QTimeZone::utc()); })}});
  }
};

// A null widget gives an empty list, so callers can pass the result of a search straight in.
QStringList textsIn(QWidget* w) {
  QStringList out;
  if (w)
    for (StyledText* t : w->findChildren<StyledText*>()) out << t->text();
  return out;
}

TEST_F(OfficeFixture, TheManagerHomesNeedsYouRowNamesTodaysBirthdaysWhilePrideIsOn) {
  const AppLocalizations& t = uiTexts();
  const BirthdayToday ann{QStringLiteral("u1"), QStringLiteral("Ann Lee")};
  const BirthdayToday bo{QStringLiteral("u2"), QStringLiteral("Bo Park")};
  struct Case {
    const char* what;
    bool on;
    QList<BirthdayToday> today;
    QString title;  // empty: no row
  };
  const std::vector<Case> cases = {
      {"one today", true, {ann}, t.homeBirthdayOne(QStringLiteral("Ann"))},
      {"two today", true, {ann, bo}, t.homeBirthdayTwo(QStringLiteral("Ann"), QStringLiteral("Bo"))},
      {"none today", true, {}, QString()},
      {"pride off", false, {ann}, QString()},
  };
  for (const Case& c : cases) {
    // Each case has its own container, declared before the screen so that the screen is destroyed
    // first.
    auto container = office(c.on, c.today, milestones({}, {}));
    AdminHomeScreen home(*container);
    home.resize(390, 844);
    home.show();
    const QString key = QStringLiteral("needs-you-swipe-birthdays");
    // A row that should come gets up to three seconds. One that should stay away is given 300 ms,
    // and the wait running out is then the right result, which the next check compares with the
    // case.
    const bool shown = pobitest::waitUntil([&] { return home.findChild<QWidget*>(key) != nullptr; }, c.title.isEmpty() ? 300 : 3000);
    EXPECT_EQ(shown, !c.title.isEmpty()) << c.what;
    if (shown) EXPECT_TRUE(textsIn(home.findChild<QWidget*>(key)).contains(c.title)) << c.what;
  }
  // This container stands outside the builder because the screens made there refer to it, and it
  // must last through all the pictures.
  auto shot = office(true, {ann, bo}, milestones({}, {}));
  pobitest::shootVariants(QStringLiteral("pride-admin-home-birthdays"),
                          [&](const pobitest::ShotVariant&) { return new AdminHomeScreen(*shot); });
}

TEST_F(OfficeFixture, TheOrganisationSettingsShowTheMilestonesOnlyWhilePrideIsOn) {
  for (bool on : {true, false}) {
    auto container = office(on, {}, milestones({{"people", 6}, {"flats", 420}}, {"flats_100"}));
    AdminOrgSettingsScreen settings(container.get());
    settings.resize(390, 844);
    settings.show();
    const bool shown = pobitest::waitUntil(
        [&] {
          // Finding the block is not enough, as it can exist without being shown. It counts only
          // when it is visible and already holds the next milestone.
          auto* block = settings.findChild<QWidget*>(QStringLiteral("settings-milestones-block"));
          return block && block->isVisible() && block->findChild<QWidget*>(QStringLiteral("milestone-next"));
        },
        on ? 3000 : 300);
    EXPECT_EQ(shown, on) << (on ? "on" : "off");
    if (on) EXPECT_NE(settings.findChild<QWidget*>(QStringLiteral("milestone-row-flats_100")), nullptr);
  }
  auto shot = office(true, {}, milestones({{"people", 6}, {"flats", 420}}, {"flats_100"}));
  pobitest::shootVariants(QStringLiteral("pride-org-settings-milestones"),
                          [&](const pobitest::ShotVariant&) { return new AdminOrgSettingsScreen(shot.get()); });

  // In Arabic the week's seven one-word days stand in the card at the type scale's smallest size at
  // least, as the height of their ink shows: none is squeezed to a few points to fit.
  const auto english = AppLocalizations::current();
  // The current texts are shared by the whole program. The English ones were kept just before, and
  // are put back once the Arabic screen in the inner block has been destroyed.
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("ar")))));
  {
    AdminOrgSettingsScreen arabic(shot.get());
    arabic.setLayoutDirection(Qt::RightToLeft);
    arabic.resize(390, 844);
    arabic.show();
    ASSERT_TRUE(pobitest::waitUntil([&] { return arabic.findChild<QWidget*>(QStringLiteral("week-start-7")); }, 3000));
    // The days' common parent is captured as one image, so that each day's box can be used
    // directly as a region of it.
    QWidget* track = arabic.findChild<QWidget*>(QStringLiteral("week-start-7"))->parentWidget();
    const QImage shot = track->grab().toImage();
    // Measures from the first to the last row that holds a dark pixel, so dark rows 12 to 21 give
    // 10. A grey value under 150 counts as ink; a box without any gives 0, which would fail the
    // comparison below.
    const auto inkHeight = [](const QImage& image, const QRect& box) {
      int top = -1, bottom = -1;
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
          if (qGray(image.pixel(x, y)) < 150) {
            if (top < 0) top = y;
            bottom = y;
            break;
          }
      return top < 0 ? 0 : bottom - top + 1;
    };
    for (int d = 1; d <= 7; ++d) {
      const QString label = AdminOrgSettingsScreen::weekdayLabel(d, QStringLiteral("ar"));
      // The yardstick: the same word, drawn alone in black on white at the smallest size of the
      // type scale, with room to spare. Measuring each word against itself allows for the
      // differing heights of the letters.
      QImage alone(200, 40, QImage::Format_ARGB32_Premultiplied);
      alone.fill(Qt::white);
      {
        QPainter p(&alone);
        drawText(p, QRectF(0, 0, 200, 40), AppType::style(650, AppType::kSmallestSize, QColor(Qt::black), 1.2), label,
                 {.wrap = false, .direction = Qt::RightToLeft});
      }
      const QWidget* segment = track->findChild<QWidget*>(QStringLiteral("week-start-%1").arg(d));
      // The 0.85 allows for small differences in drawing: a word 10 pixels high on its own must
      // reach 8.5 in the card. The box is relative to the segment's parent, so it fits the image
      // only while the segments are direct children of the captured track.
      EXPECT_GE(inkHeight(shot, segment->geometry()), 0.85 * inkHeight(alone, alone.rect())) << label.toStdString();
    }
  }
  AppLocalizations::setCurrent(english);
}

// A page is made before it stands in its window: the settings card takes its window's form from the
// start, so the first edit rebuilds it as it was, and a resize across the breakpoint rebuilds it anew.
TEST_F(OfficeFixture, TheSettingsCardKeepsItsFormFromTheFirstEdit) {
  // The screen is put into a window that already has its desktop size but is not yet shown, the
  // order in which the app's pages are made. This is the moment at which a card could pick the
  // wrong form.
  auto container = office(true, {}, milestones({}, {}));
  QWidget window;
  window.resize(1280, 800);
  auto* l = new QVBoxLayout(&window);
  l->setContentsMargins(0, 0, 0, 0);
  auto* settings = new AdminOrgSettingsScreen(container.get());
  l->addWidget(settings);
  window.show();
  // The box is searched for on each call because a rebuild replaces the widget, and a kept pointer
  // would dangle. The result is in window coordinates, and is an invalid rectangle while the box
  // is missing or hidden.
  const auto zoneBox = [&] {
    auto* box = settings->findChild<QWidget*>(QStringLiteral("org-timezone"));
    return box && box->isVisible() ? QRect(box->mapTo(&window, QPoint()), box->size()) : QRect();
  };
  ASSERT_TRUE(pobitest::waitUntil([&] { return zoneBox().isValid(); }, 3000));
  const QRect before = zoneBox();
  // The width tells the two forms apart: up to 300 beside the title, more than that when the box
  // stands under it.
  EXPECT_LE(before.width(), 300) << "beside its title on a desktop-size window";
  auto* sunday = settings->findChild<PressFeedback*>(QStringLiteral("week-start-7"));
  ASSERT_NE(sunday, nullptr);
  sunday->activate();
  // Waiting for the draft to be dirty makes sure the edit has been taken in; waiting for a valid
  // box makes sure that the card is standing again before it is measured.
  ASSERT_TRUE(pobitest::waitUntil([&] { return settings->dirty() && zoneBox().isValid(); }, 3000));
  // Position and size must both be as they were, so a card that falls back to its narrow form on
  // the first edit fails here.
  EXPECT_EQ(zoneBox(), before);

  window.resize(390, 844);
  ASSERT_TRUE(pobitest::waitUntil([&] { return zoneBox().width() > 300; }, 3000)) << "under its title on a phone";
  // The edit lives in the draft and not in the widgets, which is why it outlasts the rebuild that
  // the resize causes.
  EXPECT_EQ(settings->draft()->weekStart(), 7) << "the edit stays";
}

TEST_F(HomeFixture, TheBirthdayCardPlaysOncePerDayAndOnlyOnTheDay) {
  // Reduced motion is a setting for the whole program, and it suppresses the paper this test looks
  // for. It is set here so the result does not hang on an earlier test, and switched back at the
  // end for the later ones.
  PobiMotion::setReduced(false);
  // 2031 has no 29 February, so a birthday on that date is kept on the 28th. The stamp checked
  // below still reads 2031-02-29, the birthday's own key.
  const QDateTime noon(QDate(2031, 2, 28), QTime(12, 0), QTimeZone::utc());
  auto c = with(Birthday{QDate(1992, 2, 29), false, false}, noon);
  BirthdayHomeCard first(*c);
  ASSERT_TRUE(pobitest::waitUntil([&] { return first.findChild<QWidget*>(QStringLiteral("home-birthday-card")); }, 2000));
  EXPECT_EQ(BirthdayHomeCard::lastPlayed(), QStringLiteral("2031-02-29"));
  EXPECT_NE(first.findChild<QWidget*>(QStringLiteral("home-birthday-paper")), nullptr);
  EXPECT_EQ(text(&first, "home-birthday-title"), uiTexts().prideHappyBirthday(QStringLiteral("Hannah")));
  // A second card on the same day stands for a return to the home screen. The first one left its
  // stamp in lastPlayed, which the cards share, so this one shows its finished state without the
  // paper.
  BirthdayHomeCard again(*c);
  ASSERT_TRUE(pobitest::waitUntil([&] { return again.findChild<QWidget*>(QStringLiteral("home-birthday-card")); }, 2000));
  EXPECT_EQ(again.findChild<QWidget*>(QStringLiteral("home-birthday-paper")), nullptr) << "the finished card";

  // 2032 does have a 29 February, so on the 28th the birthday is still a day away and no card may
  // appear.
  auto leap = with(Birthday{QDate(1992, 2, 29), true, false}, QDateTime(QDate(2032, 2, 28), QTime(12, 0), QTimeZone::utc()));
  BirthdayHomeCard notYet(*leap);
  QTest::qWait(30);
  EXPECT_EQ(notYet.findChild<QWidget*>(QStringLiteral("home-birthday-card")), nullptr) << "29 February comes this year";

  PobiMotion::setReduced(true);
  // Another birthday is used so that its key differs from the stamp left above. The missing paper
  // is then due to reduced motion and not to the card having played already.
  auto calm = with(Birthday{QDate(1990, 7, 4), true, false}, QDateTime(QDate(2031, 7, 4), QTime(12, 0), QTimeZone::utc()));
  BirthdayHomeCard still(*calm);
  ASSERT_TRUE(pobitest::waitUntil([&] { return still.findChild<QWidget*>(QStringLiteral("home-birthday-card")); }, 2000));
  EXPECT_EQ(still.findChild<QWidget*>(QStringLiteral("home-birthday-paper")), nullptr) << "no paper under reduced motion";
  PobiMotion::setReduced(false);
}

TEST_F(HomeFixture, TheOwnDateIsShownAtOnceAndPutBackWhenTheSaveFails) {
  auto c = with(Birthday{std::nullopt, false, false}, QDateTime::currentDateTimeUtc());
  MyBirthdayCard card(*c);
  ASSERT_TRUE(pobitest::waitUntil([&] { return card.findChild<QWidget*>(QStringLiteral("account-dob")); }, 2000));
  EXPECT_EQ(text(&card, "birthday-date"), uiTexts().accountDateNotSet());
  // The reply has to be queued before the write that will use it up. The second write below gets
  // its own in the same way.
  http->answer(pobitest::jsonResponse(204, ""));
  // The caller hands over the new value together with the one to go back to. The card therefore
  // needs no second read to undo a save that fails.
  card.write({QDate(1990, 7, 4), true, false}, *card.shown());
  // There is no wait before this check, and that is the point: the new date must be shown by the
  // time write returns.
  EXPECT_EQ(card.shown()->dateOfBirth, QDate(1990, 7, 4)) << "shown before the answer";
  ASSERT_TRUE(pobitest::waitUntil([&] { return !http->requests.empty(); }, 2000));
  // The body must hold just the date and the visibility switch. The birthday's third value is not
  // sent.
  EXPECT_EQ(QJsonDocument::fromJson(http->requests[0].body).object(),
            QJsonObject({{"p_date", "1990-07-04"}, {"p_visible", true}}));

  http->answer(pobitest::jsonResponse(400, R"({"code":"22023","message":"That date of birth is out of range."})"));
  // By now the first save has gone through, so the value to return to is 4 July 1990 and not the
  // empty date the test began with.
  const Birthday before = *card.shown();
  card.write({QDate(2030, 1, 1), true, false}, before);
  // Both conditions are needed. The request is recorded before its refusal has been handled, so
  // the request count alone could be met while the refused date is still on show.
  ASSERT_TRUE(pobitest::waitUntil([&] { return http->requests.size() == 2 && card.shown() == before; }, 3000));
  EXPECT_EQ(card.shown(), before) << "the previous date back";
}

TEST_F(HomeFixture, AnAdminSeesAMembersDateButNotTheirSwitch) {
  auto c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(member("h1", true, false))),
                    supabaseClientProvider.overrideWithValue(&client), prideOnProvider.overrideWithValue(true),
                    myBirthdayProvider.overrideWithValue(Birthday{std::nullopt, false, false}),
                    birthdayOfProvider(QStringLiteral("u2")).overrideWithValue(Birthday{QDate(1988, 5, 1), false, true})}});
  // The id differs from the signed-in "h1", which makes this the section about someone else. Its
  // date comes from birthdayOfProvider and not from the member's own provider.
  PersonBirthdaySection other(*c, QStringLiteral("u2"), QStringLiteral("Ann"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return other.findChild<QWidget*>(QStringLiteral("person-dob")); }, 2000));
  auto* row = other.findChild<GlassSwitchRow*>();
  ASSERT_NE(row, nullptr);
  // The row need not have anything to press. If it does, pressing it must neither turn the switch
  // on nor send a request, which the two checks after it confirm.
  if (row->press()) row->press()->activate();
  EXPECT_FALSE(row->toggle()->value()) << "the switch only shows";
  EXPECT_TRUE(http->requests.empty()) << "nothing written";
  // The sentence is looked for among all the texts of the section, since it is compared by its
  // wording and not found by a key.
  bool namesAnn = false;
  for (auto* s : other.findChildren<StyledText*>()) namesAnn = namesAnn || s->text() == uiTexts().accountBirthdayAdminSub(QStringLiteral("Ann"));
  EXPECT_TRUE(namesAnn);
  // The same class given the signed-in person's id puts the editable card inside itself, already
  // in its constructor, so no wait is needed.
  PersonBirthdaySection self(*c, QStringLiteral("h1"), QStringLiteral("Hannah"));
  EXPECT_NE(self.findChild<MyBirthdayCard*>(), nullptr) << "on oneself, the own card";
}

TEST(PrideHomeViews, MilestonesCardShowsTheNextAndTheReached) {
  const AppLocalizations& t = uiTexts();
  QStringList all;
  for (MilestoneKind k : milestone_kinds::all()) all << milestone_kinds::wireName(k);
  // With everything reached there is nothing left to aim for, so the next milestone is missing
  // while the reached ones have their rows. The rows are counted by the start of their names, and
  // the 11 has to change when a kind is added.
  MilestonesCard done(milestones({}, all), {}, [] {});
  EXPECT_EQ(done.findChild<QWidget*>(QStringLiteral("milestone-next")), nullptr);
  int rows = 0;
  for (auto* w : done.findChildren<QWidget*>())
    if (w->objectName().startsWith(QStringLiteral("milestone-row-"))) ++rows;
  EXPECT_EQ(rows, 11);

  // Fourteen people with nothing marked as reached: the count is already past the target of 10.
  // The text must then stop at 10 of 10 and the bar at 1.0, not 1.4.
  MilestonesCard none(milestones({{"people", 14}}, {}), {}, [] {});
  EXPECT_NE(none.findChild<QWidget*>(QStringLiteral("milestone-next")), nullptr);
  EXPECT_EQ(text(&none, "milestone-progress"), t.prideMilestoneProgressPeople(QStringLiteral("10"), QStringLiteral("10")))
      << "never past the target";
  EXPECT_DOUBLE_EQ(none.findChild<PrideBar*>(QStringLiteral("milestone-next-bar"))->fraction(), 1.0);

  int shared = 0;
  // Rows pass their milestone to the first callback, which opens the sharing. One press must call
  // it exactly once.
  MilestonesCard tap(milestones({}, {"people_10"}), [&](OrgMilestone) { ++shared; }, [] {});
  tap.findChild<PressFeedback*>(QStringLiteral("milestone-row-people_10"))->activate();
  EXPECT_EQ(shared, 1);

  // Unlike the card, the set has a row for each kind, reached or not. The mark inside the row
  // tells which, so the test reads that and not whether the row exists.
  MilestoneSetList set(milestones({}, {"people_10", "clean_30"}));
  QStringList earned;
  for (MilestoneKind k : milestone_kinds::all()) {
    auto* row = set.findChild<QWidget*>(QStringLiteral("milestone-set-") + milestone_kinds::wireName(k));
    ASSERT_NE(row, nullptr);
    if (row->findChild<BadgeMark*>(QStringLiteral("milestone-mark"))->earned()) earned << milestone_kinds::wireName(k);
  }
  // The names were gathered in the order of milestone_kinds::all(), so this list has to follow
  // that order too.
  EXPECT_EQ(earned, (QStringList{"people_10", "clean_30"}));
}

// Gives bare content the margins and the filled background of a page, so the pictures do not show
// it on an undefined ground. The stretch at the end keeps it at its natural height at the top. The
// layout makes the box the parent of the content, so deleting the box deletes both.
QWidget* page(QWidget* content) {
  auto* box = new QWidget;
  box->setAutoFillBackground(true);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(16, 16, 16, 16);
  col->addWidget(content);
  col->addStretch(1);
  return box;
}

TEST_F(HomeFixture, Screenshots) {
  // Under reduced motion the birthday card comes without its paper, so the pictures do not depend
  // on the moment they are taken. The clock is set to the birthday itself, as the card would not
  // appear on another day.
  PobiMotion::setReduced(true);
  auto c = with(Birthday{QDate(1990, 7, 4), true, false}, QDateTime(QDate(2031, 7, 4), QTime(12, 0), QTimeZone::utc()));
  const OrgMilestones m = milestones({{"people", 6}, {"flats", 420}, {"clock_ins", 900}}, {"flats_100", "five_star_100"});
  pobitest::shootVariants(QStringLiteral("pride-home-birthday"), [&](const pobitest::ShotVariant&) {
    // The three cards are built anew for each variant and handed to page() inside one box. Only
    // the container and the milestones are shared between the variants.
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(new BirthdayHomeCard(*c));
    col->addWidget(new MyBirthdayCard(*c));
    col->addWidget(new MilestonesCard(m, {}, [] {}));
    return page(box);
  }, [](QWidget*) { QTest::qWait(250); });
  // The set needs no provider and no pause: it is drawn from the milestones it is given.
  pobitest::shootVariants(QStringLiteral("pride-milestone-set"), [&](const pobitest::ShotVariant&) -> QWidget* {
    return new MilestoneSetList(m);
  });
  // Put back because the setting belongs to the whole program and would otherwise carry over into
  // later tests.
  PobiMotion::setReduced(false);
}

}  // namespace pride_home_views
