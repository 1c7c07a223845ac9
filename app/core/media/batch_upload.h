#pragma once
// Several photos or videos added at once: each is parked as a tile at once, they go up three at a
// time, a landed one's tile goes away, a failed one stays with a way to try again or let it go, and
// one message after the batch says how many did not upload.
#include "app/core/media/completer.h"
#include "app/core/media/picked_photo.h"
#include "platform/state/provider.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace app {

class AppLocalizations;

namespace detail {
template <typename T>
struct AtOnceRun {
  std::deque<T> queue;
  QList<std::pair<T, std::exception_ptr>> failures;
  int workers = 0;
  Completer<bool> done;
};

template <typename T>
QCoro::Task<void> atOnceWorker(std::shared_ptr<AtOnceRun<T>> run, std::function<QCoro::Task<void>(T)> action) {
  while (!run->queue.empty()) {
    T item = run->queue.front();
    run->queue.pop_front();
    std::exception_ptr failure;
    try {
      co_await action(item);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) run->failures.append({std::move(item), failure});
  }
  if (--run->workers == 0) run->done.complete(true);
}
}  // namespace detail

inline constexpr int kUploadWorkers = 3;

// Runs the action on every item with three workers (always three) and gives the items whose action
// failed, with their failures, in the order the failures happened. Never fails itself.
template <typename T>
QCoro::Task<QList<std::pair<T, std::exception_ptr>>> forEachAtOnce(QList<T> items,
                                                                   std::function<QCoro::Task<void>(T)> action) {
  auto run = std::make_shared<detail::AtOnceRun<T>>();
  run->queue.assign(items.begin(), items.end());
  run->workers = kUploadWorkers;
  for (int i = 0; i < kUploadWorkers; ++i) detail::atOnceWorker<T>(run, action);
  QCoro::Task<bool> allDone = run->done.future();
  co_await std::move(allDone);
  QList<std::pair<T, std::exception_ptr>> failures = run->failures;
  co_return failures;
}

// The key of one list of parked uploads: the owner's id, "/" and the slot ("attachment", "proof",
// "item-<id>", "step-<id>", ...).
[[nodiscard]] QString uploadTarget(const QString& ownerId, const QString& slot);

struct PendingUpload {
  QString id;  // "pending-<n>", unique for the run
  PickedPhoto photo;
  std::exception_ptr error;     // none while it uploads
  std::function<void()> retry;  // a fresh upload of this one photo

  bool operator==(const PendingUpload& other) const {
    return id == other.id && photo == other.photo && error == other.error;
  }
};

class PendingUploads : public pobi::Notifier<QList<PendingUpload>> {
 public:
  QList<PendingUpload> build() override { return {}; }

  // Appends a new entry with a fresh id and gives it.
  PendingUpload park(PickedPhoto photo, std::function<void()> retry);
  // Removes the entry (it landed, was let go, or is about to be retried).
  void landed(const QString& id);
  // Marks the entry failed; the others keep their places.
  void failed(const QString& id, std::exception_ptr failure);
  // Still the live notifier of its provider.
  [[nodiscard]] bool alive() const;
};

// Parked entries live as long as the session's provider container.
inline const pobi::NotifierProviderFamily<PendingUploads, QString> pendingUploadsProvider{
    "pendingUploadsProvider", [](pobi::Ref&, const QString&) { return std::make_unique<PendingUploads>(); }};

// Where the batch's message goes: the messenger of the screen that started it, which may be gone
// by the time the batch ends.
class UploadMessenger {
 public:
  virtual ~UploadMessenger() = default;
  [[nodiscard]] virtual bool isShown() const = 0;
  // An error message with a second line and one action.
  virtual void error(const QString& text, const QString& line, const QString& actionLabel,
                     std::function<void()> action) = 0;
  // The haptic of a failed action; given whether or not the messenger is shown.
  virtual void failureHaptic() {}
};

using UploadAction = std::function<QCoro::Task<void>(PickedPhoto)>;

struct UploadBatch {
  std::shared_ptr<const AppLocalizations> texts;
  std::shared_ptr<UploadMessenger> messenger;
  UploadAction upload;             // uploads one photo and writes its row
  std::function<void()> refresh;   // the feature's refresh, run once after the batch
  QString target;
};

// Parks every photo under the batch's target and uploads them three at a time. Callers start it
// and do not wait. Nothing happens when the container is already disposed.
QCoro::Task<void> uploadAll(pobi::ProviderContainer& container, UploadBatch batch, QList<PickedPhoto> photos);

}  // namespace app
