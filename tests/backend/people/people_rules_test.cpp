// Who may invite, change and remove members, and what each role reads of the others: an invite
// joins a new account once into its role, a revoked or used-up code is refused, a manager cannot
// make an admin, a removed member loses the organisation and its live channels at once, pay columns
// reach only admins and private contact the office as far as its details reach, through every path.
#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/in_process_gateway.h"

using nlohmann::json;

namespace {

using pobitest::superuserValue;

// The account function over the test's own gateway, so its newest actions are the ones tested.
pobitest::InProcessGateway& gateway() {
  // Built on the first call and never deleted, so the tests that call gateway() share one instance
  // and no destructor runs at exit. Realtime is switched on because the removal test opens a
  // WebSocket on this gateway's port.
  static auto* gw = new pobitest::InProcessGateway(
      [](gw::Config& config) {
        config.databaseUrl = pobitest::authenticatorConnectionString("people-rules-test");
        config.sessionCheckSeconds = 1;
      },
      pobitest::InProcessGateway::Options{.realtime = true});
  return *gw;
}

// Posts one action to the account function as the caller: the bearer token says who asks, and the
// body carries "action" plus that action's fields. The raw response comes back, so a test can
// check a refusal's status and error text as well as a success.
pobitest::HttpResponse adminUsers(const pobitest::TestMember& caller, const json& body) {
  const auto& env = pobitest::backendEnv();
  return gateway().send("POST", "/functions/v1/admin-users",
                        {{"apikey", env.anonKey},
                         {"Authorization", "Bearer " + caller.token},
                         {"Content-Type", "application/json"}},
                        body.dump());
}

// Answers with one of two shapes: the created invite's row, or an object holding "status" and
// "body" when the call was refused. The note is sent with spaces around it so that a test can see
// it stored trimmed, "  for Jo  " becoming "for Jo".
json invite(const pobitest::TestMember& by, const std::string& role, bool housekeeper, int uses = 1) {
  auto r = by.client().rpc("create_invite", {{"p_role", role},
                                             {"p_is_housekeeper", housekeeper},
                                             {"p_is_handyman", false},
                                             {"p_note", "  for Jo  "},
                                             {"p_max_uses", uses}});
  // A caller expecting a refusal reads "status" from this shape; one expecting a code should first
  // check that "code" or "id" is present, since neither is here.
  if (r.status != 200) return json{{"status", r.status}, {"body", r.body}};
  // The function answers with an array of rows. at(0) throws on an empty array, so a 200 without a
  // row fails the test here instead of passing on an empty invite.
  return r.json().at(0);
}

// Folds the outcomes into one string so that a single comparison covers them: the joined
// organisation's id, "refused" when the call succeeds but answers null, or "status N" when the
// request itself fails. A code that cannot be used is therefore a 200 with null, not an HTTP
// error.
std::string joinWith(const pobitest::TestMember& who, const std::string& code) {
  auto r = who.client().rpc("accept_invite", {{"p_code", code}});
  if (r.status != 200) return "status " + std::to_string(r.status);
  return r.json().is_null() ? "refused" : r.json().get<std::string>();
}

TEST(Invites, AnAdminsCodeJoinsANewAccountOnceIntoItsRoleAndARevokedCodeIsRefused) {
  auto team = pobitest::makeOrg({"admin", "manager", "worker"});
  const json made = invite(team.admin(), "worker", true);
  // This must stop the test, not merely record a failure: made is const, and operator[] on a const
  // json with a missing key is undefined behaviour, so the next line may run only when the key is
  // there.
  ASSERT_TRUE(made.contains("code")) << made.dump();
  const std::string code = made["code"];
  EXPECT_EQ(code.size(), 8u);
  // The booleans are cast to text because concat_ws alone would print them as t or f. It also
  // skips nulls, so an unset column shortens the string and the comparison fails. The fields read:
  // role, housekeeper flag, trimmed note, one use allowed, none spent, more than six days to run.
  EXPECT_EQ(superuserValue("select concat_ws('|', role, is_housekeeper::text, note, max_uses, uses, "
                           "(expires_at > now() + interval '6 days')::text) from public.org_invites where id = $1",
                           {made["id"].get<std::string>()}),
            "worker|true|for Jo|1|0|true");

  auto jo = pobitest::makeUser("Jo Joiner");
  EXPECT_EQ(joinWith(jo, code), team.id);
  // The account had no organisation of its own making; its organisation, role and housekeeper flag
  // are now those the invite carried.
  EXPECT_EQ(superuserValue("select concat_ws('|', org_id, role, is_housekeeper::text) from public.profiles where id = $1",
                           {jo.id}),
            team.id + "|worker|true");
  // A second new account meets the code after its single use is spent. Being refused, it stays
  // free to try the revoked code further down.
  auto late = pobitest::makeUser("Late Larry");
  EXPECT_EQ(joinWith(late, code), "refused") << "used up";

  // Three uses and none spent, so when the code is refused below, the revocation is the one thing
  // that changed. It also shows a manager inviting a worker, and an admin cancelling an invite
  // someone else made.
  const json spare = invite(team.byRole("manager"), "worker", false, 3);
  ASSERT_TRUE(spare.contains("id")) << spare.dump();
  auto revoked = team.admin().client().rpc("revoke_invite", {{"p_id", spare["id"]}});
  ASSERT_EQ(revoked.status, 204) << revoked.body;
  EXPECT_EQ(joinWith(late, spare["code"]), "refused") << "revoked";

  // Only the office makes, reads and cancels codes; only an admin makes an admin's.
  EXPECT_EQ(invite(team.byRole("worker"), "worker", true)["status"], 403);
  EXPECT_EQ(invite(team.byRole("manager"), "admin", false)["status"], 403);
  // The two ways in refuse differently: rows hidden from the caller read as an empty list with no
  // error, while the function call on the next line answers 403.
  EXPECT_EQ(team.byRole("worker").client().get("org_invites?select=id").json(), json::array());
  EXPECT_EQ(team.byRole("worker").client().rpc("revoke_invite", {{"p_id", made["id"]}}).status, 403);
  // Asks for more than an admin's invite is given: five uses and the housekeeper flag. The row
  // read back shows one use and no flag, and an expiry within 49 hours where the worker's code
  // above had over six days.
  const json adminCode = invite(team.admin(), "admin", true, 5);
  ASSERT_TRUE(adminCode.contains("id")) << adminCode.dump();
  EXPECT_EQ(superuserValue("select concat_ws('|', is_housekeeper::text, max_uses, "
                           "(expires_at < now() + interval '49 hours')::text) from public.org_invites where id = $1",
                           {adminCode["id"].get<std::string>()}),
            "false|1|true");
  // Another organisation's admin neither sees nor cancels them.
  auto other = pobitest::makeOrg({"admin"});
  EXPECT_EQ(other.admin().client().get("org_invites?select=id").json(), json::array());
  EXPECT_EQ(other.admin().client().rpc("revoke_invite", {{"p_id", adminCode["id"]}}).status, 403);
}

// The refused cases come first, so that the permitted changes at the end start from untouched
// roles. Later checks cover titles, removal and pausing, each by the route the action really
// takes: a database function for titles and removal, the account function for pausing.
TEST(MemberAdministration, AManagerCannotMakeOrTouchAnAdminAndAnAdminCan) {
  auto team = pobitest::makeOrg({"admin", "manager", "worker", "admin"});
  const auto& manager = team.byRole("manager");
  const auto& worker = team.byRole("worker");
  // The index counts from zero among members of that role, so this is the second "admin" in the
  // list above. Having two lets a manager's attempt on an admin be told apart from an admin acting
  // on themself.
  const auto& secondAdmin = team.byRole("admin", 1);
  // Sends the housekeeper flag as true whatever the role, which is why the final check can show
  // that becoming an admin cleared it. Just the status is returned, 204 on success.
  auto update = [](const pobitest::TestMember& by, const pobitest::TestMember& who, const std::string& role) {
    return by.client()
        .rpc("admin_update_member",
             {{"p_user_id", who.id}, {"p_role", role}, {"p_is_housekeeper", true}, {"p_is_handyman", false}})
        .status;
  };
  // The people are held by reference, so team must outlive the table. Rows are run from top to
  // bottom and the last two really change the worker.
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    const pobitest::TestMember& who;
    const char* role;
    int status;
  } cases[] = {
      {"manager raises a worker to admin", manager, worker, "admin", 403},
      {"manager lowers an admin", manager, secondAdmin, "worker", 403},
      {"worker changes a worker", worker, worker, "worker", 403},
      {"manager raises themself", manager, manager, "admin", 403},
      {"admin lowers themself", team.admin(), team.admin(), "manager", 403},
      {"manager makes a worker a manager", manager, worker, "manager", 204},
      {"admin makes a worker an admin", team.admin(), worker, "admin", 204},
  };
  // The order matters: the worker goes worker, manager, admin in the last two rows. Were those run
  // earlier, the row where a worker tries to change a worker would be acting as a manager or an
  // admin and would test another rule.
  for (const auto& c : cases) EXPECT_EQ(update(c.by, c.who, c.role), c.status) << c.what;
  // The last change stands in the profile and the membership; admins carry no work flags.
  EXPECT_EQ(superuserValue("select concat_ws('|', p.role, p.is_housekeeper::text, m.role) from public.profiles p "
                           "join public.org_memberships m on m.user_id = p.id and m.org_id = p.org_id where p.id = $1",
                           {worker.id}),
            "admin|false|admin");
  // Titles: one's own, or anyone's by an admin.
  EXPECT_EQ(manager.client().rpc("set_member_title", {{"p_user", secondAdmin.id}, {"p_title", "Boss"}}).status, 403);
  // The title is sent with a space at either end and read back as "Ops lead", so trimming happens
  // on the way in.
  EXPECT_EQ(manager.client().rpc("set_member_title", {{"p_user", manager.id}, {"p_title", " Ops lead "}}).status, 204);
  EXPECT_EQ(superuserValue("select title from public.profiles where id = $1", {manager.id}), "Ops lead");
  // Removal and pausing are an admin's, never on themself.
  EXPECT_EQ(manager.client().rpc("remove_member_from_org", {{"p_user", secondAdmin.id}}).status, 403);
  EXPECT_EQ(team.admin().client().rpc("remove_member_from_org", {{"p_user", team.admin().id}}).status, 403);
  EXPECT_EQ(adminUsers(manager, {{"action", "set_active"}, {"user_id", secondAdmin.id}, {"active", false}}).status, 403);
  EXPECT_EQ(adminUsers(team.admin(), {{"action", "set_active"}, {"user_id", team.admin().id}, {"active", false}}).status,
            403);
  // Someone outside the caller's organisation is answered with 404, not the 403 given for a member
  // the caller may not touch.
  auto stranger = pobitest::makeOrg({"worker"});
  EXPECT_EQ(adminUsers(team.admin(), {{"action", "delete"}, {"user_id", stranger.byRole("worker").id}}).status, 404);
}

// Makes one admin invite and one worker invite, then reads them by a filter, by the whole table
// and embedded in the organisation's row. The manager must get the same picture by each path: the
// worker's code and no trace of the admin's.
TEST(Invites, AnAdminInviteReachesOnlyAdminsThroughTheTableItsEmbedAndTheCancelRefusal) {
  auto team = pobitest::makeOrg({"admin", "manager"});
  const json adminCode = invite(team.admin(), "admin", false);
  const json workerCode = invite(team.admin(), "worker", true);
  ASSERT_TRUE(adminCode.contains("code") && workerCode.contains("code")) << adminCode.dump() << workerCode.dump();
  // Flattens either answer shape into one string such as "admin:CODE worker:CODE ", so paths can
  // be compared alike. EXPECT is used inside because gtest's ASSERT macros return void and cannot
  // stand in a function that returns a value.
  auto rolesSeen = [&](const pobitest::TestMember& who, const std::string& path) {
    auto r = who.client().get(path);
    EXPECT_EQ(r.status, 200) << path << r.body;
    std::string seen;
    const json rows = r.json();
    // An error answer would be an object, so it is swapped for an empty array and its fields are
    // not walked as rows. A row of the organisation path holds its invites in a nested array; a
    // plain invite row is wrapped in an array of one so the same inner loop reads both.
    for (const auto& row : rows.is_array() ? rows : json::array())
      for (const auto& inv : row.contains("org_invites") ? row["org_invites"] : json::array({row}))
        seen += inv.value("role", "?") + ":" + inv.value("code", "?") + " ";
    return seen;
  };
  // Built in the format rolesSeen produces, trailing space included, so that two expected entries
  // can simply be joined.
  const std::string adminSees = "admin:" + adminCode["code"].get<std::string>() + " ";
  const std::string workerSees = "worker:" + workerCode["code"].get<std::string>() + " ";
  // The paths that return both invites order them by role, which puts the admin's entry before the
  // worker's and lets the whole string be compared.
  for (const std::string& path : {std::string("org_invites?select=code,role&role=eq.admin"),
                                  std::string("org_invites?select=code,role&order=role"),
                                  "organizations?select=org_invites(code,role)&org_invites.order=role&id=eq." + team.id}) {
    SCOPED_TRACE(path);
    // True for the first path alone. The organisation path also contains "eq.", but an id follows
    // it. With that filter an admin expects one entry, and a manager an empty string.
    const bool adminsOnly = path.find("eq.admin") != std::string::npos;
    EXPECT_EQ(rolesSeen(team.admin(), path), adminsOnly ? adminSees : adminSees + workerSees);
    EXPECT_EQ(rolesSeen(team.byRole("manager"), path), adminsOnly ? "" : workerSees);
  }
  // Cancelling tells a manager no more than an unknown id would; an admin cancels it.
  const auto& manager = team.byRole("manager");
  // The baseline for the comparison below. The id comes from the database as a well-formed uuid,
  // so its refusal is about no such invite being found and not about a malformed argument.
  auto unknown = manager.client().rpc("revoke_invite", {{"p_id", superuserValue("select gen_random_uuid()::text")}});
  auto hidden = manager.client().rpc("revoke_invite", {{"p_id", adminCode["id"]}});
  EXPECT_EQ(hidden.status, 403);
  EXPECT_EQ(hidden.json().value("message", ""), unknown.json().value("message", "")) << hidden.body;
  // The refused cancel left the code working; the admin's cancel ends it.
  auto joiner = pobitest::makeUser("Ada Admin");
  // Counts the rows peek_invite offers: one for a usable code, none otherwise. A failed request
  // gives 99, which matches neither expectation, so an error cannot pass as "nothing offered".
  auto offered = [&] {
    auto r = joiner.client().rpc("peek_invite", {{"p_code", adminCode["code"]}});
    return r.status == 200 && r.json().is_array() ? r.json().size() : size_t(99);
  };
  EXPECT_EQ(offered(), 1u);
  EXPECT_EQ(team.admin().client().rpc("revoke_invite", {{"p_id", adminCode["id"]}}).status, 204);
  EXPECT_EQ(offered(), 0u);
  // A manager cancels a worker's code.
  EXPECT_EQ(manager.client().rpc("revoke_invite", {{"p_id", workerCode["id"]}}).status, 204);
}

TEST(Invites, ACodeIsForOneToTwentyFivePeopleAndOffersNothingOnceUsedUpOrExpired) {
  auto team = pobitest::makeOrg({"admin"});
  // Tests both ends of the allowed range and the first value beyond each: 1 and 25 are accepted, 0
  // and 26 answer 400.
  struct Size {
    int uses;
    int status;
  } sizes[] = {{0, 400}, {1, 200}, {25, 200}, {26, 400}};
  for (const Size& k : sizes) {
    auto r = team.admin().client().rpc("create_invite", {{"p_role", "worker"},
                                                         {"p_is_housekeeper", false},
                                                         {"p_is_handyman", false},
                                                         {"p_max_uses", k.uses}});
    EXPECT_EQ(r.status, k.status) << k.uses << " uses: " << r.body;
  }
  // Two uses, so that the states below can stand both at one left and at none left.
  const json code = invite(team.admin(), "worker", false, 2);
  ASSERT_TRUE(code.contains("id")) << code.dump();
  auto asker = pobitest::makeUser("Pat Peek");
  // Gives 99 for a failed request, a count no state below expects, so an error is not read as zero
  // offers.
  auto offered = [&] {
    auto r = asker.client().rpc("peek_invite", {{"p_code", code["code"]}});
    return r.status == 200 && r.json().is_array() ? r.json().size() : size_t(99);
  };
  // Each statement writes absolute values over the row left by the one before. The last sets uses
  // back to 0 as well as moving the expiry, because with uses still at 2 the code would offer
  // nothing for being used up and the expiry would go untested.
  struct State {
    const char* what;
    const char* sql;
    size_t rows;
  } states[] = {
      {"one use left", "update public.org_invites set uses = 1 where id = $1", 1},
      {"used up", "update public.org_invites set uses = 2 where id = $1", 0},
      {"expired a minute ago", "update public.org_invites set uses = 0, expires_at = now() - interval '1 minute' "
                               "where id = $1",
       0},
  };
  for (const State& k : states) {
    pobitest::asSuperuser(k.sql, {code["id"].get<std::string>()});
    EXPECT_EQ(offered(), k.rows) << k.what;
  }
}

TEST(MemberAdministration, OnlyAnotherOwnerTakesAnOwnersAccessAndNobodyTheCreators) {
  // All five have the role "admin"; what sets them apart is written below: one creator, one
  // further owner, one plain admin who stays so, and two kept in reserve for the steps that end a
  // membership.
  auto team = pobitest::makeOrg({"admin", "admin", "admin", "admin", "admin"});
  const auto& creator = team.members[0];
  const auto& owner = team.members[1];
  const auto& plainAdmin = team.members[2];
  // Ownership is a row in org_owners beside the membership, not a role, so an owner still reads as
  // "admin" in the checks of this test.
  auto makeOwner = [&](const pobitest::TestMember& m) {
    pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2)", {team.id, m.id});
  };
  pobitest::asSuperuser("update public.organizations set created_by = $2 where id = $1", {team.id, creator.id});
  // The creator is given an owner's row too. The conflict clause lets the insert pass if that row
  // already exists.
  pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2) on conflict do nothing",
                        {team.id, creator.id});
  makeOwner(owner);
  // Maps four words onto the two routes: demote and remove are database functions, which answer
  // 204 on success, while pause and delete go through the account function, which answers 200. Any
  // word other than the first three falls through to delete, so a misspelt action would delete.
  auto act = [&](const pobitest::TestMember& by, const pobitest::TestMember& who, const std::string& action) {
    if (action == "demote")
      return by.client()
          .rpc("admin_update_member",
               {{"p_user_id", who.id}, {"p_role", "manager"}, {"p_is_housekeeper", false}, {"p_is_handyman", false}})
          .status;
    if (action == "remove") return by.client().rpc("remove_member_from_org", {{"p_user", who.id}}).status;
    if (action == "pause") return adminUsers(by, {{"action", "set_active"}, {"user_id", who.id}, {"active", false}}).status;
    return adminUsers(by, {{"action", "delete"}, {"user_id", who.id}}).status;
  };
  struct Refused {
    const char* what;
    const pobitest::TestMember& by;
    const pobitest::TestMember& who;
  } refused[] = {
      {"a plain admin on an owner", plainAdmin, owner},
      {"a plain admin on the creator", plainAdmin, creator},
      {"an owner on the creator", owner, creator},
  };
  // Three pairs by four actions make twelve attempts, and 403 is expected of each by either route.
  // The query that follows finds the two owner rows still attached to active admin memberships, so
  // the refusals changed nothing.
  for (const auto& c : refused)
    for (const char* action : {"demote", "remove", "pause", "delete"})
      EXPECT_EQ(act(c.by, c.who, action), 403) << c.what << " " << action;
  EXPECT_EQ(superuserValue("select string_agg(m.role || ':' || m.active::text, ',' order by o.created_at) "
                           "from public.org_owners o join public.org_memberships m using (org_id, user_id) "
                           "where o.org_id = $1",
                           {team.id}),
            "admin:true,admin:true");

  // The same steps by an owner on another owner go through; bringing someone back is any admin's.
  EXPECT_EQ(act(creator, owner, "pause"), 200);
  // The owner must be active again before the demotion on the next line, so that each step starts
  // from a member in good standing. The plain admin refused above is enough for this one.
  EXPECT_EQ(adminUsers(plainAdmin, {{"action", "set_active"}, {"user_id", owner.id}, {"active", true}}).status, 200);
  EXPECT_EQ(act(creator, owner, "demote"), 204);
  // Two fresh owners are needed because removal and deletion each end the membership; neither
  // could be tried on someone the other had already taken out.
  makeOwner(team.members[3]);
  makeOwner(team.members[4]);
  EXPECT_EQ(act(creator, team.members[3], "remove"), 204);
  EXPECT_EQ(act(creator, team.members[4], "delete"), 200);
  // Counts active memberships alone, so it holds whether a removed or deleted member's row is kept
  // as inactive or is gone.
  EXPECT_EQ(superuserValue("select count(*) from public.org_memberships m "
                           "where m.org_id = $1 and m.active and m.user_id in ($2, $3)",
                           {team.id, team.members[3].id, team.members[4].id}),
            "0");
}

// Follows one worker through removal and the other through a pause and back, then a third person
// who belongs to two organisations. The first reading of each state matters, since the removal is
// expected to take hold with no new sign-in in between.
TEST(MemberAdministration, ARemovedMemberLosesTheOrganisationAndItsLiveChannelsAtOnceHistoryStays) {
  auto team = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& leaver = team.byRole("worker", 0);
  const auto& paused = team.byRole("worker", 1);
  const std::string anonKey = pobitest::backendEnv().anonKey;
  const std::string name = "presence:" + team.id;
  const std::string topic = rttest::topicOf(name);
  rttest::WsClient ws(gateway().port(), anonKey);
  // The channel has to be joined before the removal, or there would be nothing to close. It is a
  // private one, entered with the leaver's own token.
  ASSERT_EQ(ws.join(name, json{{"private", true}, {"presence", {{"key", leaver.id}}}}, leaver.token)["status"], "ok");
  // The baseline: the leaver sees all three members now, so the empty list read afterwards is a
  // loss and not an empty start.
  ASSERT_EQ(leaver.client().get("org_people?select=id").json().size(), 3u);

  auto removed = team.admin().client().rpc("remove_member_from_org", {{"p_user", leaver.id}});
  ASSERT_EQ(removed.status, 204) << removed.body;
  // Between the join and this message stands just the admin's removal; the leaver has sent nothing
  // that could have prompted the close.
  ws.next(topic, "phx_close");
  // Their next requests find nothing of the team and may change nothing.
  EXPECT_EQ(leaver.client().get("org_people?select=id").json(), json::array());
  EXPECT_EQ(leaver.client().get("org_invites?select=id").json(), json::array());
  // Another test here shows a member setting their own title. For someone removed, even that is
  // refused.
  EXPECT_EQ(leaver.client().rpc("set_member_title", {{"p_user", leaver.id}, {"p_title", "x"}}).status, 403);
  // Their row stays for the history, out of the team.
  EXPECT_EQ(superuserValue("select concat_ws('|', org_id, active::text, (removed_at is not null)::text) "
                           "from public.profiles where id = $1",
                           {leaver.id}),
            team.id + "|false|true");
  // The two left are the admin and the other worker, who is still active at this point.
  EXPECT_EQ(team.admin().client().get("org_people?select=id&removed_at=is.null").json().size(), 2u);

  // Paused through the account function: the same at once, and back again.
  auto off = adminUsers(team.admin(), {{"action", "set_active"}, {"user_id", paused.id}, {"active", false}});
  ASSERT_EQ(off.status, 200) << off.body;
  EXPECT_EQ(paused.client().get("org_people?select=id").json(), json::array());
  ASSERT_EQ(adminUsers(team.admin(), {{"action", "set_active"}, {"user_id", paused.id}, {"active", true}}).status, 200);
  EXPECT_EQ(paused.client().get("org_people?select=id&removed_at=is.null").json().size(), 2u);

  // A member removed from one organisation moves on to their other one.
  auto home = pobitest::makeOrg({"admin", "worker"});
  // Their profile sits in home, and the line below adds a second membership in team, so they have
  // somewhere to go when home removes them.
  const auto& twoTeams = home.byRole("worker");
  pobitest::addMembership(team.id, twoTeams.id, "worker");
  // other_orgs counts the organisations beyond the one the profile sits in: home holds the
  // profile, team is the one other. The helper returns text, hence the quoted number.
  EXPECT_EQ(superuserValue("select other_orgs from public.profiles where id = $1", {twoTeams.id}), "1");
  ASSERT_EQ(home.admin().client().rpc("remove_member_from_org", {{"p_user", twoTeams.id}}).status, 204);
  // The leaver above kept a profile marked inactive and removed. This one has another membership,
  // so the profile moves to that organisation, stays active, and the count of others drops from 1
  // to 0.
  EXPECT_EQ(superuserValue("select concat_ws('|', org_id, active::text, other_orgs) from public.profiles where id = $1",
                           {twoTeams.id}),
            team.id + "|true|0");
}

// The member's account becomes one the office made: it signs in with a username only.
std::string makeUsernameAccount(const pobitest::TestMember& m) {
  // The suffix keeps names from colliding between members and between runs on the same database.
  const std::string name = "u" + pobitest::uniqueSuffix();
  // The account's address and the profile's username must name the same person, so both are
  // written here. The domain is asked of the database instead of being repeated in the test.
  pobitest::asSuperuser("update auth.users set email = $2 || '@' || public.username_domain() where id = $1",
                        {m.id, name});
  pobitest::asSuperuser("update public.profiles set username = $2 where id = $1", {m.id, name});
  // Returns the full address to sign in with. The TestMember is const and keeps its old email, so
  // a later sign-in must use this value; a caller that needs the bare username cuts it at the "@".
  return name + "@" + superuserValue("select public.username_domain()");
}

// The grant is "password" or "refresh_token", and the body carries what that grant needs. No
// Authorization header is sent: what is in the body decides who signs in.
pobitest::HttpResponse authToken(const std::string& grant, const json& body) {
  return gateway().send("POST", "/auth/v1/token?grant_type=" + grant,
                        {{"apikey", pobitest::backendEnv().anonKey}, {"Content-Type", "application/json"}}, body.dump());
}

TEST(MemberSignIn, ANewPasswordEndsEveryOneOfTheMembersSessionsAndOnlyTheNewOneSignsIn) {
  auto team = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& worker = team.byRole("worker");
  const std::string address = makeUsernameAccount(worker);
  auto first = authToken("password", {{"email", address}, {"password", worker.password}});
  ASSERT_EQ(first.status, 200) << first.body;
  // A second sign-in gives a second session with its own refresh token, so the test can tell
  // ending all of them from ending one.
  auto second = authToken("password", {{"email", address}, {"password", worker.password}});
  ASSERT_EQ(second.status, 200) << second.body;
  const std::string access = first.json()["access_token"];
  // Sends the first session's access token by hand, since the member's own client would not use
  // that token. Calling it before and after the reset compares the very same request: 200, then
  // 401.
  auto readTeam = [&] {
    return gateway()
        .send("GET", "/rest/v1/org_people?select=id",
              {{"apikey", pobitest::backendEnv().anonKey}, {"Authorization", "Bearer " + access}})
        .status;
  };
  ASSERT_EQ(readTeam(), 200);

  // Done by a manager on a worker, so the reset needs no admin.
  auto reset = adminUsers(team.byRole("manager"),
                          {{"action", "reset_password"}, {"user_id", worker.id}, {"password", "Fresh-Start-42"}});
  ASSERT_EQ(reset.status, 200) << reset.body;
  EXPECT_EQ(superuserValue("select count(*) from auth.sessions where user_id = $1", {worker.id}), "0");
  EXPECT_EQ(superuserValue("select count(*) from auth.refresh_tokens where user_id = $1", {worker.id}), "0");
  // Any refusal status from 400 up will do for the refresh tokens; what counts is that neither
  // session can be renewed.
  for (const auto& session : {first, second})
    EXPECT_GE(authToken("refresh_token", {{"refresh_token", session.json()["refresh_token"]}}).status, 400);
  EXPECT_EQ(readTeam(), 401) << "the old access token names an ended session";
  // Only a hash is kept.
  EXPECT_EQ(superuserValue("select (encrypted_password like '$argon2%' and encrypted_password not like "
                           "'%Fresh-Start-42%')::text from auth.users where id = $1",
                           {worker.id}),
            "true");
  // The old password is tried as well as the new one: the first shows the change took, the second
  // that the account was not simply locked.
  EXPECT_EQ(authToken("password", {{"email", address}, {"password", worker.password}}).status, 400);
  EXPECT_EQ(authToken("password", {{"email", address}, {"password", "Fresh-Start-42"}}).status, 200);
}

TEST(MemberSignIn, EachRuleOfWhoMayChangeAMembersSignInRefusesOnTheServer) {
  // One person for each rule, so that a refusal can be traced to a single cause: an owner, a
  // member with a self-made account, one who also belongs elsewhere, one to be paused later and a
  // second manager.
  auto team = pobitest::makeOrg({"admin", "manager", "worker", "admin", "worker", "worker", "worker", "manager"});
  const auto& admin = team.admin();
  const auto& manager = team.byRole("manager");
  const auto& worker = team.byRole("worker");
  const auto& owner = team.byRole("admin", 1);
  const auto& ownAccount = team.byRole("worker", 1);
  const auto& twoTeams = team.byRole("worker", 2);
  const auto& paused = team.byRole("worker", 3);
  const auto& otherManager = team.byRole("manager", 1);
  // ownAccount is left out on purpose: it keeps the address it was made with, which is what its
  // case relies on. The others become username accounts so that this rule does not refuse them
  // before the rule under test does.
  for (const auto* m : {&worker, &owner, &twoTeams, &paused, &otherManager, &manager, &admin})
    makeUsernameAccount(*m);
  pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2) on conflict do nothing",
                        {team.id, owner.id});
  auto elsewhere = pobitest::makeOrg({"admin"});
  pobitest::addMembership(elsewhere.id, twoTeams.id, "worker");
  auto stranger = pobitest::makeOrg({"worker"});
  // Also a username account, so the 404 for this person comes from being in another organisation
  // and from nothing about how they sign in.
  makeUsernameAccount(stranger.byRole("worker"));

  // Takes the id as text and not a member, so that a value that is no id at all, "nobody", can be
  // sent too.
  auto reset = [&](const pobitest::TestMember& by, const std::string& who, const std::string& password) {
    return adminUsers(by, {{"action", "reset_password"}, {"user_id", who}, {"password", password}});
  };
  // Several rules share the status 403, so the exact error text is compared as well; the status
  // alone would not show which rule answered.
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    std::string who;
    int status;
    std::string error;
  } cases[] = {
      {"a manager on an admin", manager, owner.id, 403, "Only an admin can edit an admin's details."},
      {"a worker on a worker", worker, paused.id, 403, "Only an admin or a manager can do that."},
      {"an admin on themself", admin, admin.id, 403, "You can't do that to your own account here."},
      {"a plain admin on an owner", admin, owner.id, 403,
       "Only an owner can change an owner's access, and never the creator's."},
      {"an admin on an account its member made", admin, ownAccount.id, 403, "not_your_account"},
      {"an admin on a member of another team too", admin, twoTeams.id, 403,
       "They also work in another organisation, so only they can change how they sign in."},
      {"an admin on a stranger", admin, stranger.byRole("worker").id, 404, "That person is not in this organisation."},
      {"an admin on no id", admin, "nobody", 404, "That person is not in this organisation."},
  };
  // A snapshot of the stored hashes, ordered by id so that two readings compare equal. string_agg
  // skips nulls, so coalesce keeps a place for an account without a password. The ids travel as
  // one array literal, "{a,b,c}".
  const std::string before = superuserValue(
      "select string_agg(coalesce(encrypted_password, ''), ',' order by id) from auth.users where id::text = any($1::text[])",
      {"{" + owner.id + "," + ownAccount.id + "," + twoTeams.id + "," + paused.id + "," + admin.id + "}"});
  for (const auto& c : cases) {
    auto r = reset(c.by, c.who, "Fresh-Start-42");
    EXPECT_EQ(r.status, c.status) << c.what << " " << r.body;
    EXPECT_EQ(r.json().value("error", ""), c.error) << c.what;
  }
  // The admin may reset this person, as the end of the test shows, so the five-letter password is
  // the sole reason for the refusal.
  EXPECT_EQ(reset(admin, paused.id, "short").status, 400) << "a password under six characters";
  EXPECT_EQ(superuserValue("select string_agg(coalesce(encrypted_password, ''), ',' order by id) from auth.users "
                           "where id::text = any($1::text[])",
                           {"{" + owner.id + "," + ownAccount.id + "," + twoTeams.id + "," + paused.id + "," +
                            admin.id + "}"}),
            before)
      << "no refused reset wrote anything";
  // What the rules leave: a manager on another manager, an admin on a paused worker, an owner on an owner.
  pobitest::asSuperuser("update public.org_memberships set active = false where user_id = $1", {paused.id});
  EXPECT_EQ(reset(manager, otherManager.id, "Fresh-Start-42").status, 200);
  EXPECT_EQ(reset(admin, paused.id, "Fresh-Start-42").status, 200);
  // Ownership is granted this late because the table above needs the same admin as a plain one.
  // The reset on the next line is the one refused there with 403, and now answers 200.
  pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2) on conflict do nothing",
                        {team.id, admin.id});
  EXPECT_EQ(reset(admin, owner.id, "Fresh-Start-42").status, 200);
}

TEST(MemberSignIn, AUsernameIsCheckedAndBecomesTheAccountsSignInAndTheProfiles) {
  auto team = pobitest::makeOrg({"admin", "worker", "worker", "manager"});
  const auto& admin = team.admin();
  const auto& worker = team.byRole("worker");
  const auto& other = team.byRole("worker", 1);
  makeUsernameAccount(worker);
  // The returned address is cut at the "@" below to get the bare username, which is what the
  // action takes and what must be found taken.
  const std::string taken = makeUsernameAccount(other);
  auto set = [&](const pobitest::TestMember& by, const pobitest::TestMember& who, const std::string& name) {
    return adminUsers(by, {{"action", "set_username"}, {"user_id", who.id}, {"username", name}});
  };
  EXPECT_EQ(set(admin, worker, "no spaces here").status, 400);
  // A name someone else holds answers 409, while a malformed one, as with the spaces above,
  // answers 400.
  EXPECT_EQ(set(admin, worker, taken.substr(0, taken.find('@'))).status, 409);
  EXPECT_EQ(set(team.byRole("manager"), admin, "boss.name").status, 403) << "a manager on an admin";
  const std::string name = "jo." + pobitest::uniqueSuffix();
  // Sent with spaces around it. The answer, the profile and the sign-in address must all carry the
  // trimmed name, so the three cannot drift apart.
  auto done = set(admin, worker, "  " + name + "  ");
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(done.json().value("username", ""), name);
  EXPECT_EQ(superuserValue("select concat_ws('|', p.username, u.email) from public.profiles p join auth.users u "
                           "on u.id = p.id where p.id = $1",
                           {worker.id}),
            name + "|" + name + "@" + superuserValue("select public.username_domain()"));
  // The password is the one the member had before, so changing the username left it alone and
  // moved just the address it goes with.
  EXPECT_EQ(authToken("password", {{"email", name + "@" + superuserValue("select public.username_domain()")},
                                   {"password", worker.password}})
                .status,
            200);
}

TEST(PeopleColumns, AWorkerReadsNoPayNorContactColumnOfOthersThroughAnyPath) {
  auto team = pobitest::makeOrg({"admin", "manager", "worker"});
  // Fills the columns for the whole organisation first. Without values there, a null read by the
  // worker would prove nothing.
  pobitest::asSuperuser("update public.profiles set hourly_rate = 14.5, salary = 1000, contact_email = 'x@example.test' "
                        "where org_id = $1",
                        {team.id});
  // The rate row below points at a type option, so one has to exist in this organisation before
  // the rate can be added.
  const std::string type = superuserValue("select gen_random_uuid()::text");
  pobitest::asSuperuser("insert into public.flat_options (id, org_id, kind, label) values ($1, $2, 'type', 'Studio')",
                        {type, team.id});
  auto admin = team.admin().client();
  auto priced = admin.post("housekeeper_type_rates", json{{"org_id", team.id},
                                                         {"user_id", team.byRole("manager").id},
                                                         {"type_option_id", type},
                                                         {"price", "12.50"}});
  ASSERT_LT(priced.status, 300) << priced.body;
  const auto& worker = team.byRole("worker");
  // Drops the worker's own row, whose contact she may read, so the checks after it speak of other
  // people's rows alone.
  auto othersOf = [&](const json& rows) {
    json out = json::array();
    for (const auto& row : rows)
      if (row.value("id", "") != worker.id) out.push_back(row);
    return out;
  };
  const std::string cols = "select=id,hourly_rate,salary,pay_basis,contact_email";
  // The same columns are asked of the table and of the team list, since a column hidden in one
  // could still come through the other.
  for (const std::string& path : {"profiles?" + cols, "org_people?" + cols}) {
    SCOPED_TRACE(path);
    auto r = worker.client().get(path);
    ASSERT_EQ(r.status, 200) << r.body;
    for (const auto& row : othersOf(r.json())) {
      for (const char* col : {"hourly_rate", "salary", "pay_basis", "contact_email"})
        EXPECT_TRUE(row.value(col, json()).is_null()) << col << " " << row.dump();
    }
  }
  // Filtering on a guarded column finds nothing to learn from either.
  EXPECT_EQ(othersOf(worker.client().get("profiles?select=id&hourly_rate=eq.14.5").json()), json::array());
  // The admin added one rate above and reads exactly one at the end of the test, so the empty list
  // here is the guard at work and not an empty table.
  EXPECT_EQ(worker.client().get("housekeeper_type_rates?select=price").json(), json::array());
  // The row itself is still found, or at(0) would throw; it is the contact column alone that comes
  // back null.
  EXPECT_TRUE(team.byRole("manager")
                  .client()
                  .get("profiles?select=contact_email&id=eq." + team.admin().id)
                  .json()
                  .at(0)
                  .value("contact_email", json())
                  .is_null())
      << "a manager reads no admin's contact";
  // The admin reads them all; a member their own.
  EXPECT_FALSE(admin.get("profiles?select=salary&id=eq." + worker.id).json().at(0)["salary"].is_null());
  EXPECT_EQ(worker.client().get("profiles?select=contact_email&id=eq." + worker.id).json().at(0)["contact_email"],
            "x@example.test");
  EXPECT_EQ(admin.get("housekeeper_type_rates?select=price").json().size(), 1u);
}

// The office reads the addresses of those whose details it sees: an admin every member's, a manager
// those of workers and managers but never an admin's, a worker her own alone, each by the role the
// member has here (Ed is an admin where his profile sits and a worker here, Ada the other way round).
// A manager paused or removed here reads none. Pay stays the admins', and the figures on Ed's and
// Ada's profiles are the terms of the office where they work, not this one's.
TEST(PeopleColumns, TheOfficeReadsTheAddressesOfThoseWhoseDetailsItSees) {
  // The first three are the viewers, an admin, a manager and a worker; the last three are the
  // others they look at, in the same roles. The checks pick people by index, so the order of this
  // list matters.
  auto team = pobitest::makeOrg({"admin", "manager", "worker", "admin", "manager", "worker"});
  auto elsewhere = pobitest::makeOrg({"admin", "worker"});
  const auto& ed = elsewhere.admin();
  const auto& ada = elsewhere.byRole("worker");
  pobitest::addMembership(team.id, ed.id, "worker");
  pobitest::addMembership(team.id, ada.id, "admin");
  // The two added from elsewhere are named by id because their profiles carry the other
  // organisation's id and the first condition would miss them.
  pobitest::asSuperuser("update public.profiles set contact_email = 'x@example.test', hourly_rate = 14.5 "
                        "where org_id = $1 or id in ($2, $3)",
                        {team.id, ed.id, ada.id});
  // Marks over the members in turn: another admin, another manager, another worker, the viewer, Ed, Ada.
  auto marks = [&](const pobitest::RestClient& reader, const std::string& path, const std::string& self,
                   const char* col, char mark) {
    std::string out;
    // Each person is asked for separately, so a row that is not returned leaves a '-' in its own
    // place instead of shifting the marks after it.
    for (const std::string& id : {team.members[3].id, team.members[4].id, team.members[5].id, self, ed.id, ada.id}) {
      auto r = reader.get(path + "?select=" + col + "&id=eq." + id);
      EXPECT_EQ(r.status, 200) << r.body;
      const json rows = r.status == 200 ? r.json() : json::array();
      out += rows.size() == 1 && !rows[0][col].is_null() ? mark : '-';
    }
    return out;
  };
  struct Case {
    const char* who;
    const pobitest::TestMember& viewer;
    std::string contact, pay;
  };
  // Reading the manager's "-CCCC-" by place: the other admin hidden; the other manager, the other
  // worker, herself and Ed seen, Ed being a worker here; Ada hidden, being an admin here. The
  // admin's "RRRR--" ends in two gaps because those two profiles sit in the other organisation.
  for (const Case& c : std::vector<Case>{{"an admin", team.members[0], "CCCCCC", "RRRR--"},
                                         {"a manager", team.members[1], "-CCCC-", "---R--"},
                                         {"a worker", team.members[2], "---C--", "---R--"}})
    for (const char* path : {"profiles", "org_people"}) {
      EXPECT_EQ(marks(c.viewer.client(), path, c.viewer.id, "contact_email", 'C'), c.contact) << c.who << ", " << path;
      EXPECT_EQ(marks(c.viewer.client(), path, c.viewer.id, "hourly_rate", 'R'), c.pay) << c.who << ", " << path;
    }
  // The service client stands for no member of the organisation and is still answered true.
  EXPECT_EQ(pobitest::serviceClient().rpc("can_see_contact_of", {{"p_member", team.members[5].id}}).json(), json(true));

  const auto& manager = team.members[1];
  // Asks the guard function directly instead of inferring its answer from a column. A failed call
  // yields the response body as a JSON string, which equals neither true nor false, so the
  // comparison fails and prints the error.
  auto asked = [&](const pobitest::TestMember& reader) {
    auto r = reader.client().rpc("can_see_contact_of", {{"p_member", team.members[5].id}});
    return r.status == 200 ? r.json() : json(r.body);
  };
  struct HeldOff {
    const char* how;
    std::string hold, undo;
  };
  // Standing can be lost in three places: the membership's active flag, the profile's active flag
  // and the profile's removal time. Each is undone before the next is set, so just one holds at a
  // time, and the true after each undo shows that this one had turned the answer.
  for (const HeldOff& h : std::vector<HeldOff>{
           {"paused here", "update public.org_memberships set active = false where org_id = $1 and user_id = $2",
            "update public.org_memberships set active = true where org_id = $1 and user_id = $2"},
           {"inactive", "update public.profiles set active = false where org_id = $1 and id = $2",
            "update public.profiles set active = true where org_id = $1 and id = $2"},
           {"removed", "update public.profiles set removed_at = now() where org_id = $1 and id = $2",
            "update public.profiles set removed_at = null where org_id = $1 and id = $2"}}) {
    pobitest::asSuperuser(h.hold, {team.id, manager.id});
    // Asked straight: held off, he reads few rows of the others, if any, and the guard answers alone.
    EXPECT_EQ(asked(manager), json(false)) << h.how;
    pobitest::asSuperuser(h.undo, {team.id, manager.id});
    EXPECT_EQ(asked(manager), json(true)) << h.how << ", undone";
  }
}

// An admin of two organisations and the people each one lists as addable to the one they work in.
struct TwoOrgs {
  // Both organisations are built as members, in this order, before the constructor's body runs, so
  // the admin and the other organisation exist when the extra membership is added.
  pobitest::TestOrg here = pobitest::makeOrg({"admin", "manager"});
  // Four workers, so theirs() takes 0 to 3.
  pobitest::TestOrg elsewhere = pobitest::makeOrg({"admin", "worker", "worker", "worker", "worker"});
  const pobitest::TestMember& admin() const { return here.admin(); }
  const pobitest::TestMember& theirs(int nth) const { return elsewhere.byRole("worker", nth); }
  TwoOrgs() { pobitest::addMembership(elsewhere.id, admin().id, "admin"); }
};

// An empty list means either a refused call or nobody to add. Pass status to tell the two apart:
// 403 with an empty list is a refusal, 200 with one is a true answer.
std::vector<std::string> attachableIds(const pobitest::TestMember& caller, int* status = nullptr) {
  const auto r = adminUsers(caller, {{"action", "list_attachable"}});
  if (status) *status = r.status;
  std::vector<std::string> ids;
  if (r.status != 200) return ids;
  // Kept in a named variable because at("people") returns a reference into it; looping over a
  // temporary's inside would leave that reference dangling.
  const json answer = r.json();
  for (const auto& p : answer.at("people")) ids.push_back(p.at("id").get<std::string>());
  return ids;
}

TEST(MembersFromOtherOrgs, AnAdminListsTheActiveMembersOfTheOrganisationsTheyRunWhoAreNotActiveHere) {
  TwoOrgs orgs;
  const auto& fresh = orgs.theirs(0);
  const auto& paused = orgs.theirs(1);
  const auto& alreadyHere = orgs.theirs(2);
  const auto& formerHere = orgs.theirs(3);
  // The two inactive memberships pull in opposite directions: paused in the organisation they
  // would come from, a person drops off the list; inactive in the one they would join, a person
  // stays on it.
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {orgs.elsewhere.id, paused.id});
  pobitest::addMembership(orgs.here.id, alreadyHere.id, "worker");
  pobitest::addMembership(orgs.here.id, formerHere.id, "worker");
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {orgs.here.id, formerHere.id});
  // Where the admin is only a manager, nobody is theirs to bring.
  auto managed = pobitest::makeOrg({"admin", "worker"});
  // The caller is a member there too, but as a manager, so that organisation's worker must be
  // missing from the list.
  pobitest::addMembership(managed.id, orgs.admin().id, "manager");
  pobitest::asSuperuser("update public.profiles set full_name = 'Zoe Last' where id = $1", {fresh.id});
  // The lower-case name is there to test the order: by plain character codes "abel" would come
  // after "Mia" and "Zoe", while the list must open with it.
  pobitest::asSuperuser("update public.profiles set full_name = 'abel first' where id = $1", {formerHere.id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Mia Middle' where id = $1", {orgs.elsewhere.admin().id});

  const auto r = adminUsers(orgs.admin(), {{"action", "list_attachable"}});
  ASSERT_EQ(r.status, 200) << r.body;
  // The extra parentheses are needed because braces do not shield commas from the macro, which
  // would otherwise see several arguments. The whole object is compared, so an additional field
  // would fail here.
  EXPECT_EQ(r.json()["people"].at(0), (json{{"id", formerHere.id}, {"username", nullptr}, {"full_name", "abel first"}}));
  EXPECT_EQ(attachableIds(orgs.admin()), (std::vector<std::string>{formerHere.id, orgs.elsewhere.admin().id, fresh.id}))
      << "by name, without the paused, those already here, the caller and a managed organisation's people";

  int status = 0;
  EXPECT_TRUE(attachableIds(orgs.here.byRole("manager"), &status).empty());
  EXPECT_EQ(status, 403) << "a manager here adds nobody";
  EXPECT_TRUE(attachableIds(managed.admin()).empty()) << "an admin of one organisation has nobody to add";
}

TEST(MembersFromOtherOrgs, EachRuleOfAttachingRefusesOnTheServerAndAnAttachJoinsOrReturnsInTheRoleGiven) {
  TwoOrgs orgs;
  const auto& fresh = orgs.theirs(0);
  const auto& former = orgs.theirs(1);
  const auto& formerOwner = orgs.theirs(2);
  const auto& toAdmin = orgs.theirs(3);
  const auto& manager = orgs.here.byRole("manager");
  // Makes the manager an admin where the people come from, so the refusals below rest on the role
  // held here.
  pobitest::addMembership(orgs.elsewhere.id, manager.id, "admin");
  for (const auto* m : {&former, &formerOwner}) {
    pobitest::addMembership(orgs.here.id, m->id, "manager");
    pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                          {orgs.here.id, m->id});
  }
  // The owner's row stands although the membership is inactive. That is what makes a return below
  // admin a matter for owners.
  pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2)", {orgs.here.id, formerOwner.id});
  auto stranger = pobitest::makeOrg({"worker"});
  auto managed = pobitest::makeOrg({"admin", "worker"});
  pobitest::addMembership(managed.id, orgs.admin().id, "manager");
  // The role is a json value and not a string, so that a number can be sent as well as an unknown
  // word. The housekeeper flag is on unless turned off, which lets the admin case show it being
  // dropped.
  auto attach = [](const pobitest::TestMember& by, const std::string& who, const json& role, bool hk = true) {
    return adminUsers(by, {{"action", "attach"}, {"user_id", who}, {"role", role}, {"is_housekeeper", hk},
                           {"is_handyman", false}});
  };
  const json byTable = {{"org_id", orgs.here.id}, {"user_id", fresh.id}, {"role", "worker"}};
  EXPECT_EQ(manager.client().post("org_memberships", byTable).status, 403)
      << "a manager standing here, though an admin where the person is, by the table";
  // Each case holds an answer, not a request: the attach calls run from top to bottom while the
  // array is being filled, before the loop looks at any of them. The refused attempts on fresh
  // must therefore stand above the one that brings them in, after which the answer would be 409.
  struct Case {
    const char* what;
    pobitest::HttpResponse answer;
    int status;
  } cases[] = {
      {"a manager here, though an admin where the person is", attach(manager, fresh.id, "worker"), 403},
      {"a role that is none of the three", attach(orgs.admin(), fresh.id, "owner"), 400},
      {"a role that is not text", attach(orgs.admin(), fresh.id, 7), 400},
      {"somebody of no organisation of the admin's", attach(orgs.admin(), stranger.byRole("worker").id, "worker"), 403},
      {"somebody of an organisation the admin only manages", attach(orgs.admin(), managed.byRole("worker").id, "worker"),
       403},
      {"somebody already here", attach(orgs.admin(), manager.id, "worker"), 409},
      {"a former owner given less than admin by an admin who is no owner", attach(orgs.admin(), formerOwner.id, "worker"),
       403},
      {"somebody new", attach(orgs.admin(), fresh.id, "worker"), 200},
      {"a former member", attach(orgs.admin(), former.id, "worker", false), 200},
      {"an admin, whose work flags go", attach(orgs.admin(), toAdmin.id, "admin"), 200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer.status, c.status) << c.what << ": " << c.answer.body;
    // Every refusal must also carry an error text, whichever rule gave it.
    if (c.status != 200) EXPECT_FALSE(c.answer.json().value("error", "").empty()) << c.what << " says why";
  }
  const auto membership = [&](const pobitest::TestMember& m) {
    return superuserValue("select concat_ws('|', role, is_housekeeper::text, active::text) from public.org_memberships "
                          "where org_id = $1 and user_id = $2",
                          {orgs.here.id, m.id});
  };
  EXPECT_EQ(membership(fresh), "worker|true|true");
  EXPECT_EQ(membership(former), "worker|false|true") << "back, in the new role";
  // Attached with the housekeeper flag on, yet stored without it, as the admin role takes no work
  // flags.
  EXPECT_EQ(membership(toAdmin), "admin|false|true");
  EXPECT_EQ(membership(formerOwner), "manager|false|false") << "the refused return changed nothing";
  // An attach adds a membership and leaves the profile where it was, so the new member is not
  // moved out of the organisation they are working in.
  EXPECT_EQ(superuserValue("select org_id::text from public.profiles where id = $1", {fresh.id}), orgs.elsewhere.id)
      << "they keep working where they work";
}

// Whether the member's password still signs her in, through the test's gateway.
bool signsIn(const pobitest::TestMember& m) {
  // Uses the address the member was made with, so it does not fit a member whose account went
  // through makeUsernameAccount.
  return authToken("password", {{"email", m.email}, {"password", m.password}}).status == 200;
}

// Eve works as a plain worker for Cara's organisation and runs one of her own, Eve's; she is also an
// admin of Dot's. Nobody she does not bring in as attach would joins Eve's, by the table or by attach,
// and no attempt leaves anybody's login or membership changed.
TEST(MembersFromOtherOrgs, ATableInsertBringsInOnlyWhomAttachWouldAndNobodyElsesLoginEnds) {
  auto caras = pobitest::makeOrg({"admin", "worker", "worker"});
  auto dots = pobitest::makeOrg({"admin", "worker", "worker", "worker", "worker"});
  auto strangers = pobitest::makeOrg({"admin", "worker"});
  // Starts without an organisation and creates one, which answers with its id; the memberships in
  // the other two are added afterwards.
  auto eve = pobitest::makeUser("Eve Owner");
  auto made = eve.client().rpc("create_organisation_v2", {{"p_name", "Eve's Flats"}});
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string eves = made.json().get<std::string>();
  pobitest::addMembership(caras.id, eve.id, "worker");
  pobitest::addMembership(dots.id, eve.id, "admin");
  const auto& vera = caras.byRole("worker");
  const auto& will = caras.byRole("worker", 1);
  const auto& dan = dots.byRole("worker");
  const auto& dora = dots.byRole("worker", 1);
  const auto& pia = dots.byRole("worker", 2);
  const auto& rex = dots.byRole("worker", 3);
  // Paused and removed by their own offices, as the app does it.
  ASSERT_EQ(adminUsers(caras.admin(), {{"action", "set_active"}, {"user_id", vera.id}, {"active", false}}).status, 200);
  ASSERT_EQ(adminUsers(dots.admin(), {{"action", "set_active"}, {"user_id", pia.id}, {"active", false}}).status, 200);
  ASSERT_EQ(dots.admin().client().rpc("remove_member_from_org", {{"p_user", rex.id}}).status, 204);

  // The two ways in are kept side by side: this one writes the membership table directly and names
  // the organisation, while attach names none and acts for the organisation the caller works in.
  auto insert = [&](const pobitest::TestMember& who, const std::string& org) {
    return eve.client().post("org_memberships", {{"org_id", org}, {"user_id", who.id}, {"role", "worker"}}).status;
  };
  auto attach = [&](const pobitest::TestMember& who) {
    return adminUsers(eve, {{"action", "attach"}, {"user_id", who.id}, {"role", "worker"}, {"is_housekeeper", false},
                            {"is_handyman", false}})
        .status;
  };
  // Lists the members with their active flags, ordered by id, so one comparison shows a person
  // added, dropped or paused.
  auto membersOfEves = [&] {
    return superuserValue("select string_agg(user_id::text || ':' || active::text, ',' order by user_id::text) "
                          "from public.org_memberships where org_id = $1",
                          {eves});
  };
  const std::string onlyEve = membersOfEves();
  ASSERT_EQ(onlyEve, eve.id + ":true");
  struct Refused {
    const char* what;
    const pobitest::TestMember& who;
    std::string into;
  } refused[] = {
      {"a worker where Eve is a plain worker, paused there", vera, eves},
      {"a worker where Eve is a plain worker, active there", will, eves},
      {"a worker where Eve is an admin, paused there", pia, eves},
      {"a worker where Eve is an admin, removed there", rex, eves},
      {"a stranger", strangers.byRole("worker"), eves},
      {"into an organisation Eve works in but does not run", dan, caras.id},
  };
  // The person's memberships are read before and after the attempts, so a refusal that still wrote
  // something would be caught. The sign-in at the end shows the login survived the delete too.
  for (const Refused& c : refused) {
    const std::string before = superuserValue(
        "select string_agg(org_id::text || ':' || active::text, ',' order by org_id) from public.org_memberships "
        "where user_id = $1",
        {c.who.id});
    EXPECT_EQ(insert(c.who, c.into), 403) << c.what;
    // Skipped for the case aimed at another organisation: attach has no field for it, so the call
    // would test something else.
    if (c.into == eves) EXPECT_EQ(attach(c.who), 403) << c.what << ", by attach";
    // Her login is not Eve's to end.
    EXPECT_EQ(adminUsers(eve, {{"action", "delete"}, {"user_id", c.who.id}}).status, 404) << c.what;
    EXPECT_EQ(superuserValue("select string_agg(org_id::text || ':' || active::text, ',' order by org_id) "
                             "from public.org_memberships where user_id = $1",
                             {c.who.id}),
              before)
        << c.what;
    EXPECT_TRUE(signsIn(c.who)) << c.what;
  }
  EXPECT_EQ(membersOfEves(), onlyEve);
  // What attach would do, either way in: an active member where Eve is an active admin.
  EXPECT_EQ(insert(dan, eves), 201);
  EXPECT_EQ(attach(dora), 200);
  // Once they have joined, the delete is refused with 409 and no longer 404: they are known here
  // now, but they belong to another organisation as well.
  for (const auto* m : {&dan, &dora}) {
    EXPECT_EQ(adminUsers(eve, {{"action", "delete"}, {"user_id", m->id}}).status, 409) << m->fullName;
    EXPECT_TRUE(signsIn(*m)) << m->fullName;
  }
  // Paused where she runs Dot's organisation, Eve brings nobody more from it.
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {dots.id, eve.id});
  // An active member of the organisation, so the thing standing in the way is the caller's own
  // pause there.
  const auto& late = dots.admin();
  EXPECT_EQ(insert(late, eves), 403);
  EXPECT_EQ(attach(late), 403);
  // Ids are random, so the expected entries are sorted to match the query. Sorting whole entries
  // gives the order of the ids because the ids have equal length and the ending is the same.
  std::vector<std::string> kept{eve.id + ":true", dan.id + ":true", dora.id + ":true"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(membersOfEves(), kept[0] + "," + kept[1] + "," + kept[2]);
}

// Fay once worked in Eve's organisation too and left it; her own office has paused her since. Eve
// takes her back by no way the table or the account function has, nor ends or changes her login.
TEST(MembersFromOtherOrgs, AFormerMemberIsNeitherBroughtBackNorHerLoginTouchedByTheOfficeSheLeft) {
  auto caras = pobitest::makeOrg({"admin", "worker"});
  auto eves = pobitest::makeOrg({"admin", "worker"});
  const auto& eve = eves.admin();
  const auto& fay = caras.byRole("worker");
  // The caller is a plain worker in the other office, so nothing she holds there gives her a say
  // over its members.
  pobitest::addMembership(caras.id, eve.id, "worker");
  pobitest::addMembership(eves.id, fay.id, "worker");
  ASSERT_EQ(eve.client().rpc("remove_member_from_org", {{"p_user", fay.id}}).status, 204);
  ASSERT_EQ(adminUsers(caras.admin(), {{"action", "set_active"}, {"user_id", fay.id}, {"active", false}}).status, 200);
  // With an account of the username kind, the password and username attempts are not turned away
  // for being made on the member's own account.
  makeUsernameAccount(fay);
  const std::string address = superuserValue("select email from auth.users where id = $1", {fay.id});
  // Joins the memberships and the password hash in one string, so that a change to either shows up
  // in one comparison.
  auto hers = [&] {
    return superuserValue("select concat_ws('|', (select string_agg(org_id::text || ':' || active::text, ',' "
                          "order by org_id) from public.org_memberships where user_id = $1), "
                          "(select encrypted_password from auth.users where id = $1))",
                          {fay.id});
  };
  const std::string before = hers();
  // All the attempts are made while this array is filled, one after another, before the first
  // status is checked. The table update answers 204 although it changes nothing, so the statuses
  // alone do not settle the matter; the comparison with the earlier snapshot does.
  struct Attempt {
    const char* what;
    pobitest::HttpResponse answer;
    int status;
  } attempts[] = {
      {"a table update", eve.client().patch("org_memberships?org_id=eq." + eves.id + "&user_id=eq." + fay.id,
                                            {{"active", true}}),
       204},
      {"a table upsert",
       eve.client().post("org_memberships?on_conflict=org_id,user_id",
                         json::array({{{"org_id", eves.id}, {"user_id", fay.id}, {"role", "worker"}, {"active", true}}}),
                         {{"Prefer", "resolution=merge-duplicates"}}),
       403},
      {"the account function's reactivation",
       adminUsers(eve, {{"action", "set_active"}, {"user_id", fay.id}, {"active", true}}), 404},
      {"a new password", adminUsers(eve, {{"action", "reset_password"}, {"user_id", fay.id}, {"password", "Taken-Over-1"}}),
       404},
      {"a new username", adminUsers(eve, {{"action", "set_username"}, {"user_id", fay.id}, {"username", "taken.over"}}),
       404},
      {"a delete", adminUsers(eve, {{"action", "delete"}, {"user_id", fay.id}}), 404},
  };
  for (const Attempt& a : attempts) EXPECT_EQ(a.answer.status, a.status) << a.what << ": " << a.answer.body;
  EXPECT_EQ(hers(), before);
  EXPECT_EQ(authToken("password", {{"email", address}, {"password", fay.password}}).status, 200);
  // Her own office still brings her back.
  EXPECT_EQ(adminUsers(caras.admin(), {{"action", "set_active"}, {"user_id", fay.id}, {"active", true}}).status, 200);

  // One who worked only here and was removed keeps her login as well: it is not the office's to end.
  const auto& rose = eves.byRole("worker");
  ASSERT_EQ(eve.client().rpc("remove_member_from_org", {{"p_user", rose.id}}).status, 204);
  // After the removal the account function no longer finds this person in the organisation, so the
  // answer is 404, even though they belong to no other.
  EXPECT_EQ(adminUsers(eve, {{"action", "delete"}, {"user_id", rose.id}}).status, 404);
  EXPECT_EQ(authToken("password", {{"email", rose.email}, {"password", rose.password}}).status, 200);
}

// Sofia works where her profile sits and was added here. Paused here, by the office or by herself, she
// stays on the team list as inactive and the office brings her back; once removed from here, or gone
// with her account, she is out of the office's reach, as is one removed whose profile sat here.
TEST(MembersFromOtherOrgs, APersonPausedHereWhileSheWorksElsewhereStaysListedAndComesBack) {
  TwoOrgs orgs;
  const auto& sofia = orgs.theirs(0);
  const auto& rosa = orgs.theirs(1);
  const auto& dana = orgs.theirs(2);
  // A second setting, for people whose profile sits in the organisation that loses them; the three
  // above have theirs in the other one.
  auto local = pobitest::makeOrg({"admin", "worker", "worker"});
  for (const auto* m : {&sofia, &rosa, &dana})
    ASSERT_EQ(adminUsers(orgs.admin(), {{"action", "attach"}, {"user_id", m->id}, {"role", "worker"},
                                        {"is_housekeeper", true}, {"is_handyman", false}})
                  .status,
              200);
  auto setActive = [&](const pobitest::TestMember& by, const pobitest::TestMember& who, bool active) {
    return adminUsers(by, {{"action", "set_active"}, {"user_id", who.id}, {"active", active}}).status;
  };
  // Her row on the team list here, as the manager reads it: "active|role|housekeeper|other_orgs", or "none".
  auto listed = [&](const pobitest::TestMember& who) {
    // Read as the manager and not the superuser, so the result also depends on what the office is
    // allowed to see. The last field is the number of other organisations.
    const json rows = orgs.here.byRole("manager")
                          .client()
                          .get("org_people?select=active,role,is_housekeeper,other_orgs&id=eq." + who.id)
                          .json();
    if (rows.empty()) return std::string("none");
    const json& r = rows.at(0);
    return std::string(r["active"].get<bool>() ? "active" : "inactive") + "|" + r["role"].get<std::string>() + "|" +
           (r["is_housekeeper"].get<bool>() ? "hk" : "-") + "|" + std::to_string(r["other_orgs"].get<int>());
  };
  ASSERT_EQ(listed(sofia), "active|worker|hk|1");

  ASSERT_EQ(setActive(orgs.admin(), sofia, false), 200);
  EXPECT_EQ(listed(sofia), "inactive|worker|hk|1") << "her other organisation keeps her: removal, not deletion";
  // The pause here touched this organisation's membership. The profile still names the other
  // organisation and is still active.
  EXPECT_EQ(superuserValue("select concat_ws('|', org_id, active::text) from public.profiles where id = $1", {sofia.id}),
            orgs.elsewhere.id + "|true")
      << "still working where she works";
  EXPECT_EQ(setActive(orgs.admin(), sofia, true), 200);
  EXPECT_EQ(listed(sofia), "active|worker|hk|1");

  // Paused by herself, everywhere: the office here brings her back here.
  ASSERT_EQ(adminUsers(sofia, {{"action", "deactivate_self"}}).status, 200);
  EXPECT_EQ(listed(sofia), "inactive|worker|hk|1");
  // Pausing oneself ends the standing in every organisation, and each office can restore its own
  // part; the query below looks at the membership here alone.
  EXPECT_EQ(setActive(orgs.admin(), sofia, true), 200);
  EXPECT_EQ(superuserValue("select active::text from public.org_memberships where org_id = $1 and user_id = $2",
                           {orgs.here.id, sofia.id}),
            "true");

  // Removed from here, paused first or not, and gone with her account: out of reach and off the list.
  ASSERT_EQ(setActive(orgs.admin(), rosa, false), 200);
  // This person was paused first, so removal is shown to work from the paused state as well as
  // from the active one.
  ASSERT_EQ(orgs.admin().client().rpc("remove_member_from_org", {{"p_user", rosa.id}}).status, 204);
  ASSERT_EQ(adminUsers(dana, {{"action", "delete_self"}}).status, 200);
  const auto& leaver = local.byRole("worker");
  const auto& closed = local.byRole("worker", 1);
  ASSERT_EQ(local.admin().client().rpc("remove_member_from_org", {{"p_user", leaver.id}}).status, 204);
  ASSERT_EQ(adminUsers(closed, {{"action", "delete_self"}}).status, 200);
  struct Gone {
    const char* what;
    const pobitest::TestMember& who;
    const pobitest::TestOrg& from;
  } gone[] = {{"removed, working elsewhere", rosa, orgs.here},
              {"her account closed, working elsewhere", dana, orgs.here},
              {"removed where her profile sat", leaver, local},
              {"her account closed where her profile sat", closed, local}};
  for (const Gone& g : gone) {
    const std::string before = superuserValue(
        "select active::text from public.org_memberships where org_id = $1 and user_id = $2", {g.from.id, g.who.id});
    EXPECT_EQ(before, "false") << g.what;
    // Both directions are tried: the office can neither bring the person back nor pause them
    // again, and 404 is the answer to each. The flag is read again afterwards to show it stayed
    // false.
    for (bool active : {true, false}) EXPECT_EQ(setActive(g.from.admin(), g.who, active), 404) << g.what;
    EXPECT_EQ(superuserValue("select active::text from public.org_memberships where org_id = $1 and user_id = $2",
                             {g.from.id, g.who.id}),
              "false")
        << g.what;
    EXPECT_EQ(g.from.admin().client().get("org_people?select=id&removed_at=is.null&id=eq." + g.who.id).json(),
              json::array())
        << g.what;
  }
  // Brought back by attach, she is the office's again.
  ASSERT_EQ(adminUsers(orgs.admin(), {{"action", "attach"}, {"user_id", rosa.id}, {"role", "worker"},
                                      {"is_housekeeper", false}, {"is_handyman", false}})
                .status,
            200);
  // The same call answered 404 after the removal. The attach made it work again, and the list now
  // shows "-" in the housekeeper's place because the attach turned that flag off.
  EXPECT_EQ(setActive(orgs.admin(), rosa, false), 200);
  EXPECT_EQ(listed(rosa), "inactive|worker|-|1");
}

// Ada, an admin of Vic's organisation but none of its owners, runs one of her own and brings Vic, its
// creator, and Wyn, another of its owners, into it, and Ola, a third, takes her invite: as they may.
// From there she changes none of their logins, as she may not where they work, nor Wyn's while Vic
// has paused her there; and she ends for good the login of nobody Vic's office has only paused. An
// owner of both changes Wyn's, never Vic's.
TEST(MembersFromOtherOrgs, ALoginChangesOnlyAsEachOfHerOrganisationsAllowsTheCaller) {
  auto vics = pobitest::makeOrg({"admin", "admin", "admin", "worker", "worker"});
  const auto& vic = vics.admin();
  const auto& wyn = vics.byRole("admin", 1);
  const auto& ola = vics.byRole("admin", 2);
  const auto& mel = vics.byRole("worker");
  const auto& una = vics.byRole("worker", 1);
  pobitest::asSuperuser("update public.organizations set created_by = $2 where id = $1", {vics.id, vic.id});
  // Three owner rows, one of them the creator's. The caller gets none, being added to this
  // organisation as an admin further down.
  pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2), ($1, $3), ($1, $4)",
                        {vics.id, vic.id, wyn.id, ola.id});
  auto ada = pobitest::makeUser("Ada Admin");
  auto made = ada.client().rpc("create_organisation_v2", {{"p_name", "Ada's Flats"}});
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string adas = made.json().get<std::string>();
  pobitest::addMembership(vics.id, ada.id, "admin");
  // mel is left out, since what is tried on her is a delete and not a change of password or
  // username.
  for (const auto* m : {&vic, &wyn, &ola, &una}) makeUsernameAccount(*m);
  // People come in by three routes: the creator by a direct insert, an owner and two workers by
  // attach, another owner by invite. The rules on their logins must hold however they arrived.
  ASSERT_EQ(ada.client().post("org_memberships", {{"org_id", adas}, {"user_id", vic.id}, {"role", "worker"}}).status,
            201);
  for (const auto* m : {&wyn, &mel, &una})
    ASSERT_EQ(adminUsers(ada, {{"action", "attach"}, {"user_id", m->id}, {"role", "worker"}, {"is_housekeeper", false},
                               {"is_handyman", false}})
                  .status,
              200)
        << m->fullName;
  // Reading the code with a default means a refused invite sends an empty code and fails the
  // comparison with the answer printed, instead of reading a missing key.
  const json code = invite(ada, "worker", false);
  ASSERT_EQ(joinWith(ola, code.value("code", "")), adas) << code.dump();
  ASSERT_EQ(adminUsers(vic, {{"action", "set_active"}, {"user_id", mel.id}, {"active", false}}).status, 200);

  // One line per login with address, hash, deletion time and number of sessions. concat_ws leaves
  // out a null deletion time, so a deletion would add a field and show. una is not included,
  // because her password is changed later with good right.
  auto logins = [&] {
    return superuserValue("select string_agg(concat_ws('|', id, email, encrypted_password, deleted_at::text, "
                          "(select count(*) from auth.sessions s where s.user_id = u.id)), ',' order by id) "
                          "from auth.users u where id in ($1, $2, $3, $4)",
                          {vic.id, wyn.id, ola.id, mel.id});
  };
  // Gives the creator a live session before the snapshot, so that ending it would lower the count
  // and be noticed.
  ASSERT_EQ(authToken("password", {{"email", superuserValue("select email from auth.users where id = $1", {vic.id})},
                                   {"password", vic.password}})
                .status,
            200);
  const std::string before = logins();
  const std::string owners = "Only an owner can change an owner's access, and never the creator's.";
  // The endings added below make each attempted name different, so a refusal cannot come from two
  // attempts asking for the same one.
  const std::string taken = "taken." + pobitest::uniqueSuffix();
  struct Attempt {
    const char* what;
    pobitest::HttpResponse answer;
    int status;
    std::string error;
  } attempts[] = {
      {"the creator's password",
       adminUsers(ada, {{"action", "reset_password"}, {"user_id", vic.id}, {"password", "Taken-Over-1"}}), 403, owners},
      {"an owner's password",
       adminUsers(ada, {{"action", "reset_password"}, {"user_id", wyn.id}, {"password", "Taken-Over-1"}}), 403, owners},
      {"the creator's username",
       adminUsers(ada, {{"action", "set_username"}, {"user_id", vic.id}, {"username", taken}}), 403, owners},
      {"an owner's username",
       adminUsers(ada, {{"action", "set_username"}, {"user_id", wyn.id}, {"username", taken + "w"}}), 403, owners},
      {"the password of an owner who came by Ada's invite",
       adminUsers(ada, {{"action", "reset_password"}, {"user_id", ola.id}, {"password", "Taken-Over-1"}}), 403, owners},
      {"the delete of one paused by her other office", adminUsers(ada, {{"action", "delete"}, {"user_id", mel.id}}),
       409, "They work in other organisations too. Remove them from this one instead."},
  };
  for (const Attempt& a : attempts) {
    EXPECT_EQ(a.answer.status, a.status) << a.what << ": " << a.answer.body;
    EXPECT_EQ(a.answer.json().value("error", ""), a.error) << a.what;
  }
  // This has to come before the sign-ins that follow, because each of those opens a session and
  // changes the counts.
  EXPECT_EQ(logins(), before) << "no refused attempt wrote a login or ended a session";
  for (const auto* m : {&vic, &wyn, &ola, &mel}) {
    const std::string address = superuserValue("select email from auth.users where id = $1", {m->id});
    EXPECT_EQ(authToken("password", {{"email", address}, {"password", m->password}}).status, 200) << m->fullName;
  }
  EXPECT_EQ(adminUsers(vic, {{"action", "set_active"}, {"user_id", mel.id}, {"active", true}}).status, 200)
      << "her own office still brings her back";
  // Paused where she owns it, Wyn is still its owner once back: her login stays out of Ada's hands.
  ASSERT_EQ(adminUsers(vic, {{"action", "set_active"}, {"user_id", wyn.id}, {"active", false}}).status, 200);
  // A new snapshot is needed: the sign-ins above added sessions, so the first one no longer
  // matches.
  const std::string whilePaused = logins();
  for (const json& change : {json{{"action", "reset_password"}, {"password", "Taken-Over-1"}},
                             json{{"action", "set_username"}, {"username", taken + "p"}}}) {
    // The loop variable is const, so the person's id is added to a copy.
    json body = change;
    body["user_id"] = wyn.id;
    EXPECT_EQ(adminUsers(ada, body).status, 403) << change.dump();
  }
  EXPECT_EQ(logins(), whilePaused);
  ASSERT_EQ(adminUsers(vic, {{"action", "set_active"}, {"user_id", wyn.id}, {"active", true}}).status, 200);
  // Ola's profile came with the invite; paused where she came from, she still belongs there, so Ada's
  // office is offered her removal from its organisation, not a removal for good it would be refused.
  const std::string olasElsewhere = "select other_orgs::text from public.profiles where id = $1";
  // Her profile moved to the organisation whose invite she took, so the one other counted here is
  // the one she came from. It must still count after the pause below, which is what leads to 409
  // on the delete.
  ASSERT_EQ(superuserValue(olasElsewhere, {ola.id}), "1");
  ASSERT_EQ(adminUsers(vic, {{"action", "set_active"}, {"user_id", ola.id}, {"active", false}}).status, 200);
  EXPECT_EQ(superuserValue(olasElsewhere, {ola.id}), "1");
  EXPECT_EQ(adminUsers(ada, {{"action", "delete"}, {"user_id", ola.id}}).status, 409);
  ASSERT_EQ(adminUsers(vic, {{"action", "set_active"}, {"user_id", ola.id}, {"active", true}}).status, 200);
  // A worker of both, whom neither organisation's owners' rule holds, is Ada's to give a password.
  EXPECT_EQ(adminUsers(ada, {{"action", "reset_password"}, {"user_id", una.id}, {"password", "Fresh-Start-42"}}).status,
            200);

  // An owner of both organisations changes another owner's login from either, the creator's from neither.
  pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2)", {vics.id, ada.id});
  // The caller owns the organisation she created and, since the line above, the other one too. The
  // same request was refused before that row existed.
  EXPECT_EQ(adminUsers(ada, {{"action", "reset_password"}, {"user_id", wyn.id}, {"password", "Fresh-Start-42"}}).status,
            200);
  // Owning both changes nothing for the creator, whose earlier password still signs in on the next
  // check.
  EXPECT_EQ(adminUsers(ada, {{"action", "reset_password"}, {"user_id", vic.id}, {"password", "Fresh-Start-42"}}).status,
            403);
  EXPECT_EQ(authToken("password", {{"email", superuserValue("select email from auth.users where id = $1", {vic.id})},
                                   {"password", vic.password}})
                .status,
            200);
}

// Compares the team list with the profiles behind it: for a member added from elsewhere,
// organisation, role and flags come from the membership here, while name, timezone and title are
// the person's own. Then an edit and a title are written and read back from both sides.
TEST(MembersFromOtherOrgs, AnAttachedMemberWorkingElsewhereIsListedWithThisOrganisationsRoleAndTakesTheEditorsWrites) {
  TwoOrgs orgs;
  const auto& hanna = orgs.theirs(0);
  const auto& gone = orgs.theirs(1);
  ASSERT_EQ(adminUsers(orgs.admin(), {{"action", "attach"}, {"user_id", hanna.id}, {"role", "manager"},
                                      {"is_housekeeper", false}, {"is_handyman", true}})
                .status,
            200);
  // Someone who was a member here and whose membership has ended, with the profile in the other
  // organisation: the counterpart who must not be listed or written to.
  pobitest::addMembership(orgs.here.id, gone.id, "worker");
  pobitest::asSuperuser("update public.org_memberships set active = false, ended_at = now() "
                        "where org_id = $1 and user_id = $2",
                        {orgs.here.id, gone.id});
  const auto& manager = orgs.here.byRole("manager");
  const std::string cols = "select=id,org_id,role,is_housekeeper,is_handyman,is_owner,full_name";
  // Three are expected: the admin, the manager and the attached member. They are then indexed by
  // id, so the checks do not depend on the order.
  const json team = manager.client().get("org_people?" + cols + "&order=full_name").json();
  ASSERT_EQ(team.size(), 3u) << team.dump();
  json seen;
  for (const auto& p : team) seen[p["id"].get<std::string>()] = p;
  ASSERT_TRUE(seen.contains(hanna.id)) << team.dump();
  // The list gives this organisation's id although the profile carries the other's.
  EXPECT_EQ(seen[hanna.id]["org_id"], orgs.here.id);
  EXPECT_EQ(seen[hanna.id]["role"], "manager");
  EXPECT_EQ(seen[hanna.id]["is_handyman"], true);
  EXPECT_EQ(seen[hanna.id]["is_owner"], false);
  EXPECT_FALSE(seen.contains(gone.id)) << "a former member working elsewhere stays out";
  // Members whose profile is here read as the profile says.
  const json own = manager.client().get("profiles?" + cols + "&id=eq." + orgs.admin().id).json();
  EXPECT_EQ(seen[orgs.admin().id], own.at(0));
  EXPECT_EQ(manager.client().get("profiles?select=id&id=eq." + gone.id).json(), json::array());

  // The editor's writes reach her profile; its role stays the one of where she works.
  ASSERT_EQ(orgs.admin().client().rpc("admin_update_member", {{"p_user_id", hanna.id}, {"p_role", "worker"},
                                                              {"p_is_housekeeper", true}, {"p_is_handyman", true},
                                                              {"p_timezone", "Europe/Lisbon"}})
                .status,
            204);
  // The title and the timezone are written to the profile, which has one of each. The role and the
  // handyman flag go to the membership, so the profile still says false where the list says true.
  ASSERT_EQ(orgs.admin().client().rpc("set_member_title", {{"p_user", hanna.id}, {"p_title", "Lead"}}).status, 204);
  EXPECT_EQ(superuserValue("select concat_ws('|', timezone, title, is_handyman::text, org_id) from public.profiles "
                           "where id = $1",
                           {hanna.id}),
            "Europe/Lisbon|Lead|false|" + orgs.elsewhere.id);
  const json after = manager.client().get("org_people?select=role,is_handyman,timezone&id=eq." + hanna.id).json();
  EXPECT_EQ(after, (json::array({{{"role", "worker"}, {"is_handyman", true}, {"timezone", "Europe/Lisbon"}}})));
  // Not for a former member working elsewhere.
  EXPECT_EQ(orgs.admin().client().rpc("set_member_title", {{"p_user", gone.id}, {"p_title", "Gone"}}).status, 204);
  // The call before this answered 204, which says just that it ran; the title still reads as
  // unset, so nothing was written.
  EXPECT_EQ(superuserValue("select coalesce(title, '-') from public.profiles where id = $1", {gone.id}), "-");
}

// Pay and contact are read through the organisation the caller works in: its active admins read
// contact for each of its members, one added from another organisation as much as one whose profile
// sits here, and its managers how to reach its workers; the pay figures on a profile are the terms of
// the office that wrote them, so this one reads those of its own members and not Wendy's. An admin of her own organisation reads nothing of
// hers through one where he is no admin, nor does an admin paused where she reads; and nobody here
// the pay or contact of a member added from elsewhere and paused here, who is listed here all the same.
TEST(MembersFromOtherOrgs, PayAndContactAreReadThroughTheOrganisationTheCallerWorksIn) {
  // pat's profile sits here, but he is paused here and an active admin elsewhere; ed is the
  // reverse case of standing, an admin at home and a worker here. Between them they show that a
  // role held in one organisation gives no reading rights through another.
  auto here = pobitest::makeOrg({"admin", "manager", "worker", "admin"});
  auto elsewhere = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& hal = here.admin();
  const auto& mo = here.byRole("manager");
  const auto& will = here.byRole("worker");
  const auto& pat = here.byRole("admin", 1);
  const auto& ed = elsewhere.admin();
  const auto& wendy = elsewhere.byRole("worker");
  const auto& polly = elsewhere.byRole("worker", 1);
  pobitest::addMembership(here.id, wendy.id, "worker");  // her profile stays where she works
  pobitest::addMembership(here.id, polly.id, "worker");
  pobitest::addMembership(here.id, ed.id, "worker");
  pobitest::addMembership(elsewhere.id, pat.id, "admin");
  for (const auto* paused : {&pat, &polly})
    pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                          {here.id, paused->id});
  // Values are written for the three members looked at, so a "-" in the results means hidden, not
  // empty.
  pobitest::asSuperuser("update public.profiles set hourly_rate = 14.5, pay_basis = 'per_day', "
                        "contact_email = 'x@example.test' where id in ($1, $2, $3)",
                        {wendy.id, will.id, polly.id});
  // "RCB": rate, contact and basis seen, "-" for each hidden; "none" when the row is not read.
  auto seen = [&](const pobitest::TestMember& reader, const std::string& path, const std::string& member) {
    auto r = reader.client().get(path + "?select=hourly_rate,contact_email,pay_basis&id=eq." + member);
    EXPECT_EQ(r.status, 200) << r.body;
    const json rows = r.json();
    // "none" is kept apart from "---": in the first the row itself is not returned, in the second
    // it is, with all three columns hidden.
    if (rows.empty()) return std::string("none");
    std::string out;
    const std::vector<std::pair<const char*, char>> marks = {{"hourly_rate", 'R'}, {"contact_email", 'C'}, {"pay_basis", 'B'}};
    for (const auto& [col, mark] : marks) out += rows[0][col].is_null() ? '-' : mark;
    return out;
  };
  // The guards are asked straight as well (any member may call them), which answer for a member paused
  // here what her rows here hide.
  auto asked = [&](const pobitest::TestMember& reader, const std::string& member) {
    // Builds the same three marks from the guard functions, in the same order as the columns, so
    // both results can be read alike. A failed call counts as '-' but also records a failure of
    // its own.
    std::string out;
    for (const auto& [guard, mark] : std::vector<std::pair<const char*, char>>{
             {"can_see_pay_of", 'R'}, {"can_see_contact_of", 'C'}, {"can_see_pay_shape_of", 'B'}}) {
      auto r = reader.client().rpc(guard, {{"p_member", member}});
      EXPECT_EQ(r.status, 200) << guard << ": " << r.body;
      out += r.status == 200 && r.json() == true ? mark : '-';
    }
    return out;
  };
  // The three expected strings for the columns are followed by one for the guards on the paused
  // member. "through" is the id of the organisation the reader is made to work in.
  struct Case {
    const char* who;
    const pobitest::TestMember* reader;
    std::string through;
    std::string wendys, wills, pollys, pollysGuards;
  };
  // Traced for the manager: "-C-" for wendy, contact alone, since her terms are her own office's;
  // "-CB" for will, contact and pay basis but no rate; "---" for polly, who is paused here. ed,
  // through his own organisation, reads "RCB" for his workers and finds no row for will.
  for (const Case& c : std::vector<Case>{
           {"an admin here", &hal, here.id, "-C-", "RCB", "---", "---"},
           {"a manager here", &mo, here.id, "-C-", "-CB", "---", "---"},
           {"her own admin, through her organisation", &ed, elsewhere.id, "RCB", "none", "RCB", "RCB"},
           {"her own admin, through here where he is a worker", &ed, here.id, "---", "---", "---", "---"},
           {"an admin paused here and active where she works", &pat, here.id, "---", "---", "---", "---"},
       }) {
    // The profile's organisation decides which one the caller reads through, so switching it is
    // how one person is tested from two sides. The change stays in place after the case; each case
    // therefore sets its own before reading.
    pobitest::asSuperuser("update public.profiles set org_id = $2 where id = $1", {c.reader->id, c.through});
    for (const char* path : {"org_people", "profiles"}) {
      EXPECT_EQ(seen(*c.reader, path, wendy.id), c.wendys) << c.who << ", Wendy, through " << path;
      EXPECT_EQ(seen(*c.reader, path, will.id), c.wills) << c.who << ", Will, through " << path;
      EXPECT_EQ(seen(*c.reader, path, polly.id), c.pollys) << c.who << ", Polly, through " << path;
    }
    EXPECT_EQ(asked(*c.reader, polly.id), c.pollysGuards) << c.who << ", Polly, asked";
  }
}

}  // namespace
