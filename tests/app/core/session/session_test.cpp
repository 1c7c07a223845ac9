// Session scope (which changes of member replace the container), the session reset and its order,
// and the sign-out's order and bounds on a fake clock.
#include "app/core/session/app_providers.h"
#include "app/core/session/session_restart.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/root/session_scope.h"
#include "app/core/auth/sign_out.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Ids = pobi::StreamController<std::optional<QString>>;

// A SessionScope with everything it points to. The scope is declared last and so destroyed first,
// while the stream, the restart and the prefs it was given are still alive.
struct ScopeFixture {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  app::SessionRestart restart;
  Ids ids;
  std::vector<int> builtKeys;
  std::unique_ptr<app::SessionScope> scope;

  explicit ScopeFixture(std::optional<QString> initial) {
    // The builder already runs inside this constructor: the first test finds key 0 in builtKeys
    // before any event is processed.
    scope = std::make_unique<app::SessionScope>(&restart, ids.stream(), initial,
                                                [this](int key) {
                                                  builtKeys.push_back(key);
                                                  return new QWidget;
                                                },
                                                &prefs);
  }
  // Rebuilds wait for the current turn to end, so one pass of the event loop is needed before
  // builtKeys or the child can be checked.
  void settle() { QCoreApplication::processEvents(); }
};

TEST(SessionScope, OnlyLeavingAMemberOrARestartReplacesTheContainer) {
  ScopeFixture f(std::nullopt);
  ASSERT_EQ(f.builtKeys, std::vector<int>{0});
  // A QPointer turns null when its widget is deleted, so the later isNull check shows that the old
  // child is destroyed and not merely swapped out.
  QPointer<QWidget> first = f.scope->child();

  f.ids.add(std::nullopt);
  f.ids.add(QStringLiteral("ana"));  // a first sign-in keeps the container
  f.ids.add(QStringLiteral("ana"));  // so does the same member again (a token refresh)
  f.settle();
  EXPECT_EQ(f.builtKeys, std::vector<int>{0});
  EXPECT_EQ(f.scope->child(), first.data());
  EXPECT_EQ(f.prefs.getBool("signed_in_before"), true);

  // Going from ana to ben leaves a member, so the key rises from 0 to 1. The earlier step from no
  // member to ana left nobody and kept key 0.
  f.ids.add(QStringLiteral("ben"));  // another member: a fresh container, once
  f.settle();
  EXPECT_EQ(f.builtKeys, (std::vector<int>{0, 1}));
  EXPECT_TRUE(first.isNull());

  f.ids.add(std::nullopt);  // sign-out
  f.settle();
  EXPECT_EQ(f.builtKeys, (std::vector<int>{0, 1, 2}));

  // Two restarts asked in one turn give one rebuild.
  f.restart.call();
  // The second call comes while the first rebuild is still pending and is merged with it: the key
  // goes from 2 to 3, not to 4.
  f.restart.call();
  EXPECT_EQ(f.builtKeys.size(), 3u) << "the rebuild waits for the turn to end";
  f.settle();
  EXPECT_EQ(f.builtKeys, (std::vector<int>{0, 1, 2, 3}));
}

// Being signed in at construction counts as an arrival, so the stored reason is removed at once,
// without a turn of the event loop. The scope also works with a null restart.
TEST(SessionScope, StartingSignedInForgetsTheForcedSignOutReasonWithoutARebuild) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  prefs.setString("forced_sign_out_reason", "inactive");
  Ids ids;
  int builds = 0;
  app::SessionScope scope(nullptr, ids.stream(), QStringLiteral("ana"), [&](int) { ++builds; return new QWidget; },
                          &prefs);
  EXPECT_FALSE(prefs.contains("forced_sign_out_reason"));
  EXPECT_EQ(prefs.getBool("signed_in_before"), true);
  // The same member again is no arrival: a reason stored meanwhile stays.
  prefs.setString("forced_sign_out_reason", "removed");
  ids.add(QStringLiteral("ana"));
  QCoreApplication::processEvents();
  EXPECT_EQ(prefs.getString("forced_sign_out_reason"), "removed");
  EXPECT_EQ(builds, 1);
}

// The member the tests sign in and out, standing for the authentication client.
class TestMember : public pobi::Notifier<std::optional<QString>> {
 public:
  std::optional<QString> build() override { return std::nullopt; }
  void set(std::optional<QString> id) { setState(std::move(id)); }
};
// The override of currentUserIdProvider in the reset test watches this one, so calling set on its
// notifier looks like a change of member to the providers under test.
const pobi::NotifierProvider<TestMember> testMemberProvider{"testMemberProvider"};

// Defined above the two registrations because objects of one source file are initialised in order
// of definition, and both steps append to it.
std::vector<QString> gResets;
// The bool exists so that its initialiser registers the step before main runs. The step named late
// is registered first on purpose: the expected order, early before late, can then come only from
// the OrgCacheStep values.
const bool kLateStep = app::OrgScopedCaches::instance().add(app::OrgCacheStep::announcements, "late",
                                                            [](pobi::ProviderContainer&) { gResets.push_back("late"); });
const bool kEarlyStep = app::OrgScopedCaches::instance().add(app::OrgCacheStep::pointerTips, "early",
                                                             [](pobi::ProviderContainer&) { gResets.push_back("early"); });

// Each change of member adds two entries to gResets. From no member to ana gives 2, ana again
// leaves 2, and signing out gives 4.
TEST(SessionReset, RunsInStepOrderOnEveryChangeOfMemberButNotTheFirstValue) {
  pobi::ProviderContainer c({.overrides = {app::currentUserIdProvider.overrideWith(
                                 [](pobi::Ref& ref) { return ref.watch(testMemberProvider); })}});
  auto keep = c.listen(app::sessionResetProvider, [] {});
  gResets.clear();
  // Lets the provider take its first value, with no member, before any change is made.
  c.flush();
  EXPECT_TRUE(gResets.empty()) << "the first value is only stored";

  c.notifier(testMemberProvider).set(QStringLiteral("ana"));
  c.flush();
  EXPECT_EQ(gResets, (std::vector<QString>{"early", "late"})) << "registered late, reset in step order";

  c.notifier(testMemberProvider).set(QStringLiteral("ana"));
  c.flush();
  EXPECT_EQ(gResets.size(), 2u);

  c.notifier(testMemberProvider).set(std::nullopt);
  c.flush();
  EXPECT_EQ(gResets.size(), 4u);
}

// Drives a task on the event loop and tells when it has finished.
struct Running {
  // Shared between the test and the coroutine, so it lives as long as either of them still needs
  // it.
  bool done = false;
  std::exception_ptr error;
};
// Callers drop the returned task, so r is the only way to learn the outcome. The exception is kept
// there because nobody awaits drive to receive it.
QCoro::Task<void> drive(QCoro::Task<void> task, std::shared_ptr<Running> r) {
  try {
    co_await std::move(task);
  } catch (...) {
    r->error = std::current_exception();
  }
  r->done = true;
}

// A queue whose backend never answers.
QCoro::Task<void> hangingFlush(std::vector<QString>* steps, pobi::FakeClock* clock, QString what) {
  // Recorded before the suspension, so steps tells when a flush starts, not when it ends.
  steps->push_back(what);
  co_await clock->sleep(3'600'000);
}

// The co_return makes this a coroutine. The exception is thus kept in the task and raised where it
// is awaited, not at the call that creates it.
QCoro::Task<void> failWith(std::exception_ptr failure) {
  std::rethrow_exception(failure);
  co_return;
}

// With both flushes hanging, the clock runs like this: punches start at 0 ms, the outbox at 5,000,
// the sign-out ends at 10,000 and the SigningOut flag falls at 12,000.
TEST(SignOut, FlushesPunchesThenOutboxEachForAtMostFiveSeconds) {
  pobi::FakeClock clock;
  pobi::BackendClient client("http://127.0.0.1:9", "anon", nullptr);
  std::vector<QString> steps;
  // Two layers: the outer function is what the provider is overridden with, the inner one is the
  // action that the sign-out runs. Only running the action records a step, so reading the provider
  // alone leaves steps empty.
  auto hang = [&](const char* what) {
    return [&steps, &clock, what](pobi::Ref&) -> app::AsyncAction {
      return [&steps, &clock, what] { return hangingFlush(&steps, &clock, QString::fromLatin1(what)); };
    };
  };
  pobi::ProviderContainer c({.overrides = {app::supabaseClientProvider.overrideWithValue(&client),
                                           app::flushPunchesBeforeSignOutProvider.overrideWith(hang("punches")),
                                           app::flushHkOutboxBeforeSignOutProvider.overrideWith(hang("outbox"))},
                             .clock = &clock});

  auto running = std::make_shared<Running>();
  // The task runs up to its first suspension within this call, so the flag and the first step can
  // be checked without moving the clock.
  drive(c.read(app::signOutProvider)(), running);
  EXPECT_TRUE(app::SigningOut::isSet());
  EXPECT_EQ(steps, std::vector<QString>{"punches"});

  clock.advance(4'999);
  EXPECT_EQ(steps, std::vector<QString>{"punches"});
  clock.advance(1);
  EXPECT_EQ(steps, (std::vector<QString>{"punches", "outbox"}));
  EXPECT_FALSE(running->done);

  // A flush that runs out of time is given up without failing the sign-out, so the error stays
  // null although neither queue ever answered.
  clock.advance(5'000);
  ASSERT_TRUE(running->done);
  EXPECT_EQ(running->error, nullptr);
  EXPECT_TRUE(app::SigningOut::isSet()) << "a sign-out seen now is still the member's own";
  // The flag outlasts the sign-out by 2,000 ms: it still stands after 1,999 and falls with the
  // next one.
  clock.advance(1'999);
  EXPECT_TRUE(app::SigningOut::isSet());
  clock.advance(1);
  EXPECT_FALSE(app::SigningOut::isSet());
}

TEST(SignOut, AServerFailureCountsOnlyWhileTheSessionIsStillHeld) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    bool stillSignedIn;
    // Raised means that the caller gets the exception; reported means that the callback receives
    // it. No row has both, and being offline with the session gone gives neither.
    bool raised, reported;
  };
  const auto serverDown = std::make_exception_ptr(std::runtime_error("HTTP 500"));
  const auto offline = std::make_exception_ptr(std::runtime_error("SocketException: Connection refused"));
  const Case cases[] = {
      {"session gone, server failed", serverDown, false, false, true},
      {"session gone, no network", offline, false, false, false},
      {"session still held", serverDown, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int reports = 0;
    auto running = std::make_shared<Running>();
    // The failing task never suspends, so the whole run ends within this call and done can be
    // asserted without an event loop.
    drive(app::signOutSettles([&](std::exception_ptr) { ++reports; },
                              [f = c.failure] { return failWith(f); },
                              [s = c.stillSignedIn] { return s; }),
          running);
    ASSERT_TRUE(running->done);
    EXPECT_EQ(bool(running->error), c.raised);
    EXPECT_EQ(reports, c.reported ? 1 : 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The session scope tests create widgets, which need a QApplication and not just a
  // QCoreApplication. It is built before the tests run and outlives them.
  QApplication qapp(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
