#pragma once
// The map-tile cache: one file per tile URL in "map_tiles" of the app's cache folder. A file is
// fresh for 30 days; older ones are still shown while no download works and go at the next start,
// which also keeps the folder under 200 MiB, oldest files first. Files are written whole or not at
// all, so a download cut short never leaves half a tile behind.

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace app {

class TileCache {
 public:
  TileCache() = delete;
  static constexpr qint64 kFreshSeconds = 30LL * 86'400;
  static constexpr qint64 kMaxBytes = 200LL * 1024 * 1024;

  // Off the UI thread; never fails (a failure is logged).
  static QCoro::Task<void> prune();
  // The upkeep of one folder at `now`: stale files go, then the oldest until at most kMaxBytes remain.
  // Throws when the folder cannot be listed.
  static void pruneFolder(const QString& folder, const QDateTime& now);
  // "map_tiles" in the app's cache folder, made on first use; none without a cache folder.
  [[nodiscard]] static std::optional<QString> directory();
  // Deletes the folder with everything in it; a failure is passed on.
  static QCoro::Task<void> clear();

  // The URL up to its first "?" (the query carries the key), hashed, with ".tile".
  [[nodiscard]] static QString fileNameFor(const QString& url);
  // The bytes of a tile file; none when missing, empty, unreadable or (unless allowed) stale.
  [[nodiscard]] static std::optional<QByteArray> readFile(const QString& path, bool staleAllowed,
                                                          const QDateTime& now);
  // Writes through a temporary file renamed into place; false (and a log line) on failure.
  static bool writeFile(const QString& path, const QByteArray& bytes);
};

}  // namespace app
