#pragma once
// A photo or video that was taken or picked and is not uploaded yet.
#include "app/features/tasks/data/task_attachment.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace app {

struct PickedPhoto {
  QString name;  // the file name to store it under
  QByteArray bytes;
  std::optional<QString> mimeType;
  TaskAttachmentSource source = TaskAttachmentSource::upload;
  bool isVideo = false;
  std::optional<QByteArray> posterBytes;  // a video's JPEG poster, when one was made

  bool operator==(const PickedPhoto&) const = default;
};

}  // namespace app
