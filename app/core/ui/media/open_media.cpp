/*
 * Sends a stored photo, video or document to the viewer that fits it. The StoredFile overload
 * splits by kind, the list overload by count, and both end in the photo viewer, the video viewer
 * or the gallery, while documents go through the replaceable fileOpener. Each call completes when
 * the viewer or opener it awaits does.
 */
#include "app/core/ui/media/open_media.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/media/file_viewer.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>

namespace app {

// A single photo is a gallery of one item opened at index 0, so it needs no viewer code of its
// own.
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

QCoro::Task<void> openMedia(QWidget* context, int index, QList<MediaItem> items) {
  if (items.isEmpty()) co_return;
  if (items.size() > 1) {
    co_await openMediaGallery(context, index, std::move(items));
    co_return;
  }
  // The list belongs to this coroutine, so the fields of its item can be moved out.
  MediaItem& one = items.first();
  if (one.isVideo) {
    // The path stays empty because the video branch does not read it.
    co_await openMedia(context, QString(), std::move(one.caption), true, std::move(one.link));
    co_return;
  }
  co_await showPhotoViewer(context, std::nullopt, std::move(one.link), std::move(one.cacheKey), std::move(one.caption));
}

QCoro::Task<void> openMedia(QWidget* context, StoredFile file, LinkFunction link) {
  if (file.kind != StoredKind::document) {
    co_await openMedia(context, std::move(file.storagePath), std::move(file.caption), file.kind == StoredKind::video,
                       std::move(link));
    co_return;
  }
  // The page may be closed while the link or the opener is awaited. The guard then turns null, and
  // the call ends without a toast.
  QPointer<QWidget> from(context);
  bool opened = false;
  try {
    const QString url = co_await link();
    if (!from) co_return;
    opened = co_await fileOpener()(from, file.fileName, file.mimeType, url);
  } catch (...) {
    opened = false;
  }
  if (!opened && from) AppFeedback::error(from, uiTexts(from).chatFileOpenFailed());
}

QCoro::Task<bool> openFileDefault(QWidget* context, QString fileName, QString mimeType, QString url) {
  co_return co_await showFileViewer(context, std::move(fileName), std::move(mimeType), std::move(url));
}

// Returns a reference to the one shared opener, so assigning to it changes how later documents
// open.
FileOpener& fileOpener() {
  static FileOpener opener = &openFileDefault;
  return opener;
}

}  // namespace app
