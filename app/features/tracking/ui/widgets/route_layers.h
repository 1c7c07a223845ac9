#pragma once
// What both map screens draw of a worker's day: the cased route line, direction arrows, evenly thinned
// breadcrumbs, the points a manager can pick with their time label and hit test, and the callout card
// about the worker at a picked point.
#include "app/core/auth/profile.h"
#include "app/core/ui/prompts/address_sheet.h"
#include "app/features/tracking/data/day_route.h"
#include "app/features/tracking/data/route_geometry.h"
#include "app/features/tracking/ui/widgets/pobi_map.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

inline constexpr int kMaxBreadcrumbs = 500;
inline constexpr double kPickReachPx = 22;

// The day route's line: a white casing under the accent colour; none for fewer than two positions.
[[nodiscard]] QList<MapPolyline> routePolylines(const QList<RoutePosition>& positions);
// One person's line on the live map, heavier when emphasised.
[[nodiscard]] QList<MapPolyline> personRoutePolylines(const QList<RoutePosition>& positions, const QColor& colour,
                                                      bool emphasised);
[[nodiscard]] QList<MapMarker> arrowMarkers(const QList<RouteArrow>& arrows, const QColor& fill, const QColor& edge,
                                            double size);
[[nodiscard]] QPainterPath arrowPath(double size, double angle);

// At most 500, evenly, the first and the last always in.
template <typename T>
[[nodiscard]] QList<T> thinEvenly(const QList<T>& items) {
  const qsizetype n = items.size();
  if (n <= kMaxBreadcrumbs) return items;
  QList<T> out;
  out.reserve(kMaxBreadcrumbs);
  for (int i = 0; i < kMaxBreadcrumbs; ++i)
    out << items[qsizetype(std::llround(double(n - 1) / (kMaxBreadcrumbs - 1) * i))];
  return out;
}

enum class RoutePointKind { clockIn, clockOut, ping };

struct RoutePoint {
  GeoPoint position;
  pobi::Instant at;
  std::optional<QString> zone;
  QString name;
  std::optional<QString> detail;
  RoutePointKind kind = RoutePointKind::ping;
  QString workerId;

  // 24-hour hours and minutes in the point's zone.
  [[nodiscard]] QString timeLabel(const QString& localeName = QStringLiteral("en")) const;
  bool operator==(const RoutePoint&) const = default;
};

// Geodesic metres on the WGS-84 ellipsoid (Vincenty).
[[nodiscard]] double geodesicMetres(const GeoPoint& a, const GeoPoint& b);
// The point within 22 screen pixels of the position at the zoom; the earlier of equal distances.
[[nodiscard]] std::optional<RoutePoint> nearestPoint(const QList<RoutePoint>& points, const GeoPoint& position,
                                                     double zoom);
// One pin per place that can be pinned, standing above its position; named from zoom 14.
[[nodiscard]] QList<MapMarker> placeMarkers(const QList<PlainMapsPlace>& places,
                                            const std::function<void(const PlainMapsPlace&)>& onTap, double zoom);

// Flat metres, good within a street: what merges a punch tag into the person pin.
[[nodiscard]] double flatMetres(const GeoPoint& a, const GeoPoint& b);

// A card about the worker at a picked point: who, when last seen, the place and the status chip.
class WorkerCallout : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    RoutePoint point;
    WorkerDayRoute route;
    std::optional<Profile> profile;
    pobi::Instant now;
    std::function<void()> onOpen;
    std::function<void()> onPerson;
  };
  explicit WorkerCallout(Options options, QWidget* parent = nullptr);
  // Stood below its point, the card points up at it.
  void setBelow(bool below);
  // The point lies `x` along the card's width: a card kept inside the map away from its point still
  // points at it. Until told, the point is under the card's centre.
  void setPointAt(double x);
  // The pointer's tip, in the card's coordinates.
  [[nodiscard]] QPointF pointerTip() const;

  // "now", minutes or hours ago; an instant after now reads "now".
  [[nodiscard]] static QString ago(const AppLocalizations& t, const pobi::Instant& instant, const pobi::Instant& now);
  [[nodiscard]] QString seenLine() const { return seen_; }
  [[nodiscard]] QString statusText() const { return status_; }
  [[nodiscard]] bool live() const { return live_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  Options o_;
  QString seen_;
  QString status_;
  bool live_ = false;
  bool below_ = false;
  std::optional<double> pointAt_;
};

}  // namespace app

namespace app {

// The open callout inside the region whose pointer, while over it, keeps hovering from replacing it.
class WorkerCalloutRegion : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCalloutWidth = 300;
  // The callout's bottom centre stands this far above the picked point.
  static constexpr double kLift = 22;
  WorkerCalloutRegion(WorkerCallout::Options options, std::function<void(bool)> onPointer, QWidget* parent = nullptr);
  [[nodiscard]] WorkerCallout* callout() const { return callout_; }
  // Where the region stands against its point (see MapAnchoredView).
  void placed(bool below, double pointX) {
    callout_->setBelow(below);
    callout_->setPointAt(pointX);
  }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  WorkerCallout* callout_;
  std::function<void(bool)> onPointer_;
};

// Keeps a view (a callout or a label) standing above a map position as the camera moves: its bottom
// centre `lift` pixels above the point, kept inside the map sideways. A view that points at its
// position (`onPlaced` given) stands as far below the point instead where above would reach into the
// top `covered` pixels of the map, which the screen's own rows hide; after every placing it is told
// whether it stands below and where along its width the point lies. Deleted with the view.
class MapAnchoredView : public QObject {
  Q_OBJECT
 public:
  using Placed = std::function<void(bool below, double pointX)>;
  MapAnchoredView(PobiMap* map, QWidget* view, GeoPoint point, double lift, double covered = 0, Placed onPlaced = {});
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PobiMap* map_;
  QWidget* view_;
  GeoPoint point_;
  double lift_;
  double covered_;
  Placed onPlaced_;
};

// The screen position of a map point under the map's current camera.
[[nodiscard]] QPointF mapScreenOf(const PobiMap* map, const GeoPoint& point);

}  // namespace app
