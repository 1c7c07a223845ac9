#pragma once
// What both map screens lay over their routes, built one way: a person's clock-in and clock-out
// tags (one of them riding on the person's pin when it lies within 15 m, the others kept off each
// other), the organisation's flats
// as place pins, and the hand-over of all layers to the map with the selection's ring on top.
#include "app/features/tracking/ui/widgets/map_pieces.h"
#include "app/features/tracking/ui/widgets/pobi_map.h"
#include "app/features/tracking/ui/widgets/route_layers.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

class AppLocalizations;

struct PunchTag {
  bool isOut = false;
  QString label;
  RoutePoint point;
};

// A tag lying nearer than this to the person's pin rides on the pin.
constexpr double kTagOnPinMetres = 15;

// The punch word and the point's time in its zone ("IN 08:02"), upper-cased. Given the shown `day`, a
// clock-in of another day carries its short weekday, as its shift's card writes it ("IN WED 06:00").
[[nodiscard]] PunchTag punchTagOf(const AppLocalizations& t, const RoutePoint& point, bool isOut,
                                  std::optional<QDate> day = std::nullopt);
// Takes out and returns the last tag that lies nearer than kTagOnPinMetres to the pin.
[[nodiscard]] std::optional<PunchTag> takeTagAtPin(QList<PunchTag>& tags, const GeoPoint& pin);
// Where each tag's chip goes so that it covers no other tag's dot, no earlier tag's chip and not the
// person's pin at `pin`, nor the tag `pinTag` riding on it: above its dot, else below, right or left,
// else higher above. Laid out for `zoom`'s whole level and holding up to the next one, so a screen
// lays the tags out again when the whole zoom changes.
[[nodiscard]] QList<PunchTagMarker> layOutPunchTags(const QList<PunchTag>& tags, double zoom,
                                                    const std::optional<GeoPoint>& pin = std::nullopt,
                                                    const std::optional<QString>& pinTag = std::nullopt);
// The tags as markers at their points, laid out for `zoom`; a tap picks the tag's point.
[[nodiscard]] QList<MapMarker> punchTagMarkers(const QList<PunchTag>& tags, double zoom,
                                               const std::function<void(const RoutePoint&)>& pick,
                                               const std::optional<GeoPoint>& pin = std::nullopt,
                                               const std::optional<QString>& pinTag = std::nullopt);
// The organisation's flats as place pins at that zoom, none while they load or when they failed; a
// tap opens the flat's address sheet over `context`.
[[nodiscard]] QList<MapMarker> flatPins(pobi::ProviderContainer& providers, QWidget* context, double zoom);
// Hands the map new layers: the flats' pins under the screen's markers, the lines, and the dots
// with the selection's ring last.
void showMapLayers(PobiMap* map, const QList<MapMarker>& flats, const QList<MapMarker>& markers,
                   const QList<MapPolyline>& lines, const QList<MapDot>& dots, const std::optional<MapDot>& ring);

}  // namespace app
