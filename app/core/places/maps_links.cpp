#include "app/core/places/maps_links.h"

#include "app/core/places/geo.h"

#include <QLocale>

namespace app {

namespace {

// The shortest decimal form that reads back to the same number, never in exponent form.
QString coordText(double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); }

// As a URI component: letters, digits and - _ . ! ~ * ' ( ) stay as they are.
QString encoded(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QString addressText(const MapsPlace& place) { return place.address().value_or(place.name()).trimmed(); }

QString latLng(const MapsPlace& place, const char* separator) {
  return coordText(*place.addressLat()) + QLatin1String(separator) + coordText(*place.addressLng());
}

bool pinned(const MapsPlace& place) {
  return place.isPinnable() && place.addressLat() && place.addressLng();
}

QUrl link(const char* base, const QString& query) {
  return QUrl(QLatin1String(base) + QLatin1Char('?') + query, QUrl::StrictMode);
}

}  // namespace

bool MapsPlace::isPinnable() const { return isDrawableCoordinate(addressLat(), addressLng()); }

QUrl MapsLinks::google(const MapsPlace& place) {
  const QString text = pinned(place) ? encoded(latLng(place, ",")) : encoded(addressText(place));
  return link("https://www.google.com/maps/search/", QStringLiteral("api=1&query=") + text);
}

QUrl MapsLinks::apple(const MapsPlace& place) {
  if (pinned(place))
    return link("https://maps.apple.com/",
                QStringLiteral("q=") + encoded(place.name()) + QStringLiteral("&ll=") + latLng(place, ","));
  return link("https://maps.apple.com/", QStringLiteral("q=") + encoded(addressText(place)));
}

QUrl MapsLinks::waze(const MapsPlace& place) {
  if (pinned(place))
    return link("https://waze.com/ul", QStringLiteral("ll=") + latLng(place, "%2C") + QStringLiteral("&navigate=yes"));
  return link("https://waze.com/ul", QStringLiteral("q=") + encoded(addressText(place)) + QStringLiteral("&navigate=yes"));
}

QString MapsLinks::copyText(const MapsPlace& place) {
  const QString address = place.address().value_or(QString()).trimmed();
  if (!address.isEmpty()) return address;
  if (pinned(place)) return latLng(place, ",");
  return place.name();
}

}  // namespace app
