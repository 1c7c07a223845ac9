#pragma once
// A task's file in the bucket "task-attachments".
#include "app/core/media/picked_photo.h"
#include "platform/backend/instant.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace app {

struct TaskAttachment {
  QString id;
  QString storagePath;
  QString fileName;
  std::optional<QString> mimeType;
  std::optional<qint64> sizeBytes;
  QString uploadedBy;
  pobi::Instant createdAt;
  TaskAttachmentSource source = TaskAttachmentSource::upload;
  std::optional<QString> thumbPath;  // a preview image in the same bucket

  // Throws TaskFormatError (task_models.h).
  [[nodiscard]] static TaskAttachment fromJson(const QJsonObject& row);

  [[nodiscard]] bool isVideo() const;
  [[nodiscard]] bool isImage() const;
  // "", "512 B", "12 KB", "3.4 MB".
  [[nodiscard]] QString readableSize() const;

  bool operator==(const TaskAttachment&) const = default;
};

}  // namespace app
