/*
 * Drives a share job over a small port to the chat outbox, one chat at a time. The run sends a
 * chat's remaining messages, then sleeps in settle until queue changes show that they have all
 * settled or the owner's ShareEnd fires. Landings arrive by a separate listener, which updates the
 * shared job state that later chats are checked against. ShareEnd also closes the port's own
 * listening, so after it neither changes nor landings reach the run.
 */
#include "app/features/chat/data/share_send_run.h"

#include "app/core/data/held_container.h"
#include "app/core/media/completer.h"

#include <QSet>

namespace app {

void ShareEnd::end() {
  if (ended_) return;
  ended_ = true;
  // The list is moved out before the calls, so a listener may call drop or onEnd without
  // disturbing the loop. The flag is already set by then, and a second call does nothing.
  auto listeners = std::move(listeners_);
  for (auto& [id, fn] : listeners) fn();
}

int ShareEnd::onEnd(std::function<void()> fn) {
  listeners_.emplace_back(++next_, std::move(fn));
  return next_;
}

void ShareEnd::drop(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

namespace {

class ChatOutboxPort : public ShareOutboxPort, public std::enable_shared_from_this<ChatOutboxPort> {
 public:
  ChatOutboxPort(pobi::ProviderContainer& c, std::shared_ptr<ShareEnd> end) : held_(c), end_(std::move(end)) {
    endId_ = end_->onEnd([this] { close(); });
    queue_ = c.listen(chatOutboxProvider, [this] {
      // Loops over a copy, because a callback may lead to stop or close, which erase from the
      // member list. A callback stopped during a pass can therefore still run once in that pass.
      auto changes = changes_;
      for (auto& [id, fn] : changes) fn();
    });
    landedId_ = c.notifier(chatOutboxProvider).onLanded([this](const ChatMessage& m) {
      auto landed = landed_;
      for (auto& [id, fn] : landed) fn(m.id);
    });
  }
  ~ChatOutboxPort() override {
    // The end listener holds a bare this, so it must be gone before the port is.
    end_->drop(endId_);
    close();
  }

  int onChange(std::function<void()> fn) override {
    changes_.emplace_back(++next_, std::move(fn));
    return next_;
  }
  int onLanded(std::function<void(const QString&)> fn) override {
    landed_.emplace_back(++next_, std::move(fn));
    return next_;
  }
  void stop(int id) override {
    std::erase_if(changes_, [id](const auto& l) { return l.first == id; });
    std::erase_if(landed_, [id](const auto& l) { return l.first == id; });
  }
  [[nodiscard]] bool settled(const QString& id) const override {
    pobi::ProviderContainer* c = held_.get();
    // With the session gone nothing can be known about the message, so it does not count as
    // settled.
    if (!c) return false;
    for (const OutgoingMessage& m : c->read(chatOutboxProvider)) {
      if (m.id != id) continue;
      // A pending entry, or a failed one that waits for the network, may still go out and keeps
      // the run waiting.
      return m.status == OutgoingStatus::failed && !m.waitsForNetwork;
    }
    // An id no longer in the queue counts as settled, whether its message landed or was dropped.
    return true;
  }
  void sendInOrder(QList<OutgoingMessage> batch, OutboxVoice voice) override {
    if (pobi::ProviderContainer* c = held_.get()) c->notifier(chatOutboxProvider).sendInOrder(batch, voice);
  }
  [[nodiscard]] std::shared_ptr<ShareEnd> end() const override { return end_; }

 private:
  void close() {
    queue_.close();
    // Both the owner's end and the destructor come here; -1 marks the landing listener as already
    // removed.
    if (landedId_ >= 0) {
      if (pobi::ProviderContainer* c = held_.get()) c->notifier(chatOutboxProvider).stopListening(landedId_);
      landedId_ = -1;
    }
    changes_.clear();
    landed_.clear();
  }

  HeldContainer held_;
  std::shared_ptr<ShareEnd> end_;
  int endId_ = 0;
  pobi::Subscription queue_;
  int landedId_ = -1;
  int next_ = 0;
  std::vector<std::pair<int, std::function<void()>>> changes_;
  std::vector<std::pair<int, std::function<void(const QString&)>>> landed_;
};

bool allSettled(const ShareOutboxPort& port, const QStringList& ids) {
  for (const QString& id : ids)
    if (!port.settled(id)) return false;
  return true;
}

// True once every id has settled; false when the owner went away first.
QCoro::Task<bool> settle(std::shared_ptr<ShareOutboxPort> port, QStringList ids) {
  if (allSettled(*port, ids)) co_return true;
  const std::shared_ptr<ShareEnd> end = port->end();
  // Must come before onEnd: an end that has already fired never calls new listeners, and the wait
  // below could then last forever.
  if (end->ended()) co_return false;
  Completer<bool> answer;
  // Captures the bare pointer, since a shared one stored inside the port's own list would keep the
  // port alive in a cycle. The coroutine's parameter holds the port during the wait.
  const int changeId = port->onChange([port = port.get(), ids, answer]() mutable {
    if (allSettled(*port, ids)) answer.complete(true);
  });
  const int endId = end->onEnd([answer]() mutable { answer.complete(false); });
  auto waiting = answer.future();
  const bool settled = co_await std::move(waiting);
  port->stop(changeId);
  end->drop(endId);
  // The owner may have gone between the answer and this point, so even a settled batch then
  // reports false.
  co_return settled && !end->ended();
}

struct RunState {
  ShareSendJob current;
};

}  // namespace

std::shared_ptr<ShareOutboxPort> chatOutboxPort(pobi::ProviderContainer& container, std::shared_ptr<ShareEnd> end) {
  return std::make_shared<ChatOutboxPort>(container, std::move(end));
}

QCoro::Task<void> runShareSend(std::shared_ptr<ShareOutboxPort> port, ShareSendCallbacks callbacks, ShareSendJob job) {
  auto state = std::make_shared<RunState>(RunState{job});
  const QStringList all = job.ids();
  const QSet<QString> ofJob(all.cbegin(), all.cend());
  const auto save = callbacks.save;
  // Registered before the first batch, so no landing of this run is missed. The outbox reports
  // landings of other messages too, and those are ignored, as are repeats.
  const int landedId = port->onLanded([state, ofJob, save](const QString& id) {
    if (!ofJob.contains(id) || state->current.landed.contains(id)) return;
    state->current = state->current.withLanded({id});
    if (save) save(state->current);
  });
  // Removes the landing listener on every way out, including an early return or an exception from
  // a callback.
  struct Unlisten {
    ShareOutboxPort* port;
    int id;
    ~Unlisten() { port->stop(id); }
  } unlisten{port.get(), landedId};
  const std::shared_ptr<ShareEnd> end = port->end();
  for (const ShareSendChat& chat : job.chats) {
    if (end->ended()) co_return;
    // These pointers lead into job, which stays unchanged during the run; progress goes to
    // state->current. With messages a, b, c and a already landed, the batch is b and c.
    QList<const ShareSendMessage*> left;
    for (const ShareSendMessage& m : chat.messages)
      if (!state->current.landed.contains(m.id)) left.append(&m);
    if (left.isEmpty()) continue;
    QList<OutgoingMessage> batch;
    QStringList ids;
    for (const ShareSendMessage* m : left) {
      // The whole batch is built before anything is queued, so a file that cannot be read stops
      // the run with none of this chat's messages sent by it.
      batch.append(callbacks.outgoing(chat, *m));
      ids.append(m->id);
    }
    if (end->ended()) co_return;
    port->sendInOrder(batch, callbacks.voice ? callbacks.voice(chat) : OutboxVoice{});
    auto settling = settle(port, ids);
    if (!co_await std::move(settling)) co_return;
  }
  // Reached when each chat's messages have settled or landed before, which includes messages that
  // failed for good.
  if (callbacks.finished) {
    auto finishing = callbacks.finished();
    co_await std::move(finishing);
  }
}

}  // namespace app
