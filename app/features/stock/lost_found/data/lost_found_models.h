#pragma once
// Found items: what a guest left behind, where it was found, where it is kept now and whether its
// owner has collected it. Rows of "lost_found_items"; the names, the keep-until and the collection
// are the backend's.
#include "app/core/data/json_row.h"
#include "app/core/places/place_ref.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace app {

class AppLocalizations;

enum class LostFoundCategory { electronics, clothes, jewellery, documents, keys, bags, toiletries, toys, other };
// Where the item is kept now: a storage area, a flat or building, or a place given by a web link.
enum class LeftKind { storage, place, link };

[[nodiscard]] const QList<LostFoundCategory>& lostFoundCategories();
[[nodiscard]] QString wireOf(LostFoundCategory category);
[[nodiscard]] QString wireOf(LeftKind kind);
// An unknown or missing word reads as `other`.
[[nodiscard]] LostFoundCategory lostFoundCategoryFromWire(const QJsonValue& value);
// An unknown or missing word reads as `link`.
[[nodiscard]] LeftKind leftKindFromWire(const QJsonValue& value);
[[nodiscard]] QString lostFoundCategoryLabel(const AppLocalizations& t, LostFoundCategory category);

struct LostFoundItem {
  QString id;
  QString loggedByName;
  pobi::Instant createdAt;
  pobi::Instant keepUntil;
  LostFoundCategory category = LostFoundCategory::other;
  QString name;
  std::optional<QString> description;
  std::optional<QString> photoPath;
  std::optional<QString> photoThumbPath;
  std::optional<QString> foundFlatId;
  std::optional<QString> foundBuildingId;
  QString foundPlaceName;
  QDate foundOn;
  LeftKind leftKind = LeftKind::link;
  std::optional<QString> leftStorageId;
  std::optional<QString> leftFlatId;
  std::optional<QString> leftBuildingId;
  std::optional<QString> leftLink;
  std::optional<QString> leftPlaceName;
  std::optional<pobi::Instant> collectedAt;
  std::optional<QString> collectedByName;

  // Throws RowFormatError when a required column is missing.
  [[nodiscard]] static LostFoundItem fromJson(const QJsonObject& row);
  [[nodiscard]] bool collected() const { return collectedAt.has_value(); }
  // The thumbnail, else the photo.
  [[nodiscard]] std::optional<QString> shownPhotoPath() const { return photoThumbPath ? photoThumbPath : photoPath; }
  // The device's copy of the collection rule, shown until the list read back agrees: collecting keeps
  // the item ten more days, undoing it leaves the keep-until.
  [[nodiscard]] LostFoundItem flipped(const QString& collectedByName, bool collected, const pobi::Instant& now) const;

  bool operator==(const LostFoundItem&) const = default;
};

struct LostFoundDraft {
  LostFoundCategory category = LostFoundCategory::other;
  QString name;
  QString description;
  std::optional<QString> foundFlatId;
  std::optional<QString> foundBuildingId;
  QDate foundOn;
  LeftKind leftKind = LeftKind::storage;
  std::optional<QString> leftStorageId;
  std::optional<QString> leftFlatId;
  std::optional<QString> leftBuildingId;
  std::optional<QString> leftLink;

  // The eleven editable columns; those of another left kind are sent as null, so a change of kind
  // clears them.
  [[nodiscard]] QJsonObject toRow() const;
};

struct LostFoundStorage {
  QString id;
  QString name;
  bool operator==(const LostFoundStorage&) const = default;
};

// The first web address in a text, up to the next white space; none without one.
[[nodiscard]] std::optional<QString> firstLinkIn(const QString& text);

// The sentence for a backend refusal of a lost-and-found write; none for anything else.
[[nodiscard]] std::optional<QString> lostFoundRefusal(const AppLocalizations& t, std::exception_ptr error);

// A flat id gives a flat, else a building id a building.
[[nodiscard]] std::optional<PlaceRef> placeOf(const std::optional<QString>& flatId,
                                              const std::optional<QString>& buildingId);

}  // namespace app
