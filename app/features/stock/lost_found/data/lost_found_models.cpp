/*
 * Translates lost and found items between the backend's rows and the app's types, in both
 * directions. fromJson() reads a stored row and toRow() writes a draft, both going through the
 * same wire names for category and left kind, so a value written by one reads back the same in the
 * other. The remaining functions serve the screens: labels, the collected switch, the first link
 * in a text, the place of an item and the message for a refused write.
 */
#include "app/features/stock/lost_found/data/lost_found_models.h"

#include "app/core/time/day_key.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

#include <QRegularExpression>

namespace app {

namespace {

// Ten days: 10 times 86,400 seconds.
constexpr qint64 kKeptAfterCollectedSecs = 864'000;

QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

}  // namespace

const QList<LostFoundCategory>& lostFoundCategories() {
  using C = LostFoundCategory;
  // The reading of wire names searches this list, so a category missing from it would read back as
  // other even if wireOf() knows it.
  static const QList<C> all{C::electronics, C::clothes, C::jewellery, C::documents, C::keys,
                            C::bags,        C::toiletries, C::toys,   C::other};
  return all;
}

QString wireOf(LostFoundCategory category) {
  // There is no default case, so the compiler can point out a category that was added but not
  // handled. Other leaves the switch and shares the final return, which also gives every path a
  // value.
  switch (category) {
    case LostFoundCategory::electronics: return QStringLiteral("electronics");
    case LostFoundCategory::clothes: return QStringLiteral("clothes");
    case LostFoundCategory::jewellery: return QStringLiteral("jewellery");
    case LostFoundCategory::documents: return QStringLiteral("documents");
    case LostFoundCategory::keys: return QStringLiteral("keys");
    case LostFoundCategory::bags: return QStringLiteral("bags");
    case LostFoundCategory::toiletries: return QStringLiteral("toiletries");
    case LostFoundCategory::toys: return QStringLiteral("toys");
    case LostFoundCategory::other: break;
  }
  return QStringLiteral("other");
}

// These words go into left_kind and are matched again by leftKindFromWire(); changing one makes
// rows already stored with it read as link.
QString wireOf(LeftKind kind) {
  switch (kind) {
    case LeftKind::storage: return QStringLiteral("storage");
    case LeftKind::place: return QStringLiteral("place");
    case LeftKind::link: break;
  }
  return QStringLiteral("link");
}

// Finds the category by comparing with each wire name, so there is no second table to keep in
// step. The match is exact: "bags" gives bags, while "Bags", an unknown word, a number or null
// gives other.
LostFoundCategory lostFoundCategoryFromWire(const QJsonValue& value) {
  for (LostFoundCategory c : lostFoundCategories())
    if (value.isString() && value.toString() == wireOf(c)) return c;
  return LostFoundCategory::other;
}

// Works like the category lookup, with link for whatever is not recognised.
LeftKind leftKindFromWire(const QJsonValue& value) {
  for (LeftKind k : {LeftKind::storage, LeftKind::place, LeftKind::link})
    if (value.isString() && value.toString() == wireOf(k)) return k;
  return LeftKind::link;
}

QString lostFoundCategoryLabel(const AppLocalizations& t, LostFoundCategory category) {
  switch (category) {
    case LostFoundCategory::electronics: return t.lostFoundCatElectronics();
    case LostFoundCategory::clothes: return t.lostFoundCatClothes();
    case LostFoundCategory::jewellery: return t.lostFoundCatJewellery();
    case LostFoundCategory::documents: return t.lostFoundCatDocuments();
    case LostFoundCategory::keys: return t.lostFoundCatKeys();
    case LostFoundCategory::bags: return t.lostFoundCatBags();
    case LostFoundCategory::toiletries: return t.lostFoundCatToiletries();
    case LostFoundCategory::toys: return t.lostFoundCatToys();
    case LostFoundCategory::other: break;
  }
  return t.lostFoundCatOther();
}

// Optional texts stay empty optionals, except the logger's name and the found place's name, which
// become empty strings. An unknown category or left kind does not fail the row but takes its
// fallback.
LostFoundItem LostFoundItem::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "lost_found_items row");
  LostFoundItem i;
  i.id = r.text(QStringLiteral("id"));
  i.loggedByName = r.optText(QStringLiteral("logged_by_name")).value_or(QString());
  i.createdAt = r.instant(QStringLiteral("created_at"));
  i.keepUntil = r.instant(QStringLiteral("keep_until"));
  i.category = lostFoundCategoryFromWire(r.value(QStringLiteral("category")));
  i.name = r.text(QStringLiteral("name"));
  i.description = r.optText(QStringLiteral("description"));
  i.photoPath = r.optText(QStringLiteral("photo_path"));
  i.photoThumbPath = r.optText(QStringLiteral("photo_thumb_path"));
  i.foundFlatId = r.optText(QStringLiteral("found_flat_id"));
  i.foundBuildingId = r.optText(QStringLiteral("found_building_option_id"));
  i.foundPlaceName = r.optText(QStringLiteral("found_place_name")).value_or(QString());
  i.foundOn = r.workDate(QStringLiteral("found_on"));
  i.leftKind = leftKindFromWire(r.value(QStringLiteral("left_kind")));
  i.leftStorageId = r.optText(QStringLiteral("left_location_id"));
  i.leftFlatId = r.optText(QStringLiteral("left_flat_id"));
  i.leftBuildingId = r.optText(QStringLiteral("left_building_option_id"));
  i.leftLink = r.optText(QStringLiteral("left_link"));
  i.leftPlaceName = r.optText(QStringLiteral("left_place_name"));
  // Only a text is a time here; anything else reads as not collected.
  const QJsonValue collected = r.value(QStringLiteral("collected_at"));
  if (collected.isString()) {
    i.collectedAt = pobi::Instant::parse(collected.toString());
    // A text that is not a time is reported as a broken row, so it cannot pass for an item that
    // was not collected.
    if (!i.collectedAt) r.fail(QStringLiteral("collected_at"), "a time");
  }
  i.collectedByName = r.optText(QStringLiteral("collected_by_name"));
  return i;
}

// Works on a copy and leaves this item as it is, so the caller still has the earlier state.
// Collecting also restarts the keeping time from now: collected on 1 May, the item is kept until
// 11 May at the same hour.
LostFoundItem LostFoundItem::flipped(const QString& byName, bool collected, const pobi::Instant& now) const {
  LostFoundItem copy = *this;
  if (collected) {
    copy.collectedAt = now;
    copy.collectedByName = byName;
    copy.keepUntil = now.addSecs(kKeptAfterCollectedSecs);
  } else {
    copy.collectedAt.reset();
    copy.collectedByName.reset();
  }
  return copy;
}

// Only the left fields that belong to leftKind carry values; the others are written as null, since
// a default QJsonValue is null. With kind storage, a flat or link still in the draft from an
// earlier choice is therefore not sent. Name and description are trimmed, and a description of
// spaces alone becomes null.
QJsonObject LostFoundDraft::toRow() const {
  const QString desc = description.trimmed();
  return {{QStringLiteral("category"), wireOf(category)},
          {QStringLiteral("name"), name.trimmed()},
          {QStringLiteral("description"), desc.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(desc)},
          {QStringLiteral("found_flat_id"), orNull(foundFlatId)},
          {QStringLiteral("found_building_option_id"), orNull(foundBuildingId)},
          {QStringLiteral("found_on"), dayKey(foundOn)},
          {QStringLiteral("left_kind"), wireOf(leftKind)},
          {QStringLiteral("left_location_id"), leftKind == LeftKind::storage ? orNull(leftStorageId) : QJsonValue()},
          {QStringLiteral("left_flat_id"), leftKind == LeftKind::place ? orNull(leftFlatId) : QJsonValue()},
          {QStringLiteral("left_building_option_id"), leftKind == LeftKind::place ? orNull(leftBuildingId) : QJsonValue()},
          {QStringLiteral("left_link"), leftKind == LeftKind::link ? orNull(leftLink) : QJsonValue()}};
}

std::optional<QString> firstLinkIn(const QString& text) {
  // Compiled once and kept for later calls. The match takes either scheme in upper or lower case
  // and runs to the next white space, so a comma or bracket right after the link is part of it.
  static const QRegularExpression link(QStringLiteral("https?://\\S+"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = link.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(0);
}

// Gives the message for a refusal the backend explained with one of its LF codes. No error,
// another code or another kind of exception gives none, so the caller has to handle those itself.
std::optional<QString> lostFoundRefusal(const AppLocalizations& t, std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    // Rethrowing is the way to learn the type behind an exception_ptr; the catch-all below keeps
    // other exceptions from leaving this function.
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    const QString code = e.code.value_or(QString());
    if (code == QLatin1String("LF001") || code == QLatin1String("LF002") || code == QLatin1String("LF003"))
      return t.lostFoundRequired();
    if (code == QLatin1String("LF004") || code == QLatin1String("LF005")) return t.lostFoundOnlyOffice();
    if (code == QLatin1String("LF006")) return t.lostFoundGone();
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<PlaceRef> placeOf(const std::optional<QString>& flatId, const std::optional<QString>& buildingId) {
  // The flat wins when both ids are given, as it is checked first; with neither there is no place.
  if (flatId) return PlaceRef(FlatPlace{*flatId});
  if (buildingId) return PlaceRef(BuildingPlace{*buildingId});
  return std::nullopt;
}

}  // namespace app
