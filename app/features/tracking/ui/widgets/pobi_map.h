#pragma once
// The one map view of the app: Web-Mercator raster tiles through the tile cache, under lines,
// breadcrumb dots and markers that the screens build. It drops what cannot be drawn, refuses and
// repairs a camera that is no longer finite, asks for tiles at most once per 300 ms while the camera
// moves, and offers zoom buttons. With no tile to be had it still draws everything on a plain ground.
#include "app/features/tracking/data/tile_loader.h"
#include "app/features/tracking/ui/widgets/map_camera.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;

namespace app {

struct MapMarker {
  GeoPoint point;
  QSizeF size;
  // Where the point sits in the marker's box: (0, 0) the centre, (0, 1) the bottom middle.
  QPointF alignment{0, 0};
  std::function<void(QPainter&, const QRectF&)> paint;
  // A tap inside the box runs this instead of the map's onTap.
  std::function<void()> onTap;
  // Names the marker for lookups (markerBox); empty for most.
  QString key;
};

struct MapPolyline {
  QList<GeoPoint> points;
  double width = 3;
  QColor colour;
};

struct MapDot {
  GeoPoint point;
  double radius = 4;
  QColor fill;
  QColor border;
  double borderWidth = 0;
};

using MapMarkers = std::shared_ptr<const QList<MapMarker>>;
using MapPolylines = std::shared_ptr<const QList<MapPolyline>>;
using MapDots = std::shared_ptr<const QList<MapDot>>;

// The round person marker of both maps.
struct WorkerMarker {
  QString initials;
  bool live = false;      // a recent position
  bool dimmed = false;    // not on the clock
  bool selected = false;
  std::optional<QColor> colour;

  [[nodiscard]] double diameter() const;
  void paint(QPainter& p, const QRectF& box) const;
  [[nodiscard]] MapMarker at(const GeoPoint& point) const;
};

class PobiMap : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    GeoPoint center;
    double zoom = 13;
    // Used only with two points or more: the first camera shows them all.
    QList<GeoPoint> fitPoints;
    double fitPadding = 48;
    bool showZoomControls = false;
    bool zoomControlsAtTop = false;
  };
  static constexpr int kTileWindowMs = 300;

  // Tiles from `sources`, or from the configuration when none are given.
  explicit PobiMap(Options options, std::optional<TileSources> sources = std::nullopt, QWidget* parent = nullptr);
  ~PobiMap() override;

  // The same list object handed again is not looked at again.
  void setMarkers(MapMarkers markers);
  void setPolylines(MapPolylines lines);
  void setDots(MapDots dots);

  [[nodiscard]] MapCamera camera() const { return camera_; }
  // A camera that is not finite is refused.
  bool moveTo(const MapCamera& camera);
  // One zoom level in or out, within 3..19; nothing on a camera that cannot be drawn.
  void zoomBy(int step);
  // Called with the camera of every map event: remembers a good one, repairs a bad one.
  void guardCamera(const MapCamera& camera);
  [[nodiscard]] const QString& attribution() const;
  // `overlay` (the tile credit over the map) has room of its own: pins and tags are not drawn under it.
  void keepMarkersOutOf(QWidget* overlay);

  std::function<void(GeoPoint)> onTap;
  std::function<void(GeoPoint)> onHover;
  std::function<void(double)> onZoom;
  std::function<void()> onUserMove;

  // What is drawn, for tests and benches.
  [[nodiscard]] int drawableMarkerCount() const { return int(markers_.size()); }
  [[nodiscard]] int drawableDotCount() const { return int(dots_.size()); }
  [[nodiscard]] QList<QList<GeoPoint>> drawablePolylines() const;
  [[nodiscard]] int layerPasses() const { return layerPasses_; }
  [[nodiscard]] int tileRequests() const { return tileRequests_; }
  [[nodiscard]] int tilesShown() const { return int(tiles_.size()); }
  // Where the marker of that key stands on the map under the current camera, if it is drawn.
  [[nodiscard]] std::optional<QRectF> markerBox(const QString& key) const;

 signals:
  void tilesSettled();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The tap action of the topmost tappable marker under a screen point, if any.
  [[nodiscard]] std::function<void()> markerTapAt(const QPointF& screen) const;
  struct DrawnMarker {
    GeoPoint point;
    QPointF world0;  // world pixel at zoom 0
    QSizeF size;
    QPointF alignment;
    QPixmap pixmap;  // drawn once: panning only moves it
    QStringList texts;  // the words drawn into it
    std::function<void(QPainter&, const QRectF&)> paint;  // drawn afresh where words stay words
    std::function<void()> onTap;
    QString key;
  };
  [[nodiscard]] QRectF boxOf(const DrawnMarker& m) const;
  // A run of a line's points with its bounds, so a tile of lines draws only what crosses it.
  struct LineChunk {
    qsizetype first = 0;
    qsizetype last = 0;  // inclusive; the next run starts here
    QRectF bounds;
  };
  struct DrawnLine {
    QList<QPointF> world0;
    double width;
    QColor colour;
    QList<QPointF> simplified;  // world pixels at lineZoom_
    QList<LineChunk> chunks;
  };

  void setCamera(MapCamera camera, bool byUser);
  void zoomAround(double zoom, const QPointF& anchor, bool byUser);
  void panBy(const QPointF& pixels, bool byUser);
  [[nodiscard]] QPointF screenOf(const QPointF& world0) const;
  [[nodiscard]] GeoPoint geoAt(const QPointF& screen) const;
  void askForTiles();
  void loadTilesNow();
  void placeZoomButtons();
  void applyFirstCamera();
  void tileArrived(const TileId& id, const QImage& image);
  void prepareLines(double zoom);
  [[nodiscard]] const QPixmap& lineTile(const QPoint& tile);

  Options options_;
  MapCamera camera_;
  bool firstCameraSet_ = false;
  std::optional<MapCamera> lastGood_;
  bool reportedNonFinite_ = false;

  MapMarkers markerSource_;
  MapPolylines lineSource_;
  MapDots dotSource_;
  QList<DrawnMarker> markers_;
  QList<DrawnLine> lines_;
  QList<MapDot> dots_;
  // The lines drawn once per zoom into tiles of the screen: panning only moves them and draws the
  // tiles that come into view.
  QHash<QPoint, QPixmap> lineTiles_;
  double lineZoom_ = -1;
  int layerPasses_ = 0;

  TileLoader* loader_;
  QHash<TileId, QPixmap> tiles_;
  QSet<TileId> failed_;
  QTimer tileWindow_;
  bool tileAskPending_ = false;
  int tileRequests_ = 0;

  QList<QPointer<QWidget>> keepOut_;
  QAbstractButton* zoomIn_ = nullptr;
  QAbstractButton* zoomOut_ = nullptr;
  std::optional<QPointF> pressAt_;
  QPointF lastDrag_;
  bool dragging_ = false;
};

}  // namespace app
