/*
 * Parks picked photos as entries of a per-target list, runs their uploads through forEachAtOnce
 * and updates the list as each one ends. The container may be disposed during any wait, so the
 * code keeps only a ParkedList and asks it again afterwards. A failed entry keeps its photo and
 * error; its own retry and the action of the closing message both start a new uploadAll with the
 * same batch.
 */
#include "app/core/media/batch_upload.h"

#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"

namespace app {

namespace {

// One counter serves the lists of all targets, so an id is not repeated between them either.
quint64& pendingCounter() {
  static quint64 n = 0;
  return n;
}

}  // namespace

// Named, not anonymous: the coroutine frame of uploadAll holds it.
namespace batch_upload_detail {

// A weak hold on one target's parked list: it answers the notifier only while that notifier is
// still the live one of its provider, so nothing reaches a disposed container.
struct ParkedList {
  std::weak_ptr<pobi::ElementBase> element;
  PendingUploads* notifier = nullptr;

  // Null once the element is gone or disposed, its container core is gone or disposed, or the
  // element now holds another notifier. The stored pointer is compared before it is handed out,
  // never followed.
  [[nodiscard]] PendingUploads* live() const {
    auto el = element.lock();
    if (!el || el->disposed || !el->core || el->core->disposed) return nullptr;
    auto* typed = dynamic_cast<pobi::NotifierElement<PendingUploads>*>(el.get());
    return typed && typed->notifier.get() == notifier ? notifier : nullptr;
  }
  [[nodiscard]] pobi::ProviderContainer* container() const {
    // The lock is held here as well, so the element cannot go away between the check and the read
    // of its owner.
    auto el = element.lock();
    return live() ? el->core->owner : nullptr;
  }
};

}  // namespace batch_upload_detail

namespace {

using batch_upload_detail::ParkedList;

std::optional<ParkedList> parkedListOf(pobi::ProviderContainer& container, const QString& target) {
  try {
    const auto provider = pendingUploadsProvider(target);
    PendingUploads& notifier = container.notifier(provider);
    pobi::ElementBase* el = container.core()->find(provider.id());
    if (!el) return std::nullopt;
    return ParkedList{el->weak_from_this(), &notifier};
  } catch (const pobi::StateError&) {
    return std::nullopt;
  }
}

}  // namespace

QString uploadTarget(const QString& ownerId, const QString& slot) { return ownerId + QLatin1Char('/') + slot; }

PendingUpload PendingUploads::park(PickedPhoto photo, std::function<void()> retry) {
  PendingUpload entry{QStringLiteral("pending-") + QString::number(++pendingCounter()), std::move(photo), nullptr,
                      std::move(retry)};
  QList<PendingUpload> next = state();
  next.append(entry);
  setState(std::move(next));
  return entry;
}

void PendingUploads::landed(const QString& id) {
  QList<PendingUpload> next = state();
  next.removeIf([&id](const PendingUpload& e) { return e.id == id; });
  setState(std::move(next));
}

void PendingUploads::failed(const QString& id, std::exception_ptr failure) {
  QList<PendingUpload> next = state();
  // An id that is no longer parked matches nothing, so a late failure does not bring back an entry
  // that was let go.
  for (PendingUpload& e : next)
    if (e.id == id) e.error = failure;
  setState(std::move(next));
}

bool PendingUploads::alive() const {
  try {
    return ref().mounted();
  } catch (...) {
    return false;
  }
}

QCoro::Task<void> uploadAll(pobi::ProviderContainer& container, UploadBatch batch, QList<PickedPhoto> photos) {
  if (photos.isEmpty()) co_return;
  const std::optional<ParkedList> parked = parkedListOf(container, batch.target);
  if (!parked) co_return;

  QList<PendingUpload> entries;
  for (const PickedPhoto& photo : photos) {
    // Holds the list weakly: this function is stored in the notifier's own state, and a strong
    // hold would keep the two alive through each other. It parks the photo as a new entry and does
    // not remove the old one; its caller does that.
    std::function<void()> retry = [list = *parked, batch, photo] {
      if (pobi::ProviderContainer* c = list.container()) uploadAll(*c, batch, {photo});
    };
    entries.append(parked->live()->park(photo, std::move(retry)));
  }

  const UploadAction upload = batch.upload;
  const ParkedList list = *parked;
  // The coroutine reads upload and list from the function object, so that object must outlive it;
  // each worker keeps its own copy in its frame.
  std::function<QCoro::Task<void>(PendingUpload)> one = [upload, list](PendingUpload entry) -> QCoro::Task<void> {
    std::exception_ptr failure;
    try {
      co_await upload(entry.photo);
    } catch (...) {
      failure = std::current_exception();
    }
    if (PendingUploads* n = list.live()) {
      if (failure) n->failed(entry.id, failure);
      else n->landed(entry.id);
    }
    // Thrown again after the entry is marked, because forEachAtOnce learns of a failure only
    // through the exception.
    if (failure) std::rethrow_exception(failure);
  };
  QCoro::Task<QList<std::pair<PendingUpload, std::exception_ptr>>> running =
      forEachAtOnce<PendingUpload>(entries, std::move(one));
  const QList<std::pair<PendingUpload, std::exception_ptr>> failures = co_await std::move(running);

  if (!list.live()) co_return;
  // Runs after failed batches too, since some of the photos may have landed.
  if (batch.refresh) batch.refresh();
  if (failures.isEmpty()) co_return;
  if (batch.messenger) batch.messenger->failureHaptic();
  if (!batch.messenger || !batch.messenger->isShown() || !batch.texts) co_return;

  QStringList failedIds;
  for (const auto& [entry, failure] : failures) failedIds.append(entry.id);
  std::function<void()> tryAgain = [list, batch, failedIds] {
    PendingUploads* n = list.live();
    if (!n) return;
    // Only those still parked: not let go, not retried from their tile meanwhile.
    QList<PickedPhoto> again;
    // A copy, because landed() replaces the notifier's state while this loop still reads the
    // entries.
    const QList<PendingUpload> parkedNow = n->state();
    for (const QString& id : failedIds) {
      const auto it = std::find_if(parkedNow.begin(), parkedNow.end(), [&id](const PendingUpload& e) { return e.id == id; });
      if (it == parkedNow.end()) continue;
      again.append(it->photo);
      // Removed before the new upload starts: uploadAll parks the photo under a fresh id, and it
      // would otherwise stand in the list twice.
      n->landed(id);
    }
    if (pobi::ProviderContainer* c = list.container()) uploadAll(*c, batch, again);
  };
  const AppLocalizations& texts = *batch.texts;
  // Counts all failures but gives the reason of only the first to happen: with 2 of 5 failed, the
  // text gets 2 and the line explains the earlier one.
  batch.messenger->error(texts.uploadSomeFailed(failures.size()), failureReason(texts, failures.first().second),
                         texts.commonRetry(), std::move(tryAgain));
}

}  // namespace app
