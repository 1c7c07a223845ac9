#pragma once
// The housekeeper's outbox as the app uses it: HkOutbox binds the device lists to the signed-in
// member and organisation, takes new entries from the write routines and the proof strip, shows the
// screens what waits, what is being sent and what was refused, and replays the lists whenever there
// is a chance to send. A replay runs passes of HkOutboxFlusher: the clock punches first, then the
// line and progress writes in the order they were made (only once no punch of the organisation
// waits, since the backend refuses flat work off the clock), then the photos three at a time.
// Writes go several to a call, which the backend applies one by one and answers one by one; a
// call whose answer is lost is sent again as it stands, and the backend takes its writes a second
// time without changing anything.
#include "app/core/data/checklist_status.h"
#include "app/core/domain/housekeeping/data/hk_outbox_store.h"
#include "app/core/domain/housekeeping/data/housekeeping_repository.h"
#include "app/core/domain/housekeeping/logic/progress_machine.h"
#include "app/core/media/picked_photo.h"
#include "platform/state/provider.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

// May a direct write that failed with this be queued: not when the backend answered (a refusal),
// only when the failure says the network is poor or missing.
[[nodiscard]] bool isNetworkTrouble(std::exception_ptr error);

// What the screens watch. `waiting` is the entries just sent and not yet read back (held), followed
// by the stored waiting entries; refused records never count in the queries.
struct HkOutboxState {
  QList<HkWaiting> waiting;
  QList<HkNotSaved> notSaved;
  QSet<QString> sending;

  // The progress wire value of the flat's last waiting progress change.
  [[nodiscard]] std::optional<QString> progressOf(const QString& flatId) const;
  // Line id -> the flat's waiting line entry; a later one wins.
  [[nodiscard]] QHash<QString, HkWaiting> itemsOf(const QString& flatId) const;
  // The flat's photos of that line (none: the photos of the flat itself).
  [[nodiscard]] QList<HkWaiting> photosOf(const QString& flatId, const std::optional<QString>& lineId) const;
  // A line or progress write of the flat waits (photos do not count).
  [[nodiscard]] bool hasWorkFor(const QString& flatId) const;
  [[nodiscard]] bool hasAnyFor(const QString& flatId) const;
  [[nodiscard]] bool hasProgressWaiting() const;
  // The display name of the earliest other flat whose queued start has no queued finish after it.
  [[nodiscard]] std::optional<QString> ongoingBesides(const QString& flatId) const;

  bool operator==(const HkOutboxState&) const = default;
};

// How one entry's send ended: it left the queue (sent or refused), it waits for a later try, or
// the backend now counts the member in another organisation.
enum class HkSent { done, later, elsewhere };

// Line and progress writes go to the backend this many to a call; it applies them one by one, and
// takes at most kMostReplayWrites in one call.
inline constexpr qsizetype kHkWritesPerCall = 50;
static_assert(kHkWritesPerCall <= kMostReplayWrites);

// One replay pass over the owner's lists. Everything it needs comes in, so a pass that outlives its
// member, organisation or store generation notices at its next step and stops.
class HkOutboxFlusher : public std::enable_shared_from_this<HkOutboxFlusher> {
 public:
  struct Steps {
    HkOutboxStore store;
    HousekeepingRepository repository;
    HkOwner owner;
    // The notifier is current and still bound to this owner.
    std::function<bool()> hers;
    // Sends the punches; answers whether none of the organisation is left waiting.
    std::function<QCoro::Task<bool>()> punchesFirst;
    // Ids go into (true) or out of (false) the ids being sent.
    std::function<void(const QSet<QString>&, bool)> mark;
    // After an entry left the queue: sent (true) or refused (false).
    std::function<void(bool)> afterSend;
    std::function<pobi::Instant()> now;
    // Crash reporting; tests listen here.
    std::function<void(const QString&, std::exception_ptr)> report;
  };

  explicit HkOutboxFlusher(Steps steps) : s_(std::move(steps)) {}

  [[nodiscard]] QCoro::Task<HkFlushEnd> run();

  // The reason a permanent refusal code gives an entry.
  [[nodiscard]] static HkWhy reasonFor(const QString& code, const HkWaiting& entry);

 private:
  [[nodiscard]] bool mine(quint64 generation) const;
  [[nodiscard]] QCoro::Task<HkSent> send(HkWaiting entry, quint64 generation);
  [[nodiscard]] QCoro::Task<HkSent> sendOnce(HkWaiting entry, quint64 generation);
  // Sends the first writes of `writes` in one call; answers how that ended and how many left the queue.
  [[nodiscard]] QCoro::Task<std::pair<HkSent, qsizetype>> sendWrites(QList<HkWaiting> writes, quint64 generation);
  // What a failed send of the entry means: no row, a refusal for good, or a later try.
  [[nodiscard]] QCoro::Task<HkSent> failed(HkWaiting entry, std::exception_ptr failure, quint64 generation);
  [[nodiscard]] QCoro::Task<void> sendPhoto(HkWaiting entry, QByteArray bytes, std::optional<QByteArray> poster);
  [[nodiscard]] QCoro::Task<HkSent> noRow(HkWaiting entry, quint64 generation);
  [[nodiscard]] QCoro::Task<void> photoWorker(HkWaiting entry, quint64 generation);
  void refuse(const HkWaiting& entry, HkWhy why, quint64 generation);

  Steps s_;
  HkFlushEnd photos_ = HkFlushEnd::empty;
};

class HkOutbox : public pobi::Notifier<HkOutboxState> {
 public:
  static constexpr qint64 kRetryMs = 30'000;
  static constexpr qint64 kReleaseWaitMs = 25'000;

  HkOutbox();
  ~HkOutbox() override;

  HkOutboxState build() override;

  // Completes when the replay has ended; a call while one runs gets the running one. Never fails.
  QCoro::Task<void> flush();
  // Starts a replay and returns at once.
  void kick();

  // Queue a write and start a replay; completes with true once the write is on the device's disk,
  // false when it could not be kept (then it no longer waits).
  QCoro::Task<bool> addItem(QString flatId, QString lineId, QString lineLabel, std::optional<QString> note,
                            QString placeName, ChecklistStatus status);
  QCoro::Task<bool> addProgress(ProgressChange change, QString flatId, QString placeName);
  // Stores the photo's files and its entry; starts no replay (the caller kicks one after its batch).
  QCoro::Task<HkAdd> addPhoto(QString flatId, std::optional<QString> lineId, PickedPhoto photo, QString placeName);
  void letGoPhoto(const QString& id);
  void clearNotSaved();
  // Waiting entries of this member in every organisation on the device; held entries do not count.
  [[nodiscard]] int waitingEverywhere() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> d_;
};

// The owner the outbox binds to: the signed-in profile's organisation and member, kept while the
// profile reloads or its reload failed; none without a profile.
std::optional<HkOwner> hkOwnerOf(pobi::Ref& ref);
inline const pobi::Provider<std::optional<HkOwner>> hkOwnerProvider{QStringLiteral("hkOwnerProvider"), hkOwnerOf};

// Lives as long as the member's container; the session reset renews it on a change of member or
// organisation.
inline const pobi::NotifierProvider<HkOutbox> hkOutboxProvider{QStringLiteral("hkOutboxProvider")};

}  // namespace app
