// The maintenance records and rules without a backend: how rows read, what blocks finishing and
// what needs attention, worked time, which jobs are late and how a day groups per handyman, and
// the task that raises a job's findings; the day plan's progress bar.
#include <gtest/gtest.h>

#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/domain/maintenance/data/maintenance_repository.h"
#include "app/core/domain/maintenance/logic/unfinished_jobs.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/maintenance/logic/day_groups.h"
#include "app/features/maintenance/logic/job_attention_task.h"
#include "app/features/maintenance/ui/handyman_today_screen.h"
#include "app/features/maintenance/ui/maintenance_day_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/prefs/prefs.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"

#include <QBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QTimeZone>

#include <malloc.h>

using namespace app;

namespace maintenance_rules {

// The handyman's day read at sign-out: its answer lands after the session's client is gone, and the
// read keeps its copy without reaching for that client (freed memory is scribbled over to show it).
TEST(MaintenanceReads, AMyDayReadThatOutlivesItsClientKeepsItsCopyForTheMemberWhoAsked) {
  // With M_PERTURB set, glibc overwrites freed blocks with a byte pattern, so a read through the
  // destroyed client meets garbage instead of old bytes that still look valid. The setting covers
  // the whole process, which is why it goes back to 0 once the read has ended.
  mallopt(M_PERTURB, 0xa5);
  auto http = std::make_shared<pobitest::FakeTransport>();
  http->yieldFirst = true;
  bool answered = false;
  // The handler notes that it ran, so the message of the later wait can tell a request that got no
  // answer from an answer the read never finished with.
  http->handler = [&answered](const pobi::HttpRequest&) {
    answered = true;
    return pobitest::jsonResponse(200, QJsonDocument(QJsonArray{QJsonObject{{"id", "j1"}, {"org_id", "o1"}, {"handyman_id", "h1"}, {"work_date", "2026-12-28"}}}).toJson());
  };
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  // The client sits in a unique_ptr because the test must end its life early, while the repository
  // goes on holding the raw pointer it got from client.get().
  auto client = std::make_unique<pobi::BackendClient>("http://backend.test", "anon", http,
                                                      pobi::AuthOptions{.autoRefreshToken = false});
  const MaintenanceRepository repo(client.get(), RowCache(prefs));
  const QDate day(2026, 12, 28);
  std::optional<QList<MaintenanceJob>> jobs;
  bool failed = false;
  // The coroutine lambda has a name for a reason: its by-reference captures live in the closure
  // object, and a temporary closure would be gone by the time the read resumes. Exceptions are
  // caught inside, so a failed read sets a flag and ends the wait at once instead of running into
  // the timeout.
  auto read = [&]() -> QCoro::Task<void> {
    try {
      jobs = co_await repo.myJobsOn(day, QStringLiteral("h1"), QStringLiteral("o1"));
    } catch (const std::exception& e) {
      failed = true;
      fprintf(stderr, "read failed: %s\n", e.what());
    }
  };
  auto running = read();
  // Waits only until the request has been recorded, not until its rows are back, so that the
  // client can be destroyed while the read is still under way.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !http->requests.empty(); }, 5'000));
  client.reset();
  // Either outcome ends this wait; the assertion after it then separates rows from a failure.
  ASSERT_TRUE(pobitest::waitUntil([&] { return jobs.has_value() || failed; }, 5'000)) << answered;
  mallopt(M_PERTURB, 0);
  ASSERT_TRUE(jobs.has_value());
  EXPECT_EQ(jobs->size(), 1);
  // A second RowCache over the same prefs looks the copy up, so what counts is what was stored and
  // not what the repository still holds. It is polled because the write may come after the rows
  // have been handed back. The key holds the organisation and the day asked for.
  EXPECT_TRUE(pobitest::waitUntil([&] { return RowCache(prefs).read(myJobsCacheKey(QStringLiteral("o1"), day)).has_value(); }, 5'000))
      << "no copy kept";
}

// The texts are looked up once, on first use, and the static pointer keeps them alive, so the
// returned reference stays valid for the rest of the run. The process-wide current localization is
// not touched, so tests using only this have nothing to restore.
const AppLocalizations& en() {
  static const std::shared_ptr<const AppLocalizations> texts(lookupAppLocalizations(L10nLocale(QStringLiteral("en"))));
  return *texts;
}

// Builds the smallest job row the tests here need. Values in extra win over the defaults because
// QJsonObject::insert replaces an existing key: passing {"id", 7} turns "j1" into a number.
QJsonObject jobRow(QJsonObject extra = {}) {
  QJsonObject row{{"id", "j1"}, {"org_id", "o1"}, {"work_date", "2026-03-14"}, {"flats", QJsonObject{{"name", "Harbour 2"}}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return row;
}

// An undefined status leaves the key out of the row, while a null one is stored as null. The two
// are different inputs for the parser, and the tests need to write both.
QJsonObject stepRow(const char* id, QJsonValue status, bool ticked = false, int sort = 0) {
  QJsonObject row{{"id", id}, {"label", QString("Step ") + id}, {"sort_order", sort}, {"ticked", ticked}};
  if (!status.isUndefined()) row.insert("status", status);
  return row;
}

// By default checklist_item_id is present but null, which makes a photo of the job as a whole;
// passing a step's id ties the photo to that step.
QJsonObject photoRow(const char* id, const char* source, QJsonValue item = {}) {
  return {{"id", id}, {"job_id", "j1"}, {"storage_path", QString("o1/j1/") + id + ".jpg"}, {"source", source},
          {"created_at", "2026-03-14T10:00:00+00:00"}, {"checklist_item_id", item}};
}

TEST(MaintenanceRecords, StepStatusesReadFromStatusThenTick) {
  struct Case { QJsonValue status; bool ticked; ChecklistStatus expected; };
  // A status that is null or absent falls back to the tick. A known status wins over the tick, so
  // "done" with ticked false is still done. An unknown text does not fall back: "Done" with a
  // capital reads as pending although the row is ticked.
  const Case cases[] = {
      {QJsonValue(), true, ChecklistStatus::done},        {QJsonValue(), false, ChecklistStatus::pending},
      {"issue", true, ChecklistStatus::issue},            {"done", false, ChecklistStatus::done},
      {"Done", true, ChecklistStatus::pending},           {QJsonValue(QJsonValue::Undefined), true, ChecklistStatus::done},
  };
  for (const Case& c : cases) {
    // The row starts without a status key and gets one only when the case has a value, which keeps
    // the null case apart from the absent one.
    QJsonObject row = stepRow("s", QJsonValue::Undefined, c.ticked);
    if (!c.status.isUndefined()) row.insert("status", c.status);
    EXPECT_EQ(JobChecklistItem::fromJson(row).status, c.expected) << c.status.toString().toStdString();
  }
}

// A flagged step is answered: the day's card counts it as the job screen does.
TEST(MaintenanceRecords, TheJobCardCountsAnsweredStepsAsTheJobScreenDoes) {
  // The card is built without being given any texts, so the English ones have to be the current
  // localization while it exists. That setting is shared by the process, hence the copy kept here
  // and put back at the end.
  const auto before = AppLocalizations::current();
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
  struct Case {
    std::vector<const char*> steps;
    int answered;
    const char* chip;
  } cases[] = {
      {{"pending", "pending", "pending", "pending"}, 0, "0/4 done"},
      {{"issue", "pending", "pending", "pending"}, 1, "1/4 done"},
      {{"done", "issue", "done", "pending"}, 3, "3/4 done"},
      {{"issue", "issue"}, 2, "2/2 done"},
  };
  for (const Case& c : cases) {
    QJsonArray steps;
    // Id and sort order are taken from the array's size before the append, so they run 0, 1, 2 and
    // stay unique. Only "done" steps are ticked; an "issue" step therefore has to be counted by
    // its status. For done, issue, done, pending that gives 3 of 4.
    for (const char* status : c.steps) steps.append(stepRow(std::to_string(steps.size()).c_str(), status, QString(status) == "done", int(steps.size())));
    const MaintenanceJob job = MaintenanceJob::fromJson(jobRow({{"maintenance_job_checklist_items", steps}}));
    EXPECT_EQ(job.answeredCount(), c.answered) << c.chip;
    MyJobCard card(job, [] {});
    // The chip is found by an object name ending in the job's id, which is the "j1" that jobRow
    // fills in.
    auto* chip = card.findChild<QWidget*>("my-job-steps-j1");
    ASSERT_TRUE(chip) << c.chip;
    auto* text = chip->findChild<StyledText*>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QString::fromLatin1(c.chip));
  }
  AppLocalizations::setCurrent(before);
}

TEST(MaintenanceRecords, AJobReadsItsStepsInOrderAndItsPhotosBySource) {
  // The steps are listed against their sort order, 20 before 10, so finding "a" first shows that
  // parsing sorts them and does not keep the row's order.
  const MaintenanceJob job = MaintenanceJob::fromJson(jobRow({
      {"progress", "started"},
      {"maintenance_job_checklist_items", QJsonArray{stepRow("b", "done", true, 20), stepRow("a", "pending", false, 10)}},
      {"maintenance_job_photos", QJsonArray{photoRow("p1", "brief"), photoRow("p2", "proof_asked", "a"), photoRow("p3", "other")}},
  }));
  // "started" is not a progress the parser knows. It reads as not started and leaves the rest of
  // the row usable, unlike a required value of the wrong type, which throws.
  EXPECT_EQ(job.progress, JobProgress::notStarted);
  ASSERT_EQ(job.steps.size(), 2);
  EXPECT_EQ(job.steps[0].id, "a");
  EXPECT_EQ(job.briefPhotos().size(), 1);
  // Both photos that are not "brief" count as proof, including the one with the unknown source
  // "other". The photo tied to step "a" is counted here and again under stepPhotos.
  EXPECT_EQ(job.proofPhotos().size(), 2);
  EXPECT_EQ(job.stepPhotos("a").size(), 1);
  EXPECT_EQ(job.placeName(en()), "Harbour 2");
  // A required value of the wrong type fails the whole row.
  EXPECT_ANY_THROW(MaintenanceJob::fromJson(jobRow({{"id", 7}})));
  QJsonObject noJob = photoRow("p", "brief");
  // A photo has to name its job: with job_id missing, parsing throws instead of giving a photo
  // that belongs nowhere.
  noJob.remove("job_id");
  EXPECT_ANY_THROW(JobPhoto::fromJson(noJob));
}

TEST(MaintenanceRecords, VideosAreToldByTypeOrExtension) {
  struct Case { QJsonValue mime; QJsonValue name; bool video; };
  // One sign is enough: video/quicktime makes a video of "photo.jpg", and without a type the
  // extension decides, whatever its case. A ".webm" in the middle of a name does not count, and
  // with neither type nor name the file is not a video.
  const Case cases[] = {{QJsonValue(), "clip.MOV", true}, {"video/quicktime", "photo.jpg", true},
                        {QJsonValue(), "notes", false},  {QJsonValue(), QJsonValue(), false},
                        {"image/jpeg", "a.webm.jpg", false}};
  for (const Case& c : cases) {
    QJsonObject row = photoRow("p", "brief");
    row.insert("mime_type", c.mime);
    row.insert("file_name", c.name);
    EXPECT_EQ(JobPhoto::fromJson(row).isVideo(), c.video) << c.name.toString().toStdString();
  }
}

TEST(MaintenanceRecords, FinishingAndAttentionFollowStepsPhotosAndTheNote) {
  struct Case {
    const char* what;
    QJsonObject row;
    std::optional<FinishBlocker> blocker;
    bool attention;
  };
  const QJsonArray issueOnly{stepRow("a", "issue")};
  const QJsonArray onePending{stepRow("a", "pending"), stepRow("b", "done")};
  const QJsonArray allDone{stepRow("a", "done")};
  // Pending steps are reported before a missing photo, so a job lacking both names the steps. A
  // step with an issue is answered and does not block. Attention needs a finished job plus an
  // issue or a note: the note "x" on a running job raises nothing, while on a finished job even a
  // note of one space does. A photo taken for a step also satisfies the job's photo demand.
  const Case cases[] = {
      {"no embeds, photo asked", jobRow({{"photo_required", true}}), FinishBlocker::photo, false},
      {"no embeds", jobRow(), std::nullopt, false},
      {"pending step first", jobRow({{"photo_required", true}, {"maintenance_job_checklist_items", onePending}}),
       FinishBlocker::steps, false},
      {"an issue does not block", jobRow({{"maintenance_job_checklist_items", issueOnly}}), std::nullopt, false},
      {"finished with an issue", jobRow({{"progress", "finished"}, {"maintenance_job_checklist_items", issueOnly}}),
       std::nullopt, true},
      {"finished with a note", jobRow({{"progress", "finished"}, {"worker_note", " "}, {"maintenance_job_checklist_items", allDone}}),
       std::nullopt, true},
      {"note while running", jobRow({{"progress", "in_progress"}, {"worker_note", "x"}}), std::nullopt, false},
      {"step photo is proof", jobRow({{"photo_required", true}, {"maintenance_job_photos", QJsonArray{photoRow("p", "proof_asked", "a")}}}),
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    const MaintenanceJob job = MaintenanceJob::fromJson(c.row);
    EXPECT_EQ(job.finishBlocker(), c.blocker) << c.what;
    EXPECT_EQ(job.needsAttention(), c.attention) << c.what;
  }
}

TEST(MaintenanceRecords, WorkedTimeLeavesOutPausesAndNeverGoesNegative) {
  MaintenanceJob job = MaintenanceJob::fromJson(jobRow({{"progress", "in_progress"},
                                                        {"started_at", "2026-03-14T09:00:00+00:00"},
                                                        {"paused_seconds", 600},
                                                        {"paused_at", "2026-03-14T10:00:00+00:00"}}));
  const pobi::Instant at = *pobi::Instant::parse("2026-03-14T10:30:00+00:00");
  // The open pause stops the clock at 10:00, so the half hour up to 10:30 adds nothing. From 09:00
  // to 10:00 is 60 minutes, and the 600 seconds of earlier pauses leave 50.
  EXPECT_EQ(job.activeElapsedSeconds(at), 50 * 60);
  // A device clock behind the server's start: nothing worked yet, not a negative time.
  job.pausedAt.reset();
  // Five minutes since the start less ten minutes of pauses would be -300 seconds, and the result
  // is held at 0.
  EXPECT_EQ(job.activeElapsedSeconds(*pobi::Instant::parse("2026-03-14T09:05:00+00:00")), 0);
  // A job that was never started has no worked time at all, which callers can tell from a worked
  // time of zero.
  job.startedAt.reset();
  EXPECT_EQ(job.activeElapsedSeconds(at), std::nullopt);
}

// Fills the fields directly and skips the JSON parser, so the rule tests depend only on the values
// they set. Without a handyman the job is unassigned.
MaintenanceJob job(const char* id, QDate day, JobProgress progress, int sort = 0, std::optional<QString> handyman = {}) {
  MaintenanceJob j;
  j.id = id;
  j.orgId = "o1";
  j.workDate = day;
  j.progress = progress;
  j.sortOrder = sort;
  j.handymanId = handyman;
  return j;
}

TEST(MaintenanceRules, UnfinishedJobsAreThoseOfEarlierDaysInDayAndSortOrder) {
  // The oldest job is from the 28th, two calendar days before. Where the clocks go forward in
  // between, that is only 47 hours, and dividing hours by 24 would give one day.
  const QDate today(2026, 3, 30);
  const QList<MaintenanceJob> jobs{
      job("today", today, JobProgress::notStarted),
      job("done-yesterday", today.addDays(-1), JobProgress::finished),
      job("late-b", today.addDays(-1), JobProgress::inProgress, 20),
      job("late-a", today.addDays(-1), JobProgress::notStarted, 10),
      job("older", today.addDays(-2), JobProgress::notStarted, 90),
  };
  // Today's job and the finished one drop out. The day outranks the sort order: "older" comes
  // first despite its 90, and within yesterday 10 goes before 20, although the list has them the
  // other way round.
  const QList<UnfinishedJob> late = unfinishedJobsBefore(jobs, today);
  QStringList ids;
  for (const UnfinishedJob& u : late) ids << u.job.id;
  EXPECT_EQ(ids, (QStringList{"older", "late-a", "late-b"}));
  // Two days late across the night summer time begins (29 March 2026 in Europe).
  EXPECT_EQ(late.first().daysLate(today), 2);
  // Grouping keeps the order it is given, so the second group is yesterday's, holding both of its
  // jobs.
  const auto days = groupUnfinishedJobsByDay(late);
  ASSERT_EQ(days.size(), 2);
  EXPECT_EQ(days[1].first, today.addDays(-1));
  EXPECT_EQ(days[1].second.size(), 2);
}

TEST(MaintenanceRules, DayGroupsPutUnassignedFirstThenNamesThenIds) {
  const QDate day(2026, 3, 14);
  const QList<MaintenanceJob> jobs{job("1", day, JobProgress::notStarted, 0, QString("u2")),
                                   job("2", day, JobProgress::notStarted, 0, QString("u1")),
                                   job("3", day, JobProgress::notStarted),
                                   job("4", day, JobProgress::notStarted, 0, QString("u3")),
                                   job("5", day, JobProgress::notStarted, 0, QString("u2"))};
  // "bob" and "Bob" are equal once case is ignored, so the id has to break the tie and u1 comes
  // before u2. A case-sensitive order would not show that.
  const QHash<QString, QString> names{{"u1", "bob"}, {"u2", "Bob"}, {"u3", "Anna"}};
  // The label for unassigned jobs would sort last as a name. Its group coming first shows that the
  // place is fixed and does not follow from the label.
  const QList<HandymanDay> groups = groupJobsByHandyman(jobs, [&](const QString& id) { return names.value(id); }, "Zzz nobody");
  QStringList order;
  for (const HandymanDay& g : groups) order << g.id.value_or("none") + "=" + QString::number(g.jobs.size());
  EXPECT_EQ(order, (QStringList{"none=1", "u3=1", "u1=1", "u2=2"}));
  // Inside a group the jobs keep their given order: u2 has "1" and "5", and "1" stays in front.
  EXPECT_EQ(groups.last().jobs.first().id, "1");
}

TEST(MaintenanceRules, AHandymansDayGoesByArrivalUnlessOrderedByHand) {
  const QDate day(2026, 3, 14);
  auto at = [&](const char* id, std::optional<QString> flat, bool manual = false) {
    MaintenanceJob j = job(id, day, JobProgress::notStarted);
    j.flatId = flat;
    j.manualOrder = manual;
    return j;
  };
  // "b" has no flat: it goes by its own id, which no arrival time is stored under.
  const QList<MaintenanceJob> jobs{at("a", QString("f1")), at("b", std::nullopt), at("c", QString("f3")), at("d", QString("f4"))};
  // Arrival times are keyed by flat id, or by the job's own id when it has no flat. Jobs with a
  // time come first, earliest first, and the rest follow in stored order: 09:30 for f4 and 14:00
  // for f3 give d, c, then a, b.
  struct Case { const char* name; QHash<QString, QTime> etas; bool manual; QStringList expected; };
  const Case cases[] = {
      {"no times", {}, false, {"a", "b", "c", "d"}},
      {"timed first, earliest first", {{"f4", QTime(9, 30)}, {"f3", QTime(14, 0)}}, false, {"d", "c", "a", "b"}},
      {"same minute keeps stored order", {{"f3", QTime(11, 0, 40)}, {"f1", QTime(11, 0)}}, false, {"a", "c", "b", "d"}},
      {"a time under the job id of a flatless job", {{"b", QTime(8, 0)}}, false, {"b", "a", "c", "d"}},
      {"one job ordered by hand keeps the day", {{"f4", QTime(9, 30)}}, true, {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    // Each case works on its own copy, so the mark set for the manual case does not reach the
    // shared list.
    QList<MaintenanceJob> day_ = jobs;
    // Marking one job out of four is enough to switch the whole day to its stored order; d then
    // stays last despite its 09:30 arrival.
    if (c.manual) day_[2].manualOrder = true;
    QStringList ids;
    for (const MaintenanceJob& j : orderJobsForWorker(day_, c.etas)) ids << j.id;
    EXPECT_EQ(ids, c.expected) << c.name;
  }
}

TEST(MaintenanceRules, AttentionTaskCarriesTheNoteTheIssuesAndThePlace) {
  MaintenanceJob j = MaintenanceJob::fromJson(jobRow({
      {"flat_id", "f1"},
      {"progress", "finished"},
      {"finished_at", "2026-03-14T12:00:00+00:00"},
      {"worker_note", "  Door sticks "},
      {"maintenance_job_checklist_items",
       QJsonArray{QJsonObject{{"id", "a"}, {"label", "Tap"}, {"status", "issue"}, {"issue_note", "  still drips  "},
                              {"issue_at", "2026-03-14T11:00:00+00:00"}},
                  QJsonObject{{"id", "b"}, {"label", "Sink"}, {"status", "issue"}}}},
  }));
  // The last argument says whether the worker's note counts. When it does, the trimmed note opens
  // the description, and each issue follows on its own line as label and note, or as the label
  // alone when it has no note.
  const TaskPrefill counted = jobAttentionPrefill(en(), j, true);
  EXPECT_EQ(counted.title, "Harbour 2 needs attention");
  EXPECT_EQ(counted.description, "Door sticks\nTap — still drips\nSink");
  // No note time: the latest issue time.
  EXPECT_EQ(counted.start, pobi::Instant::parse("2026-03-14T11:00:00+00:00"));
  ASSERT_EQ(counted.places.size(), 1);
  EXPECT_TRUE(counted.places.first().isFlat());
  // With the note left out, the issue lines stay exactly as they were, and no empty first line
  // remains.
  EXPECT_EQ(jobAttentionDescription(en(), j, false), "Tap — still drips\nSink");

  // Without issues the note alone decides: nothing is raised when it does not count, and it is
  // enough by itself when it does. As there is no issue time left either, the flagged time falls
  // back to when the job was finished.
  j.steps.clear();
  EXPECT_FALSE(hasJobAttentionToRaise(j, false));
  EXPECT_TRUE(hasJobAttentionToRaise(j, true));
  EXPECT_EQ(jobAttentionFlaggedAt(j, true), pobi::Instant::parse("2026-03-14T12:00:00+00:00"));
  // A job without a flat still gives a prefill, only with an empty list of places.
  j.flatId.reset();
  EXPECT_TRUE(jobAttentionPrefill(en(), j, true).places.isEmpty());
}

}  // namespace maintenance_rules

namespace maintenance_bar {

// Which keyed pieces a progress bar draws, in order, with their stretch.
QStringList piecesOf(int done, int total) {
  SegmentBar bar(done, total, QStringLiteral("h1"), QStringLiteral("day"));
  QStringList out;
  // The cast further down is unchecked, so this helper relies on the bar's layout being a box
  // layout.
  auto* row = bar.layout();
  // Layout items that hold no widget, such as spacing, are skipped. The index still counts them,
  // so the stretch read belongs to the widget just found.
  for (int i = 0; i < row->count(); ++i)
    if (QWidget* w = row->itemAt(i)->widget())
      out << w->objectName() + QLatin1Char(':') + QString::number(static_cast<QBoxLayout*>(row)->stretch(i));
  return out;
}

TEST(SegmentBar, DrawsASegmentPerItemUpToTwelveThenTwoProportionalParts) {
  EXPECT_TRUE(piecesOf(0, 0).isEmpty());
  // Twelve is the last total drawn piece by piece, each with stretch 1. From 13 on the stretches
  // carry the proportion: 4 of 13 done gives parts of 4 and 9. A part that would be zero is left
  // out, so 0 of 13 and 13 of 13 draw a single piece.
  const QStringList twelve = piecesOf(5, 12);
  ASSERT_EQ(twelve.size(), 12);
  EXPECT_EQ(twelve.first(), "day-seg-h1-0:1");
  EXPECT_EQ(twelve.last(), "day-seg-h1-11:1");
  EXPECT_EQ(piecesOf(4, 13), (QStringList{"day-done-h1:4", "day-left-h1:9"}));
  EXPECT_EQ(piecesOf(0, 13), (QStringList{"day-left-h1:13"}));
  EXPECT_EQ(piecesOf(13, 13), (QStringList{"day-done-h1:13"}));
  SegmentBar bar(1, 3, QStringLiteral("h1"), QStringLiteral("board"));
  EXPECT_EQ(bar.objectName(), "board-bar-h1");
}

TEST(SegmentBar, FillsTheFirstDoneSegmentsWithTheAccent) {
  SegmentBar bar(2, 3, QStringLiteral("h1"), QStringLiteral("day"));
  bar.resize(90, 4);
  QImage image(bar.size(), QImage::Format_ARGB32);
  // A new QImage has undefined contents, so without this fill a pixel the bar does not paint could
  // happen to match the accent.
  image.fill(Qt::transparent);
  // Showing the bar makes its layout run, which gives the segments the geometry that is read
  // below.
  bar.show();
  bar.render(&image);
  const QColor accent = AppTheme::colors().accent;
  // Allows a difference of up to 7 in red and in green, so small rounding while painting does not
  // fail the test. Blue is not compared.
  auto near = [](QColor a, QColor b) { return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8; };
  for (int i = 0; i < 3; ++i) {
    auto* seg = bar.findChild<QWidget*>(QStringLiteral("day-seg-h1-%1").arg(i));
    ASSERT_TRUE(seg);
    // The pixel is taken from the middle of each segment, away from its edges. With 2 of 3 done,
    // segments 0 and 1 must match the accent and segment 2 must not.
    EXPECT_EQ(near(image.pixelColor(seg->geometry().center()), accent), i < 2) << i;
  }
}

}  // namespace maintenance_bar
