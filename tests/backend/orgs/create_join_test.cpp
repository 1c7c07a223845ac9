// Creating an organisation and joining one by invite code, through the REST service.
#include <chrono>
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace {

using pobitest::superuserValue;

// A fresh code of eight capitals and digits.
std::string freshCode() {
  // Only the first eight characters of the suffix are used, so codes are as distinct as those are.
  // A shorter suffix is filled up with Z: "3fa9" would become "3FA9ZZZZ".
  std::string hex = pobitest::uniqueSuffix();
  std::string code;
  for (char ch : hex)
    if (code.size() < 8) code += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  while (code.size() < 8) code += 'Z';
  return code;
}

// An invite of the organisation; `extra` is SQL for the remaining columns, e.g. "uses = 1".
std::string makeInvite(const std::string& orgId, const std::string& role, bool housekeeper,
                       const std::string& extra = {}) {
  const std::string code = freshCode();
  auto db = pobitest::superuser();
  // The insert and the optional update share one transaction, so other connections first see the
  // invite in its final state, for example already expired. If either statement throws, the invite
  // is not kept.
  pqxx::work tx(*db);
  // `exec_params1` throws unless exactly one row comes back. The id is copied into a string within
  // this statement, before the temporary row that `c_str()` points into is gone.
  const std::string id = tx.exec_params1("insert into public.org_invites (org_id, code, role, is_housekeeper) "
                                         "values ($1, $2, $3, $4) returning id::text",
                                         orgId, code, role, housekeeper)[0]
                             .c_str();
  // `extra` is joined into the SQL text because it holds column assignments and expressions such
  // as `now()`, which cannot be passed as parameters.
  if (!extra.empty()) tx.exec_params("update public.org_invites set " + extra + " where id = $1", id);
  tx.commit();
  return code;
}

// Joins the profile's fields with "|" for a single comparison. `concat_ws` skips nulls, so a
// missing field shortens the string instead of leaving an empty place in it.
std::string profileOf(const std::string& userId) {
  return superuserValue("select concat_ws('|', org_id, role, is_housekeeper::text, is_owner::text, full_name) "
                        "from public.profiles where id = $1",
                        {userId});
}

TEST(CreateOrganisation, TheCallerBecomesOwnerAdminOfAnOrganisationTheServerMakes) {
  auto me = pobitest::makeUser("Nina New");
  const auto c = me.client();
  auto made = c.rpc("create_organisation_v2",
                    {{"p_name", "  Sunny Flats  "}, {"p_full_name", "  Nina New  "}, {"p_request_id", "req-1"}});
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string org = made.json().get<std::string>();
  EXPECT_EQ(superuserValue("select name || '|' || created_by from public.organizations where id = $1", {org}),
            "Sunny Flats|" + me.id);
  EXPECT_EQ(profileOf(me.id), org + "|admin|false|true|Nina New");
  // Role and flag are joined without a separator, so an active admin reads "admintrue".
  EXPECT_EQ(superuserValue("select role || active::text from public.org_memberships where org_id = $1 and user_id = $2",
                           {org, me.id}),
            "admintrue");
  EXPECT_EQ(superuserValue("select count(*) from public.org_owners where org_id = $1 and user_id = $2", {org, me.id}),
            "1");
  EXPECT_EQ(superuserValue("select count(*) from public.org_settings where org_id = $1", {org}), "1");
  // The new admin reads their organisation and its owners straight away.
  EXPECT_EQ(c.get("org_owners?select=user_id").json(), json::parse("[{\"user_id\":\"" + me.id + "\"}]"));

  // A retry of a create whose answer was lost gets the same organisation.
  auto again = c.rpc("create_organisation_v2", {{"p_name", "Sunny Flats"}, {"p_request_id", "req-1"}});
  ASSERT_EQ(again.status, 200) << again.body;
  // The retry sends the name without blanks and no full name. It is the repeated request id that
  // leads back to the first organisation.
  EXPECT_EQ(again.json().get<std::string>(), org);
  // Must run before the second organisation is created below, which would raise the count to two.
  EXPECT_EQ(superuserValue("select count(*) from public.organizations where created_by = $1", {me.id}), "1");

  // As the owner of the current organisation they may start another, by the older call too.
  auto second = c.rpc("create_organisation", {{"p_name", "Second Co"}});
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_NE(second.json().get<std::string>(), org);
  // Creating the second organisation also makes it the current one in the profile. The full name
  // stays although this call did not send it.
  EXPECT_EQ(profileOf(me.id), second.json().get<std::string>() + "|admin|false|true|Nina New");
}

TEST(CreateOrganisation, RefusesBadNamesStrangersAndMembersWhoDoNotOwnTheirOrganisation) {
  auto team = pobitest::makeOrg({"admin", "worker"});
  auto fresh = pobitest::makeUser();
  struct Case {
    const char* what;
    pobitest::RestClient client;
    json args;
    int status;
    const char* code;
    const char* hint;
  } cases[] = {
      {"one letter between blanks", fresh.client(), {{"p_name", "  A  "}}, 400, "22023", ""},
      {"81 characters", fresh.client(), {{"p_name", std::string(81, 'x')}}, 400, "22023", ""},
      {"signed out", pobitest::anonClient(), {{"p_name", "Anon Co"}}, 401, "", ""},
      {"an admin who is no owner", team.admin().client(), {{"p_name", "Side Co"}}, 400, "P0001", "pobi_not_owner"},
      {"a worker", team.byRole("worker").client(), {{"p_name", "Side Co"}}, 400, "P0001", "pobi_not_owner"},
  };
  for (const auto& k : cases) {
    auto r = k.client.rpc("create_organisation_v2", k.args);
    EXPECT_EQ(r.status, k.status) << k.what << ": " << r.body;
    // `*k.code` looks at the first character, so a case that expects no particular code or hint
    // skips that check and is judged by its status.
    if (*k.code) { EXPECT_EQ(r.json().value("code", ""), k.code) << k.what; }
    if (*k.hint) { EXPECT_EQ(r.json().value("hint", ""), k.hint) << k.what; }
  }
  // The refused creates must leave nothing half made: the new user still has no profile, and the
  // admin's profile still points to their own team.
  EXPECT_EQ(superuserValue("select count(*) from public.profiles where id = $1", {fresh.id}), "0");
  EXPECT_EQ(superuserValue("select org_id::text from public.profiles where id = $1", {team.admin().id}), team.id);
}

TEST(JoinByCode, OnlyAValidUnexpiredCodeOffersAndJoins) {
  auto team = pobitest::makeOrg({"admin"});
  const std::string name = superuserValue("select name from public.organizations where id = $1", {team.id});
  struct Case {
    const char* what;
    std::string code;  // as typed
    bool valid;
  } cases[] = {
      {"valid, typed in lower case with blanks", "", true},
      {"expired", makeInvite(team.id, "worker", false, "expires_at = now() - interval '1 minute'"), false},
      {"cancelled", makeInvite(team.id, "worker", false, "revoked_at = now()"), false},
      {"used up", makeInvite(team.id, "worker", false, "uses = 1"), false},
      {"unknown", freshCode(), false},
  };
  // This invite differs from the others in role and housekeeper flag, so the joined profile
  // checked below shows that both values come from the invite.
  std::string valid = makeInvite(team.id, "manager", true);
  // The cast to `unsigned char` is needed because `tolower` is undefined for negative values. The
  // lowered code is kept in `valid`, which is why the later lookup compares it with `lower(code)`.
  for (char& ch : valid) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Fills in the first case, which was left open because its code had to be made and lowered
  // first. The valid case must therefore stay at index 0.
  cases[0].code = "  " + valid + " ";

  for (const auto& k : cases) {
    // Every case has its own joiner, so no membership carries over and the count of zero for a
    // refused code is that person's own.
    auto joiner = pobitest::makeUser("Jo Joiner");
    const auto c = joiner.client();
    // The peek has to come before the accept, since accepting uses up the code's single use and a
    // later peek would find nothing to offer.
    auto peek = c.rpc("peek_invite", {{"p_code", k.code}});
    ASSERT_EQ(peek.status, 200) << k.what << ": " << peek.body;
    auto accept = c.rpc("accept_invite", {{"p_code", k.code}, {"p_full_name", " Jo Joiner "}});
    ASSERT_EQ(accept.status, 200) << k.what << ": " << accept.body;
    // Expired, cancelled, used up and unknown codes get the same answer: status 200 with an empty
    // list from the peek and null from the accept.
    if (!k.valid) {
      EXPECT_EQ(peek.body, "[]") << k.what;
      EXPECT_TRUE(accept.json().is_null()) << k.what;
      EXPECT_EQ(superuserValue("select count(*) from public.org_memberships where user_id = $1", {joiner.id}), "0")
          << k.what;
      continue;
    }
    // Comparing parsed JSON ignores spacing and key order. The organisation's name is pasted in
    // unescaped, so it must hold no quote or backslash.
    EXPECT_EQ(peek.json(), json::parse(R"([{"org_name":")" + name +
                                       R"(","role":"manager","is_housekeeper":true,"is_handyman":false}])"));
    EXPECT_EQ(accept.json().get<std::string>(), team.id);
    EXPECT_EQ(profileOf(joiner.id), team.id + "|manager|true|false|Jo Joiner");
    EXPECT_EQ(superuserValue("select uses::text from public.org_invites where lower(code) = $1", {valid}), "1");
    // The code was for one person.
    auto late = pobitest::makeUser();
    EXPECT_TRUE(late.client().rpc("accept_invite", {{"p_code", valid}}).json().is_null());
    EXPECT_EQ(superuserValue("select count(*) from public.profiles where id = $1", {late.id}), "0");
  }
}

TEST(JoinByCode, AMemberWhoIsInAlreadyKeepsTheirRoleAndTheCodeItsUses) {
  auto team = pobitest::makeOrg({"admin", "manager"});
  // Five uses leave the code open, so the unchanged count at the end shows that a member's accept
  // takes no use, not that none were left. The invite's worker role must not replace the
  // manager's.
  const std::string code = makeInvite(team.id, "worker", false, "max_uses = 5");
  const auto& manager = team.byRole("manager");
  auto r = manager.client().rpc("accept_invite", {{"p_code", code}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json().get<std::string>(), team.id);
  EXPECT_EQ(superuserValue("select role from public.org_memberships where org_id = $1 and user_id = $2",
                           {team.id, manager.id}),
            "manager");
  EXPECT_EQ(superuserValue("select uses::text from public.org_invites where code = $1", {code}), "0");
}

// Whole division numbers the ten-minute slots: seconds 600 to 1199 are slot 1, and second 1200
// begins slot 2. It has to match the windows of the limit, so this clock and the service's must
// agree.
long long lookupSlot() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
             .count() /
         600;
}

TEST(JoinByCode, GuessingCodesMeetsTheLimit) {
  // The windows are fixed ten-minute slots: a run that crosses a slot's end starts again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const long long slot = lookupSlot();
    auto guesser = pobitest::makeUser();
    const auto c = guesser.client();
    // Zero means no refusal so far, and it also keeps the loop going. The first 429 stores its
    // call number and ends the loop.
    int refusedAt = 0;
    for (int i = 1; i <= 31 && !refusedAt; ++i) {
      // Odd calls peek and even ones accept, so 30 calls are 15 of each. A refusal at the 31st
      // shows that both count towards one limit. A new code each time keeps the limit on repeated
      // codes out of this part.
      auto r = c.rpc(i % 2 ? "peek_invite" : "accept_invite", {{"p_code", freshCode()}});
      if (r.status == 429) {
        refusedAt = i;
      } else {
        ASSERT_EQ(r.status, 200) << r.body;
      }
    }
    // One code asked about again and again is held back sooner.
    auto other = pobitest::makeUser();
    // A second user asks, so the calls counted against the guesser play no part. Ten peeks at one
    // code pass and the eleventh is refused.
    const std::string code = freshCode();
    for (int i = 1; i <= 10; ++i) ASSERT_EQ(other.client().rpc("peek_invite", {{"p_code", code}}).status, 200);
    const int eleventh = other.client().rpc("peek_invite", {{"p_code", code}}).status;
    // Both limits are judged only if all calls fell into one slot. Otherwise the counts may have
    // started again midway, so the results are dropped and a new round begins with new users.
    if (lookupSlot() != slot) continue;
    EXPECT_EQ(refusedAt, 31);
    EXPECT_EQ(eleventh, 429);
    return;
  }
  FAIL() << "two slot ends in a row";
}

TEST(OrgTables, InvitesAreReadByTheOfficeOfTheirOwnOrganisationOnly) {
  auto team = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  makeInvite(team.id, "worker", false);
  EXPECT_EQ(team.admin().client().get("org_invites?select=role").json().size(), 1u);
  // A worker, like an admin of another organisation, gets an empty list and no error, because the
  // rows are filtered out.
  EXPECT_EQ(team.byRole("worker").client().get("org_invites?select=role").body, "[]");
  EXPECT_EQ(other.admin().client().get("org_invites?select=role").body, "[]");
  // Nobody writes invites or owners through the tables.
  auto write = team.admin().client().post("org_invites", {{"code", freshCode()}, {"org_id", team.id}});
  EXPECT_EQ(write.status, 403) << write.body;
  auto own = team.admin().client().post("org_owners", {{"org_id", team.id}, {"user_id", team.admin().id}});
  // The admin tries to add themselves as owner of their own team, so the refusal holds even for
  // their own id and organisation.
  EXPECT_EQ(own.status, 403) << own.body;
}

}  // namespace
