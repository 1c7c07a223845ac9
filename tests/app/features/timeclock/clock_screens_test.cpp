// The clock's screens over fixed provider answers: the hero's words and its one ticking timer, the
// worker's home, the shift page and its ended sheet, today's shifts and the punch notices, with
// screenshots of each.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/data/pride_months_providers.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/ui/stock_locations_screen.h"
#include "app/features/stock/ui/widgets/stock_pieces.h"
#include "app/features/timeclock/ui/active_shift_screen.h"
#include "app/features/timeclock/ui/location_permission_screen.h"
#include "app/features/timeclock/ui/shift_ended_sheet.h"
#include "app/features/timeclock/ui/widgets/clock_hero.h"
#include "app/features/timeclock/ui/widgets/my_clock_card.h"
#include "app/features/timeclock/ui/widgets/punch_queue_notices.h"
#include "app/features/timeclock/ui/worker_home_screen.h"
#include "app/features/timeclock/ui/worker_today_shifts_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;
using namespace std::chrono;

const AppLocalizations& texts() { return AppLocalizations::of(); }

// "2026-03-02T08:00:00Z" and the rest of a shift row.
Shift shiftOf(QJsonObject extra) {
  QJsonObject row{{"id", "s1"},       {"org_id", "o1"},  {"worker_id", "w1"}, {"clock_in_at", "2026-03-02T08:00:00Z"},
                  {"status", "active"}, {"source", "app"}, {"created_at", "2026-03-02T08:00:00Z"}, {"tz", "Europe/London"}};
  // QJsonObject::insert replaces the value of a key that exists, so a test can override any
  // default. Setting clock_out_at does not change the status; a finished shift must pass
  // "completed" as well.
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return Shift::fromJson(row);
}

// The parse result is dereferenced unchecked, so the text has to be a valid instant.
qint64 msAt(const char* iso) { return pobi::Instant::parse(QString::fromLatin1(iso))->epochMillis(); }

// The value is taken by copy because a coroutine keeps its parameters in its own frame; a
// reference could outlive what it points to when the task resumes later.
QCoro::Task<std::optional<Shift>> answer(std::optional<Shift> s) { co_return s; }
QCoro::Task<QList<Shift>> answerList(QList<Shift> l) { co_return l; }

// A member, a clock and what the providers answer.
struct Screens : ::testing::Test {
  // Time stands at 10:30 and moves just when a test advances it, two and a half hours after the
  // default clock-in of shiftOf. The member order matters: the clock is declared before the scope
  // that refers to it, and the directory before the preferences stored in it, so each is destroyed
  // after its user.
  pobi::FakeClock clock{msAt("2026-03-02T10:30:00Z")};
  pobi::ScopedClock scoped{clock};
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  // The answers of the providers. These four are copied when container() is called, so a test sets
  // them first; a later change reaches only a container built afterwards.
  std::optional<Shift> running;
  QList<Shift> today;
  QList<PendingPunch> pending;
  QList<DroppedPunch> dropped;
  // Merged into the profile row when the container is built. The stock row of the home depends on
  // these flags.
  QJsonObject trades{{"is_housekeeper", true}};
  // Unlike the answers above, this list is read from the fixture each time its provider runs, so a
  // test can change it and invalidate the provider.
  QList<StockLocation> places;

  // Puts fixed answers under the providers the screens read and runs the container on the fake
  // clock. The container keeps pointers to the fixture's clock and preferences, so it must not
  // outlive the test. The extra overrides are appended after the standard ones.
  std::unique_ptr<pobi::ProviderContainer> container(std::vector<pobi::Override> extra = {}) {
    // Local copies let the lambdas below capture values instead of the fixture's changing fields.
    const auto s = running;
    const auto l = today;
    const auto p = pending;
    const auto d = dropped;
    QJsonObject row{{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "  Hana   Novak "}};
    for (auto it = trades.begin(); it != trades.end(); ++it) row.insert(it.key(), it.value());
    const Profile me = Profile::fromJson(row);
    Screens* self = this;
    // Marks the location explanation as already seen.
    prefs.setBool(LocationDisclosureStore::kSeenKey, true);
    std::vector<pobi::Override> overrides{profileProvider.overrideWithValue(ProfileValue(me)),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(std::optional<QString>("w1")),
                      activeShiftProvider.overrideWith([s](pobi::Ref&) { return answer(s); }),
                      todayShiftsProvider.overrideWith([l](pobi::Ref&) { return answerList(l); }),
                      pendingPunchesProvider.overrideWith([p](pobi::Ref&) -> QCoro::Task<QList<PendingPunch>> { co_return p; }),
                      droppedPunchesProvider.overrideWith([d](pobi::Ref&) -> QCoro::Task<QList<DroppedPunch>> { co_return d; }),
                      myMembershipsProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<QList<OrgMembership>> {
                        co_return QList<OrgMembership>{{.orgId = "o1", .name = "Bright Homes", .role = "worker"}};
                      }),
                      stockLocationsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<StockLocation>> {
                        // Goes through the fixture pointer instead of a copy, which is what lets a
                        // saved count appear after an invalidate.
                        co_return self->places;
                      }),
                      orgTimezoneProvider.overrideWithValue(QString("Europe/London"))};
    for (pobi::Override& o : extra) overrides.push_back(std::move(o));
    return std::make_unique<pobi::ProviderContainer>(
        pobi::ProviderContainer::Options{.overrides = std::move(overrides), .clock = &clock});
  }

  // Provider updates and Qt events can set each other off: a flush may change widgets, and
  // handling their events may ask providers for more. Five alternating rounds let such chains run
  // out. Work that takes longer, such as opening a page, is awaited with pumpUntil instead.
  static void settle(pobi::ProviderContainer& c) {
    for (int i = 0; i < 5; ++i) {
      c.flush();
      QCoreApplication::processEvents();
    }
  }

  // The worker's home in `w`, settled, and its stock row if it has one.
  static StockCountCard* stockCardOfHome(sheettest::Window& w, pobi::ProviderContainer& c) {
    // The scope goes on the window, not on the home, so that it also covers pages opened later in
    // the same window.
    ProvidersOf::setScope(&w.window, &c);
    auto* l = new QVBoxLayout(w.base);
    l->addWidget(new WorkerHomeScreen(c));
    settle(c);
    // Null when the member has no stock row; callers test for that.
    return w.window.findChild<StockCountCard*>();
  }
};

TEST(ClockTexts, DurationsAreWrittenAsTheClockShowsThem) {
  // Hours run on past 24 instead of wrapping, and smaller units are cut off, not rounded: 45 min
  // 59 s is "0:45" and "45m". A negative length reads as zero on both clock texts.
  struct Case {
    microseconds d;
    const char* hm;
    const char* hms;
    const char* total;
  } cases[] = {
      {hours(7) + minutes(5), "7:05", "07:05:00", "7h 5m"},
      {hours(26) + minutes(40), "26:40", "26:40:00", "26h 40m"},
      {hours(100) + seconds(5), "100:00", "100:00:05", "100h 0m"},
      {minutes(45) + seconds(59), "0:45", "00:45:59", "45m"},
      {-seconds(30), "0:00", "00:00:00", "0m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clockHm(c.d), c.hm);
    EXPECT_EQ(clockHms(c.d), c.hms);
    // The day total is compared for lengths from zero up.
    if (c.d >= microseconds(0)) {
      EXPECT_EQ(dayTotalText(texts(), c.d), c.total);
    }
  }
}

TEST_F(Screens, TheHeroSaysWhereTheShiftStandsAndTicksOnlyWhileOneIsShown) {
  ClockHero hero(clock);
  hero.resize(390, 320);
  hero.show();
  // No shift, nothing worked: no timer at all.
  EXPECT_EQ(hero.bigTime(), "0:00");
  EXPECT_EQ(hero.headline(), texts().clockHeroOff());
  EXPECT_EQ(hero.line(), texts().todayNothingTitle());
  // Checked while the hero is shown, so the missing timer is due to the missing shift and not to a
  // hidden widget.
  EXPECT_FALSE(hero.ticking());
  hero.setInputs({.workedToday = hours(7) + minutes(5)});
  EXPECT_EQ(hero.line(), "7:05 worked today");
  // A shift too short for a minute was still clocked, as the home's "0m worked · 1 shift done" says.
  hero.setInputs({.workedToday = seconds(20)});
  // Twenty seconds round down to 0:00, yet the line differs from the one for an empty day: it
  // depends on whether there is worked time, not on the figure shown.
  EXPECT_EQ(hero.line(), "0:00 worked today");

  // Running, pauses not loaded yet.
  hero.setInputs({.shift = shiftOf({})});
  // From 08:00 to 10:30 on the fake clock.
  EXPECT_EQ(hero.bigTime(), "2:30");
  EXPECT_EQ(hero.headline(), texts().clockOnTheClock());
  EXPECT_EQ(hero.line(), "since 08:00");
  // The dash stands for a pause count that is not known yet. The count joins the line once it is
  // passed in, as the check with one pause below shows.
  EXPECT_EQ(hero.rightFigure(), "–");
  EXPECT_TRUE(hero.ticking());
  clock.advance(60'000);
  // No new inputs were set, so the hero read the clock again by itself.
  EXPECT_EQ(hero.bigTime(), "2:31");
  hero.setInputs({.shift = shiftOf({}), .pauses = 1});
  EXPECT_EQ(hero.line(), "since 08:00 · 1 pause");

  // Paused ten minutes ago after 15 paused minutes earlier: the pause counts, the worked time stands.
  hero.setInputs({.shift = shiftOf({{"paused_at", "2026-03-02T10:21:00Z"}, {"paused_seconds", 900}})});
  // The clock now stands at 10:31, ten minutes after the pause began at 10:21. Worked time runs
  // 08:00 to 10:21, which is 2:21, less the earlier 900 seconds: 2:06.
  EXPECT_EQ(hero.bigTime(), "0:10");
  EXPECT_EQ(hero.leftFigure(), "2:06");
  clock.advance(5 * 60'000);
  EXPECT_EQ(hero.bigTime(), "0:15");
  // Five minutes later the pause has grown to 0:15, but worked time ends where the pause began and
  // so stays the same.
  EXPECT_EQ(hero.leftFigure(), "2:06");

  // Hidden, or without a shift: nothing ticks.
  hero.hide();
  EXPECT_FALSE(hero.ticking());
  hero.show();
  EXPECT_TRUE(hero.ticking());
  // setInputs replaces the whole set of inputs, so an empty one removes the shift and with it the
  // timer.
  hero.setInputs({});
  EXPECT_FALSE(hero.ticking());
}

TEST_F(Screens, WhileBusyNoHeroButtonReacts) {
  ClockHero hero(clock);
  int taps = 0;
  // Both callbacks are set, so zero taps can be explained by the busy flag alone.
  hero.setInputs({.shift = shiftOf({}), .busy = true, .pauseToggle = [&] { ++taps; }, .clockOut = [&] { ++taps; }});
  hero.pauseButton()->tap();
  hero.clockOutButton()->tap();
  EXPECT_EQ(taps, 0);
  // The same inputs without busy. The callbacks have to be passed again, since nothing is kept
  // from the previous call.
  hero.setInputs({.shift = shiftOf({}), .pauseToggle = [&] { ++taps; }, .clockOut = [&] { ++taps; }});
  hero.pauseButton()->tap();
  EXPECT_EQ(taps, 1);
}

TEST_F(Screens, ALongWordPutsTheTimeAboveTheWords) {
  ClockHero hero(clock);
  hero.setInputs({.shift = shiftOf({})});
  hero.resize(390, 320);
  hero.show();
  // Layout follows from events, so the hero's arrangement can be read just after they have been
  // processed.
  QCoreApplication::processEvents();
  EXPECT_FALSE(hero.timeAbove());
  // The shift stays the same and the width alone shrinks from 390 to 220, so it is the lack of
  // room that moves the time above the words.
  hero.resize(220, 400);
  QCoreApplication::processEvents();
  EXPECT_TRUE(hero.timeAbove());
}

TEST(WorkerHomeRules, GreetingNameAndTodayDoorLine) {
  // Takes a QJsonValue so that a null name can be passed as well as a text.
  const auto profile = [](QJsonValue name) {
    return Profile::fromJson(QJsonObject{{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", name}});
  };
  // Spaces at the front and between the names must not count, or the first name would come out
  // empty.
  const Profile spaced = profile("  Hana   Novak  ");
  const Profile blank = profile("   ");
  const Profile none = profile(QJsonValue::Null);
  EXPECT_EQ(WorkerHomeScreen::firstName(&spaced, texts()), "Hana");
  // A blank name, a null name and no profile at all share the neutral greeting. The cast gives the
  // braced list one element type; a bare nullptr has a type of its own and the list would not
  // compile.
  for (const Profile* p : {&blank, &none, static_cast<const Profile*>(nullptr)})
    EXPECT_EQ(WorkerHomeScreen::firstName(p, texts()), texts().greetingStranger());

  const auto finished = [](const char* id, const char* in, const char* out, int pausedSeconds) {
    return shiftOf({{"id", id}, {"clock_in_at", in}, {"clock_out_at", out}, {"status", "completed"},
                    {"paused_seconds", pausedSeconds}});
  };
  const pobi::Instant now = *pobi::Instant::parse("2026-03-02T18:00:00Z");
  const Shift a = finished("a", "2026-03-02T08:00:00Z", "2026-03-02T10:20:00Z", 600);  // 2 h 10 min
  const Shift b = finished("b", "2026-03-02T11:00:00Z", "2026-03-02T11:45:00Z", 0);
  EXPECT_EQ(WorkerHomeScreen::todayLine({}, now, texts()), texts().todayNothingClocked());
  // Paused time is taken off before adding up: 2 h 20 min less 10 min is 2 h 10 min, plus 45 min
  // makes 2 h 55 min.
  EXPECT_EQ(WorkerHomeScreen::todayLine({a, b}, now, texts()), "2h 55m worked · 2 shifts done");
  EXPECT_EQ(WorkerHomeScreen::todayLine({b}, now, texts()), "45m worked · 1 shift done");
  // One running shift is enough to replace the total with the live line, whatever was finished
  // before it.
  EXPECT_EQ(WorkerHomeScreen::todayLine({a, shiftOf({{"id", "c"}})}, now, texts()), texts().todayDoorLive());
}

TEST(TodayShifts, DaysFollowEachShiftsOwnZoneAndARunningShiftCountsUpToNow) {
  const Shift done = shiftOf({{"id", "a"}, {"clock_out_at", "2026-03-02T08:45:00Z"}, {"status", "completed"}});
  // The UTC date is already 3 March, but New York is five hours behind UTC on that day, so this
  // shift falls on 2 March. Grouping by UTC or by the London zone of the other rows would put it
  // on the wrong day.
  const Shift late = shiftOf({{"id", "b"}, {"clock_in_at", "2026-03-03T02:00:00Z"}, {"tz", "America/New_York"}});
  const Shift next = shiftOf({{"id", "c"}, {"clock_in_at", "2026-03-03T09:00:00Z"}});
  const QList<ShiftDay> days = groupShiftsByDay({done, late, next});
  ASSERT_EQ(days.size(), 2);
  EXPECT_EQ(days[0].date, QDate(2026, 3, 2));  // 21:00 the evening before in New York
  EXPECT_EQ(days[0].shifts.size(), 2);
  EXPECT_TRUE(days[0].running());
  // 45 minutes finished plus the half hour from 02:00 to the given 02:30 make 1 h 15 min. The
  // running shift on the next day adds nothing here.
  EXPECT_EQ(dayTotalText(texts(), days[0].total(*pobi::Instant::parse("2026-03-03T02:30:00Z"))), "1h 15m");
  EXPECT_EQ(days[1].date, QDate(2026, 3, 3));
}

// Left open while a shift runs (in the home's stack, say), the page's day total moves with the
// minutes instead of standing at 0m; hidden, it asks for no timer.
TEST_F(Screens, TheTodayTotalMovesWithARunningShiftWhileShown) {
  today = {shiftOf({{"id", "r"}})};  // on since 08:00; the clock stands at 10:30
  auto c = container();
  sheettest::Window w(390, 844);
  auto* page = new WorkerTodayShiftsScreen(*c);
  (new QVBoxLayout(w.base))->addWidget(page);
  settle(*c);
  // Looks the label up again on each call, so the checks hold even if the page has replaced it in
  // between.
  const auto total = [&] { return page->findChild<StyledText*>("today-day-total")->text(); };
  // Comes before the first call of total(), which dereferences the label without a check.
  ASSERT_TRUE(page->findChild<StyledText*>("today-day-total"));
  EXPECT_EQ(total(), "2h 30m");
  clock.advance(60'000);
  EXPECT_EQ(total(), "2h 31m");
  // Other parts may hold timers on the same clock, so the test compares the count before and after
  // hiding instead of expecting zero.
  const int timers = clock.pendingTimers();
  page->hide();
  EXPECT_EQ(clock.pendingTimers(), timers - 1) << "a hidden page lets its minute go";
  // Passes while the page is hidden and has no timer, so the new total below can come only from
  // being shown again: 08:00 to 10:36.
  clock.advance(5 * 60'000);
  page->show();
  EXPECT_EQ(total(), "2h 36m") << "shown again, it reads the time now";
}

// Today's punch times read as every other time of the app on the platform's clock: 06:00 on a
// 24-hour one, 6:00 AM on a 12-hour one, whatever the language's own habit.
TEST_F(Screens, TodaysPunchTimesReadOnThePlatformsClock) {
  today = {shiftOf({{"id", "e"}, {"clock_in_at", "2026-03-02T06:00:00Z"}, {"clock_out_at", "2026-03-02T07:30:00Z"},
                    {"status", "completed"}})};
  auto c = container();
  for (const auto& [clock24, in, out] : {std::tuple{true, "06:00 London", "07:30 London"},
                                         std::tuple{false, "6:00\u202fAM London", "7:30\u202fAM London"}}) {
    SCOPED_TRACE(clock24 ? "24 hours" : "12 hours");
    // Set before the page is built, so its texts are written with the chosen clock from the start.
    setUses24HourClockOverride(clock24);
    WorkerTodayShiftsScreen page(*c);
    settle(*c);
    // The object names carry the shift's id, here "e".
    auto* inTime = page.findChild<StyledText*>("today-in-e-time");
    auto* outTime = page.findChild<StyledText*>("today-out-e-time");
    ASSERT_TRUE(inTime && outTime);
    EXPECT_EQ(inTime->text(), QString::fromUtf8(in));
    EXPECT_EQ(outTime->text(), QString::fromUtf8(out));
  }
  // The override is not tied to a page and would carry over into later tests, so it is lifted at
  // the end.
  setUses24HourClockOverride(std::nullopt);
}

TEST(ShiftEndedPlaces, SkippedAddressCoordinatesOrNothing) {
  const Shift skipped = shiftOf({{"location_skipped", true}, {"clock_in_address", "1 High St"}});
  const Shift plain = shiftOf({});
  // A skipped location comes first: neither the address nor the coordinates are shown, though both
  // are passed.
  EXPECT_EQ(ShiftEndedSheet::placeOf(skipped, QString("1 High St"), 51.5, -0.1), texts().shiftNoLocation());
  EXPECT_EQ(ShiftEndedSheet::placeOf(plain, QString("1 High St"), 51.5, -0.1), "1 High St");
  // Without an address the coordinates stand in, with five decimals, so 51.5074 is padded to
  // 51.50740. With neither, the next check expects a dash.
  EXPECT_EQ(ShiftEndedSheet::placeOf(plain, QString(), 51.5074, -0.12), "51.50740, -0.12000");
  EXPECT_EQ(ShiftEndedSheet::placeOf(plain, std::nullopt, std::nullopt, std::nullopt), "—");
  EXPECT_EQ(ActiveShiftScreen::clockInPlace(skipped), texts().shiftNoLocation());
  EXPECT_EQ(ActiveShiftScreen::clockInPlace(shiftOf({{"clock_in_lat", 51.5}, {"clock_in_lng", -0.1}})),
            "51.50000, -0.10000");
  // The running shift's page uses words for an unknown place where the ended sheet shows a dash.
  EXPECT_EQ(ActiveShiftScreen::clockInPlace(plain), texts().shiftUnknownLocation());
}

TEST(DroppedPunches, AMandatoryTaskRefusalReadsItsOwnSentenceOnlyForAClockOut) {
  // The sentence gives the time in the organisation's zone, so that has to be set first. London is
  // on UTC in early March, which keeps 17:05 as it is.
  OrgClock::setTimezone("Europe/London");
  const pobi::Instant at = *pobi::Instant::parse("2026-03-02T17:05:00Z");
  const DroppedPunch out{.id = "1", .kind = PunchKind::clockOut, .at = at, .reason = "open task", .code = "TK007"};
  // The same code as the clock-out, so just the kind of punch can explain the different sentence.
  // This reason ends in a full stop, and the expected sentence shows that it is not doubled.
  const DroppedPunch in{.id = "2", .kind = PunchKind::clockIn, .at = at, .reason = "open task.", .code = "TK007"};
  EXPECT_EQ(DroppedPunchNotice::sentence(out, texts()), texts().punchDroppedMandatory("Mon 2 Mar, 17:05"));
  EXPECT_EQ(DroppedPunchNotice::sentence(in, texts()),
            "A punch made offline at Mon 2 Mar, 17:05 was refused: open task. Ask your office to add it.");
}

TEST_F(Screens, TheShiftPageCountsThisShiftAndTheDayAndEndsNothingTwice) {
  // Two hours earlier today, and one hour on the running shift.
  running = shiftOf({{"id", "r"}, {"clock_in_at", "2026-03-02T09:30:00Z"}});
  today = {shiftOf({{"id", "e"}, {"clock_in_at", "2026-03-02T06:00:00Z"}, {"clock_out_at", "2026-03-02T08:00:00Z"},
                    {"status", "completed"}}),
           *running};
  // Declared before the page, so the page is destroyed first and never refers to a container that
  // is gone.
  auto c = container();
  ActiveShiftScreen page(*c);
  page.resize(390, 844);
  page.show();
  settle(*c);
  EXPECT_EQ(page.elapsedText(), "01:00:00");
  // The running shift is both the active one and a row of today's list, but counts once: two hours
  // from 06:00 to 08:00 plus one hour since 09:30.
  EXPECT_EQ(page.totalTodayText(), "03:00:00");
  EXPECT_TRUE(page.ticking());
  clock.advance(1000);
  // One second is enough to move this page, since its figures show seconds.
  EXPECT_EQ(page.elapsedText(), "01:00:01");
  page.hide();
  EXPECT_FALSE(page.ticking());
}

TEST_F(Screens, TheEndShiftPillIsAsWideAsTheCardsAboveIt) {
  running = shiftOf({{"id", "r"}, {"clock_in_at", "2026-03-02T09:30:00Z"}});
  auto c = container();
  // A phone and a wide window, because a width that matches on one could differ on the other.
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    ActiveShiftScreen page(*c);
    page.resize(size);
    page.show();
    settle(*c);
    const auto* pill = page.findChild<QWidget*>(QStringLiteral("shift-end"));
    const auto* hero = page.findChild<QWidget*>(QStringLiteral("shift-hero"));
    ASSERT_TRUE(pill && hero);
    // The pill and the hero may have different parents, so both left edges are mapped to the page
    // before they are compared.
    EXPECT_EQ(pill->mapTo(&page, QPoint(0, 0)).x(), hero->mapTo(&page, QPoint(0, 0)).x()) << size.width();
    EXPECT_EQ(pill->width(), hero->width()) << size.width();
  }
}

TEST_F(Screens, NoticesCountWaitingPunchesAndListRefusedOnes) {
  pending = {PendingPunch::create({}, *pobi::Instant::parse("2026-03-02T08:00:00Z"), PunchKind::clockIn, {}, {}, "o1"),
             PendingPunch::create({}, *pobi::Instant::parse("2026-03-02T09:00:00Z"), PunchKind::clockOut, {}, {}, "o1")};
  auto c = container();
  PendingPunchBanner banner(*c);
  DroppedPunchNotice notice(*c);
  settle(*c);
  EXPECT_EQ(banner.text(), "2 punches are waiting to sync");
  // A new Qt widget starts out hidden, so this holds only if the banner has shown itself after its
  // answer arrived. isHidden is used because the parents' state does not affect it.
  EXPECT_FALSE(banner.isHidden());
  // The dropped list is empty here, so the notice stays away while the banner shows.
  EXPECT_TRUE(notice.isHidden());
}

TEST_F(Screens, TheStockRowIsForThoseWhoCountAndOpensThePlaces) {
  const StockLocation van{.id = "p1", .name = "Van"};
  places = {van};
  struct Case {
    const char* what;
    QJsonObject trades;
    bool shown;
  };
  // Either trade alone is enough for the row. A new container is built for each case because the
  // profile is fixed when the container is made.
  for (const Case& k : {Case{"a housekeeper", {{"is_housekeeper", true}}, true},
                        Case{"a handyman", {{"is_handyman", true}}, true},
                        Case{"neither", {}, false}}) {
    trades = k.trades;
    auto c = container();
    sheettest::Window w;
    auto* card = stockCardOfHome(w, *c);
    EXPECT_EQ(card != nullptr, k.shown) << k.what;
    // Without a card there is no line to read and nothing to tap.
    if (!card) continue;
    EXPECT_EQ(card->line(), "Not counted yet") << k.what;
    // A saved count re-reads the places, and the line follows.
    StockLocation counted = van;
    counted.lastCountedAt = pobi::Instant::parse("2026-03-02T09:00:00Z");
    places = {counted};
    // Changing the fixture's list is not enough by itself; the provider keeps its answer until it
    // is invalidated.
    c->invalidate(stockLocationsProvider);
    settle(*c);
    EXPECT_EQ(card->line(), "Counted today") << k.what;
    // Puts the uncounted place back for the next case, which expects "Not counted yet" at first.
    places = {van};
    QWidget* row = nullptr;
    // More than one child can carry this name, so the visible one is picked; a tap on a hidden row
    // would prove nothing.
    for (QWidget* r : card->findChildren<QWidget*>("home-door-stock"))
      if (r->isVisible()) row = r;
    ASSERT_TRUE(row) << k.what;
    sheettest::tap(row->findChild<PressFeedback*>());
    // The new page may take several rounds of events to appear, so the check repeats for up to
    // three seconds and flushes the providers each time.
    EXPECT_TRUE(sheettest::pumpUntil([&] {
      c->flush();
      return w.window.findChild<StockLocationsScreen*>() != nullptr;
    }, 3000)) << k.what << ": the tap opens the places";
  }
}

// A count made before the organisation's midnight reads as yesterday's from that midnight on, with
// the home left open.
TEST_F(Screens, TheStockRowsDayTurnsAtTheOrganisationsMidnight) {
  // advance takes a length, not a moment, so the difference from the present time is passed: 10:30
  // to 23:58 is 13 h 28 min.
  clock.advance(msAt("2026-03-02T23:58:00Z") - clock.nowMs());
  StockLocation counted{.id = "p1", .name = "Van"};
  counted.lastCountedAt = pobi::Instant::parse("2026-03-02T23:50:00Z");
  places = {counted};
  auto c = container();
  sheettest::Window w;
  auto* card = stockCardOfHome(w, *c);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->line(), "Counted today");
  // Takes the clock to 00:01 on 3 March, past midnight in London. Nothing is invalidated, so the
  // line has to turn by itself on the card found earlier.
  clock.advance(3 * 60'000);
  settle(*c);
  EXPECT_EQ(card->line(), "Counted yesterday");
}

TEST_F(Screens, TheMonthJustEndedStandsBetweenTheClockAndTheDoors) {
  // February is the month that ended just before the fixture's date of 2 March. The parsed value
  // is dereferenced directly, so the row must be complete enough for fromJson to accept.
  const PersonMonth february = *PersonMonth::fromJson(
      QJsonObject{{"month", "2026-02-01"}, {"days", 12}, {"flats", 40}, {"ratings", QJsonObject{{"count", 3}, {"avg", 4.5}}}});
  const TeamHighlights highlights = *TeamHighlights::fromJson(QJsonObject{
      {"month", "2026-02-01"},
      {"lines", QJsonArray{QJsonObject{{"kind", "most_flats"}, {"n", 40},
                                       {"people", QJsonArray{QJsonObject{{"user_id", "w1"}, {"name", "Hana"}}}}}}}});
  // The pride clock gets the same moment as the fake clock, 2 March 10:30 UTC, so both agree on
  // which month has just ended.
  auto c = container({prideOnProvider.overrideWithValue(true),
                      prideClockProvider.overrideWithValue(PrideClock([] { return QDateTime(QDate(2026, 3, 2), QTime(10, 30), Qt::UTC); })),
                      myMonthProvider.overrideWith([february](pobi::Ref&, const QDate&) -> QCoro::Task<std::optional<PersonMonth>> {
                        // The requested date is ignored: whichever month is asked for, the answer
                        // is February.
                        co_return february;
                      }),
                      homeHighlightsProvider.overrideWithValue(std::optional(highlights))});
  // Shared by the order checks and the screenshots. It makes a new page on each call and hands
  // over ownership, which is why the first result goes straight into a unique_ptr.
  const auto build = [&](const pobitest::ShotVariant&) {
    auto* page = new WorkerHomeScreen(*c);
    settle(*c);
    ProvidersOf::setScope(page, c.get());
    return page;
  };
  std::unique_ptr<QWidget> home(build({}));
  home->resize(390, 2400);
  home->show();
  // The cards depend on provider answers and appear some rounds later. The positions below are
  // read through unchecked pointers, so the wait comes first.
  ASSERT_TRUE(sheettest::pumpUntil([&] {
    settle(*c);
    return home->findChild<QWidget*>("home-month-card") && home->findChild<QWidget*>("home-highlights") &&
           home->findChild<QWidget*>("home-door-today");
  }, 3000));
  // Maps each top edge to the home, because the cards can sit in different parents and their own y
  // values would not compare.
  const auto top = [&](const char* key) { return home->findChild<QWidget*>(key)->mapTo(home.get(), QPoint()).y(); };
  EXPECT_LT(top("my-clock-card"), top("home-month-card"));
  EXPECT_LT(top("home-month-card"), top("home-highlights"));
  EXPECT_LT(top("home-highlights"), top("home-door-today")) << "the doors and the schedule stay one run under them";
  pobitest::shootVariants("worker-home-month-turn", build);
}

TEST_F(Screens, Screenshots) {
  running = shiftOf({{"id", "r"}, {"clock_in_at", "2026-03-02T07:52:00Z"}, {"clock_in_address", "14 Elm Row, Leith, EH7 4AA"}});
  today = {shiftOf({{"id", "e"}, {"clock_in_at", "2026-03-02T06:00:00Z"}, {"clock_out_at", "2026-03-02T07:30:00Z"},
                    {"status", "completed"}, {"clock_in_address", "3 Bank St"}, {"clock_out_address", "3 Bank St"}}),
           *running};
  pending = {PendingPunch::create({}, *pobi::Instant::parse("2026-03-02T08:00:00Z"), PunchKind::clockIn, {}, {}, "o1")};
  // Refused the day before and with the mandatory-task code, so the home has a dropped punch to
  // show next to the waiting one.
  dropped = {DroppedPunch{.id = "1", .kind = PunchKind::clockOut, .at = *pobi::Instant::parse("2026-03-01T17:05:00Z"),
                          .reason = "open task", .code = "TK007"}};
  auto c = container();
  // Returns the widget it was given, so a builder can set the scope and return the page in one
  // expression.
  const auto scopeOf = [&](QWidget* w) {
    ProvidersOf::setScope(w, c.get());
    return w;
  };
  pobitest::shootVariants("worker-home", [&](const pobitest::ShotVariant&) {
    auto* page = new WorkerHomeScreen(*c);
    settle(*c);
    return scopeOf(page);
  });
  pobitest::shootVariants("active-shift", [&](const pobitest::ShotVariant&) {
    auto* page = new ActiveShiftScreen(*c);
    settle(*c);
    return scopeOf(page);
  });
  pobitest::shootVariants("worker-today-shifts", [&](const pobitest::ShotVariant&) {
    auto* page = new WorkerTodayShiftsScreen(*c);
    settle(*c);
    return scopeOf(page);
  });
  // The clock-in has an address and the clock-out just coordinates, so one picture covers both
  // kinds of place.
  const Shift ended = shiftOf({{"id", "r"}, {"clock_in_at", "2026-03-02T07:52:00Z"}, {"clock_out_at", "2026-03-02T15:51:40Z"},
                               {"status", "completed"}, {"clock_in_address", "14 Elm Row, Leith, EH7 4AA"},
                               {"clock_out_lat", 55.96512}, {"clock_out_lng", -3.17201}});
  EXPECT_EQ(ShiftEndedSheet(*c, ended, false).totalText(), "7h 59m");  // 7 h 59 min 40 s, floored
  pobitest::shootVariants("shift-ended-sheet", [&](const pobitest::ShotVariant&) {
    return scopeOf(new ShiftEndedSheet(*c, ended, false));
  });
  pobitest::shootVariants("shift-ended-sheet-waiting", [&](const pobitest::ShotVariant&) {
    // The last argument marks a shift whose punch is still waiting. The sheet then shows the
    // waiting note and offers no edit.
    auto* sheet = new ShiftEndedSheet(*c, ended, true);
    EXPECT_FALSE(sheet->findChild<QWidget*>("shift-ended-edit"));
    EXPECT_TRUE(sheet->findChild<QWidget*>("shift-ended-waiting"));
    return scopeOf(sheet);
  });
  // The lambda below copies mode into a variable of its own, because capturing a structured
  // binding directly is not accepted by all compilers.
  for (const auto& [name, mode] : {std::pair{"location-permission", LocationDisclosureMode::beforeRequest},
                                   std::pair{"location-permission-denied", LocationDisclosureMode::denied}})
    pobitest::shootVariants(name, [&, mode = mode](const pobitest::ShotVariant&) {
      return scopeOf(new LocationPermissionScreen(*c, mode));
    });
  // The first container holds its own copy of the shift, so clearing the field takes effect just
  // in the new one. Today's rows and the waiting and refused punches stay as they were.
  running.reset();
  auto idle = container();
  pobitest::shootVariants("worker-home-idle", [&](const pobitest::ShotVariant&) {
    auto* page = new WorkerHomeScreen(*idle);
    settle(*idle);
    // Set directly instead of through scopeOf, which is bound to the first container.
    ProvidersOf::setScope(page, idle.get());
    return page;
  });
}

}  // namespace
