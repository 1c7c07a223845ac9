#pragma once
// The MIME types the app names its files by, from their extensions.
#include <QString>

#include <optional>

namespace app {

// The MIME type of a file extension (any case), or none.
[[nodiscard]] std::optional<QString> mimeForExtension(const std::optional<QString>& extension);

}  // namespace app
