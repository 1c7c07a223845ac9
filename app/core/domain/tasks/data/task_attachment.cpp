/*
 * Turns a backend row into an attachment and answers what the file is and how large it reads.
 * Parsing is strict: a required text that is missing, or an optional value of the wrong type,
 * throws and yields no attachment. The type questions look at the stored MIME type first and then
 * fall back to the file name, so they also work for rows without a MIME type.
 */
#include "app/core/domain/tasks/data/task_attachment.h"

#include "app/core/domain/tasks/data/task_models.h"

#include <cmath>

namespace app {

namespace {

QString attachmentText(const QJsonObject& row, const char* key) {
  const QJsonValue v = row.value(QLatin1String(key));
  if (!v.isString()) throw TaskFormatError(std::string("bad attachment row: \"") + key + "\"");
  return v.toString();
}

// Absent and null both mean no value; anything else must be a string, which the required reader
// enforces.
std::optional<QString> attachmentOptionalText(const QJsonObject& row, const char* key) {
  const QJsonValue v = row.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  return attachmentText(row, key);
}

}  // namespace

TaskAttachment TaskAttachment::fromJson(const QJsonObject& row) {
  TaskAttachment a;
  a.id = attachmentText(row, "id");
  // Checked for presence only; these two values are not kept in the struct.
  attachmentText(row, "org_id");
  attachmentText(row, "task_id");
  a.storagePath = attachmentText(row, "storage_path");
  a.fileName = attachmentText(row, "file_name");
  a.mimeType = attachmentOptionalText(row, "mime_type");
  const QJsonValue size = row.value(QLatin1String("size_bytes"));
  // JSON numbers arrive as doubles, so a fraction is cut off: 1023.9 becomes 1023.
  if (size.isDouble()) a.sizeBytes = qint64(std::trunc(size.toDouble()));
  else if (!size.isUndefined() && !size.isNull()) throw TaskFormatError("bad attachment row: \"size_bytes\"");
  a.uploadedBy = attachmentText(row, "uploaded_by");
  const std::optional<pobi::Instant> created = pobi::Instant::parse(attachmentText(row, "created_at"));
  if (!created) throw TaskFormatError("bad attachment row: \"created_at\"");
  a.createdAt = *created;
  a.source = taskAttachmentSourceFrom(row.value(QLatin1String("source")));
  a.thumbPath = attachmentOptionalText(row, "thumb_path");
  return a;
}

bool TaskAttachment::isVideo() const {
  if (mimeType && mimeType->startsWith(QLatin1String("video/"))) return true;
  // Takes the text after the last dot, so "clip.final.MOV" gives "mov".
  const QString ext = fileName.section(QLatin1Char('.'), -1).toLower();
  return ext == QLatin1String("mp4") || ext == QLatin1String("mov") || ext == QLatin1String("m4v") ||
         ext == QLatin1String("webm");
}

// The name is consulted even when a MIME type is present but is not an image type, such as a
// generic binary type on "photo.HEIC".
bool TaskAttachment::isImage() const {
  if (mimeType.value_or(QString()).startsWith(QLatin1String("image/"))) return true;
  const QString name = fileName.toLower();
  for (const char* ext : {".jpg", ".jpeg", ".png", ".gif", ".webp", ".heic"})
    if (name.endsWith(QLatin1String(ext))) return true;
  return false;
}

// Unknown, zero and negative sizes give an empty string. Units are powers of 1024: 512 gives "512
// B", 12288 gives "12 KB" without decimals, and 1572864 gives "1.5 MB" with one.
QString TaskAttachment::readableSize() const {
  if (!sizeBytes || *sizeBytes <= 0) return {};
  const qint64 n = *sizeBytes;
  if (n < 1024) return QString::number(n) + QStringLiteral(" B");
  if (n >= 1'048'576) return QString::number(double(n) / 1'048'576.0, 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(n) / 1024.0, 'f', 0) + QStringLiteral(" KB");
}

}  // namespace app
