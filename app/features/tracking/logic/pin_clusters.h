#pragma once
// Pins that lie close together on the screen at a zoom are drawn as one cluster. An item joins the
// first group whose moving centre lies within 44 pixels of it, not the nearest.
#include "app/features/tracking/ui/widgets/map_camera.h"

#include <QList>

#include <functional>

namespace app {

inline constexpr double kClusterPixels = 44;

template <typename T>
struct PinCluster {
  GeoPoint point;
  QList<T> members;
  [[nodiscard]] qsizetype count() const { return members.size(); }
};

// Web-Mercator world pixels, latitude bounded to the square world.
[[nodiscard]] QPointF clusterPixel(const GeoPoint& point, double zoom);

template <typename T>
[[nodiscard]] QList<PinCluster<T>> clusterPins(const QList<T>& items, const std::function<GeoPoint(const T&)>& pointOf,
                                               double zoom) {
  struct Group {
    QList<T> members;
    double lat = 0, lng = 0, x = 0, y = 0;
  };
  QList<Group> groups;
  for (const T& item : items) {
    const GeoPoint p = pointOf(item);
    const QPointF px = clusterPixel(p, zoom);
    Group* into = nullptr;
    for (Group& g : groups) {
      const double n = double(g.members.size());
      const double dx = g.x / n - px.x();
      const double dy = g.y / n - px.y();
      if (dx * dx + dy * dy <= kClusterPixels * kClusterPixels) {
        into = &g;
        break;
      }
    }
    if (!into) {
      groups.append(Group{});
      into = &groups.last();
    }
    into->members << item;
    into->lat += p.lat;
    into->lng += p.lng;
    into->x += px.x();
    into->y += px.y();
  }
  QList<PinCluster<T>> out;
  out.reserve(groups.size());
  for (const Group& g : groups) {
    const double n = double(g.members.size());
    out << PinCluster<T>{GeoPoint{g.lat / n, g.lng / n}, g.members};
  }
  return out;
}

}  // namespace app
