#pragma once
// The first question of a booking: which place. A building's shared areas first, then the flats in
// groups by building, all narrowed by one search over names and building names.
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/logic/flats_setup_rules.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace app {

class GlassSearchField;

// A flat, or a building's shared areas: exactly one is set.
struct JobPlace {
  std::optional<Flat> flat;
  std::optional<FlatOption> building;
  [[nodiscard]] QString id() const { return flat ? flat->id() : building->id; }
  [[nodiscard]] QString name() const { return flat ? flat->name() : building->label; }
  [[nodiscard]] std::optional<QString> flatId() const { return flat ? std::optional(flat->id()) : std::nullopt; }
  [[nodiscard]] std::optional<QString> buildingId() const {
    return building ? std::optional(building->id) : std::nullopt;
  }
};

// What the sheet shows for a search: the matching buildings, and the matching flats by building
// name (named groups by name, then `noBuilding`), each keeping the given order. A building's name
// matching shows all its flats.
struct PlaceSheetContent {
  QList<FlatOption> buildings;
  QList<FlatGroup> groups;
  [[nodiscard]] bool isEmpty() const { return buildings.isEmpty() && groups.isEmpty(); }
};
[[nodiscard]] PlaceSheetContent placeSheetContent(const QString& search, const QList<Flat>& flats,
                                                  const QList<FlatOption>& buildings, const QString& noBuilding);
// The first character of the trimmed name upper-cased; "·" for no name.
[[nodiscard]] QString placeInitial(const QString& name);

class NewJobPlaceSheet : public QWidget {
  Q_OBJECT
 public:
  NewJobPlaceSheet(QString eyebrow, QList<Flat> flats, QList<FlatOption> buildings, QWidget* parent = nullptr);
  [[nodiscard]] GlassSearchField* search() const { return search_; }
  [[nodiscard]] const PlaceSheetContent& shown() const { return shown_; }

 private:
  void rebuild();
  [[nodiscard]] QWidget* buildingsSection() const;
  [[nodiscard]] QWidget* flatsSection() const;
  QList<Flat> flats_;
  QList<FlatOption> buildings_;
  PlaceSheetContent shown_;
  GlassSearchField* search_;
  QWidget* list_;
};

// The chosen place, or none when the sheet was dismissed.
QCoro::Task<std::optional<JobPlace>> showNewJobPlaceSheet(QWidget* context, QString eyebrow, QList<Flat> flats,
                                                          QList<FlatOption> buildings);

}  // namespace app
