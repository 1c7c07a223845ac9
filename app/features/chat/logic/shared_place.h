#pragma once
// The place of a location message, and the label of bare coordinates.
#include "app/core/places/maps_links.h"

#include <QString>

#include <optional>

namespace app {

// Both numbers with four decimals, joined by a comma: "51.5000,-0.1200".
[[nodiscard]] QString coordinateLabel(double lat, double lng);

class SharedPlace : public MapsPlace {
 public:
  SharedPlace(double lat, double lng, std::optional<QString> address)
      : lat_(lat), lng_(lng), address_(std::move(address)) {}

  [[nodiscard]] double lat() const { return lat_; }
  [[nodiscard]] double lng() const { return lng_; }
  // The address, or without one the coordinates.
  [[nodiscard]] QString name() const override { return address_ ? *address_ : coordinateLabel(lat_, lng_); }
  [[nodiscard]] std::optional<QString> address() const override { return address_; }
  [[nodiscard]] std::optional<double> addressLat() const override { return lat_; }
  [[nodiscard]] std::optional<double> addressLng() const override { return lng_; }

 private:
  double lat_;
  double lng_;
  std::optional<QString> address_;
};

}  // namespace app
