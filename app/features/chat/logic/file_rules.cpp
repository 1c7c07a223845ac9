/*
 * Decides by extension and size whether a file may be sent, and formats sizes and extensions for
 * display. The MIME table is also the list of accepted types, so adding an entry there makes
 * checkChatFile accept that type too.
 */
#include "app/features/chat/logic/file_rules.h"

#include <QHash>

#include <cmath>

namespace app {

std::optional<QString> chatFileMime(const std::optional<QString>& extension) {
  static const QHash<QString, QString> types{
      {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
      {QStringLiteral("txt"), QStringLiteral("text/plain")},
      {QStringLiteral("csv"), QStringLiteral("text/csv")},
      {QStringLiteral("doc"), QStringLiteral("application/msword")},
      {QStringLiteral("docx"),
       QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
      {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
      {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
      {QStringLiteral("ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
      {QStringLiteral("pptx"),
       QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
      {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
      {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
      {QStringLiteral("aac"), QStringLiteral("audio/aac")},
  };
  if (!extension) return std::nullopt;
  // The table's keys are lower-case, so the extension is lowered before the lookup.
  const auto it = types.constFind(extension->toLower());
  if (it == types.cend()) return std::nullopt;
  return it.value();
}

std::optional<FileRefusal> checkChatFile(const std::optional<QString>& extension, qint64 sizeBytes) {
  // A missing extension also ends up here, since chatFileMime answers none for it.
  if (!chatFileMime(extension)) return FileRefusal::unsupported;
  // A file of exactly the maximum size passes.
  if (sizeBytes > kChatFileMaxBytes) return FileRefusal::tooBig;
  return std::nullopt;
}

QString readableFileBytes(qint64 bytes) {
  constexpr qint64 kKb = 1024;
  constexpr qint64 kMb = 1'048'576;
  constexpr qint64 kGb = 1'073'741'824;
  // std::round halves away from zero, as the shown precision asks.
  const auto oneDecimal = [](qint64 n, qint64 unit) {
    // Rounds to whole tenths before formatting, so the formatter has no half left to decide:
    // 1,200,000 bytes are 11.44 tenths of a megabyte, which becomes 11 and prints as 1.1.
    return QString::number(std::round(static_cast<double>(n) * 10.0 / static_cast<double>(unit)) / 10.0, 'f', 1);
  };
  if (bytes < kKb) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < kMb) {
    // Whole kilobytes only: 1536 bytes are 1.5 and print as "2 KB".
    return QString::number(static_cast<qint64>(std::round(static_cast<double>(bytes) / kKb))) + QStringLiteral(" KB");
  }
  if (bytes >= kGb) return oneDecimal(bytes, kGb) + QStringLiteral(" GB");
  return oneDecimal(bytes, kMb) + QStringLiteral(" MB");
}

std::optional<QString> fileCardExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // lastIndexOf gives -1 without a dot, so this one test covers a missing dot and a leading one.
  if (dot <= 0 || dot == name.size() - 1) return std::nullopt;
  return name.mid(dot + 1).toUpper();
}

}  // namespace app
