#include "host/jpeg_channel.h"

#include "platform/channels/channels.h"

#include <QBuffer>
#include <QImage>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <algorithm>
#include <limits>

namespace host {

namespace {

std::optional<qint64> jpegIntArg(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QLatin1String(key));
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
      return v.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
      return v.toLongLong();
    default:
      return std::nullopt;
  }
}

// Null when the image can't be made or written.
QVariant encodeRgbaAsJpeg(const QByteArray& rgba, int width, int height, int quality) {
  // The fourth byte of each pixel is ignored, not read as transparency.
  const QImage image(reinterpret_cast<const uchar*>(rgba.constData()), width, height, qsizetype(width) * 4,
                     QImage::Format_RGBX8888);
  if (image.isNull()) return {};
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", quality)) return {};
  return out;
}

QCoro::Task<QVariant> encodeCall(const QVariant& args) {
  const auto missing = [] { return pobi::MissingPlugin(pobi::channel::kJpeg, QStringLiteral("encode")); };
  if (args.typeId() != QMetaType::QVariantMap) throw missing();
  const QVariantMap m = args.toMap();
  const QVariant rgbaArg = m.value(QStringLiteral("rgba"));
  if (rgbaArg.typeId() != QMetaType::QByteArray) throw missing();
  const auto width = jpegIntArg(m, "width");
  const auto height = jpegIntArg(m, "height");
  const auto quality = jpegIntArg(m, "quality");
  if (!width || !height || !quality) throw missing();

  const QByteArray rgba = rgbaArg.toByteArray();
  // Sizes that overflow, or that QImage can't hold, get the same answer as too few bytes.
  constexpr qint64 kSide = std::numeric_limits<int>::max() / 4;
  if (*width <= 0 || *height <= 0 || *width > kSide || *height > kSide) co_return QVariant();
  if (*height > qint64(rgba.size()) / (*width * 4)) co_return QVariant();

  const int q = int(std::clamp<qint64>(*quality, 1, 100));
  co_return co_await QtConcurrent::run(encodeRgbaAsJpeg, rgba, int(*width), int(*height), q);
}

}  // namespace

void registerJpegChannel(pobi::Channels& channels) {
  channels.setMethodHandler(pobi::channel::kJpeg, QStringLiteral("encode"), encodeCall);
}

}  // namespace host
