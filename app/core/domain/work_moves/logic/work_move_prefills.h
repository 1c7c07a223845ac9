#pragma once
// The pure rules that fill a new job from a task, and which of a task's files can go with it to a job.
#include "app/core/domain/tasks/data/task_attachment.h"
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/domain/work_moves/data/work_move.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

struct SplitAttachments {
  QList<TaskAttachment> documents;  // cannot go to a job
  QList<TaskAttachment> media;      // photos and videos
};

// `zone` none: the organisation's zone.
[[nodiscard]] JobPrefill jobPrefillFromTask(const Task& task, const QSet<QString>& handymanIds, const QDate& today,
                                            const std::optional<QString>& zone);
[[nodiscard]] SplitAttachments splitForJob(const QList<TaskAttachment>& attachments);

}  // namespace app
