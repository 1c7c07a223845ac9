// A member's profile is one row that each of her organisations reads. Tried as an attacker would:
// an admin who is no owner takes her owner's access by a table write; an office sets what is the
// member's alone; one office changes what all of hers show without being able to do so in each;
// one office reads the pay figures and the address another wrote. Each is refused, or kept apart,
// with nothing written.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace {

using pobitest::superuserValue;

void makeOwner(const pobitest::TestOrg& org, const pobitest::TestMember& who, bool creator) {
  pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2) on conflict do nothing",
                        {org.id, who.id});
  pobitest::asSuperuser("update public.profiles set is_owner = true where id = $1 and org_id = $2", {who.id, org.id});
  if (creator) pobitest::asSuperuser("update public.organizations set created_by = $2 where id = $1", {org.id, who.id});
}

std::string accessOf(const pobitest::TestMember& who) {
  return superuserValue("select concat_ws('|', org_id, role, active, is_owner, coalesce(removed_at::text, '-')) "
                        "from public.profiles where id = $1",
                        {who.id});
}

std::string settingsOf(const pobitest::TestMember& who) {
  return superuserValue(
      "select concat_ws('|', push_enabled, push_muted_categories, coalesce(notifications_paused_until::text, '-'), "
      "coalesce(language, '-'), coalesce(full_name, '-'), coalesce(contact_email, '-'), coalesce(timezone, '-'), "
      "coalesce(title, '-'), coalesce(birthday_md, '-')) from public.profiles where id = $1",
      {who.id});
}

// G, run by its creator Vera; Ada, an admin of G but no owner, runs her own F, where Fay is an admin
// and no owner. Hana works in G and was added to F. Each profile sits where its member works.
struct Orgs {
  pobitest::TestOrg g = pobitest::makeOrg({"admin", "worker", "manager"});
  pobitest::TestOrg f = pobitest::makeOrg({"admin", "admin", "worker"});
  const pobitest::TestMember& vera = g.members[0];
  const pobitest::TestMember& hana = g.members[1];
  const pobitest::TestMember& mo = g.members[2];
  const pobitest::TestMember& ada = f.members[0];
  const pobitest::TestMember& fay = f.members[1];
  const pobitest::TestMember& will = f.members[2];
  Orgs() {
    makeOwner(g, vera, true);
    makeOwner(f, ada, true);
    pobitest::addMembership(g.id, ada.id, "admin");
    pobitest::addMembership(f.id, hana.id, "worker");
  }
};

TEST(SharedProfile, AccessChangesOnlyThroughTheProceduresThatKeepTheOwnersRule) {
  Orgs o;
  // Vera, G's creator, is also in F and has switched there: her profile sits in F.
  pobitest::addMembership(o.f.id, o.vera.id, "worker");
  ASSERT_EQ(o.vera.client().rpc("switch_org", {{"target", o.f.id}}).status, 200);
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    const pobitest::TestMember& target;
  };
  for (const Case& c : std::vector<Case>{{"F's admin on F's creator", o.fay, o.ada},
                                         {"F's owner on G's creator working in F", o.ada, o.vera},
                                         {"F's owner on an admin of hers", o.ada, o.fay}}) {
    const std::string before = accessOf(c.target);
    const bool owner = superuserValue("select is_owner from public.profiles where id = $1", {c.target.id}) == "t";
    for (const json& change : {json{{"active", false}}, json{{"removed_at", "2027-01-01T00:00:00Z"}},
                               json{{"role", "manager"}}, json{{"is_owner", !owner}}}) {
      auto r = c.by.client().patch("profiles?id=eq." + c.target.id, change);
      EXPECT_EQ(r.status, 403) << c.what << ", " << change.dump() << ": " << r.body;
    }
    EXPECT_EQ(accessOf(c.target), before) << c.what;
  }
  EXPECT_EQ(o.ada.client().rpc("current_org_id", json::object()).json(), o.f.id);
  EXPECT_EQ(o.fay.client().rpc("is_org_admin", {{"p_org", o.f.id}}).json(), true);
  // The procedure that keeps the owners' rule still changes access.
  ASSERT_EQ(o.ada.client()
                .rpc("admin_update_member", {{"p_user_id", o.fay.id}, {"p_role", "manager"},
                                             {"p_is_housekeeper", false}, {"p_is_handyman", false}})
                .status,
            204);
  EXPECT_EQ(superuserValue("select role from public.profiles where id = $1", {o.fay.id}), "manager");
}

TEST(SharedProfile, HerNotificationsAndLanguageAreHersAlone) {
  Orgs o;
  const std::vector<json> changes = {{{"push_enabled", false}},
                                     {{"push_muted_categories", json::array({"chat"})}},
                                     {{"notifications_paused_until", "2099-01-01T00:00:00Z"}},
                                     {{"language", "de"}}};
  const std::string before = settingsOf(o.will);
  for (const pobitest::TestMember* office : {&o.ada, &o.fay}) {
    for (const json& change : changes) {
      auto r = office->client().patch("profiles?id=eq." + o.will.id, change);
      EXPECT_EQ(r.status, 403) << change.dump() << ": " << r.body;
    }
  }
  EXPECT_EQ(settingsOf(o.will), before);
  for (const json& change : changes) {
    auto r = o.will.client().patch("profiles?id=eq." + o.will.id, change);
    EXPECT_LT(r.status, 300) << "her own " << change.dump() << ": " << r.body;
  }
  EXPECT_EQ(superuserValue("select concat_ws('|', push_enabled, push_muted_categories, language) from public.profiles "
                           "where id = $1",
                           {o.will.id}),
            "f|{chat}|de");
}

// Hana's name, address, zone, title and birthday are shown by G and by F alike: an office changes
// them only when it could do so in each organisation where she is active.
TEST(SharedProfile, WhatBothOfficesShowChangesOnlyWhereEachWouldAllowIt) {
  Orgs o;
  pobitest::asSuperuser("update public.profiles set timezone = 'Europe/London', title = 'Lead' where id = $1",
                        {o.hana.id});
  const std::string before = settingsOf(o.hana);
  auto zone = [&](const pobitest::TestMember& by, const char* tz) {
    return by.client().rpc("admin_update_member", {{"p_user_id", o.hana.id}, {"p_role", "worker"},
                                                   {"p_is_housekeeper", true}, {"p_is_handyman", false},
                                                   {"p_timezone", tz}});
  };
  auto title = [&](const pobitest::TestMember& by, const char* t) {
    return by.client().rpc("set_member_title", {{"p_user", o.hana.id}, {"p_title", t}});
  };
  struct Case {
    const char* what;
    pobitest::HttpResponse answer;
    int status;
  };
  const Case refused[] = {
      {"F's admin, a new zone", zone(o.fay, "Europe/Lisbon"), 403},
      {"F's admin, a new title", title(o.fay, "Boss"), 403},
      {"F's admin, her birthday",
       o.fay.client().rpc("pride_set_birthday_of", {{"p_user", o.hana.id}, {"p_date", "1990-05-04"}}), 403},
      {"G's creator, her name by the table", o.vera.client().patch("profiles?id=eq." + o.hana.id, {{"full_name", "X"}}),
       403},
      {"G's creator, her address", o.vera.client().patch("profiles?id=eq." + o.hana.id, {{"contact_email", "x@g.test"}}),
       403},
      {"G's creator, her zone", o.vera.client().patch("profiles?id=eq." + o.hana.id, {{"timezone", "Asia/Tokyo"}}), 403},
      {"G's creator, her title", o.vera.client().patch("profiles?id=eq." + o.hana.id, {{"title", "X"}}), 403},
      {"G's manager, a new zone", zone(o.mo, "Europe/Lisbon"), 403},
      // What changes nothing she shares is F's own to say.
      {"F's admin, her work here with her zone as it is", zone(o.fay, "Europe/London"), 204},
      {"F's admin, the title she has", title(o.fay, "Lead"), 204},
  };
  for (const Case& c : refused) EXPECT_EQ(c.answer.status, c.status) << c.what << ": " << c.answer.body;
  EXPECT_EQ(settingsOf(o.hana), before);
  EXPECT_EQ(superuserValue("select is_housekeeper from public.org_memberships where org_id = $1 and user_id = $2",
                           {o.f.id, o.hana.id}),
            "t");

  // An admin of both, and she herself, change them.
  ASSERT_EQ(zone(o.ada, "Europe/Lisbon").status, 204);
  ASSERT_EQ(title(o.ada, "Boss").status, 204);
  ASSERT_LT(o.hana.client().patch("profiles?id=eq." + o.hana.id, {{"full_name", "Hana H"}}).status, 300);
  EXPECT_EQ(superuserValue("select concat_ws('|', timezone, title, full_name) from public.profiles where id = $1",
                           {o.hana.id}),
            "Europe/Lisbon|Boss|Hana H");
  // Paused in F, she is G's alone again.
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {o.f.id, o.hana.id});
  EXPECT_LT(o.vera.client().patch("profiles?id=eq." + o.hana.id, {{"timezone", "Asia/Tokyo"}}).status, 300);
  EXPECT_EQ(superuserValue("select timezone from public.profiles where id = $1", {o.hana.id}), "Asia/Tokyo");

  // Back in F as an admin there: G's manager, a manager in F too, may not change an admin's zone;
  // once she is a worker in F again, he may.
  pobitest::addMembership(o.f.id, o.mo.id, "manager");
  pobitest::asSuperuser("update public.org_memberships set active = true, role = 'admin' where org_id = $1 and "
                        "user_id = $2",
                        {o.f.id, o.hana.id});
  EXPECT_EQ(zone(o.mo, "Europe/Paris").status, 403);
  pobitest::asSuperuser("update public.org_memberships set role = 'worker' where org_id = $1 and user_id = $2",
                        {o.f.id, o.hana.id});
  EXPECT_EQ(zone(o.mo, "Europe/Paris").status, 204);
  EXPECT_EQ(superuserValue("select timezone from public.profiles where id = $1", {o.hana.id}), "Europe/Paris");
}

// G's office wrote Hana's pay terms and address; F, which she joined, reads its own terms of her or
// none, before and after she switches there, and her address once she has written it herself.
TEST(SharedProfile, EachOfficeReadsItsOwnPayFiguresAndAddressOfHer) {
  auto g = pobitest::makeOrg({"admin", "worker"});
  auto f = pobitest::makeOrg({"admin"});
  const auto& vera = g.admin();
  const auto& hana = g.byRole("worker");
  const auto& fay = f.admin();
  const json terms = {{"p_user_id", hana.id},     {"p_effective_from", "2026-03-01"}, {"p_basis", "hourly"},
                      {"p_hourly_rate", "14.50"}, {"p_day_rate", nullptr},            {"p_day_standard_minutes", nullptr},
                      {"p_under_policy", "ignore"}, {"p_under_rate", nullptr},        {"p_over_policy", "ignore"},
                      {"p_over_rate", nullptr},   {"p_net_over_under", false},        {"p_salary", nullptr},
                      {"p_cycle_type", "weeks"},  {"p_cycle_n", 2},                   {"p_cycle_anchor", "2026-03-02"}};
  ASSERT_LT(vera.client().rpc("set_pay_terms_v2", terms).status, 300);
  ASSERT_LT(vera.client().patch("profiles?id=eq." + hana.id, {{"contact_email", "hana@g.test"}}).status, 300);
  pobitest::addMembership(f.id, hana.id, "worker");

  const std::string cols = "?select=hourly_rate,pay_cycle_type,pay_cycle_n,pay_cycle_anchor,contact_email&id=eq.";
  // The five figures read, "-" for each hidden, "none" when the row is not read.
  auto seen = [&](const pobitest::TestMember& reader, const std::string& path) {
    auto r = reader.client().get(path + cols + hana.id);
    EXPECT_EQ(r.status, 200) << r.body;
    const json rows = r.status == 200 ? r.json() : json::array();
    if (rows.size() != 1) return std::string("none");
    std::string out;
    for (const char* col : {"hourly_rate", "pay_cycle_type", "pay_cycle_n", "pay_cycle_anchor", "contact_email"})
      out += rows[0][col].is_null() ? "-" : "x";
    return out;
  };
  auto termsSeen = [&](const pobitest::TestMember& reader) {
    return reader.client().get("pay_terms?select=org_id&worker_id=eq." + hana.id).json();
  };
  auto check = [&](const char* when, const std::string& fays, const std::string& veras,
                   const std::string& hers = "xxxxx") {
    for (const char* path : {"profiles", "org_people"}) {
      EXPECT_EQ(seen(fay, path), fays) << when << ", F's admin through " << path;
      EXPECT_EQ(seen(vera, path), veras) << when << ", G's admin through " << path;
      EXPECT_EQ(seen(hana, "profiles"), hers) << when << ", her own";
    }
  };
  check("working in G", "-----", "xxxxx");
  EXPECT_EQ(termsSeen(fay), json::array());
  EXPECT_EQ(termsSeen(vera), json::array({{{"org_id", g.id}}}));

  // F's own terms, from a later day, are read from pay_terms, and change nothing G reads.
  json later = terms;
  later["p_effective_from"] = "2099-01-01";
  ASSERT_LT(fay.client().rpc("set_pay_terms_v2", later).status, 300);
  EXPECT_EQ(termsSeen(fay), json::array({{{"org_id", f.id}}}));
  check("with F's terms", "-----", "xxxxx");

  // She switches to F: her profile sits there now, still holding G's figures and address.
  ASSERT_EQ(hana.client().rpc("switch_org", {{"target", f.id}}).status, 200);
  check("working in F", "-----", "xxxxx");

  // F's terms set again now that her profile sits in F: its cycle, and none of G's figures.
  ASSERT_LT(fay.client().rpc("set_pay_terms_v2", later).status, 300);
  check("F's later terms", "-xxx-", "----x", "-xxxx");

  // The address she writes herself is hers, read by each office; F's next terms are F's figures.
  ASSERT_LT(hana.client().patch("profiles?id=eq." + hana.id, {{"contact_email", "hana@own.test"}}).status, 300);
  json raised = terms;
  raised["p_hourly_rate"] = "16.00";
  ASSERT_LT(fay.client().rpc("set_pay_terms_v2", raised).status, 300);
  check("her own address, F's figures", "xxxxx", "----x");
}

}  // namespace
