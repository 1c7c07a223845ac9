#pragma once
// Whether a position can be drawn on a map, and what the map views report about what they skip.

#include <optional>
#include <stdexcept>

namespace app {

// Both present and finite, latitude within -90..90 and longitude within -180..180 (bounds included).
[[nodiscard]] bool isDrawableCoordinate(std::optional<double> lat, std::optional<double> lng);

// Debug lines: "map refused n undrawable breadcrumb dot(s)" / "... marker(s)", only for n > 0.
void noteRefusedDots(int count);
void noteRefusedMarkers(int count);

// The map is asked to move its camera to a position that is not a number.
class MapCameraError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// "zoom=z lat=a lng=b", for the map to raise.
[[nodiscard]] MapCameraError nonFiniteCameraError(double lat, double lng, double zoom);

}  // namespace app
