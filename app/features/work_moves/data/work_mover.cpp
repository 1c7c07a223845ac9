/*
 * Completes a move once the new job or task exists, with the same sequence in both directions:
 * carry the files over, read the original again, remove it. The original goes last, so a failure
 * on the way there leaves it in place. If the files fail or the original has changed, undo takes
 * the new item away and an exception tells the caller. If only the second reading or the final
 * removal fails, both items stay and the outcome says so.
 */
#include "app/features/work_moves/data/work_mover.h"

#include "app/core/support/crash_reporting.h"

namespace app {

// The action is held by value, so its lambda and the repository and id captured in it live in this
// coroutine's frame until the removal ends. A failure here is reported and swallowed, so the
// caller goes on to throw its own exception.
QCoro::Task<void> WorkMover::undo(std::function<QCoro::Task<void>()> action, QString label) {
  try {
    co_await action();
  } catch (...) {
    CrashReporting::report(label, std::current_exception());
  }
}

QCoro::Task<MoveOutcome> WorkMover::finishTaskToJob(MaintenanceJob job, QList<TaskAttachment> media, Task task) const {
  const MaintenanceRepository jobs = jobs_;
  const QString jobId = job.id;
  const auto dropJob = [jobs, jobId]() -> QCoro::Task<void> { co_await jobs.removeJob(jobId); };
  if (!media.isEmpty()) {
    bool failed = false;
    try {
      auto copying = jobs_.adoptTaskAttachments(media, job.id, job.orgId);
      co_await std::move(copying);
    } catch (...) {
      CrashReporting::report(QStringLiteral("move task to job: photos"), std::current_exception());
      // C++ forbids co_await inside a catch handler, so the failure is only noted here and the
      // undo runs below.
      failed = true;
    }
    if (failed) {
      co_await undo(dropJob, QStringLiteral("move task to job: undo"));
      throw MovePhotosFailed();
    }
  }
  std::optional<Task> again;
  try {
    auto reading = tasks_->byId(task.id);
    again = co_await std::move(reading);
  } catch (...) {
    CrashReporting::report(QStringLiteral("move task to job: re-read original"), std::current_exception());
    // Without a fresh reading nothing shows whether the task may go, so neither item is touched.
    co_return MoveOutcome::movedOriginalKept;
  }
  // Only a top-level task nobody has finished or handed in may go; anything else keeps the task.
  const bool stillMovable = again && !again->parentTaskId && again->status != TaskStatus::awaitingApproval &&
                            again->status != TaskStatus::done;
  // An empty reading counts as changed too: the job is dropped even when the task itself is no
  // longer found.
  if (!stillMovable) {
    co_await undo(dropJob, QStringLiteral("move task to job: undo"));
    throw MoveOriginalChanged();
  }
  try {
    auto removing = tasks_->remove(task.id);
    co_await std::move(removing);
  } catch (...) {
    CrashReporting::report(QStringLiteral("move task to job: remove original"), std::current_exception());
    co_return MoveOutcome::movedOriginalKept;
  }
  co_return MoveOutcome::moved;
}

QCoro::Task<MoveOutcome> WorkMover::finishJobToTask(MaintenanceJob job, QString memberId, Task task) const {
  const std::shared_ptr<const TaskRepository> tasks = tasks_;
  const QString taskId = task.id;
  const auto dropTask = [tasks, taskId]() -> QCoro::Task<void> { co_await tasks->remove(taskId); };
  if (!job.photos.isEmpty()) {
    QList<MovedPhoto> photos;
    // A photo with no MIME type goes over as generic binary data.
    for (const JobPhoto& p : job.photos)
      photos << MovedPhoto{.storagePath = p.storagePath, .fileName = p.fileName,
                           .mimeType = p.mimeType.value_or(QStringLiteral("application/octet-stream")),
                           .thumbPath = p.thumbPath, .origin = p.origin};
    bool failed = false;
    try {
      co_await tasks_->adoptJobPhotos(task.orgId, photos, task.id, memberId);
    } catch (...) {
      CrashReporting::report(QStringLiteral("move job to task: photos"), std::current_exception());
      failed = true;
    }
    if (failed) {
      co_await undo(dropTask, QStringLiteral("move job to task: undo"));
      throw MovePhotosFailed();
    }
  }
  std::optional<MaintenanceJob> again;
  try {
    again = co_await jobs_.job(job.id);
  } catch (...) {
    CrashReporting::report(QStringLiteral("move job to task: re-read original"), std::current_exception());
    co_return MoveOutcome::movedOriginalKept;
  }
  // Any progress other than notStarted keeps the job and takes the new task back.
  if (again->progress != JobProgress::notStarted) {
    co_await undo(dropTask, QStringLiteral("move job to task: undo"));
    throw MoveOriginalChanged();
  }
  try {
    co_await jobs_.removeJob(job.id);
  } catch (...) {
    CrashReporting::report(QStringLiteral("move job to task: remove original"), std::current_exception());
    co_return MoveOutcome::movedOriginalKept;
  }
  co_return MoveOutcome::moved;
}

}  // namespace app
