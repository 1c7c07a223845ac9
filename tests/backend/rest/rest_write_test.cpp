// Writes through the REST dialect: inserts, upserts, updates, deletes and function calls.
#include <gtest/gtest.h>

#include "tests/backend/rest/rest_fixture.h"

using nlohmann::json;
using pobitest::HeaderMap;

namespace {

// The first 7 hex digits of the suffix choose a block of eight ids, so a test may use id to id + 7
// without touching a neighbouring block. The remainder is at most 3999999, so the result lies
// between 5000000 and 36999992 and fits an int. Digits "000000a" give 10, and so 5000080. A suffix
// that doesn't begin with a hex digit makes stoull throw.
int freshItemId() {
  return 5000000 + static_cast<int>(std::stoull(pobitest::uniqueSuffix().substr(0, 7), nullptr, 16) % 4000000) * 8;
}

// The first insert stays in the table for the whole test, because the duplicate check at the end
// needs its id taken. The other inserts count up from that id.
TEST(RestWrite, InsertReturnsRowsOrNothing) {
  resttest::ensureTestSchema();
  auto org = pobitest::makeOrg({"admin"});
  auto admin = org.admin().client();
  int id = freshItemId();

  // No Prefer header is sent, so the answer to a successful insert is a bare 201 with an empty
  // body.
  auto minimal = admin.post("test_items", {{"id", id}, {"name", "one"}, {"qty", 1}});
  EXPECT_EQ(minimal.status, 201) << minimal.body;
  EXPECT_TRUE(minimal.body.empty());

  // A list, with the written rows sent back through a select that embeds nothing but renames.
  auto list = admin.post("test_items?select=ident:id,name,org_id",
                         json::array({{{"id", id + 1}, {"name", "two"}}, {{"id", id + 2}, {"name", "three"}}}),
                         {{"Prefer", "return=representation"}});
  ASSERT_EQ(list.status, 201) << list.body;
  json rows = list.json();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["ident"], id + 1);
  EXPECT_EQ(rows[1]["name"], "three");
  EXPECT_EQ(rows[0]["org_id"], org.id);  // filled on the server from the caller's organisation

  // The second object has no name. Rows of one list must share the same keys, so the request is
  // refused with the same code as JSON that doesn't parse.
  auto mismatched = admin.post("test_items", json::array({{{"id", id + 3}, {"name", "x"}}, {{"id", id + 4}}}));
  EXPECT_EQ(mismatched.status, 400);
  EXPECT_EQ(mismatched.json()["code"], "PGRST102");
  auto unknownColumn = admin.post("test_items", {{"id", id + 5}, {"colour", "red"}});
  EXPECT_EQ(unknownColumn.status, 400);
  EXPECT_EQ(unknownColumn.json()["code"], "PGRST204");
  auto badJson = admin.send("POST", "test_items", "{\"id\": ");
  EXPECT_EQ(badJson.status, 400);
  EXPECT_EQ(badJson.json()["code"], "PGRST102");
  // The name is new and only the id is taken, so the unique violation comes from the id. It is
  // answered as 409, not 400.
  auto duplicate = admin.post("test_items", {{"id", id}, {"name", "again"}});
  EXPECT_EQ(duplicate.status, 409);
  EXPECT_EQ(duplicate.json()["code"], "23505");
}

TEST(RestWrite, UpsertMergesOrIgnoresDuplicates) {
  resttest::ensureTestSchema();
  auto org = pobitest::makeOrg({"admin"});
  auto admin = org.admin().client();
  int id = freshItemId();
  ASSERT_EQ(admin.post("test_items", {{"id", id}, {"name", "pear"}, {"qty", 1}}).status, 201);

  // The new row collides on org_id and name, not on its id. Merging therefore overwrites the
  // stored id as well: the pear row goes from id with qty 1 to id + 1 with qty 7.
  auto merged = admin.post("test_items?on_conflict=org_id,name", {{"id", id + 1}, {"org_id", org.id}, {"name", "pear"}, {"qty", 7}},
                           {{"Prefer", "resolution=merge-duplicates,return=representation"}});
  ASSERT_EQ(merged.status, 201) << merged.body;
  // The merge above has freed id, so the only collision left is the one on_conflict names. The row
  // is skipped, and the representation is an empty list, still with 201.
  auto ignored = admin.post("test_items?on_conflict=org_id,name", {{"id", id}, {"org_id", org.id}, {"name", "pear"}, {"qty", 99}},
                            {{"Prefer", "resolution=ignore-duplicates,return=representation"}});
  ASSERT_EQ(ignored.status, 201) << ignored.body;
  EXPECT_EQ(ignored.json(), json::array());
  auto now = admin.get("test_items?select=id,qty&name=eq.pear");
  EXPECT_EQ(now.json(), json::parse("[{\"id\":" + std::to_string(id + 1) + ",\"qty\":7}]"));
}

TEST(RestWrite, UpdateAndDeleteOnlyFilteredRows) {
  resttest::ensureTestSchema();
  auto org = pobitest::makeOrg({"admin"});
  auto admin = org.admin().client();
  int id = freshItemId();
  ASSERT_EQ(admin.post("test_items", json::array({{{"id", id}, {"qty", 1}}, {{"id", id + 1}, {"qty", 2}},
                                                  {{"id", id + 2}, {"qty", 3}}})).status, 201);
  // Quantities 2 and 3 pass the filter and 1 does not. Both changed rows now hold 10, which the
  // delete further down uses to find them.
  auto updated = admin.patch("test_items?qty=gte.2&select=id,qty", {{"qty", 10}}, {{"Prefer", "return=representation"}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  EXPECT_EQ(updated.json().size(), 2u);
  EXPECT_EQ(updated.json()[0]["qty"], 10);
  auto quiet = admin.patch("test_items?id=eq." + std::to_string(id), {{"qty", 5}});
  EXPECT_EQ(quiet.status, 204);

  auto removed = admin.del("test_items?qty=eq.10&select=id", {{"Prefer", "return=representation"}});
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(removed.json().size(), 2u);
  // Read without a filter, the table shows just the row set to 5. This counts on the organisation
  // being new and on its members seeing its own rows only.
  auto left = admin.get("test_items?select=qty");
  EXPECT_EQ(left.json(), json::parse(R"([{"qty":5}])"));

  // No row has this quantity. A caller who asks for a single object can't be given an empty list,
  // so zero rows become a 406.
  auto single = admin.patch("test_items?qty=eq.404", {{"qty", 1}},
                            {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}});
  EXPECT_EQ(single.status, 406);
  EXPECT_EQ(single.json()["code"], "PGRST116");
}

TEST(RestWrite, FunctionsByNamedArguments) {
  resttest::ensureTestSchema();
  auto org = pobitest::makeOrg({"admin"});
  auto admin = org.admin().client();
  int id = freshItemId();
  ASSERT_EQ(admin.post("test_items", json::array({{{"id", id}, {"name", "a"}, {"qty", 3}}, {{"id", id + 1}, {"name", "b"}, {"qty", 30}}})).status, 201);

  auto scalar = admin.rpc("test_add", {{"a", 2}, {"b", 3}});
  ASSERT_EQ(scalar.status, 200) << scalar.body;
  EXPECT_EQ(scalar.body, "5");
  // Only a is given, and the answer 12 shows that b falls back to 10. With GET the arguments come
  // from the query string.
  auto withDefault = admin.get("rpc/test_add?a=2");
  EXPECT_EQ(withDefault.body, "12");

  auto rows = admin.rpc("test_items_above?select=name&order=qty.desc", {{"p_qty", 0}});
  ASSERT_EQ(rows.status, 200) << rows.body;
  EXPECT_EQ(rows.json(), json::parse(R"([{"name":"b"},{"name":"a"}])"));
  // p_qty is taken as the function's argument, while qty filters the rows it returns: 3 and 30 are
  // both above 0, but only 3 is below 10.
  auto filtered = admin.get("rpc/test_items_above?p_qty=0&select=name&qty=lt.10");
  EXPECT_EQ(filtered.json(), json::parse(R"([{"name":"a"}])"));

  // The function exists but takes no argument x. Functions are looked up by name and argument
  // names together, so this gets the same answer as an unknown function.
  auto missing = admin.rpc("test_add", {{"x", 1}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.json()["code"], "PGRST202");
  auto unknown = admin.rpc("no_such_function", json::object());
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.json()["code"], "PGRST202");

  // The app's own refusal codes reach the client with their message.
  auto refused = admin.rpc("test_refuse", {{"p_reason", "Start your shift before the flat."}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.json(), json::parse(R"({"code":"HK002","message":"Start your shift before the flat.",
                                             "details":null,"hint":"Clock in first."})"));
}

}  // namespace
