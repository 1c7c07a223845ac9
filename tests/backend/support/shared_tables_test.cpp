// A test's change of a table every test shares never waits in that table's lock queue: while it
// waited, every later statement on the table (a member's profile saved by the walk, a sign-up)
// queued behind it, for as long as the writer before it held on. A lock timeout does not keep it
// short where the database's clock is faked (on-day), since its timers never fire there.
#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

namespace {

// Statements of the database that wait to lock profiles as a table change does.
int queuedOnProfiles(pqxx::connection& db) {
  pqxx::nontransaction tx(db);
  return tx.exec("select count(*) from pg_locks where relation = 'public.profiles'::regclass and not granted "
                 "and mode in ('ShareRowExclusiveLock', 'AccessExclusiveLock')")[0][0]
      .as<int>();
}

TEST(SharedTables, AChangeWaitsForAWriterOfProfilesWithoutQueueingOnTheTable) {
  const std::string suffix = pobitest::uniqueSuffix().substr(0, 8);
  const std::string fn = "pobi_meta.test_keep_" + suffix;
  const std::string trigger = "test_keep_" + suffix;
  const std::string table = "public.test_shared_" + suffix;
  const std::string versions = "pobi_meta.test_shared_schema_" + suffix;
  const struct Case {
    const char* name;
    std::function<void()> change;
    std::string made;  // counts 1 once the change is in
  } cases[] = {
      {"a trigger made",
       [&] {
         pobitest::alterShared("public.profiles in share row exclusive mode",
                               {"create function " + fn + "() returns trigger language plpgsql as $$ begin return new; end $$",
                                "create trigger " + trigger + " before update on public.profiles for each row execute function " +
                                    fn + "()"});
       },
       "select count(*) from pg_trigger where tgname = '" + trigger + "'"},
      {"a test schema tied to profiles",
       [&] {
         pobitest::ensureTestSchema({.lockKey = 727499,
                                     .versionTable = versions,
                                     .version = "1",
                                     .sql = "create table " + table + " (id uuid references public.profiles (id))",
                                     .sharedTables = {"public.profiles"}});
       },
       "select count(*) from pg_class where oid = to_regclass('" + table + "')"},
  };
  auto probe = pobitest::superuser();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A writer of profiles that waits on a row, as a stamp behind a held replay does.
    auto writer = pobitest::superuser();
    auto held = std::make_unique<pqxx::work>(*writer);
    held->exec("lock table public.profiles in row exclusive mode");
    std::exception_ptr failed;
    std::thread change([&] {
      try {
        c.change();
      } catch (...) {
        failed = std::current_exception();
      }
    });
    int queued = 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
         std::chrono::steady_clock::now() < until;)
      queued = std::max(queued, queuedOnProfiles(*probe));
    const std::string before = pobitest::superuserValue(c.made);
    held->abort();
    change.join();
    if (failed) std::rethrow_exception(failed);
    EXPECT_EQ(queued, 0) << "the change stood in the table's queue";
    EXPECT_EQ(before, "0") << "the change went ahead of the writer";
    EXPECT_EQ(pobitest::superuserValue(c.made), "1");
  }
  pobitest::alterShared("public.profiles in access exclusive mode",
                        {"drop trigger " + trigger + " on public.profiles", "drop function " + fn + "()",
                         "drop table " + table, "drop table " + versions});
}

}  // namespace
