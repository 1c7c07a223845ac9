#pragma once
// Sends one share job through the chat outbox, chat by chat: each chat's messages go as one batch in
// order, the next chat waits until the batch has settled, and every id that lands is saved into the
// job, so a job read back after a restart sends nothing twice. A run whose owner goes away stops
// without finishing; the job stays on disk for the next start.
#include "app/core/platform/share_in/share_send_job.h"
#include "app/features/chat/data/chat_outbox.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace app {

// Ends once, when the owner of a run (the share-in host) goes away.
class ShareEnd {
 public:
  [[nodiscard]] bool ended() const { return ended_; }
  void end();
  int onEnd(std::function<void()> fn);
  void drop(int id);

 private:
  bool ended_ = false;
  int next_ = 0;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
};

// What a run needs of the chat outbox.
class ShareOutboxPort {
 public:
  virtual ~ShareOutboxPort() = default;
  // Each returns an id for `stop`.
  virtual int onChange(std::function<void()> fn) = 0;
  virtual int onLanded(std::function<void(const QString& id)> fn) = 0;
  virtual void stop(int id) = 0;
  // No queued message has the id, or it failed for a reason other than the network.
  [[nodiscard]] virtual bool settled(const QString& id) const = 0;
  virtual void sendInOrder(QList<OutgoingMessage> batch, OutboxVoice voice) = 0;
  [[nodiscard]] virtual std::shared_ptr<ShareEnd> end() const = 0;
};

// The port over the session's chat outbox; it listens only while the session lasts.
[[nodiscard]] std::shared_ptr<ShareOutboxPort> chatOutboxPort(pobi::ProviderContainer& container,
                                                              std::shared_ptr<ShareEnd> end);

struct ShareSendCallbacks {
  // The outbox message of one message of a chat; throws when its file cannot be read.
  std::function<OutgoingMessage(const ShareSendChat&, const ShareSendMessage&)> outgoing;
  std::function<OutboxVoice(const ShareSendChat&)> voice;
  // After an id landed: the job with every id landed so far.
  std::function<void(const ShareSendJob&)> save;
  // Once every chat was handled.
  std::function<QCoro::Task<void>()> finished;
};

// Completes when the job is sent (after `finished`), stopped, or failed (the failure passes on).
QCoro::Task<void> runShareSend(std::shared_ptr<ShareOutboxPort> port, ShareSendCallbacks callbacks, ShareSendJob job);

}  // namespace app
