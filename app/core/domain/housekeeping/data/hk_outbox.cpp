/*
 * Keeps housekeeping writes on the device until the backend has taken or refused them, and replays
 * them in the order they were made. HkOutbox stores an entry, shows it in its state and starts a
 * replay; flushes that come while one runs share it. A replay makes HkOutboxFlusher passes: clock
 * punches first, then progress and line writes in order, then photos. The flusher reaches the
 * notifier only through its Steps. The build number and the store's era mark work that has
 * outlived its owner, so a late coroutine stops instead of changing a newer state.
 */
#include "app/core/domain/housekeeping/data/hk_outbox.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/timeclock/data/shift_transitions.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/table_writes.h"
#include "app/core/media/batch_upload.h"
#include "app/core/media/media_fetcher.h"
#include "app/core/media/mime_types.h"
#include "app/core/media/outbox_files.h"
#include "app/core/net/network_health.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/util/uuid.h"
#include "platform/async/microtask.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"

#include <QFileInfo>
#include <QObject>

#include <coroutine>
#include <vector>

namespace app {

// -------------------------------------------------------------------------------------------------
// Failures

namespace {

// Has three outcomes: none when the failure is not a database answer, an empty string for a
// database answer without a code, and otherwise the code. The failure must not be null, since
// rethrowing a null exception_ptr is undefined.
std::optional<QString> hkRefusalCode(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    return e.code.value_or(QString());
  } catch (...) {
    return std::nullopt;
  }
}

// A storage failure without a status code compares unequal, so it is not taken for a refusal.
bool hkStorageRefusedWith(const std::exception_ptr& failure, const char* status) {
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::StorageException& e) {
    return e.statusCode == QLatin1String(status);
  } catch (...) {
    return false;
  }
}

// Entries already reported as waiting on an unexpected failure, for the whole run.
QSet<QString>& hkReportedEntries() {
  static QSet<QString> ids;
  return ids;
}

pobi::Instant hkInstantOn(const pobi::Clock& clock) { return pobi::Instant::fromEpochMicros(clock.nowMs() * 1000); }

// A new entry of the flat under a new id, made now.
HkWaiting hkNewEntry(HkKind kind, const QString& flatId, const QString& placeName, const pobi::Clock& clock) {
  HkWaiting entry;
  entry.id = newUuid();
  entry.kind = kind;
  entry.flat = flatId;
  entry.place = placeName;
  entry.at = hkInstantOn(clock);
  return entry;
}

}  // namespace

// An answer from the backend, even a refusal, proves that the network worked. A storage failure
// with status "500" is therefore false, while one without a status goes on to the classifier with
// the unknown exceptions.
bool isNetworkTrouble(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException&) {
    return false;
  } catch (const pobi::StorageException& e) {
    if (e.statusCode && !e.statusCode->isEmpty()) return false;
  } catch (const RoundRowGone&) {
    return false;
  } catch (...) {
  }
  return classifyNetworkFailure(error) != NetworkState::online;
}

// -------------------------------------------------------------------------------------------------
// State queries

std::optional<QString> HkOutboxState::progressOf(const QString& flatId) const {
  std::optional<QString> last;
  for (const HkWaiting& e : waiting)
    if (e.kind == HkKind::progress && e.flat == flatId) last = e.progress;
  return last;
}

// Inserting an existing key replaces its value, so a line changed twice shows its later entry.
QHash<QString, HkWaiting> HkOutboxState::itemsOf(const QString& flatId) const {
  QHash<QString, HkWaiting> out;
  for (const HkWaiting& e : waiting)
    if (e.kind == HkKind::item && e.flat == flatId && e.item) out.insert(*e.item, e);
  return out;
}

// An unset lineId matches only photos that belong to no line, not all photos of the flat.
QList<HkWaiting> HkOutboxState::photosOf(const QString& flatId, const std::optional<QString>& lineId) const {
  QList<HkWaiting> out;
  for (const HkWaiting& e : waiting)
    if (e.kind == HkKind::photo && e.flat == flatId && e.item == lineId) out.append(e);
  return out;
}

bool HkOutboxState::hasWorkFor(const QString& flatId) const {
  return std::any_of(waiting.begin(), waiting.end(),
                     [&](const HkWaiting& e) { return e.kind != HkKind::photo && e.flat == flatId; });
}

bool HkOutboxState::hasAnyFor(const QString& flatId) const {
  return std::any_of(waiting.begin(), waiting.end(), [&](const HkWaiting& e) { return e.flat == flatId; });
}

bool HkOutboxState::hasProgressWaiting() const {
  return std::any_of(waiting.begin(), waiting.end(), [](const HkWaiting& e) { return e.kind == HkKind::progress; });
}

// Plays the waiting progress entries through in order and names the first other flat still open.
// With A started, B started and A finished, the open list goes from A to A, B to B, and the answer
// is B's name. A flat finished and started again joins at the end.
std::optional<QString> HkOutboxState::ongoingBesides(const QString& flatId) const {
  // Flats in the order they were first recorded, with their latest name.
  QList<std::pair<QString, QString>> open;
  for (const HkWaiting& e : waiting) {
    if (e.kind != HkKind::progress || e.flat == flatId) continue;
    const auto it = std::find_if(open.begin(), open.end(), [&](const auto& o) { return o.first == e.flat; });
    if (e.progress == QLatin1String("finished")) {
      if (it != open.end()) open.erase(it);
    } else if (it != open.end()) {
      it->second = e.place;
    } else {
      open.append({e.flat, e.place});
    }
  }
  if (open.isEmpty()) return std::nullopt;
  return open.first().second;
}

// -------------------------------------------------------------------------------------------------
// One pass

HkWhy HkOutboxFlusher::reasonFor(const QString& code, const HkWaiting& entry) {
  if (code == QLatin1String("HK005")) return HkWhy::finished;
  if (code == QLatin1String("23503")) return HkWhy::gone;
  if (code == QLatin1String("HK004")) return HkWhy::oneAtATime;
  if (code == QLatin1String("HK002") && entry.kind == HkKind::progress)
    return entry.progress == QLatin1String("finished") ? HkWhy::checklist : HkWhy::noShift;
  return HkWhy::said;
}

// Must be asked again after a suspension, because the owner, the build or the store's era may have
// changed in the meantime.
bool HkOutboxFlusher::mine(quint64 generation) const { return s_.hers() && HkOutboxStore::era() == generation; }

QCoro::Task<HkFlushEnd> HkOutboxFlusher::run() {
  // A member coroutine holds only a raw this, so the local pointer keeps the flusher alive across
  // suspensions. This requires that the flusher was created as a shared_ptr.
  const std::shared_ptr<HkOutboxFlusher> self = shared_from_this();
  const quint64 generation = HkOutboxStore::era();
  if (s_.store.waiting(s_.owner).isEmpty()) co_return HkFlushEnd::empty;

  bool clear = false;
  try {
    // Punches go first because a progress write can be refused for want of a shift. If they cannot
    // be cleared, line and progress writes stay back in this pass, but photos still go.
    clear = co_await s_.punchesFirst();
  } catch (...) {
    clear = false;
  }

  // The time is read after the punches, so an entry that grew too old during that wait is refused
  // now rather than sent.
  const pobi::Instant now = s_.now();
  const QList<HkWaiting> aged = s_.store.waiting(s_.owner);
  for (const HkWaiting& entry : aged) {
    if (!mine(generation)) co_return HkFlushEnd::stopped;
    if (hkTooOld(entry, now)) refuse(entry, HkWhy::tooOld, generation);
  }

  QList<HkWaiting> writes;
  QList<HkWaiting> photos;
  const QList<HkWaiting> listed = s_.store.waiting(s_.owner);
  for (const HkWaiting& entry : listed)
    if (entry.kind != HkKind::photo) writes.append(entry);
  if (clear) {
    for (qsizetype next = 0; next < writes.size();) {
      if (!mine(generation)) co_return HkFlushEnd::stopped;
      const QList<HkWaiting> call = writes.mid(next, kHkWritesPerCall);
      const std::pair<HkSent, qsizetype> sent = co_await sendWrites(call, generation);
      // Advances by the writes settled, not by the size of the call. If a call settles 3 writes
      // and stops there with done, the next one starts at index 3. A done result settles at least
      // one write unless the generation has ended, which the check above catches, so the loop
      // cannot stand still.
      next += sent.second;
      if (sent.first == HkSent::elsewhere) co_return HkFlushEnd::stopped;
      if (sent.first == HkSent::later) co_return HkFlushEnd::waiting;
    }
  }

  // Read again because photos may have been added or removed while the writes were being sent.
  const QList<HkWaiting> afterWrites = s_.store.waiting(s_.owner);
  for (const HkWaiting& entry : afterWrites)
    if (entry.kind == HkKind::photo) photos.append(entry);
  // Shared by all photo workers of the pass. It stays empty while nothing has gone wrong, so empty
  // at the end means no photo has to wait.
  photos_ = HkFlushEnd::empty;
  std::function<QCoro::Task<void>(HkWaiting)> worker = [self, generation](HkWaiting photo) {
    return self->photoWorker(std::move(photo), generation);
  };
  const auto failed = co_await forEachAtOnce<HkWaiting>(photos, worker);
  (void)failed;

  if (!mine(generation)) co_return HkFlushEnd::stopped;
  // The photos went through but the writes were held back behind the punches, so the pass must
  // report waiting for a retry to be armed.
  if (!clear && !writes.isEmpty() && photos_ == HkFlushEnd::empty) co_return HkFlushEnd::waiting;
  co_return photos_;
}

QCoro::Task<void> HkOutboxFlusher::photoWorker(HkWaiting entry, quint64 generation) {
  // After one photo has to wait or the owner has changed, photos not yet begun are skipped. Those
  // already under way run to their end.
  if (photos_ != HkFlushEnd::empty || !mine(generation)) co_return;
  const HkSent sent = co_await send(entry, generation);
  // Stopped replaces waiting, but waiting does not replace stopped, so the order in which the
  // workers end does not matter.
  if (sent == HkSent::elsewhere)
    photos_ = HkFlushEnd::stopped;
  else if (sent == HkSent::later && photos_ == HkFlushEnd::empty)
    photos_ = HkFlushEnd::waiting;
}

QCoro::Task<HkSent> HkOutboxFlusher::send(HkWaiting entry, quint64 generation) {
  const std::shared_ptr<HkOutboxFlusher> self = shared_from_this();
  const QSet<QString> ids{entry.id};
  s_.mark(ids, true);
  HkSent sent = HkSent::later;
  try {
    sent = co_await sendOnce(entry, generation);
  } catch (...) {
    // An exception that escapes sendOnce counts as later, so the entry stays stored and its
    // sending mark is still removed below.
    sent = HkSent::later;
  }
  s_.mark(ids, false);
  co_return sent;
}

// Sends several writes in one call and returns the outcome with the number of leading writes that
// are settled, meaning applied or refused for good. The caller leaves out exactly that many before
// its next call.
QCoro::Task<std::pair<HkSent, qsizetype>> HkOutboxFlusher::sendWrites(QList<HkWaiting> writes, quint64 generation) {
  const std::shared_ptr<HkOutboxFlusher> self = shared_from_this();
  QSet<QString> ids;
  QList<ReplayWrite> calls;
  const pobi::Instant now = s_.now();
  for (const HkWaiting& entry : writes) {
    ids.insert(entry.id);
    ReplayWrite call{.flatId = entry.flat, .at = entry.at};
    if (entry.kind == HkKind::progress) {
      call.progress = entry.progress.value_or(QString());
      // Whole seconds, rounded down: a difference of 90,500,000 microseconds gives 90.
      call.ago = (now.epochMicros() - entry.at.epochMicros()) / 1'000'000;
      call.via = entry.via;
    } else {
      call.lineId = entry.item.value_or(QString());
      call.status = checklistStatusFrom(entry.status.value_or(QString()));
      call.note = entry.note;
    }
    calls.append(call);
  }
  s_.mark(ids, true);
  QList<ReplayAnswer> answers;
  std::exception_ptr failure;
  try {
    answers = co_await s_.repository.replayInOrder(calls);
  } catch (...) {
    failure = std::current_exception();
  }
  std::pair<HkSent, qsizetype> end{HkSent::done, 0};
  if (failure || answers.isEmpty()) {
    // The marks come off before the single send, which sets and removes the mark of its own entry.
    s_.mark(ids, false);
    // Without a connection nothing is known about any of the writes, so none is settled and trying
    // the first one alone would gain nothing.
    if (failure && isNetworkFailure(failure)) co_return std::pair{HkSent::later, qsizetype(0)};
    // The backend did not take the call as a whole: the first write goes alone, whose refusal is its own.
    const HkSent first = co_await send(writes.first(), generation);
    co_return std::pair{first, qsizetype(first == HkSent::done ? 1 : 0)};
  }
  // Applied entries leave the list together; the removal reaches the disk at the end of this turn.
  QStringList applied;
  auto letGo = [&] {
    if (applied.isEmpty()) return;
    s_.store.remove(s_.owner, applied, generation);
    applied.clear();
    s_.afterSend(true);
  };
  // Answers belong to writes by position, and end.second serves both as the index and as the count
  // of settled writes.
  for (const ReplayAnswer& answer : answers) {
    if (end.second >= writes.size() || !mine(generation)) break;
    const HkWaiting& entry = writes[end.second];
    if (answer.applied) {
      applied.append(entry.id);
      ++end.second;
      continue;
    }
    // The applied entries before this one are removed first, so they are gone from the store and
    // held for display even if the steps below have to wait.
    letGo();
    HkSent sent = HkSent::later;
    // Not applied but without a refusal means that the backend found no row to change.
    if (answer.refusal)
      sent = co_await failed(entry, answer.refusal, generation);
    else
      sent = co_await noRow(entry, generation);
    // A later write must not overtake one that still waits, so the rest is left alone. A refused
    // entry counts as done: applied, applied, refused, applied gives done with 4, but if the third
    // has to wait, the result is later with 2.
    if (sent != HkSent::done) {
      end.first = sent;
      break;
    }
    ++end.second;
  }
  // Covers the applied entries at the end of the list, as well as those gathered before the loop
  // was left early.
  letGo();
  s_.mark(ids, false);
  co_return end;
}

// Sends a single entry. The outcome is only noted inside the try block and handled after it,
// because co_await is not allowed in a catch handler.
QCoro::Task<HkSent> HkOutboxFlusher::sendOnce(HkWaiting entry, quint64 generation) {
  std::exception_ptr failure;
  bool noRowSeen = false;
  try {
    if (entry.kind == HkKind::photo) {
      const std::optional<QByteArray> bytes = co_await OutboxFiles::read(entry.id);
      // Without its file the photo can never be sent, so it is refused and answers done, which
      // lets the other photos go on.
      if (!bytes) {
        refuse(entry, HkWhy::fileLost, generation);
        co_return HkSent::done;
      }
      std::optional<QByteArray> poster;
      // A poster that cannot be read does not stop the photo, which is then sent without one.
      if (entry.thumb) poster = co_await OutboxFiles::read(entry.id, true);
      co_await sendPhoto(entry, *bytes, poster);
    } else if (entry.kind == HkKind::progress) {
      const qint64 age = (s_.now().epochMicros() - entry.at.epochMicros()) / 1'000'000;
      const LateProgress late = co_await s_.repository.flatProgressLate(entry.flat, age, entry.via,
                                                                        entry.progress.value_or(QString()), age);
      noRowSeen = late == LateProgress::gone;
    } else {
      const ChecklistStatus status = checklistStatusFrom(entry.status.value_or(QString()));
      const bool changed = co_await s_.repository.replayItemStatus(entry.at, s_.owner.userId,
                                                                   entry.item.value_or(QString()), entry.note, status);
      noRowSeen = !changed;
    }
    if (!noRowSeen) {
      // The entry goes before its file. If the app ends between the two, a stray file is left
      // rather than an entry without its bytes.
      s_.store.remove(s_.owner, entry.id, generation);
      if (entry.kind == HkKind::photo) co_await OutboxFiles::remove(entry.id);
      s_.afterSend(true);
      co_return HkSent::done;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (noRowSeen) co_return co_await noRow(entry, generation);
  co_return co_await failed(entry, failure, generation);
}

// Sorts a failure into three kinds: a question of rights that noRow has to settle, a final
// refusal, and anything else, which waits for another try.
QCoro::Task<HkSent> HkOutboxFlusher::failed(HkWaiting entry, std::exception_ptr failure, quint64 generation) {
  const std::optional<QString> code = hkRefusalCode(failure);
  // 42501 is PostgreSQL's code for insufficient privilege. It can come from a signed-in account of
  // another organisation as well as from a row that is gone, so the entry is not refused before
  // that is known.
  if (hkStorageRefusedWith(failure, "403") || code == QLatin1String("42501")) co_return co_await noRow(entry, generation);
  if (isPermanentPunchRefusal(failure)) {
    const HkWhy why = reasonFor(code.value_or(QString()), entry);
    // Only refusals without a reason of their own are reported. The mapped ones are expected and
    // are shown to the member.
    if (why == HkWhy::said)
      s_.report(QStringLiteral("housekeeping outbox: %1 refused (%2)").arg(hkKindName(entry.kind), code.value_or(QString())),
                failure);
    refuse(entry, why, generation);
    co_return HkSent::done;
  }
  // Lost connections are ordinary and go unreported. Other failures are reported once per entry
  // and run, since the same entry may fail again on each retry.
  if (!isNetworkFailure(failure) && !hkReportedEntries().contains(entry.id)) {
    hkReportedEntries().insert(entry.id);
    s_.report(QStringLiteral("housekeeping outbox: %1 waits on an unknown answer").arg(hkKindName(entry.kind)), failure);
  }
  co_return HkSent::later;
}

// Uploads a photo or video under the entry's own id, so a repeated try names the same proof.
// Failures are thrown on to sendOnce, which has them sorted by failed.
QCoro::Task<void> HkOutboxFlusher::sendPhoto(HkWaiting entry, QByteArray bytes, std::optional<QByteArray> poster) {
  const QString fileName = entry.file.value_or(QStringLiteral("photo.jpg"));
  // The type comes from the entry, then from the file name's extension, and last falls back to
  // image/jpeg.
  QueuedProof proof{.assignmentFlatId = entry.flat,
                    .bytes = bytes,
                    .lineId = entry.item,
                    .fileName = fileName,
                    .proofId = entry.id,
                    .mimeType = entry.mime.value_or(
                        mimeForExtension(QFileInfo(fileName).suffix()).value_or(QStringLiteral("image/jpeg"))),
                    .orgId = s_.owner.orgId,
                    .source = entry.source.value_or(QStringLiteral("upload")),
                    .posterBytes = poster};
  std::exception_ptr failure;
  try {
    co_await s_.repository.addFlatProofQueued(proof);
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  // The line is gone or not this flat's: the proof still belongs to the flat.
  if (hkRefusalCode(failure) == QLatin1String("HK006") && proof.lineId) {
    // Tried once more without the line. A second failure leaves this method as it is, with no
    // further try.
    proof.lineId.reset();
    co_await s_.repository.addFlatProofQueued(proof);
    co_return;
  }
  std::rethrow_exception(failure);
}

// Finds out why a write met no row by asking which organisation the server sees. If it is not the
// owner's, the entry stays stored and the pass stops. If it is the same, the row is really gone
// and the entry is refused. If the question itself fails, the entry waits.
QCoro::Task<HkSent> HkOutboxFlusher::noRow(HkWaiting entry, quint64 generation) {
  std::optional<QString> org;
  try {
    org = co_await s_.repository.myServerOrgId();
  } catch (...) {
    co_return HkSent::later;
  }
  if (org != s_.owner.orgId) co_return HkSent::elsewhere;
  refuse(entry, HkWhy::gone, generation);
  co_return HkSent::done;
}

void HkOutboxFlusher::refuse(const HkWaiting& entry, HkWhy why, quint64 generation) {
  // With an outdated generation nothing is moved or deleted, so the entry stays where it is for
  // its own owner.
  if (!mine(generation)) return;
  s_.store.refuse(s_.owner, entry, why, generation);
  if (entry.kind == HkKind::photo) OutboxFiles::remove(entry.id);
  // False means that nothing was sent: the state is read again, but the entry is not held for
  // display as a sent one would be.
  s_.afterSend(false);
}

// -------------------------------------------------------------------------------------------------
// The notifier

namespace {

// One replay, awaited by every flush that comes while it runs.
struct HkReplayRun {
  bool done = false;
  bool sentAny = false;
  std::vector<std::coroutine_handle<>> waiters;

  void finish() {
    done = true;
    // done is set and the list is emptied before anyone is resumed, because a resumed coroutine
    // may flush again while this loop is still running.
    for (auto h : std::exchange(waiters, {})) h.resume();
  }

  struct Awaiter {
    HkReplayRun* replay;  // the awaiting coroutine keeps it alive
    bool await_ready() const noexcept { return replay->done; }
    void await_suspend(std::coroutine_handle<> h) { replay->waiters.push_back(h); }
    void await_resume() const noexcept {}
  };
};

}  // namespace

// The state that the notifier shares with its coroutines and timers. They hold it through a
// shared_ptr, so it can outlive the HkOutbox object, and self tells them whether there is still a
// notifier to update.
struct HkOutbox::Shared {
  HkOutbox* self = nullptr;  // none once the provider is gone
  quint64 build = 0;
  std::weak_ptr<pobi::ContainerCore> core;
  pobi::Clock* clock = &pobi::Clock::instance();
  std::optional<HkOutboxStore> store;
  std::optional<HkOwner> owner;
  std::shared_ptr<HkReplayRun> running;
  // Zero means that no retry is armed.
  pobi::TimerId retry = 0;
  // Writes already sent and gone from the store, but still shown because their checklist has not
  // been read again.
  QList<HkWaiting> held;
  // The stored entries as of the last reload. hkHold compares them with the store to find what has
  // been sent since.
  QList<HkWaiting> lastRead;
};

namespace {

using Shared = HkOutbox::Shared;

// To be checked after each suspension before the shared state or the notifier is touched: a
// rebuild raises the number and a disposal clears self.
bool hkIsCurrent(const Shared& d, quint64 build) { return d.self && d.build == build; }

QSet<QString> hkIdsOf(const QList<HkWaiting>& entries) {
  QSet<QString> ids;
  for (const HkWaiting& e : entries) ids.insert(e.id);
  return ids;
}

void hkSetOutboxState(Shared& d, HkOutboxState next) { d.self->setState(std::move(next)); }

// Builds the notifier's state anew from the store and the held entries, carrying over the sending
// marks. It also replaces lastRead, so hkHold has to run before it.
void hkReload(Shared& d, quint64 build) {
  if (!d.store || !d.owner || !hkIsCurrent(d, build)) return;
  const QList<HkWaiting> stored = d.store->waiting(*d.owner);
  d.lastRead = stored;
  QSet<QString> waitingLines;
  for (const HkWaiting& e : stored)
    if (e.kind == HkKind::item) waitingLines.insert(e.flat + QLatin1Char('/') + e.item.value_or(QString()));
  // A newer waiting write of the same line takes the place of the held one. The flat and line ids
  // are joined into one key, "flat/line". Held progress entries are not affected.
  d.held.removeIf([&](const HkWaiting& e) {
    return e.kind == HkKind::item && waitingLines.contains(e.flat + QLatin1Char('/') + e.item.value_or(QString()));
  });
  HkOutboxState next;
  // Held entries come first because they are older, so the lookups in HkOutboxState that let the
  // last entry win prefer what is still waiting.
  next.waiting = d.held + stored;
  next.notSaved = d.store->notSaved(*d.owner);
  next.sending = d.self->state().sending;
  hkSetOutboxState(d, std::move(next));
}

// Sent line and progress writes stay visible until their flat's checklist is read again.
void hkHold(Shared& d) {
  if (!d.store || !d.owner) return;
  const QSet<QString> stored = hkIdsOf(d.store->waiting(*d.owner));
  QSet<QString> held = hkIdsOf(d.held);
  for (const HkWaiting& e : d.lastRead) {
    // Photos are not held. Refused entries do not get here either, since their own reload has
    // already taken them out of lastRead.
    if (e.kind == HkKind::photo || stored.contains(e.id) || held.contains(e.id)) continue;
    d.held.append(e);
    held.insert(e.id);
  }
}

void hkMark(Shared& d, quint64 build, const QSet<QString>& ids, bool sending) {
  if (!hkIsCurrent(d, build)) return;
  HkOutboxState next = d.self->state();
  if (sending)
    next.sending.unite(ids);
  else
    next.sending.subtract(ids);
  hkSetOutboxState(d, std::move(next));
}

QCoro::Task<void> hkFlushShared(std::shared_ptr<Shared> d, quint64 build);

// Starts a flush without waiting for it. The coroutine has its own shared_ptr, so it runs on after
// the task object is dropped.
void hkKickShared(const std::shared_ptr<Shared>& d, quint64 build) { (void)hkFlushShared(d, build); }

void hkArmRetry(const std::shared_ptr<Shared>& d, quint64 build) {
  if (!hkIsCurrent(*d, build)) return;
  if (d->retry) d->clock->cancel(d->retry);
  // Held weakly, so that a pending timer does not keep the shared state alive after the notifier
  // is gone.
  std::weak_ptr<Shared> weak = d;
  d->retry = d->clock->schedule(HkOutbox::kRetryMs, [weak, build] {
    const auto shared = weak.lock();
    if (!shared) return;
    // The timer has fired, so its id is cleared before the flush, which would otherwise cancel a
    // spent timer.
    shared->retry = 0;
    if (hkIsCurrent(*shared, build)) hkKickShared(shared, build);
  });
}

bool hkPunchesWaitFor(const PunchQueue& queue, const QString& orgId) {
  const QList<PendingPunch> punches = queue.all();
  return std::any_of(punches.begin(), punches.end(), [&](const PendingPunch& p) { return p.belongsTo(orgId); });
}

// Sends the clock punches first; answers whether none of the organisation still waits.
QCoro::Task<bool> hkPunchesFirst(std::shared_ptr<Shared> d, quint64 build, HkOwner owner) {
  if (!hkIsCurrent(*d, build) || d->owner != owner) co_return true;
  std::shared_ptr<const PunchQueue> queue;
  std::shared_ptr<PunchFlusher> flusher;
  try {
    pobi::ProviderContainer& c = liveContainer(d->core);
    queue = c.read(punchQueueProvider);
    flusher = c.read(punchFlusherProvider);
  } catch (...) {
    // If the queue cannot be reached, no punches are known to wait, and the writes are let
    // through.
    co_return true;
  }
  if (!queue || !flusher) co_return true;
  // Starts as true, so a queue that cannot be read counts as still holding punches.
  bool waiting = true;
  try {
    waiting = hkPunchesWaitFor(*queue, owner.orgId);
  } catch (...) {
    waiting = true;
  }
  if (!waiting) co_return true;
  try {
    // A failed flush is ignored here because the queue is checked again below, and what it still
    // holds decides the answer.
    co_await flusher->flush();
  } catch (...) {
  }
  if (hkIsCurrent(*d, build)) {
    try {
      pobi::ProviderContainer& c = liveContainer(d->core);
      c.invalidate(pendingPunchesProvider);
      c.invalidate(droppedPunchesProvider);
      // The flushed punches wrote the member's shifts.
      written(QStringLiteral("shifts"), c);
    } catch (...) {
    }
  }
  bool still = true;
  try {
    still = hkPunchesWaitFor(*queue, owner.orgId);
  } catch (...) {
    still = true;
  }
  co_return !still;
}

QCoro::Task<void> hkAwaitChecklists(std::weak_ptr<pobi::ContainerCore> core, QList<QString> flats) {
  pobi::ProviderContainer& c = liveContainer(core);
  // Started together, then awaited one by one.
  std::vector<pobi::Subscription> holds;
  for (const QString& flat : flats) {
    c.invalidate(checklistProvider(flat));
    // The subscriptions keep the invalidated providers in use until their reads have ended. They
    // are released when the coroutine returns.
    holds.push_back(c.listen(checklistProvider(flat), [] {}));
  }
  for (const QString& flat : flats) {
    const auto member = checklistProvider(flat);
    (void)co_await liveContainer(core).future(member);
  }
}

// Reads the checklists of the held entries' flats again, then lets the entries go.
QCoro::Task<void> hkReleaseHeld(std::shared_ptr<Shared> d, quint64 build, QList<HkWaiting> entries) {
  QList<QString> flats;
  for (const HkWaiting& e : entries)
    if (!flats.contains(e.flat)) flats.append(e.flat);
  bool released = false;
  try {
    QCoro::Task<void> reads = hkAwaitChecklists(d->core, flats);
    co_await pobi::withTimeout(std::move(reads), HkOutbox::kReleaseWaitMs, d->clock);
    released = true;
  } catch (...) {
    released = false;
  }
  if (!hkIsCurrent(*d, build)) co_return;
  if (!released) {
    // The retry leads to a new replay, which tries the release again as long as entries are held.
    // A retry that is already armed is left as it is.
    if (!d->retry) hkArmRetry(d, build);
    co_return;
  }
  // Only the entries given at the start are let go. Those sent while the checklists were being
  // read may not be in them yet and stay held.
  const QSet<QString> ids = hkIdsOf(entries);
  d->held.removeIf([&](const HkWaiting& e) { return ids.contains(e.id); });
  hkReload(*d, build);
}

void hkInvalidateAfterSending(std::weak_ptr<pobi::ContainerCore> core, bool linesOrProgress, const QSet<QString>& photoFlats) {
  try {
    pobi::ProviderContainer& c = liveContainer(core);
    // Line and progress writes affect the housekeeping data at large, which is refreshed as a
    // whole. Photos alone only need the proofs of their own flats.
    if (linesOrProgress) {
      invalidateHousekeepingOn(c);
      return;
    }
    for (const QString& flat : photoFlats) c.invalidate(flatProofsProvider(flat));
  } catch (...) {
  }
}

QCoro::Task<void> hkReplayBody(std::shared_ptr<Shared> d, quint64 build, std::shared_ptr<HkReplayRun> replay) {
  if (!hkIsCurrent(*d, build) || !d->store || !d->owner) co_return;
  // This replay takes the place of the armed retry. A new one is set at the end if entries still
  // have to wait.
  if (d->retry) {
    d->clock->cancel(d->retry);
    d->retry = 0;
  }
  std::optional<HousekeepingRepository> repository;
  try {
    repository = liveContainer(d->core).read(housekeepingRepositoryProvider);
  } catch (...) {
    co_return;
  }
  // Copies, because a rebuild during a suspension can replace the store and the owner in the
  // shared state while this replay still refers to the old ones.
  const HkOutboxStore store = *d->store;
  const HkOwner owner = *d->owner;
  auto hers = [d, build, owner] { return hkIsCurrent(*d, build) && d->owner == owner; };

  // Collects the entries of all passes, so that what was sent can be told at the end as those
  // neither waiting nor refused.
  QHash<QString, HkWaiting> seen;
  HkFlushEnd last = HkFlushEnd::empty;
  for (;;) {
    const QList<HkWaiting> before = store.waiting(owner);
    for (const HkWaiting& e : before) seen.insert(e.id, e);
    HkOutboxFlusher::Steps steps{
        .store = store,
        .repository = *repository,
        .owner = owner,
        .hers = hers,
        .punchesFirst = [d, build, owner] { return hkPunchesFirst(d, build, owner); },
        .mark = [d, build](const QSet<QString>& ids, bool on) { hkMark(*d, build, ids, on); },
        .afterSend =
            [d, build, replay](bool sent) {
              if (!hkIsCurrent(*d, build)) return;
              if (sent) {
                replay->sentAny = true;
                // The order matters: hkHold needs the old lastRead, which hkReload overwrites.
                hkHold(*d);
              }
              hkReload(*d, build);
            },
        .now = [d] { return hkInstantOn(*d->clock); },
        .report = [](const QString& what, std::exception_ptr e) { CrashReporting::report(what, e); }};
    const auto flusher = std::make_shared<HkOutboxFlusher>(std::move(steps));
    last = co_await flusher->run();
    if (last != HkFlushEnd::empty || !hers()) break;
    // Entries added while the pass ran get a pass of their own.
    const QList<HkWaiting> after = store.waiting(owner);
    // Only an id not seen before brings another pass, so entries that were already tried cannot
    // keep the loop going.
    if (std::none_of(after.begin(), after.end(), [&](const HkWaiting& e) { return !seen.contains(e.id); })) break;
  }
  if (!hers()) co_return;

  hkReload(*d, build);
  if (replay->sentAny) {
    const QSet<QString> waiting = hkIdsOf(store.waiting(owner));
    QSet<QString> refused;
    for (const HkNotSaved& n : store.notSaved(owner)) refused.insert(n.id);
    bool linesOrProgress = false;
    QSet<QString> photoFlats;
    for (const HkWaiting& e : seen) {
      if (waiting.contains(e.id) || refused.contains(e.id)) continue;
      if (e.kind == HkKind::photo)
        photoFlats.insert(e.flat);
      else
        linesOrProgress = true;
    }
    hkInvalidateAfterSending(d->core, linesOrProgress, photoFlats);
  }
  // Not awaited, so those waiting on the flush are not kept back while the checklists are read.
  if (!d->held.isEmpty()) (void)hkReleaseHeld(d, build, d->held);
  if (last == HkFlushEnd::waiting && !store.waiting(owner).isEmpty()) hkArmRetry(d, build);
}

QCoro::Task<void> hkRunReplay(std::shared_ptr<Shared> d, quint64 build, std::shared_ptr<HkReplayRun> replay) {
  try {
    co_await hkReplayBody(d, build, replay);
  } catch (...) {
  }
  // A rebuild may have put another replay in place, which must not be cleared. The reset comes
  // before finish, so that a caller resumed there can start a fresh replay.
  if (d->running == replay) d->running.reset();
  // Reached even when the body throws, since otherwise the waiting flushes would never resume.
  replay->finish();
}

QCoro::Task<void> hkFlushShared(std::shared_ptr<Shared> d, quint64 build) {
  std::shared_ptr<HkReplayRun> replay = d->running;
  // Joins the replay that is running or starts one. It is stored before it starts because the
  // coroutine runs at once, up to its first suspension, and may even end there. The local pointer
  // keeps it alive for the awaiter, which holds only a raw one.
  if (!replay || replay->done) {
    replay = std::make_shared<HkReplayRun>();
    d->running = replay;
    (void)hkRunReplay(d, build, replay);
  }
  co_await HkReplayRun::Awaiter{replay.get()};
}

// Writes the file first and the entry after it, so that a stored entry has its bytes on disk. If
// the entry is not kept, the file is removed again. Keeping a photo does not itself start a
// replay.
QCoro::Task<HkAdd> hkAddPhotoShared(std::shared_ptr<Shared> d, quint64 build, QString flatId,
                                  std::optional<QString> lineId, PickedPhoto photo, QString placeName) {
  if (!d->store || !d->owner) co_return HkAdd::off;
  const HkOutboxStore store = *d->store;
  const HkOwner owner = *d->owner;
  const qint64 size = photo.bytes.size();
  if (!store.hasRoomFor(owner, size)) co_return HkAdd::full;
  // Read before the file is written, so the store can tell if its era has changed by the time the
  // entry is added.
  const quint64 generation = HkOutboxStore::era();
  const QString id = newUuid();
  const bool written = co_await OutboxFiles::write(id, photo.bytes, photo.posterBytes);
  if (!written) co_return HkAdd::off;

  HkWaiting entry = hkNewEntry(HkKind::photo, flatId, placeName, *d->clock);
  // The file was written under this id, and the flusher finds it again by the entry's id.
  entry.id = id;
  entry.item = lineId;
  entry.file = photo.name;
  entry.mime = photo.mimeType ? photo.mimeType : mimeForExtension(QFileInfo(photo.name).suffix());
  entry.source = photo.source == TaskAttachmentSource::camera ? QStringLiteral("camera") : QStringLiteral("upload");
  entry.size = size;
  entry.video = photo.isVideo;
  entry.thumb = photo.posterBytes.has_value();
  HkAdd added = store.add(owner, entry, generation);
  if (added == HkAdd::kept) {
    hkReload(*d, build);
    if (co_await store.onDisk(owner)) co_return HkAdd::kept;
    hkReload(*d, build);
    added = HkAdd::off;
  }
  co_await OutboxFiles::remove(id);
  co_return added;
}

}  // namespace

HkOutbox::HkOutbox() : d_(std::make_shared<Shared>()) {}

// Coroutines still running keep the shared state and see from the empty self that there is no
// notifier left to update.
HkOutbox::~HkOutbox() { d_->self = nullptr; }

HkOutboxState HkOutbox::build() {
  pobi::Ref& r = ref();
  // Raising the number first makes the work of earlier builds outdated, timers included, before
  // any of the shared state is replaced.
  const quint64 build = ++d_->build;
  d_->self = this;
  // Flushes from now on start their own replay instead of joining that of the earlier build, which
  // still resumes its own waiters.
  d_->running.reset();
  d_->held.clear();
  d_->lastRead.clear();
  d_->core = r.container().core();
  d_->clock = &r.clock();
  // Watched rather than read, so that a change of the preferences or of the owner builds the
  // notifier again.
  pobi::Prefs* prefs = r.watch(optionalPreferencesProvider);
  d_->store = prefs ? std::optional<HkOutboxStore>(HkOutboxStore(*prefs)) : std::nullopt;
  d_->owner = r.watch(hkOwnerProvider);

  const std::shared_ptr<Shared> d = d_;
  ComeBack* comeBack = &MediaFetcher::comeBack();
  // The connection is tied to the ComeBack object and not to this notifier, so it has to be cut by
  // hand on disposal.
  const QMetaObject::Connection connection = QObject::connect(comeBack, &ComeBack::changed, comeBack, [d, build](int) {
    if (hkIsCurrent(*d, build)) hkKickShared(d, build);
  });
  r.onDispose([d, build, connection] {
    QObject::disconnect(connection);
    // If a newer build has already begun, the shared state belongs to it and must be left alone.
    if (d->build != build) return;
    ++d->build;  // work of this build is no longer current
    d->self = nullptr;
    if (d->retry) d->clock->cancel(d->retry);
    d->retry = 0;
  });

  // Without preferences or an owner the outbox is off: its state is empty, and the add methods
  // answer false or off.
  if (!d_->store || !d_->owner) return {};
  d_->lastRead = d_->store->waiting(*d_->owner);
  if (!d_->lastRead.isEmpty()) {
    // Right after the build, once the notifier's state is in place.
    std::weak_ptr<Shared> weak = d_;
    pobi::microtask([weak, build] {
      if (const auto shared = weak.lock(); shared && hkIsCurrent(*shared, build)) hkKickShared(shared, build);
    });
  }
  return HkOutboxState{d_->lastRead, d_->store->notSaved(*d_->owner), {}};
}

QCoro::Task<void> HkOutbox::flush() { return hkFlushShared(d_, d_->build); }

void HkOutbox::kick() { hkKickShared(d_, d_->build); }

namespace {

QCoro::Task<bool> hkQueueEntry(std::shared_ptr<Shared> d, HkWaiting entry) {
  if (!d->store || !d->owner) co_return false;
  const HkOutboxStore store = *d->store;
  const HkOwner owner = *d->owner;
  const quint64 build = d->build;
  if (store.add(owner, entry) != HkAdd::kept) co_return false;
  hkReload(*d, build);
  // Sending starts without waiting for the disk. The answer to the caller still depends on the
  // disk alone.
  hkKickShared(d, build);
  // The member is told the write is kept only once it survives a kill.
  const bool landed = co_await store.onDisk(owner);
  if (!landed) hkReload(*d, build);
  co_return landed;
}

}  // namespace

// Not a coroutine itself: the entry, with its id and time, is made during the call, so the time is
// that of the member's action and not of the later send.
QCoro::Task<bool> HkOutbox::addItem(QString flatId, QString lineId, QString lineLabel, std::optional<QString> note,
                                    QString placeName, ChecklistStatus status) {
  HkWaiting entry = hkNewEntry(HkKind::item, flatId, placeName, *d_->clock);
  entry.item = lineId;
  entry.label = lineLabel;
  entry.status = checklistStatusName(status);
  entry.note = note;
  return hkQueueEntry(d_, std::move(entry));
}

// The change is stored by name, together with whether it sets the start or the finish and how the
// flat was finished. The replay later works out its age from the entry's time.
QCoro::Task<bool> HkOutbox::addProgress(ProgressChange change, QString flatId, QString placeName) {
  HkWaiting entry = hkNewEntry(HkKind::progress, flatId, placeName, *d_->clock);
  entry.progress = progressName(change.to);
  entry.start = change.setsStart;
  entry.finish = change.setsFinish;
  entry.via = change.finishedVia;
  return hkQueueEntry(d_, std::move(entry));
}

QCoro::Task<HkAdd> HkOutbox::addPhoto(QString flatId, std::optional<QString> lineId, PickedPhoto photo,
                                      QString placeName) {
  return hkAddPhotoShared(d_, d_->build, std::move(flatId), std::move(lineId), std::move(photo), std::move(placeName));
}

// Takes a photo off the list without sending it. The entry is removed before the file, whose
// deletion is not awaited.
void HkOutbox::letGoPhoto(const QString& id) {
  if (!d_->store || !d_->owner) return;
  d_->store->remove(*d_->owner, id);
  OutboxFiles::remove(id);
  hkReload(*d_, d_->build);
}

void HkOutbox::clearNotSaved() {
  if (!d_->store || !d_->owner) return;
  d_->store->clearNotSaved(*d_->owner);
  hkReload(*d_, d_->build);
}

// Adds up the waiting entries of the current user over all organisations: 2 in one and 3 in
// another give 5. Entries of other users on the device are not counted.
int HkOutbox::waitingEverywhere() const {
  if (!d_->store || !d_->owner) return 0;
  int count = 0;
  for (const HkOwner& owner : d_->store->owners())
    if (owner.userId == d_->owner->userId) count += int(d_->store->waiting(owner).size());
  return count;
}

// Gives no owner while the profile is not loaded or there is none, which keeps the outbox off
// until then. Watching the profile makes a later sign-in or change of organisation reach it.
std::optional<HkOwner> hkOwnerOf(pobi::Ref& ref) {
  const pobi::AsyncValue<ProfileValue> profile = ref.watch(profileProvider);
  const ProfileValue* loaded = profile.valueOrNull();
  if (!loaded || !loaded->has_value()) return std::nullopt;
  return HkOwner{(*loaded)->orgId(), (*loaded)->id()};
}

}  // namespace app
