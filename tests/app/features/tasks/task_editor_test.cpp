// The editor's checks and what a repeating rule sends, the detail's foot bar for each viewer and
// status, the managers' counts and the archive's pages: rules without a screen.
#include "app/core/auth/profile.h"
#include "app/core/domain/tasks/data/archived_tasks.h"
#include "app/core/domain/tasks/logic/task_editor_rules.h"
#include "app/features/tasks/logic/task_state_machine.h"
#include "app/features/tasks/ui/task_detail_screen.h"
#include "app/l10n/app_localizations.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace app;
using pobi::Instant;

namespace {

// Feeds small hand-built values to the rules behind the editor, the detail's bar, the counts and
// the archive, and compares what comes back. File-scope helpers turn short text into instants,
// wall times, profiles and tasks, and the larger tests walk a table of cases through one function.
// The current time is a fixed instant handed in as an argument, so results don't depend on the
// machine's clock. The instant helper dereferences the parse result directly, so its text must be
// a valid instant.
Instant instantAt(const char* iso) { return *Instant::parse(QString::fromLatin1(iso)); }
// Year and month are fixed, so cases differ by day, hour and minute: wall(2, 8, 59) is 2 March
// 2026, 08:59.
WallTime wall(int d, int h, int m) { return WallTime(2026, 3, d, h, m); }
// The expected messages are written in English, so the default that of() returns has to be the
// English texts.
const AppLocalizations& english() { return AppLocalizations::of(); }

// One check reports all failing fields together instead of stopping at the first, so the first row
// expects a title error and an assignee error at once.
TEST(TaskEditorChecks, EveryFailingFieldAtOnce) {
  struct Case {
    const char* name;
    TaskFormValues form;
    bool title, assignee, times, day;
  };
  // Spelled out as empty, so the weekday cases don't lean on whatever a fresh form starts with.
  const QSet<int> none;
  // Due may equal start, but 08:59 against 09:00 fails. Day 1 at 18:00 against day 2 at 09:00
  // fails too, which shows that the date is compared and not just the hour. Missing weekdays
  // matter for a weekly rule, not for a daily one or a one-off.
  const std::vector<Case> cases{
      {"spaces only and nobody", {.title = "   ", .assignees = 0}, true, true, false, false},
      {"due equal to start", {.title = "Beds", .assignees = 1, .start = wall(2, 9, 0), .due = wall(2, 9, 0)}, false, false, false, false},
      {"due a minute early", {.title = "Beds", .assignees = 1, .start = wall(2, 9, 0), .due = wall(2, 8, 59)}, false, false, true, false},
      {"due a day early, later hour", {.title = "Beds", .assignees = 1, .start = wall(2, 9, 0), .due = wall(1, 18, 0)}, false, false, true, false},
      {"weekly without a day", {.title = "Beds", .assignees = 1, .repeating = true, .frequency = RecurrenceFreq::weekly, .weekdays = none}, false, false, false, true},
      {"daily without a day", {.title = "Beds", .assignees = 1, .repeating = true, .frequency = RecurrenceFreq::daily, .weekdays = none}, false, false, false, false},
      {"one-off keeps its old weekdays out", {.title = "Beds", .assignees = 1, .repeating = false, .weekdays = none}, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Expectations in the loop share their source lines, so the row's name is what tells a
    // failure's case.
    SCOPED_TRACE(c.name);
    const TaskFormErrors e = checkTaskForm(c.form, english());
    EXPECT_EQ(e.title.has_value(), c.title);
    EXPECT_EQ(e.assignee.has_value(), c.assignee);
    EXPECT_EQ(e.times.has_value(), c.times);
    EXPECT_EQ(e.day.has_value(), c.day);
    // The bools add up as 0 or 1; the first row gives 1 + 1 + 0 + 0 = 2.
    EXPECT_EQ(e.gaps(), int(c.title) + c.assignee + c.times + c.day);
  }
  // The loop looks at presence alone, so the wording is checked here with a form that fails the
  // same two fields.
  const TaskFormErrors both = checkTaskForm({.title = " ", .assignees = 0}, english());
  EXPECT_EQ(*both.title, "Give the task a title.");
  EXPECT_EQ(*both.assignee, "Choose who this is for.");
}

TEST(TaskEditorRepeat, DueOffsetOfARule) {
  struct Case {
    QTime repeat;
    std::optional<WallTime> due, start;
    std::optional<int> minutes;
  };
  // With a start, the offset is due minus start: 10:30 less 08:00 is 150, whatever the repeat
  // time. Without one it runs from the repeat time to the next such due time: 09:00 to 08:00 is 23
  // hours, 1380, and an equal time means a full day, 1440, not 0. No due gives no offset.
  const std::vector<Case> cases{
      {QTime(9, 0), wall(2, 10, 30), wall(2, 8, 0), 150},
      {QTime(9, 0), wall(2, 8, 0), std::nullopt, 1380},
      {QTime(9, 0), wall(2, 9, 0), std::nullopt, 1440},
      {QTime(9, 0), wall(2, 9, 1), std::nullopt, 1},
      {QTime(9, 0), std::nullopt, wall(2, 8, 0), std::nullopt},
      {QTime(9, 0), wall(3, 8, 0), wall(2, 8, 0), 1440},
  };
  for (const Case& c : cases) EXPECT_EQ(repeatDueMinutes(c.repeat, c.due, c.start), c.minutes);
}

TEST(TaskEditorRepeat, TemplateCarriesOnePersonAndNoPlaces) {
  const QJsonObject o = repeatTemplate({.title = "  Bins ",
                                        .description = "  ",
                                        .firstAssignee = QStringLiteral("p1"),
                                        .steps = {"Out", "In"},
                                        .priority = TaskPriority::high,
                                        .photoRequired = true,
                                        .categories = {TaskCategory::cleaning, TaskCategory::operations}});
  EXPECT_EQ(o.value("title").toString(), "Bins");
  // QJsonValue's isNull is false for a missing key, so this also proves that the key is sent.
  EXPECT_TRUE(o.value("description").isNull());
  EXPECT_EQ(o.value("assignee_id").toString(), "p1");
  EXPECT_EQ(o.value("subtasks").toArray(), QJsonArray({"Out", "In"}));
  EXPECT_EQ(o.value("priority").toString(), "high");
  EXPECT_TRUE(o.value("photo_required").toBool());
  EXPECT_FALSE(o.value("mandatory").toBool());
  EXPECT_EQ(o.value("categories").toArray(), QJsonArray({"cleaning", "operations"}));
  // An unset offset leaves the key out altogether, unlike the blank description, which goes as
  // null.
  EXPECT_FALSE(o.contains("due_after_minutes"));
  EXPECT_FALSE(o.contains("watchers"));
  EXPECT_EQ(repeatTemplate({.title = "x", .dueAfterMinutes = 90}).value("due_after_minutes").toInt(), 90);
}

TEST(TaskEditorPeople, PrimaryFirstOnceAndPicksKeepTheirOrder) {
  Task t;
  t.assigneeId = QStringLiteral("b");
  // Rows come as a, b, c while the primary is b; b moves to the front and isn't repeated in its
  // old place.
  t.assignees = {{"a", std::nullopt}, {"b", std::nullopt}, {"c", std::nullopt}};
  EXPECT_EQ(initialAssigneeIds(t), QStringList({"b", "a", "c"}));
  EXPECT_EQ(initialAssigneeIds(Task{}), QStringList());
  // People still picked keep their earlier order, b before c, although the picker returned c
  // first. Dropped a goes, and new d joins at the end.
  EXPECT_EQ(mergePickedAssignees({"b", "a", "c"}, {"c", "d", "b"}), QStringList({"b", "c", "d"}));
  EXPECT_EQ(mergePickedAssignees({"a"}, {}), QStringList());
}

Task counted(TaskStatus s, std::optional<const char*> due) {
  Task t;
  t.status = s;
  if (due) t.dueAt = instantAt(*due);
  return t;
}

// Two past-due tasks count as late, one open and one awaiting; the done one is left out. The
// awaiting task that is late counts in both numbers, and the undated one adds to approvals alone.
TEST(TaskCounts, LateAndToApproveLeaveDoneOut) {
  const Instant now = instantAt("2026-03-02T12:00:00Z");
  EXPECT_EQ(TaskCounts::of({}, now), (TaskCounts{0, 0}));
  const QList<Task> tasks{counted(TaskStatus::open, "2026-03-01T12:00:00Z"),
                          counted(TaskStatus::done, "2026-03-01T12:00:00Z"),
                          counted(TaskStatus::awaitingApproval, "2026-03-01T12:00:00Z"),
                          counted(TaskStatus::awaitingApproval, std::nullopt),
                          counted(TaskStatus::open, "2026-03-03T12:00:00Z")};
  EXPECT_EQ(TaskCounts::of(tasks, now), (TaskCounts{2, 2}));
}

Profile viewer(const char* id, const char* role) {
  return Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"role", role}, {"active", true}});
}

Task barTask(TaskStatus status, QList<TaskAssignee> people, bool dated) {
  Task t;
  t.id = QStringLiteral("t1");
  t.orgId = QStringLiteral("o1");
  t.createdBy = QStringLiteral("boss");
  t.status = status;
  t.assignees = std::move(people);
  if (dated) t.dueAt = instantAt("2026-03-09T12:00:00Z");
  // One day before the tests' now, well inside the 30 days after which a done task counts as
  // archived.
  if (status == TaskStatus::done) t.completedAt = instantAt("2026-03-01T12:00:00Z");
  return t;
}

TEST(TaskDetailBar, ButtonsFitTheViewerAndTheStatus) {
  const Instant now = instantAt("2026-03-02T12:00:00Z");
  const TaskAssignee w1{"w1", std::nullopt}, w2{"w2", std::nullopt}, boss{"boss", std::nullopt};
  const TaskAssignee w1Marked{"w1", instantAt("2026-03-02T10:00:00Z")};
  struct Case {
    const char* name;
    const char* who;
    const char* role;
    Task task;
    // These hold button keys; an empty one means no button in that place.
    std::optional<QString> primary, secondary;
  };
  // A due date swaps the manager's second button from setting it to marking done. A worker's start
  // button goes once work is in progress, and a viewer without an assignee row gets neither
  // button.
  const std::vector<Case> cases{
      {"manager, two others, no due", "boss", "manager", barTask(TaskStatus::open, {w1, w2}, false), "task-nudge", "task-set-due"},
      {"manager, two others, due", "boss", "manager", barTask(TaskStatus::open, {w1, w2}, true), "task-nudge", "task-mark-done"},
      {"manager alone, due", "boss", "admin", barTask(TaskStatus::open, {boss}, true), "task-mark-done", std::nullopt},
      {"manager, awaiting", "boss", "manager", barTask(TaskStatus::awaitingApproval, {w1}, true), "task-approve", "task-send-back"},
      {"manager, done", "boss", "manager", barTask(TaskStatus::done, {w1}, true), std::nullopt, "task-reopen"},
      {"worker, open, not marked", "w1", "worker", barTask(TaskStatus::open, {w1, w2}, true), "task-mark-my-part", "task-start"},
      {"worker, in progress, not marked", "w1", "worker", barTask(TaskStatus::inProgress, {w1, w2}, true), "task-mark-my-part", std::nullopt},
      {"worker, marked", "w1", "worker", barTask(TaskStatus::inProgress, {w1Marked, w2}, true), std::nullopt, "task-unmark-my-part"},
      {"worker, awaiting", "w1", "worker", barTask(TaskStatus::awaitingApproval, {w1Marked}, true), std::nullopt, "task-unfinish"},
      {"worker, done", "w1", "worker", barTask(TaskStatus::done, {w1Marked}, true), std::nullopt, std::nullopt},
      {"a watcher", "w9", "worker", barTask(TaskStatus::open, {w1}, true), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Profile me = viewer(c.who, c.role);
    // The first argument is true for managers and admins alike; the actions must be worked out
    // first, since the bar chooses from them.
    const TaskBarChoice bar = taskBarChoice(me.role() != AppRole::worker, taskActionsFor(me, c.task), c.task, me.id(), now);
    EXPECT_EQ(bar.primary, c.primary);
    EXPECT_EQ(bar.secondary, c.secondary);
  }
  // An archived task that neither awaits approval nor is done has no bar for a manager.
  Task archived = barTask(TaskStatus::open, {w1}, true);
  archived.archivedAt = instantAt("2026-03-01T00:00:00Z");
  const Profile boss2 = viewer("boss", "manager");
  EXPECT_EQ(taskBarChoice(true, taskActionsFor(boss2, archived), archived, "boss", now), TaskBarChoice{});
}

TEST(TaskArchivePages, ReloadLimitsAndNoTaskTwice) {
  // Limits round up to whole pages of 50, at least one page and at most 1000: 120 becomes 150.
  EXPECT_EQ(archiveReloadLimit(0), 50);
  EXPECT_EQ(archiveReloadLimit(50), 50);
  EXPECT_EQ(archiveReloadLimit(120), 150);
  EXPECT_EQ(archiveReloadLimit(5000), 1000);
  Task a, b, c;
  a.id = "a", b.id = "b", c.id = "c";
  const QList<Task> joined = appendArchivePage({a, b}, {b, c});
  // Stops the test before joined[2] could read past the end.
  ASSERT_EQ(joined.size(), 3);
  EXPECT_EQ(joined[2].id, "c");
}

}  // namespace
