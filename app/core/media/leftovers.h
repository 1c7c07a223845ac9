#pragma once
// Copies that picking, recording and compressing media leave in the app's own folders: removed at
// every start, all at once from the storage page, and one by one right after a caller has read a
// picked or recorded file. Only what is recognised by place and name is touched; paths never come
// from outside input, and nothing reached through a symbolic link is deleted.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <optional>

namespace app {

struct LeftoverRoots {
  QString temporary;
  QString cache;
  QString documents;
  std::optional<QString> support;
  bool operator==(const LeftoverRoots&) const = default;
};

class Leftovers {
 public:
  Leftovers() = delete;

  static constexpr qint64 kTmpAgeSeconds = 86'400;
  static constexpr qint64 kVoiceAgeSeconds = 2'592'000;

  // Looked up once and remembered; a failed lookup throws and is tried again next time.
  static LeftoverRoots roots();
  // The folders the video compressor and the file picker write to, each removed whole.
  [[nodiscard]] static QStringList compressorFolders(const LeftoverRoots& roots);
  // Extensions a picked-file folder may hold (lower case).
  [[nodiscard]] static const QStringList& mediaExtensions();
  // Whether the name's extension (after its last ".") is one of them, in any case.
  [[nodiscard]] static bool hasMediaExtension(const QString& fileName);
  // 8-4-4-4-12 hexadecimal digits, nothing else.
  [[nodiscard]] static bool isPickedFolderName(const QString& name);

  static QCoro::Task<void> sweep(qint64 tmpAgeSeconds = kTmpAgeSeconds, qint64 voiceAgeSeconds = kVoiceAgeSeconds);
  // The sweep with every age zero: the storage page's "clear".
  static QCoro::Task<void> clearAll();
  // Deletes the file when it lies in the temporary or cache folder; anything else is left alone.
  static QCoro::Task<void> discard(std::optional<QString> path);

  // The sweep itself, synchronous, with a given start time (tests and the background worker).
  static void sweepNow(const LeftoverRoots& roots, const QDateTime& start, qint64 tmpAgeSeconds,
                       qint64 voiceAgeSeconds);
  // Forgets the remembered roots (tests).
  static void resetForTests();
};

// Links resolved as for a file, else as for a folder, else the path as given; no trailing "/".
[[nodiscard]] QString resolvedFolderPath(const QString& path);

}  // namespace app
