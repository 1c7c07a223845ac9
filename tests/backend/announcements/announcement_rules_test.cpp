// A post reaches everyone, the managers, the admins or chosen members of its organisation; nobody
// else reads it. Only admins and managers post and archive; receipts are one row per member and post.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

#include <set>

using nlohmann::json;

namespace announcement_rules {

using pobitest::superuserValue;
using pobitest::TestMember;

// Takes the backend's error code out of an answer. A body that isn't a JSON object makes json() or
// value() throw, and the catch turns that into an empty string. A write that wrongly succeeds with
// an empty body therefore shows up as a mismatch with the expected code, not as an exception that
// ends the test.
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}

// Counts through superuserValue rather than a member's client, so the result is what is stored and
// not what one member may read. The number comes back as text, so callers compare with "0" or "1".
// The table and the condition are joined into the SQL as written; values go in args and are named
// $1, $2 in the condition.
std::string count(const std::string& table, const std::string& where, const std::vector<std::string>& args) {
  return superuserValue("select count(*)::text from public." + table + " where " + where, args);
}

// Posts as the member and answers the new id.
std::string post(const TestMember& by, const std::string& org, const std::string& title, const std::string& audience) {
  auto r = by.client().post("announcements?select=id", json{{"org_id", org}, {"title", title}, {"audience", audience}},
                            {{"Prefer", "return=representation"}});
  // A function that returns a value can't use ASSERT, so a refused post is reported here with its
  // body and the at() calls below then throw and end the test.
  EXPECT_EQ(r.status, 201) << title << ": " << r.body;
  return r.json().at(0).at("id").get<std::string>();
}

// The request names no organisation, so whatever comes back is decided by the backend's own rules
// for this member. As a set, the result ignores order but also merges equal titles, so posts
// within a test need different ones.
std::set<std::string> titlesSeenBy(const TestMember& m) {
  auto r = m.client().get("announcements?select=title");
  EXPECT_EQ(r.status, 200) << r.body;
  std::set<std::string> out;
  for (const json& row : r.json()) out.insert(row.at("title").get<std::string>());
  return out;
}

// The member pointers own nothing. They are taken from org, so they are usable only while the
// organisation's members live.
struct Team {
  pobitest::TestOrg org, other;
  const TestMember *admin, *manager, *housekeeper, *handyman, *leaver;
};

// Builds one organisation with an admin, a manager and three workers, and a second one for the
// outsider. The workers share one role and are told apart by index; the housekeeper and handyman
// flags are then set straight in the database. The leaver is still active here, and a test that
// needs them gone switches the membership off itself.
Team makeTeam() {
  Team t{pobitest::makeOrg({"admin", "manager", "worker", "worker", "worker"}), pobitest::makeOrg({"admin"})};
  t.admin = &t.org.admin();
  t.manager = &t.org.byRole("manager");
  t.housekeeper = &t.org.byRole("worker", 0);
  t.handyman = &t.org.byRole("worker", 1);
  t.leaver = &t.org.byRole("worker", 2);
  pobitest::asSuperuser("update public.org_memberships set is_housekeeper = true where org_id = $1 and user_id = $2",
                        {t.org.id, t.housekeeper->id});
  pobitest::asSuperuser("update public.org_memberships set is_handyman = true where org_id = $1 and user_id = $2",
                        {t.org.id, t.handyman->id});
  return t;
}

TEST(AnnouncementRules, EachMemberReadsOnlyThePostsMeantForThem) {
  Team t = makeTeam();
  post(*t.manager, t.org.id, "Everyone", "all");
  post(*t.admin, t.org.id, "Office", "managers");
  post(*t.admin, t.org.id, "Admins", "admins");
  // A custom post reaches nobody by its audience alone; its people are added as separate rows,
  // next.
  const std::string toHousekeepers = post(*t.manager, t.org.id, "Housekeepers", "custom");
  auto added = t.manager->client().post(
      "announcement_recipients", json{{"announcement_id", toHousekeepers}, {"org_id", t.org.id}, {"profile_id", t.housekeeper->id}});
  ASSERT_EQ(added.status, 201) << added.body;
  // Done after the posts exist, so the leaver was a member when "Everyone" was written and must
  // lose it all the same.
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {t.org.id, t.leaver->id});

  struct Case {
    const char* who;
    const TestMember* member;
    std::set<std::string> titles;
  };
  // Four posts exist and each row lists exactly what is left for one reader. The manager gets
  // "Everyone" by audience, "Office" by role and "Housekeepers" as its author, but not "Admins".
  const std::vector<Case> cases = {
      {"admin: not a post for chosen people he is not among", t.admin, {"Everyone", "Office", "Admins"}},
      {"manager: not the admins' post; his own post for chosen people", t.manager, {"Everyone", "Office", "Housekeepers"}},
      {"housekeeper: everyone's and hers", t.housekeeper, {"Everyone", "Housekeepers"}},
      {"handyman: not the housekeepers' post", t.handyman, {"Everyone"}},
      {"a member who left", t.leaver, {}},
      {"another organisation's admin", &t.other.admin(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(titlesSeenBy(*c.member), c.titles) << c.who;

  // Asked for by id, the handyman still gets nothing, nor its people.
  EXPECT_EQ(t.handyman->client().get("announcements?id=eq." + toHousekeepers).json().size(), 0u);
  // The people are a table of their own, so hiding the post doesn't prove they are hidden. A
  // forbidden read is an empty list, not an error.
  EXPECT_EQ(t.handyman->client().get("announcement_recipients?announcement_id=eq." + toHousekeepers).json().size(), 0u);
  // The housekeeper reads the post with herself among its people.
  auto hers = t.housekeeper->client().get("announcements?select=id,announcement_recipients(profile_id)&id=eq." + toHousekeepers);
  ASSERT_EQ(hers.json().size(), 1u) << hers.body;
  EXPECT_EQ(hers.json()[0]["announcement_recipients"], json::parse(R"([{"profile_id":")" + t.housekeeper->id + "\"}]"));
}

TEST(AnnouncementRules, PostingArchivingAndPeopleAreTheOfficesAndChecked) {
  Team t = makeTeam();
  const std::string custom = post(*t.manager, t.org.id, "Chosen", "custom");
  const std::string forAll = post(*t.manager, t.org.id, "  Keys  ", "all");
  // One string checks three things: the title is stored without its outer spaces, the body that
  // was never sent is empty rather than null (a null would make the whole value null), and the
  // author is filled in although the request didn't name one.
  EXPECT_EQ(superuserValue("select title || '|' || body || '|' || (created_by = $2)::text from public.announcements where id = $1",
                           {forAll, t.manager->id}),
            "Keys||true");

  struct Refusal {
    const char* what;
    const TestMember* by;
    std::string path;
    json row;
    const char* code;
  };
  const std::string stranger = t.other.admin().id;
  // 42501 is PostgreSQL's code for missing privilege and 23514 for a failed check constraint.
  // AN002 answers both for a caller who isn't the author and for a post whose audience isn't
  // custom, so those rows differ in only one of the two.
  const std::vector<Refusal> refused = {
      {"a worker posts", t.housekeeper, "announcements", {{"org_id", t.org.id}, {"title", "Hi"}, {"audience", "all"}}, "42501"},
      {"a blank title", t.manager, "announcements", {{"org_id", t.org.id}, {"title", "   "}, {"audience", "all"}}, "AN001"},
      {"into another organisation", t.manager, "announcements", {{"org_id", t.other.id}, {"title", "Hi"}, {"audience", "all"}}, "42501"},
      {"an audience of its own", t.manager, "announcements", {{"org_id", t.org.id}, {"title", "Hi"}, {"audience", "cleaners"}}, "23514"},
      {"people of someone else's post", t.admin, "announcement_recipients",
       {{"announcement_id", custom}, {"org_id", t.org.id}, {"profile_id", t.handyman->id}}, "AN002"},
      {"people of a post for everyone", t.manager, "announcement_recipients",
       {{"announcement_id", forAll}, {"org_id", t.org.id}, {"profile_id", t.handyman->id}}, "AN002"},
      {"someone of another organisation", t.manager, "announcement_recipients",
       {{"announcement_id", custom}, {"org_id", t.org.id}, {"profile_id", stranger}}, "AN003"},
      // Not the author either: the author check answers first, the row policy would refuse it too.
      {"a worker adds people", t.housekeeper, "announcement_recipients",
       {{"announcement_id", custom}, {"org_id", t.org.id}, {"profile_id", t.handyman->id}}, "AN002"},
  };
  // Taken before the refusals and compared after them, so a post that was answered with an error
  // but still written would be noticed.
  const std::string posts = count("announcements", "org_id = $1", {t.org.id});
  for (const Refusal& c : refused) {
    auto r = c.by->client().post(c.path, c.row);
    EXPECT_EQ(code(r), c.code) << c.what << ": " << r.body;
  }
  EXPECT_EQ(count("announcements", "org_id = $1", {t.org.id}), posts) << "no refused post was written";
  EXPECT_EQ(count("announcement_recipients", "org_id = $1", {t.org.id}), "0");

  // Archiving: a worker changes nothing; the office archives once, at the backend's time; nothing else
  // of a post changes.
  auto byWorker = t.housekeeper->client().patch("announcements?id=eq." + forAll, json{{"archived_at", "2030-01-01T00:00:00Z"}});
  // The stored value is checked instead of the status, because an update that row policies filter
  // down to no rows can still be answered as a success.
  EXPECT_EQ(superuserValue("select coalesce(archived_at::text, '<none>') from public.announcements where id = $1", {forAll}),
            "<none>") << byWorker.body;
  EXPECT_EQ(code(t.manager->client().patch("announcements?id=eq." + forAll, json{{"title", "Changed"}})), "42501");
  ASSERT_LT(t.admin->client().patch("announcements?id=eq." + forAll, json{{"archived_at", "2030-01-01T00:00:00Z"}}).status, 300);
  // The request asked for 2030, so a time within the last minute can only have been set by the
  // backend.
  EXPECT_EQ(superuserValue("select (archived_at > now() - interval '1 minute' and archived_at <= now())::text "
                           "from public.announcements where id = $1", {forAll}),
            "true");
}

TEST(AnnouncementRules, ReceiptsAreOnePerMemberAndReadByTheAuthorAndTheOffice) {
  Team t = makeTeam();
  const std::string forAll = post(*t.manager, t.org.id, "Everyone", "all");
  const std::string toHousekeeper = post(*t.manager, t.org.id, "Housekeepers", "custom");
  ASSERT_EQ(t.manager->client()
                .post("announcement_recipients",
                      json{{"announcement_id", toHousekeeper}, {"org_id", t.org.id}, {"profile_id", t.housekeeper->id}})
                .status,
            201);
  // A plain insert, so a second one for the same member and post hits the unique key.
  const auto seen = [&](const TestMember& m, const std::string& id) {
    return m.client().post("announcement_reads", json{{"announcement_id", id}, {"profile_id", m.id}, {"org_id", t.org.id}});
  };
  // An upsert on post and member: it creates the receipt or updates the one there. The receipt's
  // owner is passed apart from the sender so that a test can try someone else's name, and the 2001
  // time is sent to show that it isn't kept.
  const auto ack = [&](const TestMember& m, const std::string& id, const std::string& whose) {
    return m.client().post("announcement_reads?on_conflict=announcement_id,profile_id",
                           json{{"announcement_id", id}, {"profile_id", whose}, {"org_id", t.org.id},
                                {"acknowledged_at", "2001-01-01T00:00:00Z"}},
                           {{"Prefer", "resolution=merge-duplicates"}});
  };

  ASSERT_EQ(seen(*t.housekeeper, toHousekeeper).status, 201);
  EXPECT_EQ(code(seen(*t.housekeeper, toHousekeeper)), "23505") << "seen twice";
  // Moves the seen time back an hour so that overwriting it would be visible. Kept, it is 60
  // minutes old and passes the 50 minute limit below; reset by an acknowledgement, it would be
  // seconds old and fail.
  pobitest::asSuperuser("update public.announcement_reads set read_at = now() - interval '1 hour' where announcement_id = $1",
                        {toHousekeeper});
  ASSERT_LT(ack(*t.housekeeper, toHousekeeper, t.housekeeper->id).status, 300);
  // Repeated on purpose: acknowledging again must succeed and still leave one row.
  ASSERT_LT(ack(*t.housekeeper, toHousekeeper, t.housekeeper->id).status, 300);
  EXPECT_EQ(superuserValue("select count(*) || '|' || bool_and(read_at < now() - interval '50 minutes') || '|' || "
                           "bool_and(acknowledged_at > now() - interval '1 minute') from public.announcement_reads "
                           "where announcement_id = $1",
                           {toHousekeeper}),
            "1|true|true")
      << "one row: the first seen time kept, acknowledged at the backend's time";

  // Acknowledged before ever seen: the backend fills the seen time.
  ASSERT_LT(ack(*t.handyman, forAll, t.handyman->id).status, 300);
  EXPECT_EQ(count("announcement_reads", "announcement_id = $1 and profile_id = $2 and read_at is not null "
                                        "and acknowledged_at is not null", {forAll, t.handyman->id}),
            "1");

  struct Refusal {
    const char* what;
    pobitest::HttpResponse r;
  };
  // The requests are sent while this list is built, so their effects are in place before the
  // counts below.
  const std::vector<Refusal> refused = {
      {"the handyman marks a post not meant for him", seen(*t.handyman, toHousekeeper)},
      {"the handyman acknowledges it", ack(*t.handyman, toHousekeeper, t.handyman->id)},
      {"a receipt in someone else's name", ack(*t.handyman, forAll, t.housekeeper->id)},
  };
  for (const Refusal& c : refused) EXPECT_EQ(code(c.r), "42501") << c.what << ": " << c.r.body;
  // The one row is the housekeeper's own from above; for the post to everyone it is the
  // handyman's.
  EXPECT_EQ(count("announcement_reads", "announcement_id = $1", {toHousekeeper}), "1");
  EXPECT_EQ(count("announcement_reads", "announcement_id = $1", {forAll}), "1");

  // Gives the post for everyone its second receipt, after the handyman's, so that the admin's 2
  // and the housekeeper's 1 below can tell reading all receipts from reading only one's own.
  ASSERT_EQ(seen(*t.housekeeper, forAll).status, 201);
  struct Reader {
    const char* who;
    const TestMember* member;
    std::string post;
    size_t rows;
  };
  // Being an admin isn't enough: the receipts of a custom post stay hidden from an admin who is
  // neither its author nor among its people.
  const std::vector<Reader> readers = {
      {"the author", t.manager, toHousekeeper, 1},
      {"an admin not meant to read the post", t.admin, toHousekeeper, 0},
      {"an admin, of a post for everyone", t.admin, forAll, 2},
      {"a worker: only her own", t.housekeeper, forAll, 1},
      {"another organisation's admin", &t.other.admin(), forAll, 0},
  };
  for (const Reader& c : readers)
    EXPECT_EQ(c.member->client().get("announcement_reads?announcement_id=eq." + c.post).json().size(), c.rows) << c.who;
}

}  // namespace announcement_rules
