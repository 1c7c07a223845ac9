// A share job goes out chat by chat over the outbox: the next chat waits until the batch has settled,
// every id that lands is saved into the job once, and a run whose owner went away stops unfinished so
// the job on disk resumes later without sending anything twice. And how a chat shows among a phone's
// share suggestions and in the chat list its share panel reads.
#include "app/features/chat/data/share_face.h"
#include "app/features/chat/data/share_mirror.h"
#include "app/features/chat/data/share_send_run.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include "tests/platform/channels/wait_task.h"
#include "tests/support/event_wait.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace app;

namespace {

// The outbox as the run sees it: what was queued, and the test says when a message lands or fails.
class FakeOutbox : public ShareOutboxPort {
 public:
  // Both kinds of listener take their numbers from the same counter, so a number belongs to one
  // listener and stop() can look through both lists without removing the wrong one.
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
  // Settled means that there is nothing more to wait for: the id is not in the queue, because it
  // landed or was not queued at all, or it failed for good. "waiting" and "network" both count as
  // still travelling.
  [[nodiscard]] bool settled(const QString& id) const override {
    const auto it = queue.constFind(id);
    return it == queue.cend() || *it == QLatin1String("failed");
  }
  // Notes each batch as one string, "a,b" for two messages, so the tests can compare what went
  // together and in what order. The ids are in the queue before the change is told, so a listener
  // asking settled() gets false for them.
  void sendInOrder(QList<OutgoingMessage> batch, OutboxVoice voice) override {
    QStringList ids;
    for (const OutgoingMessage& m : batch) {
      ids.append(m.id);
      queue.insert(m.id, QStringLiteral("waiting"));
    }
    batches.append(ids.join(u','));
    // A chat without a name is noted as an empty string, which keeps names in step with batches.
    names.append(voice.recipientName.value_or(QString()));
    changed();
  }
  [[nodiscard]] std::shared_ptr<ShareEnd> end() const override { return ended; }

  // The id leaves the queue first, then the landed listeners hear of it, then the change is told.
  // In this order the run can record the id before it learns that the batch has settled and moves
  // on.
  void land(const QString& id) {
    queue.remove(id);
    // Works on a copy, because a listener may call stop() while it runs, and erasing from the list
    // being walked would break the loop.
    auto listeners = landedListeners;
    for (auto& [n, fn] : listeners) fn(id);
    changed();
  }
  // A failure for good settles the message; a network failure leaves it queued, as one that will
  // be tried again.
  void fail(const QString& id, bool forGood) {
    queue.insert(id, forGood ? QStringLiteral("failed") : QStringLiteral("network"));
    changed();
  }
  void changed() {
    auto listeners = changes;
    for (auto& [n, fn] : listeners) fn();
  }

  // Message id to its state: "waiting", "network" or "failed". A message that landed has no entry.
  QHash<QString, QString> queue;
  QStringList batches, names;
  std::shared_ptr<ShareEnd> ended = std::make_shared<ShareEnd>();
  int next = 0;
  std::vector<std::pair<int, std::function<void()>>> changes;
  std::vector<std::pair<int, std::function<void(const QString&)>>> landedListeners;
};

// The id serves as name and path as well, "a" giving /s/a. No such file is needed, since the
// callbacks here do not open it.
ShareSendMessage msg(const QString& id) {
  return {.id = id, .kind = QStringLiteral("file"), .path = QStringLiteral("/s/") + id, .name = id, .caption = {},
          .mime = {}, .width = {}, .height = {}, .poster = {}};
}

ShareSendJob job(QList<ShareSendChat> chats, QSet<QString> landed = {}) {
  return {.userId = QStringLiteral("u"), .orgId = QStringLiteral("o"), .chats = std::move(chats), .landed = std::move(landed)};
}

struct Sending {
  std::shared_ptr<FakeOutbox> outbox = std::make_shared<FakeOutbox>();
  // One entry for each time the job was saved, holding the landed ids at that moment, so both the
  // number of saves and their content can be checked.
  QList<QStringList> saved;
  int finished = 0;
  // Set when the run has ended in any way, also by an exception; finished rises only when the run
  // itself called its finished callback.
  bool over = false;
  std::exception_ptr failure;
  QCoro::Task<void> task;

  // The callbacks write into this object, so it has to outlive the run. The reading hook is called
  // before a message is built, and a test can throw from it to play a file that cannot be read.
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
      // A set has no fixed order, so the ids are sorted to make the comparison steady.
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
    // The lambda captures nothing and takes what it needs as parameters. A coroutine keeps its
    // parameters in its own frame, whereas captures would vanish with the temporary lambda at the
    // first suspension.
    task = [](Sending* self, ShareSendJob j, ShareSendCallbacks c) -> QCoro::Task<void> {
      try {
        co_await runShareSend(self->outbox, c, j);
      } catch (...) {
        // The exception is kept and not passed on, so that over is set on this path too and a
        // waiting test does not run into its time limit.
        self->failure = std::current_exception();
      }
      self->over = true;
    }(this, j, callbacks(std::move(reading)));
    // Gives the run a chance to get as far as its first wait, so the first batch is out by the
    // time start() returns.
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
  // The next batch need not go out within the call to land(), so the test waits for it. Two
  // batches for three chats: c2 had no messages and added none.
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.outbox->batches.size() == 2; }, 2000));
  // The empty chat is passed over; each batch is told with its chat's name.
  EXPECT_EQ(r.outbox->batches.last(), QStringLiteral("c"));
  EXPECT_EQ(r.outbox->names, (QStringList{QStringLiteral("#crew"), QStringLiteral("Ann")}));
  EXPECT_EQ(r.finished, 0);
  r.outbox->land(QStringLiteral("c"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.over; }, 2000));
  EXPECT_EQ(r.finished, 1);
  // Four landings were told before "c", or after it five in a row would be wrong too: "a" counts
  // once and "elsewhere" not at all, which leaves three saves, each with the ids so far.
  EXPECT_EQ(r.saved, (QList<QStringList>{{QStringLiteral("a")},
                                         {QStringLiteral("a"), QStringLiteral("b")},
                                         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}));
  // Nothing listens any more once the run is over.
  EXPECT_TRUE(r.outbox->landedListeners.empty());
  EXPECT_TRUE(r.outbox->changes.empty());
}

TEST(ShareSendRun, AJobAlreadyLandedSendsNothingAndFinishes) {
  Sending r;
  // The second argument marks "a" as landed, as in a job read back from disk after its last
  // message had gone but before it was cleared away.
  r.start(job({{.chatId = QStringLiteral("c1"), .name = {}, .messages = {msg("a")}}}, {QStringLiteral("a")}));
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.over; }, 2000));
  EXPECT_TRUE(r.outbox->batches.isEmpty());
  EXPECT_EQ(r.finished, 1);
}

TEST(ShareSendRun, ANetworkFailureKeepsItWaitingAndAFailureForGoodLetsItFinish) {
  Sending r;
  r.start(job({{.chatId = QStringLiteral("c1"), .name = {}, .messages = {msg("a")}},
               {.chatId = QStringLiteral("c2"), .name = {}, .messages = {msg("b")}}}));
  // This change wakes the run, but "network" is not settled, so c2 must stay back. Failing for
  // good on the same id then lets it go on.
  r.outbox->fail(QStringLiteral("a"), false);
  QCoreApplication::processEvents();
  EXPECT_EQ(r.outbox->batches.size(), 1);
  r.outbox->fail(QStringLiteral("a"), true);
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.outbox->batches.size() == 2; }, 2000));
  r.outbox->land(QStringLiteral("b"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return r.over; }, 2000));
  EXPECT_EQ(r.finished, 1);
  // Though the job is finished, "a" is not among the saved ids: failing for good settles a message
  // without counting it as landed.
  EXPECT_EQ(r.saved.last(), QStringList{QStringLiteral("b")});
}

TEST(ShareSendRun, TheOwnerGoingAwayStopsTheRunUnfinishedWithWhatLandedSaved) {
  Sending r;
  r.start(job({{.chatId = QStringLiteral("c1"), .name = {}, .messages = {msg("a"), msg("b")}},
               {.chatId = QStringLiteral("c2"), .name = {}, .messages = {msg("c")}}}));
  r.outbox->land(QStringLiteral("a"));
  // Ends the owner while "b" still travels. The run has to wake from its wait on the batch, leave
  // c2 unsent and skip the finished callback, and it does so without an exception.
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
  // The error comes while the batch is still being built, so the listeners have to be given back
  // on the way out as well.
  EXPECT_TRUE(r.outbox->landedListeners.empty());
}

Profile rosterMember(const char* id, const char* name, const char* role = "worker", bool active = true,
               const char* username = nullptr) {
  QJsonObject row{{"id", id}, {"org_id", "o1"}, {"role", role}, {"active", active}};
  // Without a name the key is left out altogether, which is different from an empty name.
  if (name) row.insert("full_name", name);
  if (username) row.insert("username", username);
  return Profile::fromJson(row);
}

ChannelSummary summary(const char* id, ChannelKind kind, std::optional<QString> name = {},
                       std::optional<QString> other = {}) {
  ChannelSummary s;
  s.channelId = QString::fromLatin1(id);
  s.orgId = QStringLiteral("o1");
  s.kind = kind;
  s.name = std::move(name);
  s.otherUserId = std::move(other);
  return s;
}

TEST(ShareFace, WhatAChatShowsAmongTheSuggestionsOrNothing) {
  const AppLocalizations& t = uiTexts();
  // Each person stands for a reason to be shown or not: an active one, one who is no longer active
  // and one without a name. The id "who" used below is left out on purpose.
  const ProfilesById people({rosterMember("h", "Hannah Reed"), rosterMember("gone", "Old Hand", "worker", false),
                             rosterMember("blank", nullptr)});
  struct Case {
    const char* what;
    ChannelSummary chat;
    std::optional<ShareFace> face;
  };
  // For a group the name is trimmed first: "  night crew " becomes "#night crew", and its initials
  // are NC, without the hash sign. The last field tells a group from a direct chat.
  const std::vector<Case> cases{
      {"the team chat", summary("g", ChannelKind::general),
       ShareFace{"g", t.chatGeneralChannel(), InitialsAvatar::initialsOf(t.chatGeneralChannel()), true}},
      {"a group, trimmed", summary("c", ChannelKind::custom, QStringLiteral("  night crew ")),
       ShareFace{"c", "#night crew", "NC", true}},
      {"a group without a name", summary("c", ChannelKind::custom, QStringLiteral("   ")), std::nullopt},
      {"a direct chat", summary("d", ChannelKind::dm, {}, QStringLiteral("h")), ShareFace{"d", "Hannah Reed", "HR", false}},
      {"with someone who left", summary("d", ChannelKind::dm, {}, QStringLiteral("gone")), std::nullopt},
      {"with someone not known", summary("d", ChannelKind::dm, {}, QStringLiteral("who")), std::nullopt},
      {"with someone without a name", summary("d", ChannelKind::dm, {}, QStringLiteral("blank")), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(shareFaceOf(c.chat, t, people), c.face) << c.what;
}

TEST(ShareMirror, TheChatsAMemberMayPostInWithEveryKeyInItsOrder) {
  const AppLocalizations& t = uiTexts();
  const QList<Profile> roster{rosterMember("me", "Ann Lee"), rosterMember("h", "Hannah Reed", "worker", true, "hannah"),
                              rosterMember("gone", "Old Hand", "worker", false)};
  ChannelSummary team = summary("g", ChannelKind::general);
  // The time ends in a single microsecond, so a list that rounded to milliseconds would fail the
  // comparison below.
  team.lastMessageAt = pobi::Instant::parse(QStringLiteral("2026-03-04T09:30:00.000001Z"));
  ChannelSummary closed = summary("c", ChannelKind::custom, QStringLiteral("office"));
  closed.membersCanPost = false;
  const ChannelSummary dm = summary("d", ChannelKind::dm, {}, QStringLiteral("h"));
  const QList<ChannelSummary> rows{team, closed, dm, summary("x", ChannelKind::dm, {}, QStringLiteral("gone")),
                                   summary("y", ChannelKind::dm, {}, QStringLiteral("who"))};
  const auto ids = [](const QList<ChannelSummary>& chats) {
    QStringList out;
    for (const ChannelSummary& c : chats) out << c.channelId;
    return out;
  };
  // Ann as a worker loses "c", where members cannot post; as a manager she keeps it. The direct
  // chats "x" and "y" fall out for both, one person being inactive and the other not on the
  // roster.
  EXPECT_EQ(ids(mirroredChats(rosterMember("me", "Ann Lee"), rows, roster)), (QStringList{"g", "d"}));
  EXPECT_EQ(ids(mirroredChats(rosterMember("me", "Ann Lee", "manager"), rows, roster)), (QStringList{"g", "c", "d"}));

  const QString json = shareChatsMirror(rosterMember("me", "Ann Lee"), {team, dm}, roster, std::nullopt, t, QStringLiteral("en"));
  // Compared as text and not as parsed JSON, because QJsonObject sorts its keys and would hide a
  // change in their order. Missing values have to be written as null, not left out.
  EXPECT_EQ(json,
            QStringLiteral(R"({"orgId":"o1","orgName":null,"chats":[)"
                           R"({"id":"g","kind":"general","name":null,"otherUserId":null,"otherFullName":null,)"
                           R"("otherUsername":null,"lastMessageAt":"2026-03-04T09:30:00.000001+00:00","initials":")") +
                InitialsAvatar::initialsOf(t.chatGeneralChannel()) +
                QStringLiteral(R"("},{"id":"d","kind":"dm","name":null,"otherUserId":"h","otherFullName":"Hannah Reed",)"
                               R"("otherUsername":"hannah","lastMessageAt":null,"initials":"HR"}],"lang":"en"})"));
  // The quotation marks in the name would break the text if they were not escaped, and reading it
  // back shows that they come through whole.
  const QJsonObject named = QJsonDocument::fromJson(
      shareChatsMirror(rosterMember("me", "Ann Lee"), {}, roster, QStringLiteral("Seaside \"Lets\""), t, std::nullopt).toUtf8()).object();
  EXPECT_EQ(named.value("orgName").toString(), QStringLiteral("Seaside \"Lets\""));
  // A missing key would read as undefined, for which isNull() is false, so this also proves that
  // lang is written.
  EXPECT_TRUE(named.value("lang").isNull());
  EXPECT_EQ(named.value("chats").toArray().size(), 0);
}

}  // namespace
