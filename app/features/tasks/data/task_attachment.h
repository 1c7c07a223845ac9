#pragma once
// Where a photo or file came from: picked from the device, or taken with the camera in the app.
// Task attachments, housekeeping proofs and maintenance photos keep it in their "source" column.

#include <QJsonValue>

namespace app {

enum class TaskAttachmentSource { upload, camera };

// "camera" is camera; anything else, null included, is upload.
[[nodiscard]] TaskAttachmentSource taskAttachmentSourceFrom(const QJsonValue& value);

}  // namespace app
