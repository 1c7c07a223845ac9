// Server functions over HTTP: the account functions against the shared database, unknown names,
// and a streamed answer that must reach the client event by event.
#include <utility>

#include <boost/asio.hpp>

#include <future>

#include <gtest/gtest.h>

#include "backend/gateway/functions/functions.h"
#include "tests/backend/storage/storage_fixture.h"

namespace {

using storagetest::callerHeaders;
using nlohmann::json;

// The tests share one gateway and one database, and rows made by one are not removed by the next.
// Each test therefore makes its own organisation or users and draws fresh names instead of
// counting on empty tables.
class ServerFunctions : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so a file or a registered function left by one
  // test is still there for those after it.
  static void SetUpTestSuite() { gw_ = new storagetest::TestGateway(); }
  static void TearDownTestSuite() { delete gw_; }

  static pobitest::HttpResponse call(const std::string& token, const std::string& name, const json& body) {
    return gw_->send("POST", "/functions/v1/" + name, callerHeaders(token, {{"Content-Type", "application/json"}}),
                     body.dump());
  }
  // An answer without an "error" field gives an empty string, so a call that wrongly succeeds
  // fails the comparison instead of throwing.
  static std::string errorOf(const pobitest::HttpResponse& r) { return r.json().value("error", ""); }

  // A member who signed up by phone: no e-mail address, so a username may be claimed.
  static pobitest::TestMember phoneMember(const std::string& orgId) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    pobitest::TestMember m;
    std::string digits;
    // Turns each character of the suffix into one digit by its code: 'a' is 97 and gives '7', '0'
    // is 48 and gives '8'. The cast keeps the remainder from being negative. The first six digits
    // then complete the phone number.
    for (char c : pobitest::uniqueSuffix()) digits += char('0' + (unsigned char)c % 10);
    m.id = tx.exec_params1("insert into auth.users (phone, phone_confirmed_at) values ($1, now()) returning id::text",
                           "4477009" + digits.substr(0, 6))[0]
               .c_str();
    tx.exec_params("insert into public.profiles (id, org_id, full_name) values ($1, $2, 'Phone Member')", m.id, orgId);
    tx.exec_params("insert into public.org_memberships (org_id, user_id) values ($1, $2)", orgId, m.id);
    // The gateway reads over connections of its own and sees these rows only once they are
    // committed. If an insert throws before this, the transaction rolls back and no half-made
    // member stays.
    tx.commit();
    m.token = pobitest::accessTokenFor(m.id);
    return m;
  }
  // Opens a new connection for each query, so it reads what is committed at that moment. The query
  // must take $1 and give exactly one row, or exec_params1 throws. The row returned keeps its
  // result alive after the connection is gone.
  static pqxx::row row(const std::string& sql, const std::string& id) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    return tx.exec_params1(sql, id);
  }
  // The fixed prefix makes the first character a letter, which the claim test needs to send the
  // name with a capital. That test also expects the name back as made, so the suffix must hold no
  // capitals.
  static std::string freshName() { return "fn_" + pobitest::uniqueSuffix().substr(0, 10); }

  static storagetest::TestGateway* gw_;
};

storagetest::TestGateway* ServerFunctions::gw_ = nullptr;

TEST_F(ServerFunctions, UnknownFunctionAndMissingSession) {
  auto r = call(pobitest::makeUser().token, "no-such-function", json::object());
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.json()["code"], "NOT_FOUND");
  // The empty token stands for a caller with no session. The call after it sends no headers at
  // all, not even the key, and must be refused with the same status.
  auto anon = call("", "claim-username", {{"username", "someone"}});
  EXPECT_EQ(anon.status, 401);
  EXPECT_FALSE(errorOf(anon).empty());
  auto noKey = gw_->send("POST", "/functions/v1/claim-username", {}, "{}");
  EXPECT_EQ(noKey.status, 401);
}

TEST_F(ServerFunctions, ClaimGivesAPhoneAccountAUsernameOnce) {
  auto org = pobitest::makeOrg({"admin"});
  auto member = phoneMember(org.id);
  const std::string name = freshName();

  // Each case is a body with the answer it must get. The number 42 checks that a value of the
  // wrong type is refused like a badly formed name and does not end in a server error.
  struct Refusal {
    json body;
    int status;
    std::string error;
  } refusals[] = {
      {{{"username", "ab"}}, 400, "invalid"},
      {{{"username", "Has Space"}}, 400, "invalid"},
      {{{"username", "bang!"}}, 400, "invalid"},
      {{{"username", 42}}, 400, "invalid"},
      {{{"action", "nonsense"}}, 400, "Unknown action"},
  };
  // All refused calls come from the member who claims a name further down. Had one of them stored
  // a name, that claim would be answered "has_username".
  for (const auto& c : refusals) {
    auto r = call(member.token, "claim-username", c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(errorOf(r), c.error) << c.body.dump();
  }

  // Answers the raw body, so the boolean is compared as the JSON text "true" or "false". It is
  // asked before and after the claim to show that the claim alone changes the answer.
  auto rpc = [&](const std::string& n) {
    return gw_->send("POST", "/rest/v1/rpc/username_available",
                     callerHeaders(member.token, {{"Content-Type", "application/json"}}), json{{"p_username", n}}.dump())
        .body;
  };
  EXPECT_EQ(rpc(name), "true");

  // Trimmed and lower-cased before anything else.
  auto ok = call(member.token, "claim-username", {{"username", "  " + std::string(1, char(std::toupper(name[0]))) + name.substr(1) + " "}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.json()["username"], name);
  // The account had only a phone number until now. The claim gives it an address built from the
  // username, so the name is checked in both tables.
  EXPECT_EQ(std::string(row("select email from auth.users where id = $1::uuid", member.id)[0].c_str()),
            name + "@users.pobi.local");
  EXPECT_EQ(std::string(row("select username from public.profiles where id = $1::uuid", member.id)[0].c_str()), name);
  EXPECT_EQ(rpc(name), "false");

  // A fresh name is sent so that "taken" cannot be the reason: the refusal must come from the name
  // the member already holds.
  auto twice = call(member.token, "claim-username", {{"username", freshName()}});
  EXPECT_EQ(errorOf(twice), "has_username");

  auto other = phoneMember(org.id);
  auto taken = call(other.token, "claim-username", {{"username", name}});
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(errorOf(taken), "taken");

  // An account made with an e-mail address can neither claim a username nor rename one, and each
  // refusal has its own error. Both calls use free names, so the state of the account decides.
  auto emailAccount = pobitest::makeUser();
  EXPECT_EQ(errorOf(call(emailAccount.token, "claim-username", {{"username", freshName()}})), "has_email");
  EXPECT_EQ(errorOf(call(emailAccount.token, "claim-username", {{"action", "rename"}, {"username", freshName()}})),
            "no_username");
}

TEST_F(ServerFunctions, RenameMovesTheSignInAddressAlong) {
  auto org = pobitest::makeOrg({"admin"});
  auto a = phoneMember(org.id);
  auto b = phoneMember(org.id);
  const std::string first = freshName(), second = freshName(), bs = freshName();
  ASSERT_EQ(call(a.token, "claim-username", {{"username", first}}).status, 200);
  ASSERT_EQ(call(b.token, "claim-username", {{"username", bs}}).status, 200);

  EXPECT_EQ(errorOf(call(a.token, "claim-username", {{"action", "rename"}, {"username", bs}})), "taken");
  // Renaming to the name she already holds succeeds: her own row does not count as "taken", while
  // the name held by the other member did.
  EXPECT_EQ(call(a.token, "claim-username", {{"action", "rename"}, {"username", first}}).status, 200);
  auto renamed = call(a.token, "claim-username", {{"action", "rename"}, {"username", second}});
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  EXPECT_EQ(std::string(row("select email from auth.users where id = $1::uuid", a.id)[0].c_str()),
            second + "@users.pobi.local");
  EXPECT_EQ(std::string(row("select username from public.profiles where id = $1::uuid", a.id)[0].c_str()), second);
  // The old name is free again.
  auto c = phoneMember(org.id);
  EXPECT_EQ(call(c.token, "claim-username", {{"username", first}}).status, 200);
}

TEST_F(ServerFunctions, SetNameCleansAndBounds) {
  auto org = pobitest::makeOrg({"worker"});
  const auto& m = org.members[0];
  // Blanks at both ends go and the inner run of space, tab and space becomes one space, so "  Ann
  // \t Lee\n " is stored as "Ann Lee".
  auto ok = call(m.token, "claim-username", {{"action", "set_name"}, {"full_name", "  Ann \t Lee\n "}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.json()["full_name"], "Ann Lee");
  // The name is kept twice, in the profile and in the metadata of the account. One query reads
  // both, so a write that reached just one of them shows.
  auto stored = row("select p.full_name, u.raw_user_meta_data->>'full_name' from public.profiles p "
                    "join auth.users u on u.id = p.id where p.id = $1::uuid",
                    m.id);
  EXPECT_EQ(std::string(stored[0].c_str()), "Ann Lee");
  EXPECT_EQ(std::string(stored[1].c_str()), "Ann Lee");

  // Sixty characters is the longest name accepted; the first case of the loop below has sixty-one.
  // The blank cases are refused because nothing is left of them after cleaning.
  EXPECT_EQ(call(m.token, "claim-username", {{"action", "set_name"}, {"full_name", std::string(60, 'x')}}).status, 200);
  for (const json& bad : {json(std::string(61, 'x')), json(" \t "), json(""), json(7), json(nullptr)}) {
    auto r = call(m.token, "claim-username", {{"action", "set_name"}, {"full_name", bad}});
    EXPECT_EQ(r.status, 400) << bad.dump();
    EXPECT_EQ(errorOf(r), "invalid_name") << bad.dump();
  }
}

TEST_F(ServerFunctions, DeactivateSelfSignsOutAndPausesMemberships) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& m = org.byRole("worker");
  // Signs in with the password to get a refresh token. It is tried again after the deactivation,
  // to show that the session cannot be renewed.
  auto signIn = gw_->send("POST", "/auth/v1/token?grant_type=password",
                          callerHeaders("", {{"Content-Type", "application/json"}}),
                          json{{"email", m.email}, {"password", m.password}}.dump());
  ASSERT_EQ(signIn.status, 200) << signIn.body;
  std::string refresh = signIn.json()["refresh_token"];

  auto r = call(m.token, "admin-users", {{"action", "deactivate_self"}});
  ASSERT_EQ(r.status, 200) << r.body;
  // bool_or is false only when no membership of the member is active, so one that was left on
  // would show. The last column counts the sessions still open.
  auto state = row("select p.active, (select bool_or(active) from public.org_memberships where user_id = p.id), "
                   "(select count(*) from auth.sessions where user_id = p.id) from public.profiles p where p.id = $1::uuid",
                   m.id);
  EXPECT_FALSE(state[0].as<bool>());
  EXPECT_FALSE(state[1].as<bool>());
  EXPECT_EQ(state[2].as<int>(), 0);
  auto again = gw_->send("POST", "/auth/v1/token?grant_type=refresh_token",
                         callerHeaders("", {{"Content-Type", "application/json"}}), json{{"refresh_token", refresh}}.dump());
  EXPECT_GE(again.status, 400);
  // The admin is untouched.
  EXPECT_TRUE(row("select active from public.profiles where id = $1::uuid", org.admin().id)[0].as<bool>());
}

TEST_F(ServerFunctions, DeleteSelfClosesTheAccountAndKeepsTheWork) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& m = org.byRole("worker");
  std::string photo = m.id + "/1-me.png";
  ASSERT_EQ(storagetest::uploadObject(*gw_, m.token, "avatars", photo, "me").status, 200);
  // Taken after the upload and compared as a difference later, because the gateway's storage may
  // hold files from other tests.
  size_t files = storagetest::filesOnDisk(*gw_);

  // A code that is not a string is refused before anything is closed: the next call uses the same
  // token and must still succeed.
  EXPECT_EQ(call(m.token, "admin-users", {{"action", "delete_self"}, {"apple_code", 5}}).status, 400);
  auto r = call(m.token, "admin-users", {{"action", "delete_self"}, {"apple_code", "code-from-apple"}});
  ASSERT_EQ(r.status, 200) << r.body;

  // The account row is kept and marked as deleted, but its address and password are emptied. The
  // profile row stays as well, so that work already done can still name its member.
  auto user = row("select deleted_at is not null, email is null, encrypted_password is null from auth.users "
                  "where id = $1::uuid",
                  m.id);
  EXPECT_TRUE(user[0].as<bool>() && user[1].as<bool>() && user[2].as<bool>());
  auto profile = row("select removed_at is not null, active, full_name from public.profiles where id = $1::uuid", m.id);
  EXPECT_TRUE(profile[0].as<bool>());
  EXPECT_FALSE(profile[1].as<bool>());
  EXPECT_EQ(std::string(profile[2].c_str()), m.fullName);  // history still shows who did the work
  EXPECT_EQ(row("select count(*) from storage.objects where bucket_id = 'avatars' and name = $1", photo)[0].as<int>(), 0);
  EXPECT_EQ(storagetest::filesOnDisk(*gw_), files - 1);

  // The old token no longer acts for anyone.
  EXPECT_EQ(call(m.token, "admin-users", {{"action", "delete_self"}}).status, 401);
  // The admin's call gets as far as the choice of action, which shows that deleting the worker did
  // not touch the admin's access.
  EXPECT_EQ(errorOf(call(org.admin().token, "admin-users", {{"action", "not-yet"}})), "Unknown action");
}

// A deletion the database refuses halfway answers a failure: nothing is closed and the photo stays,
// because objects go only once the rows are gone.
TEST_F(ServerFunctions, AFailedDeleteSelfKeepsTheAccountAndItsPhoto) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& m = org.byRole("worker");
  std::string photo = m.id + "/1-me.png";
  ASSERT_EQ(storagetest::uploadObject(*gw_, m.token, "avatars", photo, "me").status, 200);
  size_t files = storagetest::filesOnDisk(*gw_);
  // The function is named with its schema, while a trigger takes a bare name. substr(10) cuts off
  // the ten characters of "pobi_meta.", leaving "refuse_" and the suffix.
  const std::string fn = "pobi_meta.refuse_" + pobitest::uniqueSuffix().substr(0, 8);
  // The trigger raises only for this member's id, so other updates of the shared table go on as
  // usual while it is in place.
  pobitest::alterShared("public.profiles in share row exclusive mode",
                        {"create function " + fn + "() returns trigger language plpgsql as $$ begin "
                         "if new.id = '" + m.id + "'::uuid then raise exception 'disk trouble'; end if; return new; end $$",
                         "create trigger " + fn.substr(10) + " before update on public.profiles for each row execute function " +
                             fn + "()"});
  auto r = call(m.token, "admin-users", {{"action", "delete_self"}});
  // The trigger goes before any check, so a failed expectation cannot leave it in the shared
  // database. The deactivation at the end also needs it gone, since it updates the same profile
  // row.
  pobitest::alterShared("public.profiles in access exclusive mode",
                        {"drop trigger " + fn.substr(10) + " on public.profiles", "drop function " + fn + "()"});
  EXPECT_EQ(r.status, 500) << r.body;
  EXPECT_FALSE(errorOf(r).empty());
  EXPECT_FALSE(row("select deleted_at is not null from auth.users where id = $1::uuid", m.id)[0].as<bool>());
  EXPECT_TRUE(row("select active from public.profiles where id = $1::uuid", m.id)[0].as<bool>());
  EXPECT_EQ(row("select count(*) from storage.objects where name = $1", photo)[0].as<int>(), 1);
  EXPECT_EQ(storagetest::filesOnDisk(*gw_), files);
  EXPECT_EQ(call(m.token, "admin-users", {{"action", "deactivate_self"}}).status, 200) << "still signed in";
}

// A member's photo path points into their own folder of "avatars" and nowhere else.
TEST_F(ServerFunctions, AvatarPathStaysInTheMembersFolder) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& m = org.byRole("worker");
  // Writes the profile straight through the REST path, not through a server function, so the rule
  // has to hold for a plain update too.
  auto patch = [&](const json& value) {
    return gw_->send("PATCH", "/rest/v1/profiles?id=eq." + m.id,
                     callerHeaders(m.token, {{"Content-Type", "application/json"}, {"Prefer", "return=minimal"}}),
                     json{{"avatar_url", value}}.dump());
  };
  EXPECT_LT(patch(m.id + "/1700000000000-me.jpg").status, 300);
  // Clearing the photo is allowed, and it leaves the column null. The last check relies on that: a
  // refused path that was stored all the same would show there.
  EXPECT_LT(patch(nullptr).status, 300);
  // The cases are another member's folder, a climb out of her own, a bare "..", a full web address
  // and a folder nested inside hers.
  for (const std::string& bad : {org.admin().id + "/1-x.jpg", m.id + "/../" + org.admin().id + "/x.jpg", m.id + "/..",
                                std::string("https://example.test/x.jpg"), m.id + "/a/b.jpg"})
    EXPECT_EQ(patch(bad).status, 400) << bad;
  EXPECT_TRUE(row("select avatar_url is null from public.profiles where id = $1::uuid", m.id)[0].as<bool>());
}

// The handler holds its second event until the test has read the first one over the socket.
TEST_F(ServerFunctions, StreamedAnswerArrivesEventByEvent) {
  // The promises are shared because the registered handler keeps its copies after the test ends.
  // Each promise can be used once, so "test-stream" can be called only once.
  auto firstRead = std::make_shared<std::promise<void>>();
  auto heldBack = std::make_shared<std::promise<bool>>();
  gw::functions::registry().add("test-stream", [firstRead, heldBack](gw::functions::FunctionCall& call) {
    // Copied out of the call so that the writer, which may run after this handler has returned,
    // does not hold a reference to it.
    std::string who = call.caller.role;
    return gw::functions::sseReply([firstRead, heldBack, who](gw::functions::SseWriter& out) {
      out.sendJson({{"step", 1}, {"role", who}}, "progress");
      // The wait is bounded so that a gateway holding events back fails the test instead of
      // hanging it. In that case the wait runs out, false is stored, the answer ends, and only
      // then does the client see its first event.
      bool released = firstRead->get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
      heldBack->set_value(released);
      out.send("two\nlines", "", "7");
    });
  });

  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket sock(io);
  sock.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(gw_->port())});
  // The length of 2 matches the body "{}". "Connection: close" makes the server end the
  // connection, which the final read waits for. No Authorization header is sent, hence the role
  // "anon" in the first event.
  std::string request = "POST /functions/v1/test-stream HTTP/1.1\r\nHost: x\r\napikey: " +
                        pobitest::backendEnv().anonKey + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
  asio::write(sock, asio::buffer(request));
  std::string got;
  // Returns as soon as the first event is in, though it may have read past it. JSON objects are
  // written with their keys sorted, so "role" comes before "step" in the text expected below.
  asio::read_until(sock, asio::dynamic_buffer(got), "\"step\":1");
  EXPECT_NE(got.find("Transfer-Encoding: chunked"), std::string::npos) << got;
  EXPECT_NE(got.find("text/event-stream"), std::string::npos) << got;
  EXPECT_NE(got.find("event: progress\ndata: {\"role\":\"anon\",\"step\":1}"), std::string::npos) << got;
  firstRead->set_value();
  boost::system::error_code ec;
  // Reading up to the close ends with an end-of-file error. Taking it in ec keeps the call from
  // throwing.
  asio::read(sock, asio::dynamic_buffer(got), ec);  // to the end of the answer
  EXPECT_TRUE(heldBack->get_future().get()) << "the first event did not go out before the handler finished";
  // The text "two\nlines" becomes one "data:" line for each of its lines, and the empty event name
  // gives no "event:" line. The zero-length chunk checked next marks a complete answer, not one
  // cut off.
  EXPECT_NE(got.find("id: 7\ndata: two\ndata: lines\n\n"), std::string::npos) << got;
  EXPECT_NE(got.find("\r\n0\r\n\r\n"), std::string::npos) << got;
}

}  // namespace
