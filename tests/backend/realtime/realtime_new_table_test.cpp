// A table added after the realtime set-up announces its changes without a call of its own.
#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_tables.h"
#include "tests/backend/realtime/realtime_test_support.h"

namespace {

using rttest::json;

using rttest::Dropper;
using rttest::superExec;

// Creates a table with row level security, starts a gateway on it, subscribes members and then
// inserts rows as superuser, so that what arrives is decided by the table's select policy for the
// subscriber and not by the writer's rights. One test has the policy keep out another
// organisation's row; the other tightens the policy while the channels are open. Both put the row
// that must not arrive ahead of the one that must, so a leak shows up as the wrong first message.
TEST(RealtimeNewTables, ChangesOfATableCreatedLaterReachItsMembers) {
  auto org = pobitest::makeOrg({"admin"});
  auto other = pobitest::makeOrg({"admin"});
  const std::string table = "rt_added_" + pobitest::uniqueSuffix();
  const std::string qualified = "public." + table;
  superExec("create table " + qualified + " (id uuid primary key default gen_random_uuid(), org_id uuid not null, "
            "note text); alter table " + qualified + " enable row level security; "
            "create policy members_read on " + qualified + " for select to authenticated "
            "using (org_id = public.current_org_id()); grant select on " + qualified + " to authenticated");
  // Declared before the gateway and the socket, so it is destroyed after them and the table
  // outlives its subscribers.
  Dropper dropper{"drop table if exists " + qualified};

  rttest::RealtimeGateway gateway;  // its catalogue is read after the table exists
  rttest::WsClient ws(gateway.port(), pobitest::backendEnv().anonKey);
  const std::string name = "added-" + org.id;
  json reply = ws.join(name,
                       {{"postgres_changes", json::array({{{"event", "INSERT"}, {"schema", "public"},
                                                           {"table", table}}})}},
                       org.admin().token);
  ASSERT_EQ(reply["status"], "ok") << reply.dump();

  // Another organisation's row goes first: the policy still decides, so only the second arrives.
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    // Both rows go in with one statement and one commit; $1 is the other organisation, $2 the
    // subscriber's.
    tx.exec_params("insert into " + qualified + " (org_id, note) values ($1, 'theirs'), ($2, 'ours')", other.id,
                   org.id);
    tx.commit();
  }
  json got = ws.next(rttest::topicOf(name), "postgres_changes");
  const json& data = got["payload"]["data"];
  // The change carries the bare table name, as in the subscription, and not the qualified one used
  // in the SQL.
  EXPECT_EQ(data["table"], table);
  EXPECT_EQ(data["type"], "INSERT");
  EXPECT_EQ(data["record"]["note"], "ours") << got.dump();
}

// Rows of a table whose rules ask only the organisation are read once for all its members; once the
// rules ask who the member is, each member gets only their own again.
TEST(RealtimeNewTables, RulesThatComeToAskWhoTheMemberIsAreHeld) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const std::string table = "rt_rules_" + pobitest::uniqueSuffix();
  const std::string qualified = "public." + table;
  superExec("create table " + qualified + " (id uuid primary key default gen_random_uuid(), org_id uuid not null, "
            "note text); alter table " + qualified + " enable row level security; "
            "create policy members_read on " + qualified + " for select to authenticated "
            "using (org_id = public.current_org_id()); grant select on " + qualified + " to authenticated");
  Dropper dropper{"drop table if exists " + qualified};

  rttest::RealtimeGateway gateway;
  // One socket carries both members' channels. Each join brings its own token, so the member
  // belongs to the channel and not to the connection.
  rttest::WsClient ws(gateway.port(), pobitest::backendEnv().anonKey);
  for (const auto& m : org.members) {
    json reply = ws.join("rules-" + m.id,
                         {{"postgres_changes", json::array({{{"event", "INSERT"}, {"schema", "public"},
                                                             {"table", table}}})}},
                         m.token);
    ASSERT_EQ(reply["status"], "ok") << reply.dump();
  }
  // Each call commits a transaction of its own, so the rows of two calls are separate changes in a
  // known order.
  auto insert = [&](const std::string& note) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec_params("insert into " + qualified + " (org_id, note) values ($1, $2)", org.id, note);
    tx.commit();
  };
  auto nextNote = [&](const pobitest::TestMember& m) {
    return ws.next(rttest::topicOf("rules-" + m.id), "postgres_changes")["payload"]["data"]["record"]["note"];
  };
  insert("everyone");
  for (const auto& m : org.members) EXPECT_EQ(nextNote(m), "everyone");

  // Both channels stay joined with no new join, so the gateway has to notice the changed rule by
  // itself. From here a row is visible just to the member whose id is its note.
  superExec("alter policy members_read on " + qualified +
            " using (org_id = public.current_org_id() and note = auth.uid()::text)");
  const auto& admin = org.admin();
  const auto& worker = org.byRole("worker");
  // The worker's row goes first on purpose. If rows were still read once for the whole
  // organisation, the admin's next note would be the worker's id.
  insert(worker.id);
  insert(admin.id);
  EXPECT_EQ(nextNote(worker), worker.id);
  EXPECT_EQ(nextNote(admin), admin.id) << "the worker's row reached the admin";
}

}  // namespace
