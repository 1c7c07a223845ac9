#include "app/features/tracking/ui/map_layers.h"

#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/features/housekeeping/data/housekeeping_providers.h"
#include "app/features/tracking/ui/widgets/map_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/state/provider.h"

#include <QPointer>

namespace app {

PunchTag punchTagOf(const AppLocalizations& t, const RoutePoint& point, bool isOut) {
  const QString time = formatWallPattern(OrgClock::inZone(point.at, point.zone), QStringLiteral("HH:mm"), t.localeName());
  return PunchTag{isOut, ((isOut ? t.punchOut() : t.punchIn()) + QLatin1Char(' ') + time).toUpper(), point};
}

std::optional<PunchTag> takeTagAtPin(QList<PunchTag>& tags, const GeoPoint& pin) {
  qsizetype at = -1;
  for (qsizetype i = 0; i < tags.size(); ++i)
    if (flatMetres(tags[i].point.position, pin) < kTagOnPinMetres) at = i;
  if (at < 0) return std::nullopt;
  return tags.takeAt(at);
}

QList<MapMarker> punchTagMarkers(const QList<PunchTag>& tags, const std::function<void(const RoutePoint&)>& pick) {
  QList<MapMarker> out;
  for (const PunchTag& tag : tags) {
    MapMarker m = PunchTagMarker{tag.label, tag.isOut}.at(tag.point.position);
    const RoutePoint point = tag.point;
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
