/*
 * Checks positions against the map's bounds and words what the map views skip or refuse.
 */
#include "app/core/places/geo.h"

#include <QDebug>
#include <QLocale>
#include <QString>

#include <cmath>

namespace app {

namespace {

// Spells out the non-finite values itself, so that the error text does not depend on Qt's own
// "nan" and "inf".
QString numberText(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

bool isDrawableCoordinate(std::optional<double> lat, std::optional<double> lng) {
  // Unlike the check on pasted addresses, this one accepts 0, 0.
  if (!lat || !lng || !std::isfinite(*lat) || !std::isfinite(*lng)) return false;
  return *lat >= -90 && *lat <= 90 && *lng >= -180 && *lng <= 180;
}

void noteRefusedDots(int count) {
  if (count > 0) qDebug().noquote() << QStringLiteral("map refused %1 undrawable breadcrumb dot(s)").arg(count);
}

void noteRefusedMarkers(int count) {
  if (count > 0) qDebug().noquote() << QStringLiteral("map refused %1 undrawable marker(s)").arg(count);
}

// Only builds the error; raising it is up to the caller. A missing latitude at zoom 12 reads
// "zoom=12 lat=NaN lng=13.4".
MapCameraError nonFiniteCameraError(double lat, double lng, double zoom) {
  return MapCameraError(
      (QStringLiteral("zoom=") + numberText(zoom) + QStringLiteral(" lat=") + numberText(lat) +
       QStringLiteral(" lng=") + numberText(lng))
          .toStdString());
}

}  // namespace app
