// The pure task rules: who may do what in each status, the reach of an audience, the mandatory
// tasks that block a clock-out, the first run of a repeating rule (month ends, leap years,
// daylight-saving changes), list order, sections and the headline.
#include "app/core/auth/profile.h"
#include "app/core/domain/tasks/data/task_repository.h"
#include "app/core/domain/tasks/logic/mandatory_block.h"
#include "app/core/domain/tasks/logic/recurrence_math.h"
#include "app/core/domain/tasks/logic/task_filters.h"
#include "app/core/time/work_clock.h"
#include "app/features/tasks/logic/audience.h"
#include "app/features/tasks/logic/task_headline.h"
#include "app/features/tasks/logic/task_list_grouping.h"
#include "app/features/tasks/logic/task_state_machine.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace app;
using pobi::Instant;

namespace {

// Checks pure functions by giving them tasks, people and instants and comparing the result, with
// no widget and no stored state. The builders chain, as in due(assigned(task(...))), and return
// changed copies, so a base task can be reused. Lists are compared by id, and grouped sections as
// one line of text. Both the current instant and the time zone are arguments, which is how the
// day-boundary and clock-change cases are set up. Instant texts must be valid, because the parse
// result is dereferenced directly.
Instant at(const char* iso) { return *Instant::parse(QString::fromLatin1(iso)); }

// Members are active unless a test says otherwise; the audience rules drop the inactive ones.
Profile member(const char* id, const char* role, bool active = true) {
  return Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"role", role}, {"active", active}});
}

Task task(const char* id, TaskStatus status = TaskStatus::open) {
  Task t;
  t.id = QString::fromLatin1(id);
  t.orgId = QStringLiteral("o1");
  // The title repeats the id, so an order that falls back on titles can be read straight from the
  // ids.
  t.title = QString::fromLatin1(id);
  t.createdBy = QStringLiteral("boss");
  t.status = status;
  return t;
}

// Appends a row, so calls can be nested for several people. The marked instant says when that
// person finished their own part; without it the part is open.
Task assigned(Task t, const char* who, std::optional<Instant> marked = std::nullopt) {
  t.assignees << TaskAssignee{QString::fromLatin1(who), marked};
  return t;
}

Task due(Task t, const char* iso) {
  t.dueAt = at(iso);
  return t;
}

QStringList ids(const QList<Task>& tasks) {
  QStringList out;
  for (const Task& t : tasks) out << t.id;
  return out;
}

const AppLocalizations& en() { return AppLocalizations::of(); }

TEST(TaskStateMachine, ActionsPerRoleAndStatus) {
  using S = TaskStatus;
  struct Case {
    const char* role;
    S status;
    // Managers and admins don't need a row to act, while a worker without one gets no actions.
    bool onTask;  // an assignee row for the viewer
    bool marked;
    // Actions not named in a row are false, and the comparison covers the whole set, so an extra
    // action fails the test too.
    TaskActions want;
  };
  // For a worker with a row, start depends on the open status alone, so a marked part doesn't
  // remove it. The mark decides between marking and unmarking. Once the task awaits approval, the
  // one thing left is to take the finish back, and after done there is nothing.
  const Case cases[] = {
      {"admin", S::done, false, false, {.reopen = true}},
      {"manager", S::awaitingApproval, true, false, {.approve = true, .sendBack = true}},
      {"manager", S::open, true, false, {}},  // no start or part actions, even when assigned
      {"manager", S::followUp, false, false, {}},
      {"worker", S::open, false, false, {}},
      {"worker", S::open, true, false, {.start = true, .markMyPart = true}},
      {"worker", S::open, true, true, {.start = true, .unmarkMyPart = true}},
      {"worker", S::inProgress, true, true, {.unmarkMyPart = true}},
      {"worker", S::followUp, true, false, {.markMyPart = true}},
      {"worker", S::awaitingApproval, true, true, {.unfinish = true}},
      {"worker", S::done, true, true, {}},
  };
  for (const Case& c : cases) {
    Task t = task("t", c.status);
    // The instant's value doesn't matter, just that there is one. The marked flag has no effect
    // unless the viewer also has a row.
    if (c.onTask) t = assigned(t, "me", c.marked ? std::optional<Instant>(at("2026-03-01T10:00:00Z")) : std::nullopt);
    EXPECT_EQ(taskActionsFor(member("me", c.role), t), c.want) << c.role << " " << int(c.status);
  }
  // Named only in the older single column: no part of the work.
  Task legacy = task("t");
  legacy.assigneeId = QStringLiteral("me");
  EXPECT_EQ(taskActionsFor(member("me", "worker"), legacy), kNoTaskActions);
}

TEST(TaskAudience, KeepsActiveMembersOfTheRole) {
  const QList<Profile> people{member("a1", "admin"), member("a2", "admin", false), member("m1", "manager"),
                              member("w1", "worker")};
  // The inactive admin a2 drops out first. Audiences widen from here: managers takes in admins as
  // well, and all adds the workers, with the order of the people list kept.
  EXPECT_EQ(expandAudience(TaskAudience::admins, people), QStringList({"a1"}));
  EXPECT_EQ(expandAudience(TaskAudience::managers, people), QStringList({"a1", "m1"}));
  EXPECT_EQ(expandAudience(TaskAudience::all, people), QStringList({"a1", "m1", "w1"}));
  // An audience can come out empty, here because its one member is inactive.
  EXPECT_TRUE(expandAudience(TaskAudience::all, {member("x", "worker", false)}).isEmpty());
}

TEST(MandatoryBlock, TasksDueOnTheOrganisationsDayOrEarlierBlock) {
  const QString zone = QStringLiteral("Europe/Berlin");  // UTC+1 in March
  // The day is given as a date in the organisation's zone, so due instants have to be converted to
  // that zone before they are compared with it.
  const QDate today(2026, 3, 10);
  auto mandatory = [](Task t) {
    t.mandatory = true;
    return t;
  };
  struct Case {
    const char* name;
    Task t;
    bool blocks;
  };
  // This task and the next two are mandatory, open and due today, and name w. The single
  // difference in each is therefore what keeps it from blocking: a parent, an archive stamp, or w
  // named in the older column without a row.
  Task step = mandatory(assigned(due(task("step"), "2026-03-10T08:00:00Z"), "w"));
  step.parentTaskId = QStringLiteral("parent");
  Task archived = mandatory(assigned(due(task("archived"), "2026-03-10T08:00:00Z"), "w"));
  archived.archivedAt = at("2026-03-09T08:00:00Z");
  Task legacy = mandatory(due(task("legacy"), "2026-03-10T08:00:00Z"));
  legacy.assigneeId = QStringLiteral("w");
  // Berlin is one hour ahead, so 22:30 UTC is 23:30 on the 10th and blocks, while 23:30 UTC is
  // 00:30 on the 11th and doesn't. Older due days block as well. A task stops blocking w once w's
  // part is marked or the whole task awaits approval.
  const Case cases[] = {
      {"late tonight", mandatory(assigned(due(task("a"), "2026-03-10T22:30:00Z"), "w")), true},  // 23:30 local
      {"just after midnight", mandatory(assigned(due(task("b"), "2026-03-10T23:30:00Z"), "w")), false},
      {"last week", mandatory(assigned(due(task("c", TaskStatus::inProgress), "2026-03-03T09:00:00Z"), "w")), true},
      {"sent back", mandatory(assigned(due(task("d", TaskStatus::followUp), "2026-03-09T09:00:00Z"), "w")), true},
      {"sent back, part marked",
       mandatory(assigned(due(task("e", TaskStatus::followUp), "2026-03-09T09:00:00Z"), "w", at("2026-03-09T10:00:00Z"))),
       false},
      {"waiting for approval", mandatory(assigned(due(task("f", TaskStatus::awaitingApproval), "2026-03-09T09:00:00Z"), "w")),
       false},
      {"not mandatory", assigned(due(task("g"), "2026-03-09T09:00:00Z"), "w"), false},
      {"undated", mandatory(assigned(task("h"), "w")), false},
      {"someone else's", mandatory(assigned(due(task("i"), "2026-03-09T09:00:00Z"), "x")), false},
      {"step", step, false},
      {"archived", archived, false},
      {"legacy column only", legacy, false},
  };
  // Each task is tested in a list of its own, so the size is 1 or 0 and one case can't hide
  // another.
  for (const Case& c : cases)
    EXPECT_EQ(blockingMandatoryTasks({c.t}, today, zone, QStringLiteral("w")).size(), c.blocks ? 1 : 0) << c.name;

  // A due time late on the 1st in UTC is the 2nd in a zone two hours ahead.
  const Task east = mandatory(assigned(due(task("east"), "2026-06-01T23:00:00Z"), "w"));
  // The same task is tried on two days: on 1 June it isn't due yet in Cairo, and on 2 June it is.
  EXPECT_TRUE(blockingMandatoryTasks({east}, QDate(2026, 6, 1), QStringLiteral("Africa/Cairo"), "w").isEmpty());
  EXPECT_EQ(blockingMandatoryTasks({east}, QDate(2026, 6, 2), QStringLiteral("Africa/Cairo"), "w").size(), 1);

  // Earliest due first.
  const QList<Task> both{mandatory(assigned(due(task("later"), "2026-03-10T09:00:00Z"), "w")),
                         mandatory(assigned(due(task("earlier"), "2026-03-02T09:00:00Z"), "w"))};
  // The input has the later one first, so the result proves sorting and not just a kept order.
  EXPECT_EQ(ids(blockingMandatoryTasks(both, today, zone, "w")), QStringList({"earlier", "later"}));
}

TEST(RecurrenceRules, FirstRunInTheOrganisationsZone) {
  using F = RecurrenceFreq;
  struct Case {
    const char* name;
    const char* after;
    // A wall time in the rule's zone, given as text. Out-of-range parts are pulled back to the
    // nearest valid ones, so "25:99" is 23:59; text that isn't a number falls back to 09:00, and
    // "7" alone means 07:00.
    const char* time;
    // Monday is 1 and Thursday 4. Values outside the week, such as 8 and 0, are ignored; with none
    // left, the weekly rule runs a week on, from Thursday 12 to Thursday 19 March.
    QList<int> weekdays;
    F freq;
    const char* zone;
    // Given in UTC, so a fixed wall time gives different hours across a clock change: 09:00 in
    // London is 08:00 UTC on 29 March and 09:00 UTC on 25 October.
    const char* want;
  };
  // The run must be later than the moment asked about, so asking at exactly 09:00 gives the next
  // day. For {1} asked on Monday at 08:00, today's 07:30 has passed, so the search has to reach
  // the eighth day, next Monday. Monthly rules keep the day of the month and shorten it where the
  // month is shorter: 31 January leads to 29 February in 2028 and 28 February in 2027. The skipped
  // 01:30 in London becomes 02:30 summer time, 01:30 UTC.
  const Case cases[] = {
      {"daily, still ahead", "2026-03-10T08:59:00Z", "09:00", {}, F::daily, "UTC", "2026-03-10T09:00:00Z"},
      {"daily, exactly then", "2026-03-10T09:00:00Z", "09:00", {}, F::daily, "UTC", "2026-03-11T09:00:00Z"},
      // Thursday 12 March 2026.
      {"weekly, to next Monday", "2026-03-12T08:00:00Z", "07:30", {1, 4}, F::weekly, "UTC", "2026-03-16T07:30:00Z"},
      {"weekly, later today", "2026-03-12T07:00:00Z", "07:30", {1, 4}, F::weekly, "UTC", "2026-03-12T07:30:00Z"},
      {"weekly, the eighth candidate", "2026-03-16T08:00:00Z", "07:30", {1}, F::weekly, "UTC", "2026-03-23T07:30:00Z"},
      {"weekly, no valid weekday", "2026-03-12T08:00:00Z", "07:30", {8, 0}, F::weekly, "UTC", "2026-03-19T07:30:00Z"},
      {"monthly, leap February", "2028-01-31T10:00:00Z", "09:00", {}, F::monthly, "UTC", "2028-02-29T09:00:00Z"},
      {"monthly, plain February", "2027-01-31T10:00:00Z", "09:00", {}, F::monthly, "UTC", "2027-02-28T09:00:00Z"},
      {"monthly, same day", "2026-03-15T08:00:00Z", "09:00", {}, F::monthly, "UTC", "2026-03-15T09:00:00Z"},
      {"monthly, asked at a run", "2026-03-15T09:00:00Z", "09:00", {}, F::monthly, "UTC", "2026-04-15T09:00:00Z"},
      {"monthly, into the new year", "2026-12-31T10:00:00Z", "09:00", {}, F::monthly, "UTC", "2027-01-31T09:00:00Z"},
      {"hours clamped", "2026-03-10T00:00:00Z", "25:99", {}, F::daily, "UTC", "2026-03-10T23:59:00Z"},
      {"letters read as nine", "2026-03-10T00:00:00Z", "abc", {}, F::daily, "UTC", "2026-03-10T09:00:00Z"},
      {"a lone hour", "2026-03-10T00:00:00Z", "7", {}, F::daily, "UTC", "2026-03-10T07:00:00Z"},
      // London: clocks go forward at 01:00 UTC on 29 March 2026, back at 01:00 UTC on 25 October.
      {"summer time keeps the wall time", "2026-03-28T10:00:00Z", "09:00", {}, F::daily, "Europe/London",
       "2026-03-29T08:00:00Z"},
      {"winter time keeps the wall time", "2026-10-24T10:00:00Z", "09:00", {}, F::daily, "Europe/London",
       "2026-10-25T09:00:00Z"},
      {"a skipped hour moves forward", "2026-03-28T12:00:00Z", "01:30", {}, F::daily, "Europe/London",
       "2026-03-29T01:30:00Z"},
      {"weekly across the change", "2026-03-26T12:00:00Z", "08:00", {1}, F::weekly, "Europe/Berlin",
       "2026-03-30T06:00:00Z"},
  };
  for (const Case& c : cases) {
    const Instant after = at(c.after);
    const Instant run = nextRunAfter(after, QString::fromLatin1(c.time), c.weekdays, c.freq, QString::fromLatin1(c.zone));
    EXPECT_EQ(run, at(c.want)) << c.name << ": " << run.toString().toStdString();
    // Asking again from the returned run must move on; a run equal to the question would repeat
    // the same one without end.
    EXPECT_GT(run, after) << c.name;
  }
  // An unknown zone name is an error and isn't replaced by UTC. The cast discards the result,
  // since just the throw matters.
  EXPECT_THROW((void)nextRunAfter(at("2026-03-10T00:00:00Z"), "09:00", {}, F::daily, "Mars/Olympus"), UnknownTimeZone);
}

TEST(RecurrenceRules, DescribedInWords) {
  auto rule = [](RecurrenceFreq f, int interval, QList<int> days, const char* time) {
    TaskRecurrence r;
    r.freq = f;
    r.interval = interval;
    r.weekdays = std::move(days);
    r.timeOfDay = QString::fromLatin1(time);
    return r;
  };
  // Days 3, 1, 3 come out as "Mon, Wed": sorted, and the duplicate named once.
  EXPECT_EQ(describeRecurrence(rule(RecurrenceFreq::weekly, 1, {3, 1, 3}, "08:00"), en()),
            "Every week on Mon, Wed at 08:00");
  EXPECT_EQ(describeRecurrence(rule(RecurrenceFreq::monthly, 2, {}, "09:00"), en()), "Every 2 months at 09:00");
  // A weekly rule without days drops the "on" part instead of leaving it empty.
  EXPECT_EQ(describeRecurrence(rule(RecurrenceFreq::weekly, 1, {}, "09:00"), en()), "Every week at 09:00");
}

TEST(TaskOrdering, ListOrderAndBuckets) {
  const Instant now = at("2026-03-10T12:00:00Z");
  const Task lateYesterday = due(task("late"), "2026-03-09T12:00:00Z");
  const Task inAnHour = due(task("soon"), "2026-03-10T13:00:00Z");
  const Task nextWeek = due(task("week"), "2026-03-17T12:00:00Z");
  Task apple = task("apple");
  Task banana = task("Banana");
  const Task done = due(task("done", TaskStatus::done), "2026-03-01T12:00:00Z");
  // Dated tasks come first by due time, then undated ones by title without regard to case; a plain
  // comparison would put "Banana" before "apple". The done task goes last, although its due date
  // is the earliest of all.
  EXPECT_EQ(ids(sortedForList({done, banana, nextWeek, apple, inAnHour, lateYesterday}, now)),
            QStringList({"late", "soon", "week", "apple", "Banana", "done"}));

  Task oldDone = task("old", TaskStatus::done);
  // One second more than 30 days, which is enough to count as archived; the task with exactly 30
  // days below isn't archived yet.
  oldDone.completedAt = now.addSecs(-30LL * 86'400 - 1);
  Task edgeDone = task("edge", TaskStatus::done);
  edgeDone.completedAt = now.addSecs(-30LL * 86'400);
  Task archivedOpen = task("shelved");
  // A stamp archives a task at once, whatever its status or age.
  archivedOpen.archivedAt = now;
  EXPECT_TRUE(isArchived(oldDone, now));
  EXPECT_FALSE(isArchived(edgeDone, now));
  // The newest comes first: "shelved" was archived now, while "old" was completed over 30 days
  // ago.
  EXPECT_EQ(ids(inBucket({oldDone, edgeDone, archivedOpen, lateYesterday, inAnHour}, TaskBucket::archived, now)),
            QStringList({"shelved", "old"}));
  // Buckets don't overlap here: "old" is done, but it belongs to the archive and so is missing
  // from the done bucket, which keeps "edge".
  EXPECT_EQ(ids(inBucket({oldDone, edgeDone, lateYesterday, inAnHour}, TaskBucket::overdue, now)), QStringList({"late"}));
  EXPECT_EQ(ids(inBucket({oldDone, edgeDone, lateYesterday, inAnHour}, TaskBucket::done, now)), QStringList({"edge"}));

  // Tasks moved away leave every state of the list: a reload keeps showing the rest.
  using Tasks = pobi::AsyncValue<QList<Task>>;
  const Tasks loaded = Tasks::data({apple, banana, done});
  EXPECT_EQ(ids(withoutMovedAway(loaded, {"Banana"}).value()), QStringList({"apple", "done"}));
  // While reloading, the state still carries its earlier list. Filtering must change that list
  // without dropping the loading mark, or the moved task would reappear during the reload.
  const Tasks reloading = withoutMovedAway(loaded.asLoading(), {"apple"});
  EXPECT_TRUE(reloading.isRefreshing());
  EXPECT_EQ(ids(reloading.value()), QStringList({"Banana", "done"}));
  // A first load has no list to filter, and none may be made up: an empty list would look like a
  // loaded result.
  EXPECT_FALSE(withoutMovedAway(Tasks::loading(), {"apple"}).hasValue());

  // 23:30 UTC is today two hours behind and tomorrow two hours ahead.
  const Task lateNight = due(task("n"), "2026-06-10T23:30:00Z");
  // The same instant is 21:30 on the 10th in Noronha, today there, but already the 11th in Cairo.
  EXPECT_TRUE(isDueToday(lateNight, at("2026-06-10T12:00:00Z"), "America/Noronha"));
  EXPECT_FALSE(isDueToday(lateNight, at("2026-06-10T12:00:00Z"), "Africa/Cairo"));
}

// Writes sections as one line, so an expectation checks their order, kinds and contents at once.
// An overdue section with two tasks reads "overdue:y10,t09", and sections are joined with a bar.
QString shape(const QList<TaskListSection>& sections) {
  QStringList out;
  for (const TaskListSection& s : sections) {
    QString head;
    switch (s.kind) {
      case TaskSectionKind::overdue: head = "overdue"; break;
      case TaskSectionKind::today: head = "today"; break;
      // The day is dereferenced, so a section of this kind must carry one; the priority case asks
      // the same of its priority.
      case TaskSectionKind::day: head = s.day->toString("MM-dd"); break;
      case TaskSectionKind::noDue: head = "none"; break;
      case TaskSectionKind::done: head = "done"; break;
      case TaskSectionKind::priority: head = toWire(*s.priority); break;
    }
    out << head + ":" + ids(s.tasks).join(',');
  }
  return out.join(" | ");
}

TEST(TaskGrouping, SectionsBySortAndUrgency) {
  const QString utc = QStringLiteral("UTC");
  Task tue = due(task("tue"), "2026-03-10T09:00:00Z");
  Task mon = due(task("mon"), "2026-03-09T09:00:00Z");
  Task monHigh = due(task("monHigh"), "2026-03-09T15:00:00Z");
  monHigh.priority = TaskPriority::high;
  Task none = task("none");
  Task none2 = task("none2");
  none2.priority = TaskPriority::low;
  Task d1 = task("d1", TaskStatus::done);
  d1.completedAt = at("2026-03-08T09:00:00Z");
  Task d2 = task("d2", TaskStatus::done);
  d2.completedAt = at("2026-03-09T09:00:00Z");
  Task d3 = task("d3", TaskStatus::done);
  // The order is deliberately mixed, so the sections below can't come out right by keeping the
  // input's order.
  const QList<Task> all{d1, tue, none2, mon, d3, none, monHigh, d2};

  // Within a day, priority comes before time: monHigh at 15:00 precedes mon at 09:00. Among
  // undated tasks, the default priority stands ahead of low. Done tasks run from the latest
  // completion, 9 March and then 8 March, with the one that has no stamp last.
  EXPECT_EQ(shape(groupTasksForList(all, TaskListSort::due, utc)),
            "03-09:monHigh,mon | 03-10:tue | none:none,none2 | done:d2,d1,d3");

  Task oldMade = task("old");
  oldMade.createdAt = at("2026-03-01T09:00:00Z");
  Task newMade = task("new");
  newMade.createdAt = at("2026-03-05T09:00:00Z");
  // Sorted by creation, the newest day leads, the reverse of the due sort; a task without a
  // created instant goes to the last section.
  EXPECT_EQ(shape(groupTasksForList({oldMade, none, newMade}, TaskListSort::created, utc)),
            "03-05:new | 03-01:old | none:none");

  Task lowDue = due(task("lowDue"), "2026-03-12T09:00:00Z");
  lowDue.priority = TaskPriority::low;
  // A task with no priority set falls under medium. Within low, the dated task comes before the
  // undated one.
  EXPECT_EQ(shape(groupTasksForList({none2, mon, lowDue, monHigh}, TaskListSort::priority, utc)),
            "high:monHigh | medium:mon | low:lowDue,none2");

  // At 14:00: yesterday 10:00 and today 09:00 are overdue, 18:00 is still today.
  const Instant now = at("2026-03-10T14:00:00Z");
  const QList<Task> day{due(task("t18"), "2026-03-10T18:00:00Z"), due(task("t09"), "2026-03-10T09:00:00Z"),
                        due(task("y10"), "2026-03-09T10:00:00Z"), due(task("tomorrow"), "2026-03-11T10:00:00Z"), none,
                        d1};
  // Overdue goes by the instant and not the day, so today's 09:00 task is already there at 14:00,
  // after yesterday's. The later day gets a section of its own between today and the undated ones.
  EXPECT_EQ(shape(groupTasksByUrgency(day, now, utc)),
            "overdue:y10,t09 | today:t18 | 03-11:tomorrow | none:none | done:d1");

  // 23:30 UTC on 10 June is already 11 June in Cairo.
  const Instant lateNight = at("2026-06-10T23:30:00Z");
  const QList<Task> morning{due(task("m"), "2026-06-11T10:00:00Z")};
  // Now and the due time share 11 June in Cairo, which makes the task today's. In UTC it is still
  // the 10th, so the same task gets a day section.
  EXPECT_EQ(shape(groupTasksByUrgency(morning, lateNight, QStringLiteral("Africa/Cairo"))), "today:m");
  EXPECT_EQ(shape(groupTasksByUrgency(morning, lateNight, utc)), "06-11:m");
}

TEST(TaskHeadline, HowATaskStandsInTime) {
  const Instant now = at("2026-03-10T12:00:00Z");
  struct Case {
    const char* name;
    Task t;
    const char* headline;
    const char* detail;
    TaskHeadlineTone tone;
  };
  auto finished = [](Task t, const char* when) {
    t.finishedAt = at(when);
    return t;
  };
  Task oldOpen = task("o");
  // Ages are counted back from now in seconds: 8 times 86,400 is exactly eight days.
  oldOpen.createdAt = now.addSecs(-8 * 86'400);
  Task week = task("w");
  week.createdAt = now.addSecs(-7 * 86'400);
  Task almostWeek = task("aw");
  // One second short of seven days. Whole days are counted, rounded down, so it reads 6 days and
  // stays plain, while the exact week above turns to danger.
  almostWeek.createdAt = now.addSecs(-7 * 86'400 + 1);
  Task fresh = task("f");
  fresh.createdAt = now.addSecs(-86'400);
  Task madeToday = task("n");
  madeToday.createdAt = now.addSecs(-3 * 3600);
  Task later = task("s");
  // A start still ahead takes the headline, which then says when the task begins and has no
  // detail.
  later.startAt = now.addSecs(3 * 3600);
  // Finishing at the due instant counts as on time, and the zero difference is shown as "1 minute
  // early", the smallest duration there is. The same minimum turns 59 seconds before the due time
  // into "Due in 1 minute". The first case also shows that a task awaiting approval is judged by
  // its finished stamp, as a done one is.
  const Case cases[] = {
      {"on the dot", finished(due(task("a", TaskStatus::awaitingApproval), "2026-03-09T10:00:00Z"), "2026-03-09T10:00:00Z"),
       "Finished on time", "1 minute early", TaskHeadlineTone::good},
      {"two hours early", finished(due(task("b", TaskStatus::done), "2026-03-09T12:00:00Z"), "2026-03-09T10:00:00Z"),
       "Finished on time", "2 hours early", TaskHeadlineTone::good},
      {"three days late", finished(due(task("c", TaskStatus::done), "2026-03-06T10:00:00Z"), "2026-03-09T10:00:00Z"),
       "Finished late", "3 days late", TaskHeadlineTone::danger},
      {"open a week and more", oldOpen, "Open for 8 days", "no due date", TaskHeadlineTone::danger},
      {"open exactly a week", week, "Open for 7 days", "no due date", TaskHeadlineTone::danger},
      {"open a second short of a week", almostWeek, "Open for 6 days", "no due date", TaskHeadlineTone::plain},
      {"open a day", fresh, "Open for 1 day", "no due date", TaskHeadlineTone::plain},
      {"made three hours ago", madeToday, "Open for 0 days", "no due date", TaskHeadlineTone::plain},
      {"no created instant", task("u"), "Open for 0 days", "no due date", TaskHeadlineTone::plain},
      {"not started", later, "Starts in 3 hours", nullptr, TaskHeadlineTone::plain},
      {"late by hours", due(task("d"), "2026-03-10T07:00:00Z"), "5 hours late", nullptr, TaskHeadlineTone::danger},
      {"due soon", due(task("e"), "2026-03-10T12:00:59Z"), "Due in 1 minute", nullptr, TaskHeadlineTone::plain},
  };
  for (const Case& c : cases) {
    const TaskHeadline h = taskHeadline(c.t, now, en(), QStringLiteral("UTC"));
    EXPECT_EQ(h.headline, c.headline) << c.name;
    // A null pointer in the table stands for no detail at all, which differs from an empty text.
    EXPECT_EQ(h.detail, c.detail ? std::optional<QString>(c.detail) : std::nullopt) << c.name;
    EXPECT_EQ(h.tone, c.tone) << c.name;
  }
  // A task made today is open for 0 days in every language, the count written out.
  for (const char* language : {"ar", "de", "en", "es", "fr", "it", "pt"}) {
    const auto texts = lookupAppLocalizations(L10nLocale(QString::fromLatin1(language)));
    EXPECT_EQ(taskHeadline(madeToday, now, *texts, QStringLiteral("UTC")).headline, texts->taskHeadlineOpenFor(0)) << language;
    // Comparing the headline with the same text function can't reveal a missing number, so the
    // digit itself is looked for.
    EXPECT_TRUE(texts->taskHeadlineOpenFor(0).contains(u'0')) << language;
  }
  // Durations use the largest unit that fits and round down: 90 minutes is 1 hour, 23:59 is 23
  // hours, 25 hours is 1 day. Below a minute, the result is still 1 minute.
  const QStringList durations{humanDuration(59, en()), humanDuration(90 * 60, en()), humanDuration(23 * 3600 + 59 * 60, en()),
                              humanDuration(25 * 3600, en())};
  EXPECT_EQ(durations, QStringList({"1 minute", "1 hour", "23 hours", "1 day"}));
}

TEST(TaskWrites, ServerArgumentsAndAnswers) {
  TaskEdit edit;
  edit.id = QStringLiteral("t1");
  edit.title = QStringLiteral("  Fix the tap ");
  edit.assigneeIds = {"b"};
  // On an edit, watchers are cleaned before sending: b is already an assignee and the second a is
  // a repeat, so just one a is left.
  edit.watcherIds = {"a", "b", "a"};
  // The first title is trimmed and keeps its id; the second is blank after trimming, so the step
  // isn't sent.
  edit.steps = {{"s1", " First "}, {"s2", "   "}};
  const QJsonObject u = updateTaskArgs(edit);
  EXPECT_EQ(u["p_watchers"].toArray(), QJsonArray({"a"}));
  EXPECT_EQ(u["p_steps"].toArray(), QJsonArray({QJsonObject{{"id", "s1"}, {"title", "First"}}}));
  EXPECT_EQ(u["p_title"].toString(), "Fix the tap");
  // An unset description is sent as an explicit null; a missing key wouldn't pass, because isNull
  // is false for an undefined value.
  EXPECT_TRUE(u["p_description"].isNull());

  NewTask made;
  made.id = QStringLiteral("t2");
  made.assigneeIds = {"b"};
  made.watcherIds = {"a", "b", "a"};
  made.places = {FlatPlace{"f1"}, BuildingPlace{"b1"}};
  const QJsonObject c = createTaskArgs(made);
  // Creating passes the watchers on as given, with the repeat and the assignee still in the list,
  // unlike the edit above.
  EXPECT_EQ(c["p_watchers"].toArray(), QJsonArray({"a", "b", "a"}));
  // Both keys are present for each place, and the one that doesn't apply is null, so a flat and a
  // building have the same shape.
  EXPECT_EQ(c["p_places"].toArray(), QJsonArray({QJsonObject{{"flat_id", "f1"}, {"building_option_id", QJsonValue()}},
                                                 QJsonObject{{"flat_id", QJsonValue()}, {"building_option_id", "b1"}}}));
  EXPECT_TRUE(c["p_recurrence"].isNull());

  made.assigneeIds.clear();
  // Either call needs at least one assignee and throws while the arguments are being built, before
  // anything could be sent.
  EXPECT_THROW(createTaskArgs(made), std::invalid_argument);
  edit.assigneeIds.clear();
  EXPECT_THROW(updateTaskArgs(edit), std::invalid_argument);

  // An answer that isn't an object gives the empty result instead of an error. In the next check,
  // 2.7 is cut to 2, and the count missing from the answer becomes 0.
  EXPECT_EQ(nudgeResultOf(QJsonValue(3)), NudgeResult{});
  EXPECT_EQ(nudgeResultOf(QJsonObject{{"nudged", 2.7}}), (NudgeResult{2, 0}));
}

}  // namespace
