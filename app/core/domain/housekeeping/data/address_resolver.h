#pragma once
// Turning what a manager typed or pasted as an address (words, coordinates, a map link) into one
// address with its coordinates where they can be found. Nothing it asks (geocoders, map pages)
// can fail a resolve: each failure only makes the answer less precise.
//
// Map links are followed only while they stay on the map services' own https hosts, for a few hops,
// each request under a time limit and each page read up to a cap; what a page says is only searched
// for a link, never trusted further.
#include "app/core/places/address_input.h"
#include "platform/async/clock.h"
#include "platform/backend/http_transport.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace pobi {
struct Placemark;
}

namespace app {

struct ResolvedAddress {
  QString address;  // empty only for an empty input
  AddressSource source = AddressSource::raw;
  std::optional<double> lat;
  std::optional<double> lng;

  [[nodiscard]] bool hasCoordinates() const { return lat.has_value() && lng.has_value(); }
  bool operator==(const ResolvedAddress&) const = default;
  // A pasted web link rather than words: the trimmed text starts with "http://" or "https://".
  [[nodiscard]] static bool looksLikeLink(const std::optional<QString>& text);
};

// Follows map links to where they lead, over plain HTTP requests that never follow redirects
// themselves.
class MapLinkFollower {
 public:
  static constexpr int kMaxHops = 5;
  static constexpr qint64 kRequestLimitMs = 8'000;
  static constexpr qint64 kPageCapBytes = 512 * 1024;
  static constexpr qsizetype kMaxLinkLength = 4096;

  // `transport` null: a plain transport of its own. `clock` null: the process-wide clock.
  explicit MapLinkFollower(std::shared_ptr<pobi::HttpTransport> transport = nullptr, pobi::Clock* clock = nullptr);

  // Where a request for a link is sent: the link itself, unless tests send a host elsewhere.
  std::function<QUrl(const QUrl&)> route;

  // The map link a short link leads to; throws on any failure (network, time-out, a link off the
  // map services, a bad link).
  [[nodiscard]] QCoro::Task<QString> followRedirect(QString link) const;
  // The link a page states for itself, or none; never throws.
  [[nodiscard]] QCoro::Task<std::optional<QString>> canonicalFromPage(QString link) const;

  // An https link on a host of the map services (compared by the parsed host, not the text).
  [[nodiscard]] static bool isMapServiceLink(const QUrl& url);
  [[nodiscard]] static bool isShortLinkHost(const QUrl& url);
  // The first link the page text names for itself: its canonical link, its og:url, or the first
  // place link of the map service; "&amp;" read as "&".
  [[nodiscard]] static std::optional<QString> linkInPage(const QString& page);

 private:
  [[nodiscard]] QCoro::Task<pobi::HttpResponse> send(QByteArray method, QUrl url) const;

  std::shared_ptr<pobi::HttpTransport> transport_;
  pobi::Clock* clock_;
};

class AddressResolver {
 public:
  static constexpr qint64 kRetryDelayMs = 400;

  struct Position {
    double lat = 0;
    double lng = 0;
  };
  using Forward = std::function<QCoro::Task<QList<Position>>(QString)>;
  using Reverse = std::function<QCoro::Task<QList<pobi::Placemark>>(double, double)>;
  using Follow = std::function<QCoro::Task<QString>(QString)>;

  AddressResolver(Forward forward, Reverse reverse, Follow follow, qint64 retryDelayMs = kRetryDelayMs,
                  pobi::Clock* clock = nullptr);

  // The location layer's geocoders and a follower over the given transport.
  [[nodiscard]] static AddressResolver withDevice(std::shared_ptr<pobi::HttpTransport> transport = nullptr);

  [[nodiscard]] QCoro::Task<ResolvedAddress> resolve(QString text) const;

  // The steps, each answering none instead of failing.
  [[nodiscard]] QCoro::Task<std::optional<Position>> tryForward(QString text) const;
  [[nodiscard]] QCoro::Task<std::optional<QString>> tryReverse(double lat, double lng) const;
  [[nodiscard]] QCoro::Task<std::optional<QString>> tryFollow(QString link) const;

 private:
  Forward forward_;
  Reverse reverse_;
  Follow follow_;
  qint64 retryDelayMs_;
  pobi::Clock* clock_;
};

// One resolver over the device's geocoders and a plain HTTP client of its own (map pages are not
// the backend, and their failures say nothing about its network).
inline const pobi::Provider<std::shared_ptr<const AddressResolver>> addressResolverProvider{
    QStringLiteral("addressResolverProvider"), [](pobi::Ref&) -> std::shared_ptr<const AddressResolver> {
      return std::make_shared<const AddressResolver>(AddressResolver::withDevice());
    }};

}  // namespace app
