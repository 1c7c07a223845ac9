#pragma once
// Where a photo or file came from: picked from the device, or taken with the camera in the app.
// Task attachments, housekeeping proofs and maintenance photos keep it in their "source" column.

#include <QString>

#include <optional>

namespace app {

enum class TaskAttachmentSource { upload, camera };

// "camera" is the camera; anything else, none included, an upload.
[[nodiscard]] TaskAttachmentSource taskAttachmentSourceFrom(const std::optional<QString>& text);

}  // namespace app
