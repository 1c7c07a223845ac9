// Media speeds, run by hand: build/<preset>/bench/media_bench
//  1. A 12-megapixel photo scaled to the 1600-pixel edge and encoded at quality 80 through the
//     "pobi/jpeg" channel, beside the system's cjpeg (libjpeg-turbo) on the very same pixels; prints
//     the median of both and their ratio (the aim: at most 1.2).
//  2. The whole still-photo step for that photo (header, scaled decode, encode).
//  3. 200 thumbnails served from the media cache at once, as a grid asks for them: first from the
//     files, then again from the decoded pictures in memory.
#include "app/core/media/media_cache.h"
#include "app/core/media/photo_processing.h"
#include "app/core/platform/jpeg_encode.h"
#include "host/jpeg_channel.h"
#include "platform/channels/channels.h"
#include "platform/device/device.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 15;

// Runs the task to its end on the event loop.
template <typename T>
T wait(QCoro::Task<T> task) {
  std::optional<T> out;
  bool done = false;
  auto drive = [&](QCoro::Task<T> t) -> QCoro::Task<void> {
    out = co_await std::move(t);
    done = true;
  };
  auto running = drive(std::move(task));
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  return std::move(*out);
}

double medianMs(const std::function<void()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer t;
    t.start();
    run();
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Something with the texture of a photo: smooth light, edges and fine noise.
QImage photoLike(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, width, height);
  sky.setColorAt(0, QColor(90, 140, 200));
  sky.setColorAt(1, QColor(230, 200, 150));
  p.fillRect(image.rect(), sky);
  QRandomGenerator rng(7);
  for (int i = 0; i < 400; ++i) {
    p.setBrush(QColor::fromRgb(rng.generate() | 0xff000000));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(rng.bounded(width), rng.bounded(height)), rng.bounded(40, 400), rng.bounded(40, 300));
  }
  p.end();
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int n = int(rng.bounded(24)) - 12;
      const QRgb c = line[x];
      line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255), std::clamp(qBlue(c) + n, 0, 255));
    }
  }
  return image;
}

QByteArray jpegOf(const QImage& image, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", quality);
  return out;
}

void encodingBeside(const QString& scratch) {
  const QImage photo = photoLike(4000, 3000);
  const QImage scaled = photo.scaled(1600, 1200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage rgba = scaled.convertToFormat(QImage::Format_RGBA8888);
  const QByteArray pixels(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes());

  // The same pixels as the binary PPM that cjpeg reads.
  const QString ppm = scratch + "/photo.ppm";
  {
    QFile f(ppm);
    f.open(QIODevice::WriteOnly);
    f.write("P6\n1600 1200\n255\n");
    const QImage rgb = scaled.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) f.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), 1600 * 3);
  }

  qint64 channelBytes = 0;
  const double channel = medianMs([&] {
    const std::optional<QByteArray> jpeg = wait(app::encodeJpeg(pixels, 1600, 1200));
    channelBytes = jpeg ? jpeg->size() : -1;
  });
  const double cjpeg = medianMs([&] {
    QProcess p;
    p.start("cjpeg", {"-quality", "80", "-outfile", scratch + "/out.jpg", ppm});
    p.waitForFinished(-1);
  });
  std::printf("encode 1600x1200 q80   channel %7.2f ms (%lld bytes)   cjpeg %7.2f ms (%lld bytes)   ratio %.2f\n",
              channel, static_cast<long long>(channelBytes), cjpeg,
              static_cast<long long>(QFile(scratch + "/out.jpg").size()), channel / cjpeg);

  const QByteArray picked = jpegOf(photo, 92);
  const double whole = medianMs([&] { wait(app::processPickedPhoto(picked, QString("image/heic"), "IMG_1.HEIC")); });
  std::printf("still photo 4000x3000 -> 1600 edge: %7.2f ms\n", whole);
}

void thumbnailsFromTheCache() {
  QStringList paths;
  for (int i = 0; i < 200; ++i) {
    const QString path = QString("org/task/%1-photo.jpg").arg(1'700'000'000'000LL + i);
    wait([&]() -> QCoro::Task<bool> {
      co_await app::MediaCache::put(path, jpegOf(photoLike(640, 480), 80));
      co_return true;
    }());
    paths << path;
  }
  const auto serveAll = [&] {
    int left = int(paths.size());
    for (const QString& path : paths) {
      const auto source = app::storageImageFor(path, std::nullopt, 312);
      if (!app::cachedStorageImage(*source).isNull()) {
        --left;
        continue;
      }
      [](app::StorageImageSource s, int* counter) -> QCoro::Task<void> {
        co_await app::loadStorageImage(std::move(s));
        --*counter;
      }(*source, &left);
    }
    while (left > 0) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  };
  QPixmapCache::setCacheLimit(60 * 1024);
  QElapsedTimer t;
  t.start();
  serveAll();
  const double fromFiles = double(t.nsecsElapsed()) / 1e6;
  t.restart();
  serveAll();
  const double fromMemory = double(t.nsecsElapsed()) / 1e6;
  std::printf("200 cached thumbnails   from files %7.2f ms (%.2f ms each)   from memory %6.2f ms\n", fromFiles,
              fromFiles / 200, fromMemory);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  QTemporaryDir scratch;
  pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(scratch.path()));
  host::registerJpegChannel(pobi::Channels::instance());
  encodingBeside(scratch.path());
  thumbnailsFromTheCache();
  return 0;
}
