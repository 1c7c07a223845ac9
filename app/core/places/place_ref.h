#pragma once
// A reference to one flat or one building (option), compared by kind and id.

#include <QHashFunctions>
#include <QString>

namespace app {

struct FlatPlace {
  QString flatId;
};

struct BuildingPlace {
  QString buildingId;
};

class PlaceRef {
 public:
  enum class Kind { flat, building };

  PlaceRef(FlatPlace flat) : kind_(Kind::flat), id_(std::move(flat.flatId)) {}  // NOLINT: a flat is a place
  PlaceRef(BuildingPlace building)  // NOLINT: so is a building
      : kind_(Kind::building), id_(std::move(building.buildingId)) {}

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] bool isFlat() const { return kind_ == Kind::flat; }
  [[nodiscard]] bool isBuilding() const { return kind_ == Kind::building; }
  [[nodiscard]] const QString& id() const { return id_; }
  // "FlatPlace(id)" or "BuildingPlace(id)".
  [[nodiscard]] QString toString() const;

  bool operator==(const PlaceRef&) const = default;

 private:
  Kind kind_;
  QString id_;
};

inline size_t qHash(const PlaceRef& place, size_t seed = 0) noexcept {
  return qHashMulti(seed, int(place.kind()), place.id());
}

}  // namespace app
