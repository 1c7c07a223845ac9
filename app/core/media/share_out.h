#pragma once
// Files leaving the app: a photo, video or document saved from a viewer onto the device (on this
// desktop, the Downloads folder), downloaded first unless the caller already holds the bytes.
#include "app/core/platform/save_on_device.h"

#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

class QObject;

namespace app {

inline constexpr qint64 kSaveWaitMs = 20'000;
// The largest file a viewer downloads to show inside the app; larger ones are saved or opened elsewhere.
inline constexpr qint64 kShowMaxBytes = 100LL * 1024 * 1024;

// A download answered with another status than 200: "http_<status>".
class SaveDownloadFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file name in a link's last non-empty path piece when it holds a dot, else the fallback.
[[nodiscard]] QString fileNameFromUrl(const QString& link, const QString& fallback);

// A body larger than the caller takes.
class DownloadTooBig : public std::runtime_error {
 public:
  DownloadTooBig() : std::runtime_error("download too big") {}
};

// The whole body of a GET through the media client: waits at most 20 s for the answer to begin and
// 20 s between pieces. An empty link fails with std::invalid_argument("nothing to save"); a body
// over `maxBytes` is abandoned with DownloadTooBig.
QCoro::Task<QByteArray> downloadForSave(QString link, std::optional<qint64> maxBytes = std::nullopt);

// Saves the bytes (`kept`, else the download of `link`) under a safe name; none when the view that
// asked is gone. Failures reach the caller; a failed device save is also reported.
QCoro::Task<std::optional<SavedFile>> saveRemoteFile(QObject* view, QString mimeType, QString fileName,
                                                   std::optional<QString> link,
                                                   std::optional<QByteArray> kept = std::nullopt);

// Tells where a saved file went, and under which name, through `toast` (the caller's success
// message), while the view is shown.
using SavedToast = std::function<void(const QString& message)>;
void saidWhereSaved(const QObject* view, const std::optional<SavedFile>& saved, const SavedToast& toast);

}  // namespace app
