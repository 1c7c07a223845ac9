// Row access on the core tables: organisations are sealed from each other, members can't raise
// themselves, pay is for admins and the member alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/backend/rest/rest_fixture.h"

using nlohmann::json;

namespace {

void setPay(const std::string& memberId, double rate) {
  pobitest::asSuperuser("update public.profiles set hourly_rate = $2, salary = $2 where id = $1",
                        {memberId, std::to_string(rate)});
}

TEST(RestPolicy, OrganisationsDontSeeOrWriteEachOther) {
  auto a = pobitest::makeOrg({"admin", "worker"});
  auto b = pobitest::makeOrg({"admin"});
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec_params("insert into public.work_pauses (org_id, worker_id) values ($1, $2), ($3, $4)", a.id,
                   a.byRole("worker").id, b.id, b.admin().id);
    tx.commit();
  }
  auto adminA = a.admin().client();
  // Reads without an organisation filter are scoped to the caller's organisation.
  auto profiles = adminA.get("profiles?select=id,org_id");
  ASSERT_EQ(profiles.status, 200) << profiles.body;
  EXPECT_EQ(profiles.json().size(), 2u);
  for (auto& row : profiles.json()) EXPECT_EQ(row["org_id"], a.id);
  EXPECT_EQ(adminA.get("profiles?id=eq." + b.admin().id).json(), json::array());
  EXPECT_EQ(adminA.get("work_pauses?select=org_id").json(), json::parse("[{\"org_id\":\"" + a.id + "\"}]"));
  EXPECT_EQ(adminA.get("organizations?select=id").json(), json::parse("[{\"id\":\"" + a.id + "\"}]"));

  // Writes into B: nothing matches, or the policy refuses.
  auto rename = adminA.patch("profiles?id=eq." + b.admin().id, {{"full_name", "hijacked"}}, {{"Prefer", "return=representation"}});
  EXPECT_EQ(rename.json(), json::array());
  auto accept = adminA.post("policy_acceptances", {{"org_id", b.id}, {"doc", "terms"}, {"version", "2026-11-16"}});
  EXPECT_EQ(accept.status, 403) << accept.body;
  EXPECT_EQ(accept.json()["code"], "42501");
  auto renameOrg = adminA.patch("organizations?id=eq." + b.id, {{"name", "mine"}}, {{"Prefer", "return=representation"}});
  EXPECT_EQ(renameOrg.json(), json::array());
  auto check = b.admin().client().get("profiles?select=full_name&id=eq." + b.admin().id);
  EXPECT_EQ(check.json()[0]["full_name"], "admin 1");
}

TEST(RestPolicy, MembersCannotRaiseOrMoveThemselves) {
  auto a = pobitest::makeOrg({"admin", "worker"});
  auto b = pobitest::makeOrg({"admin"});
  const auto& worker = a.byRole("worker");
  auto me = worker.client();
  struct Case {
    const char* what;
    json change;
  } refused[] = {
      {"role", {{"role", "admin"}}},
      {"active", {{"active", false}}},
      {"org", {{"org_id", b.id}}},
      {"pay", {{"hourly_rate", 99}}},
  };
  for (auto& c : refused) {
    auto r = me.patch("profiles?id=eq." + worker.id, c.change);
    EXPECT_EQ(r.status, 403) << c.what << ": " << r.body;
    EXPECT_EQ(r.json()["code"], "42501") << c.what;
  }
  // Their own membership row is not theirs to write: nothing changes.
  me.patch("org_memberships?user_id=eq." + worker.id, {{"role", "admin"}});
  auto membership = me.get("org_memberships?select=role&user_id=eq." + worker.id);
  EXPECT_EQ(membership.json(), json::parse(R"([{"role":"worker"}])"));

  // What is theirs to change goes through.
  auto rename = me.patch("profiles?id=eq." + worker.id, {{"full_name", "New Name"}, {"language", "de"}},
                         {{"Prefer", "return=representation"}});
  ASSERT_EQ(rename.status, 200) << rename.body;
  EXPECT_EQ(rename.json()[0]["full_name"], "New Name");
  EXPECT_EQ(rename.json()[0]["role"], "worker");
  // An admin changes a worker's role through the procedure that keeps the owners' rule, not the table.
  auto promote = a.admin().client().patch("profiles?id=eq." + worker.id, {{"role", "manager"}});
  EXPECT_EQ(promote.status, 403) << promote.body;
  EXPECT_EQ(me.get("profiles?select=role&id=eq." + worker.id).json(), json::parse(R"([{"role":"worker"}])"));
  auto promoted = a.admin().client().rpc("admin_update_member", {{"p_user_id", worker.id}, {"p_role", "manager"},
                                                                 {"p_is_housekeeper", false}, {"p_is_handyman", false}});
  EXPECT_EQ(promoted.status, 204) << promoted.body;
  EXPECT_EQ(me.get("profiles?select=role&id=eq." + worker.id).json(), json::parse(R"([{"role":"manager"}])"));
}

TEST(RestPolicy, PayColumnsOnlyForAdminsAndTheMember) {
  auto a = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  for (auto& m : a.members) setPay(m.id, 11.5);
  auto rateOf = [&](const pobitest::TestMember& viewer, const pobitest::TestMember& member) {
    auto r = viewer.client().get("profiles?select=*,notification_prefs(push_enabled)&id=eq." + member.id,
                                 {{"Accept", "application/vnd.pgrst.object+json"}});
    EXPECT_EQ(r.status, 200) << r.body;
    json row = r.json();
    EXPECT_EQ(row["hourly_rate"], row["salary"]);
    return row["hourly_rate"];
  };
  const auto& admin = a.admin();
  const auto& manager = a.byRole("manager");
  const auto& w1 = a.byRole("worker", 0);
  const auto& w2 = a.byRole("worker", 1);
  EXPECT_EQ(rateOf(w1, w1), 11.5);
  EXPECT_TRUE(rateOf(w1, w2).is_null());
  EXPECT_TRUE(rateOf(manager, w1).is_null());
  EXPECT_EQ(rateOf(admin, w1), 11.5);
  EXPECT_EQ(rateOf(admin, manager), 11.5);
  // One read of many rows asks each row its own guards, also where two guards share a row.
  auto mine = w1.client().get("org_people?select=id,hourly_rate,salary&order=id");
  ASSERT_EQ(mine.status, 200) << mine.body;
  ASSERT_EQ(mine.json().size(), a.members.size());
  for (const auto& row : mine.json()) EXPECT_EQ(row["hourly_rate"].is_null(), row["id"] != w1.id) << row.dump();
  auto office = manager.client().get("org_people?select=id,role,pay_basis,hourly_rate");
  ASSERT_EQ(office.status, 200) << office.body;
  for (const auto& row : office.json()) {
    const bool self = row["id"] == manager.id;
    EXPECT_EQ(row["pay_basis"].is_null(), !self && row["role"] != "worker") << row.dump();
    EXPECT_EQ(row["hourly_rate"].is_null(), !self) << row.dump();
  }
  // Filtering on a hidden column tells nothing either.
  auto probe = w1.client().get("profiles?select=id&hourly_rate=eq.11.5");
  EXPECT_EQ(probe.json(), json::parse("[{\"id\":\"" + w1.id + "\"}]"));
  // The admin may set pay.
  auto set = admin.client().patch("profiles?id=eq." + w1.id, {{"hourly_rate", 13}});
  EXPECT_EQ(set.status, 204) << set.body;
}

// A write naming a pay column is refused to anyone who may not set pay, even with the value it has:
// otherwise a refused guess and an accepted one tell the rate apart.
TEST(RestPolicy, PayWritesAreRefusedWhateverTheValue) {
  auto a = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& admin = a.admin();
  const auto& manager = a.byRole("manager");
  const auto& worker = a.byRole("worker");
  setPay(worker.id, 11.5);
  auto updatedAt = [&] {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    return std::string(tx.exec_params1("select updated_at::text from public.profiles where id = $1", worker.id)[0].c_str());
  };
  struct Case {
    const char* who;
    const pobitest::TestMember* writer;
    json change;
    int status;
  } cases[] = {
      {"manager, same rate", &manager, {{"hourly_rate", 11.5}}, 403},
      {"manager, other rate", &manager, {{"hourly_rate", 12}}, 403},
      {"manager, same salary", &manager, {{"salary", 11.5}}, 403},
      {"manager, same basis", &manager, {{"pay_basis", "hourly"}}, 403},
      {"manager, same basis beside a name", &manager, {{"pay_basis", "hourly"}, {"title", "Lead"}}, 403},
      {"worker, own same rate", &worker, {{"hourly_rate", 11.5}}, 403},
      {"worker, own other rate", &worker, {{"hourly_rate", 99}}, 403},
      {"worker, own same cycle", &worker, {{"pay_cycle_n", nullptr}}, 403},
      {"admin, same rate", &admin, {{"hourly_rate", 11.5}}, 204},
      {"admin, other rate", &admin, {{"hourly_rate", 13}, {"salary", 13}}, 204},
  };
  for (const auto& c : cases) {
    const std::string before = updatedAt();
    auto r = c.writer->client().patch("profiles?id=eq." + worker.id, c.change);
    EXPECT_EQ(r.status, c.status) << c.who << ": " << r.body;
    if (c.status == 403) {
      EXPECT_NE(r.body.find("\"42501\""), std::string::npos) << c.who;
      EXPECT_EQ(updatedAt(), before) << c.who << ": the refused write touched the row";
    }
  }
  // What managers may change is still theirs to change.
  EXPECT_EQ(manager.client().patch("profiles?id=eq." + worker.id, {{"title", "Lead"}}).status, 204);
}

TEST(RestPolicy, AnonymousCallersAndOwnRows) {
  auto a = pobitest::makeOrg({"admin", "worker"});
  auto anon = pobitest::anonClient();
  auto profiles = anon.get("profiles?select=id");
  EXPECT_EQ(profiles.status, 401) << profiles.body;
  EXPECT_EQ(profiles.json()["code"], "42501");
  auto release = anon.get("app_release_config?select=platform,min_supported_build&platform=eq.macos",
                          {{"Accept", "application/vnd.pgrst.object+json"}});
  EXPECT_EQ(release.status, 200) << release.body;

  // Acceptances are always the caller's own, whatever the body says.
  const auto& worker = a.byRole("worker");
  auto accept = worker.client().post("policy_acceptances?on_conflict=org_id,user_id,doc,version&select=user_id",
                                     {{"org_id", a.id}, {"user_id", a.admin().id}, {"doc", "tracking_notice"}, {"version", "2026-11-16"}},
                                     {{"Prefer", "resolution=ignore-duplicates,return=representation"}});
  ASSERT_EQ(accept.status, 201) << accept.body;
  EXPECT_EQ(accept.json()[0]["user_id"], worker.id);

  // Support codes of the member and their organisation, read with the "or" filter the app uses.
  auto codes = worker.client().get("support_codes?select=code,kind,owner_id&or=(and(kind.eq.user,owner_id.eq." +
                                   worker.id + "),and(kind.eq.org,owner_id.eq." + a.id + "))");
  ASSERT_EQ(codes.status, 200) << codes.body;
  EXPECT_EQ(codes.json().size(), 2u);
  auto others = worker.client().get("support_codes?select=kind&kind=eq.org");
  EXPECT_EQ(others.json().size(), 1u);
}

// Statements run as the superuser in one transaction, and the gateway told to reload its catalogue.
void changeSchema(std::initializer_list<std::string> statements) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  for (const auto& sql : statements) tx.exec(sql);
  tx.exec("notify pgrst, 'reload schema'");
  tx.commit();
}

// The read's answer once `done` holds, or the last one after a bounded wait (the catalogue reloads).
pobitest::HttpResponse readUntil(const pobitest::RestClient& client, const std::string& read,
                                 const std::function<bool(const pobitest::HttpResponse&)>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (true) {
    auto r = client.get(read);
    if (done(r) || std::chrono::steady_clock::now() > deadline) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Requests come on connections of their own, and connections go round the serving loops: this many
// in a row reach every loop.
unsigned everyLoop() { return 2 * std::max(1u, std::thread::hardware_concurrency()); }

TEST(RestPolicy, TheSameReadTakenInTurnIsAnsweredForEachCaller) {
  auto a = pobitest::makeOrg({"admin", "worker"});
  auto b = pobitest::makeOrg({"admin"});
  const std::string view = "test_claims_" + pobitest::uniqueSuffix();
  // Run as the caller, as every readable view must be (the catalogue rules check it meanwhile).
  changeSchema({"create view public." + view + " with (security_invoker = true) as select auth.jwt() ->> 'sub' as sub",
                "grant select on public." + view + " to authenticated"});
  auto ready = readUntil(a.admin().client(), view, [](const auto& r) { return r.status == 200; });
  ASSERT_EQ(ready.status, 200) << ready.body;
  const std::string read = "profiles?select=org_id&order=id";
  // Callers in an order that repeats with no period, so whatever the number of loops each loop serves
  // the two reads to both callers in turn.
  for (unsigned i = 0; i < 4 * everyLoop(); ++i) {
    const auto& org = __builtin_popcount(i) % 2 ? b : a;
    auto client = org.admin().client();
    if (i % 3 == 0) {
      auto r = client.get(read);
      ASSERT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(r.json().size(), &org == &a ? 2u : 1u);
      for (auto& row : r.json()) EXPECT_EQ(row["org_id"], org.id);
    } else {
      EXPECT_EQ(client.get(view).json(), json::array({{{"sub", org.admin().id}}}));
    }
  }
  EXPECT_EQ(pobitest::anonClient().get(read).status, 401);
  changeSchema({"drop view public." + view});
}

TEST(RestPolicy, AReadAskedAgainAfterTheTableChangesShowsItsNewColumns) {
  const std::string table = "test_reread_" + pobitest::uniqueSuffix();
  changeSchema({"create table public." + table + " (id integer primary key)", "insert into public." + table + " values (1)",
                "grant select on public." + table + " to service_role"});
  auto svc = pobitest::serviceClient();
  const std::string read = table + "?select=*";
  auto before = readUntil(svc, read, [](const auto& r) { return r.status == 200; });
  ASSERT_EQ(before.status, 200) << before.body;
  EXPECT_EQ(before.json(), json::parse(R"([{"id":1}])"));
  // Every loop has the read built for the old table.
  for (unsigned i = 0; i < everyLoop(); ++i) ASSERT_EQ(svc.get(read).status, 200);
  changeSchema({"alter table public." + table + " add column label text default 'north'"});
  auto after = readUntil(svc, read, [](const auto& r) { return r.body.find("label") != std::string::npos; });
  EXPECT_EQ(after.json(), json::parse(R"([{"id":1,"label":"north"}])")) << after.body;
  for (unsigned i = 0; i < everyLoop(); ++i) EXPECT_EQ(svc.get(read).json(), after.json());
  changeSchema({"drop table public." + table});
}

}  // namespace
