#pragma once
// What a tap on an address opens: a sheet that names the place, shows its address and offers to open
// it in Apple Maps, Google Maps or Waze, or to copy it. An address that is itself a map link without
// coordinates is first resolved, so that one service's link can be opened in another. Only https
// links to the maps services' own hosts are handed to the system.

#include "app/core/places/maps_links.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// A place given by value: what the sheet opens and copies.
class PlainMapsPlace : public MapsPlace {
 public:
  PlainMapsPlace() = default;
  PlainMapsPlace(QString name, std::optional<QString> address, std::optional<double> lat, std::optional<double> lng)
      : name_(std::move(name)), address_(std::move(address)), lat_(lat), lng_(lng) {}
  explicit PlainMapsPlace(const MapsPlace& place)
      : PlainMapsPlace(place.name(), place.address(), place.addressLat(), place.addressLng()) {}
  [[nodiscard]] QString name() const override { return name_; }
  [[nodiscard]] std::optional<QString> address() const override { return address_; }
  [[nodiscard]] std::optional<double> addressLat() const override { return lat_; }
  [[nodiscard]] std::optional<double> addressLng() const override { return lng_; }

 private:
  QString name_;
  std::optional<QString> address_;
  std::optional<double> lat_, lng_;
};

// What resolving a map link gave: an address text and, when found, coordinates.
struct ResolvedLink {
  QString address;
  std::optional<double> lat;
  std::optional<double> lng;
};
// Resolves an address text or map link; none when nothing was found. The app's address resolver
// registers itself here; until one does, links are opened as they are.
using AddressLinkResolver = std::function<QCoro::Task<std::optional<ResolvedLink>>(QString)>;
void setAddressLinkResolver(AddressLinkResolver resolver);

// The trimmed text begins with "http://" or "https://".
[[nodiscard]] bool looksLikeLink(const std::optional<QString>& text);

QCoro::Task<void> showAddressSheet(QWidget* context, const MapsPlace& place);

class AddressSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kResolveLimitMs = 12000;
  AddressSheet(QWidget* context, const MapsPlace& place, AddressLinkResolver resolver, QWidget* parent = nullptr);

  [[nodiscard]] QString address() const;
  // The address is a link and the place has no coordinates to open instead.
  [[nodiscard]] bool bareLink() const;
  [[nodiscard]] std::optional<QString> busyRow() const { return busy_; }
  // One run per tap: "apple", "google", "waze".
  QCoro::Task<void> openIn(QString row);
  QCoro::Task<void> copy();

 private:
  void rebuildRows();
  void openLink(const QString& link);
  QPointer<QWidget> context_;
  PlainMapsPlace place_;
  AddressLinkResolver resolver_;
  std::optional<QString> busy_;
  QWidget* rowsSlot_;
};

}  // namespace app
