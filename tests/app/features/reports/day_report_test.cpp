// The day report from fixed rounds, shifts and tasks: each section's members and order, the
// thresholds of over time and quick, lateness without grace, who has not seen their day, and linen.
#include "app/features/reports/logic/day_report.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Every time in these tests is counted from this instant: at(-60) is 08:00 and at(90) is 10:30 on
// 7 March. The parse result is dereferenced unchecked, so the literal must stay a valid ISO time.
const pobi::Instant kNine = *pobi::Instant::parse(QStringLiteral("2026-03-07T09:00:00Z"));
// Minutes and seconds are added together, so a negative minute with a positive second moves
// forward again: at(-60, 30) is -3600 + 30 seconds, that is 08:00:30.
pobi::Instant at(qint64 minutesFromNine, qint64 seconds = 0) { return kNine.addSecs(minutesFromNine * 60 + seconds); }

// Builds the flat through fromJson. The id doubles as the name, so a failed comparison shows which
// flat it was.
Flat flatOf(const char* id, std::optional<const char*> type = std::nullopt, bool ownLinen = false) {
  QJsonObject row{{"id", id}, {"org_id", "o1"}, {"name", id}, {"linen_overridden", ownLinen}};
  // Without a type the key is left out of the row altogether. Such a flat has no entry to find in
  // the usual minutes or the linen rules.
  if (type) row.insert("type_option_id", *type);
  return Flat::fromJson(row);
}

// A finished, clean, photographed flat of a 60-minute type, 40 minutes' work ending at 09:40.
AssignmentFlat done(const char* id) {
  AssignmentFlat f;
  f.id = QString::fromLatin1(id);
  // The type has to match the key in Day::usual, which is what gives this flat its 60 minutes. 40
  // of 60 is neither over time nor quick, so a test changes just the one thing it is about.
  f.flat = flatOf(id, "studio");
  f.progress = Progress::finished;
  f.startedAt = at(0);
  f.finishedAt = at(40);
  f.checklistTotal = 10;
  f.checklistTicked = 10;
  f.proofCount = 1;
  f.occupancy = Occupancy::staying;
  return f;
}

// Takes the flat by value, changes that copy and returns it, so a variant can be written as one
// expression inside a table and the source flat stays as it was.
AssignmentFlat with(AssignmentFlat f, const std::function<void(AssignmentFlat&)>& change) {
  change(f);
  return f;
}

// The round's id comes from the housekeeper, so two rounds for the same person on one day would
// share an id.
DailyAssignment round(const char* housekeeper, QList<AssignmentFlat> flats) {
  DailyAssignment d;
  d.id = QStringLiteral("round-") + QString::fromLatin1(housekeeper);
  d.housekeeperId = QString::fromLatin1(housekeeper);
  d.flats = std::move(flats);
  return d;
}

// The id joins the worker and the clock-in in microseconds, which keeps two shifts of one person
// apart, such as ann's at 08:50 and 07:59.
Shift shift(const char* worker, pobi::Instant in, bool active = true, bool paused = false) {
  QJsonObject row{{"id", QStringLiteral("s-") + worker + QString::number(in.epochMicros())},
                  {"org_id", "o1"},
                  {"worker_id", worker},
                  {"clock_in_at", in.toDateTime().toString(Qt::ISODateWithMs)},
                  {"status", active ? "active" : "completed"},
                  {"source", "app"},
                  {"created_at", in.toDateTime().toString(Qt::ISODateWithMs)}};
  // A completed shift ends one hour after its clock-in. With clock-ins no later than 09:30, that
  // end falls no later than the default now of 10:30.
  if (!active) row.insert("clock_out_at", in.addSecs(3600).toDateTime().toString(Qt::ISODateWithMs));
  if (paused) row.insert("paused_at", in.addSecs(600).toDateTime().toString(Qt::ISODateWithMs));
  return Shift::fromJson(row);
}

// No worker makes an open shift, and published = false leaves publishedAt empty, which makes a
// draft. Every plan has the id "p", so tests tell plans apart by worker and start.
PlannedShift plan(std::optional<const char*> worker, pobi::Instant start, bool published = true) {
  PlannedShift p;
  p.id = QStringLiteral("p");
  if (worker) p.workerId = QString::fromLatin1(*worker);
  p.startsAt = start;
  p.endsAt = start.addSecs(8 * 3600);
  if (published) p.publishedAt = start.addSecs(-86400);
  return p;
}

MaintenanceJob job(const char* id, std::optional<const char*> handyman, JobProgress progress) {
  MaintenanceJob j;
  j.id = QString::fromLatin1(id);
  if (handyman) j.handymanId = QString::fromLatin1(*handyman);
  j.progress = progress;
  // The same calendar day as kNine, so the job belongs to the day being reported.
  j.workDate = QDate(2026, 3, 7);
  return j;
}

Task task(const char* id, TaskStatus status, std::optional<pobi::Instant> due) {
  Task t;
  t.id = QString::fromLatin1(id);
  t.status = status;
  t.dueAt = due;
  return t;
}

// The inputs of buildDayReport with quiet defaults: a test fills in the lists it is about and
// leaves the rest empty. report() builds afresh on each call, so a test may change a list and ask
// again.
struct Day {
  QList<DailyAssignment> rounds;
  QList<DayConfirmation> confirmations;
  QList<MaintenanceJob> jobs;
  QList<UnfinishedFlat> leftoverFlats;
  QList<UnfinishedJob> leftoverJobs;
  QHash<QString, QList<LinenLine>> ownLinen;
  QHash<LinenRuleKey, QList<LinenLine>> rules;
  // Only "studio" has a usual time here. A flat with no type, or of type "loft", has none, which
  // is a different case from a usual time of 0.
  UsualMinutes usual{{"studio", 60}};
  // 10:30. A person who has not come in is late up to this moment, and a task is overdue when it
  // was due before it.
  pobi::Instant now = at(90);
  QList<PlannedShift> planned;
  QList<Shift> worked;
  QList<Task> tasks;

  [[nodiscard]] DayReport report() const {
    // The lists are passed by position, in the order of the fields above.
    return buildDayReport(rounds, confirmations, jobs, leftoverFlats, leftoverJobs, ownLinen, rules, usual, now, planned,
                          worked, tasks, QStringLiteral("UTC"));
  }
};

// Keeps the list's order, so comparing with a QStringList checks members and order in one go.
QStringList ids(const QList<AssignmentFlat>& flats) {
  QStringList out;
  for (const AssignmentFlat& f : flats) out << f.id;
  return out;
}

TEST(DayReport, AnEmptyDayIsAllClearWithNothingListed) {
  const DayReport r = Day{}.report();
  EXPECT_TRUE(r.allClear());
  EXPECT_EQ(r.flats, ReportCounts{});
  EXPECT_TRUE(r.people.isEmpty() && r.ready.isEmpty() && r.notReady.isEmpty() && r.linenBySet.isEmpty());
}

// Ready and not ready split the finished from the unfinished or flagged flats, while attention is
// a separate list: a flat still being cleaned is not ready, yet needs no attention. A note counts
// by being present, even with empty text, and a checklist of 0 of 0 lines counts as complete.
TEST(DayReport, ReadyNotReadyAndFlaggedFlats) {
  struct Case {
    const char* what;
    AssignmentFlat flat;
    bool ready, attention;
  } cases[] = {
      {"all ticked, no issue, no note", done("a"), true, false},
      {"a note of empty text", with(done("a"), [](auto& f) { f.workerNote = QString(); }), false, true},
      {"no checklist at all", with(done("a"), [](auto& f) { f.checklistTotal = 0; f.checklistTicked = 0; }), true, false},
      {"an issue", with(done("a"), [](auto& f) { f.checklistIssues = 1; }), false, true},
      {"a line left open", with(done("a"), [](auto& f) { f.checklistTicked = 9; }), false, true},
      {"still being cleaned", with(done("a"), [](auto& f) { f.progress = Progress::inProgress; f.finishedAt.reset(); }),
       false, false},
  };
  // Each case is the sole flat of its own day, so a list size of 0 or 1 says whether that flat was
  // listed.
  for (const Case& c : cases) {
    Day d;
    d.rounds = {round("hannah", {c.flat})};
    const DayReport r = d.report();
    EXPECT_EQ(r.ready.size(), c.ready ? 1 : 0) << c.what;
    EXPECT_EQ(r.notReady.size(), c.ready ? 0 : 1) << c.what;
    EXPECT_EQ(r.attention.size(), c.attention ? 1 : 0) << c.what;
  }

  // Not ready: arrivals first, then turnovers, each by progress.
  Day d;
  // done() sets finishedAt, so it has to be cleared for a flat that is still open. startedAt stays
  // set even on the flats marked notStarted; the expected order follows progress.
  auto open = [](const char* id, Occupancy o, Progress p) {
    return with(done(id), [o, p](auto& f) { f.occupancy = o; f.progress = p; f.finishedAt.reset(); });
  };
  // Given in mixed order, the staying flat first, so the expected list cannot come from the input
  // order. Within arrivals and within turnovers, not started comes before in progress.
  d.rounds = {round("hannah", {open("stay-new", Occupancy::staying, Progress::notStarted),
                               open("turn-going", Occupancy::turnover, Progress::inProgress),
                               open("in-going", Occupancy::checkin, Progress::inProgress),
                               open("turn-new", Occupancy::turnover, Progress::notStarted),
                               open("in-new", Occupancy::checkin, Progress::notStarted)})};
  EXPECT_EQ(ids(d.report().notReady), QStringList({"in-new", "in-going", "turn-new", "turn-going", "stay-new"}));
}

// Over time is inclusive and judged on seconds: 3599 of 3600 is in time, 3600 is over. The quick
// cases fit a limit of the larger of ten minutes and a third of the usual time: 60 gives 20, while
// 20 gives 10 because its third is under 7. A flat that is over is not quick as well, as with 5
// minutes of 5.
TEST(DayReport, OverTimeAndQuickThresholds) {
  // Sets the finish from the flat's own start, so the time taken is exactly the seconds given, and
  // replaces the studio type with the one passed in, or with none.
  auto took = [](const char* id, qint64 seconds, std::optional<const char*> type) {
    return with(done(id), [=](AssignmentFlat& f) {
      f.flat = flatOf(id, type);
      f.finishedAt = f.startedAt->addSecs(seconds);
    });
  };
  struct Case {
    const char* what;
    AssignmentFlat flat;
    int usual;
    bool over, quick;
    int tookMinutes;
  } cases[] = {
      {"59:59 of 60 is in time", took("a", 3599, "studio"), 60, false, false, 59},
      {"exactly 60 is over", took("a", 3600, "studio"), 60, true, false, 60},
      {"no usual: 9 minutes is quick", took("a", 9 * 60, std::nullopt), 0, false, true, 9},
      {"no usual: 10 minutes is not", took("a", 10 * 60, std::nullopt), 0, false, false, 10},
      {"usual 60: 19 is quick", took("a", 19 * 60, "studio"), 60, false, true, 19},
      {"usual 60: 20 is not", took("a", 20 * 60, "studio"), 60, false, false, 20},
      {"usual 20: 9 is quick", took("a", 9 * 60, "studio"), 20, false, true, 9},
      {"usual 20: 10 is not", took("a", 10 * 60, "studio"), 20, false, false, 10},
      {"usual 5: 4 is quick", took("a", 4 * 60, "studio"), 5, false, true, 4},
      {"usual 5: 5 is over, not quick", took("a", 5 * 60, "studio"), 5, true, false, 5},
      {"usual 0: 30 seconds is over, not quick", took("a", 30, "studio"), 0, true, false, 0},
      {"started and finished at once", took("a", 0, "studio"), 60, false, true, 0},
  };
  for (const Case& c : cases) {
    Day d;
    // Replaces the default of 60. In the two "no usual" cases the flat has no type, so the 0
    // stored here is not applied to it; in the "usual 0" case it is, and 30 seconds is then over
    // time.
    d.usual = {{"studio", c.usual}};
    d.rounds = {round("hannah", {c.flat})};
    const DayReport r = d.report();
    EXPECT_EQ(r.overTime.size(), c.over ? 1 : 0) << c.what;
    EXPECT_EQ(r.quick.size(), c.quick ? 1 : 0) << c.what;
    // Minutes are whole and cut down, not rounded: 3599 seconds reads 59 and 30 seconds reads 0.
    if (c.over) EXPECT_EQ(r.overTime[0].tookMinutes, c.tookMinutes) << c.what;
    if (c.quick) EXPECT_EQ(r.quick[0].tookMinutes, c.tookMinutes) << c.what;
  }

  // Order: a start-and-finish-at-once flat first, then by minutes; a building is never quick.
  Day d;
  // The building took one minute and keeps its flat, so without buildingOptionId it would be
  // listed as quick between "at-once" and "fast".
  d.rounds = {round("hannah", {took("slow", 8 * 60, std::nullopt), took("fast", 2 * 60, std::nullopt),
                               took("at-once", 0, std::nullopt),
                               with(took("building", 60, std::nullopt), [](auto& f) { f.buildingOptionId = "b1"; })})};
  QStringList order;
  // The loop reads a data member of the temporary report directly, which keeps the whole report
  // alive until the loop ends. Going through a function that returns a reference would not.
  for (const QuickFlat& q : d.report().quick) order << q.flat.id;
  EXPECT_EQ(order, QStringList({"at-once", "fast", "slow"}));
  EXPECT_TRUE(d.report().quick.first().noStart);
}

// Lateness runs from a person's earliest published start to their earliest clock-in, or to now if
// there is none: from 09:00 to 10:30 is 90 minutes. Someone who clocked in without a published
// plan is unplanned instead of late.
TEST(DayReport, LatenessAgainstTheFirstPublishedStart) {
  struct Case {
    const char* what;
    QList<PlannedShift> planned;
    QList<Shift> worked;
    // Being late by 0 differs from not being late: thirty seconds past the start puts ann on the
    // list with 0 minutes, so zero cannot stand for "in time".
    std::optional<int> minutesLate;  // none: not late
    bool unplanned;
  } cases[] = {
      {"in on the dot", {plan("ann", at(-60))}, {shift("ann", at(-60))}, std::nullopt, false},
      {"thirty seconds after: late by 0", {plan("ann", at(-60))}, {shift("ann", at(-60, 30))}, 0, false},
      {"seventeen minutes after", {plan("ann", at(-60))}, {shift("ann", at(-43))}, 17, false},
      {"not in at all, now 10:30", {plan("ann", at(0))}, {}, 90, false},
      {"planned later than now", {plan("ann", at(120))}, {}, std::nullopt, false},
      {"a draft plans nobody", {plan("ann", at(-60), false)}, {shift("ann", at(-30))}, std::nullopt, true},
      {"an open shift plans nobody", {plan(std::nullopt, at(-60))}, {shift("ann", at(-30))}, std::nullopt, true},
      {"the earlier clock-in decides", {plan("ann", at(-60))}, {shift("ann", at(-10), false), shift("ann", at(-61), false)},
       std::nullopt, false},
      {"the earlier start decides", {plan("ann", at(-20)), plan("ann", at(-60))}, {shift("ann", at(-30))}, 30, false},
  };
  for (const Case& c : cases) {
    Day d;
    d.planned = c.planned;
    d.worked = c.worked;
    const DayReport r = d.report();
    // Stops the test on a wrong size, since the next check reads the first element.
    ASSERT_EQ(r.late.size(), c.minutesLate ? 1 : 0) << c.what;
    if (c.minutesLate) EXPECT_EQ(r.late[0].minutesLate, *c.minutesLate) << c.what;
    EXPECT_EQ(r.unplanned, c.unplanned ? QStringList{"ann"} : QStringList{}) << c.what;
  }
  Day d;
  // "away" has been missing for 120 minutes (08:30 to 10:30), "later" came in 40 minutes after the
  // start and "came" 10 minutes after, which gives the order expected below.
  d.planned = {plan("came", at(-60)), plan("away", at(-30)), plan("later", at(-60))};
  d.worked = {shift("came", at(-50)), shift("later", at(-20))};
  QStringList order;
  for (const LatePerson& p : d.report().late) order << p.personId;
  EXPECT_EQ(order, QStringList({"away", "later", "came"})) << "not in yet first, then the latest";
  // An empty firstIn is how the report marks a person who has not clocked in yet.
  EXPECT_FALSE(d.report().late.first().firstIn.has_value());
}

TEST(DayReport, UnseenPausedPeopleAndTasks) {
  Day d;
  const AssignmentFlat pausedFlat = with(done("p"), [](auto& f) {
    f.progress = Progress::inProgress;
    f.finishedAt.reset();
    f.pausedAt = at(30);
  });
  // The last round has no flats, and its housekeeper shows up neither as unseen nor in the
  // progress lines.
  d.rounds = {round("hannah", {done("a"), pausedFlat}), round("harry", {done("b")}), round("empty", {})};
  // j4 has no handyman: it counts in the job totals and the open jobs, but it gives nobody a
  // progress line.
  d.jobs = {job("j1", "hugo", JobProgress::finished), job("j2", "hugo", JobProgress::inProgress),
            job("j3", "harry", JobProgress::notStarted), job("j4", std::nullopt, JobProgress::notStarted)};
  // Harry has both a round and a job, and this one housekeeping confirmation is enough to keep him
  // off the unseen list.
  d.confirmations = {DayConfirmation{"c1", "harry", DayKind::housekeeping, {}}};
  // zed has no round at all, so his paused shift alone must put him on the break list.
  d.worked = {shift("hannah", at(-30), true, true), shift("zed", at(-30), true, true)};
  // Against a now of 10:30: 08:59 is overdue, 14:00 is later today and 09:00 on 8 March is
  // neither. A done task stays out though its time has passed, and so does one with no due time.
  d.tasks = {task("late", TaskStatus::open, at(-1)), task("today", TaskStatus::inProgress, at(300)),
             task("tomorrow", TaskStatus::open, at(24 * 60)), task("done", TaskStatus::done, at(-100)),
             task("undated", TaskStatus::open, std::nullopt)};
  const DayReport r = d.report();
  EXPECT_EQ(r.unseen, QStringList({"hannah", "hugo"})) << "harry saw his rounds; his job asks nothing more";
  EXPECT_EQ(r.pausedNow, QStringList({"hannah", "zed"})) << "hannah once, on a shift and on a flat";
  QStringList people;
  for (const PersonProgress& p : r.people) people << QStringLiteral("%1 %2/%3").arg(p.personId).arg(p.done).arg(p.total);
  // Rounds come first and then jobs, each in the order given, so harry appears twice: 1/1 for his
  // flats and 0/1 for his job.
  EXPECT_EQ(people, QStringList({"hannah 1/2", "harry 1/1", "hugo 1/2", "harry 0/1"}));
  // Total, finished, in progress, not started. j3 and j4 make the 2, and all but j1 are open jobs.
  EXPECT_EQ(r.jobs, (ReportCounts{4, 1, 1, 2}));
  EXPECT_EQ(r.openJobs.size(), 3);
  ASSERT_EQ(r.overdueTasks.size(), 1);
  EXPECT_EQ(r.overdueTasks[0].id, QStringLiteral("late"));
  ASSERT_EQ(r.dueTodayTasks.size(), 1);
  EXPECT_EQ(r.dueTodayTasks[0].id, QStringLiteral("today"));
  EXPECT_FALSE(r.allClear());
}

TEST(DayReport, BuildingsLeftoversAndAllClear) {
  Day d;
  // With no proof and a finish equal to its start, this would be listed as both quick and unproved
  // if it were treated as a flat.
  const AssignmentFlat building = with(done("b"), [](auto& f) {
    f.buildingOptionId = "harbour";
    f.flat.reset();
    f.proofCount = 0;
    f.finishedAt = f.startedAt;
  });
  const AssignmentFlat unproved = with(done("u"), [](auto& f) { f.proofCount = 0; });
  d.rounds = {round("hannah", {done("a"), building, with(done("n"), [](auto& f) {
                                 f.progress = Progress::notStarted;
                                 f.startedAt.reset();
                                 f.finishedAt.reset();
                               })})};
  // Hannah has confirmed, so she is not an unseen person in this report.
  d.confirmations = {DayConfirmation{"c1", "hannah", DayKind::housekeeping, {}}};
  DayReport r = d.report();
  EXPECT_TRUE(r.allClear()) << "a flat not ready yet is no alarm";
  EXPECT_EQ(r.buildings, (ReportCounts{1, 1, 0, 0}));
  // The building is counted apart, so the flats are two: "a" finished and "n" not started.
  EXPECT_EQ(r.flats, (ReportCounts{2, 1, 0, 1}));
  EXPECT_TRUE(r.quick.isEmpty() && r.noProof.isEmpty()) << "a building is never quick or unproved";
  // The building finished at 09:00 and "a" at 09:40, the reverse of their order in the round.
  // Buildings do share the ready list with flats.
  EXPECT_EQ(ids(r.ready), QStringList({"b", "a"})) << "by finishing time";

  d.rounds.first().flats.append(unproved);
  EXPECT_EQ(ids(d.report().noProof), QStringList({"u"}));
  // Taken out again so that the leftover flat is the one thing that changes between the clear
  // report above and the next one.
  d.rounds.first().flats.removeLast();
  d.leftoverFlats = {UnfinishedFlat{done("old"), QDate(2026, 3, 5), QStringLiteral("hannah")}};
  r = d.report();
  EXPECT_FALSE(r.allClear());
  EXPECT_EQ(r.leftoverFlats.first().daysLate(QDate(2026, 3, 7)), 2);
}

TEST(DayReport, LinenOfTheRoundsAndOfTheDayList) {
  // The second part of the key is left empty, and this one rule serves both the turnover and the
  // checkout flat below.
  const LinenRuleKey studio{QStringLiteral("studio"), std::nullopt};
  Day d;
  d.rules = {{studio, {LinenLine{"double", 2}, LinenLine{"towels", 1}}}};
  // An own list is found by the flat's id. This one exists but is empty, and its flat is of type
  // "loft", which has no rule to fall back on.
  d.ownLinen = {{QStringLiteral("own-empty"), {}}};
  auto linen = [](const char* id, Occupancy o, std::optional<const char*> type, bool own = false) {
    return with(done(id), [=](AssignmentFlat& f) {
      f.occupancy = o;
      f.flat = flatOf(id, type, own);
    });
  };
  // t1 and t2 each need 2 double and 1 towels, giving 4 and 2. The staying flat adds nothing
  // although its type has a rule, and "odd" needs linen but has neither a rule nor a list of its
  // own.
  d.rounds = {round("hannah", {linen("t1", Occupancy::turnover, "studio"), linen("t2", Occupancy::checkout, "studio"),
                               linen("stay", Occupancy::staying, "studio"), linen("odd", Occupancy::service, "loft"),
                               linen("own-empty", Occupancy::turnover, "loft", true)})};
  const DayReport r = d.report();
  EXPECT_EQ(r.linenBySet, (QHash<QString, int>{{"double", 4}, {"towels", 2}}));
  EXPECT_EQ(ids(r.noLinenRule), QStringList({"odd"})) << "an empty list of its own is no gap";

  // Makes a day-list row. The status may be missing, and a default assignee is enough, since what
  // matters is whether the row has one.
  auto row = [](const char* id, std::optional<DayStatus> status, bool assignee, const char* type) {
    DayListRow rw{.flat = flatOf(id, type)};
    rw.status = status;
    if (assignee) rw.assignees.append(DayListAssignee{});
    return rw;
  };
  // The same rules applied to day-list rows instead of rounds. Totals of 4 and 2 mean that exactly
  // two of the four studio rows add linen, and "turn" is there to be counted with nobody assigned.
  const auto [counts, noRule] =
      reportSupplies(d.ownLinen,
                     {row("turn", DayStatus::turnover, false, "studio"), row("none-but-staffed", std::nullopt, true, "studio"),
                      row("none-idle", std::nullopt, false, "studio"), row("in", DayStatus::checkin, true, "studio"),
                      row("gap", DayStatus::service, true, "loft")},
                     d.rules);
  EXPECT_EQ(counts, (QHash<QString, int>{{"double", 4}, {"towels", 2}}));
  // noRule[0] is read next, so a wrong size has to end the test here.
  ASSERT_EQ(noRule.size(), 1);
  EXPECT_EQ(noRule[0].flat.id(), QStringLiteral("gap"));
}

}  // namespace
