// Reads through the REST dialect: embeds, filters, ordering and paging, single objects.
#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "tests/backend/rest/rest_fixture.h"

using nlohmann::json;
using pobitest::HeaderMap;
using pobitest::RestClient;

namespace {

// Asks for the written rows in the answer. The fixtures need the generated ids from it to link
// child rows and to compare later reads against, and created() parses the body.
const HeaderMap kReturnRows = {{"Prefer", "return=representation"}};

// EXPECT_EQ is used because the function returns a value, and gtest's fatal ASSERT_ macros compile
// only in void functions. After a wrong status the body is therefore still parsed and handed on. A
// single posted object also comes back in an array, hence the [0] at such calls.
json created(const pobitest::HttpResponse& r) {
  EXPECT_EQ(r.status, 201) << r.body;
  return r.json();
}

// Two rounds of one housekeeper: the first with two flats (one finished), the second with a finished flat only.
struct RoundsWorld {
  // Must stay declared before admin and worker: members are initialised in declaration order, and
  // both of those are built from org.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker"});
  RestClient admin = org.admin().client();
  std::string worker = org.byRole("worker").id;
  json building, round1, round2, flatA, flatB, flatC;

  // Rows go in parents first, since flats carry the ids of rounds and the building, and the note
  // carries the id of a flat. The schema has to be there before the first post; the organisation
  // is already made by then, as member initialisers run before this body.
  RoundsWorld() {
    resttest::ensureTestSchema();
    building = created(admin.post("test_buildings", {{"label", "North"}}, kReturnRows))[0];
    json rounds = created(admin.post("test_rounds",
                                     json::array({{{"work_date", "2026-03-01"}, {"housekeeper_id", worker}, {"created_by", org.admin().id}},
                                                  {{"work_date", "2026-03-02"}, {"housekeeper_id", worker}, {"created_by", org.admin().id}}}),
                                     kReturnRows));
    // Relies on the answer listing rows in the order they were posted: round1 is 2026-03-01,
    // round2 is 2026-03-02. The flats below are told apart the same way.
    round1 = rounds[0];
    round2 = rounds[1];
    // In round 1 sort_order runs against insertion order, so a read sorted by it gives flatB (1)
    // before flatA (2), and a dropped sort would show. flatB has no building, for the null to-one
    // case. flatA is the one flat not finished, which the filter tests depend on.
    json flats = created(admin.post(
        "test_round_flats",
        json::array({{{"round_id", round1["id"]}, {"building_id", building["id"]}, {"progress", "waiting"}, {"sort_order", 2}},
                     {{"round_id", round1["id"]}, {"building_id", nullptr}, {"progress", "finished"}, {"sort_order", 1}},
                     {{"round_id", round2["id"]}, {"building_id", building["id"]}, {"progress", "finished"}, {"sort_order", 1}}}),
        kReturnRows));
    flatA = flats[0];
    flatB = flats[1];
    flatC = flats[2];
    created(admin.post("test_notes", {{"round_flat_id", flatA["id"]}, {"note", "key under mat"}}, kReturnRows));
  }
};

TEST(RestRead, NestedEmbedsWithAliasesHintsAndViews) {
  RoundsWorld w;
  // The constraint name after "!" picks one of several relationships between rounds and profiles;
  // without it the read is refused as ambiguous. The plain order sorts the rounds, while the one
  // prefixed with test_round_flats sorts the flats inside each round.
  auto r = w.admin.get(
      "test_rounds?select=id,work_date,housekeeper:profiles!test_rounds_housekeeper_id_fkey(full_name),"
      "test_round_flats(id,progress,building:test_buildings(label),test_flat_notes_v(loud))"
      "&order=work_date.asc&test_round_flats.order=sort_order.asc");
  ASSERT_EQ(r.status, 200) << r.body;
  json rows = r.json();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["work_date"], "2026-03-01");
  EXPECT_EQ(rows[0]["housekeeper"]["full_name"], "worker 2");  // to-one: an object
  json flats = rows[0]["test_round_flats"];                    // to-many: an array
  ASSERT_EQ(flats.size(), 2u);
  EXPECT_EQ(flats[0]["id"], w.flatB["id"]);
  EXPECT_TRUE(flats[0]["building"].is_null());
  EXPECT_EQ(flats[1]["building"]["label"], "North");
  // A view over a table with a foreign key is embeddable through that key.
  EXPECT_EQ(flats[1]["test_flat_notes_v"], json::parse(R"([{"loud":"KEY UNDER MAT"}])"));
  // flatB has no note. An empty to-many embed is an empty array, whereas the missing to-one
  // building above is null.
  EXPECT_EQ(flats[0]["test_flat_notes_v"], json::array());
}

TEST(RestRead, FunctionsOfTheParentRowEmbedAsRelationships) {
  RoundsWorld w;
  // Round 1 holds flatA (waiting) and flatB (finished), so the counts are 2 and 1 and the open
  // list is flatA alone. Round 2 holds just the finished flatC, so its open list is empty.
  auto r = w.admin.get("test_rounds?select=work_date,test_round_counts(flats,finished),test_open_flats(id)"
                       "&order=work_date.asc");
  ASSERT_EQ(r.status, 200) << r.body;
  json rows = r.json();
  ASSERT_EQ(rows.size(), 2u);
  // Declared as one row: an object; otherwise a list.
  EXPECT_EQ(rows[0]["test_round_counts"], json::parse(R"({"flats":2,"finished":1})"));
  EXPECT_EQ(rows[0]["test_open_flats"], json::array({{{"id", w.flatA["id"]}}}));
  EXPECT_EQ(rows[1]["test_open_flats"], json::array());
  // The function reads with the caller's rights.
  const auto other = pobitest::makeOrg({"admin"});
  auto none = other.admin().client().get("test_rounds?select=id,test_round_counts(flats)");
  ASSERT_EQ(none.status, 200) << none.body;
  EXPECT_EQ(none.json(), json::array());
  // Not a procedure of its own.
  EXPECT_EQ(w.admin.rpc("test_open_flats", json::object()).status, 404);
}

TEST(RestRead, InnerEmbedWithEmbeddedFilterDropsParents) {
  RoundsWorld w;
  // Like the unfinished-work read: only rounds holding a flat that is not finished, with just those flats.
  auto r = w.admin.get("test_rounds?select=id,test_round_flats!inner(id,progress)&test_round_flats.progress=neq.finished");
  ASSERT_EQ(r.status, 200) << r.body;
  json rows = r.json();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], w.round1["id"]);
  EXPECT_EQ(rows[0]["test_round_flats"].size(), 1u);
  EXPECT_EQ(rows[0]["test_round_flats"][0]["id"], w.flatA["id"]);

  // Without !inner the parents stay, with empty lists.
  auto left = w.admin.get("test_rounds?select=id,test_round_flats(id)&test_round_flats.progress=neq.finished");
  ASSERT_EQ(left.status, 200) << left.body;
  EXPECT_EQ(left.json().size(), 2u);

  // Filtering on a to-one embed through its alias, inner.
  auto byDate = w.admin.get("test_round_flats?select=id,round:test_rounds!inner(work_date)&round.work_date=eq.2026-03-02");
  ASSERT_EQ(byDate.status, 200) << byDate.body;
  ASSERT_EQ(byDate.json().size(), 1u);
  EXPECT_EQ(byDate.json()[0]["id"], w.flatC["id"]);
  EXPECT_EQ(byDate.json()[0]["round"]["work_date"], "2026-03-02");
}

TEST(RestRead, RelationshipErrorsAndSelfReference) {
  RoundsWorld w;
  auto ambiguous = w.admin.get("test_rounds?select=id,profiles(full_name)");
  EXPECT_EQ(ambiguous.status, 300) << ambiguous.body;
  EXPECT_EQ(ambiguous.json()["code"], "PGRST201");
  auto none = w.admin.get("test_rounds?select=id,test_items(id)");
  EXPECT_EQ(none.status, 400);
  EXPECT_EQ(none.json()["code"], "PGRST200");

  json parent = created(w.admin.post("test_tasks", {{"title", "parent"}}, kReturnRows))[0];
  created(w.admin.post("test_tasks", json::array({{{"title", "child 1"}, {"parent_task_id", parent["id"]}},
                                                  {{"title", "child 2"}, {"parent_task_id", parent["id"]}}}),
                       kReturnRows));
  // The table refers to itself, so the hint names the column parent_task_id, and the embed lists
  // the children of a task. The is.null filter applies to the outer rows and keeps the two
  // children from also appearing at the top level.
  auto tree = w.admin.get("test_tasks?select=title,subtasks:test_tasks!parent_task_id(title)&parent_task_id=is.null");
  ASSERT_EQ(tree.status, 200) << tree.body;
  ASSERT_EQ(tree.json().size(), 1u);
  EXPECT_EQ(tree.json()[0]["subtasks"].size(), 2u);
}

struct ItemsWorld {
  pobitest::TestOrg org = pobitest::makeOrg({"admin"});
  RestClient admin = org.admin().client();
  ItemsWorld() {
    resttest::ensureTestSchema();
    // Ids are global across organisations: a random block for this world.
    int start = 1000 + static_cast<int>(std::stoull(pobitest::uniqueSuffix().substr(0, 6), nullptr, 16) % 200000) * 10;
    json rows = json::array();
    // Each name serves a case: the capital in Banana separates like from ilike and shows the sort
    // order, the comma in "cherry, red" needs quoting in a list, and the last is a null. Names,
    // quantities and their order are repeated in the expected lists of the tests below.
    const char* names[] = {"apple", "Banana", "cherry, red", "date", nullptr};
    int qty[] = {1, 5, 10, 15, 20};
    for (int i = 0; i < 5; ++i) {
      // Odd positions (Banana, date) get the tags a and b, the others just b. A null name is
      // turned into a JSON null explicitly, because building a string from a null pointer is
      // undefined.
      json row = {{"id", start + i}, {"qty", qty[i]}, {"tags", i % 2 ? json::array({"a", "b"}) : json::array({"b"})},
                  {"name", names[i] ? json(names[i]) : json(nullptr)}};
      rows.push_back(row);
    }
    auto r = admin.post("test_items", rows);
    EXPECT_EQ(r.status, 201) << r.body;
  }
  // Sorts by qty, so expected lists must be written in ascending qty order. A null name is shown
  // as "<null>".
  std::vector<std::string> names(const std::string& query, const HeaderMap& h = {}) {
    auto r = admin.get("test_items?select=name&order=qty.asc&" + query, h);
    EXPECT_EQ(r.status, 200) << query << ": " << r.body;
    std::vector<std::string> out;
    // An error answer isn't a list of rows, so it is reported above and yields an empty list
    // instead of being read as names.
    if (r.status != 200) return out;
    for (auto& row : r.json()) out.push_back(row["name"].is_null() ? "<null>" : row["name"].get<std::string>());
    return out;
  }
};

TEST(RestRead, FilterOperators) {
  ItemsWorld w;
  using V = std::vector<std::string>;
  // Some cases worth tracing: cs asks for tags that contain a, cd for tags with nothing beyond b,
  // ov for tags sharing at least one value with the list. not.or=(qty.lt.10,qty.gt.15) leaves 10
  // and 15. The null name matches neither name.eq.date nor its like patterns, so that row appears
  // only through qty, tags or is.null.
  struct Case {
    const char* query;
    V expected;
  } cases[] = {
      {"qty=eq.5", {"Banana"}},
      {"qty=neq.5", {"apple", "cherry, red", "date", "<null>"}},
      {"qty=gt.10", {"date", "<null>"}},
      {"qty=gte.10&qty=lt.20", {"cherry, red", "date"}},
      {"qty=lte.1", {"apple"}},
      {"name=like.*an*", {"Banana"}},
      {"name=ilike.b*", {"Banana"}},
      {"name=is.null", {"<null>"}},
      {"name=not.is.null&qty=gt.5", {"cherry, red", "date"}},
      {"name=in.(apple,%22cherry,%20red%22)", {"apple", "cherry, red"}},
      {"qty=not.in.(1,5,10)", {"date", "<null>"}},
      {"tags=cs.%7Ba%7D", {"Banana", "date"}},
      {"tags=cd.%7Bb%7D", {"apple", "cherry, red", "<null>"}},
      {"tags=ov.(a,z)", {"Banana", "date"}},
      {"or=(qty.eq.1,name.eq.date)", {"apple", "date"}},
      {"or=(qty.eq.20,and(qty.gt.1,qty.lt.10))", {"Banana", "<null>"}},
      {"not.or=(qty.lt.10,qty.gt.15)", {"cherry, red", "date"}},
      {"or=(and(name.eq.apple,qty.eq.1),and(name.eq.date,qty.eq.15))", {"apple", "date"}},
  };
  for (auto& c : cases) EXPECT_EQ(w.names(c.query), c.expected) << c.query;
}

TEST(RestRead, OrderPagingAndCounts) {
  ItemsWorld w;
  using V = std::vector<std::string>;
  // Unlike ItemsWorld::names, this sets no order of its own, so that the query under test can.
  auto ordered = [&](const std::string& q) {
    auto r = w.admin.get("test_items?select=name&" + q);
    EXPECT_EQ(r.status, 200) << r.body;
    V out;
    for (auto& row : r.json()) out.push_back(row["name"].is_null() ? "<null>" : row["name"].get<std::string>());
    return out;
  };
  EXPECT_EQ(ordered("order=name.desc.nullslast&limit=2"), (V{"date", "cherry, red"}));
  // Expects Banana ahead of apple, which holds where capitals sort before small letters; a
  // collation that ignores case would put apple first.
  EXPECT_EQ(ordered("order=name.asc.nullsfirst&limit=2"), (V{"<null>", "Banana"}));
  // Descending qty is 20, 15, 10, 5, 1. The offset skips the 20, and the limit takes 15 and 10.
  EXPECT_EQ(ordered("order=qty.desc&limit=2&offset=1"), (V{"date", "cherry, red"}));

  // Range counts from zero and includes both ends, so 1-2 is the second and third row. The status
  // is 206 because the exact count, 5, shows that rows are left out.
  auto ranged = w.admin.get("test_items?select=name&order=qty.asc", {{"Range-Unit", "items"}, {"Range", "1-2"},
                                                                      {"Prefer", "count=exact"}});
  ASSERT_EQ(ranged.status, 206) << ranged.body;
  EXPECT_EQ(ranged.json().size(), 2u);
  EXPECT_EQ(ranged.header("Content-Range"), "1-2/5");
  // The same read with another range, on every serving thread once the first is kept on each: a new
  // connection goes to the next thread in turn.
  const int turns = 2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 1;
  // Going back to 1-2 after 3-4 shows that a read kept for one range doesn't answer with the rows
  // or the Content-Range of another.
  for (const auto& [range, rows] : std::vector<std::pair<std::string, V>>{{"1-2", {"Banana", "cherry, red"}},
                                                                        {"3-4", {"date", "<null>"}},
                                                                        {"1-2", {"Banana", "cherry, red"}}}) {
    for (int i = 0; i < turns; ++i) {
      auto r = w.admin.get("test_items?select=name&order=qty.asc",
                           {{"Range-Unit", "items"}, {"Range", range}, {"Prefer", "count=exact"}});
      V names;
      for (auto& row : r.json()) names.push_back(row["name"].is_null() ? "<null>" : row["name"].get<std::string>());
      ASSERT_EQ(names, rows) << range << ", turn " << i;
      ASSERT_EQ(r.header("Content-Range"), range + "/5") << range << ", turn " << i;
    }
  }
  auto all = w.admin.get("test_items?select=id", {{"Prefer", "count=exact"}});
  EXPECT_EQ(all.status, 200);
  EXPECT_EQ(all.header("Content-Range"), "0-4/5");
  // No row matches and no count was asked for, so both the range and the total are stars.
  auto none = w.admin.get("test_items?select=id&qty=gt.100");
  EXPECT_EQ(none.header("Content-Range"), "*/*");
}

TEST(RestRead, EmbeddedOrderLimitAndOrderByToOne) {
  RoundsWorld w;
  // The embedded limit counts within a parent. Round 1 has flats with sort_order 1 and 2, and the
  // descending order keeps the 2.
  auto r = w.admin.get("test_rounds?select=id,test_round_flats(sort_order)&order=work_date"
                       "&test_round_flats.order=sort_order.desc&test_round_flats.limit=1");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json()[0]["test_round_flats"], json::parse(R"([{"sort_order":2}])"));
  // Sorts the flats by a column of their to-one embed. The later round comes first, and its one
  // flat is flatC.
  auto byParent = w.admin.get("test_round_flats?select=id,round:test_rounds(work_date)&order=round(work_date).desc,sort_order");
  ASSERT_EQ(byParent.status, 200) << byParent.body;
  EXPECT_EQ(byParent.json()[0]["id"], w.flatC["id"]);
  // A filter on a table that isn't in the select is an error, not silently ignored.
  auto notEmbedded = w.admin.get("test_rounds?select=id&test_round_flats.progress=eq.x");
  EXPECT_EQ(notEmbedded.status, 400);
  EXPECT_EQ(notEmbedded.json()["code"], "PGRST108");
}

TEST(RestRead, SingleObjectNeedsExactlyOneRow) {
  ItemsWorld w;
  HeaderMap one = {{"Accept", "application/vnd.pgrst.object+json"}};
  auto r = w.admin.get("test_items?select=name,qty&qty=eq.5", one);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json(), json::parse(R"({"name":"Banana","qty":5})"));
  // The first query matches no row, the second four (5, 10, 15 and 20). Both get the same code and
  // message.
  for (const char* q : {"qty=eq.999", "qty=gt.1"}) {
    auto bad = w.admin.get(std::string("test_items?select=name&") + q, one);
    EXPECT_EQ(bad.status, 406) << q;
    EXPECT_EQ(bad.json()["code"], "PGRST116");
    EXPECT_EQ(bad.json()["message"], "JSON object requested, multiple (or no) rows returned");
  }
}

TEST(RestRead, TimestampsKeepMicroseconds) {
  ItemsWorld w;
  auto patch = w.admin.patch("test_items?qty=eq.5", {{"seen_at", "2026-01-02T03:04:05.123456Z"}}, kReturnRows);
  ASSERT_EQ(patch.status, 200) << patch.body;
  // The text is compared whole, so digits lost after the milliseconds would fail, and the Z comes
  // back as +00:00.
  EXPECT_EQ(patch.json()[0]["seen_at"], "2026-01-02T03:04:05.123456+00:00");
}

// A read runs under what the caller's token and connection say, whatever the client writes about
// itself, and each of two callers in turn on the same gateway under its own.
TEST(RestRead, ReadsRunUnderTheCallersOwnSettings) {
  resttest::ensureTestSchema();
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker"});
  // An unusual time-out, so that finding it in the session shows it came from this gateway's
  // settings.
  resttest::LocalGateway gateway([](gw::Config& c) { c.statementTimeoutMs = 4321; });
  // The admin comes again after the worker, so that settings left over from the previous caller
  // would show in either direction.
  for (const auto* member : {&org.admin(), &org.byRole("worker"), &org.admin()}) {
    auto r = gateway.send("GET", "/rest/v1/test_request_settings",
                          {{"apikey", pobitest::backendEnv().anonKey},
                           {"Authorization", "Bearer " + member->token},
                           {"X-Forwarded-For", "203.0.113.9"}});
    ASSERT_EQ(r.status, 200) << r.body;
    ASSERT_EQ(r.json().size(), 1u) << r.body;
    const json seen = r.json()[0];
    const std::vector<std::pair<const char*, std::string>> expected = {
        {"role", "authenticated"},
        {"sub", member->id},
        {"claim_role", "authenticated"},
        {"claims_sub", member->id},
        {"method", "GET"},
        {"path", "/rest/v1/test_request_settings"},
        {"statement_timeout", "4321ms"},
        {"forwarded_for", "127.0.0.1"},
    };
    // Each name must be a column of the answer: seen is const, and nlohmann's const operator[]
    // requires the key to exist.
    for (const auto& [name, value] : expected) EXPECT_EQ(seen[name], value) << name << " for " << member->role;
  }
}

TEST(RestRead, MaxRowsCapsEachRequestAndPagingContinues) {
  ItemsWorld w;
  resttest::LocalGateway gw2([](gw::Config& c) { c.maxRows = 2; });
  HeaderMap h = {{"apikey", pobitest::backendEnv().anonKey}, {"Authorization", "Bearer " + w.org.admin().token}};
  std::vector<std::string> seen;
  // Moves on by the rows received, not by the limit of 1000, which would skip what the cap held
  // back. The offsets run 0, 2, 4, 5. A page shorter than the limit doesn't mean the end here, so
  // the loop stops at an empty one.
  for (int offset = 0;; ) {
    auto r = gw2.send("GET", "/rest/v1/test_items?select=qty&order=qty&offset=" + std::to_string(offset) + "&limit=1000", h);
    ASSERT_EQ(r.status, 200) << r.body;
    auto rows = r.json();
    ASSERT_LE(rows.size(), 2u);
    if (rows.empty()) break;
    for (auto& row : rows) seen.push_back(row["qty"].dump());
    offset += static_cast<int>(rows.size());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "5", "10", "15", "20"}));
}

}  // namespace
