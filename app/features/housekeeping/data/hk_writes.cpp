/*
 * Sends a checklist line's status or a place's progress to the repository, or hands it to the
 * outbox. Both coroutines take the same path: the outbox first when earlier work waits there, then
 * a direct send, then the outbox again if the network failed. An outbox call that gives false
 * falls through to the next step, and a failure that nothing queued is rethrown to the caller.
 * Line writes are also numbered, so that an older one failing late isn't queued behind a newer
 * one.
 */
#include "app/features/housekeeping/data/hk_writes.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"

#include <QHash>

namespace app {

namespace {

// Per line, the number of the newest write begun on it; ticks and statuses share one sequence. For
// the run of the app, never stored.
struct HkNewestWrites {
  // An entry lasts only while its write runs; a line without one reads as 0, which no write gets
  // because the counter is raised before use.
  QHash<QString, quint64> byLine;
  quint64 counter = 0;
};

HkNewestWrites& hkNewestWrites() {
  static HkNewestWrites table;
  return table;
}

quint64 hkBeginWrite(const QString& lineId) {
  HkNewestWrites& t = hkNewestWrites();
  const quint64 number = ++t.counter;
  t.byLine.insert(lineId, number);
  return number;
}

// Removes the entry only if it still carries this number, so an older write that ends late leaves
// the newer one's entry alone.
void hkEndWrite(const QString& lineId, quint64 number) {
  HkNewestWrites& t = hkNewestWrites();
  if (t.byLine.value(lineId) == number) t.byLine.remove(lineId);
}

// Also false once a newer write has ended: writes 1 and 2 begin, 2 is sent and removes the entry,
// then 1 fails and compares 0 with 1.
bool hkStillNewest(const QString& lineId, quint64 number) { return hkNewestWrites().byLine.value(lineId) == number; }

// The outbox of the container, when it is still there.
HkOutbox* hkOutboxOf(const std::weak_ptr<pobi::ContainerCore>& core) {
  try {
    return &liveContainer(core).notifier(hkOutboxProvider);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

QCoro::Task<HkWrote> writeItemStatus(pobi::ProviderContainer& providers, QString memberId, bool mayQueue,
                                     AssignmentFlat flat, AssignmentChecklistItem item, QString placeName,
                                     ChecklistStatus status, bool asTick, std::optional<QString> note) {
  // Held weakly because the container may go away while the coroutine is suspended; the outbox is
  // looked up again through it after a failed send.
  const std::weak_ptr<pobi::ContainerCore> core = providers.core();
  const HousekeepingRepository repository = providers.read(housekeepingRepositoryProvider);
  HkOutbox& outbox = providers.notifier(hkOutboxProvider);
  const bool outboxFirst = mayQueue && providers.read(hkOutboxProvider).hasWorkFor(flat.id);
  const quint64 number = hkBeginWrite(item.id);

  // Writes of a flat never overtake its queued ones.
  if (outboxFirst && co_await outbox.addItem(flat.id, item.id, item.label, note, placeName, status)) {
    hkEndWrite(item.id, number);
    co_return HkWrote::kept;
  }
  // The failure is carried out of the handler because C++ forbids co_await inside a catch block,
  // and queueing has to await.
  std::exception_ptr failure;
  try {
    if (asTick)
      co_await repository.tickItem(memberId, item.id, status == ChecklistStatus::done);
    else
      co_await repository.setItemStatus(memberId, item.id, status, note);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    hkEndWrite(item.id, number);
    co_return HkWrote::sent;
  }
  if (mayQueue && isNetworkTrouble(failure)) {
    // Checked before queueing, since a stale status queued now could later be replayed over the
    // newer one.
    if (!hkStillNewest(item.id, number)) {
      hkEndWrite(item.id, number);
      co_return HkWrote::superseded;
    }
    HkOutbox* later = hkOutboxOf(core);
    if (later && co_await later->addItem(flat.id, item.id, item.label, note, placeName, status)) {
      hkEndWrite(item.id, number);
      co_return HkWrote::kept;
    }
  }
  hkEndWrite(item.id, number);
  std::rethrow_exception(failure);
}

QCoro::Task<HkWrote> writeFlatProgress(pobi::ProviderContainer& providers, bool mayQueue, ProgressChange change,
                                       AssignmentFlat flat, QString placeName) {
  const std::weak_ptr<pobi::ContainerCore> core = providers.core();
  const HousekeepingRepository repository = providers.read(housekeepingRepositoryProvider);
  HkOutbox& outbox = providers.notifier(hkOutboxProvider);
  // One reading of the state answers both questions: work for this flat, or progress waiting for
  // any flat.
  const HkOutboxState state = providers.read(hkOutboxProvider);
  const bool outboxFirst = mayQueue && (state.hasWorkFor(flat.id) || state.hasProgressWaiting());
  if (outboxFirst && co_await outbox.addProgress(change, flat.id, placeName)) co_return HkWrote::kept;

  std::exception_ptr failure;
  try {
    const bool changed = co_await repository.applyProgress(flat.id, change);
    co_return changed ? HkWrote::sent : HkWrote::noRow;
  } catch (...) {
    failure = std::current_exception();
  }
  if (mayQueue && isNetworkTrouble(failure)) {
    HkOutbox* later = hkOutboxOf(core);
    if (later && co_await later->addProgress(change, flat.id, placeName)) co_return HkWrote::kept;
  }
  std::rethrow_exception(failure);
}

}  // namespace app
