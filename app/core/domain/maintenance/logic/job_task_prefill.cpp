/*
 * Copies a maintenance job into the starting values of a task; of the checklist steps only the
 * labels go along.
 */
#include "app/core/domain/maintenance/logic/job_task_prefill.h"

#include "app/l10n/app_localizations.h"

#include <algorithm>

namespace app {

TaskPrefill taskPrefillFromJob(const AppLocalizations& texts, const MaintenanceJob& job) {
  TaskPrefill p;
  p.title = texts.moveJobTaskTitle(job.placeName(texts));
  p.description = job.adminNote.value_or(QString()).trimmed();
  p.day = job.workDate;
  // The building wins: a job with both ids gets one place, not two.
  if (job.buildingOptionId) p.places = {BuildingPlace{*job.buildingOptionId}};
  else if (job.flatId) p.places = {FlatPlace{*job.flatId}};
  if (job.handymanId) p.assigneeIds = {*job.handymanId};
  QList<JobChecklistItem> steps = job.steps;
  // Sorts a copy, as the job is const; steps with equal sortOrder keep their stored order.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const JobChecklistItem& a, const JobChecklistItem& b) { return a.sortOrder < b.sortOrder; });
  for (const JobChecklistItem& s : steps) p.steps << s.label;
  p.categories = {TaskCategory::maintenance};
  p.photoRequired = job.photoRequired;
  p.permissionGranted = job.permissionGranted;
  return p;
}

}  // namespace app
