/*
 * Decodes image bytes through a QImageReader set up in one place with the memory limit and the
 * orientation setting. decodeToFitWidth reads the header first, works out a size in the stored
 * orientation and hands it to decodeImage, which opens the bytes again with a fresh reader.
 */
#include "app/core/media/image_decode.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

struct Reader {
  // The buffer reads the caller's bytes in place, so they must outlive the Reader. It is opened
  // read-only, so nothing is written through the const_cast.
  explicit Reader(const QByteArray& bytes) : buffer(const_cast<QByteArray*>(&bytes)) {
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setAllocationLimit(kDecodeLimitMiB);
    reader.setAutoTransform(true);
  }
  QBuffer buffer;
  QImageReader reader;
};

}  // namespace

std::optional<QSize> imageSizeOf(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  Reader r(bytes);
  if (!r.reader.canRead()) return std::nullopt;
  const QSize size = r.reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  return size;
}

QImage decodeImage(const QByteArray& bytes, std::optional<QSize> storedSize) {
  if (bytes.isEmpty()) return {};
  Reader r(bytes);
  if (storedSize && storedSize->isValid() && !storedSize->isEmpty()) r.reader.setScaledSize(*storedSize);
  QImage frame;
  if (!r.reader.read(&frame)) return {};
  return frame;
}

QImage decodeToFitWidth(const QByteArray& bytes, int width) {
  if (bytes.isEmpty()) return {};
  QSize stored;
  bool turned = false;
  {
    Reader r(bytes);
    if (!r.reader.canRead()) return {};
    stored = r.reader.size();
    turned = r.reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  }
  if (!stored.isValid() || stored.isEmpty()) return {};
  // The width asked for is the upright picture's.
  const QSize upright = turned ? stored.transposed() : stored;
  if (width <= 0 || upright.width() <= width) return decodeImage(bytes);
  const double scale = double(width) / upright.width();
  // A photo stored 4000 by 3000 and turned, asked for at width 600, is 3000 by 4000 upright: scale
  // 0.2, target 600 by 800, passed on as 800 by 600.
  const QSize target(width, scaledSide(upright.height(), scale, upright.height()));
  return decodeImage(bytes, turned ? target.transposed() : target);
}

int scaledSide(int side, double scale, int limit) {
  // A 5000 by 2 strip shrunk to width 100 gives a height of 0.04, which rounds to 0 and is held at
  // 1 so the size stays valid.
  const long rounded = std::lround(double(side) * scale);
  return int(std::clamp<long>(rounded, 1, std::max(1, limit)));
}

}  // namespace app
