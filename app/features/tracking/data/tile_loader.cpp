/*
 * Fetches map tiles and hands them out as decoded images. load tries the primary source from cache
 * and then network, afterPrimary moves on to the fallback source and last to an old cached copy,
 * and finish ends each path with tileReady or tileFailed. All loaders share one TileFetchGate,
 * which limits parallel downloads. Every place taken there has to be given back exactly once, on
 * completion, on destruction, or when a waiting download finds its loader gone.
 */
#include "app/features/tracking/data/tile_loader.h"

#include "app/core/env/app_config.h"
#include "app/core/places/tile_cache.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QNetworkReply>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace app {

namespace {

const QString kOsmTemplate = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");

// The timeout and HTTP status messages name the tile this way, which leaves out the key tileUrlFor
// puts in the query.
QString withoutQuery(const QString& url) {
  const qsizetype q = url.indexOf(QLatin1Char('?'));
  return q < 0 ? url : url.left(q);
}

}  // namespace

QString tileUrlFor(const QString& key) {
  return QStringLiteral("https://api.maptiler.com/maps/streets-v2/{z}/{x}/{y}.png?key=") + key;
}

// Without a key, OpenStreetMap is the primary source and there is no fallback, so a failed
// download goes straight to the old cached copy.
TileSources TileSources::forKey(const std::optional<QString>& key) {
  TileSources s;
  if (key && !key->isEmpty()) {
    s.primary = tileUrlFor(*key);
    s.fallback = kOsmTemplate;
    s.attribution = QStringLiteral("© MapTiler © OpenStreetMap");
  } else {
    s.primary = kOsmTemplate;
    s.attribution = QStringLiteral("© OpenStreetMap");
  }
  s.cacheFolder = TileCache::directory();
  return s;
}

namespace {
std::optional<TileSources>& testSources() {
  static std::optional<TileSources> sources;
  return sources;
}
}  // namespace

void TileSources::overrideForTests(std::optional<TileSources> sources) { testSources() = std::move(sources); }

// An override set for tests wins over the configuration; without a configuration the choice is the
// same as without a key.
TileSources TileSources::fromConfig() {
  if (testSources()) return *testSources();
  return forKey(AppConfig::current ? AppConfig::current->mapTileKey : std::nullopt);
}

QString fillTileUrl(const QString& tmpl, int z, int x, int y) {
  QString url = tmpl;
  url.replace(QLatin1String("{z}"), QString::number(z));
  url.replace(QLatin1String("{x}"), QString::number(x));
  url.replace(QLatin1String("{y}"), QString::number(y));
  return url;
}

// Keeps the proportions: 1024 by 512 becomes 512 by 256, while anything within 512 on both sides
// stays as it is.
QSize cappedTileSize(int width, int height) {
  if (width <= 512 && height <= 512) return {width, height};
  const double scale = 512.0 / std::max(width, height);
  return {int(std::round(width * scale)), int(std::round(height * scale))};
}

size_t qHash(const TileId& id, size_t seed) { return qHashMulti(seed, id.z, id.x, id.y); }

TileFetchGate& TileFetchGate::instance() {
  static TileFetchGate gate;
  return gate;
}

// Starts the work at once or keeps it for later. Whoever is started owes one call to done().
void TileFetchGate::run(std::function<void()> start) {
  if (running_ >= kLimit) {
    waiters_.push_back(std::move(start));
    return;
  }
  ++running_;
  start();
}

void TileFetchGate::done() {
  --running_;
  if (waiters_.empty()) return;
  // The newest first: the tiles of the view the user looks at now before those of views left behind.
  std::function<void()> next = std::move(waiters_.back());
  // Taken off the list and counted before it runs, because the started work may call done() again
  // from inside this call.
  waiters_.pop_back();
  ++running_;
  next();
}

TileLoader::TileLoader(TileSources sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {
  network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

TileLoader::~TileLoader() {
  *alive_ = false;
  // Downloads still running give their places back now; their answers have nobody to go to.
  for (QNetworkReply* reply : std::as_const(inFlight_)) {
    // Disconnected before the abort, which would otherwise run the finished handler on a loader
    // being destroyed and give the place back twice.
    reply->disconnect(this);
    reply->abort();
    TileFetchGate::instance().done();
  }
}

std::optional<QString> TileLoader::fileFor(const QString& url) const {
  if (!sources_.cacheFolder) return std::nullopt;
  return *sources_.cacheFolder + QLatin1Char('/') + TileCache::fileNameFor(url);
}

void TileLoader::load(const TileId& id) {
  // A tile already on its way is not asked for again; its one answer serves every request made
  // meanwhile.
  if (loading_.contains(id)) return;
  loading_.insert(id);
  const QString url = fillTileUrl(sources_.primary, id.z, id.x, id.y);
  const std::optional<QString> file = fileFor(url);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (file) {
    if (std::optional<QByteArray> fresh = TileCache::readFile(*file, false, now)) {
      finish(id, fresh, {});
      return;
    }
  }
  download(url, file, [this, id, file](std::optional<QByteArray> bytes, QString failure) {
    afterPrimary(id, file, std::move(bytes), std::move(failure));
  });
}

void TileLoader::afterPrimary(const TileId& id, std::optional<QString> file, std::optional<QByteArray> bytes,
                              QString failure) {
  if (bytes) {
    finish(id, bytes, {});
    return;
  }
  // The last resort, tried only after the network failed. If there is no old copy either, the
  // primary source's failure is the one reported.
  auto stale = [this, id, file, failure] {
    const std::optional<QByteArray> old =
        file ? TileCache::readFile(*file, true, QDateTime::currentDateTimeUtc()) : std::nullopt;
    finish(id, old, failure);
  };
  if (!sources_.fallback) {
    stale();
    return;
  }
  const QString url = fillTileUrl(*sources_.fallback, id.z, id.x, id.y);
  const std::optional<QString> fallbackFile = fileFor(url);
  if (fallbackFile) {
    if (std::optional<QByteArray> fresh = TileCache::readFile(*fallbackFile, false, QDateTime::currentDateTimeUtc())) {
      finish(id, fresh, {});
      return;
    }
  }
  download(url, fallbackFile, [this, id, stale](std::optional<QByteArray> got, QString why) {
    if (got) {
      finish(id, got, {});
      return;
    }
    qDebug().noquote() << "Fallback tile also failed: " + why;
    stale();
  });
}

void TileLoader::download(const QString& url, const std::optional<QString>& file, Done done) {
  // The start may wait in the gate longer than the loader lives, so it shares this flag and checks
  // it before touching any member.
  std::shared_ptr<bool> alive = alive_;
  TileFetchGate::instance().run([this, alive, url, file, done = std::move(done)] {
    if (!*alive) {
      // The gate counted this start before calling it, so the place goes back even though nothing
      // was downloaded.
      TileFetchGate::instance().done();
      return;
    }
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    QNetworkReply* reply = network_.get(request);
    inFlight_.insert(reply);
    // A child of the reply, so it goes away with it.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, reply, [reply] { reply->abort(); });
    limit->start(downloadLimitMs_);
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, url, file, done, limit] {
      // Taken out first, so the destructor does not give back the same place again.
      inFlight_.remove(reply);
      TileFetchGate::instance().done();
      reply->deleteLater();
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      // The single-shot timer is inactive once it has fired, which tells a timeout from any other
      // cancelled download.
      if (reply->error() == QNetworkReply::OperationCanceledError && !limit->isActive()) {
        done(std::nullopt, QStringLiteral("Tile download timed out: ") + withoutQuery(url));
        return;
      }
      const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
      // Only a 200 with content counts as a tile. Status 0 means no HTTP answer arrived, so the
      // reply's own error text is used.
      if (status != 200 || body.isEmpty()) {
        done(std::nullopt, status > 0 ? QStringLiteral("HTTP %1 for %2").arg(status).arg(withoutQuery(url))
                                      : reply->errorString());
        return;
      }
      // Whole or not at all, and the tile shows without waiting for the disk.
      if (file) (void)QtConcurrent::run([path = *file, body] { TileCache::writeFile(path, body); });
      done(body, {});
    });
  });
}

void TileLoader::finish(const TileId& id, const std::optional<QByteArray>& bytes, const QString& failure) {
  // Removed before any signal goes out, so a receiver may ask for the same tile again straight
  // away.
  loading_.remove(id);
  if (!bytes) {
    qDebug().noquote() << failure;
    emit tileFailed(id, failure);
    return;
  }
  QBuffer buffer;
  buffer.setData(*bytes);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  // Set before reading, so the image comes out at the capped size. When the size cannot be told in
  // advance, the image is read unscaled.
  if (size.isValid()) reader.setScaledSize(cappedTileSize(size.width(), size.height()));
  const QImage image = reader.read();
  if (image.isNull()) {
    emit tileFailed(id, QStringLiteral("Tile did not decode: ") + reader.errorString());
    return;
  }
  emit tileReady(id, image);
}

}  // namespace app
