#pragma once
// Raster map tiles for the map view: where they come from (a keyed tile service, else OpenStreetMap's
// standard tiles) and how one is had: a fresh file of the tile cache, else a download (at most six at
// once for the whole app, the newest request first), else the fallback service, else a stale file.
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace app {

struct TileSources {
  // Templates with {z}, {x} and {y}.
  QString primary;
  std::optional<QString> fallback;
  QString attribution;
  // Where downloaded tiles are kept; none: not kept.
  std::optional<QString> cacheFolder;

  // The keyed service with a key, else OpenStreetMap alone; kept in the app's tile cache.
  [[nodiscard]] static TileSources forKey(const std::optional<QString>& key);
  // From the loaded configuration's map-tile key.
  [[nodiscard]] static TileSources fromConfig();
  // Tests put a loopback tile service in place of the configured one; none puts it back.
  static void overrideForTests(std::optional<TileSources> sources);
};

// The keyed service's template for a key.
[[nodiscard]] QString tileUrlFor(const QString& key);
[[nodiscard]] QString fillTileUrl(const QString& tmpl, int z, int x, int y);
// What the decoder aims at: the tile's own size up to 512 a side, else scaled down to 512.
[[nodiscard]] QSize cappedTileSize(int width, int height);

struct TileId {
  int z = 0;
  int x = 0;
  int y = 0;
  bool operator==(const TileId&) const = default;
};
size_t qHash(const TileId& id, size_t seed = 0);

// The app-wide limit on downloads running at once; a place that frees goes to the newest waiter.
class TileFetchGate {
 public:
  static constexpr int kLimit = 6;
  static TileFetchGate& instance();
  // Runs `start` now or once a place frees; the started work calls done() exactly once.
  void run(std::function<void()> start);
  void done();
  [[nodiscard]] int running() const { return running_; }
  [[nodiscard]] int waiting() const { return int(waiters_.size()); }

 private:
  int running_ = 0;
  std::deque<std::function<void()>> waiters_;
};

class TileLoader : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDownloadLimitMs = 12'000;
  static inline const QByteArray kUserAgent = "PobiMap (app.pobi.desktop)";

  explicit TileLoader(TileSources sources, QObject* parent = nullptr);
  ~TileLoader() override;

  [[nodiscard]] const TileSources& sources() const { return sources_; }
  // Tests shorten the wait for a service that does not answer.
  void setDownloadLimitMs(int ms) { downloadLimitMs_ = ms; }
  // Asks for a tile once; the answer comes as tileReady or tileFailed.
  void load(const TileId& id);
  [[nodiscard]] bool isLoading(const TileId& id) const { return loading_.contains(id); }

 signals:
  void tileReady(const app::TileId& id, const QImage& image);
  void tileFailed(const app::TileId& id, const QString& reason);

 private:
  using Done = std::function<void(std::optional<QByteArray> bytes, QString failure)>;
  void download(const QString& url, const std::optional<QString>& file, Done done);
  void afterPrimary(const TileId& id, std::optional<QString> file, std::optional<QByteArray> bytes, QString failure);
  void finish(const TileId& id, const std::optional<QByteArray>& bytes, const QString& failure);
  [[nodiscard]] std::optional<QString> fileFor(const QString& url) const;

  TileSources sources_;
  QNetworkAccessManager network_;
  QSet<TileId> loading_;
  QSet<QNetworkReply*> inFlight_;
  int downloadLimitMs_ = kDownloadLimitMs;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
