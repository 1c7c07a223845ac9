#pragma once
// Pictures, folders and runners shared by the media tests.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include "platform/device/device.h"
#include "tests/support/event_wait.h"
#include "tests/app/core/rowcache/rowcache_test_support.h"

namespace mediatest {

using rowcachetest::runTask;

// An image of the given size and format ("JPEG", "PNG", "GIF", "WEBP"), in a colour that survives
// lossy encoding. `turned`: stored with an EXIF orientation of 90 degrees.
inline QByteArray picture(int width, int height, const char* format = "JPEG", QColor fill = QColor(200, 60, 40),
                          bool turned = false) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(fill);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (turned) writer.setTransformation(QImageIOHandler::TransformationRotate90);
  writer.write(image);
  return out;
}

// Turns the event loop until `done` holds (bounded).
inline bool waitFor(const std::function<bool()>& done, int boundMs = 10'000) {
  return pobitest::waitUntil(done, boundMs);
}

inline QImage decoded(const QByteArray& bytes) { return QImage::fromData(bytes); }

// The app's folders inside a fresh temporary folder for as long as it lives.
class ScopedFolders {
 public:
  ScopedFolders() { pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir_.path())); }
  ~ScopedFolders() { pobi::Device::instance().setFolders(nullptr); }
  [[nodiscard]] QString path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

}  // namespace mediatest
