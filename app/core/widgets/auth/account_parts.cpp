/*
 * Holds the one shared set of account parts, and reads and shrinks the picture chosen for an
 * avatar.
 */
#include "app/core/widgets/auth/account_parts.h"

#include "app/core/media/photo_processing.h"
#include "app/core/platform/file_pick.h"

#include <QFile>
#include <QMimeDatabase>

namespace app {

AccountParts& AccountParts::instance() {
  static AccountParts parts;
  return parts;
}

QCoro::Task<PickedPhoto> shrinkForAvatar(PickedPhoto photo) {
  if (photo.isVideo) co_return photo;
  const auto shrunk = co_await processPickedPhoto(photo.bytes, photo.mimeType, photo.name, 512);
  if (!shrunk) co_return photo;
  PickedPhoto out = photo;
  // Bytes, name and type are replaced together, since the processed file may differ in all three.
  out.bytes = shrunk->bytes;
  out.name = shrunk->fileName;
  out.mimeType = shrunk->mimeType;
  co_return out;
}

QCoro::Task<std::optional<PickedPhoto>> pickPhotoFile(QWidget*) {
  const auto file = co_await pickOneFile(pobi::FilePicker::Kind::image);
  if (!file) co_return std::nullopt;
  QFile in(file->path);
  // A file that cannot be opened gives the same empty result as a cancelled pick.
  if (!in.open(QIODevice::ReadOnly)) co_return std::nullopt;
  PickedPhoto photo;
  photo.name = file->name;
  photo.bytes = in.readAll();
  // Needs the bytes read first: the type is judged from name and content together.
  photo.mimeType = QMimeDatabase().mimeTypeForFileNameAndData(file->name, photo.bytes).name();
  co_return photo;
}

}  // namespace app
