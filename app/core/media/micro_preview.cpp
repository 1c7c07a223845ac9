/*
 * Shrinks a picture to a small PNG held as Base64 text, and turns such text back into PNG bytes.
 * Encoding checks the size before it decodes, and gives up at the first step that fails. Decoding
 * goes through one memo shared by the whole process, so a row painted again does not decode its
 * text again.
 */
#include "app/core/media/micro_preview.h"

#include "app/core/media/image_decode.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QQueue>

#include <algorithm>

namespace app {

namespace {

// Both members hold the same keys. A hit returns before the insert, so a key is queued once, and a
// hit does not make an entry younger.
struct Memo {
  QHash<QString, QByteArray> bytes;
  QQueue<QString> order;
};

Memo& memo() {
  static Memo m;
  return m;
}

// An "=" passes at any position here; the strict decoder afterwards judges where it stands.
bool isBase64(const QString& text) {
  if (text.size() % 4 != 0) return false;
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'/' || c == u'=';
  });
}

}  // namespace

QCoro::Task<std::optional<QString>> microPreviewOf(QByteArray bytes) {
  if (bytes.isEmpty()) co_return std::nullopt;
  const std::optional<QSize> size = imageSizeOf(bytes);
  if (!size) co_return std::nullopt;
  const int longer = std::max(size->width(), size->height());
  if (longer <= 0) co_return std::nullopt;
  // The cap at 1.0 keeps small pictures from growing: 800 by 400 gives 0.025, while 10 by 8 stays
  // at 1.0.
  const double scale = std::min(1.0, double(kMicroPreviewSide) / longer);
  const QSize target(scaledSide(size->width(), scale, size->width()), scaledSide(size->height(), scale, size->height()));
  const QImage picture = decodeImage(bytes, target);
  if (picture.isNull()) co_return std::nullopt;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG") || png.isEmpty()) co_return std::nullopt;
  const QString text = QString::fromLatin1(png.toBase64());
  if (text.size() > kMicroPreviewMaxChars) co_return std::nullopt;
  co_return text;
}

std::optional<QByteArray> microPreviewBytes(const std::optional<QString>& text) {
  if (!text || text->isEmpty() || text->size() > kMicroPreviewMaxChars) return std::nullopt;
  Memo& m = memo();
  if (auto it = m.bytes.constFind(*text); it != m.bytes.constEnd()) return *it;
  if (!isBase64(*text)) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
  m.bytes.insert(*text, decoded.decoded);
  m.order.enqueue(*text);
  while (m.order.size() > kMicroPreviewMemo) m.bytes.remove(m.order.dequeue());
  return decoded.decoded;
}

bool microPreviewRemembered(const QString& text) { return memo().bytes.contains(text); }

}  // namespace app
