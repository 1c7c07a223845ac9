// The app's door to the share side over "pobi/share_in", against a host of the test's own: shares are
// taken and read, folders given back, leftovers listed, and the host's signals reach the listener;
// the phone's calls carry their arguments, and the share key and suggestions ask the phone side only
// where there is one. Without a host the program has no share side and every call answers nothing.
#include "app/core/platform/share_in.h"
#include "app/core/platform/share_in/share_key.h"
#include "app/core/platform/share_in/share_suggestions.h"
#include "platform/async/clock.h"
#include "platform/channels/channels.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <coroutine>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "tests/platform/channels/wait_task.h"
#include "tests/support/event_wait.h"

using namespace app;

namespace {

// Exercises both directions of the share channel and the two helpers built on it. Calls go from
// ShareInPlatform to handlers that FakeShareSide puts on the shared Channels object, and its log
// of calls is what the tests compare; signals come back through a stream handler of the same name.
// The SharePhone a ShareInPlatform is built for decides which calls go out. ShareKeyKeeper sits
// between that phone and FakeKeyBackend, ShareSuggestions between the phone and a settable time.
// The handlers point into the fakes, so they must be taken off before the fakes die.
const QString kChannel = pobi::channel::kShareIn;

// FakeShareSide answers and logs only the methods named here, and both it and the fixture clear by
// the same list, so a new method of the channel has to be added for these tests to see it.
const char* const kMethods[] = {"take", "done", "leftovers", "takeInbox", "finishInbox", "writeChats",
                                 "donate", "pushShortcut", "forgetSuggestion", "forgetSuggestions", "accountUser",
                                 "clearAccount", "saveAccount", "deviceId", "clearShared"};

// A phone side of the test's own: every call is written down as "method {args}", and answered as told.
struct FakeShareSide {
  QStringList calls;
  // A method without an entry gets an invalid QVariant, which stands for no answer.
  QHash<QString, QVariant> answers;
  FakeShareSide() {
    for (const char* m : kMethods) {
      const QString method = QString::fromLatin1(m);
      pobi::Channels::instance().setSyncMethodHandler(kChannel, method, [this, method](const QVariant& args) {
        // Going through a QJsonObject sorts the keys, so the expected texts list arguments
        // alphabetically, not in the order they are passed. A call without arguments is logged as
        // the bare method name.
        const QByteArray json = QJsonDocument::fromVariant(args).toJson(QJsonDocument::Compact);
        calls << (args.isValid() ? method + QLatin1Char(' ') + QString::fromUtf8(json) : method);
        return answers.value(method);
      });
    }
  }
  // The handlers hold this object's address; left registered, the next call on the channel would
  // write into a destroyed object.
  ~FakeShareSide() {
    for (const char* m : kMethods) pobi::Channels::instance().setSyncMethodHandler(kChannel, m, nullptr);
  }
};

class ShareInChannel : public ::testing::Test {
 protected:
  // Also covers the handlers and the stream that a test registers itself, without a FakeShareSide,
  // whose lambdas refer to locals of that test.
  void TearDown() override {
    for (const char* m : kMethods) pobi::Channels::instance().setSyncMethodHandler(kChannel, m, nullptr);
    pobi::Channels::instance().setStreamHandler(kChannel, {});
  }
  ShareInPlatform& platform = ShareInPlatform::instance();
};

TEST_F(ShareInChannel, WithoutAHostThereIsNoShareSideAndNothingToTake) {
  EXPECT_FALSE(platform.active());
  EXPECT_EQ(platform.phone(), SharePhone::none);
  EXPECT_FALSE(waitTask(platform.take()).has_value());
  EXPECT_TRUE(waitTask(platform.leftovers()).isEmpty());
  waitTask(platform.done(QStringLiteral("/nowhere")));
  EXPECT_FALSE(waitTask(platform.takeInbox()).has_value());
  EXPECT_FALSE(waitTask(platform.accountUser()).has_value());
  EXPECT_FALSE(waitTask(platform.deviceId()).has_value());
  EXPECT_FALSE(waitTask(platform.saveAccount("anon", "url", "key", "s1", "u1")));
  waitTask(platform.writeChats(QStringLiteral("{}")));
  waitTask(platform.finishInbox(QStringLiteral("job")));
  waitTask(platform.clearAccount());
  waitTask(platform.clearShared());
}

// The desktop's host stands in for a phone's share side only for the files handed to the program: a
// phone's own call answers nothing there and never reaches the channel, whatever handles it.
TEST_F(ShareInChannel, OnTheDesktopOnlyTheHostsOwnCallsReachTheChannel) {
  FakeShareSide side;
  // Every one of these answers is there for the taking, so an empty result further down shows that
  // the desktop's platform did not ask; the empty log confirms it.
  side.answers = {{"takeInbox", QStringLiteral("[]")}, {"accountUser", QStringLiteral("u1/s1/5")},
                  {"deviceId", QStringLiteral("dev-1")}, {"saveAccount", true}};
  ShareInPlatform desktop(SharePhone::none);
  EXPECT_FALSE(waitTask(desktop.takeInbox()).has_value());
  waitTask(desktop.finishInbox(QStringLiteral("job-1")));
  waitTask(desktop.writeChats(QStringLiteral("{}")));
  waitTask(desktop.suggest(QStringLiteral("c1"), QStringLiteral("AT"), true, QStringLiteral("All team chat")));
  waitTask(desktop.forgetSuggestion(QStringLiteral("c1")));
  waitTask(desktop.forgetSuggestions());
  EXPECT_FALSE(waitTask(desktop.accountUser()).has_value());
  EXPECT_FALSE(waitTask(desktop.saveAccount("anon", "url", "key", "s1", "u1")));
  EXPECT_FALSE(waitTask(desktop.deviceId()).has_value());
  waitTask(desktop.clearAccount());
  waitTask(desktop.clearShared());
  EXPECT_TRUE(side.calls.isEmpty()) << side.calls.join(u',').toStdString();
  // These three are the host's own and do go out. take has no entry in answers, so it is logged
  // and still gives nothing.
  EXPECT_FALSE(waitTask(desktop.take()).has_value());
  waitTask(desktop.done(QStringLiteral("/s/1")));
  EXPECT_TRUE(waitTask(desktop.leftovers()).isEmpty());
  EXPECT_EQ(side.calls, (QStringList{"take", R"(done {"folder":"/s/1"})", "leftovers"}));
}

TEST_F(ShareInChannel, ThePhonesCallsCarryTheirArgumentsAndReadTheirAnswers) {
  FakeShareSide side;
  ShareInPlatform ios(SharePhone::ios);
  side.answers = {{"takeInbox", QStringLiteral("[]")}, {"accountUser", QStringLiteral("u1/s1/5")},
                  {"deviceId", QStringLiteral("dev-1")}, {"saveAccount", true}};
  EXPECT_EQ(waitTask(ios.takeInbox()), QStringLiteral("[]"));
  waitTask(ios.finishInbox(QStringLiteral("job-1")));
  waitTask(ios.writeChats(QStringLiteral("{\"chats\":[]}")));
  // An empty optional is sent on as a JSON null; the call is not left out.
  waitTask(ios.writeChats(std::nullopt));
  waitTask(ios.suggest(QStringLiteral("c1"), QStringLiteral("AT"), true, QStringLiteral("All team chat")));
  waitTask(ios.forgetSuggestion(QStringLiteral("c1")));
  waitTask(ios.forgetSuggestions());
  EXPECT_EQ(waitTask(ios.accountUser()), QStringLiteral("u1/s1/5"));
  EXPECT_TRUE(waitTask(ios.saveAccount("anon", "https://b/functions/v1/share-in", "secret", "s1", "u1")));
  EXPECT_EQ(waitTask(ios.deviceId()), QStringLiteral("dev-1"));
  waitTask(ios.clearAccount());
  waitTask(ios.clearShared());
  EXPECT_EQ(side.calls,
            (QStringList{"takeInbox", R"(finishInbox {"id":"job-1"})", R"(writeChats {"json":"{\"chats\":[]}"})",
                         R"(writeChats {"json":null})",
                         R"(donate {"chatId":"c1","initials":"AT","isGroup":true,"title":"All team chat"})",
                         R"(forgetSuggestion {"chatId":"c1"})", "forgetSuggestions", "accountUser",
                         R"(saveAccount {"anonKey":"anon","functionUrl":"https://b/functions/v1/share-in","key":"secret",)"
                         R"("sessionId":"s1","userId":"u1"})",
                         "deviceId", "clearAccount", "clearShared"}));

  // Android pushes a shortcut; an answer of another type, or none, is no answer.
  side.calls.clear();
  // QVariant could turn both into something usable, 5 into "5" and "yes" into true, but only a
  // value of the expected type is taken.
  side.answers = {{"accountUser", 5}, {"saveAccount", QStringLiteral("yes")}};
  ShareInPlatform android(SharePhone::android);
  waitTask(android.suggest(QStringLiteral("c2"), QStringLiteral("HR"), false, QStringLiteral("Hannah Reed")));
  EXPECT_EQ(side.calls, QStringList{R"(pushShortcut {"chatId":"c2","initials":"HR","isGroup":false,"title":"Hannah Reed"})"});
  EXPECT_FALSE(waitTask(android.accountUser()).has_value());
  EXPECT_FALSE(waitTask(android.saveAccount("a", "f", "k", "s", "u")));
  EXPECT_FALSE(waitTask(android.takeInbox()).has_value());
}

TEST_F(ShareInChannel, APhoneDropsThePanelsAccountOrItsSuggestionsWhenThePersonChanges) {
  struct Case {
    const char* what;
    SharePhone phone;
    std::vector<std::optional<QString>> persons;  // in call order; the last one's calls count
    QVariant account;
    QStringList calls;
  };
  const std::optional<QString> none;
  const QString a = QStringLiteral("u1"), b = QStringLiteral("u2");
  // On iOS the first person named is checked against the account the phone holds, by the whole
  // part before the slash: u1 keeps u1/s1/5, while u10/s1/5 is cleared. Later, a change away from
  // a known person clears without reading, and the same person again, or a person after nobody, is
  // checked by reading. Android is not asked for an account; it drops its suggestions when nobody
  // comes first or a known person gives way to another.
  const std::vector<Case> cases{
      {"nobody first, iOS", SharePhone::ios, {none}, {}, {"clearAccount"}},
      {"nobody first, Android", SharePhone::android, {none}, {}, {"forgetSuggestions"}},
      {"A first keeps A's account", SharePhone::ios, {a}, QStringLiteral("u1/s1/5"), {"accountUser"}},
      {"A first clears another's", SharePhone::ios, {a}, QStringLiteral("u2/s1/5"), {"accountUser", "clearAccount"}},
      {"an id that only begins with A's", SharePhone::ios, {a}, QStringLiteral("u10/s1/5"),
       {"accountUser", "clearAccount"}},
      {"A first, no account", SharePhone::ios, {a}, {}, {"accountUser"}},
      {"A first, Android", SharePhone::android, {a}, {}, {}},
      {"A again", SharePhone::ios, {a, a}, QStringLiteral("u1/s1/5"), {"accountUser"}},
      {"A then nobody", SharePhone::ios, {a, none}, {}, {"clearAccount"}},
      {"A then B", SharePhone::ios, {a, b}, {}, {"clearAccount"}},
      {"A then B, Android", SharePhone::android, {a, b}, {}, {"forgetSuggestions"}},
      {"nobody then A", SharePhone::ios, {none, a}, QStringLiteral("u1/s1/5"), {"accountUser"}},
      {"nobody then A, Android", SharePhone::android, {none, a}, {}, {}},
      {"the desktop", SharePhone::none, {none, a, b}, {}, {}},
  };
  for (const Case& c : cases) {
    FakeShareSide side;
    side.answers = {{"accountUser", c.account}};
    ShareInPlatform phone(c.phone);
    for (const auto& person : c.persons) {
      // Cleared before each person, so the log holds the last change alone; the {a, a} case thus
      // shows that a repeat reads the account again but does not clear it.
      side.calls.clear();
      waitTask(phone.personIs(person));
    }
    EXPECT_EQ(side.calls, c.calls) << c.what;
    EXPECT_EQ(phone.person(), c.persons.back()) << c.what;
  }
}

// Holds a coroutine until the test lets it go.
struct Gate {
  std::coroutine_handle<> waiter;
  bool open = false;
  bool await_ready() const noexcept { return open; }
  void await_suspend(std::coroutine_handle<> h) noexcept { waiter = h; }
  void await_resume() const noexcept {}
  void release() {
    open = true;
    // The handle is taken out before resuming, so a second release, or one made by the resumed
    // coroutine, cannot resume it twice.
    if (auto h = std::exchange(waiter, {})) h.resume();
  }
};

// The backend as the keeper sees it: the calls, and a mint answer that may be held at the gate.
struct FakeKeyBackend {
  QStringList calls;
  std::optional<QString> user = QStringLiteral("u1");
  std::optional<QString> session = QStringLiteral("s1");
  std::optional<ShareKeyKeeper::Backend> config = ShareKeyKeeper::Backend{"https://b.test", "anon"};
  QJsonValue minted = QStringLiteral("key-1");
  bool failRevoke = false;
  Gate gate;
  bool holdMint = false;
  bool holdRevoke = false;
  qint64 now = 1'800'000'000;

  // The functions read the fields at the time of the call, not when deps() is made, so a test can
  // change the member or session in the middle of a mint. They keep this object's address: it must
  // stay where it is and outlive the keeper's use of them.
  ShareKeyKeeper::Deps deps() {
    return {.rpc = [this](QString name, QJsonObject params) { return answer(this, name, params); },
            .userId = [this] { return user; },
            .sessionId = [this] { return session; },
            .config = [this] { return config; },
            .nowSeconds = [this] { return now; }};
  }

  // Takes self and the texts as parameters because a coroutine copies those into its frame; they
  // stay valid while it waits at the gate.
  static QCoro::Task<QJsonValue> answer(FakeKeyBackend* self, QString name, QJsonObject params) {
    // Logged before the gate, so a held call can already be seen as made.
    self->calls << name + QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact));
    if (self->holdMint && name == QLatin1String("mint_share_key_v1")) co_await self->gate;
    if (self->holdRevoke && name == QLatin1String("revoke_share_key_v1")) co_await self->gate;
    if (self->failRevoke && name == QLatin1String("revoke_share_key_v1")) throw std::runtime_error("refused");
    co_return name == QLatin1String("mint_share_key_v1") ? self->minted : QJsonValue();
  }
};

TEST_F(ShareInChannel, TheShareKeyIsMintedAndSavedOnlyOnIOSAndOnlyWhenTheAccountDoesNotHold) {
  const QString saved = QStringLiteral(
      R"(saveAccount {"anonKey":"anon","functionUrl":"https://b.test/functions/v1/share-in","key":"key-1",)"
      R"("sessionId":"s1","userId":"u1"})");
  const QString mint = QStringLiteral(R"(mint_share_key_v1 {"p_device":"dev-1"})");
  constexpr qint64 day = 86'400;
  const qint64 now = FakeKeyBackend().now;
  // The account text is the user, the session and the second it was saved, split by slashes, such
  // as u1/s1/1800000000.
  const auto account = [&](qint64 at) { return QStringLiteral("u1/s1/%1").arg(at); };
  struct Case {
    const char* what;
    SharePhone phone;
    QVariant account;
    QVariant device;
    std::function<void(FakeKeyBackend&)> change;
    QStringList backendCalls;
    QStringList phoneCalls;
  };
  // An account that still holds costs one read. Otherwise the device id is asked for, the backend
  // mints, and the key is saved, each step needing the one before. With a day of 86,400 s, an
  // account from 29 days ago (1,797,494,400) is kept, while at exactly 30 days (1,797,408,000) a
  // new key is minted. Session s0 instead of s1, or a text without its third part, leads to a new
  // key too. A missing session or configuration stops the keeper after the device id, before the
  // backend hears anything.
  const std::vector<Case> cases{
      {"the desktop", SharePhone::none, {}, "dev-1", {}, {}, {}},
      {"Android", SharePhone::android, {}, "dev-1", {}, {}, {}},
      {"saved 29 days ago", SharePhone::ios, account(now - 29 * day), "dev-1", {}, {}, {"accountUser"}},
      {"saved 30 days ago", SharePhone::ios, account(now - 30 * day), "dev-1", {}, {mint},
       {"accountUser", "deviceId", saved}},
      {"another session's", SharePhone::ios, QStringLiteral("u1/s0/%1").arg(now), "dev-1", {}, {mint},
       {"accountUser", "deviceId", saved}},
      {"two parts", SharePhone::ios, QStringLiteral("u1/s1"), "dev-1", {}, {mint}, {"accountUser", "deviceId", saved}},
      {"no session", SharePhone::ios, {}, "dev-1", [](FakeKeyBackend& b) { b.session.reset(); }, {},
       {"accountUser", "deviceId"}},
      {"no device id", SharePhone::ios, {}, {}, {}, {}, {"accountUser", "deviceId"}},
      {"no configuration", SharePhone::ios, {}, "dev-1", [](FakeKeyBackend& b) { b.config.reset(); }, {},
       {"accountUser", "deviceId"}},
      {"no key in the answer", SharePhone::ios, {}, "dev-1", [](FakeKeyBackend& b) { b.minted = QJsonValue(); },
       {mint}, {"accountUser", "deviceId"}},
  };
  for (const Case& c : cases) {
    FakeShareSide side;
    side.answers = {{"accountUser", c.account}, {"deviceId", c.device}, {"saveAccount", true}};
    FakeKeyBackend backend;
    if (c.change) c.change(backend);
    ShareInPlatform phone(c.phone);
    ShareKeyKeeper keeper(phone, backend.deps());
    waitTask(keeper.ensure(QStringLiteral("u1")));
    EXPECT_EQ(backend.calls, c.backendCalls) << c.what;
    EXPECT_EQ(side.calls, c.phoneCalls) << c.what;
  }
}

// Wraps a task so that a test can see it end without blocking on it. The task moves into this
// coroutine's frame and stays alive while suspended; done must point to something that outlives
// it, and stays false if the task throws.
QCoro::Task<void> marking(QCoro::Task<void> t, bool* done) {
  co_await std::move(t);
  *done = true;
}

TEST_F(ShareInChannel, AKeyMintedWhileTheSessionChangedIsDroppedAndTwoEnsuresMintOnce) {
  // What happens while the backend mints: the key belongs to the session that asked for it.
  const std::vector<std::pair<const char*, std::function<void(FakeKeyBackend&)>>> meanwhile{
      {"signed out", [](FakeKeyBackend& b) { b.user.reset(), b.session.reset(); }},
      {"the same member signed in again", [](FakeKeyBackend& b) { b.session = QStringLiteral("s2"); }},
      {"another member signed in on the same session id", [](FakeKeyBackend& b) { b.user = QStringLiteral("u2"); }},
  };
  for (const auto& [what, change] : meanwhile) {
    SCOPED_TRACE(what);
    FakeShareSide side;
    side.answers = {{"deviceId", QStringLiteral("dev-1")}, {"saveAccount", true}};
    ShareInPlatform ios(SharePhone::ios);
    FakeKeyBackend backend;
    // Keeps the first mint open, so the second ensure finds it running and returns without a call
    // of its own.
    backend.holdMint = true;
    ShareKeyKeeper keeper(ios, backend.deps());
    bool firstDone = false, secondDone = false;
    [[maybe_unused]] auto first = marking(keeper.ensure(QStringLiteral("u1")), &firstDone);
    [[maybe_unused]] auto second = marking(keeper.ensure(QStringLiteral("u1")), &secondDone);
    ASSERT_TRUE(pobitest::waitUntil([&] { return backend.calls.size() == 1 && secondDone; }, 2000))
        << "the second call returns at once";
    // The change must land before the release: the keeper asked as u1 in s1 and finds a different
    // or missing user or session when the key comes back, so it must not save it.
    change(backend);
    backend.gate.release();
    ASSERT_TRUE(pobitest::waitUntil([&] { return firstDone; }, 2000));
    EXPECT_EQ(backend.calls.size(), 1);
    EXPECT_FALSE(side.calls.join(u' ').contains(QStringLiteral("saveAccount"))) << side.calls.join(u' ').toStdString();
  }

  // Once one ended, the next one mints again.
  FakeShareSide side;
  side.answers = {{"deviceId", QStringLiteral("dev-1")}, {"saveAccount", true}};
  ShareInPlatform ios(SharePhone::ios);
  FakeKeyBackend backend;
  ShareKeyKeeper keeper(ios, backend.deps());
  waitTask(keeper.ensure(QStringLiteral("u1")));
  // The fake phone does not remember what was saved and keeps answering accountUser with nothing,
  // so the second ensure has a reason to mint; that it does shows the first one left no mark of
  // still running.
  waitTask(keeper.ensure(QStringLiteral("u1")));
  EXPECT_EQ(backend.calls.size(), 2);
  EXPECT_TRUE(side.calls.last().startsWith(QStringLiteral("saveAccount")));
}

// The panel stops sending as the member even when the backend never answers the revoke: after 5 s
// the keeper gives up on it and clears the account.
TEST_F(ShareInChannel, ARevokeThatNeverAnswersStillClearsThePanelsAccount) {
  pobi::FakeClock clock;
  pobi::ScopedClock scoped(clock);
  FakeShareSide side;
  side.answers = {{"deviceId", QStringLiteral("dev-1")}};
  ShareInPlatform ios(SharePhone::ios);
  FakeKeyBackend backend;
  backend.holdRevoke = true;
  ShareKeyKeeper keeper(ios, backend.deps());
  bool done = false;
  [[maybe_unused]] auto revoking = marking(keeper.revoke(), &done);
  // The revoke must be waiting at the backend before time moves; only then do 4,999 ms fall just
  // short of the limit and one more reach it.
  ASSERT_TRUE(pobitest::waitUntil([&] { return backend.calls.size() == 1; }, 2000));
  clock.advance(4999);
  // Runs whatever is already queued, so the false below means not yet due rather than not yet
  // delivered.
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
  EXPECT_EQ(side.calls, QStringList{"deviceId"});
  clock.advance(1);
  ASSERT_TRUE(pobitest::waitUntil([&] { return done; }, 2000));
  EXPECT_EQ(side.calls, (QStringList{"deviceId", "clearAccount"}));
  backend.gate.release();  // a late answer changes nothing
  QCoreApplication::processEvents();
  EXPECT_EQ(side.calls.size(), 2);
}

TEST_F(ShareInChannel, RevokingClearsThePanelsAccountWhateverTheBackendSays) {
  struct Case {
    const char* what;
    SharePhone phone;
    QVariant device;
    bool failRevoke;
    QStringList backendCalls;
    QStringList phoneCalls;
  };
  const QString revoke = QStringLiteral(R"(revoke_share_key_v1 {"p_device":"dev-1"})");
  // deviceId comes first since the revoke names the device; clearAccount closes each iOS case,
  // whether the backend agreed, refused by throwing or was not asked. The exception must stay
  // inside revoke(), or it would come out of waitTask and fail the test.
  const std::vector<Case> cases{
      {"revoked then cleared", SharePhone::ios, "dev-1", false, {revoke}, {"deviceId", "clearAccount"}},
      {"a refused revoke still clears", SharePhone::ios, "dev-1", true, {revoke}, {"deviceId", "clearAccount"}},
      {"no device id: cleared without asking", SharePhone::ios, {}, false, {}, {"deviceId", "clearAccount"}},
      {"the desktop", SharePhone::none, "dev-1", false, {}, {}},
      {"Android", SharePhone::android, "dev-1", false, {}, {}},
  };
  for (const Case& c : cases) {
    FakeShareSide side;
    side.answers = {{"deviceId", c.device}};
    FakeKeyBackend backend;
    backend.failRevoke = c.failRevoke;
    ShareInPlatform phone(c.phone);
    ShareKeyKeeper keeper(phone, backend.deps());
    waitTask(keeper.revoke());
    EXPECT_EQ(backend.calls, c.backendCalls) << c.what;
    EXPECT_EQ(side.calls, c.phoneCalls) << c.what;
  }
}

TEST_F(ShareInChannel, AChatIsSuggestedOnceInTenMinutesAndOffersAreWithdrawnOnlyOnAPhone) {
  FakeShareSide side;
  qint64 now = 0;
  ShareInPlatform ios(SharePhone::ios);
  ShareSuggestions suggestions(ios, [&] { return now; });
  const ShareFace crew{.chatId = "c1", .title = "#crew", .initials = "C", .isGroup = true};
  const auto offers = [&] { return side.calls.filter(QStringLiteral("donate")).size(); };
  // sent() and forgetOne() are not awaited here, so the test waits for the log to reach the number
  // of calls expected so far, withdrawals included.
  const auto settle = [&](qsizetype calls) { return pobitest::waitUntil([&] { return side.calls.size() == calls; }, 2000); };

  suggestions.sent(crew);
  ASSERT_TRUE(settle(1));
  EXPECT_EQ(side.calls.first(), QStringLiteral(R"(donate {"chatId":"c1","initials":"C","isGroup":true,"title":"#crew"})"));
  // At 300,000 ms the chat was offered too recently and nothing goes out, nor does anything for a
  // send without a chat; at exactly 600,000 ms it is offered again, making two calls.
  now += 5 * 60'000;
  suggestions.sent(crew);
  suggestions.sent(std::nullopt);
  now += 5 * 60'000;  // ten minutes after the first
  suggestions.sent(crew);
  ASSERT_TRUE(settle(2));
  EXPECT_EQ(offers(), 2);

  // Withdrawn, it is offered again at once.
  suggestions.forgetOne(QStringLiteral("c1"));
  suggestions.sent(crew);
  // Counted from zero, calls 2 and 3 are the withdrawal and the new offer, 4 and 5 the same for
  // forget(). Time has not moved since the last offer, so it is the withdrawal that ends the
  // ten-minute wait. Of the six calls, four are offers.
  ASSERT_TRUE(settle(4));
  EXPECT_EQ(side.calls[2], QStringLiteral(R"(forgetSuggestion {"chatId":"c1"})"));
  waitTask(suggestions.forget());
  suggestions.sent(crew);
  ASSERT_TRUE(settle(6));
  EXPECT_EQ(side.calls[4], QStringLiteral("forgetSuggestions"));
  EXPECT_EQ(offers(), 4);

  // The desktop offers nothing and withdraws nothing; forgetting still completes.
  side.calls.clear();
  ShareInPlatform desktop(SharePhone::none);
  ShareSuggestions none(desktop, [&] { return now; });
  EXPECT_FALSE(none.offers());
  none.sent(crew);
  none.forgetOne(QStringLiteral("c1"));
  waitTask(none.forget());
  // Gives an offer that was only queued the chance to show up before the log is found empty. side
  // is still registered, so a call would be logged.
  QCoreApplication::processEvents();
  EXPECT_TRUE(side.calls.isEmpty()) << side.calls.join(u',').toStdString();
}

TEST_F(ShareInChannel, TakesReadsGivesBackAndHearsTheHost) {
  auto& channels = pobi::Channels::instance();
  QStringList given;
  // The host's answers in turn: waiting, then a finished arrival, and nothing once the list is
  // used up.
  QList<QVariantMap> answers{
      {{QStringLiteral("waiting"), true}},
      {{QStringLiteral("items"), QVariantList{QVariantMap{{QStringLiteral("path"), QStringLiteral("/s/1/a.jpg")},
                                                          {QStringLiteral("name"), QStringLiteral("a.jpg")},
                                                          {QStringLiteral("size"), 3},
                                                          {QStringLiteral("mime"), QStringLiteral("image/jpeg")}}}},
       {QStringLiteral("leftOut"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("docs")},
                                                            {QStringLiteral("why"), QStringLiteral("unsupported")}}}},
       {QStringLiteral("folder"), QStringLiteral("/s/1")}}};
  channels.setSyncMethodHandler(kChannel, QStringLiteral("take"), [&](const QVariant&) -> QVariant {
    return answers.isEmpty() ? QVariant() : QVariant(answers.takeFirst());
  });
  channels.setSyncMethodHandler(kChannel, QStringLiteral("done"), [&](const QVariant& args) {
    given.append(args.toMap().value(QStringLiteral("folder")).toString());
    return QVariant();
  });
  channels.setSyncMethodHandler(kChannel, QStringLiteral("leftovers"), [](const QVariant&) {
    return QVariant(QVariantList{QVariantMap{{QStringLiteral("folder"), QStringLiteral("/s/0")},
                                             {QStringLiteral("job"), QStringLiteral("{}")}}});
  });
  // Kept from onListen so the test can speak as the host. It is filled only once the app's
  // listening has reached the handler, hence the wait before the first signal.
  std::optional<pobi::EventSink> sink;
  channels.setStreamHandler(kChannel, {.onListen = [&](const QVariant&, pobi::EventSink s) { sink = s; }, .onCancel = {}});
  ASSERT_TRUE(platform.active());

  EXPECT_TRUE(std::holds_alternative<ShareWaiting>(waitTask(platform.take())->value));
  const std::optional<ShareTake> next = waitTask(platform.take());
  ASSERT_TRUE(next && std::holds_alternative<ShareArrival>(next->value));
  const ShareArrival& arrival = std::get<ShareArrival>(next->value);
  EXPECT_EQ(arrival.folder, QStringLiteral("/s/1"));
  ASSERT_EQ(arrival.items.size(), 1);
  EXPECT_EQ(arrival.items[0].path, QStringLiteral("/s/1/a.jpg"));
  EXPECT_EQ(arrival.leftOut, (QList<SharedLeftOut>{{QStringLiteral("docs"), SharedRefusal::unsupported}}));
  EXPECT_FALSE(waitTask(platform.take()).has_value());

  waitTask(platform.done(QStringLiteral("/s/1")));
  EXPECT_EQ(given, QStringList{QStringLiteral("/s/1")});
  const QVariantList left = waitTask(platform.leftovers());
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0].toMap().value(QStringLiteral("folder")).toString(), QStringLiteral("/s/0"));

  QStringList heard;
  auto sub = platform.listen([&] { heard.append(QStringLiteral("arrivals")); },
                             [&] { heard.append(QStringLiteral("arriving")); });
  ASSERT_TRUE(pobitest::waitUntil([&] { return sink.has_value(); }, 2000));
  sink->success(QStringLiteral("arriving"));
  // An unknown signal is passed over: three are sent and two heard.
  sink->success(QStringLiteral("something else"));
  sink->success(QStringLiteral("arrivals"));
  EXPECT_TRUE(pobitest::waitUntil([&] { return heard.size() == 2; }, 2000));
  EXPECT_EQ(heard, (QStringList{QStringLiteral("arriving"), QStringLiteral("arrivals")}));
}

TEST(SharedPlatformFile, StandsForTheSharedCopyAsAPickedFile) {
  QTemporaryDir dir;
  // The space in the path and the other spelling in the name keep the two apart: picked() gives
  // both as told, and uri() has to match what QUrl makes of the path.
  const QString path = dir.filePath(QStringLiteral("my photo.jpg"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("jpeg");
  f.close();
  const SharedPlatformFile shared{SharedFile{.path = path, .name = QStringLiteral("Photo.JPG"), .size = 99, .mime = {}}};
  EXPECT_EQ(shared.picked().path, path);
  EXPECT_EQ(shared.picked().name, QStringLiteral("Photo.JPG"));
  EXPECT_EQ(shared.uri(), QUrl::fromLocalFile(path).toString());
  EXPECT_TRUE(shared.uri().startsWith(QStringLiteral("file:")));
  // The told size, not the disk's.
  EXPECT_EQ(shared.length(), 99);
  EXPECT_EQ(shared.readAsBytes(), QByteArray("jpeg"));
  // With the copy gone the length still answers, since it needs no file, while reading has to fail
  // with an exception and not give empty bytes.
  QFile::remove(path);
  EXPECT_EQ(shared.lengthSync(), 99);
  EXPECT_THROW((void)shared.readAsBytes(), std::runtime_error);
}

}  // namespace
