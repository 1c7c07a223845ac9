#pragma once
// Which files the chat sends as files, how large they may be, and byte counts written for people.
#include <QString>

#include <optional>

namespace app {

enum class FileRefusal { unsupported, tooBig };

inline constexpr qint64 kChatFileMaxBytes = 26'214'400;  // 25 MiB, accepted

// The MIME type of one of the twelve chat file types (extension in any case), else none.
[[nodiscard]] std::optional<QString> chatFileMime(const std::optional<QString>& extension);
// None when accepted; an unsupported type is reported before the size. An empty file is accepted.
[[nodiscard]] std::optional<FileRefusal> checkChatFile(const std::optional<QString>& extension, qint64 sizeBytes);
// "1023 B", "2 KB", "1.5 MB", "1.0 GB": rounded to the shown precision (the profile's own
// readableBytes cuts kilobytes instead).
[[nodiscard]] QString readableFileBytes(qint64 bytes);
// What a file card names the type by: the text after the name's last ".", upper-cased, when that dot
// is neither the first nor the last character ("boiler.manual.PDF" -> "PDF"); none for ".bashrc" or
// "notes.".
[[nodiscard]] std::optional<QString> fileCardExtension(const QString& name);

}  // namespace app
