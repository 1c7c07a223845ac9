/*
 * Turns a place into web links for three maps services, and tells which service a given link
 * belongs to. Each builder asks pinned() first: a pinned place is linked by position, another by
 * its address or name as search text. Free text is percent-encoded before it joins a query, since
 * link() parses strictly. In the other direction, openableMapsLink() adds its scheme check to the
 * host check of mapsServiceOf().
 */
#include "app/core/places/maps_links.h"

#include "app/core/places/geo.h"

#include <QLocale>
#include <QRegularExpression>

namespace app {

namespace {

// The shortest decimal form that reads back to the same number, never in exponent form.
QString coordText(double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); }

// As a URI component: letters, digits and - _ . ! ~ * ' ( ) stay as they are.
QString encoded(const QString& text) {
  // The extra characters are those Qt would otherwise escape. "&", "=" and "#" are still escaped,
  // so a name like "A & B" becomes "A%20%26%20B" and cannot end its parameter early.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QString addressText(const MapsPlace& place) { return place.address().value_or(place.name()).trimmed(); }

// Call only after pinned() has said yes: both coordinates are dereferenced unchecked. The
// separator is a parameter because one link carries its comma already escaped.
QString latLng(const MapsPlace& place, const char* separator) {
  return coordText(*place.addressLat()) + QLatin1String(separator) + coordText(*place.addressLng());
}

// isPinnable() can be overridden to say yes without a position, so both coordinates are checked
// again before latLng() reads them.
bool pinned(const MapsPlace& place) {
  return place.isPinnable() && place.addressLat() && place.addressLng();
}

QUrl link(const char* base, const QString& query) {
  return QUrl(QLatin1String(base) + QLatin1Char('?') + query, QUrl::StrictMode);
}

}  // namespace

bool MapsPlace::isPinnable() const { return isDrawableCoordinate(addressLat(), addressLng()); }

QUrl MapsLinks::google(const MapsPlace& place) {
  // Here the comma is escaped along with the rest: 52.5 and 13.4 give "52.5%2C13.4".
  const QString text = pinned(place) ? encoded(latLng(place, ",")) : encoded(addressText(place));
  return link("https://www.google.com/maps/search/", QStringLiteral("api=1&query=") + text);
}

QUrl MapsLinks::apple(const MapsPlace& place) {
  // With a position, q only labels the pin that ll places; without one, q is the search itself.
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
  // A blank address is treated like a missing one and gives way to the position, then the name.
  const QString address = place.address().value_or(QString()).trimmed();
  if (!address.isEmpty()) return address;
  if (pinned(place)) return latLng(place, ",");
  return place.name();
}

namespace {

bool hostIs(const QString& host, QLatin1String domain) {
  return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

}  // namespace

std::optional<MapsService> mapsServiceOf(const QString& link) {
  const QUrl url(link.trimmed(), QUrl::TolerantMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString host = url.host().toLower();
  // "maps.apple" is compared whole; its sub-domains do not count.
  if (hostIs(host, QLatin1String("maps.apple.com")) || host == QLatin1String("maps.apple")) return MapsService::apple;
  if (hostIs(host, QLatin1String("waze.com"))) return MapsService::waze;
  if (hostIs(host, QLatin1String("goo.gl"))) return MapsService::google;
  // Google's own country domains: google.com, google.de, google.co.uk, google.com.au.
  static const QRegularExpression google(
      QStringLiteral("^(?:[a-z0-9-]+\\.)*google\\.(?:com|[a-z]{2}|co\\.[a-z]{2}|com\\.[a-z]{2})$"));
  if (google.match(host).hasMatch()) return MapsService::google;
  return std::nullopt;
}

std::optional<QUrl> openableMapsLink(const QString& link) {
  const QUrl url(link.trimmed(), QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || !mapsServiceOf(link)) return std::nullopt;
  return url;
}

}  // namespace app
