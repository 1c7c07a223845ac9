/*
 * Turns a job's findings into the start values of a task. The note is read through countedNote()
 * throughout, so one that no longer counts drops out of the test, the time and the text alike.
 * jobAttentionPrefill() does not check that there is anything to raise; hasJobAttentionToRaise()
 * answers that.
 */
#include "app/features/maintenance/logic/job_attention_task.h"

#include "app/l10n/app_localizations.h"

#include <QStringList>

namespace app {

namespace {

QString countedNote(const MaintenanceJob& job, bool noteCounts) {
  return noteCounts ? job.workerNote.value_or(QString()).trimmed() : QString();
}

}  // namespace

bool hasJobAttentionToRaise(const MaintenanceJob& job, bool noteCounts) {
  return !countedNote(job, noteCounts).isEmpty() || job.issueCount() > 0;
}

std::optional<pobi::Instant> jobAttentionFlaggedAt(const MaintenanceJob& job, bool noteCounts) {
  // A dated note wins even over a later problem step; a note without a time falls through to the
  // steps.
  if (!countedNote(job, noteCounts).isEmpty() && job.workerNoteAt) return job.workerNoteAt;
  std::optional<pobi::Instant> latest;
  // Problems at 09:10 and 11:30 give 11:30; those without a time are passed over.
  for (const JobChecklistItem& step : job.steps)
    if (step.isIssue() && step.issueAt && (!latest || *latest < *step.issueAt)) latest = step.issueAt;
  if (latest) return latest;
  return job.progress == JobProgress::finished ? job.finishedAt : std::nullopt;
}

QString jobAttentionDescription(const AppLocalizations& texts, const MaintenanceJob& job, bool noteCounts) {
  QStringList lines;
  const QString note = countedNote(job, noteCounts);
  if (!note.isEmpty()) lines << note;
  for (const JobChecklistItem& step : job.steps) {
    if (!step.isIssue()) continue;
    const QString issue = step.issueNote.value_or(QString()).trimmed();
    // A problem without words is still listed, by its step's label alone.
    lines << (issue.isEmpty() ? step.label : texts.attentionFlaggedLine(step.label, issue));
  }
  return lines.join(QLatin1Char('\n'));
}

TaskPrefill jobAttentionPrefill(const AppLocalizations& texts, const MaintenanceJob& job, bool noteCounts) {
  TaskPrefill p;
  p.title = texts.attentionTaskTitle(job.placeName(texts));
  p.description = jobAttentionDescription(texts, job, noteCounts);
  p.start = jobAttentionFlaggedAt(job, noteCounts);
  // The building wins if both ids are set.
  if (job.buildingOptionId) p.places = {BuildingPlace{*job.buildingOptionId}};
  else if (job.flatId) p.places = {FlatPlace{*job.flatId}};
  p.categories = {TaskCategory::maintenance};
  return p;
}

}  // namespace app
