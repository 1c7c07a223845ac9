#pragma once
// Pictures, folders and runners shared by the media tests.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/media/media_fetcher.h"
#include "platform/device/device.h"
#include "platform/ui/navigator.h"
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

// Answers every GET on the next event-loop turn: its scripted bytes with 200, or its scripted status
// with an empty body. A link containing "held" waits until `held` is called.
class CannedHttp : public app::MediaHttp {
 public:
  std::function<void()> get(const QUrl& url, Handlers handlers) override {
    ++requests;
    auto h = std::make_shared<Handlers>(std::move(handlers));
    const int status = statuses.value(url.toString(), 200);
    const QByteArray bytes = answers.value(url.toString());
    auto release = [h, bytes, status] {
      if (!h->onHead) return;
      h->onHead(status);
      if (h->onData) h->onData(bytes);
      if (h->onEnd) h->onEnd(nullptr);
    };
    if (url.toString().contains("held")) held = release;
    else QTimer::singleShot(0, release);
    return [h] { *h = Handlers{}; };
  }
  QHash<QString, QByteArray> answers;
  QHash<QString, int> statuses;
  std::function<void()> held;
  int requests = 0;
};

// A shown window of `size` whose page stands under a navigator, as the app's pages do.
inline QWidget* navigatorWindow(QSize size) {
  auto* w = new QWidget;
  auto* base = new QWidget;
  base->setObjectName("base-page");
  base->setAutoFillBackground(true);
  auto* nav = new pobi::Navigator(base);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  w->resize(size);
  w->show();
  return w;
}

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
