// A found item is logged by any member with a name, a place it was found and a place it is kept; the
// backend fills the names and the keep-until. Only the office collects, once, and through the procedure.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace lost_found_rules {

using pobitest::superuserValue;
using pobitest::TestMember;

// Ids are made before the insert, so a test can look for the row afterwards even when the insert
// was refused.
std::string newId() { return superuserValue("select gen_random_uuid()"); }
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}
std::string column(const std::string& id, const std::string& col) {
  return superuserValue("select coalesce((select (" + col + ")::text from public.lost_found_items where id = $1), '<none>')",
                        {id});
}

struct Places {
  std::string flat, building, store, otherOrgFlat, retiredStore;
};

// Runs an insert as the superuser, committed, and answers the new row's id.
std::string made(const std::string& sql, const std::vector<std::string>& args) {
  const std::string id = newId();
  std::vector<std::string> all{id};
  // The new id goes in front, so it is $1 in the statement and the first of args is $2.
  all.insert(all.end(), args.begin(), args.end());
  pobitest::asSuperuser(sql, all);
  return id;
}

Places makePlaces(const pobitest::TestOrg& org, const pobitest::TestOrg& other) {
  Places p;
  p.flat = made("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {org.id});
  p.building =
      made("insert into public.flat_options (id, org_id, kind, label) values ($1, $2, 'building', 'Harbour House')",
           {org.id});
  p.store = made("insert into public.stock_locations (id, org_id, name, sort_order) values ($1, $2, 'Back office', 2)",
                 {org.id});
  // Sort order 1 puts it before Back office, although it is inserted later and also comes later by
  // name, so the storage list can show which order is used.
  made("insert into public.stock_locations (id, org_id, name, sort_order) values ($1, $2, 'Cellar', 1)", {org.id});
  p.retiredStore =
      made("insert into public.stock_locations (id, org_id, name, active) values ($1, $2, 'Old shed', false)", {org.id});
  p.otherOrgFlat = made("insert into public.flats (id, org_id, name) values ($1, $2, 'Elsewhere')", {other.id});
  return p;
}

// A row that is accepted as it stands, with single fields changed by the tests. The padded name is
// stored as "Black phone" and the description of spaces as null.
json item(const pobitest::TestOrg& org, const Places& p, const std::string& id) {
  return {{"id", id},
          {"org_id", org.id},
          {"category", "electronics"},
          {"name", "  Black phone  "},
          {"description", "   "},
          {"found_flat_id", p.flat},
          {"found_building_option_id", nullptr},
          {"found_on", "2026-03-01"},
          {"left_kind", "storage"},
          {"left_location_id", p.store},
          {"left_flat_id", nullptr},
          {"left_building_option_id", nullptr},
          {"left_link", nullptr}};
}

TEST(LostFoundRules, ALogIsCheckedAndFilledByTheBackend) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const Places p = makePlaces(org, other);
  const TestMember& ann = org.byRole("worker");

  struct Case {
    const char* what;
    json change;
    const char* code;
  };
  // LF001 answers a blank name, LF002 a found place that is missing or not in the row's
  // organisation, LF003 a left place that does not fit left_kind. For example, "place" is refused
  // although left_location_id is still filled, because a storage area does not count for that
  // kind.
  const std::vector<Case> refused = {
      {"no name", {{"name", "   "}}, "LF001"},
      {"no found place", {{"found_flat_id", nullptr}}, "LF002"},
      {"a flat of another organisation", {{"found_flat_id", p.otherOrgFlat}}, "LF002"},
      {"a flat option that is no building", {{"found_flat_id", nullptr}, {"found_building_option_id", p.store}}, "LF002"},
      {"storage without an area", {{"left_location_id", nullptr}}, "LF003"},
      {"a place without a flat", {{"left_kind", "place"}}, "LF003"},
      {"a link of words", {{"left_kind", "link"}, {"left_link", "by the door"}}, "LF003"},
      {"a photo of another folder", {{"photo_path", other.id + "/1-a.jpg"}}, "42501"},
      {"another organisation", {{"org_id", other.id}}, "LF002"},  // its flat is not there
  };
  for (const Case& c : refused) {
    const std::string id = newId();
    json row = item(org, p, id);
    // update() overwrites the named keys and keeps a null as a value, so a found_flat_id of null
    // is sent as null, not left out of the row.
    row.update(c.change);
    auto r = ann.client().post("lost_found_items", row);
    EXPECT_EQ(code(r), c.code) << c.what << ": " << r.body;
    EXPECT_EQ(column(id, "id"), "<none>") << c.what;
  }

  // The caller is the logger whatever is sent; a collection sent along is dropped.
  const std::string id = newId();
  json row = item(org, p, id);
  // These fields are replaced or dropped without an error, and the insert still answers 201. A
  // later patch of collected_at or keep_until is refused with LF005 instead.
  row.update({{"created_by", org.admin().id}, {"collected_at", "2026-03-02T10:00:00Z"},
              {"keep_until", "2030-01-01T00:00:00Z"}, {"left_link", "https://maps.example/x"}});
  ASSERT_EQ(ann.client().post("lost_found_items", row).status, 201);
  EXPECT_EQ(column(id, "created_by"), ann.id);
  EXPECT_EQ(column(id, "logged_by_name"), ann.fullName);
  EXPECT_EQ(column(id, "name"), "Black phone");
  EXPECT_EQ(column(id, "description"), "<none>");
  EXPECT_EQ(column(id, "found_place_name"), "Rose 4");
  EXPECT_EQ(column(id, "left_place_name"), "Back office");
  EXPECT_EQ(column(id, "left_link"), "<none>") << "a link beside a storage area is not kept";
  EXPECT_EQ(column(id, "collected_at"), "<none>");
  // The backend sets the date itself, from the current time, so the check is a window of 80 to 100
  // days and not an exact value.
  EXPECT_EQ(column(id, "keep_until > now() + interval '80 days' and keep_until < now() + interval '100 days'"), "true");
  EXPECT_EQ(code(ann.client().post("lost_found_items", row)), "23505") << "the same id twice";

  // Another organisation's member sees nothing of it.
  auto seen = other.admin().client().get("lost_found_items?id=eq." + id);
  EXPECT_EQ(seen.json().size(), 0u);
  auto storages = ann.client().rpc("lost_found_storages_v1", json::object());
  ASSERT_EQ(storages.status, 200) << storages.body;
  // Arrays compare in order: Cellar with sort order 1, then Back office with 2. Old shed is
  // inactive and must be missing. Cellar's id is looked up by name because Places does not keep
  // it.
  EXPECT_EQ(storages.json(), json::parse(R"([{"id":")" + superuserValue(
      "select id from public.stock_locations where org_id = $1 and name = 'Cellar'", {org.id}) +
      R"(","name":"Cellar"},{"id":")" + p.store + R"(","name":"Back office"}])"))
      << "active areas only, in their order";
  EXPECT_EQ(other.admin().client().rpc("lost_found_storages_v1", json::object()).json(), json::array());
}

// Ann's item passes through waiting, collected, waiting again and removed, and each block relies
// on the state left by the one before.
TEST(LostFoundRules, WhoEditsRemovesAndCollects) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const Places p = makePlaces(org, other);
  const TestMember& max = org.byRole("manager");
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bea = org.byRole("worker", 1);

  const std::string anns = newId(), beas = newId();
  ASSERT_EQ(ann.client().post("lost_found_items", item(org, p, anns)).status, 201);
  ASSERT_EQ(bea.client().post("lost_found_items", item(org, p, beas)).status, 201);

  // Edits: the logger while it waits, the office always; kinds clear the old kind's columns.
  EXPECT_EQ(ann.client().patch("lost_found_items?id=eq." + beas, {{"name", "Mine now"}}).status, 204);
  // The patch answers 204 even though it changed no row, so the status cannot tell a refusal from
  // an edit; the stored value has to be read.
  EXPECT_EQ(column(beas, "name"), "Black phone") << "another worker's item is out of reach";
  // The old left_location_id is not sent, yet the backend clears it for the new kind and takes the
  // place name from the building's label.
  ASSERT_EQ(ann.client().patch("lost_found_items?id=eq." + anns,
                               {{"left_kind", "place"}, {"left_building_option_id", p.building}}).status, 204);
  EXPECT_EQ(column(anns, "left_location_id"), "<none>");
  EXPECT_EQ(column(anns, "left_place_name"), "Harbour House");
  ASSERT_EQ(max.client().patch("lost_found_items?id=eq." + beas,
                               {{"left_kind", "link"}, {"left_link", "HTTPS://maps.example/a"}}).status, 204);
  EXPECT_EQ(column(beas, "left_location_id"), "<none>");
  EXPECT_EQ(column(beas, "left_place_name"), "<none>");
  EXPECT_EQ(code(ann.client().patch("lost_found_items?id=eq." + anns, {{"name", ""}})), "LF001");

  // The collection goes through the procedure only, for everyone.
  for (const TestMember* who : {&ann, &max}) {
    // Both callers may edit other fields of this waiting item, so LF005 is about the column and
    // not about the person.
    auto r = who->client().patch("lost_found_items?id=eq." + anns, {{"collected_at", "2026-03-02T10:00:00Z"}});
    EXPECT_EQ(code(r), "LF005") << who->role;
    EXPECT_EQ(code(who->client().patch("lost_found_items?id=eq." + anns, {{"keep_until", "2040-01-01T00:00:00Z"}})),
              "LF005") << who->role;
  }
  EXPECT_EQ(column(anns, "collected_at"), "<none>");

  struct Call {
    const char* what;
    const TestMember* by;
    std::string id;
    const char* code;
  };
  const std::string gone = newId();
  // Ann logged this item and still gets LF004. The other organisation's admin gets the same LF006
  // as for an id that was not inserted, so the answer does not tell that the item exists.
  for (const Call& c : std::vector<Call>{{"a worker", &ann, anns, "LF004"},
                                         {"an unknown item", &max, gone, "LF006"},
                                         {"another organisation's admin", &other.admin(), anns, "LF006"}}) {
    EXPECT_EQ(code(c.by->client().rpc("lost_found_set_collected_v1", {{"p_id", c.id}, {"p_collected", true}})), c.code)
        << c.what;
    EXPECT_EQ(column(anns, "collected_at"), "<none>") << c.what;
  }

  const std::string keptBefore = column(anns, "keep_until");
  ASSERT_EQ(max.client().rpc("lost_found_set_collected_v1", {{"p_id", anns}, {"p_collected", true}}).status, 204);
  const std::string collectedAt = column(anns, "collected_at");
  EXPECT_NE(collectedAt, "<none>");
  EXPECT_EQ(column(anns, "collected_by_name"), max.fullName);
  // Collecting shortens the keep-until from roughly three months to ten days after the collection.
  EXPECT_EQ(column(anns, "keep_until = collected_at + interval '10 days'"), "true");
  EXPECT_NE(column(anns, "keep_until"), keptBefore);

  // A different member makes the second call, so an overwritten collector would show in
  // collected_by_name. 55000 is PostgreSQL's code for an object not in the required state.
  auto twice = org.admin().client().rpc("lost_found_set_collected_v1", {{"p_id", anns}, {"p_collected", true}});
  EXPECT_EQ(code(twice), "55000") << "collected once";
  EXPECT_EQ(column(anns, "collected_at"), collectedAt);
  EXPECT_EQ(column(anns, "collected_by_name"), max.fullName);

  // Once collected, its logger no longer edits or removes it.
  EXPECT_EQ(ann.client().patch("lost_found_items?id=eq." + anns, {{"name", "Changed"}}).status, 204);
  EXPECT_EQ(column(anns, "name"), "Black phone");
  // As with the patch, 204 does not mean that a row was removed; the read below shows that it is
  // still there.
  EXPECT_EQ(ann.client().del("lost_found_items?id=eq." + anns).status, 204);
  EXPECT_NE(column(anns, "id"), "<none>");

  const std::string keptCollected = column(anns, "keep_until");
  ASSERT_EQ(max.client().rpc("lost_found_set_collected_v1", {{"p_id", anns}, {"p_collected", false}}).status, 204);
  EXPECT_EQ(column(anns, "collected_at"), "<none>");
  EXPECT_EQ(column(anns, "collected_by_name"), "<none>");
  EXPECT_EQ(column(anns, "keep_until"), keptCollected) << "undoing leaves the keep-until";

  // Removal: not another worker's, but the logger's own waiting item and anything for the office.
  EXPECT_EQ(bea.client().del("lost_found_items?id=eq." + anns).status, 204);
  EXPECT_NE(column(anns, "id"), "<none>");
  // The same request left the item in place while it was collected. It works now because the undo
  // made the item a waiting one again.
  EXPECT_EQ(ann.client().del("lost_found_items?id=eq." + anns).status, 204);
  EXPECT_EQ(column(anns, "id"), "<none>");
  EXPECT_EQ(max.client().del("lost_found_items?id=eq." + beas).status, 204);
  EXPECT_EQ(column(beas, "id"), "<none>");
}

}  // namespace lost_found_rules
