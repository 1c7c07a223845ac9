// A share job goes out chat by chat over the outbox: the next chat waits until the batch has settled,
// every id that lands is saved into the job once, and a run whose owner went away stops unfinished so
// the job on disk resumes later without sending anything twice.
#include "app/features/chat/data/share_send_run.h"

#include "tests/platform/channels/wait_task.h"
#include "tests/support/event_wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace app;

namespace {

// The outbox as the run sees it: what was queued, and the test says when a message lands or fails.
class FakeOutbox : public ShareOutboxPort {
 public:
  int onChange(std::function<void()> fn) override {
    changes.emplace_back(++next, std::move(fn));
    return next;
  }
  int onLanded(std::function<void(const QString&)> fn) override {
    landedListeners.emplace_back(++next, std::move(fn));
    return next;
  }
  void stop(int id) override {
    std::erase_if(changes, [id](const auto& l) { return l.first == id; });
    std::erase_if(landedListeners, [id](const auto& l) { return l.first == id; });
  }
  [[nodiscard]] bool settled(const QString& id) const override {
    const auto it = queue.constFind(id);
    return it == queue.cend() || *it == QLatin1String("failed");
  }
  void sendInOrder(QList<OutgoingMessage> batch, OutboxVoice voice) override {
    QStringList ids;
    for (const OutgoingMessage& m : batch) {
      ids.append(m.id);
      queue.insert(m.id, QStringLiteral("waiting"));
    }
    batches.append(ids.join(u','));
    names.append(voice.recipientName.value_or(QString()));
    changed();
  }
  [[nodiscard]] std::shared_ptr<ShareEnd> end() const override { return ended; }

  void land(const QString& id) {
    queue.remove(id);
    auto listeners = landedListeners;
    for (auto& [n, fn] : listeners) fn(id);
    changed();
  }
  void fail(const QString& id, bool forGood) {
    queue.insert(id, forGood ? QStringLiteral("failed") : QStringLiteral("network"));
    changed();
  }
  void changed() {
    auto listeners = changes;
    for (auto& [n, fn] : listeners) fn();
  }

  QHash<QString, QString> queue;
  QStringList batches, names;
  std::shared_ptr<ShareEnd> ended = std::make_shared<ShareEnd>();
  int next = 0;
  std::vector<std::pair<int, std::function<void()>>> changes;
  std::vector<std::pair<int, std::function<void(const QString&)>>> landedListeners;
};

ShareSendMessage msg(const QString& id) {
  return {.id = id, .kind = QStringLiteral("file"), .path = QStringLiteral("/s/") + id, .name = id, .caption = {},
          .mime = {}, .width = {}, .height = {}, .poster = {}};
}

ShareSendJob job(QList<ShareSendChat> chats, QSet<QString> landed = {}) {
  return {.userId = QStringLiteral("u"), .orgId = QStringLiteral("o"), .chats = std::move(chats), .landed = std::move(landed)};
}

struct Sending {
  std::shared_ptr<FakeOutbox> outbox = std::make_shared<FakeOutbox>();
  QList<QStringList> saved;
  int finished = 0;
  bool over = false;
  std::exception_ptr failure;
  QCoro::Task<void> task;

  ShareSendCallbacks callbacks(std::function<void(const ShareSendMessage&)> reading = {}) {
    ShareSendCallbacks c;
    c.outgoing = [reading](const ShareSendChat& chat, const ShareSendMessage& m) {
      if (reading) reading(m);
      OutgoingMessage out;
      out.id = m.id;
      out.chatId = chat.chatId;
      return out;
    };
    c.voice = [](const ShareSendChat& chat) { return OutboxVoice{.messenger = {}, .texts = {}, .recipientName = chat.name}; };
    c.save = [this](const ShareSendJob& j) {
      QStringList ids(j.landed.cbegin(), j.landed.cend());
      ids.sort();
      saved.append(ids);
    };
    c.finished = [this]() -> QCoro::Task<void> {
      ++finished;
      co_return;
    };
    return c;
  }

  void start(const ShareSendJob& j, std::function<void(const ShareSendMessage&)> reading = {}) {
    task = [](Sending* self, ShareSendJob j, ShareSendCallbacks c) -> QCoro::Task<void> {
      try {
        co_await runShareSend(self->outbox, c, j);
      } catch (...) {
        self->failure = std::current_exception();
      }
      self->over = true;
    }(this, j, callbacks(std::move(reading)));
    QCoreApplication::processEvents();
  }
};

TEST(ShareSendRun, SendsChatByChatWaitingForEachBatchAndSavesEveryLandedIdOnce) {
  Sending r;
  r.start(job({{.chatId = QStringLiteral("c1"), .name = QStringLiteral("#crew"), .messages = {msg("a"), msg("b")}},
               {.chatId = QStringLiteral("c2"), .name = std::nullopt, .messages = {}},
               {.chatId = QStringLiteral("c3"), .name = QStringLiteral("Ann"), .messages = {msg("c")}}}));
  EXPECT_EQ(r.outbox->batches, QStringList{QStringLiteral("a,b")});
  r.outbox->land(QStringLiteral("a"));
  r.outbox->land(QStringLiteral("a"));        // told twice
  r.outbox->land(QStringLiteral("elsewhere"));  // not this job's
  EXPECT_EQ(r.outbox->batches.size(), 1);  // "b" still travels: the next chat waits
  r.outbox->land(QStringLiteral("b"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.outbox->batches.size() == 2; }, 2000));
  // The empty chat is passed over; each batch is told with its chat's name.
  EXPECT_EQ(r.outbox->batches.last(), QStringLiteral("c"));
  EXPECT_EQ(r.outbox->names, (QStringList{QStringLiteral("#crew"), QStringLiteral("Ann")}));
  EXPECT_EQ(r.finished, 0);
  r.outbox->land(QStringLiteral("c"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.over; }, 2000));
  EXPECT_EQ(r.finished, 1);
  EXPECT_EQ(r.saved, (QList<QStringList>{{QStringLiteral("a")},
                                         {QStringLiteral("a"), QStringLiteral("b")},
                                         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}));
  // Nothing listens any more once the run is over.
  EXPECT_TRUE(r.outbox->landedListeners.empty());
  EXPECT_TRUE(r.outbox->changes.empty());
}

TEST(ShareSendRun, AJobAlreadyLandedSendsNothingAndFinishes) {
  Sending r;
  r.start(job({{.chatId = QStringLiteral("c1"), .name = {}, .messages = {msg("a")}}}, {QStringLiteral("a")}));
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.over; }, 2000));
  EXPECT_TRUE(r.outbox->batches.isEmpty());
  EXPECT_EQ(r.finished, 1);
}

TEST(ShareSendRun, ANetworkFailureKeepsItWaitingAndAFailureForGoodLetsItFinish) {
  Sending r;
  r.start(job({{.chatId = QStringLiteral("c1"), .name = {}, .messages = {msg("a")}},
               {.chatId = QStringLiteral("c2"), .name = {}, .messages = {msg("b")}}}));
  r.outbox->fail(QStringLiteral("a"), false);
  QCoreApplication::processEvents();
  EXPECT_EQ(r.outbox->batches.size(), 1);
  r.outbox->fail(QStringLiteral("a"), true);
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.outbox->batches.size() == 2; }, 2000));
  r.outbox->land(QStringLiteral("b"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.over; }, 2000));
  EXPECT_EQ(r.finished, 1);
  EXPECT_EQ(r.saved.last(), QStringList{QStringLiteral("b")});
}

TEST(ShareSendRun, TheOwnerGoingAwayStopsTheRunUnfinishedWithWhatLandedSaved) {
  Sending r;
  r.start(job({{.chatId = QStringLiteral("c1"), .name = {}, .messages = {msg("a"), msg("b")}},
               {.chatId = QStringLiteral("c2"), .name = {}, .messages = {msg("c")}}}));
  r.outbox->land(QStringLiteral("a"));
  r.outbox->ended->end();
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.over; }, 2000));
  EXPECT_EQ(r.finished, 0);
  EXPECT_EQ(r.outbox->batches.size(), 1);
  EXPECT_EQ(r.saved, QList<QStringList>{{QStringLiteral("a")}});
  EXPECT_FALSE(r.failure);
}

TEST(ShareSendRun, AFileThatCannotBeReadFailsTheRunAndStopsListening) {
  Sending r;
  r.start(job({{.chatId = QStringLiteral("c1"), .name = {}, .messages = {msg("a")}}}), [](const ShareSendMessage&) {
    throw std::runtime_error("gone");
  });
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.over; }, 2000));
  EXPECT_TRUE(r.failure);
  EXPECT_EQ(r.finished, 0);
  EXPECT_TRUE(r.outbox->landedListeners.empty());
}

}  // namespace
