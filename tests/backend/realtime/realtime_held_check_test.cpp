// Rows whose check is held up in the database, on a table of the test's own whose rule waits for a
// lock the test holds: the rows are on their way while the subscribers change around them.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_tables.h"
#include "tests/backend/realtime/realtime_test_support.h"

namespace {

using rttest::json;
using rttest::topicOf;

class HeldCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string suffix = pobitest::uniqueSuffix();
    table_ = "public.rt_held_" + suffix;
    const std::string gate = "public.rt_held_gate_" + suffix;
    key_ = std::to_string(std::hash<std::string>{}(suffix) % 1000000000);
    // Members of the organisation read its rows, once the gate lets their check through.
    rttest::superExec(
        "create function " + gate + "() returns boolean language plpgsql as $$ begin "
        "perform pg_advisory_xact_lock_shared(" + key_ + "); return true; end $$; "
        "grant execute on function " + gate + "() to authenticated; "
        "create table " + table_ + " (id uuid primary key default gen_random_uuid(), org_id uuid not null, note text); "
        "alter table " + table_ + " enable row level security; "
        "create policy members_read on " + table_ + " for select to authenticated "
        "using (org_id = public.current_org_id() and " + gate + "()); "
        "grant select on " + table_ + " to authenticated");
    dropper_.reset(new rttest::Dropper{"drop table if exists " + table_ + "; drop function if exists " + gate + "()"});
    app_ = "realtime-held-" + suffix;
    // Its own gateway: its catalogue has the table, and its checks are told apart by their name.
    gateway_ = std::make_unique<pobitest::InProcessGateway>(
        [this](gw::Config& c) { c.databaseUrl = pobitest::authenticatorConnectionString(app_); },
        pobitest::InProcessGateway::Options{.realtime = true});
  }

  void TearDown() override {
    release();
    gateway_.reset();
    dropper_.reset();
  }

  json held(const std::string& filter = {}) const {
    json c = {{"event", "INSERT"}, {"schema", "public"}, {"table", table_.substr(7)}};
    if (!filter.empty()) c["filter"] = filter;
    return c;
  }

  std::unique_ptr<rttest::WsClient> connect() const {
    return std::make_unique<rttest::WsClient>(gateway_->port(), pobitest::backendEnv().anonKey);
  }

  static void subscribe(rttest::WsClient& ws, const std::string& name, const json& change, const std::string& token) {
    json reply = ws.join(name, {{"postgres_changes", json::array({change})}}, token);
    ASSERT_EQ(reply["status"], "ok") << reply.dump();
    ASSERT_EQ(ws.next(topicOf(name), "system")["payload"].value("status", ""), "ok");
  }

  void insert(const std::string& org, const std::string& note) const {
    pobitest::asSuperuser("insert into " + table_ + " (org_id, note) values ($1, $2)", {org, note});
  }

  // Checks of the table's rows wait from here until release().
  void hold() {
    lock_ = pobitest::superuser();
    pqxx::nontransaction tx(*lock_);
    tx.exec("select pg_advisory_lock(" + key_ + ")");
    tx.commit();
  }
  void release() {
    if (!lock_) return;
    lock_.reset();  // the lock goes with its session
  }
  // Until a check of the gateway waits at the gate.
  void untilACheckWaits() const {
    auto db = pobitest::superuser();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      pqxx::nontransaction tx(*db);
      if (tx.exec_params1("select count(*) from pg_stat_activity where application_name = $1 "
                          "and wait_event_type = 'Lock' and wait_event = 'advisory'",
                          app_)[0]
              .as<int>() > 0)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "no check of the rows came to the gate";
  }

  std::string table_, key_, app_;
  std::unique_ptr<rttest::Dropper> dropper_;
  std::unique_ptr<pobitest::InProcessGateway> gateway_;
  std::unique_ptr<pqxx::connection> lock_;
};

// A client that joins a topic again as another member takes it over: rows checked for the one before
// and still on their way never reach it.
TEST_F(HeldCheck, ATopicTakenOverHearsNoneOfTheRowsCheckedForItsLastHolder) {
  auto before = pobitest::makeOrg({"admin"});
  auto after = pobitest::makeOrg({"admin"});
  auto ws = connect();
  const std::string name = "taken-over-" + before.id;
  subscribe(*ws, name, held(), before.admin().token);

  hold();
  for (const char* note : {"first", "second", "third"}) insert(before.id, note);
  untilACheckWaits();
  subscribe(*ws, name, held(), after.admin().token);
  release();
  insert(after.id, "theirs");

  json first = ws->next(topicOf(name), "postgres_changes", 10000)["payload"]["data"]["record"];
  EXPECT_EQ(first["note"], "theirs") << "the topic's new holder heard the last one's row: " << first.dump();
  EXPECT_EQ(first["org_id"], after.id);
}

// One member's changes reach them in commit order across their sockets: one whose check is held up
// keeps a later change to another table, on their other socket, waiting behind it.
TEST_F(HeldCheck, AMembersSocketsHearTheirChangesInCommitOrder) {
  auto org = pobitest::makeOrg({"admin"});
  const auto& me = org.admin();
  auto first = connect();
  auto second = connect();
  const std::string heldName = "held-" + org.id, laterName = "later-" + org.id;
  subscribe(*first, heldName, held(), me.token);
  subscribe(*second, laterName,
            {{"event", "INSERT"}, {"schema", "public"}, {"table", "work_pauses"}, {"filter", "org_id=eq." + org.id}},
            me.token);

  hold();
  insert(org.id, "earlier");
  untilACheckWaits();
  std::string pause;
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    pause = tx.exec_params1("insert into public.work_pauses (org_id) values ($1) returning id", org.id)[0].as<std::string>();
    tx.commit();
  }
  EXPECT_THROW(second->next(topicOf(laterName), "postgres_changes", 500), std::runtime_error)
      << "the later change reached the member before the earlier one";
  release();
  EXPECT_EQ(first->next(topicOf(heldName), "postgres_changes", 10000)["payload"]["data"]["record"]["note"], "earlier");
  EXPECT_EQ(second->next(topicOf(laterName), "postgres_changes", 10000)["payload"]["data"]["record"]["id"], pause);
}

// Holds a gateway's listener before the first change of a row it hears, until let go (at the latest
// when it goes).
class ListenerGate {
 public:
  explicit ListenerGate(std::string row) : state_(std::make_shared<State>()) { state_->row = std::move(row); }
  ~ListenerGate() { letGo(); }
  ListenerGate(const ListenerGate&) = delete;
  ListenerGate& operator=(const ListenerGate&) = delete;

  std::function<void(const std::string&, const std::string&)> hook() const {
    return [state = state_](const std::string& channel, const std::string& payload) {
      if (channel != "pobi_realtime" || payload.find(state->row) == std::string::npos) return;
      std::unique_lock<std::mutex> lock(state->mu);
      state->holding = true;
      state->cv.notify_all();
      state->cv.wait(lock, [&] { return state->letGo; });
    };
  }
  bool holding(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(state_->mu);
    return state_->cv.wait_for(lock, bound, [&] { return state_->holding; });
  }
  void letGo() {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->letGo = true;
    state_->cv.notify_all();
  }

 private:
  struct State {
    std::string row;
    std::mutex mu;
    std::condition_variable cv;
    bool holding = false, letGo = false;
  };
  std::shared_ptr<State> state_;
};

// The listener is held back while the lane reads a row that a later transaction, which the listener
// has not heard yet, wrote again: the row waits for that transaction's place however long the
// listener takes (the lane asks it again and again meanwhile), so the member hears no transaction's
// row before an earlier transaction's change. Each row's note names the transaction that wrote it,
// in commit order.
TEST_F(HeldCheck, ARowReadAheadOfTheListenerWaitsForItsWriterHoweverLongTheListenerTakes) {
  auto org = pobitest::makeOrg({"admin"});
  auto rowOf = [&](const char* note) {
    return pobitest::committedValue("insert into " + table_ + " (org_id, note) values ($1, $2) returning id::text",
                                    {org.id, note});
  };
  const std::string g = rowOf("g"), a = rowOf("a"), b = rowOf("b"), c = rowOf("c");
  ListenerGate listener(c);
  gateway_ = std::make_unique<pobitest::InProcessGateway>(
      [this](gw::Config& cfg) { cfg.databaseUrl = pobitest::authenticatorConnectionString(app_); },
      pobitest::InProcessGateway::Options{.realtime = true, .beforeListenerTakes = listener.hook()});
  auto ws = connect();
  const std::string name = "late-" + org.id;
  subscribe(*ws, name, {{"event", "UPDATE"}, {"schema", "public"}, {"table", table_.substr(7)}}, org.admin().token);
  auto write = [&](const std::vector<std::pair<std::string, const char*>>& notes) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    for (const auto& [id, note] : notes)
      tx.exec_params("update " + table_ + " set note = $2 where id = $1", id, std::string(note));
    tx.commit();
  };

  // The lane is busy with g's check while a's change reaches it; the listener stops at c's.
  hold();
  write({{g, "g0"}});
  untilACheckWaits();
  write({{a, "a1"}});
  write({{c, "c2"}});
  ASSERT_TRUE(listener.holding(std::chrono::seconds(20))) << "the listener never came to c's change";
  // Written again before the lane reads a, by a transaction the listener has not heard.
  write({{b, "b3"}, {a, "a3"}});
  release();

  // Until the lane has asked the listener three times whether it caught up, or a row went out ahead.
  std::vector<std::string> heard;
  auto hear = [&](int boundMs) {
    heard.push_back(ws->next(topicOf(name), "postgres_changes", boundMs)["payload"]["data"]["record"]["note"]);
  };
  std::set<std::string> asked;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (asked.size() < 3 && heard.size() < 2 && std::chrono::steady_clock::now() < until) {
    try {
      hear(20);
    } catch (const std::runtime_error&) {
    }
    const std::string at = pobitest::superuserValue(
        "select coalesce(max(query_start)::text, '') from pg_stat_activity where application_name = $1 "
        "and query like '%pg_notify(%'",
        {app_});
    if (!at.empty()) asked.insert(at);
  }
  EXPECT_TRUE(asked.size() >= 3 || heard.size() >= 2) << "the lane neither waited for the listener nor sent a";
  listener.letGo();
  try {
    while (heard.size() < 5) hear(20000);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "heard " << heard.size() << " changes: " << e.what();
  }
  std::string order;
  for (const auto& note : heard) order += note + " ";
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end(),
                             [](const std::string& x, const std::string& y) { return x.back() < y.back(); }))
      << "heard out of commit order: " << order;
  std::multiset<std::string> all(heard.begin(), heard.end());
  EXPECT_EQ(all, (std::multiset<std::string>{"g0", "c2", "a3", "b3", "a3"})) << order;
}

// Rows read once per organisation: a binding the database can no longer check (its filter names a
// column whose type changed since the join) fails for its member alone, and the others of the
// organisation on the same lane still hear the row.
TEST(RowsByOrganisation, ABindingTheDatabaseCannotCheckFailsAloneNotForTheWholeOrganisation) {
  const std::string table = "rt_by_org_" + pobitest::uniqueSuffix();
  rttest::superExec("create table public." + table +
                    " (id uuid primary key default gen_random_uuid(), org_id uuid not null, tag text); "
                    "alter table public." + table + " enable row level security; "
                    "create policy members_read on public." + table +
                    " for select to authenticated using (org_id = public.current_org_id()); "
                    "grant select on public." + table + " to authenticated");
  rttest::Dropper dropper{"drop table if exists public." + table};
  pobitest::InProcessGateway gateway(
      [](gw::Config& c) { c.databaseUrl = pobitest::authenticatorConnectionString("realtime-by-org"); },
      pobitest::InProcessGateway::Options{.realtime = true});
  auto org = pobitest::makeOrg({"admin", "worker"});
  rttest::WsClient ws(gateway.port(), pobitest::backendEnv().anonKey);  // one socket: one lane
  auto subscribe = [&](const std::string& name, const std::string& filter, const std::string& token) {
    json c = {{"event", "INSERT"}, {"schema", "public"}, {"table", table}};
    if (!filter.empty()) c["filter"] = filter;
    ASSERT_EQ(ws.join(name, {{"postgres_changes", json::array({c})}}, token)["status"], "ok");
    ASSERT_EQ(ws.next(topicOf(name), "system")["payload"].value("status", ""), "ok");
  };
  subscribe("tagged-" + org.id, "tag=eq.a", org.byRole("worker").token);
  subscribe("all-" + org.id, "", org.admin().token);
  rttest::superExec("alter table public." + table + " alter column tag type integer using length(tag)");
  const std::string row = pobitest::committedValue(
      "insert into public." + table + " (org_id, tag) values ($1, 1) returning id", {org.id});
  EXPECT_EQ(ws.next(topicOf("all-" + org.id), "postgres_changes", 10000)["payload"]["data"]["record"]["id"], row);
}

// A gateway stopped while rows wait behind a held check lets its sockets go: the rows still queued
// go with the lane instead of keeping their connections, and with them the gateway, alive.
TEST_F(HeldCheck, AGatewayStoppedWithRowsStillQueuedClosesItsSockets) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  // A clock the test moves, and a held check that gives up in time for the stop to go on.
  gateway_ = std::make_unique<pobitest::InProcessGateway>(
      [this](gw::Config& c) {
        c.databaseUrl = pobitest::authenticatorConnectionString(app_);
        c.statementTimeoutMs = 5000;
      },
      pobitest::InProcessGateway::Options{.realtime = true, .manualClock = true});
  auto ws = connect();
  const std::string name = "stopped-" + org.id;
  subscribe(*ws, name, held(), pobitest::accessTokenFor(org.admin().id, "authenticated", 3600));
  // Its channel ending as its token runs out tells that the gateway has heard the rows before.
  auto witness = connect();
  const std::string witnessName = "witness-" + org.id;
  subscribe(*witness, witnessName, held(), pobitest::accessTokenFor(org.byRole("worker").id, "authenticated", 60));

  hold();
  insert(org.id, "first");
  untilACheckWaits();
  insert(org.id, "second");
  gateway_->advanceClock(120);
  insert(org.id, "third");
  EXPECT_EQ(witness->next(topicOf(witnessName), "system", 10000)["payload"].value("message", ""), "Token has expired");
  gateway_.reset();
  try {
    json row = ws->next(topicOf(name), "postgres_changes", 10000);
    ADD_FAILURE() << "a row came from a stopped gateway: " << row.dump();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("websocket closed"), std::string::npos) << e.what();
  }
}

}  // namespace
