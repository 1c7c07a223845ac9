/*
 * Sorts pasted text into a link, coordinates or plain words, and takes positions and place names
 * out of map links. parse() tries the readings in turn: a web link, a decimal pair, then degrees
 * with minutes and seconds. A reading that does not fit falls through to the next, and words are
 * what remains, so bad input raises no error. Positions from all three readings pass the same
 * plausible() check. Short links and consent pages are not followed or unwrapped by parse(); the
 * caller asks about them separately.
 */
#include "app/core/places/address_input.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <cctype>
#include <cmath>

namespace app {

namespace {

// The bounds themselves count as plausible. The pair 0, 0 is refused, while a single zero such as
// 0, 10 passes.
bool plausible(std::optional<double> lat, std::optional<double> lng) {
  if (!lat || !lng) return false;
  if (std::abs(*lat) > 90 || std::abs(*lng) > 180) return false;
  return !(*lat == 0 && *lng == 0);
}

std::optional<double> readNumber(const QString& s) {
  bool ok = false;
  const double v = s.toDouble(&ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

// Percent-decodes `text` as UTF-8; none when an escape is not two hex digits or the bytes are not
// UTF-8 (Qt's own decoder reads such escapes as other characters).
std::optional<QString> strictPercentDecoded(const QString& text) {
  const QByteArray in = text.toUtf8();
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    bool ok = false;
    // Both digits are tested first because toInt() also takes a sign, so "%+4" would otherwise
    // read as 4. An escape cut off by the end of the text, such as "%4", ends as -1 with ok still
    // false.
    const int byte = i + 2 < in.size() && std::isxdigit(uchar(in[i + 1])) && std::isxdigit(uchar(in[i + 2]))
                         ? in.mid(i + 1, 2).toInt(&ok, 16)
                         : -1;
    if (!ok) return std::nullopt;
    out += char(byte);
    i += 2;
  }
  // Stateless makes a character cut short at the end an error at once, instead of keeping its
  // bytes for a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8.decode(out);
  if (utf8.hasError()) return std::nullopt;
  return decoded;
}

// Takes the first N/S value as latitude and the first E/W value as longitude, in whichever order
// they stand. For example, 52°31'12"N 13°24'36"E gives 52 + 31/60 + 12/3600 = 52.52 and 13 + 24/60
// + 36/3600 = 13.41.
std::optional<LatLng> degreesMinutesSeconds(const QString& text) {
  static const QRegularExpression kDms(
      QStringLiteral("(\\d{1,3})\\s*[°º]\\s*(\\d{1,2})\\s*['\u2032]\\s*([\\d.]+)\\s*[\"\u2033]?\\s*([NSEW])"),
      QRegularExpression::CaseInsensitiveOption);
  std::optional<double> lat, lng;
  int matches = 0;
  for (auto it = kDms.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    ++matches;
    const auto deg = readNumber(m.captured(1));
    const auto min = readNumber(m.captured(2));
    const auto sec = readNumber(m.captured(3));
    // The seconds pattern also lets through text like "1.2.3", which is no number; such a match
    // sets neither coordinate.
    if (!deg || !min || !sec) continue;
    const QChar hemi = m.captured(4).toUpper().at(0);
    double value = *deg + *min / 60.0 + *sec / 3600.0;
    if (hemi == QLatin1Char('S') || hemi == QLatin1Char('W')) value = -value;
    if (hemi == QLatin1Char('N') || hemi == QLatin1Char('S')) {
      if (!lat) lat = value;
    } else if (!lng) {
      lng = value;
    }
  }
  if (matches < 2 || !plausible(lat, lng)) return std::nullopt;
  return LatLng{*lat, *lng};
}

}  // namespace

QString addressSourceName(AddressSource source) {
  switch (source) {
    case AddressSource::typed: return QStringLiteral("typed");
    case AddressSource::coords: return QStringLiteral("coords");
    case AddressSource::link: return QStringLiteral("link");
    case AddressSource::raw: break;
  }
  return QStringLiteral("raw");
}

// Looks names up through addressSourceName(), so the two directions cannot drift apart. The
// comparison is exact, including case. A new source must be added to this list as well.
std::optional<AddressSource> addressSourceFromName(const QString& name) {
  for (AddressSource s : {AddressSource::typed, AddressSource::coords, AddressSource::link, AddressSource::raw})
    if (addressSourceName(s) == name) return s;
  return std::nullopt;
}

ParsedAddress AddressInput::parse(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"))) {
    // A web link stays a link even when no position is found in it; lat and lng are then left
    // empty.
    ParsedAddress p{AddressInputKind::link, std::nullopt, std::nullopt, t};
    if (auto c = coordinatesInUrl(t)) {
      p.lat = c->first;
      p.lng = c->second;
    }
    return p;
  }
  // The anchors demand that the whole text is two numbers, so "Main Street 12, 4" stays words.
  // "52.52, 13.41" and "@52.52 13.41" both match.
  static const QRegularExpression kDecimal(
      QStringLiteral("^@?\\s*(-?\\d{1,3}(?:\\.\\d+)?)\\s*[, ]\\s*(-?\\d{1,3}(?:\\.\\d+)?)\\s*$"));
  if (const auto m = kDecimal.match(t); m.hasMatch()) {
    const auto lat = readNumber(m.captured(1));
    const auto lng = readNumber(m.captured(2));
    // A pair out of range, such as "95, 200", is not an error; it goes on and ends as words.
    if (plausible(lat, lng)) return {AddressInputKind::coordinates, lat, lng, std::nullopt};
  }
  if (const auto c = degreesMinutesSeconds(t)) return {AddressInputKind::coordinates, c->first, c->second, std::nullopt};
  return {};
}

std::optional<LatLng> AddressInput::coordinatesInUrl(const QString& link) {
  // Decoding comes first so that an escaped comma, "%2C", is seen by the patterns as a plain one.
  const QString decoded = QUrl::fromPercentEncoding(link.toUtf8());
  static const QRegularExpression kPatterns[] = {
      QRegularExpression(QStringLiteral("!3d(-?\\d+\\.\\d+)!4d(-?\\d+\\.\\d+)")),
      QRegularExpression(QStringLiteral("[?&](?:ll|q|query|daddr|sll)=(-?\\d+\\.\\d+),\\s*(-?\\d+\\.\\d+)")),
      QRegularExpression(QStringLiteral("/@(-?\\d+\\.\\d+),(-?\\d+\\.\\d+)")),
  };
  // The order of the patterns is the order of preference. One whose match is implausible gives way
  // to the next, so "ll=0.0,0.0" does not hide a usable map centre.
  for (const auto& pattern : kPatterns) {
    const auto m = pattern.match(decoded);
    if (!m.hasMatch()) continue;
    const auto lat = readNumber(m.captured(1));
    const auto lng = readNumber(m.captured(2));
    if (plausible(lat, lng)) return LatLng{*lat, *lng};
  }
  return std::nullopt;
}

std::optional<QString> AddressInput::placeNameInUrl(const QString& link) {
  // Matched before decoding, so an escaped slash "%2F" stays part of the name instead of ending
  // it.
  static const QRegularExpression kPlace(QStringLiteral("/maps/place/([^/@?#]*)"));
  const auto m = kPlace.match(link);
  if (!m.hasMatch()) return std::nullopt;
  // Plus signs become spaces before the escapes are decoded; the other way round, a real plus
  // would be lost. "Caf%C3%A9+A%2BB" gives "Café A+B".
  QString name = m.captured(1).replace(QLatin1Char('+'), QLatin1Char(' '));
  // A name with a broken escape is kept undecoded rather than dropped.
  name = strictPercentDecoded(name).value_or(name).trimmed();
  if (name.isEmpty()) return std::nullopt;
  return name;
}

bool AddressInput::isShortLink(const QString& text) {
  return text.contains(QLatin1String("maps.app.goo.gl")) || text.contains(QLatin1String("goo.gl/maps")) ||
         text.contains(QLatin1String("maps.apple/p/"));
}

std::optional<QString> AddressInput::unwrapConsent(const QString& link) {
  const QUrl url(link.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || !url.host().toLower().startsWith(QLatin1String("consent.google."))) return std::nullopt;
  // The target sits escaped inside the "continue" parameter; full decoding makes it a link that
  // can be parsed on its own.
  const QString next = QUrlQuery(url).queryItemValue(QStringLiteral("continue"), QUrl::FullyDecoded);
  if (next.isEmpty()) return std::nullopt;
  return next;
}

QString shortenAddress(const QString& text) {
  constexpr qsizetype kMax = 90;
  const QString t = text.trimmed();
  if (t.size() <= kMax) return t;
  const QString head = t.left(kMax);
  const qsizetype comma = head.lastIndexOf(QLatin1Char(','));
  // Ending at a comma needs no ellipsis. A comma before index 46 would keep at most 45 of the 90
  // characters, so the text is then cut at the limit instead.
  if (comma >= 46) return head.left(comma);
  QString cut = head;
  while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
  return cut + QChar(0x2026);
}

}  // namespace app
