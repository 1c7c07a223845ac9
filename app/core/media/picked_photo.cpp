/*
 * Turns a photo's origin into its wire word and back, with upload as the fallback in both
 * directions.
 */
#include "app/core/media/picked_photo.h"

namespace app {

QString toWire(TaskAttachmentSource source) {
  return source == TaskAttachmentSource::camera ? QStringLiteral("camera") : QStringLiteral("upload");
}

TaskAttachmentSource taskAttachmentSourceFrom(const QJsonValue& value) {
  return value.toString() == QLatin1String("camera") ? TaskAttachmentSource::camera : TaskAttachmentSource::upload;
}

}  // namespace app
