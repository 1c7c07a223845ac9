/*
 * Keeps housekeeping writes that wait on the device, and the ones that were refused, as JSON lists
 * in the preferences, one pair of keys per user and organisation. Each change reads a whole list,
 * edits it and writes it back, with the last decoded list held in memory so that repeated reads
 * stay cheap. A process-wide era number guards the writes: it goes up when everything is
 * forgotten, and a change carrying an older era is dropped. The owner switch decides whose lists
 * survive when the signed-in member changes, and the sweep retires entries that are too old before
 * photo files are tidied. The era, the switch and the decoded lists are plain globals without a
 * lock, so callers must stay on one thread.
 */
#include "app/features/housekeeping/data/hk_outbox_store.h"

#include "app/core/auth/sign_out.h"
#include "app/core/data/json_row.h"
#include "app/core/media/outbox_files.h"
#include "app/core/support/crash_reporting.h"
#include "app/features/timeclock/data/shift.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Raised only by forgetAll. Work that suspends takes the value first and passes it back with its
// change, so a result that arrives after the wipe cannot bring old entries back.
quint64 gHkEra = 0;

// The member last reported to personIs. An empty member stands both for nobody told yet and for
// signed out.
struct HkOwnerSwitch {
  bool told = false;
  std::optional<QString> member;
};
HkOwnerSwitch gHkSwitch;

// Both tables are indexed by the enum's integer value, so their order must follow the enums. The
// names are also the stored form: renaming one makes entries already on the device unreadable.
const char* const kHkKindNames[] = {"item", "progress", "photo"};
const char* const kHkWhyNames[] = {"finished", "gone", "tooOld", "fileLost", "said", "noShift", "oneAtATime", "checklist"};

// Turns a position in the table into the enum value, so "photo" at index 2 becomes E(2). The match
// is case-sensitive, and an unknown name gives nullopt.
template <typename E, std::size_t N>
std::optional<E> hkEnumFrom(const char* const (&names)[N], const QString& name) {
  for (std::size_t i = 0; i < N; ++i)
    if (name == QLatin1String(names[i])) return E(i);
  return std::nullopt;
}

void hkPutText(QJsonObject& json, const char* key, const std::optional<QString>& value) {
  if (value) json.insert(QLatin1String(key), *value);
}

HkKind hkKindOf(const JsonRow& row) {
  const auto kind = hkKindFrom(row.text(QStringLiteral("kind")));
  // The dereference below relies on fail not returning. The error it raises is caught per element
  // in hkDecodeList, so one bad entry does not cost the whole list.
  if (!kind) row.fail(QStringLiteral("kind"), "a known kind");
  return *kind;
}

// A missing or non-finite size reads as 0, and a fraction is cut towards zero: 1200.7 becomes
// 1200.
qint64 hkSizeOf(const JsonRow& row) {
  const auto size = row.optReal(QStringLiteral("size"));
  if (!size || !std::isfinite(*size)) return 0;
  return qint64(std::trunc(*size));
}

// A list as stored: no text is an empty list; text that is not a JSON list is reported and read
// as empty, as is every element that cannot be read.
template <typename T>
QList<T> hkDecodeList(const QString& key, const QString& text) {
  QList<T> out;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) {
    CrashReporting::report(QStringLiteral("hk outbox unreadable"),
                           std::make_exception_ptr(RowFormatError(key.toStdString() + " is not a list")));
    return out;
  }
  const QJsonArray list = doc.array();
  out.reserve(list.size());
  for (const QJsonValue& element : list) {
    // The try sits inside the loop so that entries after a bad one are still read. A skipped entry
    // is absent from the result, and so from the stored text once this list is next written.
    try {
      if (!element.isObject()) throw RowFormatError("an outbox entry is not an object");
      out.append(T::fromJson(element.toObject()));
    } catch (...) {
      CrashReporting::report(QStringLiteral("hk outbox entry unreadable"), std::current_exception());
    }
  }
  return out;
}

// The last list decoded per store and key, with the text it came from. The replay reads its list
// at every step; a text that did not change is not decoded again.
template <typename T>
struct HkDecoded {
  // Tells stores apart when two of them use the same key; compared by address only.
  const pobi::Prefs* prefs = nullptr;
  QString text;
  QList<T> list;
};

// One table per entry type, so waiting and refused lists never share a slot.
template <typename T>
QHash<QString, HkDecoded<T>>& hkDecodedLists() {
  static QHash<QString, HkDecoded<T>> lists;
  return lists;
}

template <typename T>
QList<T> hkReadList(const pobi::Prefs& prefs, const QString& key) {
  const auto stored = prefs.getString(key);
  if (!stored) return {};
  QHash<QString, HkDecoded<T>>& decoded = hkDecodedLists<T>();
  const auto it = decoded.constFind(key);
  // Comparing the full text means that a write made elsewhere, or a restored older value, is
  // noticed without any explicit invalidation.
  if (it != decoded.cend() && it->prefs == &prefs && it->text == *stored) return it->list;
  QList<T> out = hkDecodeList<T>(key, *stored);
  // Bounds the table by dropping it whole. The check comes before the insert, so it can hold 17
  // lists: at 16 one more is added, at 17 it is emptied first. Losing it only costs a new decode.
  if (decoded.size() > 16) decoded.clear();
  decoded.insert(key, HkDecoded<T>{&prefs, *stored, out});
  return out;
}

// Nothing is written once the generation has moved past `since`; an empty list removes the key.
// `asRead`: every entry came from reading the store, so the list is what the new text reads as.
template <typename T>
bool hkWriteList(pobi::Prefs& prefs, const QString& key, const QList<T>& list, std::optional<quint64> since,
                 bool asRead = false) {
  // Without a `since` the write is unconditional.
  if (since && *since != gHkEra) return false;
  if (list.isEmpty()) {
    prefs.remove(key);
    return true;
  }
  QJsonArray array;
  for (const T& entry : list) array.append(entry.toJson());
  const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
  prefs.setString(key, text);
  if (asRead) {
    QHash<QString, HkDecoded<T>>& decoded = hkDecodedLists<T>();
    if (decoded.size() > 16) decoded.clear();
    decoded.insert(key, HkDecoded<T>{&prefs, text, list});
  }
  return true;
}

// The dot after the prefix is part of the test, so a key whose name merely begins with the same
// letters is left alone.
bool hkIsOutboxKey(const QString& key) {
  return key.startsWith(HkOutboxStore::kWaitingPrefix + QLatin1Char('.')) ||
         key.startsWith(HkOutboxStore::kNotSavedPrefix + QLatin1Char('.'));
}

// Takes the set by value because the coroutine suspends between files and needs its own copy to
// iterate over.
QCoro::Task<void> hkDeleteFiles(QSet<QString> ids) {
  for (const QString& id : ids) co_await OutboxFiles::remove(id);
}

}  // namespace

QString hkKindName(HkKind kind) { return QString::fromLatin1(kHkKindNames[int(kind)]); }
std::optional<HkKind> hkKindFrom(const QString& name) { return hkEnumFrom<HkKind>(kHkKindNames, name); }
QString hkWhyName(HkWhy why) { return QString::fromLatin1(kHkWhyNames[int(why)]); }
std::optional<HkWhy> hkWhyFrom(const QString& name) { return hkEnumFrom<HkWhy>(kHkWhyNames, name); }

// An entry exactly at the limit is still accepted, and one dated in the future gives a negative
// age and is never too old.
bool hkTooOld(const HkWaiting& entry, const pobi::Instant& now) {
  return now.epochMicros() - entry.at.epochMicros() > kHkMaxAgeSeconds * 1'000'000;
}

HkWaiting HkWaiting::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "outbox entry");
  HkWaiting e;
  e.id = row.text(QStringLiteral("id"));
  e.kind = hkKindOf(row);
  e.flat = row.text(QStringLiteral("flat"));
  e.place = row.optText(QStringLiteral("place")).value_or(QString());
  e.at = row.instant(QStringLiteral("at"));
  e.item = row.optText(QStringLiteral("item"));
  e.label = row.optText(QStringLiteral("label"));
  e.status = row.optText(QStringLiteral("status"));
  e.note = row.optText(QStringLiteral("note"));
  e.progress = row.optText(QStringLiteral("progress"));
  e.start = row.flag(QStringLiteral("start"), false);
  e.finish = row.flag(QStringLiteral("finish"), false);
  e.via = row.optText(QStringLiteral("via"));
  e.file = row.optText(QStringLiteral("file"));
  e.mime = row.optText(QStringLiteral("mime"));
  e.source = row.optText(QStringLiteral("source"));
  e.size = hkSizeOf(row);
  e.video = row.flag(QStringLiteral("video"), false);
  e.thumb = row.flag(QStringLiteral("thumb"), false);
  return e;
}

// Absent texts, false flags and a size of 0 are left out, and fromJson reads their absence as the
// same values. A field added to one side must be added to the other.
QJsonObject HkWaiting::toJson() const {
  QJsonObject json{{QStringLiteral("id"), id},
                   {QStringLiteral("kind"), hkKindName(kind)},
                   {QStringLiteral("flat"), flat},
                   {QStringLiteral("place"), place},
                   {QStringLiteral("at"), isoUtc(at)}};
  hkPutText(json, "item", item);
  hkPutText(json, "label", label);
  hkPutText(json, "status", status);
  hkPutText(json, "note", note);
  hkPutText(json, "progress", progress);
  if (start) json.insert(QStringLiteral("start"), true);
  if (finish) json.insert(QStringLiteral("finish"), true);
  hkPutText(json, "via", via);
  hkPutText(json, "file", file);
  hkPutText(json, "mime", mime);
  hkPutText(json, "source", source);
  if (size > 0) json.insert(QStringLiteral("size"), size);
  if (video) json.insert(QStringLiteral("video"), true);
  if (thumb) json.insert(QStringLiteral("thumb"), true);
  return json;
}

HkNotSaved HkNotSaved::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "refused outbox entry");
  HkNotSaved n;
  n.id = row.text(QStringLiteral("id"));
  n.kind = hkKindOf(row);
  n.place = row.optText(QStringLiteral("place")).value_or(QString());
  n.at = row.instant(QStringLiteral("at"));
  const auto why = hkWhyFrom(row.text(QStringLiteral("why")));
  if (!why) row.fail(QStringLiteral("why"), "a known reason");
  n.why = *why;
  n.label = row.optText(QStringLiteral("label"));
  n.progress = row.optText(QStringLiteral("progress"));
  n.said = row.optText(QStringLiteral("said"));
  return n;
}

QJsonObject HkNotSaved::toJson() const {
  QJsonObject json{{QStringLiteral("id"), id},
                   {QStringLiteral("kind"), hkKindName(kind)},
                   {QStringLiteral("place"), place},
                   {QStringLiteral("at"), isoUtc(at)},
                   {QStringLiteral("why"), hkWhyName(why)}};
  hkPutText(json, "label", label);
  hkPutText(json, "progress", progress);
  hkPutText(json, "said", said);
  return json;
}

// User comes before organisation: user u1 in organisation o1 gives prefix.u1.o1. owners and
// forgetOthers take keys apart by this order.
QString HkOutboxStore::keyOf(const QString& prefix, const HkOwner& owner) {
  return prefix + QLatin1Char('.') + owner.userId + QLatin1Char('.') + owner.orgId;
}

QList<HkWaiting> HkOutboxStore::waiting(const HkOwner& owner) const {
  return hkReadList<HkWaiting>(*prefs_, keyOf(kWaitingPrefix, owner));
}

// Answers off when the era has moved, full when a photo does not fit, and kept when the write is
// waiting. Throws PrefsWriteError when the disk refuses it, with the stored list put back first.
HkAdd HkOutboxStore::add(const HkOwner& owner, const HkWaiting& entry, std::optional<quint64> since) const {
  if (since && *since != gHkEra) return HkAdd::off;
  const QString key = keyOf(kWaitingPrefix, owner);
  QList<HkWaiting> list = waiting(owner);
  if (entry.kind == HkKind::photo && !hasRoomFor(owner, entry.size)) return HkAdd::full;
  // The same progress for the same flat is already waiting, so the earlier entry stands with its
  // own time and nothing is written.
  if (entry.kind == HkKind::progress) {
    for (const HkWaiting& e : list)
      if (e.kind == HkKind::progress && e.flat == entry.flat && e.progress == entry.progress) return HkAdd::kept;
  }
  // A later change to an item replaces the waiting one and goes to the end of the list: items a, b
  // and then a again leave b, a. The match is on the item alone.
  if (entry.kind == HkKind::item)
    list.removeIf([&](const HkWaiting& e) { return e.kind == HkKind::item && e.item == entry.item; });
  list.append(entry);
  // Taken before the write so the failure path can restore the exact text, or the absence of the
  // key.
  const std::optional<QString> before = prefs_->getString(key);
  hkWriteList(*prefs_, key, list, since);
  try {
    // The member was told the write waits on the device: it must survive a kill from here on.
    prefs_->flush();
  } catch (const pobi::PrefsWriteError&) {
    // The caller sees an exception, so the entry must not stay in the preferences, where a later
    // flush could still store it.
    if (before)
      prefs_->setString(key, *before);
    else
      prefs_->remove(key);
    throw;
  }
  return HkAdd::kept;
}

void HkOutboxStore::remove(const HkOwner& owner, const QString& id, std::optional<quint64> since) const {
  remove(owner, QStringList{id}, since);
}

void HkOutboxStore::remove(const HkOwner& owner, const QStringList& ids, std::optional<quint64> since) const {
  QList<HkWaiting> list = waiting(owner);
  const QSet<QString> gone(ids.begin(), ids.end());
  // When no id matches, nothing is written.
  if (list.removeIf([&](const HkWaiting& e) { return gone.contains(e.id); }) == 0) return;
  // Reaches the disk at the end of this turn: a removal lost to a kill only sends the write again,
  // which the backend takes as the same write.
  hkWriteList(*prefs_, keyOf(kWaitingPrefix, owner), list, since, true);
}

// Moves an entry from the waiting list to the refused one, keeping its id and time.
void HkOutboxStore::refuse(const HkOwner& owner, const HkWaiting& entry, HkWhy why, quint64 generation) const {
  if (generation != gHkEra) return;
  const QList<HkWaiting> list = waiting(owner);
  // An entry no longer waiting was sent, replaced or refused already. Refusing it twice therefore
  // adds one notice, not two.
  if (std::none_of(list.begin(), list.end(), [&](const HkWaiting& e) { return e.id == entry.id; })) return;
  remove(owner, entry.id, generation);
  QList<HkNotSaved> refused = notSaved(owner);
  refused.append(HkNotSaved{entry.id, entry.kind, entry.place, entry.at, why, entry.label, entry.progress, {}});
  // New refusals go at the end, so cutting from the front keeps the latest. One over the limit
  // gives mid(1), which drops the oldest.
  if (refused.size() > kHkMaxNotSaved) refused = refused.mid(refused.size() - kHkMaxNotSaved);
  hkWriteList(*prefs_, keyOf(kNotSavedPrefix, owner), refused, generation);
}

QList<HkNotSaved> HkOutboxStore::notSaved(const HkOwner& owner) const {
  return hkReadList<HkNotSaved>(*prefs_, keyOf(kNotSavedPrefix, owner));
}

void HkOutboxStore::clearNotSaved(const HkOwner& owner) const { prefs_->remove(keyOf(kNotSavedPrefix, owner)); }

QList<HkOwner> HkOutboxStore::owners() const {
  QList<HkOwner> out;
  const QString prefix = kWaitingPrefix + QLatin1Char('.');
  for (const QString& key : prefs_->keysWithPrefix(prefix)) {
    const QStringList parts = key.mid(prefix.size()).split(QLatin1Char('.'));
    // The key holds user then organisation, while HkOwner takes the organisation first, hence the
    // swapped indexes. Keys that do not split into exactly two parts are skipped.
    if (parts.size() == 2) out.append(HkOwner{parts[1], parts[0]});
  }
  return out;
}

// The new photo counts in the bytes but not in the number, so the count must be below its limit
// while the total may equal its own. A stored photo of size 0 takes a place but adds no bytes.
bool HkOutboxStore::hasRoomFor(const HkOwner& owner, qint64 bytes) const {
  int photos = 0;
  qint64 total = bytes;
  for (const HkWaiting& e : waiting(owner)) {
    if (e.kind != HkKind::photo) continue;
    ++photos;
    total += e.size;
  }
  return photos < kHkMaxPhotos && total <= kHkMaxPhotoBytes;
}

quint64 HkOutboxStore::era() { return gHkEra; }

// Removes the lists of every other member, in whatever organisation, and returns the ids of their
// waiting photos. The caller deletes those files. The era is not raised.
QSet<QString> HkOutboxStore::forgetOthers(pobi::Prefs& prefs, const QString& memberId) {
  // The closing dot keeps member ab from matching the keys of member abc.
  const QString mine = memberId + QLatin1Char('.');
  QSet<QString> photos;
  for (const QString& key : prefs.keys()) {
    if (!hkIsOutboxKey(key)) continue;
    // Takes what follows the first dot, which is user and organisation as long as the prefixes
    // contain no dot themselves.
    const QString rest = key.mid(key.indexOf(QLatin1Char('.')) + 1);
    if (rest.startsWith(mine)) continue;
    if (key.startsWith(kWaitingPrefix + QLatin1Char('.'))) {
      // The ids must be read before the key goes, as nothing else here links the files to the
      // member.
      for (const HkWaiting& e : hkReadList<HkWaiting>(prefs, key))
        if (e.kind == HkKind::photo) photos.insert(e.id);
    }
    prefs.remove(key);
  }
  return photos;
}

void HkOutboxStore::forgetAll(pobi::Prefs& prefs) {
  // Raised before the keys are removed, so work begun under the old era is refused from this
  // point.
  ++gHkEra;
  for (const QString& key : prefs.keys())
    if (hkIsOutboxKey(key)) prefs.remove(key);
}

// The owner switch -------------------------------------------------------------------------------

QCoro::Task<void> HkOutboxOwner::personIs(pobi::Prefs& prefs, std::optional<QString> memberId) {
  const HkOwnerSwitch last = gHkSwitch;
  // Recorded before the first suspension, so a call that arrives while files are being deleted
  // compares against the new member.
  gHkSwitch = HkOwnerSwitch{true, memberId};
  // Wipes everything on a direct change from one member to another, or when a known member signs
  // out while SigningOut is set.
  if (last.told && last.member && memberId != last.member && (memberId || SigningOut::isSet())) {
    HkOutboxStore::forgetAll(prefs);
    co_await OutboxFiles::deleteAll();
    co_return;
  }
  // Signed out without asking (a start-up without a stored sign-in, a session the backend ended):
  // what waits stays for the member's return.
  if (!memberId || memberId == last.member) co_return;
  // Reached when a member appears and none was known before, as at start-up or after an unasked
  // sign-out. If A's session ended and A returns, A's lists stay; if B comes instead, A's are
  // dropped here.
  const QSet<QString> dropped = HkOutboxStore::forgetOthers(prefs, *memberId);
  co_await hkDeleteFiles(dropped);
}

// Any failure is reported and swallowed, so the caller's task completes normally.
QCoro::Task<void> HkOutboxOwner::sweep(pobi::Prefs& prefs, pobi::Clock* clock) {
  try {
    const quint64 generation = HkOutboxStore::era();
    const pobi::Instant now = pobi::Instant::fromEpochMicros((clock ? clock : &pobi::Clock::instance())->nowMs() * 1000);
    const HkOutboxStore store(prefs);
    QSet<QString> live;
    QSet<QString> retired;
    for (const HkOwner& owner : store.owners()) {
      for (const HkWaiting& entry : store.waiting(owner)) {
        // Old entries of every kind move to the refused list, but only photos have a file to
        // delete. The loop walks its own list, so refusing does not disturb it.
        if (hkTooOld(entry, now)) {
          store.refuse(owner, entry, HkWhy::tooOld, generation);
          if (entry.kind == HkKind::photo) retired.insert(entry.id);
        } else if (entry.kind == HkKind::photo) {
          live.insert(entry.id);
        }
      }
    }
    co_await hkDeleteFiles(retired);
    // Receives the photos still waiting for all owners, which is why the loop over every owner
    // must finish first.
    co_await OutboxFiles::sweep(live);
  } catch (...) {
    CrashReporting::report(QStringLiteral("hk outbox sweep"), std::current_exception());
  }
}

std::optional<QString> HkOutboxOwner::person() { return gHkSwitch.member; }

// Clears only the remembered member; the era and the decoded lists carry over between tests.
void HkOutboxOwner::resetForTests() { gHkSwitch = HkOwnerSwitch{}; }

}  // namespace app
