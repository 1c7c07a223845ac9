#pragma once
// A photo or video that was taken or picked and is not uploaded yet, and where it came from. Task
// files, housekeeping proofs and maintenance photos all record that origin.
#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace app {

enum class TaskAttachmentSource { upload, camera };

[[nodiscard]] QString toWire(TaskAttachmentSource source);
// "camera" is camera; anything else, null included, is upload.
[[nodiscard]] TaskAttachmentSource taskAttachmentSourceFrom(const QJsonValue& value);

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
