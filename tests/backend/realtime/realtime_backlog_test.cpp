// A flood of changes over websockets: messages go out gathered, so each subscriber must still get
// every one in commit order, and a subscriber that stops reading must be let go once it is far
// behind, holding up nobody and keeping no backlog of its own without end.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_tables.h"
#include "tests/backend/realtime/realtime_test_support.h"

namespace {

using rttest::json;

TEST(RealtimeBacklog, AReaderGetsAFloodInOrderWhileOneThatStoppedReadingIsLetGo) {
  // Far more than a stalled reader may have waiting, in rows of a few kilobytes.
  constexpr int kRows = 4000, kPerCommit = 200, kNoteBytes = 8000;
  auto org = pobitest::makeOrg({"admin"});
  const std::string table = "rt_flood_" + pobitest::uniqueSuffix();
  const std::string qualified = "public." + table;
  rttest::superExec("create table " + qualified + " (id uuid primary key default gen_random_uuid(), org_id uuid not "
                    "null, n integer not null, note text); alter table " + qualified + " enable row level security; "
                    "create policy members_read on " + qualified + " for select to authenticated "
                    "using (org_id = public.current_org_id()); grant select on " + qualified + " to authenticated");
  rttest::Dropper dropper{"drop table if exists " + qualified};

  rttest::RealtimeGateway gateway;  // its catalogue is read after the table exists
  const json config = {{"postgres_changes", json::array({{{"event", "INSERT"}, {"schema", "public"}, {"table", table}}})}};
  rttest::WsClient reader(gateway.port(), pobitest::backendEnv().anonKey);
  rttest::WsClient stalled(gateway.port(), pobitest::backendEnv().anonKey);
  ASSERT_EQ(reader.join("flood-read", config, org.admin().token)["status"], "ok");
  ASSERT_EQ(stalled.join("flood-stall", config, org.admin().token)["status"], "ok");

  // The rows go in while the reader reads, never more than two commits ahead of it.
  std::atomic<int> read{0};
  std::thread writer([&] {
    auto db = pobitest::superuser();
    for (int from = 0; from < kRows; from += kPerCommit) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (read < from - 2 * kPerCommit && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      pqxx::work tx(*db);
      tx.exec_params("insert into " + qualified + " (org_id, n, note) select $1, g, repeat('x', $2) from "
                     "generate_series($3::int, $4::int) g",
                     org.id, kNoteBytes, from, from + kPerCommit - 1);
      tx.commit();
    }
  });
  std::vector<int> got;
  try {
    while (got.size() < static_cast<size_t>(kRows)) {
      json data = reader.next(rttest::topicOf("flood-read"), "postgres_changes", 20000)["payload"]["data"];
      got.push_back(data["record"]["n"].get<int>());
      ++read;
      if (data["record"]["note"].get<std::string>().size() != static_cast<size_t>(kNoteBytes)) break;
    }
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the reader stopped after " << got.size() << " changes: " << e.what();
  }
  writer.join();
  std::vector<int> all(kRows);
  for (int i = 0; i < kRows; ++i) all[i] = i;
  EXPECT_EQ(got, all) << "the reader missed changes or got them out of order";

  // What the stalled one had been sent before it was let go is still there to read; then it ends.
  std::string why;
  int before = 0;
  try {
    while (true) {
      stalled.next(rttest::topicOf("flood-stall"), "postgres_changes", 3000);
      ++before;
    }
  } catch (const std::exception& e) {
    why = e.what();
  }
  EXPECT_LT(before, kRows);
  EXPECT_NE(why.find("websocket closed"), std::string::npos)
      << "the subscriber that stopped reading kept its socket (" << before << " changes, then: " << why << ")";
}

// Rows of several tables, some written again by later transactions by the time they are checked,
// reach each socket in the order they were committed.
TEST(RealtimeBacklog, RowsOfSeveralTablesComeInCommitOrderThoughLaterTransactionsWroteThemAgain) {
  const auto problems = rttest::rowsOutOfCommitOrderBehindABacklog({rttest::sharedGateway().port()}, 4);
  EXPECT_TRUE(problems.empty()) << problems.size() << " things went wrong, the first: " << problems.front();
}

}  // namespace
