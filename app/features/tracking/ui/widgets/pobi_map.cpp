/*
 * A slippy map widget that draws tiles, lines, dots and markers around one camera, a centre and a
 * zoom. Points are projected once to world pixels at zoom 0, and multiplying by 2^zoom gives their
 * place at the current zoom. Gestures, keys and buttons work out a new camera and hand it to
 * setCamera(), which clamps it, tells the listeners, asks for tiles and repaints. Tile requests
 * are limited by a timer window, and arriving images land in a cache that painting reads. Markers
 * and line squares are also drawn ahead into pixmaps, so panning mostly copies images.
 */
#include "app/features/tracking/ui/widgets/pobi_map.h"

#include "app/core/places/geo.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/map_look.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"

#include <QAbstractButton>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

namespace {

// Applied to points already scaled to the current zoom, so it means the same distance on the
// screen at each zoom.
constexpr double kLineTolerancePx = 0.3;
// Sum of the horizontal and vertical movement up to which a press still counts as a tap.
constexpr double kTapSlopPx = 4;
// A wheel notch (120) is half a zoom level.
constexpr double kZoomPerNotch = 0.5;
// Tiles held in memory beyond those in view.
constexpr int kTileMemory = 384;
// Lines are drawn in squares of this many screen pixels, in runs of this many points.
constexpr int kLineTile = 128;
constexpr qsizetype kLineChunk = 32;
constexpr int kLineTileMemory = 1024;

QPointF world0Of(const GeoPoint& p) { return worldPixel(p, 0); }

// A round button with a glyph over the map.
class MapZoomButton : public QAbstractButton {
 public:
  MapZoomButton(LumoGlyph glyph, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
    setCursor(Qt::PointingHandCursor);
    // A click on a button leaves the keyboard focus where it was, so the arrow keys go on panning
    // a focused map.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(int(MapLook::kZoomButton), int(MapLook::kZoomButton));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel of inset keeps the outline from being cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(MapLook::buttonEdge(), 1));
    p.setBrush(isDown() ? AppTheme::colors().sand : MapLook::buttonFill());
    p.drawEllipse(box);
    LumoIcon::paint(p, box, glyph_, AppTheme::colors().inkText, MapLook::kZoomGlyph);
  }

 private:
  LumoGlyph glyph_;
};

// The pixmap is sized in device pixels but painted in logical ones: a 40 by 40 marker at a ratio
// of 2 gets 80 by 80 pixels and still paints into a 40 by 40 box.
QPixmap drawMarker(const MapMarker& m, qreal dpr, Qt::LayoutDirection direction) {
  QPixmap pm((m.size * dpr).toSize());
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setLayoutDirection(direction);
  p.setRenderHint(QPainter::Antialiasing);
  if (m.paint) m.paint(p, QRectF(QPointF(0, 0), m.size));
  return pm;
}

}  // namespace

double WorkerMarker::diameter() const { return selected ? MapLook::kMarkerSelectedSize : MapLook::kMarkerSize; }

// The looks have an order: an own colour wins over selected, and selected over dimmed. A coloured
// disc therefore has no dimmed look and shows its selection by an extra ring.
void WorkerMarker::paint(QPainter& p, const QRectF& box) const {
  const AppColorRoles& c = AppTheme::colors();
  const double d = diameter();
  const QRectF disc(box.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const bool shadow = !dimmed || colour;
  if (shadow) {
    p.setPen(Qt::NoPen);
    p.setBrush(MapLook::markerShadow());
    p.drawEllipse(disc.translated(0, selected ? 3 : 1.5).adjusted(-1, -1, 1, 1));
  }
  QColor fill, ink, border = MapLook::markerBorder();
  if (colour) {
    fill = *colour;
    ink = c.onInk;
  } else if (selected) {
    fill = c.ink;
    ink = c.gold;
    border = c.accent;
  } else if (dimmed) {
    fill = c.surface;
    ink = MapLook::markerDimmedInk();
    border = MapLook::markerDimmed();
  } else {
    fill = c.surface;
    ink = c.inkText;
  }
  if (colour && selected) {
    p.setPen(QPen(c.ink, MapLook::kMarkerRing));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(-MapLook::kMarkerRing, -MapLook::kMarkerRing, MapLook::kMarkerRing,
                                MapLook::kMarkerRing));
  }
  p.setPen(QPen(border, MapLook::kMarkerBorder));
  p.setBrush(fill);
  // A pen is centred on its path, so the disc shrinks by half the border to keep the stroke inside
  // the diameter.
  p.drawEllipse(disc.adjusted(MapLook::kMarkerBorder / 2, MapLook::kMarkerBorder / 2, -MapLook::kMarkerBorder / 2,
                              -MapLook::kMarkerBorder / 2));
  QFont f = p.font();
  f.setPixelSize(int(d * 0.36));
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  p.setPen(ink);
  p.drawText(disc, Qt::AlignCenter, initials);
  // A dimmed marker has no live dot, and neither has a selected one without a colour of its own.
  const bool liveDot = live && !dimmed && (colour || !selected);
  if (liveDot) {
    const double s = MapLook::kLiveDot;
    // The top end corner: right in left-to-right text, left in right-to-left.
    const bool rtl = p.layoutDirection() == Qt::RightToLeft;
    const QPointF corner = rtl ? disc.topLeft() + QPointF(s * 0.2, s * 0.2) : disc.topRight() + QPointF(-s * 0.2, s * 0.2);
    p.setPen(QPen(MapLook::markerBorder(), 1.5));
    p.setBrush(c.accent);
    p.drawEllipse(QRectF(corner - QPointF(s / 2, s / 2), QSizeF(s, s)));
  }
  p.restore();
}

MapMarker WorkerMarker::at(const GeoPoint& point) const {
  // The box leaves room for the selection ring and 2 px more on each side: a diameter of 40 with a
  // ring of 3 would give 50. The alignment of (0, 0) puts the disc's centre on the position.
  const double side = diameter() + 2 * MapLook::kMarkerRing + 4;
  // The paint function outlives this call and perhaps this object, so it holds a copy and not
  // `this`.
  WorkerMarker copy = *this;
  return MapMarker{point, QSizeF(side, side), QPointF(0, 0),
                   [copy](QPainter& p, const QRectF& box) { copy.paint(p, box); }};
}

PobiMap::PobiMap(Options options, std::optional<TileSources> sources, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      loader_(new TileLoader(sources ? std::move(*sources) : TileSources::fromConfig(), this)) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_AcceptTouchEvents);
  grabGesture(Qt::PinchGesture);
  // A provisional camera; the first resize with a real size may replace it with one fitted to the
  // points.
  camera_ = MapCamera{options_.center, std::clamp(options_.zoom, kMapMinZoom, kMapMaxZoom)};
  tileWindow_.setSingleShot(true);
  tileWindow_.setInterval(kTileWindowMs);
  // End of a tile window. If requests came in meanwhile, one load answers them all and a new
  // window opens; otherwise the timer rests and the next request loads at once.
  connect(&tileWindow_, &QTimer::timeout, this, [this] {
    if (!tileAskPending_) return;
    tileAskPending_ = false;
    loadTilesNow();
    tileWindow_.start();
  });
  connect(loader_, &TileLoader::tileReady, this, &PobiMap::tileArrived);
  connect(loader_, &TileLoader::tileFailed, this, [this](const TileId& id, const QString&) {
    // Remembered so that loadTilesNow() does not ask for the same tile again with each movement.
    failed_.insert(id);
    update();
  });
  if (options_.showZoomControls) {
    const AppLocalizations& t = AppLocalizations::of(this);
    zoomIn_ = new MapZoomButton(LumoGlyph::plus, this);
    zoomIn_->setToolTip(t.mapZoomIn());
    zoomIn_->setAccessibleName(t.mapZoomIn());
    zoomOut_ = new MapZoomButton(LumoGlyph::minus, this);
    zoomOut_->setToolTip(t.mapZoomOut());
    zoomOut_->setAccessibleName(t.mapZoomOut());
    connect(zoomIn_, &QAbstractButton::clicked, this, [this] { zoomBy(1); });
    connect(zoomOut_, &QAbstractButton::clicked, this, [this] { zoomBy(-1); });
  }
}

PobiMap::~PobiMap() = default;

const QString& PobiMap::attribution() const { return loader_->sources().attribution; }

void PobiMap::setMarkers(MapMarkers markers) {
  // The same list handed again costs nothing, as redrawing all the pixmaps is the expensive part.
  // The changeEvent() below has to work around this early return.
  if (markers == markerSource_) return;
  markerSource_ = std::move(markers);
  ++layerPasses_;
  markers_.clear();
  int refused = 0;
  const qreal dpr = devicePixelRatioF();
  if (markerSource_) {
    markers_.reserve(markerSource_->size());
    for (const MapMarker& m : *markerSource_) {
      if (!isDrawableCoordinate(m.point.lat, m.point.lng)) {
        ++refused;
        continue;
      }
      QPixmap pixmap;
      // The texts drawn into a pixmap are collected beside it, and paintEvent() passes them to
      // retellTexts() when it copies the pixmap.
      const QStringList texts = textsPaintedBy([&] { pixmap = drawMarker(m, dpr, layoutDirection()); });
      markers_.append({m.point, world0Of(m.point), m.size, m.alignment, pixmap, texts, m.paint, m.onTap, m.key});
    }
  }
  noteRefusedMarkers(refused);
  update();
}

void PobiMap::setDots(MapDots dots) {
  if (dots == dotSource_) return;
  dotSource_ = std::move(dots);
  dots_.clear();
  int refused = 0;
  if (dotSource_) {
    for (const MapDot& d : *dotSource_) {
      if (isDrawableCoordinate(d.point.lat, d.point.lng))
        dots_.append(d);
      else
        ++refused;
    }
  }
  noteRefusedDots(refused);
  update();
}

// Points are projected here once. Where a point is refused, its neighbours are joined directly,
// and a line left with fewer than two points draws nothing, since prepareLines() makes no run of
// it.
void PobiMap::setPolylines(MapPolylines lines) {
  if (lines == lineSource_) return;
  lineSource_ = std::move(lines);
  lines_.clear();
  if (lineSource_) {
    for (const MapPolyline& l : *lineSource_) {
      DrawnLine drawn{{}, l.width, l.colour, {}, {}};
      drawn.world0.reserve(l.points.size());
      // A line keeps its drawable points, with its own width and colour.
      for (const GeoPoint& p : l.points)
        if (isDrawableCoordinate(p.lat, p.lng)) drawn.world0 << world0Of(p);
      lines_.append(std::move(drawn));
    }
  }
  // Marks no zoom as prepared, so the next paint simplifies the new lines even if the camera
  // stands still. The squares hold the old lines and go too.
  lineZoom_ = -1;
  lineTiles_.clear();
  update();
}

QList<QList<GeoPoint>> PobiMap::drawablePolylines() const {
  QList<QList<GeoPoint>> out;
  for (const DrawnLine& l : lines_) {
    QList<GeoPoint> pts;
    for (const QPointF& w : l.world0) pts << geoOfWorldPixel(w, 0);
    out << pts;
  }
  return out;
}

// False means the camera was refused and nothing changed; true is also returned for a camera equal
// to the present one.
bool PobiMap::moveTo(const MapCamera& camera) {
  if (!camera.isFinite()) return false;
  setCamera(camera, false);
  return true;
}

// Zooms about the centre, and not as a user move, so onUserMove stays silent. At either end of the
// zoom range nothing happens.
void PobiMap::zoomBy(int step) {
  if (!std::isfinite(camera_.zoom) || !isDrawableCoordinate(camera_.center.lat, camera_.center.lng)) return;
  const double next = std::clamp(camera_.zoom + step, kMapMinZoom, kMapMaxZoom);
  if (next == camera_.zoom) return;
  setCamera({camera_.center, next}, false);
}

// Remembers each finite camera as the one to fall back on. A non-finite one is reported once per
// widget and replaced by a camera built from the last good one and the options, since each
// projection would otherwise yield unusable positions.
void PobiMap::guardCamera(const MapCamera& camera) {
  if (camera.isFinite()) {
    lastGood_ = camera;
    return;
  }
  if (!reportedNonFinite_) {
    reportedNonFinite_ = true;
    CrashReporting::report(QStringLiteral("map camera went non-finite"),
                           nonFiniteCameraError(camera.center.lat, camera.center.lng, camera.zoom));
  }
  camera_ = repairedCamera(lastGood_, options_.center, options_.zoom);
  askForTiles();
  update();
}

void PobiMap::setCamera(MapCamera camera, bool byUser) {
  camera.zoom = std::clamp(camera.zoom, kMapMinZoom, kMapMaxZoom);
  // No world beside this one: the centre stays on the map.
  camera.center.lat = std::clamp(camera.center.lat, -kMercatorMaxLat, kMercatorMaxLat);
  camera.center.lng = std::clamp(camera.center.lng, -180.0, 180.0);
  // A camera that is still not finite after the clamping, one with a NaN for instance, is dropped
  // and the old one stays.
  if (!camera.isFinite()) return;
  // Compared before camera_ is overwritten. An unchanged camera, such as a pan against the edge of
  // the world, calls no listener and asks for no tiles.
  const bool changed = !(camera == camera_);
  camera_ = camera;
  guardCamera(camera_);
  if (!changed) return;
  // The listeners run after camera_ is set, so they read the new position. onZoom is called for
  // pans as well.
  if (byUser && onUserMove) onUserMove();
  if (onZoom && std::isfinite(camera_.zoom)) onZoom(camera_.zoom);
  askForTiles();
  update();
}

// With world0 x at 100, the centre at 90 and zoom 2, the scale is 4 and the distance 400 - 360 =
// 40; in a map 400 wide the point lands at 200 + 40 = 240.
QPointF PobiMap::screenOf(const QPointF& world0) const {
  const double scale = std::pow(2.0, camera_.zoom);
  const QPointF c = world0Of(camera_.center) * scale;
  return world0 * scale - c + QPointF(width() / 2.0, height() / 2.0);
}

// The alignment says which part of the box lies on the position: y = 0 is its middle, y = 1 its
// bottom edge. A height of 68 with y = 13/34 puts the position 47 px below the top. paintEvent()
// repeats this sum, so taps hit what is drawn only while both agree.
QRectF PobiMap::boxOf(const DrawnMarker& m) const {
  const QPointF at = screenOf(m.world0);
  return {QPointF(at.x() - m.size.width() * (1 + m.alignment.x()) / 2, at.y() - m.size.height() * (1 + m.alignment.y()) / 2),
          m.size};
}

// A marker without an action is passed over, so a tap on it can reach a tappable one beneath or
// the map itself.
std::function<void()> PobiMap::markerTapAt(const QPointF& screen) const {
  // Markers paint in list order, so the last one under the point is the one on top.
  for (auto it = markers_.crbegin(); it != markers_.crend(); ++it)
    if (it->onTap && boxOf(*it).contains(screen)) return it->onTap;
  return {};
}

// If several markers share a key, the one painted last is found.
std::optional<QRectF> PobiMap::markerBox(const QString& key) const {
  for (auto it = markers_.crbegin(); it != markers_.crend(); ++it)
    if (it->key == key) return boxOf(*it);
  return std::nullopt;
}

// The inverse of screenOf(); a change to one needs the same change in the other.
GeoPoint PobiMap::geoAt(const QPointF& screen) const {
  const double scale = std::pow(2.0, camera_.zoom);
  const QPointF c = world0Of(camera_.center) * scale;
  return geoOfWorldPixel((screen - QPointF(width() / 2.0, height() / 2.0) + c) / scale, 0);
}

// The offset moves the centre, not the picture: a positive x brings what lies to the right into
// view. A drag therefore passes the last position minus the new one.
void PobiMap::panBy(const QPointF& pixels, bool byUser) {
  const double scale = std::pow(2.0, camera_.zoom);
  const QPointF c = world0Of(camera_.center) * scale + pixels;
  setCamera({geoOfWorldPixel(c / scale, 0), camera_.zoom}, byUser);
}

// Keeps the place under the anchor where it is: the place is looked up at the old zoom, then the
// centre is set so that it has the same screen offset at the new one. With the anchor 100 px right
// of the middle, the new centre lies 100 px left of that place.
void PobiMap::zoomAround(double zoom, const QPointF& anchor, bool byUser) {
  // Clamped before the centre is worked out; otherwise a wheel turn at the largest zoom would
  // shift the map although the zoom stays.
  zoom = std::clamp(zoom, kMapMinZoom, kMapMaxZoom);
  const GeoPoint under = geoAt(anchor);
  const double scale = std::pow(2.0, zoom);
  const QPointF c = world0Of(under) * scale - (anchor - QPointF(width() / 2.0, height() / 2.0));
  setCamera({geoOfWorldPixel(c / scale, 0), zoom}, byUser);
}

// The first request loads at once and opens a window; requests inside it only set a flag that the
// timer picks up. A drag thus starts a load once per window and not with each mouse move, and the
// last position is still served.
void PobiMap::askForTiles() {
  if (!isVisible() && !testAttribute(Qt::WA_WState_Created)) return;
  if (tileWindow_.isActive()) {
    tileAskPending_ = true;
    return;
  }
  loadTilesNow();
  tileWindow_.start();
}

void PobiMap::loadTilesNow() {
  if (!camera_.isFinite() || size().isEmpty()) return;
  ++tileRequests_;
  const TileRange range = tilesFor(camera_, size());
  // Tiles one ring beyond the view stay; those further out go, and failed ones may be tried again.
  auto near = [&](const TileId& id) {
    return id.z == range.z && id.x >= range.minX - 1 && id.x <= range.maxX + 1 && id.y >= range.minY - 1 &&
           id.y <= range.maxY + 1;
  };
  failed_.removeIf([&](const TileId& id) { return !near(id); });
  // Trimmed only above the limit. Tiles of other zoom levels never count as near, so they all go
  // then, while below the limit they wait for a return to their level.
  if (tiles_.size() > kTileMemory) tiles_.removeIf([&](const auto& it) { return !near(it.key()); });
  for (int y = range.minY; y <= range.maxY; ++y)
    for (int x = range.minX; x <= range.maxX; ++x) {
      const TileId id{range.z, x, y};
      if (!tiles_.contains(id) && !failed_.contains(id)) loader_->load(id);
    }
}

// The view is checked again after each arrival, and tilesSettled goes out when none of its tiles
// is loading. It can be emitted many times in the map's life.
void PobiMap::tileArrived(const TileId& id, const QImage& image) {
  tiles_.insert(id, QPixmap::fromImage(image));
  update();
  const TileRange range = tilesFor(camera_, size());
  for (int y = range.minY; y <= range.maxY; ++y)
    for (int x = range.minX; x <= range.maxX; ++x)
      if (loader_->isLoading({range.z, x, y})) return;
  emit tilesSettled();
}

// Runs once, at the first size that is not empty, because fitting needs the view's size. Later
// resizes keep the camera. Without a fitted result the camera from the constructor stands.
void PobiMap::applyFirstCamera() {
  if (firstCameraSet_ || size().isEmpty()) return;
  firstCameraSet_ = true;
  QList<GeoPoint> fit;
  for (const GeoPoint& p : options_.fitPoints)
    if (isDrawableCoordinate(p.lat, p.lng)) fit << p;
  if (const auto fitted = fitCamera(fit, size(), options_.fitPadding)) {
    camera_ = *fitted;
    camera_.zoom = std::clamp(camera_.zoom, kMapMinZoom, kMapMaxZoom);
  }
  guardCamera(camera_);
}

void PobiMap::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Comes before the tile request, so the first tiles asked for belong to the fitted view.
  applyFirstCamera();
  placeZoomButtons();
  askForTiles();
}

void PobiMap::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange) {
    placeZoomButtons();
    // Markers are drawn once; their end corners follow the text direction.
    MapMarkers markers = std::exchange(markerSource_, nullptr);
    // markerSource_ was emptied just before, so setMarkers() sees a different list and redraws;
    // with the old source in place it would return early.
    setMarkers(std::move(markers));
  }
}

void PobiMap::placeZoomButtons() {
  if (!zoomIn_) return;
  const int b = int(MapLook::kZoomButton);
  const int gap = int(MapLook::kZoomButtonGap);
  const int margin = int(MapLook::kZoomButtonMargin);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int x = rtl ? margin : width() - margin - b;
  // The pair is stacked with plus on top: a height of 600, buttons of 40, a gap of 8 and a margin
  // of 12 give 600 - 12 - 80 - 8 = 500 for the upper one.
  const int top = options_.zoomControlsAtTop ? margin : height() - margin - 2 * b - gap;
  zoomIn_->move(x, top);
  zoomOut_->move(x, top + b + gap);
}

// Paints from the bottom up: ground and tiles, lines, dots, markers. A tile or line square that is
// not ready never blocks the paint; tiles come later through tileArrived(), and line squares are
// drawn on the spot.
void PobiMap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF view = rect();
  p.fillRect(view, MapLook::ground());
  const double zoom = camera_.zoom;
  const double scale = std::pow(2.0, zoom);
  const QPointF centre = world0Of(camera_.center) * scale;
  const QPointF half(width() / 2.0, height() / 2.0);

  // The ground: a faint grid of the tiles, then the tiles that are here.
  const TileRange range = tilesFor(camera_, size());
  // Tiles exist for whole levels while the zoom may lie between them: at zoom 14.5, tiles of level
  // 14 are drawn 2^0.5, about 1.41 times, as large.
  const double tileScale = std::pow(2.0, zoom - range.z);
  const double side = MapLook::kTileSize * tileScale;
  const QPointF centreAtTile = worldPixel(camera_.center, range.z) * tileScale;
  p.setPen(QPen(MapLook::groundGrid(), 1));
  for (int y = range.minY; y <= range.maxY; ++y)
    for (int x = range.minX; x <= range.maxX; ++x) {
      const QRectF box(QPointF(x * side, y * side) - centreAtTile + half, QSizeF(side, side));
      const auto it = tiles_.constFind({range.z, x, y});
      if (it != tiles_.constEnd()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, tileScale != 1.0);
        p.drawPixmap(box, *it, QRectF(QPointF(0, 0), it->size()));
      } else {
        p.drawRect(box);
      }
    }
  p.setRenderHint(QPainter::Antialiasing);

  // Must come before lineTile(), which reads the simplified points and runs made here for this
  // zoom.
  prepareLines(zoom);
  if (!lines_.isEmpty()) {
    // The squares are counted from the world's corner and not the view's, so a pan finds the same
    // squares again. An origin of 300 and a width of 400 need columns floor(300 / 128) = 2 to
    // floor(700 / 128) = 5.
    const QPointF origin = centre - half;
    const int x0 = int(std::floor(origin.x() / kLineTile));
    const int x1 = int(std::floor((origin.x() + width()) / kLineTile));
    const int y0 = int(std::floor(origin.y() / kLineTile));
    const int y1 = int(std::floor((origin.y() + height()) / kLineTile));
    if (lineTiles_.size() > kLineTileMemory)
      lineTiles_.removeIf([&](const auto& it) {
        return it.key().x() < x0 - 2 || it.key().x() > x1 + 2 || it.key().y() < y0 - 2 || it.key().y() > y1 + 2;
      });
    for (int ty = y0; ty <= y1; ++ty)
      for (int tx = x0; tx <= x1; ++tx) {
        const QPixmap& tile = lineTile({tx, ty});
        if (!tile.isNull()) p.drawPixmap(QPointF(tx * kLineTile, ty * kLineTile) - origin, tile);
      }
  }

  for (const MapDot& d : dots_) {
    const QPointF at = world0Of(d.point) * scale - centre + half;
    // The view is widened by the radius, so a dot whose centre is just outside still shows its
    // edge.
    if (!view.adjusted(-d.radius, -d.radius, d.radius, d.radius).contains(at)) continue;
    p.setPen(d.borderWidth > 0 ? QPen(d.border, d.borderWidth) : QPen(Qt::NoPen));
    p.setBrush(d.fill);
    p.drawEllipse(at, d.radius, d.radius);
  }

  // Pins and tags keep out of the rooms that overlays hold over the map (the tile credit).
  QRegion markerRoom(rect());
  for (const QPointer<QWidget>& room : keepOut_)
    if (room && room->isVisible())
      markerRoom -= QRect(mapFromGlobal(room->mapToGlobal(QPoint(0, 0))), room->size()).adjusted(-2, -2, 2, 2);
  // Set after the ground, lines and dots are painted, so it cuts markers only.
  p.setClipRegion(markerRoom);
  const bool keepsText = keepsTextAsText(p);
  for (const DrawnMarker& m : markers_) {
    const QPointF at = m.world0 * scale - centre + half;
    const QPointF topLeft(at.x() - m.size.width() * (1 + m.alignment.x()) / 2,
                          at.y() - m.size.height() * (1 + m.alignment.y()) / 2);
    const QRectF box(topLeft, m.size);
    if (!box.intersects(view)) continue;
    // When the paint device is to keep text as text, the marker is painted afresh, since its
    // pixmap would hold only pixels. The painter is moved so that the paint function sees the same
    // box at (0, 0) as in drawMarker().
    if (keepsText && m.paint) {
      p.save();
      p.translate(topLeft);
      p.setLayoutDirection(layoutDirection());
      m.paint(p, QRectF(QPointF(0, 0), m.size));
      p.restore();
      continue;
    }
    retellTexts(m.texts);
    p.drawPixmap(topLeft, m.pixmap);
  }
}

// The overlay is held by a QPointer, so it may be deleted at any time; paintEvent() skips it then,
// and while it is hidden.
void PobiMap::keepMarkersOutOf(QWidget* overlay) {
  if (!overlay) return;
  keepOut_ << QPointer<QWidget>(overlay);
  update();
}

// Rebuilds the lines only when the zoom changes, so panning reuses them. The cached squares hold
// pixels of the old zoom and are dropped.
void PobiMap::prepareLines(double zoom) {
  if (lineZoom_ == zoom) return;
  lineZoom_ = zoom;
  lineTiles_.clear();
  const double scale = std::pow(2.0, zoom);
  for (DrawnLine& l : lines_) {
    QList<QPointF> world;
    world.reserve(l.world0.size());
    for (const QPointF& w : l.world0) world << w * scale;
    l.simplified = simplifiedLine(world, kLineTolerancePx);
    l.chunks.clear();
    // Neighbouring runs share their end point, so no segment is lost between them: 70 points give
    // runs 0 to 32, 32 to 64 and 64 to 69.
    for (qsizetype first = 0; first + 1 < l.simplified.size(); first += kLineChunk) {
      const qsizetype last = std::min(first + kLineChunk, l.simplified.size() - 1);
      QRectF bounds(l.simplified.at(first), QSizeF(0, 0));
      for (qsizetype i = first; i <= last; ++i) {
        const QPointF& q = l.simplified.at(i);
        bounds.setLeft(std::min(bounds.left(), q.x()));
        bounds.setRight(std::max(bounds.right(), q.x()));
        bounds.setTop(std::min(bounds.top(), q.y()));
        bounds.setBottom(std::max(bounds.bottom(), q.y()));
      }
      // The margin covers the pen's width and the round ends. It also gives a level or upright run
      // some area, without which intersects() would report no overlap.
      l.chunks << LineChunk{first, last, bounds.adjusted(-l.width, -l.width, l.width, l.width)};
    }
  }
}

// Draws a square on first use and keeps it. A square no line touches is kept as a null pixmap, so
// its runs are not searched again. The returned reference holds only until the cache changes.
const QPixmap& PobiMap::lineTile(const QPoint& tile) {
  auto it = lineTiles_.find(tile);
  if (it != lineTiles_.end()) return *it;
  const QRectF area(tile.x() * kLineTile, tile.y() * kLineTile, kLineTile, kLineTile);
  QPixmap drawn;
  std::optional<QPainter> p;
  for (const DrawnLine& l : lines_) {
    bool penSet = false;
    for (const LineChunk& c : l.chunks) {
      if (!c.bounds.intersects(area)) continue;
      // The pixmap and its painter are made at the first run that touches the square, which spares
      // empty squares the memory.
      if (!p) {
        const qreal dpr = devicePixelRatioF();
        drawn = QPixmap(QSize(kLineTile, kLineTile) * dpr);
        drawn.setDevicePixelRatio(dpr);
        drawn.fill(Qt::transparent);
        p.emplace(&drawn);
        p->setRenderHint(QPainter::Antialiasing);
        p->translate(-area.topLeft());
        p->setBrush(Qt::NoBrush);
      }
      if (!penSet) {
        p->setPen(QPen(l.colour, l.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        penSet = true;
      }
      p->drawPolyline(l.simplified.constData() + c.first, int(c.last - c.first + 1));
    }
  }
  // Ends the painting before the pixmap is copied into the cache; a pixmap should not be copied
  // while a painter is active on it.
  p.reset();
  return *lineTiles_.insert(tile, drawn);
}

void PobiMap::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  pressAt_ = event->position();
  lastDrag_ = event->position();
  dragging_ = false;
}

void PobiMap::mouseMoveEvent(QMouseEvent* event) {
  if (pressAt_ && (event->buttons() & Qt::LeftButton)) {
    // A movement of 2 across and 3 down sums to 5 and starts a drag. lastDrag_ is still the press
    // position then, so the first pan also makes up for the distance inside the slop.
    if (!dragging_ && (event->position() - *pressAt_).manhattanLength() > kTapSlopPx) {
      dragging_ = true;
      setCursor(Qt::ClosedHandCursor);
    }
    if (dragging_) {
      panBy(lastDrag_ - event->position(), true);
      lastDrag_ = event->position();
    }
    // Hover is reported only while no press is being followed.
    return;
  }
  if (onHover) onHover(geoAt(event->position()));
}

void PobiMap::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressAt_) return QWidget::mouseReleaseEvent(event);
  // Only a press that never became a drag is a tap, and a marker's action takes it before the
  // map's own.
  if (!dragging_) {
    if (auto markerTap = markerTapAt(event->position())) {
      markerTap();
    } else if (onTap) {
      onTap(geoAt(event->position()));
    }
  }
  if (dragging_) unsetCursor();
  pressAt_.reset();
  dragging_ = false;
}

// The first click has already run as a tap. pressAt_ is not set here, so the release that follows
// the second press does nothing on the map.
void PobiMap::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) zoomAround(camera_.zoom + 1, event->position(), true);
}

void PobiMap::wheelEvent(QWheelEvent* event) {
  // Fine wheels and touchpads send parts of a notch: a delta of 30 is 0.25 of a notch and zooms by
  // 0.125.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  zoomAround(camera_.zoom + notches * kZoomPerNotch, event->position(), true);
  event->accept();
}

void PobiMap::keyPressEvent(QKeyEvent* event) {
  const double step = MapLook::kKeyPanStep;
  switch (event->key()) {
    case Qt::Key_Left: panBy({-step, 0}, true); break;
    case Qt::Key_Right: panBy({step, 0}, true); break;
    case Qt::Key_Up: panBy({0, -step}, true); break;
    case Qt::Key_Down: panBy({0, step}, true); break;
    case Qt::Key_Plus:
    // The equals key is taken as well, because on many keyboards plus shares that key and needs
    // Shift.
    case Qt::Key_Equal: zoomAround(camera_.zoom + 1, rect().center(), true); break;
    case Qt::Key_Minus: zoomAround(camera_.zoom - 1, rect().center(), true); break;
    default: return QWidget::keyPressEvent(event);
  }
  event->accept();
}

bool PobiMap::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(event);
    if (g->gestureType() == Qt::ZoomNativeGesture) {
      // The value is the relative change since the last event, so 0.1 means 1.1 times as large, or
      // log2(1.1), about 0.14 zoom levels.
      zoomAround(camera_.zoom + std::log2(1 + g->value()), g->position(), true);
      return true;
    }
  }
  if (event->type() == QEvent::Gesture) {
    auto* ge = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(ge->gesture(Qt::PinchGesture))) {
      // The factor is relative to the previous step, so the logarithms of the steps add up: 2 is
      // one level in and 0.5 one level out. Zero has no logarithm and is left out.
      if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged && pinch->scaleFactor() > 0)
        zoomAround(camera_.zoom + std::log2(pinch->scaleFactor()), mapFromGlobal(pinch->centerPoint()), true);
      ge->accept(pinch);
      return true;
    }
  }
  return QWidget::event(event);
}

}  // namespace app
