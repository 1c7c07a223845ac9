#pragma once
// The shaped geometry of each shift a map draws, kept under a signature of what it was shaped from
// (shift, ping count, last ping, clock-out), so a rebuild never shapes a shift again.
#include "app/features/tracking/data/route_geometry.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

namespace app {

struct GeometryWork {
  QList<LocationPing> pings;
  Shift shift;
};

class RouteGeometryCache {
 public:
  [[nodiscard]] static QString signatureOf(const GeometryWork& work);
  // An empty geometry for a shift it does not hold.
  [[nodiscard]] ShiftGeometry of(const QString& shiftId) const;
  [[nodiscard]] bool needsSync(const QList<GeometryWork>& work) const;
  // Shapes what changed (shifts of 300 pings or more on a worker thread), drops what left; whether
  // anything changed.
  QCoro::Task<bool> sync(QList<GeometryWork> work);
  [[nodiscard]] qsizetype size() const { return geometry_.size(); }

 private:
  QHash<QString, ShiftGeometry> geometry_;
  QHash<QString, QString> signatures_;
};

}  // namespace app
