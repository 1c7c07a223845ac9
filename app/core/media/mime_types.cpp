/*
 * Finds a MIME type in a fixed table that is built on the first call.
 */
#include "app/core/media/mime_types.h"

#include <QHash>

namespace app {

std::optional<QString> mimeForExtension(const std::optional<QString>& extension) {
  if (!extension) return std::nullopt;
  static const QHash<QString, QString> types{
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},      {"png", "image/png"},
      {"gif", "image/gif"},         {"webp", "image/webp"},      {"heic", "image/heic"},
      {"pdf", "application/pdf"},   {"txt", "text/plain"},       {"csv", "text/csv"},
      {"doc", "application/msword"}, {"docx", "application/msword"}, {"mp4", "video/mp4"},
      {"mov", "video/quicktime"},   {"m4v", "video/x-m4v"},      {"webm", "video/webm"},
  };
  // The keys are lower case and have no dot, so "JPG" finds image/jpeg while ".jpg" finds nothing.
  const auto it = types.find(extension->toLower());
  if (it == types.end()) return std::nullopt;
  return *it;
}

}  // namespace app
