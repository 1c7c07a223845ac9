/*
 * Brings a picked photo under the size limit and encodes it again. The size is read first, and a
 * JPEG or PNG that already fits leaves at once with its bytes unchanged. Other pictures are
 * decoded to the target size on a pool thread and go to the still encoder, which tries JPEG for
 * opaque pictures and falls back to PNG. The file name gets the extension of the format that was
 * really produced.
 */
#include "app/core/media/photo_processing.h"

#include "app/core/media/image_decode.h"
#include "app/core/platform/jpeg_encode.h"

#include <QBuffer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <algorithm>

namespace app {

namespace {

// A dot at position 0 does not start an extension: "a.b.png" becomes "a.b.jpg", but ".png" becomes
// ".png.jpg".
QString withExtension(const QString& name, QLatin1String ext) {
  const qsizetype dot = name.lastIndexOf('.');
  return (dot >= 1 ? name.left(dot) : name) + ext;
}

QByteArray pngBytes(const QImage& picture) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) return {};
  return out;
}

// Row after row, 4 bytes a pixel; the fourth byte is not read by the encoder.
QByteArray rgbaPixels(const QImage& picture) {
  const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
  if (rgba.isNull()) return {};
  const qsizetype row = qsizetype(rgba.width()) * 4;
  // Without padding at the row ends the whole block is copied at once; otherwise the loop below
  // copies each row without its padding.
  if (rgba.bytesPerLine() == row) return QByteArray(reinterpret_cast<const char*>(rgba.constBits()), row * rgba.height());
  QByteArray out;
  out.reserve(row * rgba.height());
  for (int y = 0; y < rgba.height(); ++y) out.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), row);
  return out;
}

}  // namespace

// An image type decides alone, and the name counts only without one: "image/jpeg" with "a.png" is
// opaque, while "application/octet-stream" with "a.PNG" may be see-through.
bool maySeeThrough(const QString& fileName, const std::optional<QString>& mimeType) {
  if (mimeType) {
    const QString type = mimeType->toLower();
    if (type.startsWith(QLatin1String("image/")))
      return type == QLatin1String("image/png") || type == QLatin1String("image/gif") ||
             type == QLatin1String("image/webp");
  }
  const QString name = fileName.toLower();
  return name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".gif")) ||
         name.endsWith(QLatin1String(".webp"));
}

QString jpgName(const QString& fileName) { return withExtension(fileName, QLatin1String(".jpg")); }
QString pngName(const QString& fileName) { return withExtension(fileName, QLatin1String(".png")); }

QCoro::Task<std::optional<ProcessedPhoto>> encodeStill(QImage picture, QString fileName, bool opaque) {
  if (opaque) {
    std::optional<QByteArray> jpeg;
    // An exception on the JPEG path must not end the encoding, so it is swallowed here and the PNG
    // path below takes over.
    try {
      QFuture<QByteArray> converting = QtConcurrent::run(rgbaPixels, picture);
      QByteArray pixels = co_await converting;
      // The conversion to RGBA keeps the dimensions, so the sides of the source picture describe
      // these pixels too.
      if (!pixels.isEmpty()) jpeg = co_await encodeJpeg(std::move(pixels), picture.width(), picture.height());
    } catch (...) {
      jpeg.reset();
    }
    if (jpeg && !jpeg->isEmpty()) co_return ProcessedPhoto{*jpeg, jpgName(fileName), QStringLiteral("image/jpeg")};
  }
  QFuture<QByteArray> encoding = QtConcurrent::run(pngBytes, picture);
  QByteArray png = co_await encoding;
  if (png.isEmpty()) co_return std::nullopt;
  co_return ProcessedPhoto{std::move(png), pngName(fileName), QStringLiteral("image/png")};
}

QCoro::Task<std::optional<ProcessedPhoto>> processPickedPhoto(QByteArray bytes, std::optional<QString> mimeType,
                                                              QString fileName, int maxEdge) {
  const std::optional<QSize> size = imageSizeOf(bytes);
  if (!size) co_return std::nullopt;
  const int longest = std::max(size->width(), size->height());
  const bool fits = longest <= maxEdge;
  // The comparison is exact, so a HEIC or a photo without a type is encoded again even when it
  // fits.
  if (fits && (mimeType == QStringLiteral("image/jpeg") || mimeType == QStringLiteral("image/png")))
    co_return ProcessedPhoto{std::move(bytes), std::move(fileName), *mimeType};

  // A photo of 4000 by 3000 with an edge of 1600 gets 0.4; one that fits keeps 1.0 and is never
  // enlarged.
  const double scale = fits ? 1.0 : double(maxEdge) / longest;
  const QSize target(scaledSide(size->width(), scale, size->width()), scaledSide(size->height(), scale, size->height()));
  try {
    // Decoded and scaled off the UI thread; the frame is the only copy kept. The future is a named
    // local: g++ 12 may destroy temporaries of a co_await expression twice.
    QFuture<QImage> decoding = QtConcurrent::run(decodeImage, bytes, std::optional<QSize>(target));
    // The job holds its own reference to the shared bytes, so clearing this one lets the encoded
    // input go when decoding ends, before the encoder needs memory.
    bytes.clear();
    QImage frame = co_await decoding;
    if (frame.isNull()) co_return std::nullopt;
    // Awaited inside the try, so that an exception from the encoder also ends as none.
    co_return co_await encodeStill(std::move(frame), fileName, !maySeeThrough(fileName, mimeType));
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace app
