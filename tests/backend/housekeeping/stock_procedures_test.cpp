// Stock places, items and counts through the REST service: which places each worker sees and counts,
// what only managers may do, names kept unique (ST004), and who and when a count records.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace stock_procedures {

using pobitest::asSuperuser;
using pobitest::superuserValue;

// A body that is not JSON, or has no string in its code field, gives "", so a comparison with an
// expected code fails as a plain mismatch instead of ending the test on an exception.
std::string code(const pobitest::HttpResponse& r) {
  try {
    const json body = r.json();
    return body.contains("code") && body["code"].is_string() ? body["code"].get<std::string>() : "";
  } catch (...) {
    return "";
  }
}

// The create and add procedures answer the new id as a bare JSON string. An error body is an
// object and gives "", so an empty id means that the call did not succeed.
std::string text(const pobitest::HttpResponse& r) {
  try {
    const json body = r.json();
    return body.is_string() ? body.get<std::string>() : "";
  } catch (...) {
    return "";
  }
}

// A manager, a housekeeper, a handyman and a worker of neither kind; a housekeepers' place, a
// handymen's place and a place for both, each holding towels; a second organisation's place.
struct Stock {
  // org stands before the four references because members are initialised in declaration order and
  // byRole reads org.
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker", "worker", "worker"});
  pobitest::TestOrg other = pobitest::makeOrg({"manager"});
  const pobitest::TestMember& manager = org.byRole("manager");
  const pobitest::TestMember& housekeeper = org.byRole("worker", 0);
  const pobitest::TestMember& handyman = org.byRole("worker", 1);
  const pobitest::TestMember& plain = org.byRole("worker", 2);
  std::string cupboard, van, shed, towels, otherPlace, otherItem;

  Stock() {
    // Each flag is set to the result of a comparison, for the whole organisation at once: the
    // housekeeper's row gets true and false, the handyman's false and true, the manager's and the
    // plain worker's false twice.
    asSuperuser("update public.org_memberships set is_housekeeper = user_id = $2, is_handyman = user_id = $3 "
                "where org_id = $1",
                {org.id, housekeeper.id, handyman.id});
    // The towels have to exist before the places are made. A place takes the general items there
    // are at its creation, and one added later is not put into it.
    towels = text(manager.client().rpc("add_stock_item_v1", {{"p_name", "Towels"}}));
    cupboard = place("Cupboard", "housekeepers");
    van = place("Van", "handymen");
    shed = place("Shed", "both");
    otherPlace = text(other.byRole("manager").client().rpc(
        "create_stock_location", {{"p_name", "Theirs"}, {"p_audience", "both"}, {"p_take_general", false}}));
    otherItem = text(other.byRole("manager").client().rpc("add_stock_item_v1", {{"p_name", "Soap"}}));
  }
  std::string place(const std::string& name, const std::string& audience) const {
    return text(manager.client().rpc("create_stock_location",
                                     {{"p_name", name}, {"p_audience", audience}, {"p_take_general", true}}));
  }
  // Read through the member's own client, so the list is what the backend lets that member see.
  // Names come sorted and joined, for example "Cupboard, Shed"; no rows give "".
  std::string seen(const pobitest::TestMember& who) const {
    const json rows = who.client().get("stock_location_summary?select=name&order=name").json();
    std::string out;
    for (const json& r : rows) out += (out.empty() ? "" : ", ") + r.at("name").get<std::string>();
    return out;
  }
  // Read as the superuser, so a row the workers cannot see would still show. string_agg over no
  // rows is null, and coalesce turns that into the "" that the test compares with.
  std::string counts() const {
    return superuserValue("select coalesce(string_agg(l.name || '=' || c.quantity, ', ' order by l.name), '') "
                          "from public.stock_counts c join public.stock_locations l on l.id = c.location_id "
                          "where c.org_id = $1",
                          {org.id});
  }
  pobitest::HttpResponse save(const pobitest::TestMember& who, const std::string& place, const std::string& item,
                              int quantity) const {
    // The inner braces make one object and json::array wraps it, so p_counts is a list with a
    // single entry holding the item and its quantity.
    return who.client().rpc("save_stock_counts_v1",
                            {{"p_location", place}, {"p_counts", json::array({{{"item_id", item}, {"quantity", quantity}}})}});
  }
};

TEST(StockProcedures, EachWorkerSeesAndCountsOnlyThePlacesOfTheirKind) {
  Stock s;
  // The constructor does not check its calls. With empty ids the refusals below could pass for the
  // wrong reason, since they accept whatever error status comes back.
  ASSERT_FALSE(s.towels.empty());
  ASSERT_FALSE(s.cupboard.empty());
  struct Case {
    const char* who;
    const pobitest::TestMember& member;
    std::string sees;
  };
  // A worker with neither flag sees the same places as the housekeeper, so the handymen's place is
  // the one held back from them.
  const std::vector<Case> cases{{"manager", s.manager, "Cupboard, Shed, Van"},
                                {"housekeeper", s.housekeeper, "Cupboard, Shed"},
                                {"handyman", s.handyman, "Shed, Van"},
                                {"neither kind", s.plain, "Cupboard, Shed"}};
  for (const Case& c : cases) EXPECT_EQ(s.seen(c.member), c.sees) << c.who;

  // Counting: a place the worker does not see, another organisation's place, an item the place does
  // not hold, a count out of bounds; then the rows written directly.
  struct Refusal {
    const char* what;
    // Held as a function so that the request is sent in the loop below, not while the list is
    // built. The lambdas refer to s, which outlives the list.
    std::function<pobitest::HttpResponse()> call;
  };
  const std::vector<Refusal> refused{
      {"housekeeper at the van", [&] { return s.save(s.housekeeper, s.van, s.towels, 3); }},
      {"handyman at the cupboard", [&] { return s.save(s.handyman, s.cupboard, s.towels, 3); }},
      {"another organisation's place", [&] { return s.save(s.manager, s.otherPlace, s.towels, 3); }},
      {"an item the place does not hold", [&] { return s.save(s.manager, s.cupboard, s.otherItem, 3); }},
      {"below zero", [&] { return s.save(s.manager, s.cupboard, s.towels, -1); }},
      {"above the bound", [&] { return s.save(s.manager, s.cupboard, s.towels, 1000000); }},
      {"a direct row at a place not counted",
       [&] {
         return s.handyman.client().post("stock_counts", {{"location_id", s.cupboard}, {"item_id", s.towels},
                                                          {"quantity", 3}});
       }},
  };
  for (const Refusal& r : refused) {
    const auto answer = r.call();
    EXPECT_GE(answer.status, 400) << r.what << ": " << answer.body;
  }
  EXPECT_EQ(s.counts(), "") << "nothing refused was written";

  // A worker counts their own place: the server stamps who and when, whatever was sent.
  ASSERT_EQ(s.save(s.housekeeper, s.cupboard, s.towels, 12).status, 204);
  // The highest count that is taken: 999999 passes here, while 1000000 was refused above.
  ASSERT_EQ(s.save(s.handyman, s.shed, s.towels, 999999).status, 204);
  // Zero is the lowest count, as -1 was refused. It goes to the same place and item as the 12, and
  // the list below shows one Cupboard entry with 0.
  ASSERT_EQ(s.save(s.housekeeper, s.cupboard, s.towels, 0).status, 204) << "a recount replaces the count";
  EXPECT_EQ(s.counts(), "Cupboard=0, Shed=999999");
  // Who and when are joined into one text: the worker's id, then "true" if the count is less than
  // a minute old. A null in either part would make the whole null, so both must be filled.
  EXPECT_EQ(superuserValue("select counted_by::text || (counted_at > now() - interval '1 minute')::text "
                           "from public.stock_counts where location_id = $1",
                           {s.cupboard}),
            s.housekeeper.id + "true");
  // The view turns the id stamped on the count into the worker's name. If it answered no row,
  // at(0) would throw and the test would fail.
  const json summary = s.housekeeper.client().get("stock_location_summary?select=name,last_counted_by_name&name=eq.Cupboard").json();
  EXPECT_EQ(summary.at(0).at("last_counted_by_name"), s.housekeeper.fullName);
}

// The steps build on one another: Sheets is added, renamed to SHEETS and then put first. Moving a
// step changes what the later checks must expect.
TEST(StockProcedures, OnlyManagersManageItemsAndPlacesAndNamesStayUnique) {
  Stock s;
  // Workers are refused every managing call and nothing is written.
  const std::string before =
      superuserValue("select count(*) || '/' || (select count(*) from public.stock_locations where org_id = $1) || '/' "
                     "|| (select string_agg(name || sort_order, ',' order by name) from public.stock_items "
                     "where org_id = $1) from public.stock_items where org_id = $1",
                     {s.org.id});
  struct Call {
    const char* name;
    json args;
  };
  // The ids are the organisation's own and the names are neither blank nor taken, so what is left
  // to refuse is the caller's role.
  const std::vector<Call> managing{
      {"add_stock_item_v1", {{"p_name", "Sheets"}}},
      {"add_stock_item_in_location", {{"p_location", s.cupboard}, {"p_name", "Sheets"}}},
      {"rename_stock_item_v1", {{"p_item", s.towels}, {"p_name", "Bath towels"}}},
      {"create_stock_location", {{"p_name", "Loft"}, {"p_audience", "both"}, {"p_take_general", true}}},
      {"reorder_stock_items", {{"p_ids", json::array({s.towels})}}},
      {"reorder_stock_locations", {{"p_ids", json::array({s.shed, s.cupboard})}}},
  };
  for (const Call& c : managing) {
    const auto r = s.housekeeper.client().rpc(c.name, c.args);
    EXPECT_EQ(code(r), "42501") << c.name << ": " << r.body;
  }
  // One text holds the number of items, the number of places, and the item names with their sort
  // order. It begins "1/3/Towels" here, so an added item, an added place or a new name would
  // change it.
  EXPECT_EQ(superuserValue("select count(*) || '/' || (select count(*) from public.stock_locations where org_id = $1) "
                           "|| '/' || (select string_agg(name || sort_order, ',' order by name) from "
                           "public.stock_items where org_id = $1) from public.stock_items where org_id = $1",
                           {s.org.id}),
            before)
      << "nothing refused was written";
  // Nor may a worker link items to a place directly.
  EXPECT_GE(s.housekeeper.client().post("stock_location_items", {{"location_id", s.shed}, {"item_id", s.towels}}).status,
            400);

  // A manager reaches only the organisation's own rows, and a name of spaces is no name.
  const std::vector<std::pair<Call, std::string>> outOfReach{
      {{"rename_stock_item_v1", {{"p_item", s.otherItem}, {"p_name", "Ours now"}}}, "42501"},
      {{"add_stock_item_in_location", {{"p_location", s.otherPlace}, {"p_name", "Ours now"}}}, "42501"},
      {{"add_stock_item_v1", {{"p_name", "   "}}}, "22023"},
      {{"create_stock_location", {{"p_name", " "}, {"p_audience", "both"}, {"p_take_general", false}}}, "22023"},
  };
  // 42501, PostgreSQL's insufficient privilege, answers an id of the other organisation; 22023,
  // its invalid parameter value, answers a name with nothing left after trimming.
  for (const auto& [c, expected] : outOfReach)
    EXPECT_EQ(code(s.manager.client().rpc(c.name, c.args)), expected) << c.name;
  // "Soap" alone shows that neither the rename nor the add reached the other organisation. This
  // has to run before Towels is added there further down.
  EXPECT_EQ(superuserValue("select string_agg(name, ',' order by name) from public.stock_items where org_id = $1",
                           {s.other.id}),
            "Soap")
      << "the other organisation's item keeps its name";

  // A name taken by another item, letter case and spaces aside, wherever it is written.
  const std::string sheets = text(s.manager.client().rpc("add_stock_item_v1", {{"p_name", "  Sheets "}}));
  ASSERT_FALSE(sheets.empty());
  const std::vector<Call> clashing{
      {"add_stock_item_v1", {{"p_name", "sheets"}}},
      {"add_stock_item_in_location", {{"p_location", s.cupboard}, {"p_name", " TOWELS"}}},
      {"rename_stock_item_v1", {{"p_item", sheets}, {"p_name", "towels"}}},
  };
  for (const Call& c : clashing) EXPECT_EQ(code(s.manager.client().rpc(c.name, c.args)), "ST004") << c.name;
  EXPECT_EQ(superuserValue("select string_agg(name, ',' order by name) from public.stock_items where org_id = $1",
                           {s.org.id}),
            "Sheets,Towels")
      << "a clash writes nothing, and a name is stored trimmed";
  // Keeping its own name in another case is no clash; another organisation's names are free.
  const auto renamed = s.manager.client().rpc("rename_stock_item_v1", {{"p_item", sheets}, {"p_name", "SHEETS"}});
  EXPECT_EQ(renamed.status, 200) << renamed.body;
  EXPECT_EQ(s.other.byRole("manager").client().rpc("add_stock_item_v1", {{"p_name", "Towels"}}).status, 200);

  // Reordering refuses an id of another organisation as a whole.
  EXPECT_EQ(code(s.manager.client().rpc("reorder_stock_items", {{"p_ids", json::array({sheets, s.otherItem})}})),
            "42501");
  ASSERT_EQ(s.manager.client().rpc("reorder_stock_items", {{"p_ids", json::array({sheets, s.towels})}}).status, 204);
  // Sorted by sort_order, not by name, so this reads back the order just sent. The capitals show
  // that the rename was stored.
  EXPECT_EQ(superuserValue("select string_agg(name, ',' order by sort_order) from public.stock_items where org_id = $1",
                           {s.org.id}),
            "SHEETS,Towels");

  // A new place takes the general items only when asked; an item made at a place is not general.
  const std::string here = text(s.manager.client().rpc("add_stock_item_in_location",
                                                       {{"p_location", s.cupboard}, {"p_name", "Mop"}}));
  const std::string empty = text(s.manager.client().rpc(
      "create_stock_location", {{"p_name", "Loft"}, {"p_audience", "both"}, {"p_take_general", false}}));
  // Made after Mop was added to the cupboard, so a cellar without Mop shows that such an item is
  // not handed to new places.
  const std::string full = text(s.manager.client().rpc(
      "create_stock_location", {{"p_name", "Cellar"}, {"p_audience", "both"}, {"p_take_general", true}}));
  const auto heldBy = [](const std::string& place) {
    return superuserValue("select coalesce(string_agg(i.name, ',' order by i.name), '') from "
                          "public.stock_location_items li join public.stock_items i on i.id = li.item_id "
                          "where li.location_id = $1",
                          {place});
  };
  EXPECT_EQ(heldBy(empty), "");
  EXPECT_EQ(heldBy(full), "SHEETS,Towels");
  // Towels came with the cupboard's creation and Mop from the add made there. Sheets is general
  // but younger than the cupboard, so it is missing.
  EXPECT_EQ(heldBy(s.cupboard), "Mop,Towels");
  EXPECT_EQ(superuserValue("select general::text from public.stock_items where id = $1", {here}), "false");
}

}  // namespace stock_procedures
