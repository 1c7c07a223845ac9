#include "app/features/tasks/data/task_attachment.h"

namespace app {

TaskAttachmentSource taskAttachmentSourceFrom(const std::optional<QString>& text) {
  return text == QLatin1String("camera") ? TaskAttachmentSource::camera : TaskAttachmentSource::upload;
}

}  // namespace app
