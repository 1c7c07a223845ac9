/*
 * Reads a stored source value; the match is case-sensitive, so "Camera" gives upload.
 */
#include "app/features/tasks/data/task_attachment.h"

#include <QString>

namespace app {

TaskAttachmentSource taskAttachmentSourceFrom(const QJsonValue& value) {
  return value.toString() == QLatin1String("camera") ? TaskAttachmentSource::camera : TaskAttachmentSource::upload;
}

}  // namespace app
