#pragma once
// The one writer of location pings. A ping the backend does not take waits in the signed-in
// member's queue on the device and goes, with every older one, at the start of the next ping's
// recording; a row the backend refuses is dropped on its own, so it never holds up the others. The queue is a journal beside the preferences file, so a ping answered "queued" survives
// a restart; every row carries an id made on the device, so a resend after a lost answer lands once.
#include "app/core/domain/tracking/data/location_ping.h"

#include "platform/backend/backend_client.h"
#include "platform/prefs/prefs.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace app {

// The backend turned the row itself away (a time it will not take, a shift that is gone or not the
// member's, a value out of range): sending it again would be refused again.
[[nodiscard]] bool refusesPingRow(std::exception_ptr error);

class PingRepository {
 public:
  using Owner = std::function<std::optional<QString>()>;

  // Where an older version kept a member's queue: this, a full stop and the member's id.
  static inline const QString kQueueKey = QStringLiteral("pobi.pending_pings");
  static constexpr qsizetype kQueueBound = 500;
  // The word every row this app writes carries in "source".
  static inline const QString kSource = QStringLiteral("pobi");

  // Holds the client and the store, owns neither. `owner` answers who is signed in at each call.
  PingRepository(pobi::BackendClient* client, pobi::Prefs& prefs, Owner owner)
      : client_(client), prefs_(&prefs), owner_(std::move(owner)) {}

  // True when the row reached the backend; false when it waits in the queue instead (or, with nobody
  // signed in or refused by the backend, was dropped). An accuracy that is not a finite number is
  // stored as unknown. Throws only when the queue cannot be written.
  QCoro::Task<bool> record(QString orgId, QString shiftId, QString workerId, double lat, double lng,
                           double accuracyM) const;

  // Each shift's pings, oldest first; shifts without pings have no entry. With `since`, only rows that
  // arrived at the backend after it.
  [[nodiscard]] QCoro::Task<QHash<QString, QList<LocationPing>>> forShifts(
      QStringList shiftIds, std::optional<pobi::Instant> since = std::nullopt) const;
  // Every ping the caller may read that was recorded before the cut-off, oldest first.
  [[nodiscard]] QCoro::Task<QList<LocationPing>> olderThan(pobi::Instant cutOff) const;
  // Of these members, those whose routes the signed-in member may see, as the backend decides.
  [[nodiscard]] QCoro::Task<QSet<QString>> visiblePeople(QStringList memberIds) const;

  // The owner's queue, oldest first (rows exactly as they will be sent).
  [[nodiscard]] QList<QJsonObject> queued() const;
  // Completes once every change of the owner's queue so far is on the disk: true, or false when a
  // write failed.
  [[nodiscard]] QCoro::Task<bool> onDisk() const;

  // The folder of the members' queues beside the store.
  [[nodiscard]] static QString folderOf(const pobi::Prefs& prefs);

 private:
  QCoro::Task<void> flushQueue() const;
  // Oldest first; what lands or is refused leaves the queue, the first other failure stops it.
  QCoro::Task<void> sendInOrder(QString owner, QList<QJsonObject> rows) const;
  void forget(const QString& owner, const QSet<QString>& ids) const;
  void enqueue(const QJsonObject& row) const;

  pobi::BackendClient* client_;
  pobi::Prefs* prefs_;
  Owner owner_;
};

}  // namespace app
