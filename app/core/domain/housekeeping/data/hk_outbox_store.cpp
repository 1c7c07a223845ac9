/*
 * Keeps two lists for each member and organisation, the writes still to be sent and the ones
 * refused, and makes them survive a restart. A change is applied to the lists in memory and noted
 * as one journal record; reading a journal back runs its records through hkFold, which uses the
 * same apply functions, so both ways must give the same lists. Lists that an older version left in
 * the preferences are merged in by entry id. The era counter ties these calls to the owner switch
 * at the end: once everything is forgotten, a call that carries an earlier era changes nothing.
 */
#include "app/core/domain/housekeeping/data/hk_outbox_store.h"

#include "app/core/auth/sign_out.h"
#include "app/core/data/journal_store.h"
#include "app/core/data/json_row.h"
#include "app/core/media/outbox_files.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/time/day_key.h"

#include "platform/prefs/journal.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <functional>

namespace app {

namespace {

// Raised by forgetAll and by nothing else here. Add, remove and refuse compare it with the number
// their caller took earlier, so work begun before a wipe cannot write into the lists that come
// after it.
quint64 gHkEra = 0;

// The member last told to personIs. Until the first call `told` is false; afterwards an empty
// member means that nobody is signed in.
struct HkOwnerSwitch {
  bool told = false;
  std::optional<QString> member;
};
HkOwnerSwitch gHkSwitch;

// Indexed by the enum's number, so the order here has to follow the order of HkKind, and likewise
// of HkWhy below. The words are also what is stored: a changed word makes entries already on the
// device unreadable.
const char* const kHkKindNames[] = {"item", "progress", "photo"};
const char* const kHkWhyNames[] = {"finished", "gone", "tooOld", "fileLost", "said", "noShift", "oneAtATime", "checklist"};

// Turns the position of the name into the enum value: "progress" stands at index 1 and gives
// HkKind(1). An unknown name gives none, and the caller decides what that means.
template <typename E, std::size_t N>
std::optional<E> hkEnumFrom(const char* const (&names)[N], const QString& name) {
  for (std::size_t i = 0; i < N; ++i)
    if (name == QLatin1String(names[i])) return E(i);
  return std::nullopt;
}

void hkPutText(QJsonObject& json, const char* key, const std::optional<QString>& value) {
  if (value) json.insert(QLatin1String(key), *value);
}

// An unknown kind fails the whole entry, since no default would say how to send it; the list
// readers then report and skip that entry alone.
HkKind hkKindOf(const JsonRow& row) {
  const auto kind = hkKindFrom(row.text(QStringLiteral("kind")));
  if (!kind) row.fail(QStringLiteral("kind"), "a known kind");
  return *kind;
}

// A missing or non-finite size counts as 0, and a fraction is cut off, so 1200.7 reads as 1200.
// The entry itself stays readable.
qint64 hkSizeOf(const JsonRow& row) {
  const auto size = row.optReal(QStringLiteral("size"));
  if (!size || !std::isfinite(*size)) return 0;
  return qint64(std::trunc(*size));
}

// Every element that cannot be read is reported and skipped.
template <typename T>
QList<T> hkListOf(const QJsonArray& array) {
  QList<T> out;
  out.reserve(array.size());
  for (const QJsonValue& element : array) {
    // The try sits inside the loop so that one bad element costs only itself and the writes around
    // it are still kept.
    try {
      if (!element.isObject()) throw RowFormatError("an outbox entry is not an object");
      out.append(T::fromJson(element.toObject()));
    } catch (...) {
      CrashReporting::report(QStringLiteral("hk outbox entry unreadable"), std::current_exception());
    }
  }
  return out;
}

// A list as stored: no text is an empty list; text that is not a JSON list is reported and read
// as empty, as is every element that cannot be read.
template <typename T>
QList<T> hkDecodeList(const QString& key, const QString& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) {
    CrashReporting::report(QStringLiteral("hk outbox unreadable"),
                           std::make_exception_ptr(RowFormatError(key.toStdString() + " is not a list")));
    return {};
  }
  return hkListOf<T>(doc.array());
}

// One owner's lists as the journal gives them.
struct HkOwnerLists : JournalLists {
  HkOwner owner;
  QList<HkWaiting> waiting;
  QList<HkNotSaved> notSaved;
};

// A newer write of the same line replaces the waiting one and goes to the end: with line A, a
// progress change and line B waiting, another write of A leaves progress, B, A. Progress changes
// and photos are only appended. The add record need not name the replaced entry, because a replay
// comes through here too.
void hkApplyAdd(HkOwnerLists& lists, const HkWaiting& entry) {
  if (entry.kind == HkKind::item)
    lists.waiting.removeIf([&](const HkWaiting& e) { return e.kind == HkKind::item && e.item == entry.item; });
  lists.waiting.append(entry);
}

// Moves an entry from waiting to refused in one step, so a single record covers both halves and a
// replay cannot see one without the other.
void hkApplyRefused(HkOwnerLists& lists, const HkNotSaved& refused) {
  lists.waiting.removeIf([&](const HkWaiting& e) { return e.id == refused.id; });
  lists.notSaved.append(refused);
  // Drops from the front, where the oldest refusals are; two over the limit loses the first two.
  if (lists.notSaved.size() > kHkMaxNotSaved) lists.notSaved = lists.notSaved.mid(lists.notSaved.size() - kHkMaxNotSaved);
}

template <typename T>
QJsonArray hkArrayOf(const QList<T>& list) {
  QJsonArray array;
  for (const T& entry : list) array.append(entry.toJson());
  return array;
}

// The records, oldest first: a whole state ("waiting" and "notSaved"), an entry queued ("add"),
// entries that left ("gone"), one refused ("refused") or the refused records cleared ("cleared").
void hkFold(HkOwnerLists& lists, const QList<QByteArray>& records) {
  // Starts from whatever the lists already hold, so a caller that wants the journal's state alone
  // has to clear them first. A record that cannot be read is reported and passed over, and the
  // later ones still apply.
  for (const QByteArray& bytes : records) {
    try {
      QJsonParseError error{};
      const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
      if (error.error != QJsonParseError::NoError || !doc.isObject()) throw RowFormatError("a journal record is not an object");
      const QJsonObject record = doc.object();
      if (record.contains(QLatin1String("add"))) {
        hkApplyAdd(lists, HkWaiting::fromJson(record.value(QLatin1String("add")).toObject()));
      } else if (record.contains(QLatin1String("gone"))) {
        QSet<QString> gone;
        for (const QJsonValue& id : record.value(QLatin1String("gone")).toArray()) gone.insert(id.toString());
        lists.waiting.removeIf([&](const HkWaiting& e) { return gone.contains(e.id); });
      } else if (record.contains(QLatin1String("refused"))) {
        hkApplyRefused(lists, HkNotSaved::fromJson(record.value(QLatin1String("refused")).toObject()));
      } else if (record.contains(QLatin1String("cleared"))) {
        lists.notSaved.clear();
      } else if (record.contains(QLatin1String("waiting"))) {
        // A whole state replaces both lists instead of adding to them, so nothing noted before it
        // matters any more.
        lists.waiting = hkListOf<HkWaiting>(record.value(QLatin1String("waiting")).toArray());
        lists.notSaved = hkListOf<HkNotSaved>(record.value(QLatin1String("notSaved")).toArray());
      } else {
        throw RowFormatError("a journal record of no known kind");
      }
    } catch (...) {
      CrashReporting::report(QStringLiteral("hk outbox record unreadable"), std::current_exception());
    }
  }
}

// The journal's key of an owner, and the owner of a key.
QString hkJournalKey(const HkOwner& owner) { return owner.userId + QLatin1Char('\n') + owner.orgId; }

// The key has the member first while HkOwner takes the organisation first, hence the swapped
// parts: "u1\no1" becomes HkOwner{"o1", "u1"}. A key without exactly one line break names no
// owner.
std::optional<HkOwner> hkOwnerOfKey(const QString& key) {
  const QStringList parts = key.split(QLatin1Char('\n'));
  if (parts.size() != 2) return std::nullopt;
  return HkOwner{parts[1], parts[0]};
}

// The journals of one preferences store, one per owner.
class HkJournals : public JournalStore<HkJournals, HkOwnerLists> {
 public:
  static inline const QString kName = QStringLiteral("hkOutboxJournals");
  static inline const QString kFolder = QStringLiteral("hk_outbox_journal");

  explicit HkJournals(pobi::Prefs& prefs) : JournalStore(prefs) {}

  HkOwnerLists& lists(const HkOwner& owner) { return JournalStore::lists(hkJournalKey(owner)); }

  // Every owner with a journal or a list of an older version on the device.
  QList<HkOwner> known() {
    // An owner can have a journal and older lists at once, so each is put in only when not yet
    // there.
    QList<HkOwner> out;
    auto put = [&](const HkOwner& owner) {
      if (!out.contains(owner)) out.append(owner);
    };
    for (const QString& key : keys())
      if (const std::optional<HkOwner> owner = hkOwnerOfKey(key)) put(*owner);
    for (const QString& prefix : {HkOutboxStore::kWaitingPrefix, HkOutboxStore::kNotSavedPrefix}) {
      for (const QString& key : prefs_->keysWithPrefix(prefix + QLatin1Char('.'))) {
        const QStringList parts = key.mid(prefix.size() + 1).split(QLatin1Char('.'));
        // An older key reads prefix, member, organisation with dots between. When the rest does
        // not split into exactly two parts, the owner cannot be told and the key is passed over;
        // forgetOthers and forgetAll deal with such keys by their prefix.
        if (parts.size() == 2) put(HkOwner{parts[1], parts[0]});
      }
    }
    return out;
  }

  void drop(const HkOwner& owner) {
    JournalStore::drop(hkJournalKey(owner));
    // The older lists have to go together with the journal, or the next adopt would merge the
    // dropped entries back in.
    for (const QString& prefix : {HkOutboxStore::kWaitingPrefix, HkOutboxStore::kNotSavedPrefix})
      prefs_->remove(HkOutboxStore::keyOf(prefix, owner));
  }

  static void fold(HkOwnerLists& lists, const QList<QByteArray>& records) { hkFold(lists, records); }

  static qsizetype live(const HkOwnerLists& lists) { return lists.waiting.size() + lists.notSaved.size(); }

  // The lists as one record, made on the writer thread from copies taken now.
  static std::function<QByteArray()> snapshotOf(const HkOwnerLists& lists) {
    // Both lists are captured by value because the function runs on another thread while the
    // originals go on changing. Qt shares the data until one side is altered, so taking the copies
    // is cheap.
    return [waiting = lists.waiting, notSaved = lists.notSaved] {
      return journalRecordOf(QJsonObject{{QStringLiteral("waiting"), hkArrayOf(waiting)},
                                         {QStringLiteral("notSaved"), hkArrayOf(notSaved)}});
    };
  }

  // What an older version kept in the preferences merged in: moved into the journal once, and out
  // of the preferences only after it is on the disk there.
  void adopt(const QString& key, HkOwnerLists& l) {
    // Relies on the key having been built by hkJournalKey from ids without a line break; the
    // result is used without a check.
    l.owner = *hkOwnerOfKey(key);
    if (mergeLegacy(l.owner, l)) {
      const bool empty = l.waiting.isEmpty() && l.notSaved.isEmpty();
      if (!empty) restart(l);
      // With nothing to move, the old keys can go at once. Otherwise this blocks until the journal
      // is on the disk; when that fails the preferences stay as they are and remain the stored
      // copy of those entries.
      if (empty || l.journal->waitOnDisk()) {
        for (const QString& prefix : {HkOutboxStore::kWaitingPrefix, HkOutboxStore::kNotSavedPrefix})
          prefs_->remove(HkOutboxStore::keyOf(prefix, l.owner));
        try {
          prefs_->flush();
        } catch (const pobi::PrefsWriteError&) {
          // Left in the preferences: merged again by id at the next start.
        }
      }
    }
  }

  // Both lists are emptied first, since the fold builds on what it finds. The owner is kept,
  // because the merge needs it to find the older keys.
  void reread(const QString&, HkOwnerLists& lists) {
    lists.waiting.clear();
    lists.notSaved.clear();
    readJournal(lists);
    mergeLegacy(lists.owner, lists);
  }

 private:
  // Adds the entries of the older lists that the journal does not hold; answers whether there were
  // older lists.
  bool mergeLegacy(const HkOwner& owner, HkOwnerLists& l) {
    const QString waitingKey = HkOutboxStore::keyOf(HkOutboxStore::kWaitingPrefix, owner);
    const QString notSavedKey = HkOutboxStore::keyOf(HkOutboxStore::kNotSavedPrefix, owner);
    const std::optional<QString> waiting = prefs_->getString(waitingKey);
    const std::optional<QString> notSaved = prefs_->getString(notSavedKey);
    if (!waiting && !notSaved) return false;
    // Refused ids count as known as well, so an entry the journal already holds as refused does
    // not come back as waiting from an older list.
    QSet<QString> known;
    for (const HkWaiting& e : l.waiting) known.insert(e.id);
    for (const HkNotSaved& n : l.notSaved) known.insert(n.id);
    QList<HkWaiting> older;
    if (waiting)
      for (const HkWaiting& e : hkDecodeList<HkWaiting>(waitingKey, *waiting))
        if (!known.contains(e.id)) older.append(e);
    // Older entries go in front to keep the order in which the writes were made: a, b in the
    // preferences and b, c in the journal give a, b, c.
    l.waiting = older + l.waiting;
    QList<HkNotSaved> olderRefused;
    if (notSaved)
      for (const HkNotSaved& n : hkDecodeList<HkNotSaved>(notSavedKey, *notSaved))
        if (!known.contains(n.id)) olderRefused.append(n);
    l.notSaved = olderRefused + l.notSaved;
    // The merge can exceed the limit, so it is applied again here; the older refusals stand in
    // front and are cut first.
    if (l.notSaved.size() > kHkMaxNotSaved) l.notSaved = l.notSaved.mid(l.notSaved.size() - kHkMaxNotSaved);
    return true;
  }
};

bool hkIsOutboxKey(const QString& key) {
  return key.startsWith(HkOutboxStore::kWaitingPrefix + QLatin1Char('.')) ||
         key.startsWith(HkOutboxStore::kNotSavedPrefix + QLatin1Char('.'));
}

// Takes the set by value so that the coroutine owns it while it is suspended between files.
QCoro::Task<void> hkDeleteFiles(QSet<QString> ids) {
  for (const QString& id : ids) co_await OutboxFiles::remove(id);
}

}  // namespace

QString hkKindName(HkKind kind) { return QString::fromLatin1(kHkKindNames[int(kind)]); }
std::optional<HkKind> hkKindFrom(const QString& name) { return hkEnumFrom<HkKind>(kHkKindNames, name); }
QString hkWhyName(HkWhy why) { return QString::fromLatin1(kHkWhyNames[int(why)]); }
std::optional<HkWhy> hkWhyFrom(const QString& name) { return hkEnumFrom<HkWhy>(kHkWhyNames, name); }

// The age has to exceed the limit; an entry of exactly that age is still sent. One dated in the
// future has a negative age and is not too old.
bool hkTooOld(const HkWaiting& entry, const pobi::Instant& now) {
  return now.epochMicros() - entry.at.epochMicros() > kHkMaxAgeSeconds * 1'000'000;
}

HkWaiting HkWaiting::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "outbox entry");
  HkWaiting e;
  e.id = row.text(QStringLiteral("id"));
  e.kind = hkKindOf(row);
  e.flat = row.text(QStringLiteral("flat"));
  // A missing place does not cost the entry: it reads as an empty name.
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
  // A zero size and flags that are false are left out; fromJson reads the missing keys back as 0
  // and false, so the round trip loses nothing.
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
  // A refusal whose reason is unknown is given up as unreadable, because the reason is what the
  // record has to tell.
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

QString HkOutboxStore::keyOf(const QString& prefix, const HkOwner& owner) {
  return prefix + QLatin1Char('.') + owner.userId + QLatin1Char('.') + owner.orgId;
}

QString HkOutboxStore::folderOf(const pobi::Prefs& prefs) { return HkJournals::folderOf(prefs); }

QList<HkWaiting> HkOutboxStore::waiting(const HkOwner& owner) const { return HkJournals::of(*prefs_).lists(owner).waiting; }

HkAdd HkOutboxStore::add(const HkOwner& owner, const HkWaiting& entry, std::optional<quint64> since) const {
  // Checked before anything is looked up or changed. A caller without an era skips the check.
  if (since && *since != gHkEra) return HkAdd::off;
  HkOwnerLists& lists = HkJournals::of(*prefs_).lists(owner);
  // Only photos are limited; line and progress writes are taken however many wait.
  if (entry.kind == HkKind::photo && !hasRoomFor(owner, entry.size)) return HkAdd::full;
  if (entry.kind == HkKind::progress) {
    // The same progress already waiting for the flat counts as kept. The waiting entry stays with
    // its own id, time and place in the order, and no record is noted.
    for (const HkWaiting& e : lists.waiting)
      if (e.kind == HkKind::progress && e.flat == entry.flat && e.progress == entry.progress) return HkAdd::kept;
  }
  // Applied in memory first and then noted, so kept does not yet mean that the entry is on the
  // disk; onDisk or waitOnDisk answers that.
  hkApplyAdd(lists, entry);
  HkJournals::note(lists, QJsonObject{{QStringLiteral("add"), entry.toJson()}});
  return HkAdd::kept;
}

QCoro::Task<bool> HkOutboxStore::onDisk(const HkOwner& owner) const {
  // The future is taken before the first suspension, so neither the lists nor the owner reference
  // is needed after it, even if the owner is dropped meanwhile.
  QFuture<bool> landed = HkJournals::of(*prefs_).lists(owner).journal->onDisk();
  co_return co_await landed;
}

bool HkOutboxStore::waitOnDisk(const HkOwner& owner) const {
  // The blocking counterpart of onDisk: the calling thread stands still until the answer is there.
  return HkJournals::of(*prefs_).lists(owner).journal->waitOnDisk();
}

void HkOutboxStore::remove(const HkOwner& owner, const QString& id, std::optional<quint64> since) const {
  remove(owner, QStringList{id}, since);
}

void HkOutboxStore::remove(const HkOwner& owner, const QStringList& ids, std::optional<quint64> since) const {
  if (since && *since != gHkEra) return;
  HkJournals& journals = HkJournals::of(*prefs_);
  HkOwnerLists& lists = journals.lists(owner);
  const QSet<QString> gone(ids.begin(), ids.end());
  // When none of the ids waits any more there is nothing to record, so a repeated removal adds
  // nothing to the journal.
  if (lists.waiting.removeIf([&](const HkWaiting& e) { return gone.contains(e.id); }) == 0) return;
  // A removal lost to a kill only sends the write again, which the backend takes as the same write.
  HkJournals::note(lists, QJsonObject{{QStringLiteral("gone"), QJsonArray::fromStringList(ids)}});
  journals.shed(lists);
}

void HkOutboxStore::refuse(const HkOwner& owner, const HkWaiting& entry, HkWhy why, quint64 generation) const {
  if (generation != gHkEra) return;
  HkJournals& journals = HkJournals::of(*prefs_);
  HkOwnerLists& lists = journals.lists(owner);
  // An entry that left the queue in the meantime must not turn up as refused, and a second refusal
  // of the same entry must not add a second record.
  if (std::none_of(lists.waiting.begin(), lists.waiting.end(), [&](const HkWaiting& e) { return e.id == entry.id; })) return;
  // The refusal keeps only what is needed to describe the entry. Its last field, `said`, stays
  // empty on this path.
  const HkNotSaved refused{entry.id, entry.kind, entry.place, entry.at, why, entry.label, entry.progress, {}};
  hkApplyRefused(lists, refused);
  HkJournals::note(lists, QJsonObject{{QStringLiteral("refused"), refused.toJson()}});
  journals.shed(lists);
}

QList<HkNotSaved> HkOutboxStore::notSaved(const HkOwner& owner) const { return HkJournals::of(*prefs_).lists(owner).notSaved; }

void HkOutboxStore::clearNotSaved(const HkOwner& owner) const {
  HkJournals& journals = HkJournals::of(*prefs_);
  HkOwnerLists& lists = journals.lists(owner);
  // Clearing an empty list notes no record.
  if (lists.notSaved.isEmpty()) return;
  lists.notSaved.clear();
  HkJournals::note(lists, QJsonObject{{QStringLiteral("cleared"), true}});
  journals.shed(lists);
}

QList<HkOwner> HkOutboxStore::owners() const {
  HkJournals& journals = HkJournals::of(*prefs_);
  QList<HkOwner> out;
  // Owners that have only refused records left are known too, but they have nothing to send and
  // are left out.
  for (const HkOwner& owner : journals.known())
    if (!journals.lists(owner).waiting.isEmpty()) out.append(owner);
  return out;
}

bool HkOutboxStore::hasRoomFor(const HkOwner& owner, qint64 bytes) const {
  int photos = 0;
  // Starts with the new photo's bytes, so the total is what would wait after adding it, while the
  // count covers only the photos already there. Hence the strict comparison for the count below,
  // and one that allows an exact fit for the bytes. A photo of unknown size adds 0 bytes but still
  // counts as one.
  qint64 total = bytes;
  for (const HkWaiting& e : HkJournals::of(*prefs_).lists(owner).waiting) {
    if (e.kind != HkKind::photo) continue;
    ++photos;
    total += e.size;
  }
  return photos < kHkMaxPhotos && total <= kHkMaxPhotoBytes;
}

// To be read before work that may suspend, and handed back with the add, remove or refuse that
// ends it.
quint64 HkOutboxStore::era() { return gHkEra; }

QSet<QString> HkOutboxStore::forgetOthers(pobi::Prefs& prefs, const QString& memberId) {
  HkJournals& journals = HkJournals::of(prefs);
  QSet<QString> photos;
  for (const HkOwner& owner : journals.known()) {
    if (owner.userId == memberId) continue;
    // The ids are collected before the drop, which takes the lists away. The files themselves are
    // left to the caller, who gets the ids.
    for (const HkWaiting& e : journals.lists(owner).waiting)
      if (e.kind == HkKind::photo) photos.insert(e.id);
    journals.drop(owner);
  }
  // Lists of an older version under keys that name no owner.
  const QString mine = memberId + QLatin1Char('.');
  for (const QString& key : prefs.keys()) {
    // Compares what follows the first dot, so the prefixes themselves may not contain one. The dot
    // at the end of `mine` keeps member u1 from also matching the keys of u12.
    if (hkIsOutboxKey(key) && !key.mid(key.indexOf(QLatin1Char('.')) + 1).startsWith(mine)) prefs.remove(key);
  }
  return photos;
}

void HkOutboxStore::forgetAll(pobi::Prefs& prefs) {
  // Raised before anything is dropped, so that a send still under way finds its era outdated. The
  // photo files are not touched here; personIs deletes them afterwards.
  ++gHkEra;
  HkJournals& journals = HkJournals::of(prefs);
  for (const HkOwner& owner : journals.known()) journals.drop(owner);
  for (const QString& key : prefs.keys())
    if (hkIsOutboxKey(key)) prefs.remove(key);
}

// The owner switch -------------------------------------------------------------------------------

QCoro::Task<void> HkOutboxOwner::personIs(pobi::Prefs& prefs, std::optional<QString> memberId) {
  // The new member is stored before the first suspension, so a call that comes in while files are
  // being deleted already compares with it.
  const HkOwnerSwitch last = gHkSwitch;
  gHkSwitch = HkOwnerSwitch{true, memberId};
  // Going from member A to B wipes everything, lists already kept for B included. From A to nobody
  // wipes only while a sign-out is under way.
  if (last.told && last.member && memberId != last.member && (memberId || SigningOut::isSet())) {
    HkOutboxStore::forgetAll(prefs);
    co_await OutboxFiles::deleteAll();
    co_return;
  }
  // Signed out without asking (a start-up without a stored sign-in, a session the backend ended):
  // what waits stays for the member's return.
  if (!memberId || memberId == last.member) co_return;
  // Reached when a member appears after nobody. If A's session ended unasked and B signs in, A's
  // lists and photos go now and B's stay; if A returns, A's lists are still there.
  const QSet<QString> dropped = HkOutboxStore::forgetOthers(prefs, *memberId);
  co_await hkDeleteFiles(dropped);
}

QCoro::Task<void> HkOutboxOwner::sweep(pobi::Prefs& prefs, pobi::Clock* clock) {
  try {
    const quint64 generation = HkOutboxStore::era();
    // Clock milliseconds become microseconds, the unit in which hkTooOld measures.
    const pobi::Instant now = pobi::Instant::fromEpochMicros((clock ? clock : &pobi::Clock::instance())->nowMs() * 1000);
    const HkOutboxStore store(prefs);
    QSet<QString> live;
    QSet<QString> retired;
    for (const HkOwner& owner : store.owners()) {
      // The list comes back as a copy, so refusing entries inside the loop does not disturb the
      // iteration.
      for (const HkWaiting& entry : store.waiting(owner)) {
        if (hkTooOld(entry, now)) {
          // Too old entries become refusals instead of vanishing, so the member can still be told.
          // Photos among them also lose their files, and their ids stay out of `live`.
          store.refuse(owner, entry, HkWhy::tooOld, generation);
          if (entry.kind == HkKind::photo) retired.insert(entry.id);
        } else if (entry.kind == HkKind::photo) {
          live.insert(entry.id);
        }
      }
    }
    co_await hkDeleteFiles(retired);
    // The ids passed are the photos still waiting for any owner on the device, not only for the
    // current member; leaving out the others would put their files at risk.
    co_await OutboxFiles::sweep(live);
  } catch (...) {
    // A failed sweep is reported and ends here, so whoever awaits it gets no exception.
    CrashReporting::report(QStringLiteral("hk outbox sweep"), std::current_exception());
  }
}

std::optional<QString> HkOutboxOwner::person() { return gHkSwitch.member; }

void HkOutboxOwner::resetForTests() { gHkSwitch = HkOwnerSwitch{}; }

}  // namespace app
