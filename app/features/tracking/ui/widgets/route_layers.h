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
  void setBelow(bool below) { callout_->setBelow(below); }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  WorkerCallout* callout_;
  std::function<void(bool)> onPointer_;
};

// Keeps a view (a callout or a label) standing above a map position as the camera moves: its bottom
// centre `lift` pixels above the point. Where that would reach into the top `covered` pixels of
// the map, which the screen's own rows hide, a view that can point up (`onBelow` given) stands as
// far below the point instead and is told so. Deleted with the view.
class MapAnchoredView : public QObject {
  Q_OBJECT
 public:
  MapAnchoredView(PobiMap* map, QWidget* view, GeoPoint point, double lift, double covered = 0,
                  std::function<void(bool)> onBelow = {});
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PobiMap* map_;
  QWidget* view_;
  GeoPoint point_;
  double lift_;
  double covered_;
  std::function<void(bool)> onBelow_;
  std::optional<bool> below_;
};

// The screen position of a map point under the map's current camera.
[[nodiscard]] QPointF mapScreenOf(const PobiMap* map, const GeoPoint& point);

}  // namespace app
