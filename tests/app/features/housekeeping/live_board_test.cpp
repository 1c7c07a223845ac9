// The live board's own rules: the day's counts, the last-seen line, the flat types of the whole-day
// sheet, what a flat or job row says about its times and status, and the board over a given day:
// its rounds, its handymen's jobs, the summary and the pauses of its flats.
#include <gtest/gtest.h>

#include "app/core/data/card_folds.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/day_list/logic/day_list_rows.h"
#include "app/core/widgets/housekeeping/widgets/board_pieces.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/workday/pause_lines.h"
#include "app/features/housekeeping/ui/admin_live_board_screen.h"
#include "app/features/housekeeping/ui/screens/admin_day_builder_screen.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/time/work_clock.h"
#include "platform/async/clock.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/app/features/housekeeping/hk_test_support.h"
#include "tests/support/destination_frame.h"
#include "tests/support/event_wait.h"
#include "tests/support/sheet_shots.h"

#include "tests/app/features/housekeeping/board_day_overrides.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QTimer>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace app;

namespace live_board_test {

Flat flat(const QString& id, std::optional<QString> type = {}, std::optional<QString> setup = {}) {
  QJsonObject row{{"id", id}, {"org_id", "o"}, {"name", "Flat " + id}};
  if (type) row.insert("type_option_id", *type);
  if (setup) row.insert("number_option_id", *setup);
  return Flat::fromJson(row);
}

AssignmentFlat place(const QString& flatId, Progress progress) {
  AssignmentFlat p;
  p.id = "af-" + flatId;
  p.flatId = flatId;
  p.progress = progress;
  return p;
}

MaintenanceJob job(const QString& flatId, JobProgress progress, std::optional<QString> handyman = QStringLiteral("h")) {
  MaintenanceJob j;
  j.id = "job-" + flatId;
  j.flatId = flatId;
  j.handymanId = handyman;
  j.progress = progress;
  return j;
}

Shift shift(const char* worker, const char* in, std::optional<const char*> out = {}) {
  QJsonObject row{{"id", "s"}, {"org_id", "o"}, {"worker_id", worker}, {"clock_in_at", in},
                  {"status", out ? "completed" : "active"}, {"source", "app"}, {"created_at", in}};
  if (out) row.insert("clock_out_at", *out);
  return Shift::fromJson(row);
}

Profile member(const char* id, std::optional<const char*> lastSeen = {}) {
  QJsonObject row{{"id", id}, {"org_id", "o"}, {"role", "worker"}, {"full_name", "Hana"}};
  if (lastSeen) row.insert("last_seen_at", *lastSeen);
  return Profile::fromJson(row);
}


TEST(LiveBoardCounts, CountOnlyStaffedFlatsThatAreNotEmptyAndFindThoseNeedingBoth) {
  // f1 cleaned and done, f2 cleaning under way plus a job (both), f3 cleaned but the flat is empty
  // that day, f4 a checkin with a job only, f5 nobody, f6 a job without a handyman.
  const QList<Flat> flats{flat("f1"), flat("f2"), flat("f3"), flat("f4"), flat("f5"), flat("f6")};
  DailyAssignment round;
  round.housekeeperId = "hk";
  round.flats = {place("f1", Progress::finished), place("f2", Progress::inProgress), place("f3", Progress::finished)};
  const QList<MaintenanceJob> jobs{job("f2", JobProgress::notStarted), job("f4", JobProgress::finished),
                                   job("f6", JobProgress::finished, std::nullopt)};
  const QHash<QString, DayStatus> statuses{{"f1", DayStatus::turnover}, {"f3", DayStatus::empty}, {"f4", DayStatus::checkin}};
  const QList<DayListRow> rows = buildDayListRows({round}, flats, jobs, statuses);
  ASSERT_EQ(rows.size(), 6);
  EXPECT_EQ(rows[1].assignees.size(), 2);
  EXPECT_EQ(rows[1].assignees[0].kind, AssigneeKind::cleaning);
  EXPECT_TRUE(rows[5].assignees.isEmpty());
  EXPECT_EQ(boardCounts(rows), (BoardCounts{.assigned = 3, .ready = 2, .cleanings = 2, .jobs = 2, .needBoth = 1}));
  EXPECT_EQ(bothPlaceIds(rows), QSet<QString>{"f2"});

  struct Case {
    std::optional<DayStatus> status;
    bool cleaning;
  } cases[] = {{std::nullopt, true},          {DayStatus::turnover, true}, {DayStatus::checkout, true},
               {DayStatus::service, true},    {DayStatus::checkin, false}, {DayStatus::staying, false},
               {DayStatus::empty, false}};
  for (const Case& c : cases) EXPECT_EQ(statusCountsForCleaning(c.status), c.cleaning);
}

TEST(LiveBoardLastSeen, ReadsTheDaysShiftsOnAPastDayAndTheLastSightingOtherwise) {
  const auto t = hktest::english();
  const QDate today(2026, 3, 10);
  pobi::FakeClock clock(QDateTime::fromString(QStringLiteral("2026-03-10T10:00:00Z"), Qt::ISODate));
  pobi::ScopedClock pinned(clock);
  const QString zone = QStringLiteral("Europe/London");
  const Profile hana = member("w1", "2026-03-09T23:50:00Z");
  struct Case {
    const char* name;
    QDate day;
    QList<Shift> shifts;
    std::optional<Profile> profile;
    QString line;
  } cases[] = {
      {"yesterday late", today, {}, hana, "Last seen yesterday, 23:50"},
      {"on the clock", today, {shift("w1", "2026-03-10T08:00:00Z")}, member("w1", "2026-03-10T09:15:00Z"),
       QString::fromUtf8("Last seen 09:15 \u00b7 on the clock")},
      {"days ago", today, {}, member("w1", "2026-03-01T07:05:00Z"), "Last seen 1 Mar, 07:05"},
      {"never", today, {}, member("w1"), "Not seen today"},
      {"past day from shifts", today.addDays(-1),
       {shift("w1", "2026-03-09T08:00:00Z", "2026-03-09T12:00:00Z"), shift("w1", "2026-03-09T13:00:00Z", "2026-03-09T16:30:00Z"),
        shift("w2", "2026-03-09T18:00:00Z", "2026-03-09T19:00:00Z")},
       hana, "Last seen 16:30"},
      {"past day, no shift", today.addDays(-1), {}, hana, "Not seen that day"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lastSeenLine(*t, c.day, c.shifts, c.profile ? &*c.profile : nullptr, today, zone), c.line) << c.name;
}

TEST(LiveBoardLastSeen, ADayWordAndItsTimeComeFromTheViewersZoneWhenTheOrganisationsDateRunsAhead) {
  // An organisation in Auckland (13 hours ahead of London in December, 11 in June) seen from London.
  const auto t = hktest::english();
  const QString org = QStringLiteral("Pacific/Auckland"), viewer = QStringLiteral("Europe/London");
  struct Case {
    const char* now;
    const char* seen;
    QString line;
  } cases[] = {
      {"2026-12-29T13:00:00Z", "2026-12-29T12:58:00Z", "Last seen 12:58"},      // Auckland: 30 Dec already
      {"2026-12-29T09:00:00Z", "2026-12-29T08:30:00Z", "Last seen 08:30"},      // both on 29 Dec
      {"2026-12-30T00:30:00Z", "2026-12-29T23:50:00Z", "Last seen yesterday, 23:50"},  // today in Auckland
      {"2026-12-31T23:10:00Z", "2026-12-31T22:40:00Z", "Last seen 22:40"},      // Auckland in the new year
      {"2026-06-15T14:00:00Z", "2026-06-15T13:45:00Z", "Last seen 14:45"},      // London on summer time
      {"2026-12-31T12:00:00Z", "2026-12-29T12:58:00Z", "Last seen 29 Dec, 12:58"},
  };
  for (const Case& c : cases) {
    pobi::FakeClock clock(QDateTime::fromString(QString::fromLatin1(c.now), Qt::ISODate));
    pobi::ScopedClock pinned(clock);
    const QDate orgToday = orgDateNow(org);
    const Profile seen = member("w1", c.seen);
    EXPECT_EQ(lastSeenLine(*t, orgToday, {}, &seen, orgToday, viewer), c.line) << c.now;
  }
}

TEST(WholeDayTypes, GroupCountedFlatsByTypeInTheOptionsOrderWithTheirSetups) {
  const auto t = english();
  DayTotalsInput in;
  const std::tuple<const char*, const char*, int> labels[] = {
      {"studio", "Studio", 2}, {"loft", "Loft", 1}, {"attic", "Attic", 1}, {"s1", "1 bed", 1}, {"s2", "2 beds", 0}};
  for (const auto& [id, label, order] : labels)
    in.options.insert(id, FlatOption{.id = id, .label = label, .sortOrder = order});
  // "gone" is a type that was deleted; "e" has neither type nor number; "p" is planned with nobody yet.
  const QList<Flat> flats{flat("a", "studio", "s1"), flat("b", "studio", "s2"), flat("c", "studio", "s2"),
                          flat("d", "loft", "s1"), flat("e"), flat("f", "attic"), flat("g", "gone", "s1"),
                          flat("h", std::nullopt, "s2"), flat("p", "loft")};
  DailyAssignment round;
  round.housekeeperId = "hk";
  round.flats = {place("a", Progress::finished), place("b", Progress::notStarted), place("c", Progress::notStarted),
                 place("d", Progress::finished), place("e", Progress::notStarted), place("f", Progress::notStarted),
                 place("g", Progress::notStarted), place("h", Progress::notStarted)};
  in.rows = buildDayListRows({round}, flats, {}, {{"p", DayStatus::turnover}});
  struct Case {
    const char* name;
    bool hideReady, planning;
    QList<TypeGroup> groups;
  } cases[] = {
      // Loft and Attic share an order, so their labels decide; the types without one come after Removed.
      {"whole day", false, false,
       {{"Attic", 1, {}},
        {"Loft", 1, {{"1 bed", 1}}},
        {"Studio", 3, {{"2 beds", 2}, {"1 bed", 1}}},
        {"Removed", 1, {{"1 bed", 1}}},
        {"Not set", 1, {{"2 beds", 1}}}}},
      {"ready hidden", true, false,
       {{"Attic", 1, {}}, {"Studio", 2, {{"2 beds", 2}}}, {"Removed", 1, {{"1 bed", 1}}}, {"Not set", 1, {{"2 beds", 1}}}}},
      {"planned turnover counts", true, true,
       {{"Attic", 1, {}}, {"Loft", 1, {}}, {"Studio", 2, {{"2 beds", 2}}}, {"Removed", 1, {{"1 bed", 1}}},
        {"Not set", 1, {{"2 beds", 1}}}}},
  };
  for (const Case& c : cases) {
    in.hideReady = c.hideReady;
    in.planning = c.planning;
    EXPECT_EQ(buildDayTotals(in, *t).typeGroups, c.groups) << c.name;
  }
  const TypeGroup studio{"Studio", 3, {{"2 beds", 2}, {"1 bed", 1}}};
  EXPECT_EQ(typeGroupLine(studio), QString::fromUtf8("2 beds 2 \u00b7 1 bed 1"));
  EXPECT_EQ(typeGroupLine({"Loft", 1, {{"1 bed", 1}}}), "1 bed");  // one setup: its label alone
  EXPECT_EQ(typeGroupLine({"Attic", 1, {}}), "");
}

TEST(WholeDayLinen, CountsTheSetsAndItemsOfTheCleaningsStillCounted) {
  Flat own = Flat::fromJson({{"id", "e"}, {"org_id", "o"}, {"name", "Own"}, {"linen_overridden", true}});
  const QList<Flat> flats{flat("a", "studio"), flat("b", "studio"), flat("c", "studio"), flat("d", "studio"),
                          own, flat("f", "loft"), flat("g", "studio")};
  DailyAssignment round;
  round.housekeeperId = "hk";
  round.flats = {place("a", Progress::notStarted), place("b", Progress::finished), place("c", Progress::notStarted),
                 place("d", Progress::notStarted), place("e", Progress::inProgress), place("f", Progress::notStarted)};
  const QHash<QString, DayStatus> statuses{{"a", DayStatus::turnover}, {"c", DayStatus::checkin}, {"d", DayStatus::empty},
                                           {"e", DayStatus::service}, {"f", DayStatus::turnover}};
  const QList<DayListRow> rows = buildDayListRows({round}, flats, {}, statuses);
  const QHash<QString, QList<LinenLine>> ownLines{{"e", {{"sLost", 2}, {"sA", 1}, {"sGone", 1}}}};
  const QHash<LinenRuleKey, QList<LinenLine>> rules{{LinenRuleKey{"studio", std::nullopt}, {{"sB", 2}, {"sA", 1}}}};
  const QHash<QString, QList<LinenSetItem>> contents{
      {"sA", {{"1", "sA", "pillow", 2}, {"2", "sA", "sheet", 1}, {"3", "sA", "gone", 1}}}, {"sB", {}}};
  const QList<LinenSet> sets{{"sB", "o", "Towels", 1}, {"sA", "o", "Double", 0}};
  const QHash<QString, StockItem> stock{{"pillow", {"pillow", "o", "Pillowcase", 2}}, {"sheet", {"sheet", "o", "Sheet", 1}}};
  struct Case {
    bool hideReady;
    QList<TotalLine> sets, items;
    int withoutContents, withoutRule;
  } cases[] = {
      // a, b and the own list of e are cleaned; f has no rule; c checks in, d is empty, g has nobody.
      {false,
       {{"Double", 3}, {"Towels", 4}, {"Unknown set", 1}, {"Unknown set", 2}},
       {{"Sheet", 3}, {"Pillowcase", 6}, {"Unknown item", 3}},
       3,
       1},
      // b is ready and takes nothing.
      {true,
       {{"Double", 2}, {"Towels", 2}, {"Unknown set", 1}, {"Unknown set", 2}},
       {{"Sheet", 2}, {"Pillowcase", 4}, {"Unknown item", 2}},
       3,
       1},
  };
  const auto t = english();
  for (const Case& c : cases) {
    const DayTotals got = buildDayTotals({.hideReady = c.hideReady,
                                          .flatLinen = ownLines,
                                          .rows = rows,
                                          .rules = rules,
                                          .setContents = contents,
                                          .sets = sets,
                                          .stockItems = stock},
                                         *t);
    EXPECT_EQ(got.linenSets, c.sets) << c.hideReady;
    EXPECT_EQ(got.linenItems, c.items) << c.hideReady;
    EXPECT_EQ(got.setsWithoutContents, c.withoutContents) << c.hideReady;
    EXPECT_EQ(got.withoutLinenRule, c.withoutRule) << c.hideReady;
  }
}

TEST(LiveBoardRow, TimesAndStatusFollowTheUsualTimeAndThePastDay) {
  BoardFlatRow::Actions actions;
  const auto at = [](int minutesAfter) {
    return pobi::Instant::fromDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()).addSecs(minutesAfter * 60));
  };
  struct Case {
    const char* name;
    Progress progress;
    int minutes;  // worked; -1: not started
    bool isPast;
    QString status;
    QString times;
  } cases[] = {
      {"finished exactly at the usual time", Progress::finished, 60, false, "", QString::fromUtf8("09:00 UTC \u2192 10:00 UTC \u00b7 1h 0m")},
      {"finished over the usual time", Progress::finished, 61, false, "",
       QString::fromUtf8("09:00 UTC \u2192 10:01 UTC \u00b7 took 1h 1m, usual 1h 0m")},
      {"never finished on a past day", Progress::inProgress, 30, true, "In progress", "Started 09:00 UTC \u00b7 never finished"},
      {"not started", Progress::notStarted, -1, true, "Not started", ""},
  };
  for (const Case& c : cases) {
    AssignmentFlat f = place("x", c.progress);
    if (c.minutes >= 0) f.startedAt = at(0);
    if (c.progress == Progress::finished) f.finishedAt = at(c.minutes);
    BoardFlatRow row({.flat = f, .zone = "UTC", .isPast = c.isPast, .usualMinutes = 60}, &actions);
    EXPECT_EQ(row.statusText(), c.status) << c.name;
    EXPECT_EQ(row.timesText(), c.times) << c.name;
  }
  // Feeding the same flat again changes nothing; a new progress rebuilds the row.
  BoardFlatRow row({.flat = place("y", Progress::notStarted), .zone = "UTC"}, &actions);
  EXPECT_FALSE(row.setInput({.flat = place("y", Progress::notStarted), .zone = "UTC"}));
  EXPECT_TRUE(row.setInput({.flat = place("y", Progress::finished), .zone = "UTC"}));
  EXPECT_EQ(row.builds(), 2);
}

TEST(ReopenSheet, ShowsTheOccupancyOnlyForFlatsAndAWorkerNameOnlyWhenNotBlank) {
  AssignmentFlat building = place("b", Progress::finished);
  building.flatId.reset();
  building.buildingOptionId = "bo";
  building.buildingLabel = "Harbour House";
  struct Case {
    AssignmentFlat flat;
    std::optional<QString> worker;
    bool occupancy;
    bool workerShown;
  } cases[] = {{place("f", Progress::finished), QStringLiteral("  Hana "), true, true},
               {building, QStringLiteral("   "), false, false},
               {place("g", Progress::finished), std::nullopt, true, false}};
  for (const Case& c : cases) {
    ReopenFlatSheet sheet(c.flat, c.worker);
    EXPECT_EQ(sheet.findChild<QWidget*>("reopen-occupancy") != nullptr, c.occupancy);
    auto* worker = sheet.findChild<StyledText*>("reopen-worker");
    EXPECT_EQ(worker != nullptr, c.workerShown);
    if (worker) {
      EXPECT_EQ(worker->text(), "Hana");
    }
    EXPECT_TRUE(sheet.findChild<QWidget*>("reopen-from"));
    EXPECT_TRUE(sheet.findChild<QWidget*>("reopen-to"));
  }
}


JobChecklistItem step(const QString& id, bool done) {
  JobChecklistItem s;
  s.id = id;
  s.status = done ? ChecklistStatus::done : ChecklistStatus::pending;
  return s;
}

JobPhoto photo(const QString& id, PhotoSource source) {
  JobPhoto p;
  p.id = id;
  p.storagePath = "j/" + id + ".jpg";
  p.source = source;
  return p;
}

TEST(LiveBoardJobRow, SaysWhereAJobStandsWhatWasAskedAndHowFarItGot) {
  const auto at = [](int minutesAfter) {
    return pobi::Instant::fromDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()).addSecs(minutesAfter * 60));
  };
  struct Case {
    const char* name;
    JobProgress progress;
    bool started, paused, isPast;
    std::optional<QString> note;
    QList<JobChecklistItem> steps;
    QList<JobPhoto> photos;
    QString status, times, work, stepsChip, proofChip;
  } cases[] = {
      {"finished, a note of three lines and a blank one", JobProgress::finished, true, false, false,
       QStringLiteral("Fix the tap\n\n  Check the boiler \nBleed radiators\n"),
       {step("s1", true), step("s2", true)}, {photo("p1", PhotoSource::proof), photo("b1", PhotoSource::brief)}, "",
       QString::fromUtf8("09:00 UTC \u2192 10:30 UTC"), QString::fromUtf8("Fix the tap \u00b7 2 more"), "2/2", "1 proof"},
      {"not started, nothing asked, no steps or proofs", JobProgress::notStarted, false, false, false, std::nullopt, {}, {},
       "Not started", "", "", "", ""},
      {"four steps, none done", JobProgress::notStarted, false, false, false, QStringLiteral("Paint the hall"),
       {step("a", false), step("b", false), step("c", false), step("d", false)}, {}, "Not started", "", "Paint the hall",
       "0/4", ""},
      {"never finished on a past day", JobProgress::inProgress, true, false, true, std::nullopt, {}, {}, "In progress",
       QString::fromUtf8("Started 09:00 UTC \u00b7 never finished"), "", "", ""},
  };
  for (const Case& c : cases) {
    MaintenanceJob j = job("x", c.progress);
    if (c.started) j.startedAt = at(0);
    if (c.progress == JobProgress::finished) j.finishedAt = at(90);
    j.adminNote = c.note;
    j.steps = c.steps;
    j.photos = c.photos;
    BoardJobRow row({.job = j, .zone = "UTC", .isPast = c.isPast}, {});
    EXPECT_EQ(row.statusText(), c.status) << c.name;
    EXPECT_EQ(row.timesText(), c.times) << c.name;
    EXPECT_EQ(row.workText(), c.work) << c.name;
    auto* steps = row.findChild<QWidget*>("board-job-steps-job-x");
    auto* proof = row.findChild<QWidget*>("board-job-proof-job-x");
    EXPECT_EQ(steps ? steps->accessibleName() : QString(), c.stepsChip) << c.name;
    EXPECT_EQ(proof ? proof->accessibleName() : QString(), c.proofChip) << c.name;
  }
  // Paused today: the paused-at clock and the time worked so far.
  MaintenanceJob paused = job("p", JobProgress::inProgress);
  paused.startedAt = pobi::Instant::now().addSecs(-40 * 60);
  paused.pausedAt = pobi::Instant::now().addSecs(-10 * 60);
  BoardJobRow row({.job = paused, .zone = "UTC"}, {});
  EXPECT_EQ(row.statusText(), "Paused");
  EXPECT_TRUE(row.timesText().contains(QString::fromUtf8(" \u2192 paused \u00b7 "))) << row.timesText().toStdString();
  // A job that needs a human says so once it is finished.
  MaintenanceJob open = job("o", JobProgress::finished);
  open.steps = {step("s", false)};
  BoardJobRow flagged({.job = open, .zone = "UTC"}, {});
  EXPECT_TRUE(flagged.findChild<QWidget*>("board-attention-job-o"));
}

// The pauses of a flat show as lines under its row; its times line opens them once a whole minute
// has been paused, or while a pause runs.
TEST(LiveBoardRow, PausesShowAsLinesAndOpenFromAMinuteOn) {
  BoardFlatRow::Actions actions;
  WorkPause ended;
  ended.id = "wp1";
  ended.pausedAt = pobi::Instant::now().addSecs(-30 * 60);
  ended.resumedAt = pobi::Instant::now().addSecs(-29 * 60);
  ended.seconds = 60;
  struct Case {
    const char* name;
    int pausedSeconds;
    bool pausedNow;
    bool opens;
  } cases[] = {{"59 seconds, resumed", 59, false, false}, {"60 seconds, resumed", 60, false, true}, {"paused now", 0, true, true}};
  for (const Case& c : cases) {
    AssignmentFlat f = place("p", Progress::inProgress);
    f.startedAt = pobi::Instant::now().addSecs(-45 * 60);
    f.pausedSeconds = c.pausedSeconds;
    if (c.pausedNow) f.pausedAt = pobi::Instant::now().addSecs(-60);
    BoardFlatRow row({.flat = f, .zone = "UTC", .pauses = {ended}}, &actions);
    EXPECT_EQ(row.hasPauses(), c.opens) << c.name;
    EXPECT_EQ(row.timesText().contains("paused"), c.opens) << c.name;
    EXPECT_TRUE(row.findChild<PauseLines*>("board-pause-lines-af-p")) << c.name;
  }
  BoardFlatRow none({.flat = place("q", Progress::inProgress), .zone = "UTC"}, &actions);
  EXPECT_FALSE(none.findChild<PauseLines*>());
  // A new pause builds the row again.
  EXPECT_TRUE(none.setInput({.flat = place("q", Progress::inProgress), .zone = "UTC", .pauses = {ended}}));
}

// The board over a day given straight to its providers: two rounds, one under way, one finished.
struct BoardOverDay : ::testing::Test {
  QDate day{2026, 3, 10};
  QList<DailyAssignment> rounds;
  QList<Flat> flats{flat("a"), flat("b"), flat("c")};
  ProfilesById people;
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  std::unique_ptr<pobi::ProviderContainer> c;
  std::shared_ptr<boardtest::BoardDay> data;  // read on every read of the rounds

  void SetUp() override {
    DailyAssignment hana, omar;
    hana.id = "r1", hana.housekeeperId = "hana";
    hana.flats = {place("a", Progress::notStarted), place("b", Progress::inProgress)};
    hana.flats[1].startedAt = pobi::Instant::now();
    omar.id = "r2", omar.housekeeperId = "omar";
    omar.flats = {place("c", Progress::finished)};
    for (AssignmentFlat& f : hana.flats) f.flat = flat(*f.flatId);
    omar.flats[0].flat = flat("c");
    rounds = {omar, hana};
    people.insert(Profile::fromJson(QJsonObject{{"id", "hana"}, {"org_id", "o"}, {"role", "worker"}, {"full_name", "Hana Berg"}}));
    people.insert(Profile::fromJson(QJsonObject{{"id", "omar"}, {"org_id", "o"}, {"role", "worker"}, {"full_name", "Omar Haddad"}}));
    const Profile me = Profile::fromJson(QJsonObject{{"id", "mila"}, {"org_id", "o"}, {"role", "manager"}, {"full_name", "Mila"}});
    data = std::make_shared<boardtest::BoardDay>(boardtest::BoardDay{day, rounds, flats, people});
    c = std::make_unique<pobi::ProviderContainer>(
        pobi::ProviderContainer::Options{.overrides = boardtest::boardDayOverrides(data, &prefs, me)});
  }
  void settle() {
    for (int i = 0; i < 10; ++i) {
      c->flush();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

TEST_F(BoardOverDay, RoundsGoByUrgencyAndASearchKeepsWholeRoundsOrMatchingFlats) {
  AdminLiveBoardScreen board(*c);
  settle();
  // Hana's round is under way, Omar's finished: hers comes first though it came second.
  EXPECT_EQ(board.cardOrder(), (QStringList{"hana", "omar"}));
  ASSERT_TRUE(board.flatRow("af-a"));
  struct Case {
    const char* query;
    QStringList cards;
    QStringList rowsShown;
    bool nothing;
  } cases[] = {
      {"  OMAR ", {"omar"}, {"af-c"}, false},           // a person's name keeps the whole round
      {"flat b", {"hana"}, {"af-b"}, false},            // a place keeps only its flat
      {"nowhere", {}, {}, true},                        // nothing matches
      {"", {"hana", "omar"}, {"af-a", "af-b", "af-c"}, false},
  };
  for (const Case& k : cases) {
    board.setQuery(QString::fromUtf8(k.query));
    settle();
    EXPECT_EQ(board.cardOrder(), k.cards) << k.query;
    for (const QString& id : k.rowsShown) EXPECT_TRUE(board.flatRow(id)) << k.query << " " << id.toStdString();
    const auto* nothing = board.findChild<QWidget*>("board-nothing");
    EXPECT_EQ(nothing != nullptr && !nothing->isHidden(), k.nothing) << k.query;
  }
  board.setQuery("flat");
  settle();
  auto* footer = board.findChild<StyledText*>("board-search-footer");
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->text(), QString::fromUtf8("Showing matches for \u201cflat\u201d \u00b7 3 flats on today's board"));
}

// A live change feeds only the cards whose round changed, and keeps the counts of both cards right
// when a flat finishes, moves to another round or is taken off the day.
TEST_F(BoardOverDay, ALiveChangeRebuildsOnlyTheRowsItTouched) {
  DailyAssignment hana = rounds[1], omar = rounds[0];
  hana.flats.append(place("e", Progress::notStarted));
  omar.flats.append(place("d", Progress::notStarted));
  data->rounds = {hana, omar};
  AdminLiveBoardScreen board(*c);
  settle();
  const auto done = [&](const QString& pid) {
    const auto* text = board.findChild<StyledText*>("board-done-" + pid);
    return text ? text->text() : QString();
  };
  const auto flatIn = [&](const QString& pid, const QString& id) {
    const QWidget* card = board.findChild<QWidget*>("board-card-" + pid);
    return card && board.flatRow(id) && card->isAncestorOf(board.flatRow(id));
  };
  const auto take = [](DailyAssignment& r, const QString& id) {
    for (int i = 0; i < r.flats.size(); ++i)
      if (r.flats[i].id == id) return r.flats.takeAt(i);
    return AssignmentFlat{};
  };
  struct Case {
    const char* name;
    std::function<void(QList<DailyAssignment>&)> change;
    QString hana, omar;
    QStringList untouched;  // rows not built again (running rows move with the minute, so none here)
    QStringList inHana, inOmar, gone;
  } cases[] = {
      {"the same rounds read afresh",
       [](QList<DailyAssignment>& all) {
         for (DailyAssignment& r : all) r.flats = QList<AssignmentFlat>(r.flats.cbegin(), r.flats.cend());
       },
       "0/3", "1/2", {"af-a", "af-e", "af-c", "af-d"}, {"af-a", "af-b", "af-e"}, {"af-c", "af-d"}, {}},
      {"a flat finishes",
       [](QList<DailyAssignment>& all) {
         all[0].flats[1].progress = Progress::finished;
         all[0].flats[1].finishedAt = pobi::Instant::now();
       },
       "1/3", "1/2", {"af-a", "af-e", "af-c", "af-d"}, {"af-a", "af-b", "af-e"}, {"af-c", "af-d"}, {}},
      {"a flat moves to the other round",
       [&](QList<DailyAssignment>& all) { all[1].flats.append(take(all[0], "af-a")); },
       "1/2", "1/3", {"af-e", "af-c", "af-d"}, {"af-b", "af-e"}, {"af-a", "af-c", "af-d"}, {}},
      {"a flat is taken off the day",
       [&](QList<DailyAssignment>& all) { take(all[1], "af-d"); },
       "1/2", "1/2", {"af-e", "af-c", "af-a"}, {"af-b", "af-e"}, {"af-a", "af-c"}, {"af-d"}},
  };
  for (const Case& k : cases) {
    QHash<QString, int> builds;
    for (const QString& id : k.untouched)
      if (const BoardFlatRow* row = board.flatRow(id)) builds.insert(id, row->builds());
    k.change(data->rounds);
    c->invalidate(dayAssignmentsProvider(day));
    settle();
    EXPECT_EQ(done("hana"), k.hana) << k.name;
    EXPECT_EQ(done("omar"), k.omar) << k.name;
    for (const QString& id : k.untouched) {
      ASSERT_TRUE(board.flatRow(id)) << k.name << " " << id.toStdString();
      EXPECT_EQ(board.flatRow(id)->builds(), builds.value(id)) << k.name << " " << id.toStdString();
    }
    for (const QString& id : k.inHana) EXPECT_TRUE(flatIn("hana", id)) << k.name << " " << id.toStdString();
    for (const QString& id : k.inOmar) EXPECT_TRUE(flatIn("omar", id)) << k.name << " " << id.toStdString();
    for (const QString& id : k.gone) EXPECT_FALSE(board.flatRow(id)) << k.name << " " << id.toStdString();
  }
}

// A board that followed a run of live changes shows what a board opened afresh on the same day
// shows: the same texts and rows in the same places, the summary's counts included, also searched.
TEST_F(BoardOverDay, ABoardKeptLiveShowsWhatAFreshBoardShows) {
  people.insert(Profile::fromJson(QJsonObject{{"id", "ivo"}, {"org_id", "o"}, {"role", "worker"}, {"full_name", "Ivo Marsh"}}));
  data->people = people;
  data->flats << flat("d") << flat("e");
  data->statuses = {{"a", DayStatus::turnover}, {"e", DayStatus::empty}};
  const auto placeOn = [](const QString& id, Progress progress) {
    AssignmentFlat p = place(id, progress);
    p.flat = flat(id);
    return p;
  };
  const auto shown = [](AdminLiveBoardScreen& board) {
    QStringList out;
    const auto at = [&board](const QWidget* w) {
      const QPoint p = w->mapTo(&board, QPoint(0, 0));
      return QStringLiteral("%1,%2 %3x%4 ").arg(p.y(), 6).arg(p.x(), 5).arg(w->width()).arg(w->height());
    };
    for (const StyledText* t : board.findChildren<StyledText*>())
      if (t->isVisibleTo(&board)) out << at(t) + t->text();
    for (const BoardFlatRow* row : board.findChildren<BoardFlatRow*>())
      if (row->isVisibleTo(&board))
        out << at(row) + row->objectName() + QLatin1Char(' ') + row->statusText() + QLatin1Char(' ') + row->timesText();
    out.sort();
    return out;
  };
  const auto settleShown = [&](AdminLiveBoardScreen& board) {
    for (int i = 0; i < 50 && (board.cardsWaiting() > 0 || i < 3); ++i) settle();
  };
  AdminLiveBoardScreen live(*c);
  live.resize(700, 4000);
  live.show();
  settleShown(live);
  const auto take = [](DailyAssignment& r, const QString& id) {
    for (int i = 0; i < r.flats.size(); ++i)
      if (r.flats[i].id == id) return r.flats.takeAt(i);
    return AssignmentFlat{};
  };
  using BoardDay = boardtest::BoardDay;
  const std::vector<std::pair<const char*, std::function<void(BoardDay&)>>> cases{
      {"a flat starts", [&](BoardDay& d) { d.rounds[1].flats[0].progress = Progress::inProgress, d.rounds[1].flats[0].startedAt = pobi::Instant::now(); }},
      {"a flat finishes", [&](BoardDay& d) { d.rounds[1].flats[1].progress = Progress::finished, d.rounds[1].flats[1].finishedAt = pobi::Instant::now(); }},
      {"a flat is checked", [&](BoardDay& d) { d.rounds[0].flats[0].check = FlatCheck{.verdict = CheckVerdict::remarks, .note = "Dust"}; }},
      {"a flat is added to a round", [&](BoardDay& d) { d.rounds[0].flats << placeOn("d", Progress::notStarted); }},
      {"a flat on the empty list gets a round", [&](BoardDay& d) { d.rounds[1].flats << placeOn("e", Progress::notStarted); }},
      {"a flat moves to the other round", [&](BoardDay& d) { d.rounds[0].flats << take(d.rounds[1], "af-a"); }},
      {"a flat is taken off the day", [&](BoardDay& d) { take(d.rounds[0], "af-d"); }},
      {"a round goes to someone else", [&](BoardDay& d) { d.rounds[0].housekeeperId = "ivo"; }},
      {"a job on a cleaned flat", [&](BoardDay& d) { d.jobs << job("a", JobProgress::notStarted); }},
      {"a round is added", [&](BoardDay& d) { d.rounds << DailyAssignment{.id = "r3", .housekeeperId = "omar", .flats = {placeOn("d", Progress::notStarted)}}; }},
      {"a round is taken away", [&](BoardDay& d) { d.rounds.removeAt(1); }},
      {"a status changes", [&](BoardDay& d) { d.statuses.insert("c", DayStatus::checkin); }},
  };
  for (const auto& [name, change] : cases) {
    change(*data);
    c->invalidate(dayAssignmentsProvider(day));
    c->invalidate(maintenanceDayProvider(day));
    c->invalidate(flatDayStatusesProvider(day));
    settleShown(live);
    AdminLiveBoardScreen fresh(*c);
    fresh.resize(700, 4000);
    fresh.show();
    settleShown(fresh);
    EXPECT_EQ(shown(live), shown(fresh)) << name;
    for (const char* query : {"ivo", "flat d", ""}) {
      live.setQuery(query), fresh.setQuery(query);
      settleShown(live), settleShown(fresh);
      EXPECT_EQ(shown(live), shown(fresh)) << name << ", searched for " << query;
    }
  }
}

// A long day shows the cards in view at once and builds the others after; a card changed before
// it was built shows its latest round.
TEST_F(BoardOverDay, CardsOutOfViewAreBuiltLaterWithTheirLatestRound) {
  data->rounds.clear();
  for (int r = 0; r < 40; ++r) {
    DailyAssignment round;
    round.id = QStringLiteral("r%1").arg(r);
    round.housekeeperId = QStringLiteral("p%1").arg(r);
    for (int i = 0; i < 20; ++i) round.flats.append(place(QStringLiteral("%1-%2").arg(r).arg(i), Progress::notStarted));
    data->rounds.append(round);
  }
  AdminLiveBoardScreen board(*c);
  for (int i = 0; i < 20 && board.cardOrder().isEmpty(); ++i) {
    c->flush();
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(board.cardOrder().size(), 40);
  EXPECT_GT(board.cardsWaiting(), 0);
  EXPECT_TRUE(board.personCard("p0"));
  EXPECT_FALSE(board.personCard("p39"));

  data->rounds[39].flats[0].progress = Progress::finished;
  data->rounds[39].flats[0].finishedAt = pobi::Instant::now();
  c->invalidate(dayAssignmentsProvider(day));
  for (int i = 0; i < 2000 && board.cardsWaiting() > 0; ++i) settle();
  EXPECT_EQ(board.cardsWaiting(), 0);
  const auto* done = board.findChild<StyledText*>("board-done-p39");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->text(), "1/20");
  EXPECT_EQ(board.flatRow("af-39-0")->input().flat.progress, Progress::finished);
}

// The maintenance section: one card per handyman in the order of urgency, jobs without a handyman
// left off, a handyman whose jobs are all finished folded to one line whatever the jobs' flags, and
// the summary counting the jobs.
TEST_F(BoardOverDay, HandymenShowTheirJobsAndTheSummaryCountsThem) {
  people.insert(Profile::fromJson(QJsonObject{{"id", "ivo"}, {"org_id", "o"}, {"role", "worker"}, {"full_name", "Ivo Marsh"}}));
  people.insert(Profile::fromJson(QJsonObject{{"id", "jon"}, {"org_id", "o"}, {"role", "worker"}, {"full_name", "Jon Reyes"}}));
  MaintenanceJob ivoDone = job("a", JobProgress::finished, QStringLiteral("ivo"));
  ivoDone.steps = {step("s", false)};  // finished with a step open: needs a human
  MaintenanceJob jonWaiting = job("b", JobProgress::notStarted, QStringLiteral("jon"));
  MaintenanceJob jonRunning = job("c", JobProgress::inProgress, QStringLiteral("jon"));
  jonRunning.startedAt = pobi::Instant::now();
  data->people = people;
  data->jobs = {ivoDone, jonWaiting, jonRunning, job("d", JobProgress::notStarted, std::nullopt)};
  data->statuses = {{"a", DayStatus::turnover}};
  AdminLiveBoardScreen board(*c);
  settle();
  // Jon has a job under way, Ivo only finished ones; the job without a handyman is not shown.
  EXPECT_EQ(board.handymanOrder(), (QStringList{"jon", "ivo"}));
  EXPECT_FALSE(board.jobRow("job-d"));
  ASSERT_TRUE(board.jobRow("job-b") && board.jobRow("job-c"));
  // Inside a card the running job comes first.
  QWidget* jon = board.handymanCard("jon");
  ASSERT_TRUE(jon);
  const auto place = [&](const char* id) {
    QWidget* row = board.jobRow(id);
    return row->parentWidget()->layout()->indexOf(row);
  };
  EXPECT_LT(place("job-c"), place("job-b"));
  EXPECT_EQ(jon->findChild<StyledText*>("board-done-jon")->text(), "0/2");
  auto* ivoLine = board.handymanCard("ivo")->findChild<QWidget*>("board-collapsed-ivo");
  ASSERT_TRUE(ivoLine && ivoLine->isVisibleTo(board.handymanCard("ivo")));
  EXPECT_TRUE(board.handymanCard("ivo")->accessibleName().contains("The job Finished"));
  // The maintenance heading counts the jobs shown; the summary counts the flats that need a job.
  const auto texts = [&](const char* key) {
    QStringList out;
    if (auto* box = board.findChild<QWidget*>(key))
      for (auto* t : box->findChildren<StyledText*>()) out << t->text();
    return out;
  };
  EXPECT_EQ(texts("board-maintenance-heading"), (QStringList{"MAINTENANCE", "3 jobs"}));
  EXPECT_EQ(texts("board-stat-maintenance").value(0), "3");
  EXPECT_EQ(texts("board-stat-both").value(0), "3");  // flats a, b and c have a round and a job
  // A search for a handyman keeps his jobs only, and opens his card.
  board.setQuery("ivo");
  settle();
  EXPECT_EQ(board.handymanOrder(), QStringList{"ivo"});
  EXPECT_TRUE(board.cardOrder().isEmpty());
  EXPECT_FALSE(board.handymanCard("ivo")->findChild<QWidget*>("board-collapsed-ivo")->isVisibleTo(board.handymanCard("ivo")));
  EXPECT_EQ(texts("board-maintenance-heading"), (QStringList{QString::fromUtf8("MAINTENANCE \u00b7 1 PERSON"), "1 job"}));
  // A live change of a job reaches its row.
  board.setQuery("");
  data->jobs[1].progress = JobProgress::inProgress;
  data->jobs[1].startedAt = pobi::Instant::now();
  c->invalidate(maintenanceDayProvider(day));
  settle();
  EXPECT_EQ(board.jobRow("job-b")->statusText(), "In progress");
}

// Opened in their sheets, the board's own sheets stand their headers where every sheet's header
// stands: the sheet gives the inset, the content adds none of its own.
TEST_F(BoardOverDay, ItsSheetsKeepTheSheetsOwnInset) {
  const auto titleLeft = [](QWidget* content) {
    pobitest::SheetStage stage(content);
    stage.resize(390, 844);
    stage.show();
    stage.open();
    pobitest::settleView();
    auto* header = content->findChild<GlassSheetHeader*>();
    if (!header && qobject_cast<GlassSheetHeader*>(content)) header = static_cast<GlassSheetHeader*>(content);
    return header ? header->mapTo(&stage, QPoint()).x() : -1;
  };
  auto* plain = new QWidget;
  auto* col = new QVBoxLayout(plain);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(new GlassSheetHeader({.title = QStringLiteral("Title"), .onClose = [] {}}));
  const int reference = titleLeft(plain);
  ASSERT_GT(reference, 0);
  EXPECT_EQ(titleLeft(new ReopenFlatSheet(place("f", Progress::finished), QStringLiteral("Hana"))), reference) << "reopen";
  EXPECT_EQ(titleLeft(new WholeDaySheet(*c, {}, day)), reference) << "whole day";
  EXPECT_EQ(titleLeft(new PlanDaySheet(day)), reference) << "plan the day";
}

// Stepping from a day with rows to one whose rounds still load: the whole-day sheet is not offered
// with the flats of the day shown before. The first day's statuses never come, so no board of it is
// kept to stand in for the next.
TEST_F(BoardOverDay, ADayStillLoadingOffersNoWholeDaySheetOfTheDayBefore) {
  QTimer gate;
  gate.setSingleShot(true);
  const Profile me = Profile::fromJson(QJsonObject{{"id", "mila"}, {"org_id", "o"}, {"role", "manager"}, {"full_name", "Mila"}});
  std::vector<pobi::Override> overrides{
      flatDayStatusesProvider.overrideWith([&gate](pobi::Ref&, const QDate&) -> QCoro::Task<QHash<QString, DayStatus>> {
        co_await qCoro(&gate, &QTimer::timeout);
        co_return QHash<QString, DayStatus>{};
      }),
      dayAssignmentsProvider.overrideWith([&gate, d = data](pobi::Ref&, const QDate& when) -> QCoro::Task<QList<DailyAssignment>> {
        if (when == d->day) co_return d->rounds;
        co_await qCoro(&gate, &QTimer::timeout);
        co_return QList<DailyAssignment>{};
      })};
  for (pobi::Override& o : boardtest::boardDayOverrides(data, &prefs, me)) overrides.push_back(std::move(o));
  c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{.overrides = std::move(overrides)});
  {
    sheettest::Window w;
    ProvidersOf::setScope(&w.window, c.get());
    auto* board = new AdminLiveBoardScreen(*c);
    (new QVBoxLayout(w.base))->addWidget(board);
    settle();
    ASSERT_FALSE(board->cardOrder().isEmpty());
    const auto opens = [&] {
      const auto done = sheettest::watchVoid(board->openWholeDay());
      sheettest::finishMotion(w.nav);
      const bool shown = w.window.findChild<QWidget*>("whole-day-sheet") != nullptr;
      if (shown) {
        sheettest::tap(w.window.findChild<QWidget*>("whole-day-close"));
        sheettest::finishMotion(w.nav);
      }
      EXPECT_TRUE(pobitest::waitUntil([&] { return *done; }, 3000));
      settle();
      return shown;
    };
    EXPECT_TRUE(opens()) << "the day shown has its rows";
    board->shiftDay(1);
    settle();
    EXPECT_FALSE(board->staleShown());
    EXPECT_FALSE(opens()) << "the next day's rounds are still on their way";
    gate.start(0);
    settle();
    ProvidersOf::setScope(&w.window, nullptr);
  }
}

// The day builder over the same day: the flats with a movement that needs a clean and nobody on
// them wait on the ready card, in the flats' order, narrowed by the search and folded with the card.
using DayBuilderOverDay = BoardOverDay;

TEST_F(DayBuilderOverDay, TheReadyCardOffersTheFlatsWithAMovementAndNobodyToCleanThem) {
  data->flats = {flat("a"), flat("b"), flat("c"), flat("d"), flat("e"), flat("f")};
  // a is in Hana's round already; e's guests stay, so it needs no clean.
  data->statuses = {{"a", DayStatus::checkout}, {"d", DayStatus::turnover}, {"e", DayStatus::staying}, {"f", DayStatus::service}};
  AdminDayBuilderScreen builder(*c, day);
  builder.resize(390, 844);
  settle();
  const auto shown = [&] {
    QStringList ids;
    for (const ReadyFlat& r : builder.readyShown()) ids << r.flat.id() + ":" + dayStatusName(r.status);
    return ids;
  };
  EXPECT_EQ(shown(), (QStringList{"d:turnover", "f:service"}));
  ASSERT_TRUE(builder.findChild<QWidget*>("day-ready-card"));
  EXPECT_EQ(builder.findChild<StyledText*>("day-ready-count")->text(), "2 flats");
  for (const char* key : {"ready-flat-d", "ready-status-d", "ready-assign-d", "ready-remove-d", "ready-flat-f",
                          "day-ready-assign-all"})
    EXPECT_TRUE(builder.findChild<QWidget*>(key)) << key;
  EXPECT_FALSE(builder.findChild<QWidget*>("ready-flat-e"));
  struct Case {
    const char* query;
    QStringList ready;
    bool card, noMatch;
  } cases[] = {
      {"flat f", {"f:service"}, true, false},      // the rounds go, the matching ready flat stays
      {"hana", {}, false, false},                  // a round matches, no ready flat: no card at all
      {"nowhere", {}, false, true},                // nothing matches anywhere
      {"", {"d:turnover", "f:service"}, true, false},
  };
  for (const Case& k : cases) {
    builder.setQuery(k.query);
    settle();
    EXPECT_EQ(shown(), k.ready) << k.query;
    EXPECT_EQ(builder.findChild<QWidget*>("day-ready-card") != nullptr, k.card) << k.query;
    EXPECT_EQ(builder.findChild<QWidget*>("day-search-no-match") != nullptr, k.noMatch) << k.query;
  }
  // Folded, the card keeps its head and count and drops its rows.
  c->notifier(cardFoldsProvider(QStringLiteral("cleaning-day"))).toggle(QStringLiteral("ready-to-assign"));
  settle();
  ASSERT_TRUE(builder.findChild<QWidget*>("day-ready-card"));
  EXPECT_FALSE(builder.findChild<QWidget*>("ready-flat-d"));
  EXPECT_FALSE(builder.findChild<QWidget*>("day-ready-assign-all"));
  // While a write runs every control of the card but its fold waits.
  c->notifier(cardFoldsProvider(QStringLiteral("cleaning-day"))).toggle(QStringLiteral("ready-to-assign"));
  settle();
  QTimer gate;
  gate.setSingleShot(true);
  auto writing = builder.run([&gate]() -> QCoro::Task<void> { co_await qCoro(&gate, &QTimer::timeout); }, "failed");
  settle();
  ASSERT_TRUE(builder.busy());
  for (const char* key : {"ready-status-d", "ready-remove-d"}) EXPECT_FALSE(builder.findChild<QWidget*>(key)->isEnabled()) << key;
  for (const char* key : {"ready-assign-d", "day-ready-assign-all"})
    EXPECT_FALSE(builder.findChild<InkPillButton*>(key)->enabledButton()) << key;
  EXPECT_TRUE(builder.findChild<QWidget*>("fold-cleaning-day-ready")->isEnabled());
  gate.start(0);
  for (int i = 0; i < 20 && builder.busy(); ++i) settle();
  EXPECT_FALSE(builder.busy());
  EXPECT_TRUE(builder.findChild<InkPillButton*>("ready-assign-d")->enabledButton());
  // A day where every flat with a movement has its housekeeper shows no card.
  data->statuses = {{"a", DayStatus::checkout}, {"c", DayStatus::turnover}};
  c->invalidate(flatDayStatusesProvider(day));
  settle();
  EXPECT_FALSE(builder.findChild<QWidget*>("day-ready-card"));
}

// On a desktop-size window the board and the day builder stand under their own title bars, the
// board's day in it; on a phone the day stays on top of the board's column.
TEST_F(BoardOverDay, ADesktopWindowPutsTheDayInTheTitleBar) {
  // One board and one builder, the window crossing the desktop width both ways.
  AdminLiveBoardScreen board(*c);
  AdminDayBuilderScreen builder(*c, day);
  board.show();
  builder.show();
  for (const QSize size : {QSize(1280, 800), QSize(390, 844), QSize(1280, 800)}) {
    const bool desktop = size.width() >= 1024;
    board.resize(size);
    settle();
    auto* pill = board.findChild<ClockDatePill*>();
    ASSERT_TRUE(pill);
    EXPECT_EQ(board.appBar() != nullptr, desktop) << size.width();
    EXPECT_EQ(board.appBar() && board.appBar()->isAncestorOf(pill), desktop) << size.width();
    EXPECT_EQ(board.findChild<QWidget*>("board-top-row")->isVisible(), !desktop) << size.width();
    // The refresh stands in the board's own bar on a desktop; on a phone the page's bar carries it.
    auto* refresh = board.findChild<BoardRefreshButton*>();
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->isVisible(), desktop) << size.width();
    EXPECT_EQ(board.appBar() && board.appBar()->isAncestorOf(refresh), desktop) << size.width();
    builder.resize(size);
    settle();
    EXPECT_EQ(builder.appBar() != nullptr, desktop) << size.width();
    if (builder.appBar()) {
      EXPECT_TRUE(builder.appBar()->findChild<QWidget*>("day-duplicate"));
    }
  }
}

// On a phone the board is the page a tab or a link pushes: the refresh stands among the actions of
// that page's title bar, above the day, and reads the day shown again until its rounds are back.
TEST_F(BoardOverDay, OnAPhoneTheRefreshStandsInThePagesTitleBarAndReadsTheDayAgain) {
  auto* board = new AdminLiveBoardScreen(*c);
  std::unique_ptr<QWidget> frame(pobitest::destinationFrame(*c, {390, 844}, QStringLiteral("Board"), board));
  frame->resize(390, 844);
  frame->show();
  settle();
  ASSERT_TRUE(board->personCard("omar"));
  QList<BoardRefreshButton*> shown;
  for (BoardRefreshButton* b : frame->findChildren<BoardRefreshButton*>())
    if (b->isVisible()) shown << b;
  ASSERT_EQ(shown.size(), 1);
  BoardRefreshButton* refresh = shown.first();
  EXPECT_FALSE(board->isAncestorOf(refresh));
  const auto* bar = frame->findChild<PobiGlassAppBar*>();
  ASSERT_TRUE(bar && bar->isAncestorOf(refresh));
  EXPECT_TRUE(refresh->findChild<QWidget*>("board-refresh"));
  EXPECT_EQ(refresh->toolTip(), "Refresh");

  // Omar's round goes on the server; the refresh turns until the board has it.
  data->rounds.removeFirst();
  refresh->tap();
  ASSERT_TRUE(pobitest::waitUntil([&] {
    settle();
    return !refresh->busy();
  }, 3000));
  EXPECT_FALSE(board->personCard("omar"));
  EXPECT_TRUE(board->personCard("hana"));
}

}  // namespace live_board_test
