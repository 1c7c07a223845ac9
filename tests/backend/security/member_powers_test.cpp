// Powers a member has over other members' work, tried through the REST service as the member would:
// who names approvers and answers for them on an order request, who removes a request, who changes a
// stock count, who runs the general chat after a change of role, and who takes down or pins over
// another member's pin.
#include <functional>

#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace member_powers {

using pobitest::asSuperuser;
using pobitest::newId;
using pobitest::superuserValue;
using pobitest::TestMember;

std::string requestBy(const TestMember& who, const std::vector<std::string>& approvers) {
  const std::string id = newId();
  auto r = who.client().rpc(
      "create_draft_request_v1",
      {{"p_id", id}, {"p_needed_by", "2026-03-31"}, {"p_supplier", "Acme"}, {"p_flat_id", nullptr},
       {"p_building_option_id", nullptr}, {"p_place_label", nullptr}, {"p_location", nullptr},
       {"p_lines", json::array({{{"item_id", nullptr}, {"label", "Bin bags"}, {"quantity", 3}}})},
       {"p_viewer_ids", json::array()}, {"p_approver_ids", approvers}});
  EXPECT_EQ(r.status, 200) << r.body;
  return id;
}

// Ann asks for bin bags with Max as her approver. She may add people by hand, but only members of the
// team and never with an answer already given: approving is the approver's own update.
TEST(MemberPowers, ARequesterAddsPeopleWithoutAnswersAndOnlyFromTheTeam) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& max = org.byRole("manager");
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bea = org.byRole("worker", 1);
  const std::string request = requestBy(ann, {max.id});
  auto people = [&] {
    return superuserValue("select string_agg(user_id || ':' || role || ':' || (approved_at is not null)::text || ':' "
                          "|| (declined_at is not null)::text, ',' order by role, user_id) "
                          "from public.draft_request_people where request_id = $1",
                          {request});
  };
  const std::string before = people();

  struct Case {
    const char* what;
    json row;
    const char* code;
  };
  for (const Case& c : std::vector<Case>{
           {"Bea as an approver who already approved",
            {{"request_id", request}, {"user_id", bea.id}, {"role", "approver"}, {"approved_at", "2026-03-01T09:00:00Z"}},
            "42501"},
           {"Ann approving for herself by hand",
            {{"request_id", request}, {"user_id", ann.id}, {"role", "approver"}, {"approved_at", "2026-03-01T09:00:00Z"}},
            "42501"},
           {"Bea as an approver who already declined",
            {{"request_id", request}, {"user_id", bea.id}, {"role", "approver"}, {"declined_at", "2026-03-01T09:00:00Z"}},
            "42501"},
           {"a member of another team", {{"request_id", request}, {"user_id", other.admin().id}, {"role", "viewer"}},
            "OR002"},
       }) {
    auto r = ann.client().post("draft_request_people", c.row);
    EXPECT_EQ(r.errorField(), c.code) << c.what << ": " << r.status << " " << r.body;
    EXPECT_EQ(people(), before) << c.what << " wrote a person";
  }

  // Once Bea's role is taken off, the team's rule holds for her too.
  asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2", {org.id, bea.id});
  EXPECT_EQ(ann.client()
                .post("draft_request_people", {{"request_id", request}, {"user_id", bea.id}, {"role", "viewer"}})
                .errorField(),
            "OR002");
  EXPECT_EQ(people(), before);

  asSuperuser("update public.org_memberships set active = true where org_id = $1 and user_id = $2", {org.id, bea.id});
  auto added = ann.client().post("draft_request_people", {{"request_id", request}, {"user_id", bea.id}, {"role", "approver"}});
  EXPECT_EQ(added.status, 201) << added.body;
  EXPECT_EQ(superuserValue("select count(*) from public.draft_request_people where request_id = $1 and user_id = $2 "
                           "and approved_at is null and declined_at is null",
                           {request, bea.id}),
            "1")
      << "an approver without an answer is added";
}

// A request goes with everything on it when its requester or an admin removes it; a manager who did
// not make it changes it but does not remove it.
TEST(MemberPowers, ARequestIsRemovedByItsRequesterOrAnAdmin) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& admin = org.admin();
  const TestMember& max = org.byRole("manager");
  const TestMember& ann = org.byRole("worker");
  auto left = [](const std::string& request) {
    return superuserValue(
        "select (select count(*) from public.draft_requests where id = $1) || '/' || "
        "(select count(*) from public.draft_request_lines where request_id = $1) || '/' || "
        "(select count(*) from public.draft_request_people where request_id = $1) || '/' || "
        "(select count(*) from public.draft_request_updates where request_id = $1) || '/' || "
        "(select count(*) from public.draft_request_repeats where request_id = $1)",
        {request});
  };
  struct Case {
    const char* what;
    const TestMember& by;
    bool removes;
  };
  // Another organisation's admin is kept out by the request's reading rule as well.
  for (const Case& c : std::vector<Case>{{"a manager who did not make it", max, false},
                                         {"another organisation's admin", other.admin(), false},
                                         {"its requester", ann, true},
                                         {"an admin", admin, true}}) {
    const std::string request = requestBy(ann, {max.id});
    ASSERT_EQ(ann.client().post("draft_request_updates", {{"org_id", org.id}, {"request_id", request},
                                                          {"body", "Soon please"}, {"created_by", ann.id}})
                  .status,
              201);
    asSuperuser("insert into public.draft_request_repeats (org_id, request_id, created_by, freq, next_run) "
                "values ($1, $2, $3, 'weekly', current_date + 7)",
                {org.id, request, ann.id});
    ASSERT_EQ(left(request), "1/1/1/1/1");
    auto r = c.by.client().del("draft_requests?id=eq." + request);
    EXPECT_LT(r.status, 300) << c.what << ": " << r.body;
    EXPECT_EQ(left(request), c.removes ? "0/0/0/0/0" : "1/1/1/1/1") << c.what;
  }
  // Changing stays the office's.
  const std::string request = requestBy(ann, {max.id});
  EXPECT_EQ(max.client().patch("draft_requests?id=eq." + request, {{"supplier", "Brand new"}}).status, 204);
  EXPECT_EQ(superuserValue("select supplier from public.draft_requests where id = $1", {request}), "Brand new");
}

// Hana counts the housekeepers' cupboard, not the handymen's store: she neither changes the store's
// count nor takes it over to her cupboard, while her own counts stay hers to change.
TEST(MemberPowers, ACountIsChangedOnlyAtAPlaceTheMemberCounts) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const TestMember& hana = org.byRole("worker");
  auto place = [&](const char* name, const char* audience) {
    return pobitest::committedValue(
        "insert into public.stock_locations (org_id, name, audience) values ($1, $2, $3) returning id::text",
        {org.id, name, audience});
  };
  const std::string store = place("Store", "handymen");
  const std::string cupboard = place("Cupboard", "housekeepers");
  const std::string item = pobitest::committedValue(
      "insert into public.stock_items (org_id, name) values ($1, 'Towels') returning id::text", {org.id});
  auto countAt = [&](const std::string& where) {
    return pobitest::committedValue("insert into public.stock_counts (org_id, location_id, item_id, quantity) "
                                    "values ($1, $2, $3, 7) returning id::text",
                                    {org.id, where, item});
  };
  const std::string storeCount = countAt(store);
  const std::string cupboardCount = countAt(cupboard);
  auto count = [](const std::string& id) {
    return superuserValue("select location_id || '/' || quantity from public.stock_counts where id = $1", {id});
  };
  const std::string before = count(storeCount);
  asSuperuser("delete from public.stock_counts where id = $1", {cupboardCount});
  for (const json& change : {json{{"quantity", 0}}, json{{"location_id", cupboard}, {"quantity", 0}}}) {
    hana.client().patch("stock_counts?id=eq." + storeCount, change);
    EXPECT_EQ(count(storeCount), before) << change.dump();
  }
  const std::string own = countAt(cupboard);
  EXPECT_EQ(hana.client().patch("stock_counts?id=eq." + own, {{"quantity", 3}}).status, 204);
  EXPECT_EQ(count(own), cupboard + "/3");
}

std::string generalOf(const pobitest::TestOrg& org) {
  return superuserValue("select id from public.chat_channels where org_id = $1 and kind = 'general'", {org.id});
}

std::string say(const TestMember& by, const std::string& channel, json extra = json::object()) {
  json row = {{"id", newId()}, {"org_id", "00000000-0000-0000-0000-000000000000"}, {"channel_id", channel}, {"sender_id", by.id}, {"body", "Keys?"}};
  row.update(extra);
  auto r = by.client().post("chat_messages", row);
  EXPECT_EQ(r.status, 201) << r.body;
  return row["id"];
}

void setRole(const pobitest::TestOrg& org, const TestMember& who, const char* role) {
  asSuperuser("update public.org_memberships set role = $3 where org_id = $1 and user_id = $2", {org.id, who.id, role});
}

// The office's powers in the general chat follow the role a member has when they act: Max, a manager
// made a worker, deletes and closes nothing of others'; Ben, a worker made a manager, may; and Ann,
// whose chat flag says admin while her role says worker, may not.
TEST(MemberPowers, TheGeneralChatsOfficePowersFollowTheRoleAtTheTimeOfTheCall) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const TestMember& max = org.byRole("manager");
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& ben = org.byRole("worker", 1);
  const std::string general = generalOf(org);
  ASSERT_FALSE(general.empty());
  auto poll = [&](const TestMember& by) {
    return say(by, general, {{"kind", "poll"}, {"payload", {{"question", "Lunch?"}, {"options", json::array({{{"id", "a"}, {"text", "Yes"}}})}}}});
  };
  auto state = [](const std::string& message) {
    return superuserValue("select (deleted_at is not null) || '/' || (closed_at is not null) from public.chat_messages "
                          "where id = $1",
                          {message});
  };
  auto remove = [](const TestMember& by, const std::string& message) {
    return by.client().patch("chat_messages?id=eq." + message, {{"deleted_at", "2026-03-01T09:00:00Z"}});
  };
  auto close = [](const TestMember& by, const std::string& message) {
    return by.client().patch("chat_messages?id=eq." + message, {{"closed_at", "2026-03-01T09:00:00Z"}});
  };

  setRole(org, max, "worker");
  setRole(org, ben, "manager");
  asSuperuser("update public.chat_members set is_admin = true where channel_id = $1 and user_id = $2", {general, ann.id});

  struct Case {
    const char* what;
    const TestMember& by;
    const TestMember& author;
    bool may;
  };
  for (const Case& c : std::vector<Case>{{"Max, made a worker", max, ann, false},
                                         {"Ann, a worker whose flag says admin", ann, max, false},
                                         {"Ben, made a manager", ben, ann, true}}) {
    const std::string message = say(c.author, general);
    const std::string question = poll(c.author);
    remove(c.by, message);
    close(c.by, question);
    EXPECT_EQ(state(message), c.may ? "true/false" : "false/false") << c.what << " deleting";
    EXPECT_EQ(state(question), c.may ? "false/true" : "false/false") << c.what << " closing a poll";
  }
  EXPECT_EQ(superuserValue("select string_agg(user_id || ':' || is_admin, ',' order by user_id) from public.chat_members "
                           "where channel_id = $1 and user_id in ($2, $3)",
                           {general, max.id, ben.id}),
            superuserValue("select string_agg(id || ':' || (id = $2), ',' order by id) from unnest(array[$1, $2]::uuid[]) id",
                           {max.id, ben.id}))
      << "the general chat's flag follows the role";
}

// Max of the office pins Ann's message. Ben, who may post, neither takes it down nor pins over it;
// its maker, the office and a group's admin may. A deleted message and a system line take no pin.
TEST(MemberPowers, APinIsTakenDownOrPinnedOverOnlyByItsMakerAChatAdminOrTheOffice) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const TestMember& max = org.byRole("manager");
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& ben = org.byRole("worker", 1);
  const std::string general = generalOf(org);
  auto pinOf = [](const std::string& message) {
    return superuserValue("select coalesce((select pinned_by || '/' || expires_at from public.chat_pins "
                          "where message_id = $1), 'none')",
                          {message});
  };
  auto lines = [&] {
    return superuserValue("select count(*) from public.chat_messages where channel_id = $1", {general});
  };
  auto pin = [](const TestMember& by, const std::string& message, int hours = 0) {
    return by.client().rpc("pin_chat_message", {{"p_message", message}, {"p_hours", hours}});
  };
  auto unpin = [](const TestMember& by, const std::string& message) {
    return by.client().rpc("unpin_chat_message", {{"p_message", message}});
  };

  const std::string annsWord = say(ann, general);
  ASSERT_EQ(pin(max, annsWord).status, 204);
  const std::string pinned = pinOf(annsWord);
  const std::string systemLine = superuserValue(
      "select id from public.chat_messages where channel_id = $1 and payload ->> 'system' = 'pinned'", {general});
  const std::string gone = say(ann, general);
  asSuperuser("update public.chat_messages set deleted_at = now() where id = $1", {gone});

  struct Case {
    const char* what;
    std::function<pobitest::HttpResponse()> call;
    const char* code;
    std::string message;
  };
  const std::string before = lines();
  for (const Case& c : std::vector<Case>{
           {"Ben unpinning the office's pin", [&] { return unpin(ben, annsWord); }, "42501", annsWord},
           {"Ben pinning over the office's pin", [&] { return pin(ben, annsWord, 1); }, "42501", annsWord},
           {"Ann, whose message it is, unpinning the office's pin", [&] { return unpin(ann, annsWord); }, "42501", annsWord},
           {"pinning a deleted message", [&] { return pin(ben, gone); }, "22023", gone},
           {"pinning a system line", [&] { return pin(ben, systemLine); }, "22023", systemLine},
       }) {
    EXPECT_EQ(c.call().errorField(), c.code) << c.what;
    EXPECT_EQ(lines(), before) << c.what << " told the chat";
    EXPECT_EQ(pinOf(c.message), c.message == annsWord ? pinned : "none") << c.what;
  }

  // Ben takes down the pin he made himself; the office takes down a member's pin.
  const std::string bensWord = say(ben, general);
  ASSERT_EQ(pin(ben, bensWord, 24).status, 204);
  EXPECT_EQ(unpin(ben, bensWord).status, 204);
  EXPECT_EQ(pinOf(bensWord), "none");
  ASSERT_EQ(pin(ben, bensWord, 24).status, 204);
  EXPECT_EQ(unpin(max, bensWord).status, 204);
  EXPECT_EQ(pinOf(bensWord), "none");
  // An expired pin is no pin: anyone who may post pins the message again.
  asSuperuser("update public.chat_pins set expires_at = now() - interval '1 minute' where message_id = $1", {annsWord});
  EXPECT_EQ(pin(ben, annsWord, 24).status, 204);
  EXPECT_EQ(pinOf(annsWord).substr(0, ben.id.size()), ben.id);

  // In a group its admin, a worker, takes down another member's pin.
  const std::string crew = newId();
  ASSERT_EQ(ann.client()
                .rpc("create_channel_v1", {{"p_id", crew}, {"p_name", "Crew"}, {"p_members", json::array({ben.id})}})
                .status,
            200);
  const std::string inCrew = say(ben, crew);
  ASSERT_EQ(pin(ben, inCrew).status, 204);
  EXPECT_EQ(unpin(ann, inCrew).status, 204);
  EXPECT_EQ(pinOf(inCrew), "none");
}

}  // namespace member_powers
