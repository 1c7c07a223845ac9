#pragma once
// What another app shares into this one: the files the platform copied into a share folder, the ones it
// could not take, and the rules that decide which may be sent, as what, and why the rest stay behind.
// The desktop's platform side hands over nothing, so only these rules run there (in tests).

#include "platform/device/device.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>

namespace app {

class AppLocalizations;

// The caps of one share: kept items, one document, and the documents together.
inline constexpr int kShareMaxItems = 30;
inline constexpr qint64 kShareMaxFileBytes = 26'214'400;    // 25 MiB, accepted
inline constexpr qint64 kShareMaxTotalBytes = 104'857'600;  // 100 MiB, accepted

struct SharedFile {
  QString path;  // the platform's copy, in the share folder
  QString name;  // shown name, with its extension
  qint64 size = 0;  // 0 or less: the platform could not tell
  std::optional<QString> mime;

  // After the last dot, lower-cased; none without a dot or with a dot at the end.
  [[nodiscard]] std::optional<QString> extension() const;
};

// A shared file presented as one the platform's file picker gave, so the media acceptance step takes a
// shared photo or clip like a library pick. It does not own the file: the share folder is the platform's.
struct SharedPlatformFile {
  SharedFile file;

  [[nodiscard]] const QString& name() const { return file.name; }
  // The file: address of the shared copy, so the picker's local path is the copy itself.
  [[nodiscard]] QString uri() const;
  // The size the platform told, without touching the disk.
  [[nodiscard]] qint64 length() const { return file.size; }
  [[nodiscard]] qint64 lengthSync() const { return file.size; }
  // The whole file; throws std::runtime_error when it cannot be read.
  [[nodiscard]] QByteArray readAsBytes() const;
  [[nodiscard]] pobi::PickedFile picked() const { return {file.name, file.path}; }
};

// In the order the platform names them; the platform's word is the value's name.
enum class SharedRefusal { unsupported, tooBig, tooMany, tooMuch, unreadable, noSpace };
// A word that names no refusal reads as `unreadable`.
[[nodiscard]] SharedRefusal sharedRefusalFromWord(const QString& word);

struct SharedLeftOut {
  QString name;
  SharedRefusal why = SharedRefusal::unreadable;
  bool operator==(const SharedLeftOut&) const = default;
};

// A platform answer of a shape no reading allows.
class ShareFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ShareArrival {
  QList<SharedFile> items;
  QList<SharedLeftOut> leftOut;
  std::optional<QString> chatId;
  std::optional<QString> folder;
  bool empty = false;

  // Malformed entries are skipped; none when nothing is left of either list. Throws ShareFormatError
  // for lists that are not lists and texts that are not texts.
  static std::optional<ShareArrival> fromPlatform(const QVariantMap& map);
};

struct ShareWaiting {};
struct ShareOpenChat {
  QString chatId;
};

// What "take" answers: still preparing, a suggested chat picked, or files ready.
struct ShareTake {
  std::variant<ShareWaiting, ShareOpenChat, ShareArrival> value;
  static std::optional<ShareTake> fromPlatform(const QVariant& answer);
};

// A photo or a clip: a picture or clip extension, or an image/video type with no extension at all.
[[nodiscard]] bool isSharedMedia(const SharedFile& file);
[[nodiscard]] bool isPictureOrClipExtension(const std::optional<QString>& extension);

struct SortedShare {
  QList<SharedFile> files;        // documents, sent as file messages
  QList<SharedLeftOut> leftOut;   // the platform's first, then the ones refused here
  QList<SharedFile> media;        // photos and videos, for the media acceptance step
};

// The chat's MIME type of a document's extension, none for a type the chat does not send.
using ShareFileMimeOf = std::function<std::optional<QString>(const std::optional<QString>& extension)>;

// Why one document cannot go to a chat as a file, or none when it can: a type the chat has no file
// message for, a size of 0 or less (an empty file, or one whose size could not be told), or over
// 25 MiB, tested in that order.
[[nodiscard]] std::optional<SharedRefusal> documentRefusal(const std::optional<QString>& extension, qint64 size,
                                                           const ShareFileMimeOf& fileMimeOf);

// One pass in arrival order: at most 30 kept, media without a size check, documents of a chat file
// type within 25 MiB each and 100 MiB together (a refused one adds nothing, so a smaller later one fits).
[[nodiscard]] SortedShare sortShared(const ShareArrival& arrival, const ShareFileMimeOf& fileMimeOf);

// "name (reason), ..." for up to five, "and N more" past them, then the count of the ones over the cap.
[[nodiscard]] QString leftOutWords(const AppLocalizations& t, const QList<SharedLeftOut>& leftOut);

}  // namespace app
