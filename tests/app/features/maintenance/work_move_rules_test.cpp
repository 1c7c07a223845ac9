// Work moving between tasks and jobs without a backend: what a task gives a new job, what a job gives
// a new task, which files can go along, what a finished move tells, and how a month's day reads on
// the maintenance calendar.
#include <gtest/gtest.h>

#include "app/core/domain/maintenance/logic/job_task_prefill.h"
#include "app/core/domain/work_moves/logic/work_move_prefills.h"
#include "app/core/time/work_clock.h"
#include "app/features/maintenance/ui/maintenance_calendar_screen.h"
#include "app/features/work_moves/ui/work_move_actions.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QDateTime>
#include <QTimeZone>

using namespace app;

namespace work_move_rules {

const AppLocalizations& en() {
  static const std::shared_ptr<const AppLocalizations> texts(lookupAppLocalizations(L10nLocale(QStringLiteral("en"))));
  return *texts;
}

// The trailing Z in the text makes Qt read it as UTC, so the instants do not depend on the
// machine's time zone.
pobi::Instant at(const char* iso) { return pobi::Instant::fromDateTime(QDateTime::fromString(iso, Qt::ISODate)); }

// The title is padded on purpose: tests that compare a note with "Fix the door" also show that it
// gets trimmed.
Task task(QStringList assignees = {}) {
  Task t;
  t.id = "t1";
  t.title = "  Fix the door  ";
  for (const QString& a : assignees) t.assignees << TaskAssignee{.profileId = a};
  return t;
}

// Today is handed to the rules as an argument, so the results are the same whatever day the tests
// run.
const QDate kToday(2026, 3, 14);

TEST(JobFromTask, PreselectsTheOneHandymanAmongTheAssignees) {
  const QSet<QString> handymen{"h1", "h2"};
  // The handyman is chosen only when exactly one assignee is in the set. Other people are ignored,
  // so p1, h2, p2 gives h2, while h1 with h2 is ambiguous and gives nobody.
  struct Case {
    QStringList assignees;
    std::optional<QString> handyman;
  } cases[] = {
      {{}, std::nullopt},
      {{"h1"}, QString("h1")},
      {{"p1", "h2", "p2"}, QString("h2")},
      {{"h1", "h2"}, std::nullopt},
      {{"p1"}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(jobPrefillFromTask(task(c.assignees), handymen, kToday, "UTC").handymanId, c.handyman)
        << c.assignees.join(",").toStdString();
}

TEST(JobFromTask, TakesTheFirstOfStartAndDueThatIsNotPast) {
  // Start is tried before due, and today is used when neither will do. A date is past by its
  // calendar day in the zone passed in, not by its time: 23:30 UTC on the 13th is 00:30 on the
  // 14th in Berlin, so it still counts as today.
  struct Case {
    const char* start;
    const char* due;
    QDate day;
  } cases[] = {
      {nullptr, nullptr, kToday},
      {"2026-03-10T09:00:00Z", "2026-03-20T09:00:00Z", QDate(2026, 3, 20)},
      {"2026-03-16T09:00:00Z", "2026-03-20T09:00:00Z", QDate(2026, 3, 16)},
      {"2026-03-10T09:00:00Z", "2026-03-12T09:00:00Z", kToday},
      {nullptr, "2026-03-14T20:30:00Z", kToday},
      // Started this morning, due next week: a job for today.
      {"2026-03-14T07:00:00Z", "2026-03-20T09:00:00Z", kToday},
      // 00:30 on the 14th in Berlin is still the 13th in UTC.
      {"2026-03-13T23:30:00Z", "2026-03-20T09:00:00Z", kToday},
      // Late evening in Berlin is already the next day there.
      {"2026-03-15T23:30:00Z", nullptr, QDate(2026, 3, 16)},
  };
  for (const Case& c : cases) {
    Task t = task();
    if (c.start) t.startAt = at(c.start);
    if (c.due) t.dueAt = at(c.due);
    EXPECT_EQ(jobPrefillFromTask(t, {}, kToday, "Europe/Berlin").day, c.day) << (c.start ? c.start : "-");
  }
}

TEST(JobFromTask, CarriesNoteFlagsPlacesAndSubtasks) {
  Task t = task();
  EXPECT_EQ(jobPrefillFromTask(t, {}, kToday, "UTC").note, "Fix the door");
  // A task without subtasks gives no step list at all, which is not the same as an empty one.
  EXPECT_FALSE(jobPrefillFromTask(t, {}, kToday, "UTC").steps.has_value());
  t.description = " Hinge is loose \n";
  t.photoRequired = true;
  // Each place takes a different path: p1 becomes its flat, p2 has both a flat and a building and
  // the building wins, and p3 has neither and is dropped. Three places therefore give two.
  t.places = {TaskPlace{.id = "p1", .flatId = "f1"}, TaskPlace{.id = "p2", .flatId = "f2", .buildingOptionId = "b1"},
              TaskPlace{.id = "p3"}};
  Task step = task();
  step.title = "Oil it";
  t.subtasks = {step};
  const JobPrefill p = jobPrefillFromTask(t, {}, kToday, "UTC");
  EXPECT_EQ(p.note, "Fix the door\nHinge is loose");
  EXPECT_TRUE(p.photoRequired);
  // A task has no entry permission to pass on, so the job starts without it even though the photo
  // demand is carried over.
  EXPECT_FALSE(p.permissionGranted);
  EXPECT_EQ(p.places, (QList<PlaceRef>{FlatPlace{"f1"}, BuildingPlace{"b1"}}));
  EXPECT_EQ(p.steps, QStringList{"Oil it"});
}

TEST(TaskFromJob, CarriesPlaceHandymanStepsInOrderAndTheDay) {
  MaintenanceJob job;
  job.workDate = kToday;
  job.flatId = "f1";
  job.flatName = "Harbour 2";
  job.handymanId = "h1";
  job.adminNote = "  Tap leaks ";
  job.permissionGranted = true;
  // The steps are stored out of order, and the prefill sorts them by sortOrder, 10 before 20. A
  // step that is already done goes along too, as a plain title.
  job.steps = {JobChecklistItem{.id = "s2", .label = "Second", .sortOrder = 20, .status = ChecklistStatus::done},
               JobChecklistItem{.id = "s1", .label = "First", .sortOrder = 10}};
  TaskPrefill p = taskPrefillFromJob(en(), job);
  EXPECT_EQ(p.title, "Maintenance — Harbour 2");
  EXPECT_EQ(p.description, "Tap leaks");
  EXPECT_EQ(p.day, kToday);
  // The prefill carries a day but no time; the time is added only when newTaskOf makes the task.
  EXPECT_FALSE(p.start.has_value());
  EXPECT_EQ(p.places, QList<PlaceRef>{FlatPlace{"f1"}});
  EXPECT_EQ(p.assigneeIds, QStringList{"h1"});
  EXPECT_EQ(p.steps, (QStringList{"First", "Second"}));
  EXPECT_EQ(p.categories, QList<TaskCategory>{TaskCategory::maintenance});
  EXPECT_TRUE(p.permissionGranted);

  // The task's start is 09:00 of the day in the organisation's zone; nobody named gives the mover.
  OrgClock::setTimezone("Europe/Berlin");
  // Berlin is one hour ahead of UTC in mid-March, so 09:00 there is 08:00Z. "m1" is the person
  // moving the work, who is not needed here because the job names h1.
  const NewTask made = newTaskOf(p, "m1");
  EXPECT_EQ(made.start, at("2026-03-14T08:00:00Z"));
  EXPECT_EQ(made.stepTitles, p.steps);

  // A job with only a day has neither place nor handyman. The prefill leaves both lists empty, and
  // the mover is filled in as assignee later, by newTaskOf.
  MaintenanceJob bare;
  bare.workDate = kToday;
  p = taskPrefillFromJob(en(), bare);
  EXPECT_TRUE(p.places.isEmpty());
  EXPECT_TRUE(p.assigneeIds.isEmpty());
  EXPECT_EQ(newTaskOf(p, "m1").assigneeIds, QStringList{"m1"});
  // The organisation's zone is shared by the whole process, so it is set back to UTC for the tests
  // that run after this one.
  OrgClock::setTimezone("UTC");
}

TEST(SplitForJob, PhotosAndVideosGoDocumentsStay) {
  // Type and extension each suffice: "scan" goes by image/png, "clip.MOV" by its ending whatever
  // the case, and "take.webm" goes although its type is only a general one. A name like "movie"
  // without an ending or a type stays with the documents.
  struct Case {
    const char* name;
    const char* mime;
    bool media;
  } cases[] = {
      {"plan.PDF", "application/pdf", false}, {"clip.MOV", nullptr, true},   {"photo.HEIC", nullptr, true},
      {"scan", "image/png", true},            {"notes.txt", nullptr, false}, {"movie", nullptr, false},
      {"take.webm", "application/octet-stream", true},
  };
  QList<TaskAttachment> all;
  for (const Case& c : cases) {
    TaskAttachment a;
    // The id repeats the file name, so the split's results can be compared directly with the
    // table.
    a.id = c.name;
    a.fileName = c.name;
    if (c.mime) a.mimeType = QString(c.mime);
    all << a;
  }
  const SplitAttachments split = splitForJob(all);
  QStringList media, documents;
  // The conditional picks one of the two lists to append to. Both are filled in table order, so
  // the comparison also checks that the split keeps the order of the attachments.
  for (const Case& c : cases) (c.media ? media : documents) << c.name;
  QStringList gotMedia, gotDocuments;
  for (const TaskAttachment& a : split.media) gotMedia << a.id;
  for (const TaskAttachment& a : split.documents) gotDocuments << a.id;
  EXPECT_EQ(gotMedia, media);
  EXPECT_EQ(gotDocuments, documents);
}

TEST(MoveSettlement, TheFirstRowThatHoldsDecides) {
  using S = MoveSettlement;
  const std::optional<MoveOutcome> none, moved = MoveOutcome::moved, kept = MoveOutcome::movedOriginalKept;
  struct Case {
    bool changed;
    bool photosFailed;
    std::optional<MoveOutcome> outcome;
    S said;
  } cases[] = {
      {true, true, moved, S::originalChanged},
      {true, false, none, S::originalChanged},
      {false, true, kept, S::photosFailed},
      {false, true, none, S::photosFailed},
      {false, false, kept, S::originalKept},
      {false, false, moved, S::moved},
      // The flow or the editor closed without making anything.
      {false, false, none, S::nothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(moveSettlement(c.changed, c.photosFailed, c.outcome), c.said)
        << c.changed << c.photosFailed << (c.outcome ? int(*c.outcome) : -1);
}

TEST(MaintenanceCalendar, ADayReadsAsLateDoneOrAhead) {
  // Today is put among the late days deliberately, to show that the rule itself leaves it out and
  // does not rely on the caller to do so.
  const QSet<QDate> late{kToday.addDays(-2), kToday};
  struct Case {
    int count;
    QDate day;
    std::optional<double> progress;  // none: no statistic
    bool missed;
  } cases[] = {
      {0, kToday.addDays(-3), std::nullopt, false},
      {3, kToday.addDays(-2), 0.0, true},
      {2, kToday.addDays(-1), 1.0, false},
      // Today is never late, even with unfinished jobs.
      {1, kToday, 0.0, false},
      {4, kToday.addDays(1), 0.0, false},
  };
  for (const Case& c : cases) {
    const std::optional<MonthStat> stat = maintenanceStatOf(en(), c.count, c.day, kToday, late);
    ASSERT_EQ(stat.has_value(), c.progress.has_value()) << c.day.toString().toStdString();
    // The days without a statistic have been checked by now, and there is nothing to dereference
    // for them.
    if (!stat) continue;
    EXPECT_EQ(stat->progress, *c.progress);
    EXPECT_EQ(stat->missed, c.missed);
    EXPECT_EQ(stat->label, en().maintJobCount(c.count));
  }
  // The loop compares the label with the same function that makes it and would pass with any
  // wording, so the English text itself is pinned here.
  EXPECT_EQ(en().maintJobCount(3), "3 jobs");
}

}  // namespace work_move_rules
