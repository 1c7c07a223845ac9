/*
 * Keeps each member's queued punches, refused punches and real shift ids in memory and notes every
 * change to them in that member's journal as one JSON record. A queue call asks the owner callback
 * who is signed in, fetches that member's lists from PunchJournals, changes them and notes the
 * matching record. punchFold replays those records to rebuild the lists, so a change in memory and
 * its branch there must have the same effect. Lists still in the preferences are merged in by id.
 * The last active shift stands apart: it is a plain preferences value and bypasses the journal.
 */
#include "app/core/domain/timeclock/data/punch_queue.h"

#include "app/core/data/journal_store.h"
#include "app/core/data/json_row.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/time/day_key.h"

#include "platform/prefs/journal.h"

#include <QCoroFuture>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace app {

namespace {

using QueueEntry = JsonRow;

// Both entry types read their JSON through this, so a bad field in either one surfaces as
// PunchQueueFormatError, with `what` naming the sort of entry.
QueueEntry queueEntry(const QJsonObject& json, const char* what) {
  return JsonRow(json, what, raiseRowFailure<PunchQueueFormatError>);
}

[[noreturn]] void badPunchList(const QString& what) {
  throw PunchQueueFormatError(QStringLiteral("punch queue: %1").arg(what).toStdString());
}

// Reads back the names that punchKindName writes; a new kind has to be added to both. No return
// follows the last line, so this relies on fail() never coming back.
PunchKind kindOf(const QueueEntry& entry) {
  const QString name = entry.text(QStringLiteral("kind"));
  if (name == QLatin1String("clockIn")) return PunchKind::clockIn;
  if (name == QLatin1String("clockOut")) return PunchKind::clockOut;
  entry.fail(QStringLiteral("kind"), "a known kind");
}

// A missing key is an empty list, but text that is not a JSON array throws. The difference matters
// because adopt deletes the preferences after a merge: damaged text taken for an empty list would
// be deleted with its punches.
QJsonArray storedPunchList(const pobi::Prefs& prefs, const QString& key) {
  const auto stored = prefs.getString(key);
  if (!stored) return {};
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) badPunchList(key + QStringLiteral(" is not a list"));
  return doc.array();
}

// The check comes first because toObject() turns anything that is not an object into an empty
// object without a sign of it.
QJsonObject punchEntryAt(const QJsonArray& list, int i) {
  if (!list.at(i).isObject()) badPunchList(QStringLiteral("an entry is not an object"));
  return list.at(i).toObject();
}

QString compactJson(const QJsonDocument& doc) { return QString::fromUtf8(doc.toJson(QJsonDocument::Compact)); }

// Unlike storedPunchList this does not throw: text that does not parse, or is not an object, gives
// an empty map.
QJsonObject storedPunchMap(const pobi::Prefs& prefs, const QString& key) {
  const auto stored = prefs.getString(key);
  if (!stored) return {};
  return QJsonDocument::fromJson(stored->toUtf8()).object();
}

// All or nothing: one malformed entry throws for the whole list, so a caller never gets a
// shortened one.
template <typename Entry>
QList<Entry> storedPunchEntries(const pobi::Prefs& prefs, const QString& key) {
  const QJsonArray list = storedPunchList(prefs, key);
  QList<Entry> out;
  out.reserve(list.size());
  for (int i = 0; i < list.size(); ++i) out << Entry::fromJson(punchEntryAt(list, i));
  return out;
}

template <typename Entry>
QJsonArray punchArrayOf(const QList<Entry>& list) {
  QJsonArray array;
  for (const Entry& entry : list) array.append(entry.toJson());
  return array;
}

QString punchKeyOf(const QString& base, const QString& member) { return base + QLatin1Char('.') + member; }

// One member's lists as the journal gives them.
struct PunchLists : JournalLists {
  QList<PendingPunch> pending;
  QList<DroppedPunch> dropped;
  QJsonObject realIds;
};

// Takes out every entry with the id, not just the first. The live calls and the replay share it,
// so both end with the same queue.
void punchRemovePending(PunchLists& lists, const QString& id) {
  lists.pending.removeIf([&](const PendingPunch& p) { return p.id() == id; });
}

// The records, oldest first: a whole state ("pending", "dropped" and "realIds"), a punch queued
// ("add"), one that left ("gone"), one refused and so out of the queue ("dropped"), the refused ones
// cleared ("cleared") or the real id of a queued clock-in ("realId" and "to").
void punchFold(PunchLists& lists, const QList<QByteArray>& records) {
  // Each record has its own try: an unreadable one is reported and skipped, and the records after
  // it still apply.
  for (const QByteArray& bytes : records) {
    try {
      QJsonParseError error{};
      const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
      if (error.error != QJsonParseError::NoError || !doc.isObject())
        badPunchList(QStringLiteral("a record is not an object"));
      const QJsonObject record = doc.object();
      if (record.contains(QLatin1String("add"))) {
        lists.pending.append(PendingPunch::fromJson(record.value(QLatin1String("add")).toObject()));
      } else if (record.contains(QLatin1String("gone"))) {
        punchRemovePending(lists, record.value(QLatin1String("gone")).toString());
      } else if (record.contains(QLatin1String("realId"))) {
        lists.realIds.insert(record.value(QLatin1String("realId")).toString(), record.value(QLatin1String("to")));
      } else if (record.contains(QLatin1String("cleared"))) {
        lists.dropped.clear();
      } else if (record.contains(QLatin1String("pending"))) {
        // This test has to stand before the one for a single refusal, because a whole state
        // carries a "dropped" key too. The other way round, its array would be read as one
        // DroppedPunch, which throws, and the whole state would be skipped. The lists are cleared
        // since a whole state replaces what came before it.
        lists.pending.clear();
        lists.dropped.clear();
        for (const QJsonValue& p : record.value(QLatin1String("pending")).toArray())
          lists.pending.append(PendingPunch::fromJson(p.toObject()));
        for (const QJsonValue& d : record.value(QLatin1String("dropped")).toArray())
          lists.dropped.append(DroppedPunch::fromJson(d.toObject()));
        lists.realIds = record.value(QLatin1String("realIds")).toObject();
      } else if (record.contains(QLatin1String("dropped"))) {
        // Parsed before anything changes: if this throws, the punch is still pending instead of
        // missing from both lists.
        const DroppedPunch dropped = DroppedPunch::fromJson(record.value(QLatin1String("dropped")).toObject());
        punchRemovePending(lists, dropped.id);
        lists.dropped.append(dropped);
      } else {
        badPunchList(QStringLiteral("a record of no known kind"));
      }
    } catch (...) {
      CrashReporting::report(QStringLiteral("punch queue record unreadable"), std::current_exception());
    }
  }
}

// The journals of one preferences store, one per member.
class PunchJournals : public JournalStore<PunchJournals, PunchLists> {
 public:
  static inline const QString kName = QStringLiteral("punchQueueJournals");
  static inline const QString kFolder = QStringLiteral("punch_queue_journal");

  explicit PunchJournals(pobi::Prefs& prefs) : JournalStore(prefs) {}

  static void fold(PunchLists& lists, const QList<QByteArray>& records) { punchFold(lists, records); }

  // Counts the entries held now, over all three lists: 3 pending, 1 refused and 2 real ids give 8
  // - 2 = 6.
  static qsizetype live(const PunchLists& lists) {
    return lists.pending.size() + lists.dropped.size() + lists.realIds.size();
  }

  // The lists as one record, made on the writer thread from copies taken now.
  static std::function<QByteArray()> snapshotOf(const PunchLists& lists) {
    // Captures copies, not a reference, because the lists may change while the writer thread
    // builds the record. Qt containers share their data until one side changes, so taking the
    // copies is cheap.
    return [pending = lists.pending, dropped = lists.dropped, realIds = lists.realIds] {
      // "pending" must be written even when the list is empty: it is the key by which punchFold
      // recognises a whole state.
      return journalRecordOf(QJsonObject{{QStringLiteral("pending"), punchArrayOf(pending)},
                                         {QStringLiteral("dropped"), punchArrayOf(dropped)},
                                         {QStringLiteral("realIds"), realIds}});
    };
  }

  // What an older version kept in the preferences merged in: moved into the journal once, and out
  // of the preferences only after it is on the disk there. Throws PunchQueueFormatError while an
  // older list of the member cannot be read; it stays in the preferences, and nothing of the member
  // is held until it can be read.
  void adopt(const QString& member, PunchLists& l) {
    // False means that the preferences hold none of the three lists, which leaves nothing to move.
    if (mergeLegacy(member, l)) {
      const bool empty = l.pending.isEmpty() && l.dropped.isEmpty() && l.realIds.isEmpty();
      if (!empty) restart(l);
      // The order guards the punches: merged lists go to the journal, the wait confirms them on
      // the disk, and only then do the preferences lose their copy. When the wait answers false
      // the keys stay, and a later merge skips the ids already known. Empty lists have nothing to
      // wait for.
      if (empty || l.journal->waitOnDisk()) {
        for (const QString& base : {PunchQueue::kPendingKey, PunchQueue::kDroppedKey, PunchQueue::kRealIdsKey})
          prefs_->remove(punchKeyOf(base, member));
        try {
          prefs_->flush();
        } catch (const pobi::PrefsWriteError&) {
          // Left in the preferences: merged again by id at the next start.
        }
      }
    }
  }

  // Puts the lists back to what is stored. They are emptied first because replayed punches are
  // appended and would otherwise stand twice. The older lists are merged again since a move that
  // failed leaves them in the preferences. Where adopt lets an unreadable older list throw, this
  // reports it and keeps what the journal gave.
  void reread(const QString& member, PunchLists& lists) {
    lists.pending.clear();
    lists.dropped.clear();
    lists.realIds = {};
    readJournal(lists);
    try {
      mergeLegacy(member, lists);
    } catch (...) {
      CrashReporting::report(QStringLiteral("punch queue older list unreadable"), std::current_exception());
    }
  }

 private:
  // Adds what the older lists hold and the journal does not; answers whether there were older lists.
  bool mergeLegacy(const QString& member, PunchLists& l) {
    const QString pendingKey = punchKeyOf(PunchQueue::kPendingKey, member);
    const QString droppedKey = punchKeyOf(PunchQueue::kDroppedKey, member);
    const QString realIdsKey = punchKeyOf(PunchQueue::kRealIdsKey, member);
    if (!prefs_->contains(pendingKey) && !prefs_->contains(droppedKey) && !prefs_->contains(realIdsKey)) return false;
    // Both lists are parsed before `l` is touched, so a throw here leaves it as it was.
    const QList<PendingPunch> pending = storedPunchEntries<PendingPunch>(*prefs_, pendingKey);
    const QList<DroppedPunch> dropped = storedPunchEntries<DroppedPunch>(*prefs_, droppedKey);
    QSet<QString> known;
    for (const PendingPunch& p : l.pending) known.insert(p.id());
    QList<PendingPunch> older;
    for (const PendingPunch& p : pending)
      if (!known.contains(p.id())) older.append(p);
    // Older entries go in front to keep the queue oldest first: a journal with C and preferences
    // with A, B, C give A, B, C.
    l.pending = older + l.pending;
    known.clear();
    for (const DroppedPunch& d : l.dropped) known.insert(d.id);
    QList<DroppedPunch> olderDropped;
    for (const DroppedPunch& d : dropped)
      if (!known.contains(d.id)) olderDropped.append(d);
    l.dropped = olderDropped + l.dropped;
    const QJsonObject realIds = storedPunchMap(*prefs_, realIdsKey);
    // For an id known to both, the journal's real id wins over the one in the preferences.
    for (auto it = realIds.begin(); it != realIds.end(); ++it)
      if (!l.realIds.contains(it.key())) l.realIds.insert(it.key(), it.value());
    return true;
  }
};

// Wraps a value already at hand, so that onDisk can return a task without being a coroutine
// itself.
QCoro::Task<bool> punchAnswered(bool value) { co_return value; }

// Takes the future by value: the coroutine's frame then keeps it alive after onDisk has returned.
QCoro::Task<bool> punchLandedOf(QFuture<bool> future) { co_return co_await future; }

}  // namespace

// These names are stored in the JSON and form the end of each created punch id. Changing one would
// make entries already stored unreadable to kindOf.
QString punchKindName(PunchKind kind) {
  return kind == PunchKind::clockIn ? QStringLiteral("clockIn") : QStringLiteral("clockOut");
}

// Depends on the instant alone, so the same clock-in gives the same id each time: 1700000000000000
// microseconds give "pending-1700000000000000".
QString provisionalShiftId(const pobi::Instant& clockInAt) {
  return QLatin1String(kProvisionalPrefix) + QString::number(clockInAt.epochMicros());
}

// A clock-in at 1700000000000000 microseconds gets the id "1700000000000000-clockIn"; two punches
// of one kind at the same microsecond share an id, and the queue treats them as one on removal.
// The last five parameters have the same type, so the compiler will not notice two of them
// swapped.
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

// The id is taken as stored, not built again from the instant and the kind, so it still matches
// the "gone" and "dropped" records that name it. Id, kind and instant are required; the other
// fields may be absent.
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

// Used for single "add" records and for whole states alike. The keys must match those in fromJson,
// or queued punches are lost at the next replay.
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

// The values fill the struct in the order its fields are declared, so reordering the fields means
// reordering this line too. Only the code may be absent.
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

// Builds the same "base.member" form as punchKeyOf. An empty id counts as nobody signed in;
// otherwise such calls would all share the key "base.".
std::optional<QString> PunchQueue::keyFor(const QString& base) const {
  const std::optional<QString> owner = owner_ ? owner_() : std::nullopt;
  if (!owner || owner->isEmpty()) return std::nullopt;
  return base + QLatin1Char('.') + *owner;
}

namespace {

// The lists of the member signed in now; none without one.
PunchLists* punchListsOf(pobi::Prefs& prefs, const PunchQueue::Owner& owner) {
  // An empty std::function would throw when called, hence the test first. The member is asked for
  // on every call, so a change of sign-in takes effect at once and no caller may keep the pointer
  // for a later call.
  const std::optional<QString> member = owner ? owner() : std::nullopt;
  if (!member || member->isEmpty()) return nullptr;
  return &PunchJournals::of(prefs).lists(*member);
}

}  // namespace

// Returns its own copy, so a caller can walk through it while removing punches from the queue.
QList<PendingPunch> PunchQueue::all() const {
  const PunchLists* lists = punchListsOf(*prefs_, owner_);
  return lists ? lists->pending : QList<PendingPunch>{};
}

// Without a member the punch is not kept, and the caller is not told. Ids are not compared: adding
// a punch twice queues it twice, and one remove takes out both.
void PunchQueue::add(const PendingPunch& punch) const {
  PunchLists* lists = punchListsOf(*prefs_, owner_);
  if (!lists) return;
  lists->pending.append(punch);
  PunchJournals::note(*lists, QJsonObject{{QStringLiteral("add"), punch.toJson()}});
}

void PunchQueue::remove(const PendingPunch& punch) const {
  PunchLists* lists = punchListsOf(*prefs_, owner_);
  if (!lists) return;
  const qsizetype before = lists->pending.size();
  punchRemovePending(*lists, punch.id());
  // Nothing had the id, so no record is written for a change that did not happen.
  if (lists->pending.size() == before) return;
  // A removal lost to a kill only sends the punch again, which the backend recognises as landed.
  PunchJournals::note(*lists, QJsonObject{{QStringLiteral("gone"), punch.id()}});
  PunchJournals::shed(*lists);
}

// The member is looked up at the call, not at completion: the answer concerns the lists of whoever
// was signed in then, even if someone else signs in during the wait.
QCoro::Task<bool> PunchQueue::onDisk() const {
  PunchLists* lists = punchListsOf(*prefs_, owner_);
  if (!lists) return punchAnswered(true);
  return punchLandedOf(lists->journal->onDisk());
}

bool PunchQueue::waitOnDisk() const {
  PunchLists* lists = punchListsOf(*prefs_, owner_);
  return !lists || lists->journal->waitOnDisk();
}

QString PunchQueue::folderOf(const pobi::Prefs& prefs) { return PunchJournals::folderOf(prefs); }

QList<DroppedPunch> PunchQueue::dropped() const {
  const PunchLists* lists = punchListsOf(*prefs_, owner_);
  return lists ? lists->dropped : QList<DroppedPunch>{};
}

// The refusal is kept even when no queued punch has its id.
void PunchQueue::addDropped(const DroppedPunch& punch) const {
  PunchLists* lists = punchListsOf(*prefs_, owner_);
  if (!lists) return;
  // One record: a kill cannot leave the punch both refused and still waiting, to be refused again.
  punchRemovePending(*lists, punch.id);
  lists->dropped.append(punch);
  PunchJournals::note(*lists, QJsonObject{{QStringLiteral("dropped"), punch.toJson()}});
}

void PunchQueue::clearDropped() const {
  PunchLists* lists = punchListsOf(*prefs_, owner_);
  if (!lists || lists->dropped.isEmpty()) return;
  lists->dropped.clear();
  // The value `true` is only a filler: punchFold looks for the key alone.
  PunchJournals::note(*lists, QJsonObject{{QStringLiteral("cleared"), true}});
  PunchJournals::shed(*lists);
}

void PunchQueue::rememberRealId(const QString& provisionalId, const QString& realId) const {
  PunchLists* lists = punchListsOf(*prefs_, owner_);
  // The same pair again writes nothing, while a different real id replaces the earlier one and is
  // noted.
  if (!lists || lists->realIds.value(provisionalId) == QJsonValue(realId)) return;
  lists->realIds.insert(provisionalId, realId);
  PunchJournals::note(*lists, QJsonObject{{QStringLiteral("realId"), provisionalId}, {QStringLiteral("to"), realId}});
}

std::optional<QString> PunchQueue::realIdFor(const QString& provisionalId) const {
  const PunchLists* lists = punchListsOf(*prefs_, owner_);
  if (!lists) return std::nullopt;
  const QJsonValue v = lists->realIds.value(provisionalId);
  // An unknown id gives an undefined value, which is no string either, so this one test covers
  // both cases.
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

void PunchQueue::rememberActive(const QString& orgId, const std::optional<QJsonObject>& row) const {
  const auto key = keyFor(kLastActiveKey);
  if (!key) return;
  // The organisation is part of the value, not of the key: a member has one remembered shift, and
  // writing for another organisation replaces it. The null row records that no shift was running,
  // which differs from having no record.
  const QJsonObject value{{QStringLiteral("org"), orgId},
                          {QStringLiteral("row"), row ? QJsonValue(*row) : QJsonValue(QJsonValue::Null)}};
  const QString encoded = compactJson(QJsonDocument(value));
  // Comparing texts is enough because Qt writes the keys of an object in sorted order, so equal
  // content gives equal text.
  if (prefs_->getString(*key) == encoded) return;
  prefs_->setString(*key, encoded);
}

// Three answers: (false, none) when nothing is known for the organisation, (true, none) when it is
// known that no shift was running, and (true, row) for a running shift. Unreadable text counts as
// nothing known.
std::pair<bool, std::optional<QJsonObject>> PunchQueue::lastActive(const QString& orgId) const {
  const auto key = keyFor(kLastActiveKey);
  if (!key) return {false, std::nullopt};
  const auto stored = prefs_->getString(*key);
  if (!stored) return {false, std::nullopt};
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return {false, std::nullopt};
  const QJsonObject value = doc.object();
  // A missing "org" reads as an empty string and would match an empty orgId, so an empty one is
  // turned away.
  if (value.value(QLatin1String("org")).toString() != orgId || orgId.isEmpty()) return {false, std::nullopt};
  const QJsonValue row = value.value(QLatin1String("row"));
  return {true, row.isObject() ? std::optional<QJsonObject>(row.toObject()) : std::nullopt};
}

// For owner "u1", "pobi_pending_punches" becomes "pobi_pending_punches.u1", the form mergeLegacy
// looks for. It therefore belongs before the first read of that member's lists. The last active
// shift is not moved.
void PunchQueue::adoptLegacy(pobi::Prefs& prefs, const std::optional<QString>& ownerId) {
  for (const QString& legacy : {kPendingKey, kRealIdsKey, kDroppedKey}) {
    const auto value = prefs.getString(legacy);
    if (!value || !ownerId || ownerId->isEmpty()) continue;
    const QString own = legacy + QLatin1Char('.') + *ownerId;
    if (prefs.contains(own)) continue;
    // Written under the new key before the old one goes, so the value is held under at least one
    // of them throughout.
    prefs.setString(own, *value);
    prefs.remove(legacy);
  }
}

}  // namespace app
