/*
 * Writes bytes to the Downloads folder under a cleaned name that is not taken yet. saveOnDevice
 * hands over to saveOnMac, which asks the device for the folder, builds the name with
 * androidShareName, finds an unused path with freeFileName and writes it through QSaveFile.
 */
#include "app/core/platform/save_on_device.h"

#include "app/core/media/safe_file_name.h"
#include "platform/device/device.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace app {

QString freeFileName(const QString& folder, const QString& name) {
  // Only a dot after the first character starts an extension. A taken "photo.jpg" becomes "photo
  // (2).jpg", "a.tar.gz" becomes "a.tar (2).gz", and ".env" becomes ".env (2)".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot >= 1 ? name.left(dot) : name;
  const QString ext = dot >= 1 ? name.mid(dot) : QString();
  QString candidate = folder + QLatin1Char('/') + name;
  for (int n = 2; QFileInfo::exists(candidate); ++n)
    candidate = folder + QLatin1Char('/') + stem + QStringLiteral(" (%1)").arg(n) + ext;
  return candidate;
}

QString androidShareName(const QString& fileName, const QString& mimeType, const QString& wanted) {
  static const QHash<QString, QString> kExtensions{
      {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},   {QStringLiteral("image/png"), QStringLiteral("png")},
      {QStringLiteral("image/webp"), QStringLiteral("webp")},  {QStringLiteral("image/heic"), QStringLiteral("heic")},
      {QStringLiteral("video/mp4"), QStringLiteral("mp4")},    {QStringLiteral("video/quicktime"), QStringLiteral("mov")},
      {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
  };
  QString name = wanted.trimmed().isEmpty() ? QFileInfo(fileName).fileName() : wanted;
  name = safeFileName(name, QStringLiteral("file"));
  while (name.endsWith(QLatin1Char('.'))) name.chop(1);
  // Any dot left in the name counts as an extension: "v1.2" with image/png stays as it is, while
  // "photo" with image/jpeg becomes "photo.jpg". A type outside the table adds nothing.
  if (!name.contains(QLatin1Char('.')) && kExtensions.contains(mimeType)) name += QLatin1Char('.') + kExtensions[mimeType];
  return name;
}

QCoro::Task<SavedFile> saveOnMac(QByteArray bytes, QString mimeType, QString wantedName) {
  const std::optional<QString> folder = pobi::Device::instance().folders().downloads();
  if (!folder || folder->isEmpty()) throw NoDownloadsFolder();
  QDir().mkpath(*folder);
  const QString path = freeFileName(*folder, androidShareName(wantedName, mimeType, wantedName));
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and puts it in place at commit, so a failed or short
  // write leaves no partial file under the final name.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw FileSystemFailure(("could not write " + path + ": " + file.errorString()).toStdString());
  // The name is read back from the path, so it carries any number that freeFileName added.
  co_return SavedFile{SavedTo::downloads, QFileInfo(path).fileName()};
}

QCoro::Task<std::optional<SavedFile>> saveOnDevice(QByteArray bytes, QString mimeType, QString wantedName) {
  co_return co_await saveOnMac(std::move(bytes), std::move(mimeType), std::move(wantedName));
}

}  // namespace app
