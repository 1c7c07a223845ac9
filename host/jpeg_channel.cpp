#include "host/jpeg_channel.h"

#include "platform/channels/channels.h"

#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <jpeglib.h>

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

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void stayQuiet(j_common_ptr, int) {}
void noMessage(j_common_ptr) {}

// Plain C on purpose between setjmp and the last libjpeg call: a longjmp must not skip a destructor.
// The output lives behind the caller's pointers, so its value is sound after a jump. On success
// *out is a malloc'ed buffer of *size bytes that the caller frees.
bool compressRgbx(const unsigned char* rgbx, int width, int height, int quality, unsigned char** out,
                  unsigned long* size) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jumpOut;
  err.mgr.emit_message = stayQuiet;
  err.mgr.output_message = noMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  // The fourth byte of each pixel is skipped, never read as transparency.
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = size_t(width) * 4;
  JSAMPROW rows[16];
  while (cinfo.next_scanline < cinfo.image_height) {
    const JDIMENSION batch = std::min<JDIMENSION>(16, cinfo.image_height - cinfo.next_scanline);
    for (JDIMENSION i = 0; i < batch; ++i)
      rows[i] = const_cast<JSAMPROW>(rgbx + size_t(cinfo.next_scanline + i) * stride);
    jpeg_write_scanlines(&cinfo, rows, batch);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Null when libjpeg refuses the picture (for example a side beyond its 65500 limit).
QVariant encodeRgbaAsJpeg(const QByteArray& rgba, int width, int height, int quality) {
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool done =
      compressRgbx(reinterpret_cast<const unsigned char*>(rgba.constData()), width, height, quality, &out, &size);
  QByteArray bytes;
  if (done && out) bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
  std::free(out);
  if (bytes.isEmpty()) return {};
  return bytes;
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
  if (!rgbaCoversPicture(rgba.size(), *width, *height)) co_return QVariant();

  const int q = int(std::clamp<qint64>(*quality, 1, 100));
  co_return co_await QtConcurrent::run(encodeRgbaAsJpeg, rgba, int(*width), int(*height), q);
}

}  // namespace

bool rgbaCoversPicture(qint64 byteCount, qint64 width, qint64 height) {
  if (width <= 0 || height <= 0) return false;
  // Sides past int can't be handed to the encoder; the product is checked so it never wraps.
  if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max()) return false;
  qint64 pixels = 0;
  qint64 bytes = 0;
  if (__builtin_mul_overflow(width, height, &pixels) || __builtin_mul_overflow(pixels, qint64(4), &bytes))
    return false;
  return byteCount >= bytes;
}

void registerJpegChannel(pobi::Channels& channels) {
  channels.setMethodHandler(pobi::channel::kJpeg, QStringLiteral("encode"), encodeCall);
}

}  // namespace host
