// The monthly report, its month pill, the member's months and the month's share card over fixed
// records and a fixed clock, with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/pride/data/pride_records.h"
#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/data/pride_months_providers.h"
#include "app/features/pride/ui/months/month_share_card.h"
#include "app/features/pride/ui/months/monthly_report_screen.h"
#include "app/features/pride/ui/months/months_tab.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QCoroTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace months_views_test {

using namespace app;

// The name, role and trade flags vary while the organisation stays "o1", so people built here
// belong together. The profile goes through fromJson, as a backend row would, and handyman is
// false unless the caller says otherwise.
Profile member(const char* id, const char* name, const char* role, bool housekeeper, bool handyman = false) {
  return Profile::fromJson({{"id", id}, {"org_id", "o1"}, {"role", role}, {"full_name", name},
                            {"is_housekeeper", housekeeper}, {"is_handyman", handyman}});
}

// The optional that fromJson returns is dereferenced without a check, so the text must be a valid
// month object. The month is the one field that the barest record in these tests gives.
PersonMonth monthOf(const char* json) {
  return *PersonMonth::fromJson(QJsonDocument::fromJson(json).object());
}

// February 2031: six of seven flats within the usual time, fewer late clock-ins than January.
const PersonMonth kFebruary = monthOf(R"({"month": "2031-02-01", "days": 19, "minutes": 8125, "flats": 7,
    "flats_within": 6, "flats_over": 1, "jobs": 0, "late": 3, "on_time": 16, "planned_minutes": 9000,
    "first_month": false,
    "ratings": {"count": 12, "avg": 4.44, "latest": [{"stars": 5, "date": "2031-02-10", "note": "Spotless kitchen",
                "by": "Max Field", "place": "Harbour 4"}, {"stars": 4, "date": "2031-02-12"}]},
    "prev": {"days": 17, "flats": 9, "within_pct": 80, "avg": 4.40, "late": 5},
    "streaks": {"on_time": {"current": 4, "best": 9}, "five_star": {"current": 0, "best": 6, "month_best": 5}}})");

// The id "h" ties the fixtures together: the report screens are opened for it, the office's month
// row carries it, and badgeOf writes it as each badge's user_id.
const Profile kHannah = member("h", "Hannah Reed", "worker", true);

// Shared world of these tests: the clock stands at 5 March 2031, 10:00 UTC, so March is the
// running month and February the last finished one. Passing nullopt for february leaves even that
// month without a record. A test that needs another value changes the returned override list
// before it builds its container.
pobi::ProviderContainer::Options options(std::optional<PersonMonth> february, bool office = false,
                                        QList<EarnedBadge> badges = {}) {
  // The office flag changes only who is signed in: Max Field as a manager, or Hannah herself.
  // Whether a report is drawn in its office view is decided by the arguments given to the screen.
  const Profile me = office ? member("m", "Max Field", "manager", false) : kHannah;
  return {.overrides = {
              profileProvider.overrideWithValue(ProfileValue(me)),
              prideOnProvider.overrideWithValue(true),
              prideClockProvider.overrideWithValue(PrideClock([] { return QDateTime(QDate(2031, 3, 5), QTime(10, 0), Qt::UTC); })),
              myMonthProvider.overrideWith([february](pobi::Ref&, const QDate& d) -> QCoro::Task<std::optional<PersonMonth>> {
                // Any day of February finds the record, since monthStart reduces it to the 1st: 14
                // February becomes 1 February. Other months answer with nullopt, which means no
                // record and differs from a record whose figures are missing.
                co_return monthStart(d) == QDate(2031, 2, 1) ? february : std::nullopt;
              }),
              personMonthProvider.overrideWith(
                  [february](pobi::Ref&, const PersonMonthKey& k) -> QCoro::Task<std::optional<PersonMonth>> {
                    // Only the month of the key is looked at, so whichever person is asked for
                    // gets the same February.
                    co_return monthStart(k.month) == QDate(2031, 2, 1) ? february : std::nullopt;
                  }),
              badgesProvider.overrideWith(
                  [badges](pobi::Ref&, const QString&) -> QCoro::Task<QList<EarnedBadge>> { co_return badges; }),
          }};
}

QString textOf(QWidget* root, const QString& key) {
  auto* t = root->findChild<StyledText*>(key);
  return t ? t->text() : QStringLiteral("<none>");
}

// The months come from coroutine providers, so a section may not exist yet when the screen has
// just been shown. Callers wait for one widget of the section first and then check its neighbours
// directly.
bool waitFor(QWidget* root, const QString& key) {
  return pobitest::waitUntil([&] { return root->findChild<QWidget*>(key) != nullptr; }, 3000);
}

// Kept apart from the overrides below so that they can be plain functions: they add to the counter
// when called and hand this finished answer on.
QCoro::Task<std::optional<PersonMonth>> noMonth() { co_return std::nullopt; }

// A badge or a streak written on another device: the live feed's routine for them reads the months
// that show them again, the member's own and a colleague's.
TEST(MonthProviders, TheBadgesLiveRoutineReadsTheMonthsAgain) {
  // One counter serves both providers, and the overrides share its ownership with the test, so it
  // lives as long as the last of them.
  auto reads = std::make_shared<int>(0);
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {myMonthProvider.overrideWith([reads](pobi::Ref&, const QDate&) {
                      ++*reads;
                      return noMonth();
                    }),
                    personMonthProvider.overrideWith([reads](pobi::Ref&, const PersonMonthKey&) {
                      ++*reads;
                      return noMonth();
                    })}});
  const QDate march(2031, 3, 1);
  // These two listeners cause the first reads. Their handles stay in scope to the end of the test,
  // so both months are still being listened to when the live routine runs.
  auto mine = c.listen(myMonthProvider(march), [](const auto&, const auto&) {});
  auto hers = c.listen(personMonthProvider(PersonMonthKey{QStringLiteral("w1"), march}), [](const auto&, const auto&) {});
  // Both first reads must be in before the routine starts. Otherwise the later total could mix
  // first reads with repeated ones.
  ASSERT_TRUE(pobitest::waitUntil([&] { return *reads == 2; }, 2000));
  // The routine is found by its name, as a live event would name it. One more read of each month
  // takes the counter from 2 to 4; if only one of the two were read again it would stop at 3.
  LiveInvalidations::instance().run(QStringLiteral("invalidatePrideBadgesIn"), c);
  EXPECT_TRUE(pobitest::waitUntil([&] { return *reads == 4; }, 2000)) << *reads;
}

// Each case presses one arrow on a new pill. The pill reports the month it wants through its
// callback, so the test reads the chosen date there and not from the pill.
TEST(MonthPill, StepsByCalendarMonthsAndNeverPastTheLatest) {
  struct Case {
    const char* what;
    QDate shown;
    const char* arrow;
    std::optional<QDate> chosen;  // none: disabled
  };
  // The latest date lies inside its month on purpose. A pill showing 1 March must already count as
  // the latest, although 1 March is earlier than 5 March, so the limit has to be compared by month
  // and not by day.
  const QDate latest(2031, 3, 5);
  // The first case starts on 20 January and expects 1 December 2030: a step lands on the first of
  // the month whatever day was shown, and crosses the turn of the year.
  for (const Case& c : std::vector<Case>{
           {"back from January", QDate(2031, 1, 20), "pride-month-back", QDate(2030, 12, 1)},
           {"forward from December", QDate(2030, 12, 1), "pride-month-forward", QDate(2031, 1, 1)},
           {"forward to the latest month", QDate(2031, 2, 1), "pride-month-forward", QDate(2031, 3, 1)},
           {"forward from the latest month", QDate(2031, 3, 1), "pride-month-forward", std::nullopt},
           {"back from the latest month", QDate(2031, 3, 1), "pride-month-back", QDate(2031, 2, 1)},
       }) {
    // Stays empty until the callback runs, which lets one comparison cover both outcomes: a chosen
    // month, or no call at all.
    std::optional<QDate> got;
    MonthPill pill(c.shown, latest, [&](QDate d) { got = d; });
    pill.resize(360, 44);
    pill.show();
    auto* arrow = pill.findChild<PressFeedback*>(QString::fromLatin1(c.arrow));
    ASSERT_NE(arrow, nullptr) << c.what;
    EXPECT_EQ(arrow->isEnabled(), c.chosen.has_value()) << c.what;
    // The click is sent to a disabled arrow as well, because looking disabled is not enough: it
    // must also leave the callback uncalled.
    QTest::mouseClick(arrow, Qt::LeftButton, {}, arrow->rect().center());
    // The result of the wait is dropped on purpose. For a disabled arrow it runs the full 400 ms,
    // time in which an unwanted callback would show itself, and the comparison that follows
    // decides.
    pobitest::waitUntil([&] { return got.has_value(); }, 400);
    EXPECT_EQ(got, c.chosen) << c.what;
  }
}

// Hannah's February is opened by a manager, first checked part by part and then moved to a month
// without a record. The day passed is 14 February, so the screen must also cope with a date that
// is not the first of its month.
TEST(MonthlyReport, TheOfficeSeesTheMonthWithPlanComparisonAndStreaks) {
  pobi::ProviderContainer c(options(kFebruary, true));
  MonthlyReportScreen screen(c, QStringLiteral("h"), QDate(2031, 2, 14), kHannah, true);
  screen.resize(390, 844);
  screen.show();
  ASSERT_TRUE(waitFor(&screen, QStringLiteral("pride-work")));
  const AppLocalizations& t = uiTexts();
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("pride-person-header")), nullptr);
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("pride-hours-planned")), nullptr) << "office view with a plan";
  // Six of seven flats within the usual time is 85.7 percent, rounded to 86. What remains, 14, is
  // the share of the one flat that ran over.
  EXPECT_EQ(textOf(&screen, QStringLiteral("pride-ran-over")), t.prideRanOver(1, 14)) << "six of seven is 86%";
  // Fewer late clock-ins are an improvement, so 3 after 5 has to be marked as up although the
  // number fell. One such mark is enough here; the count of down marks after it is the stricter
  // check, since a late figure marked the wrong way would make two of them.
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("pride-compare-up")), nullptr) << "3 late against 5";
  EXPECT_EQ(screen.findChildren<QWidget*>(QStringLiteral("pride-compare-down")).size(), 1) << "flats 7 against 9 only";
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("streak-on_time")), nullptr);
  // The five-star streak stands at 0 now but has a best of 6, and it still gets its place in the
  // report.
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("streak-five_star")), nullptr);
  // Both of the latest ratings count, also the second one, which has stars and a date but no note,
  // author or place.
  EXPECT_EQ(screen.findChildren<QWidget*>(QStringLiteral("pride-quote")).size(), 2);
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("pride-share")), nullptr);
  // The lower half, for a look at the streaks and the comparison.
  auto* scroll = screen.findChild<QScrollArea*>(QStringLiteral("pride-report-scroll"));
  // Pending layout work has to run first, because the scroll bar's maximum is only right once the
  // content has its final height.
  QCoreApplication::processEvents();
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  pobitest::saveScreenshot(&screen, QStringLiteral("pride-monthly-report-390x844-en-end"));

  // A month without a record: nothing below the pill; the shown month moves, the page's title does not.
  screen.setMonth(QDate(2031, 3, 1));
  // This waits for the section to go, not to come: March has no record in the overrides, so the
  // work section of February must be taken down when the empty answer arrives.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !screen.findChild<QWidget*>(QStringLiteral("pride-work")); }, 3000));
  EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("pride-share")), nullptr);
  EXPECT_EQ(screen.shownMonth(), QDate(2031, 3, 1));

  // The builder returns a new screen each time it is called, over the one container, so the
  // pictures share their data but not the state of a screen.
  pobitest::shootVariants(QStringLiteral("pride-monthly-report"), [&](const pobitest::ShotVariant&) {
    return new MonthlyReportScreen(c, QStringLiteral("h"), QDate(2031, 2, 1), kHannah, true);
  });
}

// Opened from the member's months or from the office's months tab, the report's page keeps the name of
// the month it was opened on while its pill steps, across the turn of the year too, and says it in the
// language shown after each change of language.
TEST(MonthlyReport, ThePageKeepsTheMonthItOpenedOnInTheLanguageShown) {
  // One move in a walk through the report, with the two texts expected after it. The title and the
  // pill are given separately because the walk is there to show them drifting apart.
  struct Step {
    const char* arrow;  // none: the language changes to `language`
    const char* language;
    const char* title;
    const char* pill;  // the month the pill shows
    bool shot = false;  // the window saved, on a phone and a desktop
  };
  struct Case {
    const char* what;
    QDate today;
    std::vector<Step> steps;  // the first: the title it opens with, on the month before today's
  };
  // Opened on 14 January 2031, the report stands on December 2030. The pill goes back to November,
  // forward to December and on into January, while the title stays on December; the language then
  // changes with the two on different months, so each must be worded anew from its own date. July
  // repeats the walk inside one year, from June.
  const std::vector<Case> cases{
      {"in January", QDate(2031, 1, 14),
       {{nullptr, "en", "December", "December"}, {nullptr, "de", "Dezember", "Dezember"},
        {"pride-month-back", nullptr, "Dezember", "November"}, {"pride-month-forward", nullptr, "Dezember", "Dezember"},
        {"pride-month-forward", nullptr, "Dezember", "Januar"}, {nullptr, "en", "December", "January"},
        {"pride-month-back", nullptr, "December", "December", true},
        {"pride-month-forward", nullptr, "December", "January"},
        {nullptr, "ar", "\u062F\u064A\u0633\u0645\u0628\u0631", "\u064A\u0646\u0627\u064A\u0631", true}}},
      {"in July", QDate(2031, 7, 16),
       {{nullptr, "en", "June", "June"}, {nullptr, "de", "Juni", "Juni"}, {"pride-month-back", nullptr, "Juni", "Mai"},
        {"pride-month-forward", nullptr, "Juni", "Juni"}, {"pride-month-forward", nullptr, "Juni", "Juli"},
        {nullptr, "en", "June", "July"}, {"pride-month-back", nullptr, "June", "June"}}},
  };
  pobitest::AppLanguageKept kept;
  for (const Case& c : cases) {
    // Each walk is made twice, because the two ways into the report push its page from different
    // screens and both must give it the same fixed title.
    for (const bool office : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (office ? ", from the months tab" : ", from my months"));
      // The January walk ends in Arabic, so without this the next round would open its page in the
      // language left over from the last one.
      pobitest::useAppLanguage(QStringLiteral("en"));
      auto o = options(kFebruary, office);
      const QDate today = c.today;
      // The clock that options() put in is replaced in its place, found by its id, so the list
      // still holds one override for it. The remaining overrides below are appended because
      // options() does not set those providers.
      for (auto& over : o.overrides)
        if (over.id == prideClockProvider.id())
          over = prideClockProvider.overrideWithValue(PrideClock([today] { return QDateTime(today, QTime(10, 0), Qt::UTC); }));
      o.overrides.push_back(allPeopleProvider.overrideWithValue(QList<Profile>{kHannah}));
      o.overrides.push_back(orgMonthsProvider.overrideWith([](pobi::Ref&, const QDate& d) -> QCoro::Task<QList<OrgMonthRow>> {
        // Whatever month the tab asks for, it gets a row for Hannah with that month's key. The row
        // under test therefore exists for both dates without a record of its own for each.
        co_return QList<OrgMonthRow>{{QStringLiteral("h"), *PersonMonth::fromJson({{"month", monthKey(monthStart(d))}})}};
      }));
      o.overrides.push_back(teamHighlightsProvider.overrideWith(
          [](pobi::Ref&, const QDate&) -> QCoro::Task<std::optional<TeamHighlights>> { co_return std::nullopt; }));
      pobi::ProviderContainer container(o);
      // Declared after the container and so destroyed before it, since the pages pushed into this
      // window are built on that container.
      sheettest::Window w;
      // Going to the first of the month before stepping back keeps short months out of the sum: 14
      // January 2031 becomes 1 January and then 1 December 2030.
      const QDate opened = monthStart(today).addMonths(-1);
      if (office) {
        (void)pushPage(w.base, new MonthsTab(container), namedTitle(QStringLiteral("Months")));
        sheettest::finishMotion(w.nav);
        ASSERT_TRUE(waitFor(&w.window, QStringLiteral("pride-month-row-h")));
        w.window.findChild<PressFeedback*>(QStringLiteral("pride-month-row-h"))->activate();
      } else {
        openMyMonths(w.base, container);
        sheettest::finishMotion(w.nav);
        // The row's name ends in the month's key, for example my-month-2030-12-01 in the January
        // case.
        const QString row = QStringLiteral("my-month-") + monthKey(opened);
        ASSERT_TRUE(waitFor(&w.window, row));
        w.window.findChild<FrameMenuRow*>(row)->press()->activate();
      }
      // The push has to be over before the top page is read, so that the report's page is the one
      // found and not the page it was opened from.
      sheettest::finishMotion(w.nav);
      auto* page = sheettest::top<PushedPage>(w.nav);
      ASSERT_NE(page, nullptr);
      auto* report = qobject_cast<MonthlyReportScreen*>(page->screen());
      ASSERT_NE(report, nullptr);
      ASSERT_EQ(report->shownMonth(), opened);
      QString language = QStringLiteral("en");
      for (const Step& step : c.steps) {
        if (step.arrow) {
          // The month before the press is kept so that the wait can look for any change. An arrow
          // that does nothing fails here, with its name, and not later as a puzzling wrong title.
          const QDate before = report->shownMonth();
          auto* arrow = report->findChild<PressFeedback*>(QString::fromLatin1(step.arrow));
          ASSERT_NE(arrow, nullptr) << step.arrow;
          arrow->activate();
          ASSERT_TRUE(pobitest::waitUntil([&] { return report->shownMonth() != before; }, 2000)) << step.arrow;
        } else {
          language = QString::fromLatin1(step.language);
          pobitest::useAppLanguage(language);
          // The event is sent by hand to the top-level widgets, and Qt passes a language change on
          // to their children. That is how the page, its bar and the report hear of it.
          QEvent changed(QEvent::LanguageChange);
          for (QWidget* top : QApplication::topLevelWidgets()) QCoreApplication::sendEvent(top, &changed);
        }
        pobitest::settleView();
        const std::string shown = textOf(report, QStringLiteral("pride-month-label")).toStdString();
        // The title is held in two places, the page's property and the label in the bar. Both are
        // checked, since one could be reworded and the other left in the old language.
        EXPECT_EQ(page->property("pobiPushedTitle").toString().toStdString(), step.title) << "showing " << shown;
        EXPECT_EQ(textOf(page, QStringLiteral("pobi-top-title")).toStdString(), step.title) << "the bar, showing " << shown;
        // Only the start of the label is compared, so text that follows the month's name does not
        // matter here. The page's title must match in full.
        EXPECT_TRUE(shown.starts_with(step.pill)) << "the pill shows " << shown;
        // The file name holds the size and the language but not the way in, so saving on both
        // rounds would write the same files twice.
        if (step.shot && office)
          for (const QSize size : {QSize(390, 844), QSize(1280, 800)})
            pobitest::saveScreenshot(&w.window, QStringLiteral("pride-monthly-report-stepped-%1x%2-%3")
                                                    .arg(size.width()).arg(size.height()).arg(language), size);
      }
    }
  }
}

// No person is given to either screen, which makes it the signed-in member's own report. The
// record still carries 9000 planned minutes, so the missing plan below comes from the view and not
// from the data.
TEST(MonthlyReport, OwnViewHidesThePlanAndAnEmptyMonthHasNoShare) {
  pobi::ProviderContainer own(options(kFebruary));
  MonthlyReportScreen report(own, std::nullopt, QDate(2031, 2, 1));
  report.resize(390, 844);
  report.show();
  ASSERT_TRUE(waitFor(&report, QStringLiteral("pride-work")));
  EXPECT_EQ(report.findChild<QWidget*>(QStringLiteral("pride-hours-planned")), nullptr) << "own view";
  EXPECT_EQ(report.findChild<QWidget*>(QStringLiteral("pride-person-header")), nullptr);

  // This month has a record, but one with no figures in it. It must show the empty notice, unlike
  // a month with no record at all, and offer nothing to share.
  pobi::ProviderContainer empty(options(monthOf(R"({"month": "2031-02-01", "first_month": true})")));
  MonthlyReportScreen none(empty, std::nullopt, QDate(2031, 2, 1));
  none.resize(390, 844);
  none.show();
  ASSERT_TRUE(waitFor(&none, QStringLiteral("pride-empty")));
  EXPECT_EQ(none.findChild<QWidget*>(QStringLiteral("pride-share")), nullptr);
  EXPECT_EQ(none.findChild<QWidget*>(QStringLiteral("pride-work")), nullptr);
}

TEST(MyMonths, TwelveMonthsBeforeThisOneEachWithItsLine) {
  pobi::ProviderContainer c(options(kFebruary));
  MyMonthsScreen screen(c);
  screen.resize(390, 844);
  screen.show();
  ASSERT_TRUE(waitFor(&screen, QStringLiteral("my-month-2031-02-01")));
  // Counted back from 1 March 2031, the rows run from February 2031 to March 2030. Only February
  // has a record here, so the other eleven must have their row without one.
  for (int i = 1; i <= 12; ++i) {
    const QString key = QStringLiteral("my-month-") + monthKey(QDate(2031, 3, 1).addMonths(-i));
    EXPECT_NE(screen.findChild<QWidget*>(key), nullptr) << key.toStdString();
  }
  EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("my-month-2031-03-01")), nullptr) << "not this month";
  pobitest::shootVariants(QStringLiteral("pride-my-months"), [&](const pobitest::ShotVariant&) { return new MyMonthsScreen(c); });
}

TEST(MyMonths, TheProfileRowNamesTheLastThreeMonthsOnlyWhilePrideIsOn) {
  for (bool on : {true, false}) {
    auto o = options(kFebruary);
    for (auto& over : o.overrides)
      if (over.id == prideOnProvider.id()) over = prideOnProvider.overrideWithValue(on);
    pobi::ProviderContainer c(o);
    std::unique_ptr<QWidget> row(makeMyMonthsRow(c));
    row->resize(390, 100);
    row->show();
    // While pride is on, this waits for the row. While it is off, the 200 ms give a row that
    // should not be there the time to appear, and the running out of the wait is the expected end.
    pobitest::waitUntil([&] { return row->findChild<QWidget*>(QStringLiteral("profile-my-months")) != nullptr; }, on ? 2000 : 200);
    QStringList texts;
    for (StyledText* t : row->findChildren<StyledText*>()) texts << t->text();
    // The newest month comes first, and the list runs over the turn of the year: from 5 March 2031
    // back to December 2030.
    EXPECT_EQ(texts.contains(QStringLiteral("February, January, December")), on) << texts.join(QLatin1Char('|')).toStdString();
  }
}

TEST(MonthShareCard, RendersAt1080By1920AndNamesAPersonByFirstNameAndInitials) {
  struct Name {
    const char* full;
    const char* first;
    const char* initials;
  };
  // Spaces around and between words are dropped, the initials come from the first two words (so
  // "Hannah Mae Reed" gives HM, not HR) and are put in capitals, while the first name keeps its
  // own spelling. A name made only of spaces gives two empty texts.
  for (const Name& n : std::vector<Name>{{"  Hannah   Mae Reed ", "Hannah", "HM"}, {"someone", "someone", "S"}, {"   ", "", ""}}) {
    const PrideName who = prideNameOf(QString::fromUtf8(n.full));
    EXPECT_EQ(who.first, QString::fromUtf8(n.first)) << n.full;
    EXPECT_EQ(who.initials, QString::fromUtf8(n.initials)) << n.full;
  }
  MonthShareCard card(QStringLiteral("Hannah"), QStringLiteral("HR"), kFebruary);
  // The picture is decoded again from its PNG bytes, so the size and corner checks apply to what
  // would be shared and not to the widget on screen.
  const QImage image = QImage::fromData(shareCardPng(&card));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1080, 1920));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255) << "square corners: the card's ground reaches them";
  image.save(pobitest::screenshotDir() + QStringLiteral("/pride-month-share-card.png"));
}

// The month is only written when given. It names the month a badge stands for, which can differ
// from the day it was earned: b3 below is earned on 1 March for February. The kind must be one
// that fromJson accepts, as its result is dereferenced unchecked.
EarnedBadge badgeOf(const char* id, const char* kind, const char* earnedOn, const char* month = nullptr) {
  QJsonObject row{{"id", id}, {"user_id", "h"}, {"badge", kind}, {"earned_on", earnedOn}};
  if (month) row.insert(QStringLiteral("month"), month);
  return *EarnedBadge::fromJson(row);
}

TEST(MonthlyReport, TheShareCardCarriesUpToThreeOfTheMonthsBadgesNewestFirst) {
  // Four of February's (one a month's badge given on 1 March) and one of January's.
  const QList<EarnedBadge> earned = {
      badgeOf("b1", "first_week", "2031-02-03"), badgeOf("b2", "flats_100", "2031-02-20"),
      badgeOf("b3", "perfect_month", "2031-03-01", "2031-02-01"), badgeOf("b4", "ten_in_row", "2031-02-11"),
      badgeOf("b5", "thirty_on_time", "2031-01-30")};
  struct Case {
    const char* what;
    bool prideOn;
    bool withProfile;
    QStringList shown;  // the share card's badge names, left to right
  };
  const AppLocalizations& t = uiTexts();
  // For February the order by day earned is b3 (1 March), b2 (20 February), b4 (11 February) and
  // b1 (3 February). The card has room for three, so b1 drops out, and b5 belongs to January. The
  // other two cases expect a card without badges, not a missing card.
  const std::vector<Case> cases = {
      {"pride on", true, true,
       {badgeName(t, BadgeKind::perfectMonth, true), badgeName(t, BadgeKind::flats100, true),
        badgeName(t, BadgeKind::tenInRow, true)}},
      {"pride off", false, true, {}},
      {"a person the table has no profile for", true, false, {}},
  };
  for (const Case& c : cases) {
    auto o = options(kFebruary, true, earned);
    for (auto& over : o.overrides)
      if (over.id == prideOnProvider.id()) over = prideOnProvider.overrideWithValue(c.prideOn);
    pobi::ProviderContainer container(o);
    sheettest::Window w;
    // The window's base is the parent, so the report goes with the window, ahead of the container
    // declared before it.
    auto* report = new MonthlyReportScreen(container, QStringLiteral("h"), QDate(2031, 2, 1),
                                           c.withProfile ? std::optional(kHannah) : std::nullopt, true, w.base);
    report->setGeometry(w.base->rect());
    report->show();
    ASSERT_TRUE(waitFor(report, QStringLiteral("pride-share"))) << c.what;
    // The badges have a provider of their own, so the share button being there does not prove that
    // they have arrived. This pause comes before the tap that builds the card.
    QTest::qWait(50);
    sheettest::tap(report->findChild<GlassSheetButton*>(QStringLiteral("pride-share")));
    sheettest::finishMotion(w.nav);
    MonthShareCard* card = nullptr;
    // The search stores what it finds, so the card is ready for use once the wait ends. It is
    // looked for in the whole window because the sheet does not open inside the report.
    ASSERT_TRUE(pobitest::waitUntil([&] { return (card = w.window.findChild<MonthShareCard*>()) != nullptr; }, 3000))
        << c.what;
    QStringList names;
    // Names are gathered in the order of the card's child widgets, which makes the comparison one
    // of order as well as of content.
    for (QWidget* b : card->findChildren<QWidget*>(QStringLiteral("share-badge")))
      names << textOf(b, QStringLiteral("share-badge-name"));
    EXPECT_EQ(names, c.shown) << c.what << ": " << names.join(QLatin1Char('|')).toStdString();
  }
}

TEST(ShareCardSheet, TwoQuickTapsShareOnePictureAndAFailureLeavesTheSheetUsable) {
  // The share override below writes to these by reference, also after its pause. They are declared
  // before the container and the window so that they outlive both.
  int calls = 0;
  bool fail = false;
  QByteArray png;
  QString named;
  QString type;
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {prideShareProvider.overrideWithValue(PrideShare(
          [&](QWidget*, QByteArray bytes, QString name, QString mime) -> QCoro::Task<void> {
            ++calls;
            png = bytes;
            named = name;
            type = mime;
            // Holding the share open for 150 ms keeps the button busy long enough for the second
            // tap to fall into that time. The picture and its name are recorded before the pause,
            // so the test can read them at once.
            co_await QCoro::sleepFor(std::chrono::milliseconds(150));
            // The flag is read after the pause and not at the start of the call, so the test must
            // leave it set until the share has ended.
            if (fail) throw std::runtime_error("no share sheet");
          }))}});
  sheettest::Window w;
  auto* card = new MonthShareCard(QStringLiteral("Hannah"), QStringLiteral("HR"), kFebruary);
  // The task is held and not awaited, since the test has to go on and press the button while the
  // sheet is open.
  QCoro::Task<void> opening =
      showShareCardSheet(w.base, c, card, QStringLiteral("pobi-2031-02.png"), uiTexts().prideShareMonthTitle());
  sheettest::finishMotion(w.nav);
  auto* send = w.window.findChild<GlassSheetButton*>(QStringLiteral("share-card-send"));
  ASSERT_NE(send, nullptr);
  sheettest::tap(send);
  sheettest::tap(send);
  ASSERT_TRUE(pobitest::waitUntil([&] { return calls == 1 && !png.isEmpty(); }, 3000));
  // The count is only final once the button is free again. Checked sooner, a second share that was
  // merely waiting its turn would go unseen.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !send->engaged(); }, 5000));
  EXPECT_EQ(calls, 1) << "a second tap while busy does nothing";
  EXPECT_EQ(named, QStringLiteral("pobi-2031-02.png"));
  EXPECT_EQ(type, QStringLiteral("image/png"));
  EXPECT_EQ(QImage::fromData(png).size(), QSize(1080, 1920));

  fail = true;
  sheettest::tap(send);
  ASSERT_TRUE(pobitest::waitUntil([&] { return calls == 2; }, 3000));
  ASSERT_TRUE(pobitest::waitUntil([&] { return !send->engaged(); }, 5000));
  // Cleared only after the wait for the button: by then the failing call has read the flag, and
  // the next share can succeed.
  fail = false;
  sheettest::tap(send);
  EXPECT_TRUE(pobitest::waitUntil([&] { return calls == 3; }, 3000)) << "usable again after a failure";
  const QList<EarnedBadge> badges = {badgeOf("b3", "perfect_month", "2031-03-01", "2031-02-01"),
                                     badgeOf("b2", "flats_100", "2031-02-20"), badgeOf("b4", "ten_in_row", "2031-02-11")};
  pobitest::shootVariants(QStringLiteral("pride-share-card-sheet"), [&](const pobitest::ShotVariant&) {
    return new MonthShareCard(QStringLiteral("Hannah"), QStringLiteral("HR"), kFebruary, badges);
  });
}

}  // namespace months_views_test
