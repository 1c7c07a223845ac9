#pragma once
// The files of proof photos that wait in the housekeeping outbox: per queued photo its bytes
// ("<id>.bin") and a video's poster ("<id>.thumb"), in "hk_outbox" of the app's support folder.
// Every file is written whole under a ".part" name, flushed to disk and then renamed, so a crash
// never leaves a half file under a final name. None of the operations fails to the caller.
#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>
#include <QCoroTask>

#include <optional>

namespace app {

class OutboxFiles {
 public:
  OutboxFiles() = delete;

  static constexpr qint64 kSweepGraceMs = 3'600'000;

  // True when the photo (and the poster, when given) were written; false otherwise, with every
  // file of the id deleted. An id that is not a plain name (letters, digits, "-", "_") is refused.
  static QCoro::Task<bool> write(QString id, QByteArray bytes, std::optional<QByteArray> thumb = std::nullopt);
  // The photo's bytes (or the poster's), or none when the file is missing or unreadable.
  static QCoro::Task<std::optional<QByteArray>> read(QString id, bool thumb = false);
  // Deletes the id's photo, unfinished photo and poster, in that order; the first failure ends it.
  static QCoro::Task<void> remove(QString id);
  // Deletes the folder with everything in it; the next use makes it again.
  static QCoro::Task<void> deleteAll();
  // Deletes files of ids not in `liveIds` that are at least an hour old.
  static QCoro::Task<void> sweep(QSet<QString> liveIds);
  // The id's photo file (or poster file) when it exists.
  [[nodiscard]] static std::optional<QString> picture(const QString& id, bool thumb = false);
  // The picture for display, no wider than `width` pixels when given; none when the file is missing.
  static QCoro::Task<std::optional<QImage>> pictureImage(QString id, bool thumb = false,
                                                         std::optional<int> width = std::nullopt);

  // The folder, made on first use; the outcome is remembered until deleteAll().
  [[nodiscard]] static std::optional<QString> folder();
  static void resetForTests();
};

}  // namespace app
