#include "app/core/ui/media/open_media.h"

#include "app/core/ui/media/file_viewer.h"

namespace app {

PhotoViewerScreen::PhotoViewerScreen(std::optional<QString> fileName, LinkFunction link,
                                     std::optional<QString> cacheKey, std::optional<QString> caption, QWidget* parent)
    : MediaGalleryScreen({MediaItem{.link = std::move(link),
                                    .name = std::move(fileName),
                                    .cacheKey = std::move(cacheKey),
                                    .caption = std::move(caption),
                                    .isVideo = false}},
                         0, parent) {}

QCoro::Task<void> showPhotoViewer(QWidget* context, std::optional<QString> fileName, LinkFunction link,
                                  std::optional<QString> cacheKey, std::optional<QString> caption) {
  co_await pushMediaViewer(context, new PhotoViewerScreen(std::move(fileName), std::move(link), std::move(cacheKey),
                                                          std::move(caption)),
                           true);
}

QCoro::Task<void> openMedia(QWidget* context, QString storagePath, std::optional<QString> caption, bool video,
                            LinkFunction link) {
  if (video) {
    co_await showVideoViewer(context, std::move(caption), QStringLiteral("video.mp4"), std::move(link));
    co_return;
  }
  co_await showPhotoViewer(context, std::nullopt, std::move(link), std::move(storagePath), std::move(caption));
}

QCoro::Task<bool> openFileDefault(QWidget* context, QString fileName, QString mimeType, QString url) {
  co_return co_await showFileViewer(context, std::move(fileName), std::move(mimeType), std::move(url));
}

FileOpener& fileOpener() {
  static FileOpener opener = &openFileDefault;
  return opener;
}

}  // namespace app
