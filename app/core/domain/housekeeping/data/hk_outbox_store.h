#pragma once
// The housekeeper's outbox on the device: per member and organisation a list of writes that still
// wait for the backend and a list of writes the backend refused (kept to tell the member why), in a
// journal of their own beside the preferences file; the bytes of queued photos live in OutboxFiles
// under the entry's id. Beside it the owner switch, told of every change of signed-in member, and
// the start-up sweep.
//
// The lists live in memory; every change is appended to the owner's journal by a writer thread, so
// queuing costs the UI thread the same small step at any length of list. A write counts as kept once
// onDisk() answered true: from then on a kill at any moment keeps it. Lists an older version kept in
// the preferences are moved into the journal the first time their owner is read.
#include "platform/async/clock.h"
#include "platform/backend/instant.h"
#include "platform/prefs/prefs.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <optional>

namespace app {

enum class HkKind { item, progress, photo };
// Why the backend did not take a write, as the notice of refused writes tells it.
enum class HkWhy { finished, gone, tooOld, fileLost, said, noShift, oneAtATime, checklist };
// How queueing went; callers compare the order.
enum class HkAdd { kept, full, off };
// How a replay pass ended.
enum class HkFlushEnd { empty, waiting, stopped };

[[nodiscard]] QString hkKindName(HkKind kind);
[[nodiscard]] std::optional<HkKind> hkKindFrom(const QString& name);
[[nodiscard]] QString hkWhyName(HkWhy why);
[[nodiscard]] std::optional<HkWhy> hkWhyFrom(const QString& name);

// Whose lists: the organisation and the member of the signed-in profile.
struct HkOwner {
  QString orgId;
  QString userId;
  bool operator==(const HkOwner&) const = default;
};

// One waiting write. Stored with the keys of toJson; fromJson raises RowFormatError for an entry
// without "id", "kind", "flat" or "at", or of an unknown kind.
struct HkWaiting {
  QString id;  // made on the device; a photo's proof id and the name of its files
  HkKind kind = HkKind::item;
  QString flat;   // assignment flat id
  QString place;  // the flat's display name when the write was made
  pobi::Instant at;
  std::optional<QString> item;      // line id (lines; photos of a line)
  std::optional<QString> label;     // line label (lines)
  std::optional<QString> status;    // line status wire name (lines)
  std::optional<QString> note;      // issue note (lines)
  std::optional<QString> progress;  // progress wire name (progress changes)
  bool start = false;
  bool finish = false;
  std::optional<QString> via;
  std::optional<QString> file;
  std::optional<QString> mime;
  std::optional<QString> source;
  qint64 size = 0;
  bool video = false;
  bool thumb = false;

  [[nodiscard]] static HkWaiting fromJson(const QJsonObject& json);
  [[nodiscard]] QJsonObject toJson() const;
  bool operator==(const HkWaiting&) const = default;
};

// One refused write, kept for the notice.
struct HkNotSaved {
  QString id;
  HkKind kind = HkKind::item;
  QString place;
  pobi::Instant at;
  HkWhy why = HkWhy::said;
  std::optional<QString> label;
  std::optional<QString> progress;
  std::optional<QString> said;

  [[nodiscard]] static HkNotSaved fromJson(const QJsonObject& json);
  [[nodiscard]] QJsonObject toJson() const;
  bool operator==(const HkNotSaved&) const = default;
};

// Entries older than this are refused rather than sent.
inline constexpr qint64 kHkMaxAgeSeconds = 259'200;
inline constexpr int kHkMaxPhotos = 40;
inline constexpr qint64 kHkMaxPhotoBytes = 314'572'800;
inline constexpr int kHkMaxNotSaved = 20;

// Whether the entry waited more than three days at `now`.
[[nodiscard]] bool hkTooOld(const HkWaiting& entry, const pobi::Instant& now);

class HkOutboxStore {
 public:
  static inline const QString kWaitingPrefix = QStringLiteral("pobi_hk_outbox");
  static inline const QString kNotSavedPrefix = QStringLiteral("pobi_hk_not_saved");

  // Holds the store, does not own it.
  explicit HkOutboxStore(pobi::Prefs& prefs) : prefs_(&prefs) {}

  // prefix "." member "." organisation: the preferences keys of an older version.
  [[nodiscard]] static QString keyOf(const QString& prefix, const HkOwner& owner);
  // The folder of the journals of the store's owners.
  [[nodiscard]] static QString folderOf(const pobi::Prefs& prefs);

  // Oldest first; unreadable records and entries are skipped (reported).
  [[nodiscard]] QList<HkWaiting> waiting(const HkOwner& owner) const;
  // Nothing is written when `since` is given and the generation has moved since. A line keeps one
  // entry, the newest, at the end; an equal progress change of the flat is stored once. `kept`: in
  // the list and on its way to the disk.
  HkAdd add(const HkOwner& owner, const HkWaiting& entry, std::optional<quint64> since = std::nullopt) const;
  // Completes once every change of the owner's lists so far is on the disk: true, or false when a
  // write failed; then the lists are again what the disk holds.
  [[nodiscard]] QCoro::Task<bool> onDisk(const HkOwner& owner) const;
  // The same, blocking the calling thread.
  bool waitOnDisk(const HkOwner& owner) const;
  void remove(const HkOwner& owner, const QString& id, std::optional<quint64> since = std::nullopt) const;
  void remove(const HkOwner& owner, const QStringList& ids, std::optional<quint64> since = std::nullopt) const;
  // Moves a still waiting entry to the refused records (the last 20 are kept). Its photo files are
  // the caller's to delete.
  void refuse(const HkOwner& owner, const HkWaiting& entry, HkWhy why, quint64 generation) const;
  [[nodiscard]] QList<HkNotSaved> notSaved(const HkOwner& owner) const;
  void clearNotSaved(const HkOwner& owner) const;
  // Every owner with a waiting list on the device.
  [[nodiscard]] QList<HkOwner> owners() const;
  // At most 40 waiting photos and 300 MiB of them, the new one included.
  [[nodiscard]] bool hasRoomFor(const HkOwner& owner, qint64 bytes) const;

  // The generation, raised by every forgetAll; not stored.
  [[nodiscard]] static quint64 era();
  // Drops both lists of every other member; answers the ids of the photos those lists held.
  static QSet<QString> forgetOthers(pobi::Prefs& prefs, const QString& memberId);
  // Raises the generation, then drops every list of everybody.
  static void forgetAll(pobi::Prefs& prefs);

 private:
  pobi::Prefs* prefs_;
};

// Tells the outbox who is signed in, and retires what waited too long.
class HkOutboxOwner {
 public:
  HkOutboxOwner() = delete;

  // The first call of the run keeps the lists of the member given and drops the others'; a change
  // away from a known member to another one, or a sign-out the member asked for, drops every list
  // and every outbox file. A session that ends by itself (nobody asked) keeps what waits: it goes
  // out when the member signs in again, and is dropped when someone else does.
  static QCoro::Task<void> personIs(pobi::Prefs& prefs, std::optional<QString> memberId);
  // Refuses entries older than three days, on every owner of the device, and deletes outbox files no
  // waiting photo needs. Never throws.
  static QCoro::Task<void> sweep(pobi::Prefs& prefs, pobi::Clock* clock = nullptr);

  // The member of the last call (none before the first).
  [[nodiscard]] static std::optional<QString> person();
  static void resetForTests();
};

}  // namespace app
