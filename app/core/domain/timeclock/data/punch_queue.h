#pragma once
// Punches made without a network wait here, per signed-in member, until the punch sync sends them.
// Beside them: punches the backend refused for good, the real ids that queued clock-ins got, and
// the last running shift known on this device.
//
// The queue, the refused punches and the real ids live in memory; every change is appended to the
// member's journal beside the preferences file by a writer thread, so a punch costs the UI thread
// the same small step at any length of queue. A punch counts as kept once onDisk() answered true:
// from then on a kill at any moment keeps it. Lists an older version kept in the preferences move
// into the journal the first time their member is read, and leave the preferences only once they
// are on the disk there.
#include "platform/backend/instant.h"
#include "platform/prefs/prefs.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace app {

enum class PunchKind { clockIn, clockOut };

[[nodiscard]] QString punchKindName(PunchKind kind);

// A stored list that is not a list of well-formed entries.
class PunchQueueFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "pending-" and the clock-in's microseconds since the epoch: the id of a shift whose clock-in the
// backend has not received yet.
[[nodiscard]] QString provisionalShiftId(const pobi::Instant& clockInAt);
inline constexpr const char* kProvisionalPrefix = "pending-";

class PendingPunch {
 public:
  // The id is the instant's microseconds since the epoch, a hyphen and the kind's name.
  [[nodiscard]] static PendingPunch create(std::optional<QString> address, pobi::Instant at, PunchKind kind,
                                           std::optional<double> latitude, std::optional<double> longitude,
                                           std::optional<QString> orgId, std::optional<QString> autoReason = {},
                                           std::optional<QString> note = {}, std::optional<QString> shiftId = {},
                                           std::optional<QString> tz = {});
  // Throws PunchQueueFormatError.
  [[nodiscard]] static PendingPunch fromJson(const QJsonObject& json);
  [[nodiscard]] QJsonObject toJson() const;

  [[nodiscard]] const QString& id() const { return id_; }
  [[nodiscard]] PunchKind kind() const { return kind_; }
  [[nodiscard]] const std::optional<QString>& shiftId() const { return shiftId_; }
  [[nodiscard]] std::optional<double> lat() const { return lat_; }
  [[nodiscard]] std::optional<double> lng() const { return lng_; }
  [[nodiscard]] const std::optional<QString>& address() const { return address_; }
  [[nodiscard]] const pobi::Instant& at() const { return at_; }
  [[nodiscard]] const std::optional<QString>& note() const { return note_; }
  [[nodiscard]] const std::optional<QString>& tz() const { return tz_; }
  [[nodiscard]] const std::optional<QString>& autoReason() const { return autoReason_; }
  [[nodiscard]] const std::optional<QString>& orgId() const { return orgId_; }

  // Counts for the organisation: punches of older versions carry none and count everywhere.
  [[nodiscard]] bool belongsTo(const QString& orgId) const { return !orgId_ || *orgId_ == orgId; }

  bool operator==(const PendingPunch&) const = default;

 private:
  PendingPunch() = default;
  QString id_;
  PunchKind kind_ = PunchKind::clockIn;
  std::optional<QString> shiftId_;
  std::optional<double> lat_;
  std::optional<double> lng_;
  std::optional<QString> address_;
  pobi::Instant at_;
  std::optional<QString> note_;
  std::optional<QString> tz_;
  std::optional<QString> autoReason_;
  std::optional<QString> orgId_;
};

// A queued punch that the backend refused for good, with its message and code.
struct DroppedPunch {
  QString id;
  PunchKind kind = PunchKind::clockIn;
  pobi::Instant at;
  QString reason;
  std::optional<QString> code;

  // Throws PunchQueueFormatError.
  [[nodiscard]] static DroppedPunch fromJson(const QJsonObject& json);
  [[nodiscard]] QJsonObject toJson() const;
  bool operator==(const DroppedPunch&) const = default;
};

class PunchQueue {
 public:
  using Owner = std::function<std::optional<QString>()>;

  static inline const QString kPendingKey = QStringLiteral("pobi_pending_punches");
  static inline const QString kDroppedKey = QStringLiteral("pobi_dropped_punches");
  static inline const QString kRealIdsKey = QStringLiteral("pobi_punch_real_ids");
  static inline const QString kLastActiveKey = QStringLiteral("pobi_last_active_shift");

  // Holds the store, does not own it. `owner` answers who is signed in at the moment of each call.
  PunchQueue(pobi::Prefs& prefs, Owner owner) : prefs_(&prefs), owner_(std::move(owner)) {}

  // Queue order, oldest first; empty without an owner. Throws PunchQueueFormatError while an older
  // version's list of the member cannot be read.
  [[nodiscard]] QList<PendingPunch> all() const;
  // In the queue at once and on its way to the disk: see onDisk().
  void add(const PendingPunch& punch) const;
  // Every entry with the punch's id goes; the others keep their order.
  void remove(const PendingPunch& punch) const;
  // Completes once every change of the member's lists so far is on the disk: true, or false when a
  // write failed; then the lists are again what the disk holds. True without an owner.
  [[nodiscard]] QCoro::Task<bool> onDisk() const;
  // The same, blocking the calling thread.
  bool waitOnDisk() const;

  // The folder of the members' journals.
  [[nodiscard]] static QString folderOf(const pobi::Prefs& prefs);

  [[nodiscard]] QList<DroppedPunch> dropped() const;
  // The punch of that id leaves the queue in the same step.
  void addDropped(const DroppedPunch& punch) const;
  void clearDropped() const;

  void rememberRealId(const QString& provisionalId, const QString& realId) const;
  [[nodiscard]] std::optional<QString> realIdFor(const QString& provisionalId) const;

  // Writes only when the stored text would change. `row` none: no shift was running.
  void rememberActive(const QString& orgId, const std::optional<QJsonObject>& row) const;
  // (found, row): found only for the organisation stored; never throws.
  [[nodiscard]] std::pair<bool, std::optional<QJsonObject>> lastActive(const QString& orgId) const;

  // Start-up: entries that older versions kept without an owner move under `ownerId`. An entry the
  // owner already has is kept as it is, and a legacy value that could not move stays where it was
  // rather than being thrown away with its punches.
  static void adoptLegacy(pobi::Prefs& prefs, const std::optional<QString>& ownerId);

 private:
  [[nodiscard]] std::optional<QString> keyFor(const QString& base) const;

  pobi::Prefs* prefs_;
  Owner owner_;
};

}  // namespace app
