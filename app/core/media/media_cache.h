#pragma once
// The on-device copy of storage objects, one file per storage path, so an object is downloaded at
// most once and still shows without a network. It belongs to one member at a time: a change of
// member empties it. A small memory side holds the member's own last uploads.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>

namespace app {

// Raised each time a copy becomes available, with its storage path.
class CopyStored : public QObject {
  Q_OBJECT
 signals:
  void stored(const QString& path);
};

class MediaCache {
 public:
  MediaCache() = delete;

  static constexpr qint64 kMaxAgeSeconds = 90LL * 24 * 3600;
  static constexpr qint64 kMaxTotalBytes = 200LL * 1024 * 1024;
  static constexpr int kOwnUploadsKept = 8;

  // Who is signed in (none: nobody). The first call with none, and any later change away from a
  // member, empties the cache; completes when that is done.
  static QCoro::Task<void> personIs(std::optional<QString> memberId);
  // Learns which copies are on disk.
  static QCoro::Task<void> warm();
  // Deletes copies unused for 90 days and leftovers of interrupted writes, then the least recently
  // used ones while the total is over 200 MiB.
  static QCoro::Task<void> prune();
  // Empties disk and memory and raises the generation, so work begun before stores nothing.
  static QCoro::Task<void> clear();

  // Stores a copy. `since`: the generation read before the caller's work began; when it is no
  // longer current nothing is stored. Never fails.
  static QCoro::Task<void> put(QString path, QByteArray bytes, bool ownUpload = false,
                               std::optional<int> since = std::nullopt);
  // The cached bytes (marking the copy as used now), or none.
  static QCoro::Task<std::optional<QByteArray>> lookup(QString path);
  // Whether a copy is believed present.
  [[nodiscard]] static bool has(const QString& path);
  // Stops believing a copy is present; the file stays.
  static void forget(const QString& path);
  // Drops the copy from memory and disk.
  static QCoro::Task<void> discard(QString path);

  [[nodiscard]] static QString fileNameFor(const QString& path);
  // The copy's file, or none when the cache folder is unavailable.
  [[nodiscard]] static std::optional<QString> fileFor(const QString& path);
  // "media" in the app's cache folder, created on first use; the outcome is remembered until clear().
  [[nodiscard]] static std::optional<QString> directory();
  [[nodiscard]] static int generation();
  // The member last given to personIs (none before the first call or when nobody is signed in).
  [[nodiscard]] static std::optional<QString> person();
  // Tells of every copy put: a view waiting for that object can show it now.
  [[nodiscard]] static CopyStored& stored();

  // Forgets all process state (tests).
  static void resetForTests();
};

// An object could be shown from neither a copy nor a link.
class MediaCopyGone : public std::exception {
 public:
  explicit MediaCopyGone(QString path);
  [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }
  QString path;

 private:
  std::string text_;
};

// The image source of a storage object: equal when path and link are.
struct StorageImage {
  QString path;
  std::optional<QString> link;
  bool operator==(const StorageImage&) const = default;
};
size_t qHash(const StorageImage& image, size_t seed = 0);

struct StorageImageSource {
  StorageImage image;
  std::optional<int> resizeWidth;  // decoded to fit this width in pixels, never enlarged
  bool operator==(const StorageImageSource&) const = default;
  // The key of the decoded picture in the image cache.
  [[nodiscard]] QString key() const;
};

// None when there is no copy and no link to fetch one; callers then show their placeholder.
[[nodiscard]] std::optional<StorageImageSource> storageImageFor(const QString& path,
                                                                const std::optional<QString>& link,
                                                                std::optional<int> resizeWidth = std::nullopt);
// The decoded picture when the image cache holds it (a null pixmap otherwise).
[[nodiscard]] QPixmap cachedStorageImage(const StorageImageSource& source);
// Reads the copy, or downloads it through the fetcher and stores it, and decodes it. Fails with
// MediaCopyGone when neither is possible, or with the download's or the decoder's failure; a failed
// load leaves nothing in the image cache.
QCoro::Task<QPixmap> loadStorageImage(StorageImageSource source);

// A picture that could not be decoded.
class MediaDecodeFailed : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "MediaDecodeFailed"; }
};

}  // namespace app
