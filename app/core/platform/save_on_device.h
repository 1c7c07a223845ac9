#pragma once
// Saving a file where the member finds it: on this desktop, the Downloads folder under a free name.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace app {

// Where a saved file ended up; the desktop always gives downloads (the phone paths give the others).
enum class SavedTo { downloads, gallery, sheet };

// A saved file: where it went and the name it got there (a taken name gets " (2)" and onwards).
struct SavedFile {
  SavedTo where = SavedTo::downloads;
  QString name;
  bool operator==(const SavedFile&) const = default;
};

// The platform has no Downloads folder.
class NoDownloadsFolder : public std::logic_error {
 public:
  NoDownloadsFolder() : std::logic_error("no Downloads folder") {}
};

// A file could not be checked or written.
class FileSystemFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QCoro::Task<std::optional<SavedFile>> saveOnDevice(QByteArray bytes, QString mimeType, QString wantedName);
QCoro::Task<SavedFile> saveOnMac(QByteArray bytes, QString mimeType, QString wantedName);

// The folder's path, "/" and the name, or "stem (n).ext" with the first n from 2 that is free.
[[nodiscard]] QString freeFileName(const QString& folder, const QString& name);

// The wanted name (or the file's own when blank) made safe, without dots at its end, with the MIME
// type's extension when it has none.
[[nodiscard]] QString androidShareName(const QString& fileName, const QString& mimeType, const QString& wanted);

}  // namespace app
