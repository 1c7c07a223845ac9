#pragma once
// The pure rules that fill a new job from a task, a flat's attention or a check, and a new task from
// a job; and which of a task's files can go with it to a job.
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/domain/tasks/data/task_attachment.h"
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/domain/work_moves/data/work_move.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

struct SplitAttachments {
  QList<TaskAttachment> documents;  // cannot go to a job
  QList<TaskAttachment> media;      // photos and videos
};

[[nodiscard]] JobPrefill jobPrefillFromCheck(const AssignmentFlat& flat);
[[nodiscard]] JobPrefill jobPrefillFromFlat(const AppLocalizations& texts, const AssignmentFlat& flat,
                                            const QList<AssignmentChecklistItem>& lines, bool noteCounts);
// `zone` none: the organisation's zone.
[[nodiscard]] JobPrefill jobPrefillFromTask(const Task& task, const QSet<QString>& handymanIds, const QDate& today,
                                            const std::optional<QString>& zone);
[[nodiscard]] TaskPrefill taskPrefillFromJob(const AppLocalizations& texts, const MaintenanceJob& job);
[[nodiscard]] SplitAttachments splitForJob(const QList<TaskAttachment>& attachments);

}  // namespace app
