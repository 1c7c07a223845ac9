// Chat's rules in the database, through the REST service, storage and the realtime websocket as each
// member calls them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace {

using pobitest::superuserValue;
using pobitest::TestMember;

// Makes a write answer with the row as stored, so a test can compare what the client sent with
// what the database kept. Without it there would be no row for sent.json()[0] to read.
const pobitest::HeaderMap kReturnRow{{"Prefer", "return=representation"}};
// Sent as org_id in the rows members post here. It is not the organisation of any chat in these
// tests, so the real org.id in a stored row shows that the database fills the column itself.
const char* kNilOrg = "00000000-0000-0000-0000-000000000000";

// The id is made before the insert, so a test can name the row in later queries and can send the
// same id twice to meet the duplicate key.
std::string newId() { return superuserValue("select gen_random_uuid()"); }

// Yields the error code of a refused request, or "" when the body is no JSON, has no code, or is
// an array of rows, on which value() throws. An accepted write therefore never compares equal to
// "42501" (insufficient privilege), "23505" (unique violation) or "P0001" (an exception raised by
// the database's own code).
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}

pobitest::HttpResponse post(const TestMember& by, const std::string& channel, const std::string& id,
                            const std::string& body, json extra = json::object()) {
  json row = {{"id", id}, {"org_id", kNilOrg}, {"channel_id", channel}, {"sender_id", by.id}, {"body", body}};
  // Keys in extra replace the defaults above, so a test can forge a field: {"sender_id", admin.id}
  // overrides by.id. New keys such as payload are added to the row.
  row.update(extra);
  return by.client().post("chat_messages?select=id,sender_id,org_id,created_at,body", row, kReturnRow);
}

// The creator is not in p_members yet becomes a member: a group made with {ann.id} has two. A
// failed call is recorded with EXPECT, because ASSERT cannot be used in a function that returns a
// value, and the test goes on with an id that names no chat.
std::string group(const TestMember& admin, const std::vector<std::string>& others, const std::string& name = "Crew") {
  const std::string id = newId();
  auto r = admin.client().rpc("create_channel_v1", {{"p_id", id}, {"p_name", name}, {"p_members", others}});
  EXPECT_EQ(r.status, 200) << r.body;
  return id;
}

// The status check keeps an empty result honest: a refused or failed request also returns an empty
// set, but it fails the test first. Order and repeats are lost in the set, so it suits questions
// of which rows are visible, not how many.
std::set<std::string> column(const pobitest::HttpResponse& r, const std::string& key) {
  std::set<std::string> out;
  EXPECT_EQ(r.status, 200) << r.body;
  if (r.status != 200) return out;
  for (const auto& row : r.json()) out.insert(row[key].get<std::string>());
  return out;
}

// Counts as superuser, past the row rules that hide messages from a member. Deleted messages count
// too, since deleting only sets deleted_at, and so do the notices that pinning writes.
int messagesIn(const std::string& channel) {
  return std::stoi(superuserValue("select count(*) from public.chat_messages where channel_id = $1", {channel}));
}

// The path decides the kind of access: an upload names the bucket directly,
// "chat-attachments/...", while a member's download puts "authenticated/" before it.
pobitest::HttpResponse storage(const TestMember& by, const std::string& method, const std::string& path,
                               const std::string& body = {}) {
  return by.client().send(method, "/storage/v1/object/" + path, body, {{"Content-Type", "text/plain"}});
}

// Ann is the control for Ben: where both make the same request and hers succeeds, his empty or
// refused answer comes from his not being in the group and not from a faulty request. The
// superuser counts then show that a refused write left nothing behind.
TEST(ChatRules, AnOutsiderOfAChatReadsWritesSubscribesToAndDownloadsNothingOfIt) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& admin = org.admin();
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);  // in the organisation, not in the group
  const std::string crew = group(admin, {ann.id});
  const std::string said = newId();
  ASSERT_EQ(post(ann, crew, said, "Keys under the mat").status, 201);
  const std::string file = org.id + "/" + crew + "/1700000000000-keys.txt";
  ASSERT_LT(storage(ann, "POST", "chat-attachments/" + file, "code 4412").status, 300);

  // Ann sees the group; Ben, of the same organisation, sees nothing of it anywhere.
  EXPECT_EQ(column(ann.client().get("chat_messages?select=id&channel_id=eq." + crew), "id"),
            std::set<std::string>{said});
  // Reading a chat one is not in is no error: the service answers 200 with no rows, which column()
  // insists on. Writes and procedure calls, further down, are refused with a code instead.
  for (const std::string table : {"chat_messages", "chat_members", "chat_reactions", "chat_pins", "chat_poll_votes"})
    EXPECT_TRUE(column(ben.client().get(table + "?select=channel_id&channel_id=eq." + crew), "channel_id").empty())
        << table;
  EXPECT_TRUE(column(ben.client().get("chat_channels?select=id&id=eq." + crew), "id").empty());
  // Asked without a filter, as a member's chat list would be. Only the group's absence is checked,
  // since Ben's list may rightly hold other chats, such as the general channel.
  EXPECT_EQ(column(ben.client().get("chat_channel_summary?select=channel_id"), "channel_id").count(crew), 0u);
  EXPECT_EQ(column(ann.client().get("chat_channel_summary?select=channel_id"), "channel_id").count(crew), 1u);

  // Writes: a message, a reaction, a read mark, the media and a pin are refused, and nothing lands.
  EXPECT_EQ(code(post(ben, crew, newId(), "Let me in")), "42501");
  EXPECT_EQ(messagesIn(crew), 1);
  auto react = ben.client().post("chat_reactions", {{"org_id", kNilOrg}, {"channel_id", crew}, {"message_id", said},
                                                    {"user_id", ben.id}, {"emoji", "👍"}});
  EXPECT_GE(react.status, 400) << react.body;
  // Two kinds of procedure are tried: those given the chat and those given only a message. For the
  // second kind the database has to find the chat from the message before it can tell that Ben is
  // no member.
  for (const auto& [name, args] : std::vector<std::pair<std::string, json>>{
           {"mark_chat_read", {{"p_channel", crew}}},
           {"mark_chat_unread", {{"p_channel", crew}}},
           {"chat_channel_media", {{"p_channel", crew}, {"p_before", nullptr}, {"p_limit", 13}}},
           {"chat_channel_media_count", {{"p_channel", crew}}},
           {"pin_chat_message", {{"p_message", said}, {"p_hours", 24}}},
           {"chat_report_v1", {{"p_message", said}, {"p_reason", "nosy"}}}})
    EXPECT_EQ(code(ben.client().rpc(name, args)), "42501") << name;
  EXPECT_EQ(superuserValue("select count(*) from public.chat_reactions where message_id = $1", {said}), "0");
  EXPECT_EQ(superuserValue("select count(*) from public.chat_pins where channel_id = $1", {crew}), "0");
  EXPECT_EQ(ben.client().post("chat_members", {{"channel_id", crew}, {"user_id", ben.id}}).status / 100, 4);
  EXPECT_EQ(superuserValue("select count(*) from public.chat_members where channel_id = $1", {crew}), "2");
  // An update that reaches no row still answers 204, so the status alone proves nothing here. The
  // superuser query after it is the real check that Ben deleted nothing; the same pair of steps
  // returns in the tests below.
  EXPECT_EQ(ben.client().patch("chat_messages?id=eq." + said, {{"deleted_at", "2020-01-01T00:00:00Z"}}).status, 204);
  EXPECT_EQ(superuserValue("select deleted_at is null from public.chat_messages where id = $1", {said}), "t");

  // Files of the chat's folder: Ann reads hers, Ben neither reads nor adds.
  EXPECT_EQ(storage(ann, "GET", "authenticated/chat-attachments/" + file).body, "code 4412");
  EXPECT_GE(storage(ben, "GET", "authenticated/chat-attachments/" + file).status, 400);
  EXPECT_GE(storage(ben, "POST", "chat-attachments/" + org.id + "/" + crew + "/1-x.txt", "x").status, 400);

  // The chat's realtime channel is private to its members, whatever the client asks.
  auto ws = std::make_unique<rttest::WsClient>(rttest::sharedGateway().port(), pobitest::backendEnv().anonKey);
  // Both joins go over one socket with the same "private": false and differ only in the token and
  // the topic's last number. The answer therefore follows the member's token, not the flag or the
  // connection.
  EXPECT_EQ(ws->join("chat-" + crew + "-1", {{"private", false}}, ben.token)["status"], "error");
  EXPECT_EQ(ws->join("chat-" + crew + "-2", {{"private", false}}, ann.token)["status"], "ok");
}

TEST(ChatRules, AMessageIsTheCallersInTheChatsOrganisationAtTheServersTime) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& admin = org.admin();
  const auto& ann = org.byRole("worker");
  // The procedure answers with a bare JSON string, so the body is parsed to take the quotes off
  // the id.
  const std::string dm = json::parse(ann.client().rpc("open_dm", {{"p_other", admin.id}}).body).get<std::string>();
  EXPECT_EQ(json::parse(admin.client().rpc("open_dm", {{"p_other", ann.id}}).body).get<std::string>(), dm)
      << "one direct chat for the two, whoever opens it";
  // A separate organisation, so the count below can ask for exactly zero direct chats in it; the
  // first one already holds the chat between Ann and the admin.
  auto pair = pobitest::makeOrg({"admin", "worker", "worker"});
  EXPECT_EQ(code(pair.byRole("worker", 0).client().rpc("open_dm", {{"p_other", pair.byRole("worker", 1).id}})),
            "42501")
      << "workers write to the office, not to each other";
  EXPECT_EQ(superuserValue("select count(*) from public.chat_channels where org_id = $1 and kind = 'dm'", {pair.id}),
            "0");

  const std::string id = newId();
  // Every field here that the server should decide is sent with a false value: another sender, the
  // nil organisation, a date in 2001, a deletion and a forged "pinned" notice. The row must come
  // back as Ann's, in her organisation, with the spaces around the body trimmed.
  auto sent = post(ann, dm, id, "  On my way  ",
                   {{"sender_id", admin.id}, {"created_at", "2001-01-01T00:00:00Z"},
                    {"deleted_at", "2001-01-01T00:00:00Z"}, {"payload", {{"system", "pinned"}}}});
  ASSERT_EQ(sent.status, 201) << sent.body;
  const json row = sent.json()[0];
  EXPECT_EQ(row["sender_id"], ann.id);
  EXPECT_EQ(row["org_id"], org.id);
  EXPECT_EQ(row["body"], "On my way");
  // The one-minute window allows for the time between the insert and this query, while the forged
  // 2001 date falls far outside it. The empty payload shows that a member cannot pass a message
  // off as a system notice.
  EXPECT_EQ(superuserValue("select created_at > now() - interval '1 minute' and deleted_at is null "
                           "and payload = '{}' from public.chat_messages where id = $1", {id}),
            "t");

  // A repeat of the same id is a duplicate key and changes nothing.
  EXPECT_EQ(code(post(ann, dm, id, "Changed")), "23505");
  EXPECT_EQ(superuserValue("select body from public.chat_messages where id = $1", {id}), "On my way");

  // Only deleting and closing a poll change a message, on the server's clock; only its sender or
  // the chat's admins do it.
  EXPECT_EQ(admin.client().patch("chat_messages?id=eq." + id, {{"deleted_at", "2001-01-01T00:00:00Z"}}).status, 204);
  EXPECT_EQ(superuserValue("select deleted_at is null from public.chat_messages where id = $1", {id}), "t");
  // Changing the text is refused outright, unlike the admin's silent 204 above. Ann's deletion
  // next is accepted, but the 2001 date she sends is replaced by the server's time, and the body
  // stays in the row.
  EXPECT_EQ(ann.client().patch("chat_messages?id=eq." + id, {{"body", "Rewritten"}}).status / 100, 4);
  EXPECT_EQ(ann.client().patch("chat_messages?id=eq." + id, {{"deleted_at", "2001-01-01T00:00:00Z"}}).status, 204);
  EXPECT_EQ(superuserValue("select deleted_at > now() - interval '1 minute' and body = 'On my way' "
                           "from public.chat_messages where id = $1", {id}),
            "t");
}

// Paging uses created_at alone as its cursor, which works only if no two messages of a chat share
// one. If the 7th and 8th newest had the same time, a page of seven would end on the first and
// "lt" would skip the second for good.
TEST(ChatRules, MessagesOfOneChatNeverShareAnInstantSoPagingIsExact) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& admin = org.admin();
  const std::string crew = group(admin, {org.byRole("worker").id});
  // Forty rows in one statement: one transaction, one now(), within a millisecond or two.
  pobitest::asSuperuser(
      "insert into public.chat_messages (id, org_id, channel_id, sender_id, body) "
      "select gen_random_uuid(), $1, $2, $3, 'n' || g from generate_series(1, 40) g",
      {org.id, crew, admin.id});
  EXPECT_EQ(superuserValue("select count(distinct created_at) from public.chat_messages where channel_id = $1", {crew}),
            "40");

  // Seven at a time, each page before the oldest of the last: all forty once, newest first.
  std::vector<std::string> seen;
  std::string before;
  // Forty rows by seven make five full pages, a sixth of five and a seventh that is empty and ends
  // the loop. The bound of ten stops the test from running on if the cursor ever failed to move.
  for (int page = 0; page < 10; ++page) {
    std::string q = "chat_messages?select=id,created_at&channel_id=eq." + crew + "&order=created_at.desc&limit=7";
    if (!before.empty()) q += "&created_at=lt." + before;
    auto r = admin.client().get(q);
    ASSERT_EQ(r.status, 200) << r.body;
    if (r.json().empty()) break;
    for (const auto& m : r.json()) seen.push_back(m["id"]);
    // The order is newest first, so the last row of a page is its oldest and becomes the limit of
    // the next one. Its time must keep the fraction, because many of the forty rows fall within
    // the same second.
    before = r.json().back()["created_at"].get<std::string>();
    ASSERT_NE(before.find('.'), std::string::npos) << "microseconds travel in the JSON: " << before;
    // A bare "+" in a query string is read as a space, which would spoil the offset: "+00:00" has
    // to travel as "%2B00:00".
    if (auto plus = before.find('+'); plus != std::string::npos) before.replace(plus, 1, "%2B");
  }
  // Both sizes are needed. A run that lost one message and repeated another would still give 40 in
  // the list, but only 39 in the set.
  EXPECT_EQ(seen.size(), 40u);
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 40u);
}

// The steps build on one another: the group is made admins-only at the start and stays so, which
// is why the later messages come from the admin.
TEST(ChatRules, PostingRulesMembersAndReadMarks) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& admin = org.admin();
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  const std::string crew = group(admin, {ann.id, ben.id});

  // Admins only: a member's post is refused with the admins-only words, an admin's goes through.
  EXPECT_EQ(admin.client().patch("chat_channels?id=eq." + crew, {{"members_can_post", false}}).status, 204);
  EXPECT_EQ(ann.client().patch("chat_channels?id=eq." + crew, {{"members_can_post", true}}).status, 204);
  EXPECT_EQ(superuserValue("select members_can_post from public.chat_channels where id = $1", {crew}), "f")
      << "only the group's admins change it";
  // P0001 is the code of any exception the database raises itself, so the words are checked as
  // well to know which rule refused the post.
  auto refused = post(ann, crew, newId(), "Can I?");
  EXPECT_EQ(code(refused), "P0001");
  EXPECT_NE(refused.body.find("Only admins can post here"), std::string::npos);
  const std::string notice = newId();
  ASSERT_EQ(post(admin, crew, notice, "Bins on Friday").status, 201);
  EXPECT_EQ(messagesIn(crew), 1);

  // Unread until read; read marks only move through the procedure, and only forward.
  auto unread = [&](const TestMember& m) {
    auto r = m.client().get("chat_channel_summary?select=unread,unread_mention_ids&channel_id=eq." + crew);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json().empty() ? -1 : r.json()[0]["unread"].get<int>();
  };
  EXPECT_EQ(unread(ann), 1);
  EXPECT_EQ(unread(admin), 0) << "one's own message is read";
  // A mark in the year 2100 would hide every later message from the unread count, so a direct
  // write to the column has to fail even on one's own row.
  EXPECT_EQ(ann.client().patch("chat_members?channel_id=eq." + crew + "&user_id=eq." + ann.id,
                               {{"last_read_at", "2100-01-01T00:00:00Z"}})
                .status / 100,
            4);
  EXPECT_EQ(unread(ann), 1);
  EXPECT_EQ(ann.client().rpc("mark_chat_read", {{"p_channel", crew}}).status / 100, 2);
  EXPECT_EQ(unread(ann), 0);
  EXPECT_EQ(ann.client().rpc("mark_chat_unread", {{"p_channel", crew}}).body, "true");
  EXPECT_EQ(unread(ann), 1);

  // A delivery mark moves past a new message only: a second call with nothing new changes no row,
  // so the change its list hears does not make it call again.
  auto delivered = [&](const TestMember& m) {
    return superuserValue("select coalesce(last_delivered_at::text, '') from public.chat_members "
                          "where channel_id = $1 and user_id = $2", {crew, m.id});
  };
  // A member with no mark yet gets one at the first call.
  ASSERT_EQ(delivered(ben), "") << "nothing delivered to Ben yet";
  ASSERT_EQ(ben.client().rpc("mark_chat_delivered", json::object()).status / 100, 2);
  EXPECT_NE(delivered(ben), "") << "his first mark";
  ASSERT_EQ(ann.client().rpc("mark_chat_delivered", json::object()).status / 100, 2);
  const std::string first = delivered(ann);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(ann.client().rpc("mark_chat_delivered", json::object()).status / 100, 2);
  EXPECT_EQ(delivered(ann), first) << "nothing new since";
  ASSERT_EQ(post(admin, crew, newId(), "And the recycling").status, 201);
  ASSERT_EQ(ann.client().rpc("mark_chat_delivered", json::object()).status / 100, 2);
  EXPECT_GT(delivered(ann), first) << "past the new message";

  // Members: a worker adds nobody and makes nobody admin; the admin removes Ben, who then reads
  // nothing of the group and whose open channel of it is closed at once: by the check his removal
  // itself sets off, since the gateway's periodic check of every channel waits an hour. Another
  // test's change that has every channel asked again closes it as well, so a close counts only
  // when no such change came before it: Ben is put back and removed again until one does.
  auto other = pobitest::makeOrg({"admin"});
  EXPECT_EQ(admin.client().post("chat_members", {{"channel_id", crew}, {"user_id", other.admin().id}}).status / 100, 4)
      << "nobody of another organisation";
  // The request succeeds but the flag is not taken over, so only the stored value, read next,
  // shows that Ann did not make herself admin.
  EXPECT_EQ(ann.client().patch("chat_members?channel_id=eq." + crew + "&user_id=eq." + ann.id, {{"is_admin", true}})
                .status / 100,
            2);
  EXPECT_EQ(superuserValue("select is_admin from public.chat_members where channel_id = $1 and user_id = $2",
                           {crew, ann.id}),
            "f");
  // Declared before the gateway that is given its hook, and so destroyed after it: the hook's
  // object is there for as long as the gateway runs.
  rttest::AccessRechecksHeard heard(ben.id);
  rttest::RealtimeGateway gateway(0, [](gw::Config& c) { c.sessionCheckSeconds = 3600; }, heard.hook());
  const std::string name = "chat-" + crew + "-1";
  const std::string removal = "chat_members?channel_id=eq." + crew + "&user_id=eq." + ben.id;
  // Matches on table, kind and chat, not on the user, which is enough because Ben's is the only
  // row deleted from this group. The defaults in value() let changes without these keys count as
  // no match instead of throwing.
  const auto hisRemoval = [&](const json& change) {
    return change.value("table", "") == "chat_members" && change.value("type", "") == "DELETE" &&
           change.value("key", json::object()).value("channel_id", "") == crew;
  };
  bool closedByItsOwnCheck = false;
  // Each round must see the channel closed; what is repeated is only the proof of why it closed.
  // The loop ends at the first round in which no other change could have been the cause.
  for (int round = 0; round < 5 && !closedByItsOwnCheck; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // In the first round Ben is still a member from the group's creation. Later rounds begin after
    // his removal, and without putting him back the join below would be refused.
    if (round > 0) ASSERT_EQ(admin.client().post("chat_members", {{"channel_id", crew}, {"user_id", ben.id}}).status / 100, 2);
    // Starts the record afresh for this round, before the join, so that changes heard in an
    // earlier round do not count against it.
    heard.clear();
    auto ws = std::make_unique<rttest::WsClient>(gateway.port(), pobitest::backendEnv().anonKey);
    ASSERT_EQ(ws->join(name, {{"private", true}}, ben.token)["status"], "ok");
    if (round == 0) {
      EXPECT_EQ(ann.client().del(removal).status, 204);
      EXPECT_EQ(superuserValue("select count(*) from public.chat_members where channel_id = $1", {crew}), "3")
          << "a worker removes nobody";
    }
    ASSERT_EQ(admin.client().del(removal).status, 204);
    // The wait ends in an exception when no such message comes, and the catch turns it into a
    // failure that names the cause. FAIL also leaves the test, so no further round runs.
    try {
      ASSERT_EQ(ws->next(rttest::topicOf(name), "system", 30000)["payload"]["status"], "error");
    } catch (const std::exception& e) {
      FAIL() << "his channel stayed open after his removal: " << e.what();
    }
    closedByItsOwnCheck = heard.takenBesides(hisRemoval).empty();
  }
  EXPECT_TRUE(closedByItsOwnCheck) << "every close came after another change that has his channels asked again";
  EXPECT_TRUE(column(ben.client().get("chat_messages?select=id&channel_id=eq." + crew), "id").empty());
  // The group is still admins-only, yet the code is the outsider's 42501 and not the P0001 that
  // Ann got as a member: Ben is refused for not belonging to the chat.
  EXPECT_EQ(code(post(ben, crew, newId(), "Still here?")), "42501");
}

// The test neither creates the channel nor adds anyone to it: both come with the organisation and
// its members.
TEST(ChatRules, EveryMemberIsInTheGeneralChannelAndLeavesItWithTheOrganisation) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& ann = org.byRole("worker");
  const std::string general = superuserValue(
      "select id from public.chat_channels where org_id = $1 and kind = 'general'", {org.id});
  ASSERT_NE(general, "<null>");
  EXPECT_EQ(column(ann.client().get("chat_channel_summary?select=channel_id&kind=eq.general"), "channel_id"),
            std::set<std::string>{general});
  ASSERT_EQ(post(ann, general, newId(), "Hello all").status, 201);
  // Ann's token stays as it was and the test touches no chat row, so what shuts her out is the
  // membership's active flag, looked up when she calls.
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {org.id, ann.id});
  EXPECT_TRUE(column(ann.client().get("chat_messages?select=id&channel_id=eq." + general), "id").empty());
  EXPECT_EQ(code(post(ann, general, newId(), "Still here?")), "42501");
}


// Runs on one group whose state carries over: the poll is closed before the pins, and the note
// pinned there is the message reported later.
TEST(ChatRules, VotesPinsReportsAndOwnStatus) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& admin = org.admin();
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  const std::string crew = group(admin, {ann.id, ben.id});
  const std::string poll = newId();
  ASSERT_EQ(post(admin, crew, poll, "",
                 {{"kind", "poll"},
                  {"payload", {{"question", "Deep clean?"},
                               {"options", json::array({{{"id", "o1"}, {"text", "Tue"}}, {{"id", "o2"}, {"text", "Wed"}}})}}}})
                .status,
            201);
  // An upsert on message and user, so a member's second vote replaces the first instead of failing
  // on a duplicate key. The user_id sent is the admin's on purpose: the stored vote must still be
  // the caller's.
  auto vote = [&](const TestMember& m, const std::string& option) {
    return m.client().post("chat_poll_votes?on_conflict=message_id,user_id",
                           {{"org_id", kNilOrg}, {"channel_id", crew}, {"message_id", poll}, {"option_id", option},
                            {"user_id", admin.id}},
                           {{"Prefer", "resolution=merge-duplicates"}});
  };
  // Puts all votes in one string, so a single comparison checks voter, choice and number. Had
  // Ann's second vote been added and not replaced, it would read "<ann>=o1,<ann>=o2" instead of
  // "<ann>=o2".
  auto votes = [&] {
    return superuserValue("select string_agg(user_id::text || '=' || option_id, ',' order by option_id) "
                          "from public.chat_poll_votes where message_id = $1", {poll});
  };
  EXPECT_EQ(vote(ann, "o1").status, 201);
  EXPECT_EQ(vote(ann, "o2").status / 100, 2) << "a new vote replaces the old";
  EXPECT_EQ(vote(ann, "o9").status / 100, 4) << "no such option";
  EXPECT_EQ(votes(), ann.id + "=o2") << "the voter is the caller, once";
  EXPECT_EQ(ben.client().patch("chat_messages?id=eq." + poll, {{"closed_at", "2001-01-01T00:00:00Z"}}).status, 204);
  EXPECT_EQ(superuserValue("select closed_at is null from public.chat_messages where id = $1", {poll}), "t")
      << "only the poll's sender or an admin closes it";
  EXPECT_EQ(admin.client().patch("chat_messages?id=eq." + poll, {{"closed_at", "2001-01-01T00:00:00Z"}}).status, 204);
  EXPECT_EQ(vote(ben, "o1").status / 100, 4) << "a closed poll takes no votes";
  EXPECT_EQ(votes(), ann.id + "=o2");

  // Pins: a member pins while members may post, not once the group is for admins only.
  const std::string note = newId();
  ASSERT_EQ(post(ann, crew, note, "Linen on Thursday").status, 201);
  EXPECT_EQ(ann.client().rpc("pin_chat_message", {{"p_message", note}, {"p_hours", 24}}).status / 100, 2);
  // The notice is a message of its own, with "pinned" in its payload. Only the pin procedure gets
  // this through: the same payload posted by a member is stored empty, as an earlier test shows.
  EXPECT_EQ(superuserValue("select count(*) from public.chat_messages where channel_id = $1 "
                           "and payload ->> 'system' = 'pinned'", {crew}),
            "1")
      << "the chat hears of the pin";
  // The list's row tells the notice from a deleted message.
  const auto summary = ben.client().get("chat_channel_summary?select=last_system,last_preview,last_sender_id"
                                        "&channel_id=eq." + crew);
  ASSERT_EQ(summary.status, 200) << summary.body;
  ASSERT_EQ(summary.json().size(), 1u);
  EXPECT_EQ(summary.json()[0]["last_system"], "pinned");
  EXPECT_EQ(summary.json()[0]["last_sender_id"], ann.id);
  pobitest::asSuperuser("update public.chat_channels set members_can_post = false where id = $1", {crew});
  // Ben is a member, so he is refused by the posting rule with P0001 and not as an outsider with
  // 42501. The count after it shows that the pin is still there.
  EXPECT_EQ(code(ben.client().rpc("unpin_chat_message", {{"p_message", note}})), "P0001");
  EXPECT_EQ(superuserValue("select count(*) from public.chat_pins where message_id = $1", {note}), "1");
  // The group's admin still unpins, and the list's row names that notice too.
  ASSERT_EQ(admin.client().rpc("unpin_chat_message", {{"p_message", note}}).status / 100, 2);
  const auto unpinned = ben.client().get("chat_channel_summary?select=last_system,last_sender_id&channel_id=eq." + crew);
  ASSERT_EQ(unpinned.json().size(), 1u) << unpinned.body;
  EXPECT_EQ(unpinned.json()[0]["last_system"], "unpinned");
  EXPECT_EQ(unpinned.json()[0]["last_sender_id"], admin.id);

  // Reports: ten an hour, then the limit's hint.
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(ann.client().rpc("chat_report_v1", {{"p_message", note}, {"p_reason", "test"}}).status / 100, 2);
  // Same message and same reason as the ten before, so repeats count towards the limit too. The
  // text is checked because the client needs the hint to tell this refusal from others.
  auto eleventh = ann.client().rpc("chat_report_v1", {{"p_message", note}, {"p_reason", "test"}});
  EXPECT_NE(eleventh.body.find("pobi_too_many_reports"), std::string::npos) << eleventh.body;

  // A status is its member's own: the admin cannot set Ann's; Ann sets hers and pauses her chat.
  EXPECT_EQ(code(admin.client().patch("profiles?id=eq." + ann.id, {{"status_text", "Fired"}})), "42501");
  EXPECT_EQ(ann.client().patch("profiles?id=eq." + ann.id, {{"status_text", "On a break"}}).status, 204);
  EXPECT_EQ(superuserValue("select status_text from public.profiles where id = $1", {ann.id}), "On a break");
  EXPECT_EQ(ann.client().rpc("set_chat_pause_v1", {{"p_until", "2100-01-01T00:00:00Z"}}).status / 100, 2);
  EXPECT_EQ(superuserValue("select extract(year from notifications_paused_until)::int from public.notification_prefs "
                           "where user_id = $1", {ann.id}),
            "2100");
}

// Closing has three outcomes here: refused with a 4xx, answered 204 without effect, or done. A 204
// alone does not tell the last two apart, so isOpen() reads the row after it.
TEST(ChatRules, APollIsClosedByItsWriterOrTheOfficeRunningTheChatAndItsVotesThenStand) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const auto& admin = org.admin();
  const auto& manager = org.byRole("manager");
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  const std::string crew = group(admin, {manager.id, ann.id, ben.id});
  // Done as superuser because this test needs the flag set whoever may grant it; a worker setting
  // it on her own row has no effect, as shown above.
  auto makeAdmin = [&](const TestMember& m, const std::string& chat) {
    pobitest::asSuperuser("update public.chat_members set is_admin = true where channel_id = $1 and user_id = $2",
                          {chat, m.id});
  };
  makeAdmin(ann, crew);  // a worker who runs the group
  auto pollIn = [&](const TestMember& by, const std::string& chat) {
    const std::string id = newId();
    EXPECT_EQ(post(by, chat, id, "",
                   {{"kind", "poll"},
                    {"payload", {{"question", "Late round?"}, {"options", json::array({{{"id", "o1"}, {"text", "Yes"}}})}}}})
                  .status,
              201);
    return id;
  };
  auto close = [](const TestMember& by, const std::string& poll) {
    return by.client().patch("chat_messages?id=eq." + poll, {{"closed_at", "2001-01-01T00:00:00Z"}}).status;
  };
  auto isOpen = [](const std::string& poll) {
    return superuserValue("select closed_at is null from public.chat_messages where id = $1", {poll}) == "t";
  };

  const std::string poll = pollIn(ben, crew);
  // Cast while the poll is open, so that there is a vote to try to take back once it is closed.
  EXPECT_EQ(ann.client().post("chat_poll_votes", {{"org_id", kNilOrg}, {"channel_id", crew}, {"message_id", poll},
                                                  {"option_id", "o1"}, {"user_id", ann.id}}).status, 201);
  EXPECT_EQ(close(ann, poll) / 100, 4) << "a worker running the group does not close another's poll";
  EXPECT_EQ(close(manager, poll), 204);
  EXPECT_TRUE(isOpen(poll)) << "a manager who does not run the group does not close it";
  // The same manager and the same request as just before; only the group's admin flag is new.
  // Closing another's poll thus takes both an office role and running the group, as Ann has the
  // second without the first.
  makeAdmin(manager, crew);
  EXPECT_EQ(close(manager, poll), 204);
  EXPECT_FALSE(isOpen(poll)) << "the office running the group does";

  EXPECT_EQ(ann.client().del("chat_poll_votes?message_id=eq." + poll + "&user_id=eq." + ann.id).status / 100, 4);
  EXPECT_EQ(superuserValue("select count(*) from public.chat_poll_votes where message_id = $1", {poll}), "1")
      << "a closed poll's vote is not taken back";

  // Its writer closes their own; in a direct chat nobody else does, the office neither.
  const std::string own = pollIn(ann, crew);
  EXPECT_EQ(close(ann, own), 204);
  EXPECT_FALSE(isOpen(own));
  const std::string dm = json::parse(ann.client().rpc("open_dm", {{"p_other", admin.id}}).body).get<std::string>();
  // With the flag set, the admin has both things that let the manager close a poll in the group.
  // The refusal that follows can then only come from the chat being a direct one.
  makeAdmin(admin, dm);
  const std::string asked = pollIn(ann, dm);
  EXPECT_EQ(close(admin, asked) / 100, 4);
  EXPECT_TRUE(isOpen(asked));
}

}  // namespace
