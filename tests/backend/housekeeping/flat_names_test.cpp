// Flat names through the REST service: an organisation's flats in use never share a name (spaces and
// letter case aside), another organisation's and a removed flat's names stay free, and flats that
// shared a name before the rule keep the oldest's and number the others.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace flat_names {

const pobitest::HeaderMap kReturnRow{{"Prefer", "return=representation"}};

using pobitest::superuserValue;

std::string field(const pobitest::HttpResponse& r, const char* name) {
  try {
    const json body = r.json();
    return body.contains(name) && body[name].is_string() ? body[name].get<std::string>() : "";
  } catch (...) {
    return "";
  }
}

struct Team {
  pobitest::TestOrg org = pobitest::makeOrg({"manager"});
  const pobitest::TestMember& manager = org.byRole("manager");

  pobitest::HttpResponse add(const json& rows) const {
    return manager.client().post("flats?select=id", rows, kReturnRow);
  }
  pobitest::HttpResponse change(const std::string& id, const json& body) const {
    return manager.client().patch("flats?id=eq." + id + "&select=id", body, kReturnRow);
  }
  std::string idOf(const pobitest::HttpResponse& r) const { return r.json().at(0).at("id").get<std::string>(); }
  std::string names() const {
    return superuserValue("select coalesce(string_agg(name || case when active then '' else ' (off)' end, ', ' "
                          "order by created_at, name), '') from public.flats where org_id = $1", {org.id});
  }
};

TEST(FlatNames, ASecondFlatOfTheSameNameIsRefusedInItsOrganisationOnly) {
  Team a;
  Team b;
  const auto first = a.add({{"org_id", a.org.id}, {"name", "Flat 1"}});
  ASSERT_EQ(first.status, 201) << first.body;
  const std::string flat1 = a.idOf(first);
  const auto other = a.add({{"org_id", a.org.id}, {"name", "Flat 2"}});
  ASSERT_EQ(other.status, 201) << other.body;

  struct Case {
    const char* what;
    std::function<pobitest::HttpResponse()> write;
    std::string clash;
  };
  const std::vector<Case> refused{
      {"the same name", [&] { return a.add({{"org_id", a.org.id}, {"name", "Flat 1"}}); }, "Flat 1"},
      {"spaces and case aside", [&] { return a.add({{"org_id", a.org.id}, {"name", " flat 1 "}}); }, "flat 1"},
      {"a rename onto it", [&] { return a.change(a.idOf(other), {{"name", "FLAT 1"}}); }, "FLAT 1"},
      {"one of several at once",
       [&] {
         return a.add(json::array(
             {{{"org_id", a.org.id}, {"name", "Flat 3"}}, {{"org_id", a.org.id}, {"name", "flat 3"}}}));
       },
       "flat 3"},
  };
  for (const Case& c : refused) {
    const auto r = c.write();
    EXPECT_EQ(field(r, "code"), "HK009") << c.what << ": " << r.body;
    EXPECT_EQ(field(r, "details"), c.clash) << c.what;
  }
  EXPECT_EQ(a.names(), "Flat 1, Flat 2") << "nothing refused was written";

  // Another organisation's flat of that name, and a flat keeping its own name.
  EXPECT_EQ(b.add({{"org_id", b.org.id}, {"name", "Flat 1"}}).status, 201);
  EXPECT_EQ(a.change(flat1, {{"name", "flat 1"}, {"notes", "Key in the box"}}).status, 200);

  // A removed flat's name is free again; the removed flat cannot come back beside the new one.
  ASSERT_EQ(a.change(flat1, {{"active", false}}).status, 200);
  ASSERT_EQ(a.add({{"org_id", a.org.id}, {"name", "Flat 1"}}).status, 201);
  EXPECT_EQ(field(a.change(flat1, {{"active", true}}), "code"), "HK009");
  EXPECT_EQ(a.names(), "flat 1 (off), Flat 2, Flat 1");
}

// Rows from before the rule: the index is dropped and the checks skipped inside a transaction that is
// rolled back, so the live rule stays.
TEST(FlatNames, FlatsThatAlreadyShareANameKeepTheOldestsAndNumberTheOthers) {
  Team t;
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  tx.exec0("drop index public.flats_org_name_unique");
  tx.exec0("set local session_replication_role = replica");
  const std::string o = tx.quote(t.org.id);
  int age = 10;
  for (const char* name : {"Ash", " ash ", "Ash (2)", "ASH", "Birch"})
    tx.exec0("insert into public.flats (org_id, name, created_at) values (" + o + ", " + tx.quote(std::string(name)) +
             ", now() - make_interval(mins => " + std::to_string(age--) + "))");
  tx.exec0("insert into public.flats (org_id, name, active) values (" + o + ", 'Ash', false)");
  EXPECT_EQ(tx.exec1("select pobi_meta.flats_rename_duplicates()")[0].as<int>(), 2);
  EXPECT_EQ(std::string(tx.exec1("select string_agg(name || case when active then '' else ' (off)' end, ', ' "
                                 "order by created_at) from public.flats where org_id = " + o)[0].c_str()),
            "Ash, ash (3), Ash (2), ASH (4), Birch, Ash (off)");
  tx.abort();
}

}  // namespace flat_names
