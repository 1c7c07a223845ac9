#pragma once
// The one way between the task screens and the backend: the task lists (in pages, with a device copy
// for a first paint), single and archived tasks, creating and editing through the server's
// functions, status changes, a worker's own part, archiving, deleting and nudging; and a task's files,
// comments and repeating rules. Every failure reaches the caller unchanged.
#include "app/core/data/row_cache.h"
#include "app/core/domain/tasks/data/task_attachment.h"
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/places/place_ref.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/instant.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

inline const QString kTaskAttachmentsBucket = QStringLiteral("task-attachments");
inline const QString kMyTasksCacheName = QStringLiteral("tasks_mine");
inline const QString kOrgTasksCacheName = QStringLiteral("tasks_org");
inline constexpr qint64 kTaskPageSize = 1000;
inline constexpr int kArchivePageDefault = 50;
inline constexpr int kTaskSignedUrlSecs = 3600;

struct NewTask {
  QStringList assigneeIds;
  std::optional<QString> attentionKey;
  QList<TaskCategory> categories;
  QString description;
  std::optional<pobi::Instant> due;
  QString id;  // made on the device once per editor opening, so a repeated send makes no second task
  bool mandatory = false;
  bool permissionGranted = false;
  bool photoRequired = false;
  QList<PlaceRef> places;
  TaskPriority priority = TaskPriority::medium;
  std::optional<pobi::Instant> start;
  QStringList stepTitles;
  QString title;
  QStringList watcherIds;
};

struct TaskStep {
  QString id;  // the step's row id; new steps carry one made on the device
  QString title;
};

struct TaskEdit {
  QStringList assigneeIds;
  QList<TaskCategory> categories;
  QString description;
  std::optional<pobi::Instant> due;
  QString id;
  bool mandatory = false;
  bool permissionGranted = false;
  bool photoRequired = false;
  QList<PlaceRef> places;
  TaskPriority priority = TaskPriority::medium;
  std::optional<pobi::Instant> start;
  QList<TaskStep> steps;
  QString title;
  QStringList watcherIds;
};

struct NudgeResult {
  int nudged = 0;
  int skipped = 0;  // already nudged in the last hour
  bool operator==(const NudgeResult&) const = default;
};

// A maintenance job's photo that moves over to a task.
struct MovedPhoto {
  QString storagePath;  // in "maintenance-photos"
  std::optional<QString> fileName;
  QString mimeType;
  std::optional<QString> thumbPath;
  TaskAttachmentSource origin = TaskAttachmentSource::upload;
};

// The arguments the server's functions receive.
[[nodiscard]] QJsonObject createTaskArgs(const NewTask& task);
[[nodiscard]] QJsonObject updateTaskArgs(const TaskEdit& task);
// Both throw std::invalid_argument ("assigneeIds") without an assignee.
void requireAssignees(const QStringList& assigneeIds);
// The answer of "nudge_tasks"; anything but an object counts as nothing done.
[[nodiscard]] NudgeResult nudgeResultOf(const QJsonValue& answer);
// The device copy of a task list; none without a cache, without a copy or when any row is unreadable.
[[nodiscard]] std::optional<QList<Task>> cachedTasks(const std::optional<RowCache>& cache, bool mine);

class TaskRepository {
 public:
  TaskRepository(pobi::BackendClient* client, std::optional<RowCache> cache) : client_(client), cache_(std::move(cache)) {}

  // Top-level tasks not archived and not finished more than 30 days ago, by due date (undated last),
  // then id. `mine` only names the device copy: which rows come back is the backend's decision.
  [[nodiscard]] QCoro::Task<QList<Task>> tasks(bool mine = false) const;
  [[nodiscard]] QCoro::Task<std::optional<Task>> byId(QString id) const;
  [[nodiscard]] QCoro::Task<bool> anyTask() const;
  [[nodiscard]] QCoro::Task<QList<Task>> archivedTasks(qint64 offset, int limit = kArchivePageDefault) const;

  [[nodiscard]] QCoro::Task<Task> create(NewTask task) const;
  [[nodiscard]] QCoro::Task<void> update(TaskEdit task) const;
  // Throw TaskNotMoved when no row changed (gone, or refused by the backend's rules).
  [[nodiscard]] QCoro::Task<void> start(QString id) const;
  [[nodiscard]] QCoro::Task<void> approve(QString id) const;
  [[nodiscard]] QCoro::Task<void> markDone(QString id) const;
  [[nodiscard]] QCoro::Task<void> setStatus(QString id, bool done) const;
  [[nodiscard]] QCoro::Task<void> bounce(QString id, QString note) const;
  [[nodiscard]] QCoro::Task<void> markMyPartDone(QString taskId) const;
  [[nodiscard]] QCoro::Task<void> unmarkMyPart(QString taskId) const;
  [[nodiscard]] QCoro::Task<void> archive(QString id) const;
  [[nodiscard]] QCoro::Task<void> restore(QString id) const;
  // The task's stored files first (a storage failure keeps the task), then the row.
  [[nodiscard]] QCoro::Task<void> remove(QString id) const;
  [[nodiscard]] QCoro::Task<NudgeResult> nudge(QStringList taskIds) const;

  [[nodiscard]] QCoro::Task<QList<TaskAttachment>> attachments(QString taskId) const;
  [[nodiscard]] QCoro::Task<TaskAttachment> addAttachment(QByteArray bytes, QString fileName, QString mimeType,
                                                          QString orgId, TaskAttachmentSource source, QString taskId,
                                                          std::optional<QByteArray> thumbBytes,
                                                          QString uploadedBy) const;
  [[nodiscard]] QCoro::Task<void> removeAttachment(TaskAttachment attachment) const;
  [[nodiscard]] QCoro::Task<QString> signedUrlForPath(QString storagePath) const;
  [[nodiscard]] QCoro::Task<QString> signedUrl(TaskAttachment attachment) const;

  [[nodiscard]] QCoro::Task<QList<TaskUpdate>> updatesFor(QString taskId) const;
  [[nodiscard]] QCoro::Task<TaskUpdate> postUpdate(QString body, QString orgId, QString taskId) const;

  [[nodiscard]] QCoro::Task<QList<TaskRecurrence>> recurrences() const;
  // The first run is worked out here in the zone; the backend makes the tasks and moves the run on.
  [[nodiscard]] QCoro::Task<TaskRecurrence> createRecurrence(QString timeOfDay, QList<int> weekdays,
                                                             QString createdBy, RecurrenceFreq frequency,
                                                             QString orgId, QJsonObject templ, QString zone) const;
  [[nodiscard]] QCoro::Task<void> setRecurrenceActive(bool active, QString ruleId) const;
  [[nodiscard]] QCoro::Task<void> deleteRecurrence(QString ruleId) const;
  // Makes the tasks of the organisation's repeating rules whose run has come; returns how many.
  [[nodiscard]] QCoro::Task<int> runDueRecurrences() const;

  // Copies a job's photos into the task's folder with their rows; on a failure the copies made so far
  // are removed and the failure goes on.
  [[nodiscard]] QCoro::Task<void> adoptJobPhotos(QString orgId, QList<MovedPhoto> photos, QString taskId,
                                                 QString uploadedBy) const;

  [[nodiscard]] pobi::BackendClient* client() const { return client_; }

 private:
  [[nodiscard]] QCoro::Task<void> setStatusChecked(QString id, TaskStatus status) const;
  [[nodiscard]] std::optional<QString> uid() const;

  pobi::BackendClient* client_;
  std::optional<RowCache> cache_;
};

}  // namespace app
