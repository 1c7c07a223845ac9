// Share keys as the backend mints and revokes them, called through the REST service by the members
// themselves, and as they go with a member who stops working; the rows are read back as the superuser.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace {

using pobitest::superuserValue;
using pobitest::TestMember;

std::string keysOf(const std::string& userId) {
  return superuserValue("select count(*) from public.share_keys where user_id = $1", {userId});
}

// "<none>" when the member has no key for the device.
std::string hashOf(const std::string& userId, const std::string& device) {
  return superuserValue("select coalesce((select key_hash from public.share_keys where user_id = $1 and device = $2), "
                        "'<none>')", {userId, device});
}

std::string mint(const TestMember& by, const std::string& device) {
  const auto r = by.client().rpc("mint_share_key_v1", {{"p_device", device}});
  EXPECT_EQ(r.status, 200) << r.body;
  return r.status == 200 ? r.json().get<std::string>() : std::string();
}

TEST(ShareKeys, AMemberGetsAKeyPerDeviceThatTheBackendKeepsOnlyAsItsHash) {
  auto org = pobitest::makeOrg({"worker"});
  const TestMember& ann = org.byRole("worker");
  const std::string device = "dev-" + pobitest::uniqueSuffix();

  const std::string first = mint(ann, device);
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(hashOf(ann.id, device), superuserValue("select encode(digest($1, 'sha256'), 'hex')", {first}));
  EXPECT_EQ(superuserValue("select count(*) from public.share_keys where key_hash = $1 or device = $1", {first}), "0")
      << "the key itself is nowhere in the table";

  // Minting again replaces the device's key: the old one no longer matches.
  const std::string second = mint(ann, device);
  EXPECT_NE(second, first);
  EXPECT_EQ(keysOf(ann.id), "1");
  EXPECT_EQ(hashOf(ann.id, device), superuserValue("select encode(digest($1, 'sha256'), 'hex')", {second}));

  // Not even its owner reads the table.
  EXPECT_GE(ann.client().get("share_keys?select=key_hash").status, 400);
}

TEST(ShareKeys, AMintForNoWorkingMemberOrAnOddDeviceIsRefusedAndWritesNothing) {
  auto org = pobitest::makeOrg({"worker", "worker", "worker", "worker", "worker"});
  auto elsewhere = pobitest::makeOrg({"admin"});
  const TestMember& ann = org.byRole("worker");
  const TestMember& paused = org.byRole("worker", 1);
  const TestMember& pausedHere = org.byRole("worker", 2);
  const TestMember& removed = org.byRole("worker", 3);
  const TestMember& away = org.byRole("worker", 4);
  pobitest::asSuperuser("update public.profiles set active = false where id = $1", {paused.id});
  // Her membership here is paused while she still works in another organisation.
  pobitest::addMembership(elsewhere.id, pausedHere.id, "worker");
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {org.id, pausedHere.id});
  pobitest::asSuperuser("update public.profiles set removed_at = now() where id = $1", {removed.id});
  // Her profile sits in an organisation that is not hers any more.
  pobitest::asSuperuser("update public.profiles set org_id = $2 where id = $1", {away.id, elsewhere.id});
  const std::string tag = pobitest::uniqueSuffix();
  struct Case {
    const char* what;
    pobitest::RestClient by;
    json device;
    int status;
    std::string code;
  };
  const std::vector<Case> cases{
      {"an empty device id", ann.client(), "", 400, "22023"},
      {"no device id", ann.client(), nullptr, 400, "22023"},
      {"a device id past 128 characters", ann.client(), std::string(129, 'a'), 400, "22023"},
      {"a device id with a slash", ann.client(), "dev/1", 400, "22023"},
      {"a device id with a space", ann.client(), "dev 1", 400, "22023"},
      // Bound as text it would end at the U+0000 and pass as "repro-...".
      {"a device id with a U+0000 inside", ann.client(), "repro-" + tag + std::string(1, '\0') + "anything", 400,
       "22P05"},
      // The grant keeps the anonymous out before the procedure runs; the service role it lets in
      // has no member, which only the procedure's own check refuses.
      {"nobody signed in", pobitest::anonClient(), "anon-" + tag, 401, ""},
      {"the service role, which is no member", pobitest::serviceClient(), "service-" + tag, 403, "42501"},
      {"a member the office paused", paused.client(), "paused-" + tag, 403, "42501"},
      {"a member paused here while active elsewhere", pausedHere.client(), "here-" + tag, 403, "42501"},
      {"a member removed from her organisation", removed.client(), "removed-" + tag, 403, "42501"},
      {"a member of no organisation her profile sits in", away.client(), "away-" + tag, 403, "42501"},
  };
  for (const Case& c : cases) {
    const auto r = c.by.rpc("mint_share_key_v1", {{"p_device", c.device}});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    if (!c.code.empty()) EXPECT_EQ(r.errorField(), c.code) << c.what;
  }
  for (const TestMember& m : org.members) EXPECT_EQ(keysOf(m.id), "0") << m.id;
  EXPECT_EQ(superuserValue("select count(*) from public.share_keys where device like '%' || $1 || '%'", {tag}), "0");
}

TEST(ShareKeys, RevokingRemovesOnlyTheCallersKeyOfThatDevice) {
  auto org = pobitest::makeOrg({"worker", "worker"});
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& ben = org.byRole("worker", 1);
  const std::string phone = "phone-" + pobitest::uniqueSuffix(), tablet = "tablet-" + pobitest::uniqueSuffix();
  mint(ann, phone);
  mint(ann, tablet);
  const std::string bens = mint(ben, phone);

  // No member behind the call, or a device id that would end at its U+0000 as hers: refused, nothing goes.
  EXPECT_EQ(pobitest::serviceClient().rpc("revoke_share_key_v1", {{"p_device", phone}}).errorField(), "42501");
  EXPECT_GE(pobitest::anonClient().rpc("revoke_share_key_v1", {{"p_device", phone}}).status, 400);
  const auto cut = ann.client().rpc("revoke_share_key_v1", {{"p_device", phone + std::string(1, '\0') + "other"}});
  EXPECT_EQ(cut.status, 400) << cut.body;
  EXPECT_EQ(keysOf(ann.id), "2");

  const auto r = ann.client().rpc("revoke_share_key_v1", {{"p_device", phone}});
  EXPECT_LT(r.status, 300) << r.body;
  EXPECT_EQ(hashOf(ann.id, phone), "<none>");
  EXPECT_NE(hashOf(ann.id, tablet), "<none>") << "her other device keeps its key";
  EXPECT_EQ(hashOf(ben.id, phone), superuserValue("select encode(digest($1, 'sha256'), 'hex')", {bens}))
      << "another member's key of the same device id stays";

  // Revoking what is not there is no error.
  EXPECT_LT(ann.client().rpc("revoke_share_key_v1", {{"p_device", phone}}).status, 300);
}

pobitest::HttpResponse adminUsers(const TestMember& by, const json& body) {
  return pobitest::httpRequest("POST", "/functions/v1/admin-users",
                               {{"apikey", pobitest::backendEnv().anonKey},
                                {"Authorization", "Bearer " + by.token},
                                {"Content-Type", "application/json"}},
                               body.dump());
}

// A member's keys last as long as she works in the organisation her profile sits in: whoever pauses,
// removes or deletes her, and however, they go with her; a change elsewhere leaves them.
TEST(ShareKeys, AMembersKeysGoWhenSheIsPausedRemovedOrDeletedAndStayWhileSheWorks) {
  std::vector<std::string> roles(10, "worker");
  roles[0] = "admin";
  auto org = pobitest::makeOrg(roles);
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& admin = org.admin();
  const auto& env = pobitest::backendEnv();
  auto pause = [](const TestMember& by, const TestMember& m) {
    return adminUsers(by, {{"action", "set_active"}, {"user_id", m.id}, {"active", false}});
  };
  auto removeHere = [&](const TestMember& m) { return admin.client().rpc("remove_member_from_org", {{"p_user", m.id}}); };
  struct Case {
    const char* what;
    std::function<pobitest::HttpResponse(const TestMember&)> act;
    bool alsoElsewhere;  // she is a member of the other organisation as well
    std::string keysAfter;
  };
  const std::vector<Case> cases{
      {"paused by the office", [&](const TestMember& m) { return pause(admin, m); }, false, "0"},
      {"paused by herself", [](const TestMember& m) { return adminUsers(m, {{"action", "deactivate_self"}}); }, false,
       "0"},
      {"her account deleted by herself", [](const TestMember& m) { return adminUsers(m, {{"action", "delete_self"}}); },
       false, "0"},
      {"her account deleted by the office",
       [&](const TestMember& m) { return adminUsers(admin, {{"action", "delete"}, {"user_id", m.id}}); }, false, "0"},
      {"her account closed by the service",
       [&](const TestMember& m) {
         return pobitest::httpRequest("DELETE", "/auth/v1/admin/users/" + m.id,
                                      {{"apikey", env.serviceKey},
                                       {"Authorization", "Bearer " + env.serviceKey},
                                       {"Content-Type", "application/json"}},
                                      json{{"should_soft_delete", true}}.dump());
       },
       false, "0"},
      {"removed from her only organisation", removeHere, false, "0"},
      // Her profile is left as it was: the membership row going alone takes the keys.
      {"her only membership row deleted by the service",
       [&](const TestMember& m) {
         return pobitest::serviceClient().del("org_memberships?org_id=eq." + org.id + "&user_id=eq." + m.id);
       },
       false, "0"},
      // Her profile moves on to the other organisation, where she still works.
      {"removed here while she works elsewhere too", removeHere, true, "2"},
      {"paused in another organisation she was added to", [&](const TestMember& m) { return pause(other.admin(), m); },
       true, "2"},
  };
  ASSERT_EQ(org.members.size(), cases.size() + 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const TestMember& m = org.members[i + 1];
    if (c.alsoElsewhere) pobitest::addMembership(other.id, m.id, "worker");
    mint(m, "phone-" + pobitest::uniqueSuffix());
    mint(m, "tablet-" + pobitest::uniqueSuffix());
    ASSERT_EQ(keysOf(m.id), "2") << c.what;
    const auto r = c.act(m);
    EXPECT_LT(r.status, 300) << c.what << ": " << r.body;
    EXPECT_EQ(keysOf(m.id), c.keysAfter) << c.what;
  }
  EXPECT_EQ(keysOf(admin.id), "0");
}

// A mint and a pause of the same member, however they fall: no key outlives the pause. A mint still
// open when the pause is made is waited for, and its key goes with the pause; mints sent around a
// pause are either made before it (and go with it) or refused, never a server fault.
TEST(ShareKeys, NoKeyOutlivesAPauseThatRacesItsMints) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const TestMember& admin = org.admin();
  auto pause = [&](const TestMember& m) {
    return adminUsers(admin, {{"action", "set_active"}, {"user_id", m.id}, {"active", false}});
  };

  {
    const TestMember& ann = org.byRole("worker", 0);
    // Her mint, made as she would make it, and held open while the office pauses her.
    auto db = pobitest::superuser();
    pqxx::work minting(*db);
    minting.exec_params("select set_config('request.jwt.claims', json_build_object('sub', $1::text, 'role', "
                        "'authenticated')::text, true), set_config('request.jwt.claim.sub', $1, true)",
                        ann.id);
    minting.exec("set local role authenticated");
    const int mintPid = minting.exec1("select pg_backend_pid()")[0].as<int>();
    minting.exec_params("select public.mint_share_key_v1($1)", "held-" + pobitest::uniqueSuffix());
    auto paused = std::async(std::launch::async, [&] { return pause(ann); });
    // The pause either waits for the mint, or is done before it ends (as it was while the mint
    // held nothing of hers).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (paused.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
           superuserValue("select count(*) from pg_stat_activity where $1::int = any(pg_blocking_pids(pid))",
                          {std::to_string(mintPid)}) == "0")
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "the pause neither waited nor ended";
        break;
      }
    minting.commit();
    const auto r = paused.get();
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(keysOf(ann.id), "0") << "a key minted as she was paused outlived the pause";
  }

  {
    const TestMember& ben = org.byRole("worker", 1);
    std::vector<std::future<pobitest::HttpResponse>> mints;
    auto mintOne = [&](int n) {
      return std::async(std::launch::async, [&ben, n] {
        return ben.client().rpc("mint_share_key_v1", {{"p_device", "race-" + std::to_string(n)}});
      });
    };
    for (int n = 0; n < 6; ++n) mints.push_back(mintOne(n));
    const auto r = pause(ben);
    for (int n = 6; n < 12; ++n) mints.push_back(mintOne(n));
    EXPECT_EQ(r.status, 200) << r.body;
    for (auto& m : mints) {
      const auto answer = m.get();
      EXPECT_TRUE(answer.status == 200 || (answer.status == 403 && answer.errorField() == "42501"))
          << answer.status << " " << answer.body;
    }
    EXPECT_EQ(keysOf(ben.id), "0");
  }
}

}  // namespace
