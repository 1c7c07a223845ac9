/*
 * Keeps clock punches, dropped punches, the map from provisional to real shift ids and the last
 * active shift as JSON text in the preferences, under keys that end in the current owner's id.
 * Nothing is cached: each call works out its key and reads the stored text again, and each change
 * writes the whole value back. Without an owner, reads come back empty and writes do nothing. The
 * two punch lists are strict and throw on damaged data, while the id map and the last active shift
 * treat it as absent.
 */
#include "app/features/timeclock/data/punch_queue.h"

#include "app/core/data/json_row.h"
#include "app/features/timeclock/data/shift.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace app {

namespace {

using QueueEntry = JsonRow;

// Gives broken fields the same error type that badPunchList() throws, so a reader of the queue has
// one type to catch for a bad list and a bad entry.
QueueEntry queueEntry(const QJsonObject& json, const char* what) {
  return JsonRow(json, what, raiseRowFailure<PunchQueueFormatError>);
}

[[noreturn]] void badPunchList(const QString& what) {
  throw PunchQueueFormatError(QStringLiteral("punch queue: %1").arg(what).toStdString());
}

// The names must stay equal to those of punchKindName(), which wrote them; any other name fails
// the entry instead of falling back to a kind.
PunchKind kindOf(const QueueEntry& entry) {
  const QString name = entry.text(QStringLiteral("kind"));
  if (name == QLatin1String("clockIn")) return PunchKind::clockIn;
  if (name == QLatin1String("clockOut")) return PunchKind::clockOut;
  entry.fail(QStringLiteral("kind"), "a known kind");
}

// A key never written is an empty list, but damaged text throws. Returning an empty list for it
// would let the next append() overwrite the punches still in that text.
QJsonArray storedPunchList(const pobi::Prefs& prefs, const QString& key) {
  const auto stored = prefs.getString(key);
  if (!stored) return {};
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) badPunchList(key + QStringLiteral(" is not a list"));
  return doc.array();
}

QJsonObject punchEntryAt(const QJsonArray& list, int i) {
  if (!list.at(i).isObject()) badPunchList(QStringLiteral("an entry is not an object"));
  return list.at(i).toObject();
}

QString compactJson(const QJsonDocument& doc) { return QString::fromUtf8(doc.toJson(QJsonDocument::Compact)); }

// A punch is on disk before the call returns, not only at the end of the event-loop turn: the app may
// be killed right after a punch made without a network. A failed write stays pending in the store.
void writeNow(pobi::Prefs& prefs) {
  try {
    prefs.flush();
  } catch (const pobi::PrefsWriteError&) {
  }
}

// Unlike the punch list this never throws: text that does not parse, or is not an object, reads as
// an empty map.
QJsonObject storedPunchMap(const pobi::Prefs& prefs, const QString& key) {
  const auto stored = prefs.getString(key);
  if (!stored) return {};
  return QJsonDocument::fromJson(stored->toUtf8()).object();
}

}  // namespace

QString punchKindName(PunchKind kind) {
  return kind == PunchKind::clockIn ? QStringLiteral("clockIn") : QStringLiteral("clockOut");
}

// Depends on the clock-in instant alone, so the same instant gives the same id each time without
// anything being stored.
QString provisionalShiftId(const pobi::Instant& clockInAt) {
  return QLatin1String(kProvisionalPrefix) + QString::number(clockInAt.epochMicros());
}

// The id joins the instant and the kind: a clock-in at 5000000 microseconds becomes
// "5000000-clockIn". A clock-out at that same instant therefore still has an id of its own.
PendingPunch PendingPunch::create(std::optional<QString> address, pobi::Instant at, PunchKind kind,
                                  std::optional<double> latitude, std::optional<double> longitude,
                                  std::optional<QString> orgId, std::optional<QString> autoReason,
                                  std::optional<QString> note, std::optional<QString> shiftId,
                                  std::optional<QString> tz) {
  PendingPunch p;
  p.id_ = QString::number(at.epochMicros()) + QLatin1Char('-') + punchKindName(kind);
  p.kind_ = kind;
  p.shiftId_ = std::move(shiftId);
  p.lat_ = latitude;
  p.lng_ = longitude;
  p.address_ = std::move(address);
  p.at_ = at;
  p.note_ = std::move(note);
  p.tz_ = std::move(tz);
  p.autoReason_ = std::move(autoReason);
  p.orgId_ = std::move(orgId);
  return p;
}

// The id is taken as stored, not built again, because remove() compares it with the stored text.
// Only id, kind and time are required; the rest may be missing.
PendingPunch PendingPunch::fromJson(const QJsonObject& json) {
  const QueueEntry e = queueEntry(json, "queued punch");
  PendingPunch p;
  p.id_ = e.text(QStringLiteral("id"));
  p.kind_ = kindOf(e);
  p.shiftId_ = e.optText(QStringLiteral("shiftId"));
  p.lat_ = e.optReal(QStringLiteral("lat"));
  p.lng_ = e.optReal(QStringLiteral("lng"));
  p.address_ = e.optText(QStringLiteral("address"));
  p.at_ = e.instant(QStringLiteral("at"));
  p.note_ = e.optText(QStringLiteral("note"));
  p.tz_ = e.optText(QStringLiteral("tz"));
  p.autoReason_ = e.optText(QStringLiteral("autoReason"));
  p.orgId_ = e.optText(QStringLiteral("orgId"));
  return p;
}

// Keys must match those fromJson() reads, or punches already on the device no longer load. Absent
// values are written as null, not left out.
QJsonObject PendingPunch::toJson() const {
  return QJsonObject{{QStringLiteral("id"), id_},
                     {QStringLiteral("kind"), punchKindName(kind_)},
                     {QStringLiteral("shiftId"), jsonOrNull(shiftId_)},
                     {QStringLiteral("lat"), jsonOrNull(lat_)},
                     {QStringLiteral("lng"), jsonOrNull(lng_)},
                     {QStringLiteral("address"), jsonOrNull(address_)},
                     {QStringLiteral("at"), isoUtc(at_)},
                     {QStringLiteral("note"), jsonOrNull(note_)},
                     {QStringLiteral("tz"), jsonOrNull(tz_)},
                     {QStringLiteral("autoReason"), jsonOrNull(autoReason_)},
                     {QStringLiteral("orgId"), jsonOrNull(orgId_)}};
}

// The values follow the order of the struct's fields, so reordering those changes what lands
// where. The reason is required and the code is optional.
DroppedPunch DroppedPunch::fromJson(const QJsonObject& json) {
  const QueueEntry e = queueEntry(json, "dropped punch");
  return DroppedPunch{e.text(QStringLiteral("id")), kindOf(e), e.instant(QStringLiteral("at")),
                      e.text(QStringLiteral("reason")), e.optText(QStringLiteral("code"))};
}

QJsonObject DroppedPunch::toJson() const {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("kind"), punchKindName(kind)},
                     {QStringLiteral("at"), isoUtc(at)},
                     {QStringLiteral("reason"), reason},
                     {QStringLiteral("code"), jsonOrNull(code)}};
}

// The owner is asked for on every call, so a change of account moves to other keys at once. Base
// "a" with owner "7" gives "a.7"; an empty owner id counts as none.
std::optional<QString> PunchQueue::keyFor(const QString& base) const {
  const std::optional<QString> owner = owner_ ? owner_() : std::nullopt;
  if (!owner || owner->isEmpty()) return std::nullopt;
  return base + QLatin1Char('.') + *owner;
}

// One bad entry throws and fails the whole read, so a caller never gets a list that silently lacks
// a punch.
template <typename Entry>
QList<Entry> PunchQueue::readList(const QString& base) const {
  const auto key = keyFor(base);
  if (!key) return {};
  const QJsonArray list = storedPunchList(*prefs_, *key);
  QList<Entry> out;
  out.reserve(list.size());
  for (int i = 0; i < list.size(); ++i) out << Entry::fromJson(punchEntryAt(list, i));
  return out;
}

// New entries go to the end, so all() and dropped() return them in the order they were added.
void PunchQueue::append(const QString& base, const QJsonObject& entry) const {
  const auto key = keyFor(base);
  if (!key) return;
  QJsonArray list = storedPunchList(*prefs_, *key);
  list.append(entry);
  prefs_->setString(*key, compactJson(QJsonDocument(list)));
  writeNow(*prefs_);
}

QList<PendingPunch> PunchQueue::all() const { return readList<PendingPunch>(kPendingKey); }

void PunchQueue::add(const PendingPunch& punch) const { append(kPendingKey, punch.toJson()); }

// Filters the raw JSON without decoding it into punches, so the remaining entries are written back
// with their fields and order unchanged. Every entry with the same id goes; an unknown id leaves
// the list as it was.
void PunchQueue::remove(const PendingPunch& punch) const {
  const auto key = keyFor(kPendingKey);
  if (!key) return;
  const QJsonArray list = storedPunchList(*prefs_, *key);
  QJsonArray kept;
  for (int i = 0; i < list.size(); ++i) {
    const QJsonObject entry = punchEntryAt(list, i);
    if (entry.value(QLatin1String("id")).toString() != punch.id()) kept.append(entry);
  }
  prefs_->setString(*key, compactJson(QJsonDocument(kept)));
  writeNow(*prefs_);
}

QList<DroppedPunch> PunchQueue::dropped() const { return readList<DroppedPunch>(kDroppedKey); }

void PunchQueue::addDropped(const DroppedPunch& punch) const { append(kDroppedKey, punch.toJson()); }

void PunchQueue::clearDropped() const {
  if (const auto key = keyFor(kDroppedKey)) prefs_->remove(*key);
}

// A second call for the same provisional id replaces the earlier real id.
void PunchQueue::rememberRealId(const QString& provisionalId, const QString& realId) const {
  const auto key = keyFor(kRealIdsKey);
  if (!key) return;
  QJsonObject map = storedPunchMap(*prefs_, *key);
  map.insert(provisionalId, realId);
  prefs_->setString(*key, compactJson(QJsonDocument(map)));
}

std::optional<QString> PunchQueue::realIdFor(const QString& provisionalId) const {
  const auto key = keyFor(kRealIdsKey);
  if (!key) return std::nullopt;
  const QJsonValue v = storedPunchMap(*prefs_, *key).value(provisionalId);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// A missing row is stored as null on purpose of the format: it records that the organisation has
// no active shift, which differs from having recorded nothing.
void PunchQueue::rememberActive(const QString& orgId, const std::optional<QJsonObject>& row) const {
  const auto key = keyFor(kLastActiveKey);
  if (!key) return;
  const QJsonObject value{{QStringLiteral("org"), orgId},
                          {QStringLiteral("row"), row ? QJsonValue(*row) : QJsonValue(QJsonValue::Null)}};
  const QString encoded = compactJson(QJsonDocument(value));
  // Comparing text is enough to spot an unchanged value, because a QJsonObject writes its keys in
  // sorted order.
  if (prefs_->getString(*key) == encoded) return;
  prefs_->setString(*key, encoded);
}

// The flag says whether an answer is known. True without a row means no shift was active; false
// means nothing usable is stored for this organisation.
std::pair<bool, std::optional<QJsonObject>> PunchQueue::lastActive(const QString& orgId) const {
  const auto key = keyFor(kLastActiveKey);
  if (!key) return {false, std::nullopt};
  const auto stored = prefs_->getString(*key);
  if (!stored) return {false, std::nullopt};
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return {false, std::nullopt};
  const QJsonObject value = doc.object();
  // A missing "org" reads as an empty string, so without the second test an empty orgId would
  // match it.
  if (value.value(QLatin1String("org")).toString() != orgId || orgId.isEmpty()) return {false, std::nullopt};
  const QJsonValue row = value.value(QLatin1String("row"));
  return {true, row.isObject() ? std::optional<QJsonObject>(row.toObject()) : std::nullopt};
}

// Moves values stored under the bare keys to the owner's own keys, spelled as in keyFor(). Without
// an owner they stay where they are.
void PunchQueue::adoptLegacy(pobi::Prefs& prefs, const std::optional<QString>& ownerId) {
  for (const QString& legacy : {kPendingKey, kRealIdsKey, kDroppedKey}) {
    const auto value = prefs.getString(legacy);
    if (!value || !ownerId || ownerId->isEmpty()) continue;
    const QString own = legacy + QLatin1Char('.') + *ownerId;
    // Data the owner already has wins: it is not overwritten, and the bare key is kept.
    if (prefs.contains(own)) continue;
    prefs.setString(own, *value);
    prefs.remove(legacy);
  }
}

}  // namespace app
