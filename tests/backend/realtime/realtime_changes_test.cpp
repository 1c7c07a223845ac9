// Row changes over the websocket: each row is read again as every subscriber, so organisations and
// the policies decide who hears of it, whatever filter a subscriber asks for.
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_test_support.h"

namespace {

using rttest::json;
using rttest::topicOf;

class RealtimeChanges : public ::testing::Test {
 protected:
  static std::unique_ptr<rttest::WsClient> connect() {
    return std::make_unique<rttest::WsClient>(rttest::sharedGateway().port(), pobitest::backendEnv().anonKey);
  }
  static json change(const std::string& table, const std::string& event, const std::string& filter = {}) {
    json c = {{"event", event}, {"schema", "public"}, {"table", table}};
    if (!filter.empty()) c["filter"] = filter;
    return c;
  }
  static json subscribe(rttest::WsClient& ws, const std::string& name, const std::vector<json>& changes,
                        const std::string& token) {
    json reply = ws.join(name, {{"postgres_changes", json(changes)}}, token);
    EXPECT_EQ(reply["status"], "ok") << reply.dump();
    return reply["response"]["postgres_changes"];
  }
  static std::string insertPause(const std::string& orgId) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    auto id = tx.exec_params1("insert into public.work_pauses (org_id) values ($1) returning id", orgId)[0].as<std::string>();
    tx.commit();
    return id;
  }
  static void exec(const std::string& sql, const std::string& a, const std::string& b = {}) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    if (b.empty())
      tx.exec_params(sql, a);
    else
      tx.exec_params(sql, a, b);
    tx.commit();
  }
};

TEST_F(RealtimeChanges, InsertReachesItsOrganisationOnlyWhateverTheFilter) {
  auto a = pobitest::makeOrg({"admin"});
  auto b = pobitest::makeOrg({"admin"});
  auto wsA = connect();
  auto wsB = connect();
  std::string name = "org-live-" + a.id + "-1";
  auto idsA = subscribe(*wsA, name, {change("work_pauses", "INSERT", "org_id=eq." + a.id)}, a.admin().token);
  // B asks for A's rows by A's filter, and for everything without one.
  auto idsB = subscribe(*wsB, "peek-" + b.id,
                        {change("work_pauses", "INSERT", "org_id=eq." + a.id), change("work_pauses", "*")},
                        b.admin().token);
  ASSERT_EQ(idsB.size(), 2u);
  EXPECT_EQ(idsB[0]["filter"], "org_id=eq." + a.id);

  std::string rowA = insertPause(a.id);
  std::string rowB = insertPause(b.id);

  json got = wsA->next(topicOf(name), "postgres_changes");
  EXPECT_EQ(got["payload"]["ids"], json::array({idsA[0]["id"]}));
  const json& data = got["payload"]["data"];
  EXPECT_EQ(data["type"], "INSERT");
  EXPECT_EQ(data["table"], "work_pauses");
  EXPECT_EQ(data["record"]["id"], rowA);
  EXPECT_EQ(data["record"]["org_id"], a.id);
  EXPECT_TRUE(data["errors"].is_null());
  EXPECT_FALSE(data["commit_timestamp"].get<std::string>().empty());

  // Changes go out in order, so B's first one being its own row means A's never reached it.
  json first = wsB->next(topicOf("peek-" + b.id), "postgres_changes");
  EXPECT_EQ(first["payload"]["data"]["record"]["id"], rowB);
  EXPECT_EQ(first["payload"]["ids"], json::array({idsB[1]["id"]}));
}

TEST_F(RealtimeChanges, UpdateFilteredByIdReachesThatMemberAndGuardedColumnsStayHidden) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& admin = org.admin();
  const auto& worker = org.byRole("worker");
  auto wsAdmin = connect();
  auto wsWorker = connect();
  auto own = subscribe(*wsAdmin, "own-profile-" + admin.id + "-1", {change("profiles", "UPDATE", "id=eq." + admin.id)},
                       admin.token);
  auto worker_ = subscribe(*wsWorker, "own-profile-" + worker.id + "-2",
                           {change("profiles", "UPDATE", "id=eq." + worker.id),
                            change("profiles", "UPDATE", "org_id=eq." + org.id)},
                           worker.token);

  // The profiles' rows written as the members were made may still be on their way.
  const std::string since = rttest::dbNow();
  exec("update public.profiles set title = 'Head', hourly_rate = 42 where id = $1", admin.id);
  exec("update public.profiles set title = 'Crew' where id = $1", worker.id);

  json mine = wsAdmin->nextChange(topicOf("own-profile-" + admin.id + "-1"), since);
  EXPECT_EQ(mine["payload"]["ids"], json::array({own[0]["id"]}));
  EXPECT_EQ(mine["payload"]["data"]["record"]["title"], "Head");
  EXPECT_EQ(mine["payload"]["data"]["record"]["hourly_rate"], 42.0);
  EXPECT_EQ(mine["payload"]["data"]["old_record"], json({{"id", admin.id}}));

  // The worker hears of the admin's row through the organisation filter only, without the pay.
  const std::string wt = topicOf("own-profile-" + worker.id + "-2");
  json seen = wsWorker->nextChange(wt, since);
  EXPECT_EQ(seen["payload"]["data"]["record"]["id"], admin.id);
  EXPECT_EQ(seen["payload"]["ids"], json::array({worker_[1]["id"]}));
  EXPECT_TRUE(seen["payload"]["data"]["record"]["hourly_rate"].is_null());
  json self = wsWorker->nextChange(wt, since);
  EXPECT_EQ(self["payload"]["data"]["record"]["id"], worker.id);
  EXPECT_EQ(self["payload"]["ids"], json::array({worker_[0]["id"], worker_[1]["id"]}));
}

TEST_F(RealtimeChanges, DeleteCarriesTheKeyToItsOrganisationOnly) {
  auto a = pobitest::makeOrg({"admin"});
  auto b = pobitest::makeOrg({"admin"});
  std::string rowA = insertPause(a.id);
  std::string rowB = insertPause(b.id);
  auto wsA = connect();
  auto wsB = connect();
  auto idsA = subscribe(*wsA, "del-a", {change("work_pauses", "DELETE", "org_id=eq." + a.id)}, a.admin().token);
  subscribe(*wsB, "del-b", {change("work_pauses", "DELETE", "org_id=eq." + a.id), change("work_pauses", "DELETE")},
            b.admin().token);

  exec("delete from public.work_pauses where id = $1", rowA);
  exec("delete from public.work_pauses where id = $1", rowB);

  json got = wsA->next(topicOf("del-a"), "postgres_changes");
  EXPECT_EQ(got["payload"]["ids"], json::array({idsA[0]["id"]}));
  EXPECT_EQ(got["payload"]["data"]["type"], "DELETE");
  EXPECT_EQ(got["payload"]["data"]["old_record"]["id"], rowA);
  EXPECT_EQ(got["payload"]["data"]["old_record"]["org_id"], a.id);
  EXPECT_EQ(got["payload"]["data"]["record"], json::object());

  json first = wsB->next(topicOf("del-b"), "postgres_changes");
  EXPECT_EQ(first["payload"]["data"]["old_record"]["id"], rowB);
}

TEST_F(RealtimeChanges, AnonymousSubscribersGetNothingFromMemberTables) {
  auto org = pobitest::makeOrg({"admin"});
  auto anon = connect();
  auto member = connect();
  subscribe(*anon, "anon-peek", {change("work_pauses", "INSERT"), change("app_release_config", "UPDATE")}, "");
  subscribe(*member, "member", {change("work_pauses", "INSERT", "org_id=eq." + org.id)}, org.admin().token);
  insertPause(org.id);
  member->next(topicOf("member"), "postgres_changes");
  exec("update public.app_release_config set message = $1 where platform = 'macos'", "probe " + org.id);
  // Anonymous callers may read the release row; the pause never came first.
  json first = anon->next(topicOf("anon-peek"), "postgres_changes");
  EXPECT_EQ(first["payload"]["data"]["table"], "app_release_config");
}


// A burst of commits on two tables reaches each member who may see them exactly once and in commit
// order, the two tables' changes as they took turns, through filtered and unfiltered bindings alike;
// an outsider hears none of it. An update carries the row as it is when it goes out: read after
// later updates of the row, it comes in the place of the last of them, whose title it shows, and
// never ahead of a pause written before that one. Its own order shows in the commit times.
TEST_F(RealtimeChanges, BurstReachesEveryEntitledSubscriberOnceInCommitOrder) {
  constexpr int kChanges = 1000;
  auto org = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& admin = org.admin();
  struct Listener {
    std::string who, name;
    std::unique_ptr<rttest::WsClient> ws;
  } listeners[] = {{"admin", "burst-admin-" + org.id, connect()},
                   {"worker", "burst-worker-" + org.id, connect()},
                   {"outsider", "burst-outsider-" + other.id, connect()}};
  subscribe(*listeners[0].ws, listeners[0].name,
            {change("work_pauses", "INSERT", "org_id=eq." + org.id), change("profiles", "UPDATE", "id=eq." + admin.id)},
            admin.token);
  subscribe(*listeners[1].ws, listeners[1].name, {change("work_pauses", "*"), change("profiles", "UPDATE")},
            org.byRole("worker").token);
  subscribe(*listeners[2].ws, listeners[2].name, {change("work_pauses", "*"), change("profiles", "*")},
            other.admin().token);

  // Every change its own commit, the two tables taking turns; the profiles' rows written as the
  // members were made may still be on their way.
  const std::string since = rttest::dbNow();
  std::vector<std::string> pauses;
  int updates = 0;
  {
    auto db = pobitest::superuser();
    pqxx::nontransaction tx(*db);
    tx.exec("set synchronous_commit = off");
    for (int i = 0; i < kChanges; ++i) {
      if (i % 2 == 0) {
        pauses.push_back(tx.exec_params1("insert into public.work_pauses (org_id) values ($1) returning id", org.id)[0]
                             .as<std::string>());
      } else {
        ++updates;
        tx.exec_params("update public.profiles set title = $1 where id = $2", "burst " + std::to_string(i), admin.id);
      }
    }
  }

  for (int l = 0; l < 2; ++l) {
    auto& ws = *listeners[l].ws;
    const std::string topic = topicOf(listeners[l].name);
    std::vector<std::string> gotPauses, updateTimes;
    std::vector<int> shown;  // the change that wrote what each message shows, by its number in the burst
    while (gotPauses.size() + updateTimes.size() < static_cast<size_t>(kChanges)) {
      json data = ws.nextChange(topic, since, 20000)["payload"]["data"];
      if (data["table"] == "work_pauses") {
        gotPauses.push_back(data["record"]["id"]);
        shown.push_back(2 * static_cast<int>(gotPauses.size() - 1));
      } else if (data["record"]["id"] == admin.id) {
        updateTimes.push_back(data["commit_timestamp"]);
        shown.push_back(std::stoi(data["record"]["title"].get<std::string>().substr(6)));
      }
    }
    EXPECT_EQ(gotPauses, pauses) << listeners[l].who;
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()))
        << listeners[l].who << ": the tables' changes came in another order";
    EXPECT_EQ(updateTimes.size(), static_cast<size_t>(updates)) << listeners[l].who;
    EXPECT_TRUE(std::is_sorted(updateTimes.begin(), updateTimes.end())) << listeners[l].who;
    EXPECT_THROW(ws.next(topic, "postgres_changes", 300), std::runtime_error) << listeners[l].who << " heard one twice";
  }
  EXPECT_THROW(listeners[2].ws->nextChange(topicOf(listeners[2].name), since, 300), std::runtime_error)
      << "the outsider heard of another organisation's changes";
}


// A backlog of one table is checked for a member in one go, so rows the member may read and rows
// they may not sit side by side in one check: each message must carry its own change, and only the
// member's own. A worker reads the tasks assigned to them; the admin reads every task. Inserts and
// updates take turns, so a message put to the wrong change shows in its type or its old record. An
// insert read after the task's update shows the update's title and comes in its place, right
// before it.
TEST_F(RealtimeChanges, BurstOnOneTableGivesAWorkerOnlyTheRowsTheyMayRead) {
  constexpr int kTasks = 300;
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& admin = org.admin();
  const auto& worker = org.byRole("worker");
  auto wsAdmin = connect();
  auto wsWorker = connect();
  const std::string adminName = "tasks-admin-" + org.id, workerName = "tasks-worker-" + org.id;
  subscribe(*wsAdmin, adminName, {change("tasks", "*")}, admin.token);
  // The same table twice: the filter narrows, it never widens what the policies allow.
  subscribe(*wsWorker, workerName, {change("tasks", "*"), change("tasks", "*", "org_id=eq." + org.id)},
            worker.token);

  // "<type> <id> <old record>": an update's old record is its key, an insert's is empty.
  auto line = [](const std::string& type, const std::string& id, const std::string& old) {
    return type + " " + id + " " + old;
  };
  std::vector<std::string> all, workers;
  {
    auto db = pobitest::superuser();
    pqxx::nontransaction tx(*db);
    tx.exec("set synchronous_commit = off");
    std::vector<std::pair<std::string, bool>> made;
    for (int i = 0; i < kTasks; ++i) {
      std::string s;
      bool mine;
      if (i % 3 == 2) {
        // An update of a task made a little earlier, the worker's or not.
        const auto& [id, whose] = made[made.size() - 2];
        tx.exec_params("update public.tasks set title = $1 where id = $2", "changed " + std::to_string(i), id);
        s = line("UPDATE", id, json({{"id", id}}).dump());
        mine = whose;
      } else {
        // Runs of two, three and one, so neither side's rows line up with the other's in a check.
        mine = (i % 6) < 2 || (i % 6) == 5;
        auto id = tx.exec_params1("insert into public.tasks (org_id, title, created_by, assignee_id) "
                                  "values ($1, $2, $3, $4) returning id",
                                  org.id, "burst task " + std::to_string(i), admin.id, mine ? worker.id : admin.id)[0]
                      .as<std::string>();
        made.emplace_back(id, mine);
        s = line("INSERT", id, "{}");
      }
      all.push_back(s);
      if (mine) workers.push_back(s);
    }
  }

  auto drain = [](rttest::WsClient& ws, const std::string& topic, size_t n) {
    std::vector<json> got;
    while (got.size() < n) got.push_back(ws.next(topic, "postgres_changes", 20000)["payload"]);
    return got;
  };
  // The changes as they came, each put in the place of the change whose title it shows.
  auto sent = [&](const std::vector<json>& messages) {
    std::vector<std::pair<int, std::string>> placed;
    for (auto& m : messages) {
      const std::string title = m["data"]["record"]["title"];
      placed.emplace_back(std::stoi(title.substr(title.rfind(' ') + 1)),
                          line(m["data"]["type"], m["data"]["record"]["id"], m["data"]["old_record"].dump()));
    }
    EXPECT_TRUE(std::is_sorted(placed.begin(), placed.end(), [](auto& a, auto& b) { return a.first < b.first; }))
        << "a task as a later change left it came ahead of an earlier change";
    std::vector<std::string> out;
    for (auto& [at, l] : placed) out.push_back(l);
    return out;
  };
  // What was written, each insert moved to its update where its message shows the update.
  auto expected = [&](std::vector<std::string> lines, const std::vector<json>& messages) {
    for (auto& m : messages) {
      const std::string id = m["data"]["record"]["id"];
      if (m["data"]["type"] != "INSERT" || m["data"]["record"]["title"].get<std::string>().rfind("changed ", 0) != 0)
        continue;
      auto insert = std::find(lines.begin(), lines.end(), line("INSERT", id, "{}"));
      auto update = std::find(lines.begin(), lines.end(), line("UPDATE", id, json({{"id", id}}).dump()));
      if (insert == lines.end() || update == lines.end() || update < insert) continue;
      std::rotate(insert, insert + 1, update);
    }
    return lines;
  };
  auto adminGot = drain(*wsAdmin, topicOf(adminName), all.size());
  EXPECT_EQ(sent(adminGot), expected(all, adminGot));
  auto workerGot = drain(*wsWorker, topicOf(workerName), workers.size());
  EXPECT_EQ(sent(workerGot), expected(workers, workerGot));
  for (auto& m : workerGot) {
    EXPECT_EQ(m["data"]["record"]["assignee_id"], worker.id);
    EXPECT_EQ(m["ids"].size(), 2u) << "both of the worker's bindings match";
  }
  EXPECT_THROW(wsWorker->next(topicOf(workerName), "postgres_changes", 300), std::runtime_error)
      << "the worker heard of a task that is not theirs";
}

// Members of one organisation see the same rows of its tables, so those are read once for them all;
// each member's organisation is still their own. On one socket (so one check serves them all):
// two members of A, one of B peeking at A's rows by A's filter, and a member of A whose profile was
// switched off. Rows of A and B take turns, each its own commit.
TEST_F(RealtimeChanges, RowsReadOncePerOrganisationStillReachOnlyItsMembers) {
  constexpr int kChanges = 120;
  auto a = pobitest::makeOrg({"admin", "worker", "worker", "worker"});
  auto b = pobitest::makeOrg({"admin"});
  auto ws = connect();
  const std::string tag = a.id.substr(0, 8);
  const std::string first = "once-a1-" + tag, second = "once-a2-" + tag, peek = "once-b-" + tag, gone = "once-gone-" + tag;
  subscribe(*ws, first, {change("work_pauses", "INSERT", "org_id=eq." + a.id)}, a.members[1].token);
  subscribe(*ws, second, {change("work_pauses", "*")}, a.members[2].token);
  auto peekIds = subscribe(*ws, peek, {change("work_pauses", "INSERT", "org_id=eq." + a.id), change("work_pauses", "*")},
                           b.admin().token);
  subscribe(*ws, gone, {change("work_pauses", "*")}, a.members[3].token);
  exec("update public.profiles set active = false where id = $1", a.members[3].id);

  std::vector<std::string> rowsA, rowsB;
  {
    auto db = pobitest::superuser();
    pqxx::nontransaction tx(*db);
    tx.exec("set synchronous_commit = off");
    for (int i = 0; i < kChanges; ++i) {
      const std::string& org = i % 3 == 2 ? b.id : a.id;
      auto id = tx.exec_params1("insert into public.work_pauses (org_id) values ($1) returning id", org)[0].as<std::string>();
      (org == a.id ? rowsA : rowsB).push_back(id);
    }
  }

  auto drain = [&](const std::string& name, size_t n) {
    std::vector<std::string> ids;
    while (ids.size() < n) {
      json m = ws->next(topicOf(name), "postgres_changes", 20000)["payload"];
      ids.push_back(m["data"]["record"]["id"]);
      if (name == peek) EXPECT_EQ(m["ids"], json::array({peekIds[1]["id"]})) << "A's filter matched B's row";
    }
    return ids;
  };
  EXPECT_EQ(drain(first, rowsA.size()), rowsA);
  EXPECT_EQ(drain(second, rowsA.size()), rowsA);
  EXPECT_EQ(drain(peek, rowsB.size()), rowsB);
  // Changes go out in commit order on a socket: anything meant for the switched-off member is in by now.
  EXPECT_THROW(ws->next(topicOf(gone), "postgres_changes", 300), std::runtime_error)
      << "a member without an organisation heard of its rows";
}

// A backlog of one organisation's rows larger than a lane takes in one go (changes times members):
// each member still gets every row that is theirs once, in commit order, across the cuts, filters
// and all.
TEST_F(RealtimeChanges, BacklogReadByOrganisationReachesEachMemberOnceInOrderAcrossBites) {
  constexpr int kChanges = 2400, kKinds = 10;
  auto org = pobitest::makeOrg({"admin", "worker", "worker", "worker", "worker", "worker", "worker", "worker"});
  auto ws = connect();  // one socket: one lane checks all of them
  std::vector<std::string> names;
  for (size_t m = 0; m < org.members.size(); ++m) {
    names.push_back("bites-" + std::to_string(m) + "-" + org.id.substr(0, 8));
    // The first hears every row, the others one kind each (and so a few hundred kilobytes, not
    // megabytes, wait on the socket).
    subscribe(*ws, names.back(),
              {change("work_pauses", "INSERT", m == 0 ? "org_id=eq." + org.id : "ended_by=eq.e" + std::to_string(m))},
              org.members[m].token);
  }
  std::vector<std::vector<std::string>> rows(org.members.size());
  {
    auto db = pobitest::superuser();
    pqxx::nontransaction tx(*db);
    for (auto r : tx.exec_params("insert into public.work_pauses (org_id, ended_by) select $1::uuid, 'e' || (g % $3) "
                                 "from generate_series(1, $2) g returning id, ended_by",
                                 org.id, kChanges, kKinds)) {
      rows[0].push_back(r[0].as<std::string>());
      const int kind = std::stoi(r[1].as<std::string>().substr(1));
      if (kind > 0 && kind < static_cast<int>(rows.size())) rows[kind].push_back(r[0].as<std::string>());
    }
  }
  for (size_t m = 0; m < names.size(); ++m) {
    std::vector<std::string> got;
    while (got.size() < rows[m].size())
      got.push_back(ws->next(topicOf(names[m]), "postgres_changes", 20000)["payload"]["data"]["record"]["id"]);
    EXPECT_EQ(got, rows[m]) << names[m];
    EXPECT_THROW(ws->next(topicOf(names[m]), "postgres_changes", 300), std::runtime_error) << names[m] << ": more rows";
  }
}

}  // namespace

// Who hears a change is worked out once and kept while the subscribers stay as they are: one who
// joins after changes have flowed hears the next, one who left hears no more, and a fresh token
// keeps a channel hearing.
TEST_F(RealtimeChanges, SubscribersWhoJoinOrLeaveBetweenChangesHearOnlyWhileSubscribed) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const std::vector<json> pauses = {change("work_pauses", "INSERT", "org_id=eq." + org.id)};
  auto first = connect();
  const std::string name = "pauses-" + org.id;
  subscribe(*first, name, pauses, org.admin().token);
  const std::string before = insertPause(org.id);
  EXPECT_EQ(first->next(topicOf(name), "postgres_changes")["payload"]["data"]["record"]["id"], before);

  auto second = connect();
  const std::string laterName = "pauses-later-" + org.id;
  subscribe(*second, laterName, pauses, org.members[1].token);
  const std::string joined = insertPause(org.id);
  EXPECT_EQ(second->next(topicOf(laterName), "postgres_changes")["payload"]["data"]["record"]["id"], joined);
  EXPECT_EQ(first->next(topicOf(name), "postgres_changes")["payload"]["data"]["record"]["id"], joined);

  const std::string leaveRef = first->push(topicOf(name), "phx_leave", json::object());
  EXPECT_EQ(first->reply(leaveRef)["payload"]["status"], "ok");
  second->push(topicOf(laterName), "access_token", {{"access_token", org.members[1].token}});
  const std::string left = insertPause(org.id);
  EXPECT_EQ(second->next(topicOf(laterName), "postgres_changes")["payload"]["data"]["record"]["id"], left);
  // A connection's changes come in commit order: joined again under another name, the first change
  // it hears is the one after, so the one made while it had left never reached it.
  const std::string againName = "pauses-again-" + org.id;
  subscribe(*first, againName, pauses, org.admin().token);
  const std::string after = insertPause(org.id);
  const json heard = first->waitFor([](const json& m) { return m.value("event", "") == "postgres_changes"; });
  EXPECT_EQ(heard["topic"], topicOf(againName));
  EXPECT_EQ(heard["payload"]["data"]["record"]["id"], after);
}
