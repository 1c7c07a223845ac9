/*
 * Turns a task into the values that prefill a job, and sorts a task's attachments into media and
 * documents. The arguments are only read; whatever the task leaves open stays unset in the result,
 * except the day, which falls back to the given today.
 */
#include "app/core/domain/work_moves/logic/work_move_prefills.h"

#include "app/core/time/work_clock.h"

namespace app {

namespace {

QList<PlaceRef> placesOf(const Task& task) {
  QList<PlaceRef> places;
  for (const TaskPlace& p : task.places) {
    // A place with both ids counts as the building; one with neither is left out.
    if (p.buildingOptionId) places << BuildingPlace{*p.buildingOptionId};
    else if (p.flatId) places << FlatPlace{*p.flatId};
  }
  return places;
}

bool isImage(const TaskAttachment& a) {
  if (a.mimeType.value_or(QString()).startsWith(QLatin1String("image/"))) return true;
  // The name decides when the type does not: "IMG_1.HEIC" without a type is still an image.
  const QString name = a.fileName.toLower();
  for (const char* ext : {".jpg", ".jpeg", ".png", ".gif", ".webp", ".heic"})
    if (name.endsWith(QLatin1String(ext))) return true;
  return false;
}

bool isVideo(const TaskAttachment& a) {
  if (a.mimeType.value_or(QString()).startsWith(QLatin1String("video/"))) return true;
  // Takes what follows the last dot. A name without a dot is returned whole, so a file named just
  // "mp4" counts as a video.
  const QString ext = a.fileName.section(QLatin1Char('.'), -1).toLower();
  return ext == QLatin1String("mp4") || ext == QLatin1String("mov") || ext == QLatin1String("m4v") ||
         ext == QLatin1String("webm");
}

}  // namespace

JobPrefill jobPrefillFromTask(const Task& task, const QSet<QString>& handymanIds, const QDate& today,
                              const std::optional<QString>& zone) {
  JobPrefill p;
  QStringList handymen;
  for (const QString& id : task.assigneeIds())
    if (handymanIds.contains(id)) handymen << id;
  // With two or more matching assignees the choice stays open instead of falling on the first.
  if (handymen.size() == 1) p.handymanId = handymen.first();
  const QString title = task.title.trimmed();
  const QString description = task.description.value_or(QString()).trimmed();
  p.note = description.isEmpty() ? title : title + QLatin1Char('\n') + description;
  p.places = placesOf(task);
  p.photoRequired = task.photoRequired;
  p.permissionGranted = task.permissionGranted;
  if (task.hasSubtasks()) {
    QStringList steps;
    for (const Task& sub : task.subtasks) steps << sub.title;
    p.steps = steps;
  }
  p.day = today;
  // The start is tried before the due time, each as a date in the given zone. With today the 10th,
  // a start on the 8th and a due time on the 12th, the day is the 12th; if both are past it stays
  // the 10th.
  for (const std::optional<pobi::Instant>& at : {task.startAt, task.dueAt}) {
    if (!at) continue;
    const QDate d = OrgClock::inZone(*at, zone).date();
    if (d >= today) {
      p.day = d;
      break;
    }
  }
  return p;
}

SplitAttachments splitForJob(const QList<TaskAttachment>& attachments) {
  SplitAttachments split;
  // The conditional picks the list to append to, so each attachment lands in exactly one and keeps
  // its order.
  for (const TaskAttachment& a : attachments) (isImage(a) || isVideo(a) ? split.media : split.documents) << a;
  return split;
}

}  // namespace app
