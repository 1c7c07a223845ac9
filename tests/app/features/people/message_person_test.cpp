// Messaging a member: one direct-chat open at a time (a second answers nothing at once, for anyone),
// a new one after the first ends either way, and which failures are the database's refusals.
#include "app/features/people/ui/message_person.h"
#include "platform/backend/errors.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace message_person_test {

using namespace app;

// An open that answers when the test says so.
struct Pending {
  // Empty until slowOpen starts. It then points at a local of that coroutine, so it may be called
  // only while that open is still waiting; the next open replaces it.
  std::function<void()> release;
  bool fail = false;
};

// Both parameters are taken by value, so the coroutine keeps its own copies across the waits.
// `fail` is read after the release, so it counts as it stands at that moment.
QCoro::Task<QString> slowOpen(std::shared_ptr<Pending> pending, QString memberId) {
  bool go = false;
  pending->release = [&go] { go = true; };
  while (!go) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  if (pending->fail) throw std::runtime_error("lost");
  co_return QStringLiteral("dm-") + memberId;
}

// The outer optional stays empty until the opener answers. The inner one is empty when the open
// was turned down, and otherwise holds the chat's id or "failed".
QCoro::Task<void> openInto(DmOpener& opener, QString memberId, std::optional<std::optional<QString>>* out) {
  try {
    *out = co_await opener.open(memberId);
  } catch (...) {
    *out = std::optional<QString>(QStringLiteral("failed"));
  }
}

TEST(DmOpener, OneOpenAtATime) {
  auto pending = std::make_shared<Pending>();
  int started = 0;
  DmOpener opener([&, pending](QString id) {
    ++started;
    return slowOpen(pending, id);
  });
  std::optional<std::optional<QString>> first, second;
  (void)openInto(opener, QStringLiteral("ann"), &first);
  (void)openInto(opener, QStringLiteral("bob"), &second);
  // No event loop has run yet, so the second answer must have come without any waiting.
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, std::nullopt) << "a second open answers nothing at once";
  EXPECT_EQ(started, 1);
  pending->release();
  // The open looks for its release every 5 ms, so 30 ms leaves room for several looks.
  pobitest::run(QCoro::sleepFor(std::chrono::milliseconds(30)));
  EXPECT_EQ(first, std::optional<std::optional<QString>>(QStringLiteral("dm-ann")));
  EXPECT_FALSE(opener.busy());

  pending->fail = true;
  std::optional<std::optional<QString>> third, fourth;
  (void)openInto(opener, QStringLiteral("cat"), &third);
  pending->release();
  pobitest::run(QCoro::sleepFor(std::chrono::milliseconds(30)));
  EXPECT_EQ(third, std::optional<std::optional<QString>>(QStringLiteral("failed")));
  EXPECT_FALSE(opener.busy()) << "a failed open frees the opener";
  pending->fail = false;
  (void)openInto(opener, QStringLiteral("dan"), &fourth);
  // Ann, cat and dan reached the function; bob was turned down before it.
  EXPECT_EQ(started, 3);
  // Lets the last open finish while the locals it writes to still exist.
  pending->release();
  pobitest::run(QCoro::sleepFor(std::chrono::milliseconds(30)));
}

TEST(DmOpener, RefusalsAreTheDatabasesOwn) {
  const auto as = [](auto e) { return std::make_exception_ptr(e); };
  EXPECT_TRUE(isDmRefusal(as(pobi::PostgrestException(QStringLiteral("not allowed"), QStringLiteral("P0001")))));
  EXPECT_TRUE(isDmRefusal(as(pobi::PostgrestException(QStringLiteral("denied"), QStringLiteral("42501")))));
  // 23505 is PostgreSQL's unique violation: an error from the database, yet not a refusal, unlike
  // P0001 (raised by a function) and 42501 (insufficient privilege).
  EXPECT_FALSE(isDmRefusal(as(pobi::PostgrestException(QStringLiteral("other"), QStringLiteral("23505")))));
  EXPECT_FALSE(isDmRefusal(as(std::runtime_error("network"))));
  // A null exception pointer must not be rethrown, so it has to be answered before any look at the
  // type.
  EXPECT_FALSE(isDmRefusal(nullptr));
}

}  // namespace message_person_test
