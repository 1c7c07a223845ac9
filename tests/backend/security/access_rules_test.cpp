// Row access through the REST service: another organisation stays out of reach however the query is
// shaped, members can't hand themselves work or undo their removal, and a member who was
// deactivated or removed keeps only their own rows.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace {

using pobitest::asSuperuser;
using pobitest::superuserValue;

// Organisation b is filled with rows first and then queried by a's admin, so an empty answer means
// the rows are hidden, not that there were none to find.
TEST(AccessRules, AnotherOrganisationIsOutOfReachThroughFiltersEmbedsAndWrites) {
  auto a = pobitest::makeOrg({"admin", "worker"});
  auto b = pobitest::makeOrg({"admin", "worker"});
  const auto& bAdmin = b.admin();
  // These three inserts give b's admin a row in tables where the test relies on one existing;
  // without them the matching reads below would return [] even with no row rules at all.
  asSuperuser("insert into public.work_pauses (org_id, worker_id) values ($1, $2)", {b.id, bAdmin.id});
  asSuperuser("insert into public.policy_acceptances (org_id, user_id, doc, version) values ($1, $2, 'terms', '1')",
              {b.id, bAdmin.id});
  asSuperuser("insert into public.notification_prefs (user_id, push_enabled) values ($1, true)", {bAdmin.id});
  auto me = a.admin().client();

  // The shapes differ on purpose: a plain filter on org_id, an inner embed filtered from either
  // side, a lookup by owner or user id, and an embed of profiles under a table filtered by user
  // alone.
  const std::string reads[] = {
      "profiles?select=id&org_id=eq." + b.id,
      "profiles?select=id,organizations!inner(id)&organizations.id=eq." + b.id,
      "organizations?select=id,profiles!inner(id)&profiles.org_id=eq." + b.id,
      "organizations?select=id&id=eq." + b.id,
      "org_memberships?select=id&org_id=eq." + b.id,
      "support_codes?select=code&owner_id=in.(" + b.id + "," + bAdmin.id + ")",
      "work_pauses?select=id&org_id=eq." + b.id,
      "policy_acceptances?select=id&org_id=eq." + b.id,
      "notification_prefs?select=user_id,profiles(full_name)&user_id=eq." + bAdmin.id,
  };
  for (const auto& q : reads) {
    auto r = me.get(q, {{"Prefer", "count=exact"}});
    // Hidden rows are filtered, not refused: the expected answer is a 200 with an empty list, and
    // an error status fails here too.
    EXPECT_EQ(r.status, 200) << q << ": " << r.body;
    EXPECT_EQ(r.body, "[]") << q;
    EXPECT_EQ(r.header("content-range").value_or(""), "*/0") << q;
  }

  struct Write {
    const char* method;
    std::string target;
    json body;
  } writes[] = {
      {"PATCH", "org_memberships?org_id=eq." + b.id, {{"role", "worker"}, {"active", false}}},
      {"PATCH", "profiles?org_id=eq." + b.id, {{"full_name", "taken over"}}},
      {"PATCH", "organizations?id=eq." + b.id, {{"name", "taken over"}}},
      {"DELETE", "notification_prefs?user_id=eq." + bAdmin.id, nullptr},
  };
  for (const auto& w : writes) {
    // A null body is sent as an empty string, since dump() would turn it into the text "null".
    // return=representation asks for the rows that were changed, so [] means the write matched
    // none; the status is only printed on failure.
    auto r = me.send(w.method, w.target, w.body.is_null() ? "" : w.body.dump(),
                     {{"Prefer", "return=representation"}, {"Content-Type", "application/json"}});
    EXPECT_EQ(r.body, "[]") << w.method << " " << w.target << ": " << r.status;
  }
  // The tables are read back as superuser, so the result doesn't rest on what the service
  // answered. Role and flag are joined without a separator: an active admin gives "admintrue", and
  // a write that got through would show as "workerfalse".
  EXPECT_EQ(superuserValue("select string_agg(role || active::text, ',' order by role) from public.org_memberships "
                           "where org_id = $1",
                           {b.id}),
            "admintrue,workertrue");
  EXPECT_EQ(superuserValue("select count(*) from public.profiles where org_id = $1 and full_name = 'taken over'",
                           {b.id}),
            "0");
  EXPECT_EQ(superuserValue("select name from public.organizations where id = $1", {b.id}), b.name);
  EXPECT_EQ(superuserValue("select count(*) from public.notification_prefs where user_id = $1", {bAdmin.id}), "1");
}

TEST(AccessRules, WorkFlagsRemovalAndUsernamesAreNotTheMembersToSet) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& worker = org.byRole("worker");
  // Each case patches this same row; only the sender and the change differ.
  const std::string ownRow = "profiles?id=eq." + worker.id;
  struct Case {
    const char* what;
    const pobitest::TestMember* by;
    json change;
    int status;
  } cases[] = {
      {"own housekeeper flag", &worker, {{"is_housekeeper", true}}, 403},
      {"own handyman flag", &worker, {{"is_handyman", true}}, 403},
      {"own removal date", &worker, {{"removed_at", "2020-01-01T00:00:00Z"}}, 403},
      {"own username", &worker, {{"username", "ownname" + pobitest::uniqueSuffix().substr(0, 8)}}, 403},
      {"a manager's flags for them", &org.byRole("manager"), {{"is_handyman", true}}, 403},
      {"an admin's username for them", &org.admin(), {{"username", "admname" + pobitest::uniqueSuffix().substr(0, 8)}}, 403},
      {"an admin's flags for them", &org.admin(), {{"is_handyman", true}}, 204},
      {"their own status", &worker, {{"status_text", "on a job"}, {"language", "fr"}}, 204},
  };
  // The cases share one row and are not reset between runs, so what the accepted ones wrote is
  // still there for the check after the loop.
  for (const auto& c : cases) {
    auto r = c.by->client().patch(ownRow, c.change);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    if (c.status == 403) {
      // 42501 is PostgreSQL's code for insufficient privilege, which tells this refusal from a 403
      // given for another reason.
      EXPECT_EQ(r.json().value("code", ""), "42501") << c.what;
    }
  }
  // concat_ws skips nulls, so an unset removed_at and username leave no gap: f for housekeeper, t
  // for the handyman flag the admin set, then the status text. Had either refused value been
  // stored, an extra part would appear.
  EXPECT_EQ(superuserValue("select concat_ws(',', is_housekeeper, is_handyman, removed_at, username, status_text) "
                           "from public.profiles where id = $1",
                           {worker.id}),
            "f,t,on a job");

  // Whoever made the organisation stays its creator when an admin edits it.
  asSuperuser("update public.organizations set created_by = $2 where id = $1", {org.id, worker.id});
  // The creator was just set to the worker, so it differs from the admin sending this. The edit is
  // answered with 204 although it names created_by: the name changes and the creator is kept
  // without an error.
  auto edit = org.admin().client().patch("organizations?id=eq." + org.id,
                                         {{"name", "Renamed " + org.name}, {"created_by", org.admin().id}});
  EXPECT_EQ(edit.status, 204) << edit.body;
  EXPECT_EQ(superuserValue("select created_by::text || ' ' || name from public.organizations where id = $1", {org.id}),
            worker.id + " Renamed " + org.name);
}

TEST(AccessRules, DeactivatedOrRemovedMemberKeepsOnlyTheirOwnRows) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  // The pause belongs to the admin, so the two leavers' empty work_pauses answers below concern a
  // colleague's row that does exist.
  asSuperuser("insert into public.work_pauses (org_id, worker_id) values ($1, $2)", {org.id, org.admin().id});
  const auto& deactivated = org.byRole("worker", 0);
  const auto& removed = org.byRole("worker", 1);
  // The two leave in different ways, one by the active flag and one by a removal date, while both
  // memberships are switched off together; the loop then expects the same reach for both.
  asSuperuser("update public.profiles set active = false where id = $1", {deactivated.id});
  asSuperuser("update public.profiles set removed_at = now() where id = $1", {removed.id});
  asSuperuser("update public.org_memberships set active = false where user_id = any($1::uuid[])",
              {"{" + deactivated.id + "," + removed.id + "}"});

  for (const auto* m : {&deactivated, &removed}) {
    auto c = m->client();
    auto profiles = c.get("profiles?select=id");
    // Comparing the whole array checks both sides at once: their own row is still readable, and no
    // second row comes with it.
    EXPECT_EQ(profiles.json(), json::parse("[{\"id\":\"" + m->id + "\"}]")) << m->fullName;
    EXPECT_EQ(c.get("org_memberships?select=user_id").json(), json::parse("[{\"user_id\":\"" + m->id + "\"}]"))
        << m->fullName;
    EXPECT_EQ(c.get("organizations?select=id").body, "[]") << m->fullName;
    EXPECT_EQ(c.get("work_pauses?select=id").body, "[]") << m->fullName;
    // Only the code of kind "user" may come back; one belonging to the organisation would add an
    // element and fail the comparison.
    EXPECT_EQ(c.get("support_codes?select=kind").json(), json::parse(R"([{"kind":"user"}])")) << m->fullName;
  }
  // The admin still sees everyone, the two who left included.
  EXPECT_EQ(org.admin().client().get("profiles?select=id").json().size(), 3u);
}

TEST(AccessRules, AdminsAddOnlyPeopleFromTheirOtherOrganisations) {
  auto mine = pobitest::makeOrg({"admin"});
  auto other = pobitest::makeOrg({"admin", "worker"});
  auto strangers = pobitest::makeOrg({"admin"});
  const auto& me = mine.admin();
  // This second membership is what separates the two attempts: the caller now shares an
  // organisation with the worker of other, but none with the admin of strangers.
  pobitest::addMembership(other.id, me.id, "admin");
  auto add = [&](const std::string& userId) {
    return me.client().post("org_memberships", {{"org_id", mine.id}, {"user_id", userId}, {"role", "worker"}});
  };
  auto stranger = add(strangers.admin().id);
  EXPECT_EQ(stranger.status, 403) << stranger.body;
  EXPECT_EQ(stranger.json().value("code", ""), "42501");
  auto colleague = add(other.byRole("worker").id);
  EXPECT_EQ(colleague.status, 201) << colleague.body;
  // The caller's own membership is left out, so the list must be exactly the colleague's id. A row
  // left behind by the refused attempt would add a second id after a comma.
  EXPECT_EQ(superuserValue("select string_agg(user_id::text, ',') from public.org_memberships "
                           "where org_id = $1 and user_id <> $2",
                           {mine.id, me.id}),
            other.byRole("worker").id);
}

}  // namespace
