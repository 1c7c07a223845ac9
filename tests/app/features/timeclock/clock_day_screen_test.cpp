// The office's clock day without a backend: wall times across daylight-saving changes, the checks
// and words of a hand-made punch, the pieces, the groups and lines of a day, search, and how it
// looks.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/time/day_key.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/widgets/housekeeping/widgets/board_pieces.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timeclock/logic/manual_punch.h"
#include "app/core/widgets/timeclock/manual_punch_sheet.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/dark_glass_pill.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timeclock/ui/admin_clock_day_screen.h"
#include "app/features/timeclock/ui/clock_day_pieces.h"
#include "app/features/timeclock/ui/widgets/my_clock_card.h"
#include "app/features/timeclock/ui/widgets/running_timer_card.h"
#include "app/features/tracking/ui/admin_day_route_screen.h"
#include "app/features/timesheets/ui/timesheet_links.h"
#include "app/features/tracking/ui/admin_live_map_screen.h"
#include "app/core/ui/shell/split_page.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/destination_frame.h"
#include "tests/support/event_wait.h"
#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"
#include "tests/support/shifted_clock.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

using app::OrgClock;
using app::Shift;
using app::WallTime;
using pobi::Instant;


// Each row gives a wall time in a zone and the UTC instant it must become. In the spring gap 01:30
// does not exist in London: it is read with the winter offset, giving 01:30Z, the very instant
// that 02:30 summer time gives in the next row. In autumn 01:30 occurs twice and the first one
// counts, still an hour ahead of UTC, so it becomes 00:30Z.
TEST(ManualPunch, WallTimesAcrossDaylightSavingChangesInTheZone) {
  struct Case {
    const char* zone;
    // The braces hold year, month, day, hour and minute, with no zone in them. The same numbers
    // mean different instants until a zone is put beside them.
    WallTime wall;
    const char* utc;
  } cases[] = {
      {"Europe/London", {2026, 3, 28, 23, 30}, "2026-03-28T23:30:00.000Z"},  // the night before
      {"Europe/London", {2026, 3, 29, 0, 30}, "2026-03-29T00:30:00.000Z"},   // winter time still
      {"Europe/London", {2026, 3, 29, 1, 30}, "2026-03-29T01:30:00.000Z"},   // in the gap: forward by it
      {"Europe/London", {2026, 3, 29, 2, 30}, "2026-03-29T01:30:00.000Z"},   // summer time
      {"Europe/London", {2026, 10, 25, 1, 30}, "2026-10-25T00:30:00.000Z"},  // shown twice: the earlier
      {"Europe/London", {2026, 10, 25, 2, 30}, "2026-10-25T02:30:00.000Z"},
      {"America/New_York", {2026, 3, 8, 1, 59}, "2026-03-08T06:59:00.000Z"},
      {"America/New_York", {2026, 3, 8, 3, 0}, "2026-03-08T07:00:00.000Z"},
      {"America/New_York", {2026, 11, 1, 1, 30}, "2026-11-01T05:30:00.000Z"},
      {"Australia/Sydney", {2026, 4, 5, 2, 30}, "2026-04-04T15:30:00.000Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.wall.toString().toStdString());
    // The same wall time goes in as both ends, so clock-in and clock-out must be resolved by one
    // rule. If they picked different sides of a repeated hour, a punch of no length would come out
    // an hour long.
    const app::PunchInstants got = app::punchInstantsOf(c.wall, c.wall, QString::fromLatin1(c.zone));
    EXPECT_EQ(app::isoUtc(got.clockIn).toStdString(), c.utc);
    // Has to stop the test on failure, because the next line reads the optional.
    ASSERT_TRUE(got.clockOut.has_value());
    EXPECT_EQ(*got.clockOut, got.clockIn);
  }
  // Without a zone the organisation's is read; a shift's instants come back as its own wall times.
  OrgClock::setTimezone(QStringLiteral("America/New_York"));
  // New York is four hours behind UTC in July, so 09:00 there is 13:00Z. With no clock-out given,
  // only the clock-in is read here.
  EXPECT_EQ(app::isoUtc(app::punchInstantsOf({2026, 7, 1, 9, 0}, std::nullopt, std::nullopt).clockIn).toStdString(),
            "2026-07-01T13:00:00.000Z");
  // The zone is a static setting shared by the whole process, so London is put back before the
  // next checks instead of leaving New York to whatever runs afterwards.
  OrgClock::setTimezone(QStringLiteral("Europe/London"));
  // The shift spans the night the clocks go back. 22:00Z is 23:00 in summer time and 06:00Z is
  // 06:00 in winter time, so the wall times lie seven hours apart while eight hours really pass.
  // Hours taken from the wall times alone would lose one.
  const Shift overnight = Shift::fromJson({{"id", "s"}, {"org_id", "o"}, {"worker_id", "w"},
                                           {"clock_in_at", "2026-10-24T22:00:00Z"}, {"clock_out_at", "2026-10-25T06:00:00Z"},
                                           {"status", "completed"}, {"source", "app"}, {"tz", "Europe/London"},
                                           {"created_at", "2026-10-24T22:00:00Z"}});
  EXPECT_EQ(overnight.localClockInAt(), WallTime(2026, 10, 24, 23, 0));
  EXPECT_EQ(overnight.localClockOutAt(), WallTime(2026, 10, 25, 6, 0));
  // The round trip an edit depends on: wall times shown to the office and sent back unchanged,
  // with the shift's own zone, must land on the same two instants.
  const app::PunchInstants back =
      app::punchInstantsOf(overnight.localClockInAt(), overnight.localClockOutAt(), overnight.tz());
  EXPECT_EQ(back.clockIn, overnight.clockInAt());
  EXPECT_EQ(back.clockOut, overnight.clockOutAt());
}

TEST(ManualPunch, InputChecksAndRefusalWords) {
  using E = app::PunchInputError;
  const std::optional<QString> w = QStringLiteral("w1");
  const WallTime in(2026, 5, 4, 9, 0);
  // One row of input with the error expected, where none means the input passes. The clock-in is
  // the same 09:00 for all rows, so only the worker and the clock-out decide the result.
  struct Check {
    std::optional<QString> worker;
    std::optional<WallTime> out;
    std::optional<E> error;
  } checks[] = {{std::nullopt, std::nullopt, E::noWorker},
                {QString(), WallTime(2026, 5, 4, 17, 0), E::noWorker},
                {w, std::nullopt, std::nullopt},
                {w, in, std::nullopt},
                {w, WallTime(2026, 5, 4, 8, 59), E::outBeforeIn},
                {w, WallTime(2026, 5, 3, 23, 0), E::outBeforeIn},
                {w, WallTime(2026, 5, 5, 1, 0), std::nullopt}};
  // A missing worker and an empty worker id count as the same error. Clock-out may equal clock-in,
  // but 08:59 against 09:00 is refused. The whole date and time are compared, not just the hour:
  // 23:00 the day before is too early, while 01:00 the day after is a valid night shift.
  for (const Check& c : checks) EXPECT_EQ(app::checkPunchInput(c.worker, in, c.out), c.error);

  // Text of nothing but spaces becomes no value at all rather than an empty string, and other text
  // loses only its outer spaces: the one inside "late bus" stays.
  EXPECT_EQ(app::trimmedOrNone(QStringLiteral("   ")), std::nullopt);
  EXPECT_EQ(app::trimmedOrNone(QStringLiteral(" late bus ")), QStringLiteral("late bus"));

  const auto& t = *app::AppLocalizations::current();
  // Wraps a backend error with the given code in an exception pointer without throwing it, since
  // the functions that choose the words take the failure in that form.
  const auto refusal = [](const char* code) {
    return std::make_exception_ptr(pobi::PostgrestException(QStringLiteral("refused"), QString::fromLatin1(code)));
  };
  // One failure with the words for saving, whether saving marks it for reporting, and the words
  // for deleting. The same failure can read differently in the two: a locked pay period speaks of
  // "that date" when saving and "this punch" when deleting, and an overlap has its own words only
  // when saving.
  struct Words {
    std::exception_ptr failure;
    QString save;
    bool reported;
    QString remove;
  } words[] = {
      {refusal("23505"), "This worker already has an active shift.", false, "Could not delete punch. Please try again."},
      {refusal("SH001"), "These hours overlap another shift.", false, "Could not delete punch. Please try again."},
      {refusal("PL001"), "That date is in an approved (locked) pay period. Unlock the period first.", false,
       "This punch is in an approved (locked) pay period. Unlock the period first."},
      {refusal("42501"), "Only the office can change these hours.", false, "Could not delete punch. Please try again."},
      {std::make_exception_ptr(std::runtime_error("boom")), "Could not save punch. Please try again.", true,
       "Could not delete punch. Please try again."},
  };
  // The four known refusal codes are answers the office can act on, so they are not marked for
  // reporting. The plain runtime error is unexpected and is marked.
  for (const Words& c : words) {
    const app::PunchFailureWords save = app::punchSaveFailureWords(t, c.failure);
    EXPECT_EQ(save.text, c.save);
    EXPECT_EQ(save.report, c.reported);
    EXPECT_EQ(app::punchDeleteFailureWords(t, c.failure).text, c.remove);
  }
  // A backend code with no words of its own. It still opens with the general sentence about
  // saving, and unlike the known refusals it is marked for reporting. Only the beginning of the
  // text is fixed here.
  const app::PunchFailureWords other = app::punchSaveFailureWords(t, refusal("P0001"));
  EXPECT_TRUE(other.text.startsWith("Could not save punch. ")) << other.text.toStdString();
  EXPECT_TRUE(other.report);
}

// ---- the pieces

TEST(ClockDayPieces, ElapsedAndWorkedTimes) {
  using std::chrono::minutes;
  // Minutes elapsed, then the running clock's form and the total's form. 425 minutes are 7 hours
  // and 5 minutes, so "7:05" and "7h 5m": the clock pads its minutes to two digits and the total
  // does not. Minus 3 is shown as zero in both, so a start slightly in the future never gives a
  // negative time.
  struct Case {
    minutes elapsed;
    const char* clock;
    const char* total;
  } cases[] = {{minutes(0), "0:00", "0h 0m"}, {minutes(59), "0:59", "0h 59m"}, {minutes(425), "7:05", "7h 5m"},
               {minutes(605), "10:05", "10h 5m"}, {minutes(-3), "0:00", "0h 0m"}};
  const app::AppLocalizations& en = app::AppLocalizations::of();
  for (const Case& c : cases) {
    EXPECT_EQ(app::elapsedClockText(c.elapsed), c.clock);
    EXPECT_EQ(app::workedTotalText(en, c.elapsed.count()), c.total);
  }
  // In the member's language, not always in English letters.
  const auto ar = app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("ar")));
  // 240 minutes are exactly 4 hours, and the zero minutes are still written out, as they are in
  // English.
  EXPECT_EQ(app::workedTotalText(*ar, 240), QStringLiteral("4 س 0 د"));
  // Long words put the minutes under the hours; short ones keep one line.
  const auto de = app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("de")));
  // 185 minutes are 3 hours and 5 minutes. The line break is part of the returned text, so a
  // caller gets the two lines ready made.
  EXPECT_EQ(app::workedTotalLines(*de, 185), QStringLiteral("3 Std.\n5 Min."));
  EXPECT_EQ(app::workedTotalLines(*ar, 240), QStringLiteral("4 س 0 د"));
  EXPECT_EQ(app::workedTotalLines(en, 425), QStringLiteral("7h 5m"));
  // Without a ticker above it the elapsed text reads the current time.
  const Instant start = Instant::fromEpochMicros(Instant::now().epochMicros() - 65LL * 60'000'000);
  // The text is given a function from an instant to the time elapsed and calls it with the instant
  // it goes by. The start lies 65 minutes back, hence "1:05", and the checks below differ only in
  // where that instant comes from.
  app::ClockElapsedText alone([start](const Instant& now) { return std::chrono::microseconds(now.epochMicros() - start.epochMicros()); },
                              [] { return app::AppType::bodyMedium(); });
  EXPECT_EQ(alone.text(), "1:05");
  // Under a ticker it follows the ticker's instant.
  QWidget owner;
  // The text is never handed the ticker: being children of the same owner is the only link between
  // them. The ticker is made first, so it is already there when the text is built.
  auto* ticker = new app::ClockTicker(&owner);
  auto* under = new app::ClockElapsedText(
      [start](const Instant& now) { return std::chrono::microseconds(now.epochMicros() - start.epochMicros()); },
      [] { return app::AppType::bodyMedium(); }, &owner);
  owner.show();
  // Sets the ticker 7 hours and 5 minutes after the start, far from the real time, so "7:05" can
  // only come from the ticker and not from the system clock.
  ticker->setNow(Instant::fromEpochMicros(start.epochMicros() + 7LL * 3600'000'000 + 5 * 60'000'000));
  EXPECT_EQ(under->text(), "7:05");
}

TEST(ClockDayPieces, SummaryBarStatsAndRows) {
  QWidget host;
  host.resize(400, 300);
  auto* bar = new app::ClockShareBar(3, 1, &host);
  // The width is picked to divide evenly: 302 less the 2-point gap leaves 300, which the shares 3
  // and 1 split into 225 and 75. Another width could leave a remainder and break the exact ratio
  // checked below.
  bar->setGeometry(0, 0, 302, 7);
  host.show();
  pobitest::settleView();
  auto* on = bar->findChild<QWidget*>("clock-seg-on");
  auto* done = bar->findChild<QWidget*>("clock-seg-done");
  ASSERT_TRUE(on && done);
  EXPECT_EQ(on->width(), 3 * done->width());
  // In Qt the right edge of a rectangle is its last pixel, x plus width minus 1, so one more is
  // taken off to get the free pixels between the segments.
  EXPECT_EQ(done->x() - on->geometry().right() - 1, 2) << "a 2-point gap";
  // With nobody on the clock and nobody done there is no share to draw, so neither segment is
  // created, rather than two of zero width.
  app::ClockShareBar empty(0, 0);
  EXPECT_EQ(empty.findChild<QWidget*>("clock-seg-on"), nullptr);
  EXPECT_EQ(empty.findChild<QWidget*>("clock-seg-done"), nullptr);

  int revealed = 0;
  // Of the three stats looked at below, only the long one has a count above zero. That count
  // decides two things: whether the stat takes taps and whether its number is in the danger
  // colour.
  app::ClockSummaryCard card({2, 0, 0, 1}, {.revealFinished = [&] { ++revealed; }, .revealLong = [&] { ++revealed; }});
  EXPECT_EQ(qobject_cast<app::PressFeedback*>(card.findChild<QWidget*>("clock-stat-finished")), nullptr)
      << "a count of 0 takes no taps";
  auto* longStat = qobject_cast<app::PressFeedback*>(card.findChild<QWidget*>("clock-stat-long"));
  ASSERT_NE(longStat, nullptr);
  auto* missedCount = card.findChild<app::StyledText*>("clock-stat-missed-count");
  ASSERT_NE(missedCount, nullptr);
  // Danger is kept for a count that needs attention. A missed count of 0 stays in another colour,
  // while the long count of 1 is red.
  EXPECT_NE(missedCount->style().color, app::AppTheme::colors().danger);
  EXPECT_EQ(card.findChild<app::StyledText*>("clock-stat-long-count")->style().color, app::AppTheme::colors().danger);
  EXPECT_EQ(card.findChild<QWidget*>("clock-map"), nullptr) << "no map link without a map";

  // A row given no action holds no press widget at all, so it gives no feedback when touched. A
  // long-press handler alone, even one that does nothing, is enough to make the next row
  // pressable.
  app::ClockPersonRow still({.id = "r1", .name = "Ann", .firstLine = "In 09:00"});
  EXPECT_FALSE(still.pressable());
  EXPECT_EQ(still.findChild<app::PressFeedback*>(), nullptr);
  app::ClockPersonRow tappable({.id = "r2", .name = "Ann", .firstLine = "In 09:00", .accent = true, .onLongPress = [] {}});
  EXPECT_TRUE(tappable.pressable());
  // The accent's object name is the prefix "clock-accent-" and the row's own id. On the screen the
  // row id is itself "clock-row-long", which is why a later test looks for
  // "clock-accent-clock-row-long".
  EXPECT_NE(tappable.findChild<QWidget*>("clock-accent-r2"), nullptr);
}

// ---- the screen

QJsonObject shiftRow(const QString& id, const QString& worker, const Instant& in, std::optional<Instant> out = {},
                     QJsonObject extra = {}) {
  // Builds the JSON of one shift as the backend would send it. The status follows from the
  // clock-out, so an active shift never carries one by default and a completed one has it.
  QJsonObject r{{"id", id},
                {"org_id", "o1"},
                {"worker_id", worker},
                {"clock_in_at", in.toString()},
                {"status", out ? "completed" : "active"},
                {"source", "app"},
                {"created_at", in.toString()}};
  if (out) r.insert("clock_out_at", out->toString());
  // The extra fields go in last and replace earlier ones of the same key. That is how a row
  // becomes an office punch: "source" is "app" until the extra "manual" overwrites it.
  for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
  return r;
}

app::Profile member(const char* id, const char* name, const char* role = "worker") {
  return app::Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"role", role}, {"full_name", name}});
}

Instant minutesAgo(qint64 m) { return Instant::fromEpochMicros(Instant::now().epochMicros() - m * 60'000'000); }

// The fixture serves the screen from plain members. Tests fill days, weeks, mine and people, and
// the overrides in container() read them whenever a provider loads, so a change shows after the
// next load. The signed-in profile is different: it is copied when the container is built, so a
// new viewer needs a new container.
struct ClockDayScreen : ::testing::Test {
  // Declared before the preferences because members are built in order and the preferences need
  // this folder's path. It is also removed after them, since destruction runs the other way.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  // Shifts by the day the screen asks for. The key alone decides the day a shift is listed under;
  // nothing here compares it with the shift's own times.
  std::map<QDate, QList<Shift>> days;
  std::optional<Shift> mine;  // the viewer's own running shift
  std::map<QDate, QList<app::PlannedShift>> weeks;  // planned shifts by the Monday of their week
  int viewer = 0;                                   // the signed-in one of `people`
  // Shared with the client below, so a test can set the answer and afterwards read the requests
  // that were sent.
  std::shared_ptr<pobitest::FakeTransport> transport = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{QStringLiteral("http://backend.test"), QStringLiteral("anon"), transport};
  QList<app::Profile> people{member("m1", "Max Manager", "manager"), member("w1", "Hannah Housekeeper"),
                             member("w2", "Harry Housekeeper"), member("w3", "Hugo Handyman")};
  // The moment a test pins; the container's timers stand on it, so it outlives the container.
  std::unique_ptr<pobitest::ShiftedClock> pinned;
  // Kept as the last member so that it is destroyed first. Its overrides hold pointers to the
  // preferences and the client and reach the other members through the fixture, so all of these
  // have to outlive it.
  std::unique_ptr<pobi::ProviderContainer> c;

  void SetUp() override { OrgClock::setTimezone(QStringLiteral("Europe/London")); }

  void withDay() {
    const QDate today = OrgClock::today();
    // One "now" for every stamp: arguments are taken in no fixed order, so separate reads of the
    // clock could put a pause a millisecond before its shift's start. The screen's clock, pinned or not.
    const qint64 now = Instant::nowOn(pobi::Clock::instance()).epochMicros();
    // Hides the function of the same name outside the fixture, so that all stamps below are
    // counted back from the single "now" above.
    auto minutesAgo = [now](qint64 m) { return Instant::fromEpochMicros(now - m * 60'000'000); };
    // Four shifts, one for each kind of row. "long" has run 16 hours 5 minutes and paused 10
    // minutes ago, and "paused" stopped 25 minutes ago without a location. "same" is finished with
    // one address at both ends and the only note, which the search test relies on. "manual" is a
    // two-hour office punch in the Paris zone.
    days[today] = {
        Shift::fromJson(shiftRow("long", "w1", minutesAgo(16 * 60 + 5), {},
                                 {{"paused_at", minutesAgo(10).toString()}, {"clock_in_address", "12 Mill Lane"}})),
        Shift::fromJson(shiftRow("paused", "w2", minutesAgo(190), {},
                                 {{"paused_at", minutesAgo(25).toString()}, {"location_skipped", true}})),
        Shift::fromJson(shiftRow("same", "w3", minutesAgo(600), minutesAgo(420),
                                 {{"clock_in_address", "Dock Road 4"}, {"clock_out_address", "Dock Road 4"},
                                  {"note", "boiler check"}})),
        Shift::fromJson(shiftRow("manual", "w2", minutesAgo(900), minutesAgo(780),
                                 {{"source", "manual"}, {"auto_clock_out_reason", "left_area"}, {"tz", "Europe/Paris"}})),
    };
  }

  // Nina planned an hour ago and not here; Hannah planned and clocked in; Hugo's plan begins later.
  void withPlans() {
    const QDate today = OrgClock::today();
    // Nina exists only with the plans. She has no shift in withDay(), which makes her the one who
    // can miss a clock-in.
    people << member("w4", "Nina Newstarter");
    // A start in the past never before the day's own: in the day's first hour "an hour ago" is yesterday.
    const qint64 dayStart = app::orgDayWindowUtc(today, OrgClock::timezone()).first.epochMicros();
    // Builds a published plan from a start given in minutes before now; a negative number puts the
    // start ahead, so -120 begins in two hours. Each plan ends four hours from now and was
    // published a day ago, so at this moment none is over or unpublished.
    const auto plan = [dayStart](const char* id, const char* worker, qint64 startMinutesAgo) {
      const qint64 now = Instant::nowOn(pobi::Clock::instance()).epochMicros();
      return app::PlannedShift::fromJson(
          {{"id", id}, {"org_id", "o1"}, {"worker_id", worker},
           {"starts_at", Instant::fromEpochMicros(std::max(now - startMinutesAgo * 60'000'000, dayStart)).toString()},
           {"ends_at", Instant::fromEpochMicros(now + 4 * 3'600'000'000LL).toString()},
           {"published_at", Instant::fromEpochMicros(now - 86'400'000'000LL).toString()}});
    };
    // The week is found by its Monday, the same key the schedule provider is asked with. Filed
    // under the day itself, the plans would be found only on Mondays.
    weeks[app::mondayOf(today)] = {plan("p-nina", "w4", 60), plan("p-hannah", "w1", 60), plan("p-hugo", "w3", -120)};
  }

  // Builds a container with every source of the screen replaced by the fixture's data. Each call
  // replaces the container of the call before, so a reference from an earlier call ends there.
  pobi::ProviderContainer& container() {
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {
            app::sharedPreferencesProvider.overrideWithValue(&prefs),
            app::profileProvider.overrideWithValue(app::ProfileValue(people[viewer])),
            app::supabaseClientProvider.overrideWithValue(&client),
            app::weekScheduleProvider.overrideWith(
                [this](pobi::Ref&, const QDate& monday) -> QCoro::Task<QList<app::PlannedShift>> {
                  // Checks for the key before using the brackets, because a map's brackets would
                  // add an empty entry for each week that is merely looked at. The days are read
                  // the same way below.
                  co_return weeks.count(monday) ? weeks[monday] : QList<app::PlannedShift>{};
                }),
            app::currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("m1"))),
            app::orgProfilesProvider.overrideWith([this](pobi::Ref&) -> QCoro::Task<app::ProfilesById> {
              co_return app::ProfilesById(people);
            }),
            app::orgTodayShiftsProvider.overrideWith([this](pobi::Ref&, const QDate& d) -> QCoro::Task<QList<Shift>> {
              co_return days.count(d) ? days[d] : QList<Shift>{};
            }),
            app::orgRunningShiftsProvider.overrideWith([this](pobi::Ref&) -> QCoro::Task<QList<Shift>> {
              // Gathers running shifts from all days, because this provider is asked without a
              // date. The viewer's own shift in "mine" is not among them; it reaches the screen
              // through the active-shift provider.
              QList<Shift> running;
              for (const auto& [day, shifts] : days)
                for (const Shift& s : shifts)
                  if (s.isActive()) running << s;
              co_return running;
            }),
            app::flatsProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<QList<app::Flat>> { co_return {}; }),
            app::activeShiftProvider.overrideWith(
                [this](pobi::Ref&) -> QCoro::Task<std::optional<Shift>> { co_return mine; }),
            app::pendingPunchesProvider.overrideWith(
                [](pobi::Ref&) -> QCoro::Task<QList<app::PendingPunch>> { co_return {}; }),
            app::droppedPunchesProvider.overrideWith(
                [](pobi::Ref&) -> QCoro::Task<QList<app::DroppedPunch>> { co_return {}; }),
            app::flatOptionsProvider.overrideWith(
                [](pobi::Ref&, const app::FlatOptionKind&) -> QCoro::Task<QList<app::FlatOption>> { co_return {}; }),
        }});
    return *c;
  }

  static QString lineOf(QWidget* screen, const QString& row, const char* part = "clock-row-line") {
    QWidget* r = screen->findChild<QWidget*>(row);
    auto* text = r ? r->findChild<app::StyledText*>(QString::fromLatin1(part)) : nullptr;
    return text ? text->text() : QStringLiteral("<none>");
  }
  // The text must match in full, and the label must be visible within the given root. Hidden
  // labels are passed over, so a leftover one does not count as shown.
  static bool shows(QWidget* root, const QString& text) {
    for (auto* s : root->findChildren<app::StyledText*>())
      if (s->text() == text && s->isVisibleTo(root)) return true;
    return false;
  }
  // The providers answer through coroutines, so the list is not there right after show(). This
  // waits up to three seconds for the wanted state, then lets the view settle before anything is
  // measured or searched.
  static void settle(app::AdminTodayScreen& s, app::AdminTodayScreen::Shown want) {
    pobitest::waitUntil([&] { return s.shown() == want; }, 3000);
    pobitest::settleView();
  }
};

TEST_F(ClockDayScreen, TheDayStartsAtTodayAndNeverStepsPastIt) {
  auto& c = container();
  const QDate today = OrgClock::today();
  // A date three days ahead is pulled back to today at construction, and a step forward from today
  // does nothing. The day pill mirrors this: forward is off on today and on again a day earlier.
  app::AdminTodayScreen later(c, today.addDays(3));
  EXPECT_EQ(later.selectedDate(), today);
  EXPECT_FALSE(later.datePill()->canGoForward());
  later.changeDay(1);
  EXPECT_EQ(later.selectedDate(), today);
  later.changeDay(-1);
  EXPECT_EQ(later.selectedDate(), today.addDays(-1));
  EXPECT_TRUE(later.datePill()->canGoForward());

  // Across the spring and autumn changes each calendar day comes once.
  for (const QDate start : {QDate(2026, 3, 30), QDate(2026, 10, 26)}) {
    app::AdminTodayScreen s(c, start);
    QList<QDate> seen;
    // Notes the day and then steps back, so the screen ends three days before the start and the
    // three steps forward return to it. From 30 March this passes the 23-hour day of the 29th, and
    // from 26 October the 25-hour day of the 25th. Stepping by 24 hours instead of by calendar day
    // could repeat or skip one.
    for (int i = 0; i < 3; ++i, s.changeDay(-1)) seen << s.selectedDate();
    EXPECT_EQ(seen, QList<QDate>({start, start.addDays(-1), start.addDays(-2)}));
    for (int i = 0; i < 3; ++i) s.changeDay(1);
    EXPECT_EQ(s.selectedDate(), start);
  }

  // A person with a blank name leaves the search closed; a name opens it.
  app::AdminTodayScreen blank(c, std::nullopt, member("w9", "   "));
  EXPECT_FALSE(blank.searchOpen());
  // The name has spaces around it and the query has not: it is trimmed before use. The blank name
  // above trims to nothing, which is why it leaves the search closed.
  app::AdminTodayScreen named(c, std::nullopt, member("w1", " Hannah Housekeeper "));
  EXPECT_TRUE(named.searchOpen());
  EXPECT_EQ(named.query(), "Hannah Housekeeper");
}

// A day of a worker's timesheet opens the clock day of that date with the search on the worker:
// the timesheets feature's opener, which the app fills at load.
TEST_F(ClockDayScreen, ATimesheetDayOpensTheClockDayOfThatDateAndWorker) {
  withDay();
  auto& c = container();
  // The opener is a function filled in from elsewhere, so it is checked before it is called below.
  ASSERT_TRUE(static_cast<bool>(app::clockDayOpener()));
  auto* hours = new QWidget;
  std::unique_ptr<QWidget> frame(pobitest::destinationFrame(c, {390, 844}, QStringLiteral("Hours"), hours));
  frame->resize(390, 844);
  frame->show();
  pobitest::settleView();
  // Two days back rather than today, so the check cannot pass merely because the screen starts on
  // today by default.
  const QDate day = OrgClock::today().addDays(-2);
  auto opening = app::clockDayOpener()(hours, day, member("w3", "Hugo Handyman"));
  app::AdminTodayScreen* opened = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    for (auto* s : frame->findChildren<app::AdminTodayScreen*>())
      if (s->isVisible()) opened = s;
    return opened != nullptr;
  }, 3000));
  EXPECT_EQ(opened->selectedDate(), day);
  EXPECT_TRUE(opened->searchOpen());
  EXPECT_EQ(opened->query(), "Hugo Handyman");
  QStringList titles;
  // The title belongs to the pushed page around the screen, not to the screen itself. So the page
  // holding this very screen is looked up first, and only its texts are gathered.
  for (auto* page : frame->findChildren<app::PushedPage*>())
    if (page->screen() == opened)
      for (auto* t : page->findChildren<app::StyledText*>()) titles << t->text();
  EXPECT_TRUE(titles.contains("Time Clock")) << titles.join('|').toStdString();
}

TEST_F(ClockDayScreen, GroupsAndLinesOfADay) {
  withDay();
  app::AdminTodayScreen s(container());
  s.resize(390, 844);
  s.show();
  settle(s, app::AdminTodayScreen::Shown::list);
  EXPECT_TRUE(s.ticking()) << "running shifts tick";
  // Only the two running shifts are counted; the two finished ones are not.
  EXPECT_EQ(s.findChild<app::StyledText*>("clock-summary-count")->text(), "2");
  // Long and paused: the long line wins and the elapsed time is red.
  QWidget* longRow = s.findChild<QWidget*>("clock-row-long");
  ASSERT_NE(longRow, nullptr);
  EXPECT_TRUE(shows(longRow, "Long shift"));
  EXPECT_NE(s.findChild<QWidget*>("clock-accent-clock-row-long"), nullptr);
  // The shift began 965 minutes ago and paused 10 minutes ago. Elapsed time stops at the pause, so
  // 955 minutes are shown as "15:55" and the text holds still while the test runs.
  EXPECT_EQ(s.findChild<app::ClockElapsedText*>("clock-elapsed-long")->text(), "15:55");
  EXPECT_TRUE(lineOf(&s, "clock-row-long").endsWith(" · 12 Mill Lane"));
  QWidget* pausedRow = s.findChild<QWidget*>("clock-row-paused");
  EXPECT_FALSE(shows(pausedRow, "Long shift"));
  EXPECT_TRUE(shows(pausedRow, "Paused 25m"));
  EXPECT_TRUE(lineOf(&s, "clock-row-paused").endsWith(" · No location"));
  // Finished: one address when both ends agree; an office shift is edited, without the app's reason;
  // a shift of another zone names it.
  EXPECT_TRUE(lineOf(&s, "clock-row-same").endsWith(" · Dock Road 4")) << lineOf(&s, "clock-row-same").toStdString();
  EXPECT_FALSE(lineOf(&s, "clock-row-same").contains("→"));
  QWidget* manual = s.findChild<QWidget*>("clock-row-manual");
  EXPECT_TRUE(shows(manual, "Edited"));
  // The row carries an automatic clock-out reason, but it is an office punch, so no second line is
  // made for it.
  EXPECT_EQ(lineOf(&s, "clock-row-manual", "clock-row-second"), "<none>");
  EXPECT_TRUE(lineOf(&s, "clock-row-manual").contains(" Paris – ")) << lineOf(&s, "clock-row-manual").toStdString();
  // A left-to-right line keeps the range's order by itself: no isolate around it (an Arabic one has it).
  const QString range = lineOf(&s, "clock-row-manual").section(QStringLiteral(" · "), 0, 0);
  // These two characters are the Unicode marks that open and close a left-to-right isolate. They
  // are invisible, so a stray pair would be noticed only in a comparison like this one.
  EXPECT_FALSE(range.contains(QChar(0x2066)) || range.contains(QChar(0x2069))) << range.toStdString();
  // 900 minutes ago to 780 minutes ago is 120 minutes.
  EXPECT_EQ(s.findChild<app::StyledText*>("clock-total-manual")->text(), "2h 0m");
}

// The organisation in Auckland, the manager on London's clock, London's Wednesday 02:41, in London's
// winter and in its summer: the organisation's Wednesday holds Hannah's shift clocked Tuesday in London
// and Hugo's plan of its morning, London's Tuesday evening. The day and its times come from one clock,
// the pill names it, the London shift names its own, and Hugo, who never clocked in, missed it.
TEST_F(ClockDayScreen, TheDayAndItsTimesComeFromTheOrganisationsClock) {
  // The instants are in UTC. In February Auckland is 13 hours ahead, so now is its Wednesday
  // 15:41, the London shift began at 00:55 that day, and the plan was for 09:00. In June Auckland
  // is 12 hours ahead and London 1, so the UTC times move while the rows still read 08:00 to 12:00
  // and 09:00.
  const struct {
    const char* now;
    QDate wednesday;
    const char* label;
    const char* londonIn;
    const char* londonOut;
    const char* londonRow;
    const char* homeIn;
    const char* homeOut;
    const char* planAt;
  } cases[] = {{"2027-02-17T02:41:00Z", QDate(2027, 2, 17), "Today, Wed 17 Feb", "2027-02-16T11:55:00Z",
                "2027-02-16T20:07:00Z", "11:55 London – 20:07 London", "2027-02-16T19:00:00Z", "2027-02-16T23:00:00Z",
                "2027-02-16T20:00:00Z"},
               {"2027-06-16T01:41:00Z", QDate(2027, 6, 16), "Today, Wed 16 Jun", "2027-06-15T12:55:00Z",
                "2027-06-15T19:07:00Z", "13:55 London – 20:07 London", "2027-06-15T20:00:00Z", "2027-06-16T00:00:00Z",
                "2027-06-15T21:00:00Z"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.now);
    pobi::FakeClock clock(Instant::parse(k.now)->epochMillis());
    pobi::ScopedClock scoped(clock);
    OrgClock::setTimezone(QStringLiteral("Pacific/Auckland"));
    // Replaces the manager with one whose own zone is London. It has to happen before container(),
    // which copies the profile. If the viewer's zone leaked into the screen, the day and the times
    // would be London's.
    people[0] = app::Profile::fromJson(QJsonObject{{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"},
                                                   {"full_name", "Max Manager"}, {"timezone", "Europe/London"}});
    // The fixture lives through both cases, so the first case's shifts and, below, its plans are
    // cleared before the second is filled in.
    days.clear();
    days[k.wednesday] = {
        Shift::fromJson(shiftRow("london", "w1", *Instant::parse(k.londonIn), *Instant::parse(k.londonOut),
                                 {{"tz", "Europe/London"}})),
        Shift::fromJson(shiftRow("home", "w2", *Instant::parse(k.homeIn), *Instant::parse(k.homeOut),
                                 {{"tz", "Pacific/Auckland"}})),
    };
    const Instant planAt = *Instant::parse(k.planAt);
    weeks.clear();
    weeks[app::mondayOf(k.wednesday)] = {app::PlannedShift::fromJson(
        {{"id", "p-hugo"}, {"org_id", "o1"}, {"worker_id", "w3"}, {"starts_at", planAt.toString()},
         {"ends_at", Instant::fromEpochMicros(planAt.epochMicros() + 8 * 3'600'000'000LL).toString()},
         {"published_at", "2027-01-01T00:00:00Z"}})};
    // The container's timers stand on this clock: the screen and the container go before it.
    const auto gone = qScopeGuard([this] { c.reset(); });
    // Held by pointer so that it can be destroyed by hand at the end of the round, before the
    // guard drops the container and the clock goes last.
    auto screen = std::make_unique<app::AdminTodayScreen>(container());
    app::AdminTodayScreen& s = *screen;
    s.resize(390, 844);
    s.show();
    settle(s, app::AdminTodayScreen::Shown::list);
    EXPECT_EQ(s.selectedDate(), k.wednesday);
    EXPECT_EQ(s.datePill()->options().label.toStdString(), k.label);
    EXPECT_EQ(s.datePill()->options().line.toStdString(), "All times Auckland");
    // Takes the invisible direction marks out, so that the expected text can be written plainly.
    // The failure messages print the line as it was.
    const auto plain = [](QString line) { return line.remove(QChar(0x2066)).remove(QChar(0x2069)); };
    EXPECT_TRUE(plain(lineOf(&s, "clock-row-london")).startsWith(QString::fromUtf8(k.londonRow)))
        << lineOf(&s, "clock-row-london").toStdString();
    EXPECT_TRUE(plain(lineOf(&s, "clock-row-home")).startsWith("08:00 – 12:00")) << lineOf(&s, "clock-row-home").toStdString();
    // The plan's start is hours past and Hugo has no shift on this day. By London's calendar it
    // would belong to Tuesday, so its presence shows that plans are sorted by the organisation's
    // day as well.
    EXPECT_NE(s.findChild<QWidget*>("clock-section-missed"), nullptr) << "the plan of the morning was missed";
    EXPECT_TRUE(plain(lineOf(&s, "clock-out-w3")).contains("09:00")) << lineOf(&s, "clock-out-w3").toStdString();
    OrgClock::setTimezone(QStringLiteral("Europe/London"));
    screen.reset();
  }
}

// London's Friday 00:10 with three shifts running: one clocked in New York at 00:05 London time, its
// Thursday evening; one in Berlin at 23:30 London time, its Friday's first half hour; one in London at
// Thursday 22:00. A running shift's row names the weekday it began on in its own zone, in each language.
TEST_F(ClockDayScreen, ARunningShiftBegunOnAnotherDayOfItsOwnZoneNamesThatWeekday) {
  pobi::FakeClock clock(Instant::parse("2026-02-20T00:10:00Z")->epochMillis());
  pobi::ScopedClock scoped(clock);
  const QDate friday(2026, 2, 20);
  // All three are listed under the organisation's Friday, whatever day they began on in their own
  // zones. This is what lets the row's weekday differ from the day on the screen.
  days[friday] = {
      Shift::fromJson(shiftRow("ny", "w1", *Instant::parse("2026-02-20T00:05:00Z"), {}, {{"tz", "America/New_York"}})),
      Shift::fromJson(shiftRow("berlin", "w2", *Instant::parse("2026-02-19T23:30:00Z"), {}, {{"tz", "Europe/Berlin"}})),
      Shift::fromJson(shiftRow("london", "w3", *Instant::parse("2026-02-19T22:00:00Z"), {}, {{"tz", "Europe/London"}})),
  };
  const struct {
    const char* row;
    const char* zone;
    const char* began;  // the wall time it began, in its zone
    // Whether the shift began on another date in its own zone than the Friday shown. Berlin is the
    // telling case: 23:30 on London's Thursday is 00:30 on Berlin's Friday, so no weekday is due.
    bool otherDay;
  } rows[] = {{"clock-row-ny", "America/New_York", "2026-02-19T19:05", true},
              {"clock-row-berlin", "Europe/Berlin", "2026-02-20T00:30", false},
              {"clock-row-london", "Europe/London", "2026-02-19T22:00", true}};
  const auto gone = qScopeGuard([this] { c.reset(); });
  pobitest::AppLanguageKept kept;
  for (const char* language : {"en", "de", "ar"}) {
    SCOPED_TRACE(language);
    // The language is set before the texts are fetched and the screen is built, so both use the
    // same one.
    pobitest::useAppLanguage(QString::fromLatin1(language));
    const app::AppLocalizations& t = app::AppLocalizations::of();
    const QString locale = t.localeName();
    auto screen = std::make_unique<app::AdminTodayScreen>(container());
    screen->resize(390, 844);
    screen->show();
    settle(*screen, app::AdminTodayScreen::Shown::list);
    ASSERT_EQ(screen->selectedDate(), friday);
    for (const auto& r : rows) {
      const QDateTime began = QDateTime::fromString(QString::fromLatin1(r.began), Qt::ISODate);
      // The expected time comes from the app's own formatter in the same locale, because digits
      // and weekday names can differ between languages and fixed English text would not fit all
      // three.
      const QString time = app::formatWallPattern(WallTime(began.date(), began.time()), QStringLiteral("HH:mm"), locale);
      const auto weekday = [&](QDate d) { return app::formatWallPattern(WallTime(d), QStringLiteral("EEE"), locale); };
      const QString line = pobitest::plainOf(lineOf(screen.get(), QString::fromLatin1(r.row)));
      if (r.otherDay) {
        // The weekday must stand directly before the time, as in "Thu 19:05" for New York in
        // English. A weekday elsewhere in the line does not count.
        EXPECT_TRUE(line.contains(weekday(began.date()) + QLatin1Char(' ') + time)) << r.row << ": " << line.toStdString();
      } else {
        EXPECT_TRUE(line.contains(time)) << r.row << ": " << line.toStdString();
        EXPECT_FALSE(line.contains(weekday(friday.addDays(-1)) + QLatin1Char(' ') + time))
            << r.row << ": the organisation's Thursday is not its own: " << line.toStdString();
      }
    }
    screen.reset();
  }
}

TEST_F(ClockDayScreen, ARowOpensTheWorkersDayRouteAndTheSummaryTheMap) {
  withDay();
  auto& c = container();
  // The screen sits inside a destination frame because the row and the map open further pages, and
  // those are looked for in the frame rather than in the clock screen.
  std::unique_ptr<QWidget> frame(
      pobitest::destinationFrame(c, {390, 844}, QStringLiteral("Clock"), new app::AdminTodayScreen(c)));
  frame->resize(390, 844);
  frame->show();
  auto* s = frame->findChild<app::AdminTodayScreen*>();
  settle(*s, app::AdminTodayScreen::Shown::list);
  // Finds a visible widget of the type asked for. The type is passed through a null pointer that
  // is never read, since a template lambda cannot simply be called with its type in angle
  // brackets.
  const auto shown = [&]<typename T>(T*) {
    T* found = nullptr;
    for (T* w : frame->findChildren<T*>())
      if (w->isVisible()) found = w;
    return found;
  };
  auto* row = s->findChild<QWidget*>("clock-row-same");
  ASSERT_NE(row, nullptr);
  auto* press = row->findChild<app::PressFeedback*>();
  ASSERT_NE(press, nullptr);
  press->activate();
  app::AdminDayRouteScreen* route = nullptr;
  // The predicate stores the screen as it finds it, so the pointer is set once the wait succeeds.
  // The assert ends the test if no route opened, before the pointer is used.
  ASSERT_TRUE(pobitest::waitUntil([&] { return (route = shown(static_cast<app::AdminDayRouteScreen*>(nullptr))) != nullptr; }, 3000));
  EXPECT_EQ(route->title(), "Hugo Handyman");
  EXPECT_EQ(route->shownDay(), OrgClock::today());

  auto* map = s->findChild<QWidget*>("clock-map");
  ASSERT_NE(map, nullptr);
  qobject_cast<app::PressFeedback*>(map)->activate();
  EXPECT_TRUE(pobitest::waitUntil([&] { return shown(static_cast<app::AdminLiveMapScreen*>(nullptr)) != nullptr; }, 3000));
}

TEST_F(ClockDayScreen, SearchNarrowsTheDayAndEmptyNeedsNoMembers) {
  withDay();
  app::AdminTodayScreen s(container());
  s.resize(390, 844);
  s.show();
  settle(s, app::AdminTodayScreen::Shown::list);
  // Opens the search; the field is looked for only afterwards.
  s.toggleSearch();
  // The day boards' search box, typed into and cleared like theirs.
  auto* field = s.findChild<app::BoardSearchField*>();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->input()->objectName(), "clock-search-field");
  EXPECT_EQ(field->input()->placeholderText(), "Search by location, notes\u2026");
  // Typed with outer spaces and in capitals. The query loses the spaces but keeps the capitals,
  // and still finds the note "boiler check", so the match ignores case.
  QTest::keyClicks(field->input(), QStringLiteral("  BOILER "));
  pobitest::settleView();
  EXPECT_EQ(s.query(), "BOILER");
  EXPECT_NE(s.findChild<QWidget*>("clock-row-same"), nullptr) << "a note matches";
  EXPECT_EQ(s.findChild<QWidget*>("clock-row-long"), nullptr);
  auto* clear = field->findChild<QWidget*>("board-search-clear");
  ASSERT_TRUE(clear && clear->isVisibleTo(field));
  // A real click in the middle of the button rather than a call to the screen, so the path from
  // the button through the field to the query is covered too.
  QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
  pobitest::settleView();
  EXPECT_EQ(s.query(), "");
  EXPECT_EQ(field->input()->text(), "");
  EXPECT_TRUE(s.searchOpen()) << "clearing keeps the field open";
  EXPECT_NE(s.findChild<QWidget*>("clock-row-long"), nullptr);
  s.setQuery(QStringLiteral("nobody at all"));
  EXPECT_EQ(s.shown(), app::AdminTodayScreen::Shown::noMatch);
  EXPECT_NE(s.findChild<QWidget*>("clock-search-no-match"), nullptr);
  // Closing the search drops its query as well. Otherwise the list would stay narrowed to nothing
  // with no field in sight to explain it.
  s.toggleSearch();
  EXPECT_EQ(s.shown(), app::AdminTodayScreen::Shown::list);
  EXPECT_NE(s.findChild<QWidget*>("clock-row-long"), nullptr);

  // A day without shifts but with members shows the zero summary; without members too, the empty page.
  s.changeDay(-1);
  settle(s, app::AdminTodayScreen::Shown::list);
  EXPECT_EQ(s.findChild<app::StyledText*>("clock-summary-count")->text(), "0");
  // The running shifts are filed under today, so on yesterday they neither count nor keep the
  // screen ticking.
  EXPECT_FALSE(s.ticking());
  people.clear();
  // The provider keeps what it loaded, so emptying the list of people is not enough. It is told to
  // load again, and its override then reads the empty list.
  c->invalidate(app::orgProfilesProvider);
  settle(s, app::AdminTodayScreen::Shown::empty);
}

TEST_F(ClockDayScreen, TheSheetChecksBeforeItSends) {
  auto& c = container();
  app::ManualPunchSheet add(c, OrgClock::today(), std::nullopt);
  // The input is checked before the save first waits for anything, so the error can be read on the
  // very next line without an event loop.
  auto saving = add.save();
  EXPECT_EQ(add.error(), "Choose a worker.");
  // Choosing a worker clears the error at once. The next save therefore gets past the worker and
  // fails on the times, one minute the wrong way round.
  add.chooseWorker(QStringLiteral("w1"));
  EXPECT_EQ(add.error(), std::nullopt);
  add.setClockOut(WallTime(add.clockIn().date(), add.clockIn().time().addSecs(-60)));
  auto savingAgain = add.save();
  EXPECT_EQ(add.error(), "Clock-out must be at or after clock-in.");
  // A refused save never enters the busy state, so the sheet stays open to correction.
  EXPECT_FALSE(add.busy());
}

// The hand-made punch's rows show their moments as the formatter writes them, and a row too narrow
// for one wraps it between its words in every language: the clock-out of a year's last evening
// ("الخميس 31 ديسمبر، 17:20") was cut inside its weekday, and "Wed 30 Dec, 17:27" before its comma.
TEST_F(ClockDayScreen, ThePunchSheetsMomentsWrapBetweenTheirWords) {
  const pobitest::AppLanguageKept kept;
  auto& c = container();
  for (const char* out : {"2026-12-30T17:27:00Z", "2026-12-31T17:20:00Z"}) {
    const Instant clockOut = *Instant::parse(out);
    // The clock-in is three hours earlier, so the two moments on the sheet differ and the search
    // for the clock-out's text below cannot hit the other row.
    const Shift edited = Shift::fromJson(
        shiftRow("same", "w3", Instant::fromEpochMicros(clockOut.epochMicros() - 3 * 3'600'000'000LL), clockOut));
    for (const char* language : {"en", "de", "ar"}) {
      SCOPED_TRACE(std::string(out) + " " + language);
      pobitest::useAppLanguage(QString::fromLatin1(language));
      app::ManualPunchSheet sheet(c, edited.localClockInAt().date(), edited);
      sheet.resize(390, 844);
      sheet.show();
      // The grab makes the sheet paint itself, and the helper gathers the texts that were cut
      // while it did so.
      const QStringList cut = pobitest::cutsIn(&sheet, [&] { (void)sheet.grab(); });
      EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
      const QString moment = app::formatWallPattern(*edited.localClockOutAt(), QStringLiteral("EEE d MMM, HH:mm"),
                                                    QString::fromLatin1(language));
      const app::StyledText* value = nullptr;
      for (const auto* text : sheet.findChildren<app::StyledText*>())
        if (text->text() == moment) value = text;
      ASSERT_NE(value, nullptr) << moment.toStdString();
      // Wraps the text again with the label's own style and width, to learn where its lines break.
      const QStringList lines = app::wrappedLines(value->style(), value->text(), value->contentsRect().width());
      // Joining the lines with one space gives back the moment only if each break fell on a space.
      // A break inside "Thu", or before a comma, would leave a space that the original does not
      // have.
      EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(), moment.toStdString()) << lines.join(QLatin1Char('|')).toStdString();
    }
  }
}

TEST_F(ClockDayScreen, TheViewersOwnClockIsDashedWhenIdleAndTicksOnlyWhileItRuns) {
  auto& c = container();  // members, no shifts
  {
    app::AdminTodayScreen s(c);
    s.resize(390, 844);
    s.show();
    settle(s, app::AdminTodayScreen::Shown::list);
    app::MyClockCard* card = s.myClock();
    ASSERT_TRUE(card->idleCard()->isVisible());
    EXPECT_FALSE(card->timerCard()->isVisible());
    EXPECT_TRUE(card->idleCard()->findChild<app::DarkGlassPill*>("clock-in-pill"));
    // Keeps the pill at no more than half the card's width, so it does not stretch across the idle
    // card.
    EXPECT_LE(card->idleCard()->clockInPill()->width(), card->idleCard()->width() / 2);
    EXPECT_FALSE(s.ticking());
  }

  // Yesterday, with nobody else on the clock, the viewer's running shift still ticks.
  mine = Shift::fromJson(shiftRow("own", "m1", minutesAgo(95), {}));
  // A fresh container, so that the active shift is loaded anew and finds the one just set. The
  // first screen went out of scope with its block before its container is replaced.
  auto& running = container();
  app::AdminTodayScreen s(running, OrgClock::today().addDays(-1));
  s.resize(390, 844);
  s.show();
  settle(s, app::AdminTodayScreen::Shown::list);
  app::RunningTimerCard* timer = s.myClock()->timerCard();
  ASSERT_TRUE(timer->isVisible());
  EXPECT_FALSE(s.myClock()->idleCard()->isVisible());
  EXPECT_TRUE(s.ticking());
  auto* ticker = s.findChild<app::ClockTicker*>("clock-ticker");
  // 26 times 3600 seconds and 2400 more are 26 hours and 40 minutes. The hours run on past 24
  // instead of rolling over into a day, and this card shows seconds too.
  ticker->setNow(pobi::Instant::fromEpochMicros(mine->clockInAt().epochMicros() + (3600LL * 26 + 2400) * 1'000'000));
  EXPECT_EQ(timer->elapsedText(), "26:40:00");
  // A rebuilt list keeps the same card.
  app::MyClockCard* before = s.myClock();
  s.changeDay(1);
  settle(s, app::AdminTodayScreen::Shown::list);
  // Compares the pointers: changing the day rebuilds the list around the viewer's card but does
  // not build a new card.
  EXPECT_EQ(s.myClock(), before);
  EXPECT_TRUE(s.myClock()->isVisible());
  // The shift is still running here, so it is being hidden that stops the ticking. A screen nobody
  // sees does no work every second.
  s.hide();
  EXPECT_FALSE(s.ticking());
}

TEST_F(ClockDayScreen, TheTimerCardSaysSinceWhenAndIgnoresTapsWhileBusy) {
  const Shift run = Shift::fromJson(shiftRow("r", "m1", minutesAgo(60), {}));
  const Shift paused = Shift::fromJson(shiftRow("p", "m1", minutesAgo(60), {}, {{"paused_at", minutesAgo(5).toString()}}));
  int taps = 0;
  const auto tap = [&] { ++taps; };
  app::RunningTimerCard card;
  struct Case {
    const Shift* shift;
    bool busy;
    const char* key;
    bool hint;
  } cases[] = {{&run, false, "shift-pause", false}, {&paused, false, "shift-resume", true}, {&run, true, "shift-pause", false}};
  // One card goes through all three states in turn, so each round also shows that nothing of the
  // state before is left: the third has to lose the paused hint and the resume key again.
  for (const Case& k : cases) {
    card.setInputs({.shift = *k.shift, .end = tap, .pauseToggle = tap, .open = tap, .busy = k.busy});
    const app::AppLocalizations& t = app::AppLocalizations::of();
    const QString since = k.hint ? t.timerPausedSince(QString()) : t.timerStartedAt(QString());
    EXPECT_TRUE(card.sinceText().startsWith(since.trimmed())) << card.sinceText().toStdString();
    EXPECT_EQ(card.showsPausedHint(), k.hint);
    EXPECT_EQ(card.pauseButton()->options().key, k.key);
    EXPECT_EQ(card.pauseButton()->actionEnabled(), !k.busy);
    EXPECT_EQ(card.endButton()->actionEnabled(), !k.busy);
    // While busy both buttons are disabled, but only the end button is checked for the engaged
    // look, which follows the busy flag exactly.
    EXPECT_EQ(card.endButton()->engaged(), k.busy);
  }
  EXPECT_EQ(taps, 0);
}

TEST_F(ClockDayScreen, MissedClockInsComeFromTheWeeksPlansAndTheOfficeNudgesThemOnce) {
  // At noon: in a day's first quarter hour no plan of the day can be missed yet.
  pinned = std::make_unique<pobitest::ShiftedClock>(QDateTime(QDate(2027, 3, 3), QTime(12, 0), Qt::UTC));
  withDay();
  withPlans();
  // Makes the fake backend yield before it answers, so that there is a moment in which the request
  // is under way and the busy state can be seen.
  transport->yieldFirst = true;
  transport->handler = [](const pobi::HttpRequest&) {
    return pobitest::jsonResponse(200, R"({"nudged":1,"skipped":0})");
  };
  app::AdminTodayScreen s(container());
  s.resize(390, 844);
  s.show();
  settle(s, app::AdminTodayScreen::Shown::list);
  // With the clock at noon, Nina's plan began at 11:00 and she has no shift, so she is listed.
  // Hannah's began at the same time, but she is clocked in. Hugo's begins at 14:00.
  ASSERT_NE(s.findChild<QWidget*>("clock-out-w4"), nullptr);
  EXPECT_EQ(s.findChild<QWidget*>("clock-out-w1"), nullptr) << "clocked in";
  EXPECT_EQ(s.findChild<QWidget*>("clock-out-w3"), nullptr) << "not begun";
  EXPECT_TRUE(lineOf(&s, "clock-out-w4").startsWith("Missed clock-in")) << lineOf(&s, "clock-out-w4").toStdString();

  // The link shown now, and its press while it is not busy.
  auto shownPress = [&]() -> app::PressFeedback* {
    for (auto* link : s.findChildren<QWidget*>("clock-nudge-w4"))
      if (link->isVisibleTo(&s)) return link->findChild<app::PressFeedback*>();
    return nullptr;
  };
  // Picks the nudge calls out of all recorded requests, so other traffic of the screen cannot
  // upset the count.
  auto nudges = [&] {
    std::vector<pobi::HttpRequest> sent;
    for (const auto& r : transport->requests)
      if (r.url.path().endsWith("/rpc/nudge_missed_clock_ins")) sent.push_back(r);
    return sent;
  };
  app::PressFeedback* press = shownPress();
  ASSERT_NE(press, nullptr);
  press->activate();
  // The second press comes while the first is still under way and must send nothing. The check for
  // exactly one request further down depends on it.
  press->activate();
  EXPECT_EQ(shownPress(), nullptr) << "busy while it goes";
  pobitest::waitUntil([&] { return shownPress() != nullptr; }, 3000);
  ASSERT_EQ(nudges().size(), 1u);
  // The request names the planned shift, not the worker, and only the missed one out of the three
  // plans.
  EXPECT_EQ(QJsonDocument::fromJson(nudges()[0].body).object().value("p_planned_shift_ids").toArray(),
            QJsonArray{"p-nina"});
  EXPECT_TRUE(shows(s.window(), "Nudged 1 person"));

  // A worker sees the day without nudges.
  viewer = 1;
  app::AdminTodayScreen asWorker(container());
  asWorker.resize(390, 844);
  asWorker.show();
  settle(asWorker, app::AdminTodayScreen::Shown::list);
  EXPECT_NE(asWorker.findChild<QWidget*>("clock-out-w4"), nullptr);
  // The row stays for a worker and only the link is gone, so the role decides on the nudge and not
  // on who is listed.
  EXPECT_EQ(asWorker.findChild<QWidget*>("clock-nudge-w4"), nullptr);
}

TEST_F(ClockDayScreen, Screenshots) {
  withDay();
  auto& c = container();
  // The first function builds a new screen for each variant, and the second holds the picture back
  // until the list is there. Without that wait the shot could show the screen while it is still
  // loading.
  pobitest::shootVariants(QStringLiteral("clock-day"), [&](const pobitest::ShotVariant&) {
    auto* s = new app::AdminTodayScreen(c);
    return s;
  }, [](QWidget* w) {
    auto* s = static_cast<app::AdminTodayScreen*>(w);
    pobitest::waitUntil([&] { return s->shown() == app::AdminTodayScreen::Shown::list; }, 3000);
  });
  // The third shift of the day, "same", has both a clock-in and a clock-out, so the sheet is
  // pictured with both moments filled in.
  const Shift edited = days[OrgClock::today()][2];
  pobitest::shootVariants(QStringLiteral("manual-punch-sheet"), [&](const pobitest::ShotVariant&) {
    return new app::ManualPunchSheet(c, OrgClock::today(), edited);
  });
  mine = Shift::fromJson(shiftRow("own", "m1", minutesAgo(95), {}, {{"paused_at", minutesAgo(12).toString()}}));
  auto& own = container();
  pobitest::shootVariants(QStringLiteral("clock-day-own-running"), [&](const pobitest::ShotVariant&) {
    return new app::AdminTodayScreen(own);
  }, [](QWidget* w) {
    auto* s = static_cast<app::AdminTodayScreen*>(w);
    pobitest::waitUntil([&] { return s->shown() == app::AdminTodayScreen::Shown::list; }, 3000);
  });
  // Drops the viewer's own shift again, so that the last set of pictures shows the missed
  // clock-ins beside an idle clock.
  mine.reset();
  withPlans();
  auto& planned = container();
  pobitest::shootVariants(QStringLiteral("clock-day-missed"), [&](const pobitest::ShotVariant&) {
    return new app::AdminTodayScreen(planned);
  }, [](QWidget* w) {
    auto* s = static_cast<app::AdminTodayScreen*>(w);
    pobitest::waitUntil([&] { return s->shown() == app::AdminTodayScreen::Shown::list; }, 3000);
    // Brings the missed section into view before the picture is taken, since it may lie below the
    // edge of a small window.
    s->reveal(QStringLiteral("clock-section-missed"));
  });
}

}  // namespace
