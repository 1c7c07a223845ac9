/*
 * Turns typed words, coordinates or a map link into an address, with a position where one can be
 * found. resolve parses the text, has a short link followed if it holds no coordinates, and then
 * ends in one of three ways: a place named by the link, a reverse lookup of coordinates, or a
 * forward lookup of the text. The follower throws when it cannot follow a link, and the resolver's
 * try steps turn such failures into no value, so resolve carries on with what it has.
 */
#include "app/core/domain/housekeeping/data/address_resolver.h"

#include "app/core/domain/timeclock/data/location_service.h"
#include "platform/async/timeout.h"
#include "platform/location/location.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <stdexcept>

namespace app {

namespace {

class MapFollowRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool mapHostIs(const QString& host, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (host == QLatin1String(name)) return true;
  return false;
}

// google.com and its country forms (google.co.uk, google.de ...), bare or with www. / maps.
bool isGoogleMapsHost(const QString& host) {
  // Anchored at both ends, so maps.google.de and google.co.uk match but google.com.example.org
  // does not. The pattern is lower case only, so the host must be lowered before the call.
  static const QRegularExpression kGoogle(QStringLiteral("^(?:www\\.|maps\\.)?google\\.(?:[a-z]{2,3}|co\\.[a-z]{2}|com\\.[a-z]{2})$"));
  return kGoogle.match(host).hasMatch();
}

bool isConsentHost(const QString& host) {
  static const QRegularExpression kConsent(QStringLiteral("^consent\\.google\\.(?:[a-z]{2,3}|co\\.[a-z]{2}|com\\.[a-z]{2})$"));
  return kConsent.match(host).hasMatch();
}

// A link read from a page or a header: absolute, not overlong, and on the map services.
std::optional<QString> mapLinkOrNone(const QString& text) {
  if (text.isEmpty() || text.size() > MapLinkFollower::kMaxLinkLength) return std::nullopt;
  // Strict mode makes a malformed link invalid instead of repairing it into some other link.
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || !MapLinkFollower::isMapServiceLink(url)) return std::nullopt;
  return text;
}

const ResolvedAddress kEmptyAddress{};

}  // namespace

// Follower ----------------------------------------------------------------------------------------

MapLinkFollower::MapLinkFollower(std::shared_ptr<pobi::HttpTransport> transport, pobi::Clock* clock)
    : transport_(transport ? std::move(transport) : std::make_shared<pobi::QNetworkTransport>()), clock_(clock) {}

namespace {

// https on its usual port, without credentials.
bool plainHttps(const QUrl& url) {
  // QUrl::port() is -1 when the link names no port, so a link without a port and one with :443
  // both pass, while :8443 fails.
  return url.isValid() && url.scheme() == QLatin1String("https") && url.userInfo().isEmpty() &&
         (url.port() == -1 || url.port() == 443);
}

}  // namespace

bool MapLinkFollower::isShortLinkHost(const QUrl& url) {
  if (!plainHttps(url)) return false;
  const QString host = url.host().toLower();
  const QString path = url.path();
  if (host == QLatin1String("maps.app.goo.gl")) return true;
  // This host also shortens links that have nothing to do with maps, so the path has to tell them
  // apart.
  if (host == QLatin1String("goo.gl")) return path.startsWith(QLatin1String("/maps"));
  if (host == QLatin1String("maps.apple")) return path.startsWith(QLatin1String("/p/"));
  return false;
}

bool MapLinkFollower::isMapServiceLink(const QUrl& url) {
  if (!plainHttps(url)) return false;
  const QString host = url.host().toLower();
  return isShortLinkHost(url) || isGoogleMapsHost(host) || isConsentHost(host) ||
         mapHostIs(host, {"maps.apple.com", "maps.apple"});
}

// The first pattern that matches decides. If its link is empty or off the map services, the later
// patterns are not tried, and canonicalFromPage answers none after its own check.
std::optional<QString> MapLinkFollower::linkInPage(const QString& page) {
  static const QRegularExpression kCanonical(
      QStringLiteral("<link[^>]*?\\brel=\"canonical\"[^>]*?\\bhref=\"([^\"]*)\""),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kOgUrl(
      QStringLiteral("<meta[^>]*?\\bproperty=\"og:url\"[^>]*?\\bcontent=\"([^\"]*)\""),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kPlace(QStringLiteral("https://www\\.google\\.com/maps/place/[^\"\\s<]*"));
  QString found;
  if (const auto m = kCanonical.match(page); m.hasMatch()) {
    found = m.captured(1);
  } else if (const auto og = kOgUrl.match(page); og.hasMatch()) {
    found = og.captured(1);
  } else if (const auto place = kPlace.match(page); place.hasMatch()) {
    found = place.captured(0);
  } else {
    return std::nullopt;
  }
  return found.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

QCoro::Task<pobi::HttpResponse> MapLinkFollower::send(QByteArray method, QUrl url) const {
  pobi::HttpRequest request;
  request.method = method;
  // Only the request's destination is rerouted. The caller keeps the original link for its host
  // checks and for resolving relative redirects.
  request.url = route ? route(url) : url;
  request.idleTimeoutMs = int(kRequestLimitMs);
  request.maxBodyBytes = kPageCapBytes;
  // The limit is given to the transport as its idle time, and here again over the whole wait for
  // the answer.
  co_return co_await pobi::withTimeout(transport_->send(std::move(request)), kRequestLimitMs, clock_,
                                       QStringLiteral("map link"));
}

QCoro::Task<std::optional<QString>> MapLinkFollower::canonicalFromPage(QString link) const {
  try {
    const QUrl url(link, QUrl::StrictMode);
    if (!isMapServiceLink(url)) co_return std::nullopt;
    const pobi::HttpResponse page = co_await send("GET", url);
    if (page.status != 200) co_return std::nullopt;
    const auto found = linkInPage(QString::fromUtf8(page.body));
    if (!found) co_return std::nullopt;
    // The link comes out of page text, so it has to pass the length and host checks before it is
    // handed on.
    co_return mapLinkOrNone(*found);
  } catch (...) {
    co_return std::nullopt;
  }
}

// Sends a HEAD request per hop and reads the Location header itself, so that each target can be
// checked before it is asked. It ends at a link with coordinates, at a consent page that carries
// its target, at a page without a redirect, or after kMaxHops.
QCoro::Task<QString> MapLinkFollower::followRedirect(QString link) const {
  if (link.size() > kMaxLinkLength) throw MapFollowRefused("map link too long");
  QUrl current(link, QUrl::StrictMode);
  // The starting link must be a short link, while later hops may be on any host of the map
  // services.
  if (!isShortLinkHost(current)) throw MapFollowRefused("not a short link of a map service");
  for (int hop = 0; hop < kMaxHops; ++hop) {
    const pobi::HttpResponse head = co_await send("HEAD", current);
    const QString location = QString::fromUtf8(head.header("location").value_or(QByteArray())).trimmed();
    // No redirect means the chain has ended. The page is then fetched for the link it states, and
    // if it states none, the current link is the answer.
    if (location.isEmpty()) {
      const auto stated = co_await canonicalFromPage(current.toString(QUrl::FullyEncoded));
      co_return stated.value_or(current.toString(QUrl::FullyEncoded));
    }
    if (location.size() > kMaxLinkLength) throw MapFollowRefused("map link too long");
    const QUrl next = location.startsWith(QLatin1String("http")) ? QUrl(location, QUrl::StrictMode)
                                                                 : current.resolved(QUrl(location, QUrl::StrictMode));
    // This must come before the next request, so that no host outside the map services is
    // contacted. An invalid link fails here too.
    if (!isMapServiceLink(next)) throw MapFollowRefused("a map link led off the map services");
    const QString nextText = next.toString(QUrl::FullyEncoded);
    if (AddressInput::coordinatesInUrl(nextText)) co_return nextText;
    // The real target sits in the "continue" parameter, which resolve takes out with
    // unwrapConsent, so the consent page itself need not be fetched.
    if (isConsentHost(next.host().toLower()) &&
        !QUrlQuery(next).queryItemValue(QStringLiteral("continue"), QUrl::FullyDecoded).isEmpty())
      co_return nextText;
    current = next;
  }
  // Running out of hops is not an error: the last checked link is returned as it stands.
  co_return current.toString(QUrl::FullyEncoded);
}

// Resolver ----------------------------------------------------------------------------------------

AddressResolver::AddressResolver(Forward forward, Reverse reverse, Follow follow, qint64 retryDelayMs,
                                 pobi::Clock* clock)
    : forward_(std::move(forward)),
      reverse_(std::move(reverse)),
      follow_(std::move(follow)),
      retryDelayMs_(retryDelayMs),
      clock_(clock) {}

AddressResolver AddressResolver::withDevice(std::shared_ptr<pobi::HttpTransport> transport) {
  auto follower = std::make_shared<MapLinkFollower>(std::move(transport));
  Forward forward = [](QString text) -> QCoro::Task<QList<Position>> {
    const QList<pobi::GeoPosition> found = co_await pobi::LocationServices::instance().locationsFor(text);
    QList<Position> out;
    for (const pobi::GeoPosition& p : found) out.append({p.latitude, p.longitude});
    co_return out;
  };
  Reverse reverse = [](double lat, double lng) -> QCoro::Task<QList<pobi::Placemark>> {
    co_return co_await pobi::LocationServices::instance().placemarksFor(lat, lng);
  };
  // The coroutine reads follower through the lambda's capture, so the resolver holding this
  // function must live until the call has ended.
  Follow follow = [follower](QString link) -> QCoro::Task<QString> {
    co_return co_await follower->followRedirect(link);
  };
  return AddressResolver(std::move(forward), std::move(reverse), std::move(follow));
}

QCoro::Task<std::optional<AddressResolver::Position>> AddressResolver::tryForward(QString text) const {
  try {
    const QList<Position> found = co_await forward_(text);
    if (found.isEmpty()) co_return std::nullopt;
    co_return found.first();
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<QString>> AddressResolver::tryReverse(double lat, double lng) const {
  // An empty answer and an exception both lead to the second attempt. The pause sits at the top of
  // the loop because co_await is not allowed inside a catch handler.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) co_await (clock_ ? *clock_ : pobi::Clock::instance()).sleep(retryDelayMs_);
    std::optional<QList<pobi::Placemark>> found;
    try {
      found = co_await reverse_(lat, lng);
    } catch (...) {
    }
    if (found && !found->isEmpty()) co_return LocationService::describePlacemark(found->first());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AddressResolver::tryFollow(QString link) const {
  try {
    co_return co_await follow_(link);
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<ResolvedAddress> AddressResolver::resolve(QString text) const {
  const QString input = text.trimmed();
  if (input.isEmpty()) co_return kEmptyAddress;
  ParsedAddress parsed = AddressInput::parse(input);

  // A link that already holds coordinates needs no request. If following fails, parsed stays as it
  // was and the steps below take over.
  if (parsed.kind == AddressInputKind::link && !parsed.lat && AddressInput::isShortLink(input)) {
    std::optional<QString> followed = co_await tryFollow(input);
    if (followed) {
      if (const auto inner = AddressInput::unwrapConsent(*followed)) followed = inner;
      if (const auto c = AddressInput::coordinatesInUrl(*followed)) {
        // The followed link is kept in parsed, so the place name in it can stand in when the
        // reverse lookup finds no address.
        parsed = ParsedAddress{AddressInputKind::link, c->first, c->second, *followed};
      } else if (const auto place = AddressInput::placeNameInUrl(*followed)) {
        const auto at = co_await tryForward(*place);
        // The place name is the answer even when no position is found for it. Only lat and lng
        // then stay unset.
        ResolvedAddress out{*place, AddressSource::link, std::nullopt, std::nullopt};
        if (at) {
          out.lat = at->lat;
          out.lng = at->lng;
        }
        co_return out;
      }
    }
  }

  if (parsed.lat && parsed.lng) {
    std::optional<QString> address = co_await tryReverse(*parsed.lat, *parsed.lng);
    if (!address && parsed.link) address = AddressInput::placeNameInUrl(*parsed.link);
    const AddressSource source = parsed.kind == AddressInputKind::link ? AddressSource::link : AddressSource::coords;
    // Without an address from either source, the text as entered is kept next to the known
    // coordinates.
    co_return ResolvedAddress{address.value_or(input), source, parsed.lat, parsed.lng};
  }

  // Words end up here, and so does a link that gave neither coordinates nor a place name. The
  // source tells the outcomes apart: typed with a position, raw without one.
  const auto at = co_await tryForward(input);
  if (at) co_return ResolvedAddress{input, AddressSource::typed, at->lat, at->lng};
  co_return ResolvedAddress{input, AddressSource::raw, std::nullopt, std::nullopt};
}

}  // namespace app
