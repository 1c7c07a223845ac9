#include "app/features/tracking/ui/map_layers.h"

#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/features/tracking/ui/widgets/map_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/state/provider.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace app {

PunchTag punchTagOf(const AppLocalizations& t, const RoutePoint& point, bool isOut, std::optional<QDate> day) {
  const WallTime wall = OrgClock::inZone(point.at, point.zone);
  const QString time = !isOut && day ? formatWallTimeOn(wall, *day, t.localeName())
                                     : formatWallPattern(wall, QStringLiteral("HH:mm"), t.localeName());
  return PunchTag{isOut, ((isOut ? t.punchOut() : t.punchIn()) + QLatin1Char(' ') + time).toUpper(), point};
}

std::optional<PunchTag> takeTagAtPin(QList<PunchTag>& tags, const GeoPoint& pin) {
  qsizetype at = -1;
  for (qsizetype i = 0; i < tags.size(); ++i)
    if (flatMetres(tags[i].point.position, pin) < kTagOnPinMetres) at = i;
  if (at < 0) return std::nullopt;
  return tags.takeAt(at);
}

namespace {

// Whether box `a` around one point meets box `b` around another while the map zooms from a whole
// level, where the points lie `apart` world pixels apart, to the next, where they lie twice as far.
bool meetWhileZooming(const QRectF& a, const QRectF& b, const QPointF& apart) {
  // The boxes' centres differ by apart * s + offset, for s from 1 to 2; they meet while both
  // differences are under the half sums of the sides (boxes that only touch do not meet).
  const QPointF offset = a.center() - b.center();
  double from = 1, to = 2;
  const auto within = [&](double d, double o, double room) {
    if (std::abs(d) < 1e-9) return std::abs(o) < room;
    double s1 = (-room - o) / d, s2 = (room - o) / d;
    if (s1 > s2) std::swap(s1, s2);
    from = std::max(from, s1);
    to = std::min(to, s2);
    return from < to;
  };
  return within(apart.x(), offset.x(), (a.width() + b.width()) / 2) &&
         within(apart.y(), offset.y(), (a.height() + b.height()) / 2);
}

}  // namespace

QList<PunchTagMarker> layOutPunchTags(const QList<PunchTag>& tags, double zoom, const std::optional<GeoPoint>& pin,
                                      const std::optional<QString>& pinTag) {
  const double whole = std::floor(std::isfinite(zoom) ? std::clamp(zoom, kMapMinZoom, kMapMaxZoom) : kMapMinZoom);
  QList<QPointF> at;
  for (const PunchTag& tag : tags) at << worldPixel(tag.point.position, whole);
  const std::optional<QPointF> pinAt = pin ? std::optional(worldPixel(*pin, whole)) : std::nullopt;
  QList<PunchTagMarker> out;
  for (qsizetype i = 0; i < tags.size(); ++i) {
    PunchTagMarker m{tags[i].label, tags[i].isOut};
    const auto free = [&](const QRectF& chip) {
      // Not over the person's initials, nor over the tag on the pin (the tags are drawn over the
      // pin): a short route puts its punches close to the pin, a clock-in and -out at one spot on it.
      if (pinAt && meetWhileZooming(chip, PersonPinMarker::discAround(), at[i] - *pinAt)) return false;
      if (pinAt && pinTag && meetWhileZooming(chip, PersonPinMarker::tagAround(*pinTag), at[i] - *pinAt)) return false;
      for (qsizetype j = 0; j < tags.size(); ++j) {
        if (j == i) continue;
        if (meetWhileZooming(chip, PunchTagMarker::dotAround(), at[i] - at[j])) return false;
        if (j < i && meetWhileZooming(chip, PunchTagMarker::chipAround(out[j].label, out[j].side, out[j].lift),
                                      at[i] - at[j]))
          return false;
      }
      return true;
    };
    bool placed = false;
    for (TagSide side : {TagSide::above, TagSide::below, TagSide::right, TagSide::left}) {
      if (free(PunchTagMarker::chipAround(m.label, side))) {
        m.side = side;
        placed = true;
        break;
      }
    }
    // Every side taken: the first level above that is free, or the highest tried; a pin close by
    // takes up to three levels more.
    const int levels = int(tags.size()) + (pinAt ? 3 : 0);
    for (int lift = 1; !placed && lift <= levels; ++lift) {
      m.lift = lift;
      placed = free(PunchTagMarker::chipAround(m.label, TagSide::above, lift));
    }
    out << m;
  }
  return out;
}

QList<MapMarker> punchTagMarkers(const QList<PunchTag>& tags, double zoom,
                                 const std::function<void(const RoutePoint&)>& pick, const std::optional<GeoPoint>& pin,
                                 const std::optional<QString>& pinTag) {
  const QList<PunchTagMarker> laid = layOutPunchTags(tags, zoom, pin, pinTag);
  QList<MapMarker> out;
  for (qsizetype i = 0; i < tags.size(); ++i) {
    MapMarker m = laid[i].at(tags[i].point.position);
    const RoutePoint point = tags[i].point;
    m.onTap = [pick, point] {
      if (pick) pick(point);
    };
    out << m;
  }
  return out;
}

QList<MapMarker> flatPins(pobi::ProviderContainer& providers, QWidget* context, double zoom) {
  const auto flats = providers.read(flatsProvider);
  if (!flats.hasValue()) return {};
  QList<PlainMapsPlace> places;
  for (const Flat& f : flats.value()) places << PlainMapsPlace(f);
  QPointer<QWidget> over = context;
  return placeMarkers(places, [over](const PlainMapsPlace& place) {
    if (over) [[maybe_unused]] auto showing = showAddressSheet(over, place);
  }, zoom);
}

void showMapLayers(PobiMap* map, const QList<MapMarker>& flats, const QList<MapMarker>& markers,
                   const QList<MapPolyline>& lines, const QList<MapDot>& dots, const std::optional<MapDot>& ring) {
  auto all = std::make_shared<QList<MapMarker>>(flats);
  *all << markers;
  auto drawnDots = std::make_shared<QList<MapDot>>(dots);
  if (ring) *drawnDots << *ring;
  map->setMarkers(all);
  map->setPolylines(std::make_shared<QList<MapPolyline>>(lines));
  map->setDots(drawnDots);
}

}  // namespace app
