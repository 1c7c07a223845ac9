#pragma once
// Every photo, video and file the app stores goes up through here: the object's path, the same
// upload options everywhere, resends of queued photos that land on the object they already wrote,
// the app's own uploads put into the media cache, and what happens to uploaded objects whose row
// could not be written.
#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace pobi {
class BackendClient;
}

namespace app {

// The buckets and the folders their objects go under (each feature joins its parts with "/").
namespace bucket {
inline constexpr const char* kHousekeepingProofs = "housekeeping-proofs";  // org / assignment flat
inline constexpr const char* kTaskAttachments = "task-attachments";        // org / task
inline constexpr const char* kMaintenancePhotos = "maintenance-photos";    // org / job
inline constexpr const char* kChatAttachments = "chat-attachments";        // org / chat
inline constexpr const char* kLostFound = "lost-found";                    // org
inline constexpr const char* kAvatars = "avatars";                         // member
inline constexpr const char* kGuide = "guide";                             // org / flat, or org / "org"
}  // namespace bucket

inline constexpr const char* kUploadCacheControl = "3600";
inline constexpr const char* kPosterSuffix = ".thumb.jpg";

struct UploadedMedia {
  QString path;
  std::optional<QString> posterPath;
  bool operator==(const UploadedMedia&) const = default;
};

// What became of uploaded objects whose row write failed.
enum class UploadFate { recorded, unknown, dropped };

// The file name as it stands in an object path: every UTF-16 unit outside A-Z, a-z, 0-9, ".", "_"
// and "-" becomes "_".
[[nodiscard]] QString mediaObjectName(const QString& fileName);
// folder, "/", the time in epoch milliseconds, "-", the cleaned name.
[[nodiscard]] QString mediaObjectPath(const QString& fileName, const QString& folder);
[[nodiscard]] QString posterPathFor(const QString& path);

// Build it as a named local before awaiting the upload: g++ 12 may destroy a temporary of a
// co_await expression twice.
struct MediaUpload {
  QString bucket;
  QByteArray bytes;
  QString fileName;
  QString contentType;
  QString folder;
  std::optional<QByteArray> thumbBytes{};  // a video's JPEG poster
  std::optional<QString> resendPath{};     // a fixed path for a send that may be repeated
};

// Uploads the bytes (and the poster beside them). With a resend path an object that already
// exists counts as uploaded; without one a failed poster leaves no main object behind.
QCoro::Task<UploadedMedia> uploadPickedMedia(pobi::BackendClient& client, MediaUpload upload);

// Puts an uploaded image (and a poster) into the media cache, tied to the cache generation read
// before the upload started. A video's own bytes are never cached.
QCoro::Task<void> rememberOwnUpload(QByteArray bytes, QString contentType, QString path, int generation,
                                    std::optional<QString> thumbPath = std::nullopt,
                                    std::optional<QByteArray> thumbBytes = std::nullopt);

// A storage refusal that says the object is already there.
[[nodiscard]] bool isAlreadyUploaded(std::exception_ptr failure);
// A database refusal that will not change by asking again (not a lost answer, not "no row").
[[nodiscard]] bool isDefiniteRefusal(std::exception_ptr failure);

// Removes the object and, when given, its poster; failures reach the caller.
QCoro::Task<void> removeMediaObjects(QString bucket, pobi::BackendClient& client, QString path,
                                     std::optional<QString> thumbPath = std::nullopt);

// Decides what happens to uploaded objects whose row write failed with `failure`: unless the
// refusal is definite, `rowCheck` asks whether the row exists after all (recorded); when it does not,
// or the refusal is definite, `removal` takes the objects away (dropped); when asking fails nothing
// is removed (unknown).
QCoro::Task<UploadFate> settleFailedUpload(std::exception_ptr failure, std::function<QCoro::Task<bool>()> rowCheck,
                                           std::function<QCoro::Task<void>()> removal);

// Copies an object into another bucket under a fresh path in `targetFolder` and gives that path;
// when the storage service cannot copy, the bytes are downloaded and uploaded again.
QCoro::Task<QString> copyMediaObject(pobi::BackendClient& client, QString fileName, QString sourceBucket,
                                     QString sourcePath, QString mimeType, QString targetBucket, QString targetFolder);
QCoro::Task<void> copyWithFallback(std::function<QCoro::Task<void>()> fallback,
                                   std::function<QCoro::Task<void>()> primary);
// The path the action gives, or none when it failed (the failure goes to `onFailure`).
QCoro::Task<std::optional<QString>> copyPreviewOrNone(std::function<QCoro::Task<QString>()> action,
                                                      std::function<void(std::exception_ptr)> onFailure);

}  // namespace app
