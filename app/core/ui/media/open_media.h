#pragma once
// The ways other features open one stored photo, video or file: a single photo as a one-item
// gallery, an attachment in the viewer its kind needs, and the replaceable opener of files.
#include "app/core/ui/media/media_gallery.h"
#include "app/core/ui/media/video_viewer.h"

#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

namespace app {

class PhotoViewerScreen : public MediaGalleryScreen {
  Q_OBJECT
 public:
  PhotoViewerScreen(std::optional<QString> fileName, LinkFunction link, std::optional<QString> cacheKey,
                    std::optional<QString> caption, QWidget* parent = nullptr);
};

QCoro::Task<void> showPhotoViewer(QWidget* context, std::optional<QString> fileName, LinkFunction link,
                                  std::optional<QString> cacheKey = std::nullopt,
                                  std::optional<QString> caption = std::nullopt);

// A video opens the video viewer as "video.mp4" (its storage path is never passed); a photo the
// photo viewer with its storage path as the cache key.
QCoro::Task<void> openMedia(QWidget* context, QString storagePath, std::optional<QString> caption, bool video,
                            LinkFunction link);

// Photos and videos of one strip at the tapped one: a single one in its own viewer, several in the
// gallery to swipe through.
QCoro::Task<void> openMedia(QWidget* context, int index, QList<MediaItem> items);

// One stored file and what it is, for the opener of any kind.
enum class StoredKind { photo, video, document };
struct StoredFile {
  QString storagePath{};
  QString fileName{};
  QString mimeType{};  // "" when unknown
  std::optional<QString> caption{};
  StoredKind kind = StoredKind::photo;
};

// Any stored file: a photo or a video as above; a document through `fileOpener`, so a PDF or a
// picture shows inside the app. A document that cannot be opened says so in a toast.
QCoro::Task<void> openMedia(QWidget* context, StoredFile file, LinkFunction link);

// Opens a file attachment; true when it opened. Chat file bubbles open files only through this.
using FileOpener = std::function<QCoro::Task<bool>(QWidget* context, QString fileName, QString mimeType, QString url)>;
FileOpener& fileOpener();
QCoro::Task<bool> openFileDefault(QWidget* context, QString fileName, QString mimeType, QString url);

}  // namespace app
