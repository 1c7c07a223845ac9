// Switching organisation, writing the settings row, owners and deleting an organisation, through the
// REST service.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "backend/gateway/storage/removed_objects.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/in_process_gateway.h"

using nlohmann::json;

namespace {

using pobitest::asSuperuser;
using pobitest::superuserValue;

// Gives the error code from a reply's JSON body. A reply without a code gives an empty string, and
// so does a body that is not a JSON object or a code that is not a string, because the exception
// is caught. A test comparing it with an expected code then fails on that line instead of ending
// in an exception.
std::string codeOf(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", std::string());
  } catch (...) {
    return {};
  }
}

// Read as superuser, so the answer is what the profile row holds and does not depend on what the
// member may see.
std::string currentOrgOf(const std::string& userId) {
  return superuserValue("select org_id::text from public.profiles where id = $1", {userId});
}

// The org's first admin as its creator and owner.
void makeCreatorOwner(const pobitest::TestOrg& org, const pobitest::TestMember& m) {
  // Two separate facts are set here: the creator is a column on the organisation, an owner is a
  // row in org_owners. The tests below undo or vary them one at a time.
  asSuperuser("update public.organizations set created_by = $2 where id = $1", {org.id, m.id});
  // The conflict clause lets this run when the owner row is already there.
  asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2) on conflict do nothing", {org.id, m.id});
}

TEST(SwitchOrg, MovesAMemberOnlyIntoAnOrganisationTheyBelongTo) {
  auto home = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& worker = home.byRole("worker");
  // The role differs from the one held at home, worker there and manager here, so the check after
  // the move can tell whose role the profile took.
  pobitest::addMembership(other.id, worker.id, "manager");

  // A stranger's organisation, and one the member was removed from, are refused.
  auto refused = worker.client().rpc("switch_org", {{"target", pobitest::makeOrg({"admin"}).id}});
  EXPECT_EQ(refused.status, 403) << refused.body;
  // 42501 is PostgreSQL's insufficient_privilege. Checking it besides the 403 pins the refusal to
  // a rights check rather than to another failure.
  EXPECT_EQ(codeOf(refused), "42501");
  // A refused switch must leave the profile where it was, not half moved.
  EXPECT_EQ(currentOrgOf(worker.id), home.id);

  auto moved = worker.client().rpc("switch_org", {{"target", other.id}});
  ASSERT_EQ(moved.status, 200) << moved.body;
  // Organisation and role are read in one string, because a move that changed org_id but kept the
  // home role would leave the member with the wrong rights: the expected value ends in manager,
  // not worker.
  EXPECT_EQ(superuserValue("select org_id || '|' || role from public.profiles where id = $1", {worker.id}),
            other.id + "|manager");
  // The new organisation's settings are the ones the member now reads.
  EXPECT_EQ(worker.client().get("org_settings?select=org_id").json(), json::parse("[{\"org_id\":\"" + other.id + "\"}]"));

  // The membership row stays and is merely inactive, so this shows that the switch looks at the
  // active flag and not just at whether a row exists. The member stands in the other organisation
  // by now, which makes going home a real move.
  asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2", {home.id, worker.id});
  auto gone = worker.client().rpc("switch_org", {{"target", home.id}});
  EXPECT_EQ(codeOf(gone), "42501") << gone.body;
  EXPECT_EQ(currentOrgOf(worker.id), other.id);
}

TEST(OrgSettingsWrite, AdminsOnlyOwnersForMapVisibilityAndEachSaveKeepsOthersChanges) {
  auto org = pobitest::makeOrg({"admin", "admin", "manager", "worker"});
  const auto& owner = org.members[0];
  const auto& admin = org.members[1];
  makeCreatorOwner(org, owner);
  const std::string path = "org_settings?org_id=eq." + org.id;

  // The cases run in order against the same settings row, so an accepted one would show in the
  // values read after the loop. The one case that changes the row stands last.
  struct Case {
    const char* what;
    const pobitest::TestMember* who;
    json body;
    std::string code;  // empty: accepted
  } cases[] = {
      {"manager, owners-only column", &org.members[2], {{"managers_see_managers_on_map", true}}, "OW010"},
      {"admin who is no owner, owners-only column", &admin, {{"managers_see_managers_on_map", true}}, "OW010"},
      {"manager, plain column", &org.members[2], {{"week_start", 3}}, "42501"},
      {"worker", &org.members[3], {{"week_start", 3}}, ""},  // sees no row to change
      {"hours out of range", &admin, {{"long_shift_warn_hours", 25}}, "22023"},
      {"minutes out of range", &admin, {{"clock_in_early_minutes", 181}}, "22023"},
      {"unknown zone", &admin, {{"timezone", "Mars/Olympus"}}, "22023"},
      {"owner, owners-only column", &owner, {{"managers_see_managers_on_map", true}}, ""},
  };
  // An accepted case is judged by its status, because codeOf also gives an empty string for a
  // failure whose body it cannot read. A refused case is judged by its code, which tells a rights
  // refusal from an out-of-range value.
  for (const Case& c : cases) {
    auto r = c.who->client().patch(path, c.body);
    if (c.code.empty())
      EXPECT_LT(r.status, 300) << c.what << ": " << r.body;
    else
      EXPECT_EQ(codeOf(r), c.code) << c.what << ": " << r.body;
  }
  // The 1 and the 16 are what the row held before the loop: no refused write got through, and the
  // worker's accepted patch of week_start to 3 matched no row. The true comes from the owner's
  // case, the last one.
  EXPECT_EQ(superuserValue("select week_start || '|' || managers_see_managers_on_map || '|' || long_shift_warn_hours "
                           "from public.org_settings where org_id = $1",
                           {org.id}),
            "1|true|16");

  // Two admins editing different settings: each save carries only its own column, both stay.
  ASSERT_LT(owner.client().patch(path, {{"timezone", "Europe/Paris"}}).status, 300);
  // The admin's body says nothing of the time zone, so this save must not put back an older value
  // over the one the owner has just written.
  ASSERT_LT(admin.client().patch(path, {{"long_shift_warn_hours", 10}}).status, 300);
  EXPECT_EQ(superuserValue("select timezone || '|' || long_shift_warn_hours from public.org_settings where org_id = $1",
                           {org.id}),
            "Europe/Paris|10");
}

// The creator holds one of the three places from the start, so two further admins fill them.
// Member 3 stays a plain admin and member 4 is the manager, which leaves a different reason for
// refusing each of them.
TEST(OrgOwners, OwnersAddAdminsUpToThreeAndNeverRemoveTheCreator) {
  auto org = pobitest::makeOrg({"admin", "admin", "admin", "admin", "manager"});
  const auto& creator = org.members[0];
  makeCreatorOwner(org, creator);
  const auto c = creator.client();
  // Posts as the creator whoever is being added, so a refusal from it is about the person added or
  // the number of owners, not about the right to add.
  auto add = [&](const pobitest::TestMember& m) {
    return c.post("org_owners", {{"org_id", org.id}, {"user_id", m.id}});
  };

  EXPECT_GE(add(org.members[4]).status, 400) << "a manager cannot be an owner";
  // Sent with the admin's own client instead of add, since here the one asking is what is under
  // test. The same admin is accepted two lines further on when the creator asks.
  EXPECT_GE(org.members[1].client().post("org_owners", {{"org_id", org.id}, {"user_id", org.members[1].id}}).status, 400)
      << "an admin cannot make themself an owner";
  ASSERT_LT(add(org.members[1]).status, 300);
  ASSERT_LT(add(org.members[2]).status, 300);
  // The insert went to org_owners, yet the profile's is_owner must follow it.
  EXPECT_EQ(superuserValue("select is_owner::text from public.profiles where id = $1", {org.members[1].id}), "true");
  // Member 3 is an admin like the two just accepted, so the count is what stands in the way:
  // creator, member 1 and member 2 make three.
  EXPECT_GE(add(org.members[3]).status, 400) << "three owners already";

  // The creator's row stays whoever asks; another owner goes.
  org.members[1].client().del("org_owners?user_id=eq." + creator.id);
  // Neither delete has its status checked, because the rows left afterwards decide. Both are asked
  // by member 1, an owner, so the different outcomes come from whose row it is.
  org.members[1].client().del("org_owners?user_id=eq." + org.members[2].id);
  // Ordered by created_at, the list has the creator first, as that row was inserted during set-up,
  // and then member 1. A missing creator or a surviving member 2 would each change the string.
  EXPECT_EQ(superuserValue("select string_agg(user_id::text, ',' order by created_at) from public.org_owners "
                           "where org_id = $1",
                           {org.id}),
            creator.id + "," + org.members[1].id);

  // The creator owns an organisation, while member 3 is an admin whose request to become an owner
  // was refused above.
  EXPECT_EQ(c.rpc("can_create_organisation", json::object()).json(), true);
  EXPECT_EQ(org.members[3].client().rpc("can_create_organisation", json::object()).json(), false);
}

// Two functions share the work: delete_my_org_chunk is called until it returns 0, and
// delete_my_org then finishes. The test checks the refusals first, then stops after one chunk, and
// then resumes from there.
TEST(DeleteOrg, OnlyTheCreatorWithTheNameAndAnInterruptedDeletionCanBeFinished) {
  auto org = pobitest::makeOrg({"admin", "admin", "worker"});
  const auto& creator = org.members[0];
  const auto& owner = org.members[1];
  const auto& worker = org.members[2];
  makeCreatorOwner(org, creator);
  // A second owner who is not the creator shows that ownership alone is not enough while the
  // organisation still has its creator.
  asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2)", {org.id, owner.id});
  auto elsewhere = pobitest::makeOrg({"admin"});
  // Gives the worker somewhere to go, so the end of the test can tell a member who is moved from
  // the creator, whose profile disappears.
  pobitest::addMembership(elsewhere.id, worker.id, "worker");
  // Enough rows that the deletion takes several chunks.
  asSuperuser("insert into public.work_pauses (org_id, paused_at) "
              "select $1, now() - make_interval(mins => g) from generate_series(1, 2600) g",
              {org.id});
  // The name is padded with spaces on both sides, and the successful calls below use it as it is,
  // so surrounding spaces must not count when the name is compared.
  const json name = {{"p_confirm_name", "  " + org.name + " "}};

  EXPECT_EQ(owner.client().rpc("can_delete_org", json::object()).json(), false);
  EXPECT_EQ(creator.client().rpc("can_delete_org", json::object()).json(), true);
  // Both functions can be called directly, so each has to make the rights and name checks itself.
  // The loop makes six calls, three for each function, and expects a refusal from all of them.
  for (const char* fn : {"delete_my_org_chunk", "delete_my_org"}) {
    auto byOwner = owner.client().rpc(fn, name);
    EXPECT_EQ(codeOf(byOwner), "42501") << fn << byOwner.body;
    auto byWorker = worker.client().rpc(fn, name);
    EXPECT_EQ(codeOf(byWorker), "42501") << fn << byWorker.body;
    auto wrongName = creator.client().rpc(fn, {{"p_confirm_name", org.name + "x"}});
    // P0001 is the code PL/pgSQL gives a plain raise exception. The creator has the right to
    // delete, so this refusal is about the name, and the message is checked as well because the
    // code alone is generic.
    EXPECT_EQ(codeOf(wrongName), "P0001") << fn;
    EXPECT_NE(wrongName.body.find("name does not match"), std::string::npos) << wrongName.body;
  }
  // None of the refused calls may have removed a row before refusing.
  EXPECT_EQ(superuserValue("select count(*) from public.work_pauses where org_id = $1", {org.id}), "2600");

  // One chunk, then the member walks away: the organisation and its people are still whole.
  auto first = creator.client().rpc("delete_my_org_chunk", name);
  ASSERT_EQ(first.status, 200) << first.body;
  // A result above zero means the chunk did some work, so the caller has to call again; zero is
  // the signal to stop.
  EXPECT_GT(first.json().get<int>(), 0);
  EXPECT_EQ(superuserValue("select count(*) from public.organizations where id = $1", {org.id}), "1");
  // The check must still say yes between chunks, or a member coming back could not go on with the
  // deletion.
  EXPECT_EQ(creator.client().rpc("can_delete_org", json::object()).json(), true);

  // Coming back finishes it.
  int calls = 0;
  // Here calls counts the chunks that still did work, because the loop breaks on zero before the
  // increment. The limit of 20 turns a deletion that never reaches zero into a failure instead of
  // an endless loop.
  for (;; ++calls) {
    auto r = creator.client().rpc("delete_my_org_chunk", name);
    ASSERT_EQ(r.status, 200) << r.body;
    if (r.json().get<int>() == 0) break;
    ASSERT_LT(calls, 20);
  }
  // At least one more working chunk after the first proves that the rows did not fit into one, so
  // the pause above really fell in the middle of a deletion.
  EXPECT_GE(calls, 1);
  auto done = creator.client().rpc("delete_my_org", name);
  ASSERT_LT(done.status, 300) << done.body;
  EXPECT_EQ(superuserValue("select count(*) from public.organizations where id = $1", {org.id}), "0");
  EXPECT_EQ(superuserValue("select count(*) from public.work_pauses where org_id = $1", {org.id}), "0");
  // A member of another organisation now stands in it; the others have no profile left.
  EXPECT_EQ(currentOrgOf(worker.id), elsewhere.id);
  // The creator belongs to no other organisation in this test, so there is nowhere to move the
  // profile to.
  EXPECT_EQ(superuserValue("select count(*) from public.profiles where id = $1", {creator.id}), "0");
}

TEST(DeleteOrg, WithoutItsCreatorAnOwnerMayAndAPlainAdminMayNotAndTheCheckSaysTheSame) {
  auto org = pobitest::makeOrg({"admin", "admin", "admin"});
  const auto& owner = org.members[1];
  const auto& plainAdmin = org.members[2];
  makeCreatorOwner(org, org.members[0]);
  asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2)", {org.id, owner.id});
  // What the creator's account going leaves behind: no creator, one owner fewer.
  asSuperuser("update public.organizations set created_by = null where id = $1", {org.id});
  // The creator's owner row goes too, which leaves member 1 as the sole owner and created_by
  // empty. The first member is not used after this.
  asSuperuser("delete from public.org_owners where org_id = $1 and user_id = $2", {org.id, org.members[0].id});
  const json name = {{"p_confirm_name", org.name}};

  // The check and the two deleting functions must agree: a yes here followed by a refusal, or the
  // reverse, would mislead whoever relies on the check. The same pairing is tested for the owner
  // below.
  EXPECT_EQ(plainAdmin.client().rpc("can_delete_org", json::object()).json(), false);
  for (const char* fn : {"delete_my_org_chunk", "delete_my_org"}) {
    auto r = plainAdmin.client().rpc(fn, name);
    EXPECT_EQ(codeOf(r), "42501") << fn << r.body;
  }
  EXPECT_EQ(superuserValue("select count(*) from public.organizations where id = $1", {org.id}), "1");

  EXPECT_EQ(owner.client().rpc("can_delete_org", json::object()).json(), true);
  // No extra rows were added to this organisation, so how many working chunks come before the zero
  // does not matter and is not checked.
  for (int calls = 0;; ++calls) {
    auto r = owner.client().rpc("delete_my_org_chunk", name);
    ASSERT_EQ(r.status, 200) << r.body;
    if (r.json().get<int>() == 0) break;
    ASSERT_LT(calls, 20);
  }
  auto done = owner.client().rpc("delete_my_org", name);
  ASSERT_LT(done.status, 300) << done.body;
  EXPECT_EQ(superuserValue("select count(*) from public.organizations where id = $1", {org.id}), "0");
}

// A member standing in the deleted organisation moves to her oldest other organisation where she is
// active, never to one where she is paused; with none, her profile goes with the organisation.
TEST(DeleteOrg, AMemberMovesOnlyToAnOrganisationWhereSheIsActive) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker", "worker"});
  const auto& creator = org.members[0];
  makeCreatorOwner(org, creator);
  auto active = pobitest::makeOrg({"admin"});
  auto paused = pobitest::makeOrg({"admin"});
  // Adds the membership and then sets its state and its age. The age is an interval taken off now,
  // so "2 days" makes an older membership than "1 day". The flag goes as text because the
  // parameters are strings.
  auto member = [&](const pobitest::TestMember& m, const pobitest::TestOrg& other, bool isActive, const char* since) {
    pobitest::addMembership(other.id, m.id, "worker");
    asSuperuser("update public.org_memberships set active = $3, created_at = now() - $4::interval "
                "where org_id = $1 and user_id = $2",
                {other.id, m.id, isActive ? "true" : "false", since});
  };
  struct Case {
    const char* what;
    const pobitest::TestMember& m;
    // Either an organisation id or the word none, which the query at the end gives when the
    // profile is gone.
    std::string standsIn;
  };
  const std::vector<Case> cases = {{"active elsewhere", org.members[1], active.id},
                                   {"paused elsewhere", org.members[2], "none"},
                                   {"paused in an older one, active in a newer", org.members[3], active.id}};
  member(cases[0].m, active, true, "1 day");
  member(cases[1].m, paused, false, "1 day");
  // The third member's paused membership is made the older one on purpose. A choice by age alone
  // would pick it; the expected answer is the active one, a day newer.
  member(cases[2].m, paused, false, "2 days");
  member(cases[2].m, active, true, "1 day");

  const json name = {{"p_confirm_name", org.name}};
  for (int calls = 0;; ++calls) {
    auto r = creator.client().rpc("delete_my_org_chunk", name);
    ASSERT_EQ(r.status, 200) << r.body;
    if (r.json().get<int>() == 0) break;
    ASSERT_LT(calls, 20);
  }
  auto done = creator.client().rpc("delete_my_org", name);
  ASSERT_LT(done.status, 300) << done.body;
  // The inner select finds no row once the profile has gone, and coalesce turns that into none, so
  // a deleted profile can be compared like the other answers.
  for (const Case& c : cases)
    EXPECT_EQ(superuserValue("select coalesce((select org_id::text from public.profiles where id = $1), 'none')",
                             {c.m.id}),
              c.standsIn)
        << c.what;
}

// A login made by username goes with the organisation only when no other one holds her: one whose
// profile sits in another organisation that has paused her stays, that office's to bring back.
TEST(DeleteOrg, AUsernameLoginGoesOnlyWhenNoOtherOrganisationHoldsHerPausedOrWorking) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker", "worker"});
  makeCreatorOwner(org, org.admin());
  auto other = pobitest::makeOrg({"admin", "worker", "worker"});
  // The first two members are made in the organisation to be deleted and the last two in the other
  // one, so the pairs start with their profiles in different places. The memberships added next
  // make three of the four belong to both.
  const auto& onlyHere = org.byRole("worker");
  const auto& leftThere = org.byRole("worker", 1);
  const auto& working = other.byRole("worker");
  const auto& paused = other.byRole("worker", 1);
  pobitest::addMembership(other.id, leftThere.id, "worker");
  for (const auto* m : {&working, &paused}) pobitest::addMembership(org.id, m->id, "worker");
  // Two members become inactive in the other organisation. What sets them apart is ended_at,
  // written next for leftThere alone: she has left, while the other is paused and still held.
  asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id in ($2, $3)",
              {other.id, paused.id, leftThere.id});
  asSuperuser("update public.org_memberships set ended_at = now() where org_id = $1 and user_id = $2",
              {other.id, leftThere.id});
  // The paused member's profile sits in the other organisation, so it is switched off along with
  // her membership there.
  asSuperuser("update public.profiles set active = false where id = $1", {paused.id});
  // Rewrites each address to u, the id without its dashes, and the username domain, which is what
  // makes these four logins count as made by username. The id keeps the addresses distinct.
  for (const auto* m : {&onlyHere, &leftThere, &working, &paused})
    asSuperuser("update auth.users set email = 'u' || replace(id::text, '-', '') || '@' || public.username_domain() "
                "where id = $1",
                {m->id});

  const json name = {{"p_confirm_name", org.name}};
  for (int calls = 0;; ++calls) {
    auto r = org.admin().client().rpc("delete_my_org_chunk", name);
    ASSERT_EQ(r.status, 200) << r.body;
    if (r.json().get<int>() == 0) break;
    ASSERT_LT(calls, 20);
  }
  auto done = org.admin().client().rpc("delete_my_org", name);
  ASSERT_LT(done.status, 300) << done.body;
  // The expected value is the number of logins left, as text. The query skips rows with deleted_at
  // set, so a login merely marked as deleted counts as gone.
  struct Case {
    const char* what;
    const pobitest::TestMember& m;
    const char* kept;
  } cases[] = {{"only here", onlyHere, "0"},
               {"left the other, standing here", leftThere, "0"},
               {"working in the other", working, "1"},
               {"paused by the other, standing there", paused, "1"}};
  for (const Case& c : cases)
    EXPECT_EQ(superuserValue("select count(*) from auth.users where id = $1 and deleted_at is null", {c.m.id}), c.kept)
        << c.what;
  // The paused member must also stay where she stood, not just keep her login.
  EXPECT_EQ(currentOrgOf(paused.id), other.id);
}

// A table dropped while a deletion walks the organisation's tables is passed over: here the delete of
// the first table's row drops the second after both were listed.
TEST(DeleteOrg, ATableDroppedDuringTheDeletionIsPassedOver) {
  // Each function walks the tables on its own, so each gets a fresh organisation and a fresh pair
  // of tables; the drop can happen just once per pair.
  for (const char* fn : {"delete_my_org_chunk", "delete_my_org"}) {
    SCOPED_TRACE(fn);
    auto org = pobitest::makeOrg({"admin"});
    makeCreatorOwner(org, org.admin());
    const std::string base = "public.rt_gone_" + pobitest::uniqueSuffix();
    const std::string first = base + "_a", second = base + "_b";
    // The order matters: the trigger needs both the first table and the function to exist. The
    // function names the second table in its body and drops it when a row of the first is deleted.
    for (const std::string& sql :
         {"create table " + first + " (id bigserial primary key, org_id uuid not null)",
          "create table " + second + " (id bigserial primary key, org_id uuid not null)",
          "create function " + base + "_drop() returns trigger language plpgsql as $f$ begin drop table if exists " +
              second + "; return old; end $f$",
          "create trigger drops_second after delete on " + first + " for each row execute function " + base +
              "_drop()"})
      asSuperuser(sql);
    // The trigger fires per deleted row, so without this row nothing would drop the second table.
    asSuperuser("insert into " + first + " (org_id) values ($1)", {org.id});
    const json name = {{"p_confirm_name", org.name}};

    auto r = org.admin().client().rpc(fn, name);
    EXPECT_LT(r.status, 300) << r.body;
    // The row being gone shows that the first table was reached, and with it that the trigger ran.
    EXPECT_EQ(superuserValue("select count(*) from " + first + " where org_id = $1", {org.id}), "0");
    // to_regclass gives null for a missing table where a plain cast would raise an error. The
    // boolean is not cast to text here, so true arrives as t.
    EXPECT_EQ(superuserValue("select to_regclass($1) is null", {second}), "t");
    // The first table goes before the function, because its trigger depends on the function and
    // would block the drop. The checks above are EXPECTs, so this clean-up runs even when one of
    // them fails.
    for (const std::string& sql : {"drop table if exists " + first, "drop table if exists " + second,
                                   "drop function if exists " + base + "_drop()"})
      asSuperuser(sql);
  }
}

// The bytes of an organisation's stored objects go after its rows; another organisation's stay.
TEST(DeleteOrg, RemovesTheStoredFilesOfItsObjectsAfterItsRows) {
  auto org = pobitest::makeOrg({"admin"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& creator = org.members[0];
  makeCreatorOwner(org, creator);
  const std::filesystem::path objects =
      std::filesystem::path(pobitest::backendEnv().mailboxDir).parent_path() / "data" / "storage" / "objects";
  // One id serves as the row's key and as the file's name, which ties the bytes to the row. The
  // organisation's id is the first folder of the object's name, and the last query of the test
  // finds the objects by it.
  auto storeObject = [&](const std::string& orgId) {
    const std::string id = superuserValue("select gen_random_uuid()::text");
    asSuperuser("insert into storage.objects (id, bucket_id, name) values ($1::uuid, 'avatars', $2 || '/' || $1 || '.jpg')",
                {id, orgId});
    std::filesystem::create_directories(objects);
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(objects / id) << "bytes";
    return id;
  };
  const std::string mineId = storeObject(org.id);
  const auto mine = objects / mineId;
  const auto theirs = objects / storeObject(other.id);
  const json name = {{"p_confirm_name", org.name}};
  for (int calls = 0;; ++calls) {
    auto r = creator.client().rpc("delete_my_org_chunk", name);
    ASSERT_EQ(r.status, 200) << r.body;
    if (r.json().get<int>() == 0) break;
    ASSERT_LT(calls, 20);
  }
  // The chunks must leave the bytes alone: until delete_my_org has succeeded the organisation
  // still exists, and its files with it.
  ASSERT_TRUE(std::filesystem::exists(mine));
  auto done = creator.client().rpc("delete_my_org", name);
  ASSERT_LT(done.status, 300) << done.body;
  // The deleted object's id stays noted until the gateway's sweep has removed its bytes, which is
  // when that sweep commits. A round of another gateway may hold the note for a while, and the sweep
  // then comes back to it in its next round: the bound is a backstop well past that.
  const auto noted = [&] {
    return superuserValue("select count(*) from storage.removed_objects where id = $1::uuid", {mineId}) != "0";
  };
  // A steady clock is used so that a change of the system time cannot shorten or stretch the wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (noted() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(noted()) << "the sweep never took the object off";
  EXPECT_FALSE(std::filesystem::exists(mine));
  EXPECT_TRUE(std::filesystem::exists(theirs));
  // The file's removal is not enough; the rows under the organisation's folder must be gone too.
  EXPECT_EQ(superuserValue("select count(*) from storage.objects where (storage.foldername(name))[1] = $1", {org.id}),
            "0");
}

// Gateways of other folders share the database: each takes off only the ids whose bytes it holds, so
// bytes are never left behind by another folder's sweep; an id no folder claimed for a day goes.
TEST(RemovedObjects, AGatewayTakesOffOnlyWhatItsFolderHeld) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("removed-" + pobitest::uniqueSuffix());
  // Builds a gateway configuration with the shared database and a data folder of its own. The two
  // made from it differ in that folder alone, so any difference in what they sweep comes from the
  // files there.
  auto configIn = [&](const std::string& folder) {
    gw::Config c;
    c.databaseUrl = pobitest::authenticatorConnectionString();
    c.dataDir = (root / folder).string();
    fs::create_directories(root / folder / "storage" / "objects");
    return c;
  };
  const gw::Config mine = configIn("mine");
  const gw::Config theirs = configIn("theirs");
  const std::string held = superuserValue("select gen_random_uuid()::text");
  const std::string lost = superuserValue("select gen_random_uuid()::text");
  // The bytes exist under mine and not under theirs, while the lost id has no file in either
  // folder.
  std::ofstream(root / "mine" / "storage" / "objects" / held) << "bytes";
  asSuperuser("insert into storage.removed_objects (id) values ($1::uuid)", {held});
  // Two days is past the one day after which an unclaimed id may go. The held id is noted without
  // a date of its own, so it is not old enough to go that way.
  asSuperuser("insert into storage.removed_objects (id, removed_at) values ($1::uuid, now() - interval '2 days')", {lost});
  const auto noted = [](const std::string& id) {
    return superuserValue("select count(*) from storage.removed_objects where id = $1::uuid", {id}) == "1";
  };

  // The test backend's own gateways sweep the same table: a row one of them has locked is skipped
  // and left for the next round, so a round is repeated until the row it is after is decided.
  const auto sweptUntil = [](const gw::Config& config, int limit, const std::function<bool()>& done) {
    // The loop sweeps before it looks at the clock, so at least one round runs. It returns true as
    // soon as the condition holds and false after about ten seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      gw::storage::sweepRemovedObjects(config, limit);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  };
  // A page at a time, so the round walks past the held id.
  EXPECT_TRUE(sweptUntil(theirs, 1, [&] { return !noted(lost); }));
  // The sweep by theirs went past this id, found no bytes for it in its own folder and had to
  // leave the note, or mine would never learn that it has a file to remove.
  EXPECT_TRUE(noted(held));
  EXPECT_TRUE(fs::exists(root / "mine" / "storage" / "objects" / held));

  // The same call with the folder that holds the bytes now takes off both the note and the file.
  EXPECT_TRUE(sweptUntil(mine, 500, [&] { return !noted(held); }));
  EXPECT_FALSE(fs::exists(root / "mine" / "storage" / "objects" / held));
  std::error_code ec;
  // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
  fs::remove_all(root, ec);
}

}  // namespace
