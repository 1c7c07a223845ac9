/*
 * Turns route positions, arrows and places into polylines and markers for PobiMap, and draws the
 * callout card that stands at a route point. The list builders keep no state: each call returns a
 * fresh list, and the paint lambdas capture their values by copy. WorkerCallout fixes its words in
 * the constructor; later only the side and place of its pointer change, through setBelow and
 * setPointAt. WorkerCalloutRegion wraps that card and reports the pointer entering or leaving it.
 * MapAnchoredView projects a point with mapScreenOf on each paint or resize of the map, reports
 * the side and pointer position, then moves its view.
 */
#include "app/features/tracking/ui/widgets/route_layers.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/tracking/ui/widgets/map_pieces.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

QList<GeoPoint> geoOf(const QList<RoutePosition>& positions) {
  QList<GeoPoint> out;
  out.reserve(positions.size());
  for (const RoutePosition& p : positions) out << GeoPoint{p.lat, p.lng};
  return out;
}

// Screen pixels per metre do not matter here: the map strokes in pixels.
MapPolyline stroke(const QList<GeoPoint>& points, const QColor& colour, double width) {
  return MapPolyline{points, width, colour};
}

}  // namespace

// Two strokes over the same points, white first so the accent line lies on top of it. The widths
// leave a white rim of (7 - 3.5) / 2 = 1.75 px on each side. Fewer than two positions make no
// line, so the list is empty.
QList<MapPolyline> routePolylines(const QList<RoutePosition>& positions) {
  if (positions.size() < 2) return {};
  const QList<GeoPoint> pts = geoOf(positions);
  return {stroke(pts, Qt::white, 7), stroke(pts, AppTheme::colors().accent, 3.5)};
}

// Same casing as routePolylines in the person's colour. The rim is (7 - 4) / 2 = 1.5 px normally
// and (10 - 6) / 2 = 2 px when emphasised, so change the two widths of a pair together.
QList<MapPolyline> personRoutePolylines(const QList<RoutePosition>& positions, const QColor& colour, bool emphasised) {
  if (positions.size() < 2) return {};
  const QList<GeoPoint> pts = geoOf(positions);
  return {stroke(pts, Qt::white, emphasised ? 10 : 7), stroke(pts, colour, emphasised ? 6 : 4)};
}

// arrowHead gives corner offsets from the arrow's middle; adding c moves them into a square whose
// top left is (0, 0). Callers must translate the painter to that square first.
QPainterPath arrowPath(double size, double angle) {
  const auto head = arrowHead(angle, size);
  const QPointF c(size / 2, size / 2);
  QPainterPath path;
  path.moveTo(c + QPointF(head[0].dx, head[0].dy));
  for (size_t i = 1; i < head.size(); ++i) path.lineTo(c + QPointF(head[i].dx, head[i].dy));
  path.closeSubpath();
  return path;
}

QList<MapMarker> arrowMarkers(const QList<RouteArrow>& arrows, const QColor& fill, const QColor& edge, double size) {
  QList<MapMarker> out;
  out.reserve(arrows.size());
  for (const RouteArrow& a : arrows) {
    const double angle = a.angle;
    // Alignment (0, 0) puts the geographic point in the middle of the box, so the arrow turns
    // about its position.
    out << MapMarker{GeoPoint{a.lat, a.lng}, QSizeF(size, size), QPointF(0, 0),
                     [angle, fill, edge, size](QPainter& p, const QRectF& box) {
                       p.save();
                       p.setRenderHint(QPainter::Antialiasing);
                       p.translate(box.topLeft() + QPointF((box.width() - size) / 2, (box.height() - size) / 2));
                       const QPainterPath path = arrowPath(size, angle);
                       // The edge is stroked before the fill. The 3 px pen straddles the outline,
                       // and the fill then covers its inner half, leaving about 1.5 px of edge
                       // showing outside. In the other order the edge would eat into the arrow.
                       p.setPen(QPen(edge, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       p.setBrush(Qt::NoBrush);
                       p.drawPath(path);
                       p.setPen(Qt::NoPen);
                       p.setBrush(fill);
                       p.drawPath(path);
                       p.restore();
                     },
                     {}};
  }
  return out;
}

// Converts to the point's own zone before formatting, so the label shows the wall clock where the
// point belongs and not that of the viewing device.
QString RoutePoint::timeLabel(const QString& localeName) const {
  return formatWallPattern(OrgClock::inZone(at, zone), QStringLiteral("HH:mm"), localeName);
}

double geodesicMetres(const GeoPoint& p1, const GeoPoint& p2) {
  // Vincenty's inverse formula on WGS-84.
  constexpr double a = 6378137.0, f = 1 / 298.257223563, b = (1 - f) * a;
  const double L = qDegreesToRadians(p2.lng - p1.lng);
  // Reduced latitudes: they map the ellipsoid onto a sphere on which the iteration below can use
  // spherical trigonometry.
  const double U1 = std::atan((1 - f) * std::tan(qDegreesToRadians(p1.lat)));
  const double U2 = std::atan((1 - f) * std::tan(qDegreesToRadians(p2.lat)));
  const double sinU1 = std::sin(U1), cosU1 = std::cos(U1), sinU2 = std::sin(U2), cosU2 = std::cos(U2);
  double lambda = L, lambdaP = 0, sinSigma = 0, cosSigma = 0, sigma = 0, cosSqAlpha = 0, cos2SigmaM = 0;
  // Refines lambda, the longitude difference on that sphere, starting from the true difference L.
  // It stops once a round changes it by less than 1e-12 radians, far below a millimetre on the
  // ground; the cap bounds the loop.
  for (int i = 0; i < 200; ++i) {
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    sinSigma = std::sqrt((cosU2 * sinLambda) * (cosU2 * sinLambda) +
                         (cosU1 * sinU2 - sinU1 * cosU2 * cosLambda) * (cosU1 * sinU2 - sinU1 * cosU2 * cosLambda));
    // Coincident points have no arc between them. Leaving here also keeps the division by sinSigma
    // below from being 0 / 0.
    if (sinSigma == 0) return 0;
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    sigma = std::atan2(sinSigma, cosSigma);
    const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
    cosSqAlpha = 1 - sinAlpha * sinAlpha;
    // cosSqAlpha is 0 for a line along the equator, where the quotient would divide by zero; 0 is
    // used instead.
    cos2SigmaM = cosSqAlpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha : 0;
    const double C = f / 16 * cosSqAlpha * (4 + f * (4 - 3 * cosSqAlpha));
    lambdaP = lambda;
    lambda = L + (1 - C) * f * sinAlpha *
                     (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
    if (std::abs(lambda - lambdaP) < 1e-12) break;
  }
  const double uSq = cosSqAlpha * (a * a - b * b) / (b * b);
  const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
  const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
  // Corrects the spherical arc sigma for the flattening; the corrected arc times b * A gives
  // metres.
  const double deltaSigma =
      B * sinSigma *
      (cos2SigmaM + B / 4 * (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                             B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
  return b * A * (sigma - deltaSigma);
}

// Treats the ground as flat, which suits points near each other. Degrees of longitude shrink with
// the cosine of the mean latitude: around 60 degrees north, one degree east counts half as much as
// one degree north.
double flatMetres(const GeoPoint& a, const GeoPoint& b) {
  const double north = (b.lat - a.lat) * kMetresPerDegree;
  const double east = (b.lng - a.lng) * kMetresPerDegree * std::cos(qDegreesToRadians((a.lat + b.lat) / 2));
  return std::sqrt(north * north + east * east);
}

std::optional<RoutePoint> nearestPoint(const QList<RoutePoint>& points, const GeoPoint& position, double zoom) {
  // Ground size of one screen pixel in Web Mercator with 256 px tiles. On the equator at zoom 13
  // it is 156543.03392 / 8192, about 19.1 m; at latitude 60 it is half that. The pick reach
  // therefore stays constant on screen while its metres shrink as the map zooms in.
  const double metresPerPx = 156543.03392 * std::cos(qDegreesToRadians(position.lat)) / std::pow(2.0, zoom);
  const double reach = kPickReachPx * metresPerPx;
  const RoutePoint* best = nullptr;
  double bestD = 0;
  for (const RoutePoint& p : points) {
    // Distances are compared in whole metres and only a strictly smaller one wins, so near ties go
    // to the earlier point: 12.4 m followed by 11.6 m both round to 12, and the first stays.
    const double d = std::round(geodesicMetres(position, p.position));
    if (!best || d < bestD) {
      best = &p;
      bestD = d;
    }
  }
  // An empty list and a nearest point beyond the reach both give nullopt; a point exactly at the
  // reach still counts.
  if (!best || bestD > reach) return std::nullopt;
  return *best;
}

QList<MapMarker> placeMarkers(const QList<PlainMapsPlace>& places,
                             const std::function<void(const PlainMapsPlace&)>& onTap, double zoom) {
  // Decided when the list is built, not when it is painted, so the markers must be built again
  // when the zoom crosses 14 for names to appear or vanish.
  const bool labelled = zoom >= 14;
  QList<MapMarker> out;
  for (const PlainMapsPlace& place : places) {
    if (!place.isPinnable() || !place.addressLat() || !place.addressLng()) continue;
    const QString name = place.name();
    std::function<void()> tap;
    // The place is copied into the closure, so a tap still works after the caller's list is gone.
    // Without onTap the marker's action stays empty, and the map does not treat it as tappable.
    if (onTap) tap = [onTap, place] { onTap(place); };
    out << MapMarker{GeoPoint{*place.addressLat(), *place.addressLng()}, QSizeF(116, 62), QPointF(0, 1),
                     [labelled, name](QPainter& p, const QRectF& box) {
                       p.save();
                       p.setRenderHint(QPainter::Antialiasing);
                       const AppColorRoles& c = AppTheme::colors();
                       const double w = 24;
                       const QRectF drop(box.center().x() - w / 2, box.top(), w, 30);
                       QPainterPath path;
                       path.addEllipse(QRectF(drop.left(), drop.top(), w, w));
                       QPainterPath tip;
                       tip.moveTo(drop.left() + 3, drop.top() + w * 0.7);
                       tip.lineTo(drop.center().x(), drop.bottom());
                       tip.lineTo(drop.right() - 3, drop.top() + w * 0.7);
                       tip.closeSubpath();
                       // Uniting circle and tip gives one outline; stroked apart, the border would
                       // cut through the inside of the pin.
                       path = path.united(tip);
                       p.setPen(QPen(c.deepBrass, 1.5));
                       p.setBrush(Qt::white);
                       p.drawPath(path);
                       LumoIcon::paint(p, QRectF(drop.left(), drop.top(), w, w), LumoGlyph::home, c.deepBrass, 14);
                       if (labelled) {
                         const TextStyle st = AppType::style(600, 11, c.inkText);
                         const QFont f = fontFor(st, name);
                         p.setFont(f);
                         const QFontMetricsF fm(f);
                         // The text gets at most 116 - 12 = 104 px, and the 10 px of padding added
                         // next makes the plate at most about 114 px, so it stays within the
                         // marker's box.
                         const QString shown = fm.elidedText(name, Qt::ElideRight, box.width() - 12);
                         const double tw = fm.horizontalAdvance(shown) + 10;
                         const QRectF label(box.center().x() - tw / 2, drop.bottom() + 4, tw, fm.height() + 4);
                         p.setPen(Qt::NoPen);
                         p.setBrush(QColor(255, 255, 255, 230));
                         p.drawRoundedRect(label, 5, 5);
                         p.setPen(c.inkText);
                         p.drawText(label, Qt::AlignCenter, shown);
                       }
                       p.restore();
                     },
                     tap};
  }
  return out;
}

// --------------------------------------------------------------------------------------------------

namespace {

// The avatar and names as one tap area inside the card. Accepting the release stops it from
// travelling up to WorkerCallout, which would run onOpen as well.
class CalloutPerson : public QWidget {
 public:
  explicit CalloutPerson(std::function<void()> onTap) : onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("callout-person"));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onTap_) onTap_();
    e->accept();
  }

 private:
  std::function<void()> onTap_;
};

// The round button at the end of the card's top row. It accepts its release for the same reason as
// CalloutPerson: otherwise one click would call onOpen twice.
class RoundChevron : public QWidget {
 public:
  explicit RoundChevron(std::function<void()> onTap) : onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("callout-chevron"));
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().paneSand);
    p.drawEllipse(QRectF(rect()));
    LumoIcon::paint(p, QRectF(rect()), LumoGlyph::chevronNext, AppTheme::colors().inkText, 16, std::nullopt,
                    layoutDirection());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onTap_) onTap_();
    e->accept();
  }

 private:
  std::function<void()> onTap_;
};

// Both the height of the pointer and half the width of its foot; the card's layout margins reserve
// this much room on the pointer's side.
constexpr double kCalloutPointer = 8;
constexpr double kCalloutRadius = 16;

}  // namespace

// Whole units, rounded down: 59 s is still "now", 3599 s is 59 minutes, and 7199 s is 119 minutes
// and so 1 hour. Hours are the largest unit, so two days read as 48 hours. An instant later than
// now gives negative seconds and also reads as "now".
QString WorkerCallout::ago(const AppLocalizations& t, const pobi::Instant& instant, const pobi::Instant& now) {
  const qint64 seconds = (now.epochMicros() - instant.epochMicros()) / 1'000'000;
  if (seconds < 60) return t.calloutNow();
  const qint64 minutes = seconds / 60;
  if (minutes >= 60) return t.calloutHoursAgo(int(minutes / 60));
  return t.calloutMinutesAgo(int(minutes));
}

WorkerCallout::WorkerCallout(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("worker-callout"));
  setCursor(Qt::PointingHandCursor);
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool onClock = o_.route.isOnTheClock();
  const QString when = o_.point.timeLabel(t.localeName());
  const QString howLong = ago(t, o_.point.at, o_.now);
  // Only a ping is worded as last seen. The live flag needs the route to be on the clock, so a
  // clock-in point of a finished shift keeps its clocked-in words but is not live, and a clock-out
  // point never is.
  switch (o_.point.kind) {
    case RoutePointKind::ping:
      seen_ = t.calloutLastSeen(when, howLong);
      status_ = onClock ? t.calloutOnTheClock() : t.routeClockedOut();
      live_ = onClock;
      break;
    case RoutePointKind::clockOut:
      seen_ = when + QStringLiteral(" · ") + howLong;
      status_ = t.routeClockedOut();
      live_ = false;
      break;
    case RoutePointKind::clockIn:
      seen_ = when + QStringLiteral(" · ") + howLong;
      status_ = t.routeClockedIn();
      live_ = onClock;
      break;
  }
  const AppColorRoles& c = AppTheme::colors();
  auto* col = new QVBoxLayout(this);
  // The extra space at the bottom holds the pointer, because the card starts out above its point
  // (below_ is false).
  col->setContentsMargins(12, 10, 12, 10 + int(kCalloutPointer));
  col->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  // Without an action of its own, the person area opens the same thing as the rest of the card.
  auto* person = new CalloutPerson(o_.onPerson ? o_.onPerson : o_.onOpen);
  auto* pr = new QHBoxLayout(person);
  pr->setContentsMargins(0, 0, 0, 0);
  pr->setSpacing(8);
  pr->addWidget(new PersonAvatar({.profile = o_.profile, .name = o_.point.name, .radius = 17}));
  auto* names = new QVBoxLayout;
  names->setSpacing(1);
  auto* name = new StyledText(o_.point.name, [] { return AppType::style(600, 15); });
  name->setNoWrap(true);
  auto* seen = new StyledText(seen_, [&c] { return AppType::style(400, 12, c.muted); });
  seen->setNoWrap(true);
  names->addWidget(name);
  names->addWidget(seen);
  pr->addLayout(names, 1);
  top->addWidget(person, 1);
  top->addWidget(new RoundChevron(o_.onOpen), 0, Qt::AlignVCenter);
  col->addLayout(top);
  auto* line = new QWidget;
  line->setFixedHeight(1);
  // A plain QWidget paints no background by itself; this makes it fill its single pixel row with
  // the Window colour set below.
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, c.hairline);
  line->setPalette(pal);
  col->addWidget(line);
  auto* foot = new QHBoxLayout;
  foot->setSpacing(6);
  if (o_.point.detail && !o_.point.detail->isEmpty()) {
    foot->addWidget(new LumoIcon(LumoGlyph::pin, 14, c.accent));
    auto* detail = new StyledText(*o_.point.detail, [&c] { return AppType::style(400, 12, c.softInk); });
    detail->setNoWrap(true);
    foot->addWidget(detail, 1);
  } else {
    // Takes the place of the detail text, so the status chip stays at the far end of the row.
    foot->addStretch(1);
  }
  foot->addWidget(new MapStatusChip(status_, live_, 12));
  col->addLayout(foot);
}

// Moves the pointer's room from one margin to the other. Top and bottom add up to 28 px either
// way, so the card's height does not change and a position worked out beforehand still holds.
void WorkerCallout::setBelow(bool below) {
  if (below == below_) return;
  below_ = below;
  const int pointer = int(kCalloutPointer);
  layout()->setContentsMargins(12, 10 + (below ? pointer : 0), 12, 10 + (below ? 0 : pointer));
  update();
}

// x is in the card's own coordinates. Shifts under a quarter pixel are dropped, so repeated calls
// with the same place do not ask for a repaint each time.
void WorkerCallout::setPointAt(double x) {
  if (pointAt_ && std::abs(*pointAt_ - x) < 0.25) return;
  pointAt_ = x;
  update();
}

QPointF WorkerCallout::pointerTip() const {
  // Until setPointAt is called the tip is in the middle. The inner max keeps the upper bound from
  // falling below the lower one on a very narrow widget, which std::clamp requires.
  const double x = std::clamp(pointAt_.value_or(width() / 2.0), 2.0, std::max(2.0, width() - 2.0));
  return {x, below_ ? 1.0 : height() - 1.0};
}

void WorkerCallout::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = below_ ? QRectF(rect()).adjusted(1, 1 + kCalloutPointer, -1, -1)
                             : QRectF(rect()).adjusted(1, 1, -1, -1 - kCalloutPointer);
  QPainterPath path;
  path.addRoundedRect(card, kCalloutRadius, kCalloutRadius);
  // The pointer's foot stays on the card's straight edge; its tip leans to a point beyond it.
  const QPointF tip = pointerTip();
  const double reach = kCalloutRadius + kCalloutPointer;
  // The foot keeps 16 + 8 = 24 px from the card's sides, clear of the rounded corners. With the
  // card's left at 1 and the tip at x = 5, the foot is centred at 25 and spans 17 to 33, so the
  // pointer slants left.
  const double foot = std::clamp(tip.x(), card.left() + reach, std::max(card.left() + reach, card.right() - reach));
  // One pixel inside the card, so the two shapes overlap and unite without a line between them.
  const double edge = below_ ? card.top() + 1 : card.bottom() - 1;
  QPainterPath pointer;
  pointer.moveTo(foot - kCalloutPointer, edge);
  pointer.lineTo(tip);
  pointer.lineTo(foot + kCalloutPointer, edge);
  pointer.closeSubpath();
  path = path.united(pointer);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.setBrush(Qt::white);
  p.drawPath(path);
}

void WorkerCallout::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && o_.onOpen) o_.onOpen();
}

}  // namespace app

namespace app {

// Position in the map widget's own pixels, taken from the current camera, whose centre falls in
// the middle of the widget. A point 100 px east of the centre on a map 400 px wide lands at x =
// 300. It may lie outside the widget, and goes stale once the camera moves.
QPointF mapScreenOf(const PobiMap* map, const GeoPoint& point) {
  const MapCamera cam = map->camera();
  const QPointF world = worldPixel(point, cam.zoom);
  const QPointF centre = worldPixel(cam.center, cam.zoom);
  return world - centre + QPointF(map->width() / 2.0, map->height() / 2.0);
}

WorkerCalloutRegion::WorkerCalloutRegion(WorkerCallout::Options options, std::function<void(bool)> onPointer,
                                         QWidget* parent)
    : QWidget(parent), onPointer_(std::move(onPointer)) {
  setObjectName(QStringLiteral("worker-callout-region"));
  setAttribute(Qt::WA_Hover);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  callout_ = new WorkerCallout(std::move(options));
  callout_->setFixedWidth(kCalloutWidth);
  l->addWidget(callout_);
}

// Qt sends no leave to a parent when the pointer moves onto its child, so crossing the avatar or
// the chevron does not report false in between.
void WorkerCalloutRegion::enterEvent(QEnterEvent*) {
  if (onPointer_) onPointer_(true);
}

void WorkerCalloutRegion::leaveEvent(QEvent*) {
  if (onPointer_) onPointer_(false);
}

// Being a child of the view, this object goes when the view goes, and Qt then drops the event
// filter. The view needs its parent before this runs, since place is called at once, and that
// parent must be an ancestor of the map for mapTo.
MapAnchoredView::MapAnchoredView(PobiMap* map, QWidget* view, GeoPoint point, double lift, double covered,
                                 Placed onPlaced)
    : QObject(view), map_(map), view_(view), point_(point), lift_(lift), covered_(covered), onPlaced_(std::move(onPlaced)) {
  map_->installEventFilter(this);
  place();
}

void MapAnchoredView::place() {
  const QSize s = view_->sizeHint().expandedTo(view_->minimumSize());
  const QPointF at = mapScreenOf(map_, point_);
  const QPoint origin = map_->mapTo(view_->parentWidget(), QPoint(0, 0));
  int x = int(std::lround(at.x() - s.width() / 2.0)) + origin.x();
  // Kept inside the map sideways, so a point near the edge still shows its whole card.
  const QRect area(origin, map_->size());
  // On a map 400 px wide at x = 0, a 200 px view for a point at 380 would start at 280; it is held
  // at 399 - 4 - 200 = 195, and onPlaced gets 380 - 195 = 185 as the pointer position. A map too
  // narrow for the view pins it 4 px from the left.
  x = std::clamp(x, area.left() + 4, std::max(area.left() + 4, area.right() - 4 - s.width()));
  int y = int(at.y() - lift_ - s.height()) + origin.y();
  // Flips only when the card would reach into the covered strip at the top and a callback exists
  // to turn the pointer round. With lift 20, height 120 and covered 50, a point at 150 puts the
  // top at 10, so the card goes below at 170; at 200 it stays above. A point off the top edge does
  // not flip, so its card leaves with it.
  const bool below = onPlaced_ && at.y() >= 0 && y < area.top() + covered_;
  if (below) y = int(at.y() + lift_) + origin.y();
  // Told before it moves, so the card is drawn pointing at its new place.
  if (onPlaced_) onPlaced_(below, at.x() + origin.x() - x);
  view_->setGeometry(x, y, s.width(), s.height());
  view_->raise();
}

// The filter runs before the map handles the event, so the view follows the camera with each
// repaint. Returning false lets the map still paint and resize itself.
bool MapAnchoredView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == map_ && (event->type() == QEvent::Paint || event->type() == QEvent::Resize)) place();
  return false;
}

}  // namespace app
