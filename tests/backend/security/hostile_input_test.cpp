// Requests an attacker would send: malformed values, fields of the wrong type, bytes after the JSON,
// lifetimes that overflow. Each is refused with a client error, and the gateway serves on.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/in_process_gateway.h"

namespace {

using nlohmann::json;
using pobitest::HeaderMap;

// Sends hand-built requests to a gateway started by each test and checks the exact status that
// comes back. The first test walks one table of cases across REST, authentication, storage,
// functions and realtime, and asks for the health page after each request. The second sends the
// same bad metadata to sign-up, one-time code and profile update, then reads the database as
// superuser to see that no row was added or changed. Bodies with trailing bytes come from
// `afterNul`, which joins a complete JSON text, one NUL byte and more text.
std::string afterNul(const std::string& json, const std::string& more) {
  std::string out = json;
  // Appended as a single char, because the string literal "\0" would append nothing. The
  // std::string keeps its full length: `{"prefix":""}` is 13 bytes, and with the NUL and "x" the
  // body is 15. A reader that stopped at the NUL would see only valid JSON and accept it.
  out += '\0';
  out += more;
  return out;
}

TEST(HostileInput, EveryServiceRefusesWithAClientError) {
  // The suffix gives each run a directory of its own, with the mailbox inside it, so the one
  // remove_all at the end clears both.
  const auto dataDir = std::filesystem::temp_directory_path() / ("hostile-" + pobitest::uniqueSuffix());
  pobitest::InProcessGateway gw(
      [&](gw::Config& config) {
        config.dataDir = dataDir.string();
        config.mailboxDir = (dataDir / "mail").string();
      },
      pobitest::InProcessGateway::Options{.realtime = true});
  // The paths below use this admin's own profile id and avatar folder, so a refusal there is about
  // the malformed value and not about somebody else's data.
  auto org = pobitest::makeOrg({"admin"});
  const auto& env = pobitest::backendEnv();
  const HeaderMap member = {{"apikey", env.anonKey},
                            {"Authorization", "Bearer " + org.admin().token},
                            {"Content-Type", "application/json"}};
  // The service key stands both as apikey and as bearer token. The ban case uses it so that the
  // admin route gets as far as judging the duration.
  const HeaderMap service = {{"apikey", env.serviceKey},
                             {"Authorization", "Bearer " + env.serviceKey},
                             {"Content-Type", "application/json"}};
  const HeaderMap anon = {{"apikey", env.anonKey}, {"Content-Type", "application/json"}};
  // A complete websocket handshake, so that only `vsn` is wrong in the realtime case. It carries
  // no apikey header, which is why that case puts the key in its query.
  const HeaderMap upgrade = {{"Connection", "Upgrade"},
                             {"Upgrade", "websocket"},
                             {"Sec-WebSocket-Version", "13"},
                             {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
  struct Case {
    const char* what;
    const char* method;
    // Percent-encoded as on the wire. `%22x%5C%22` decodes to "x\" where the backslash escapes the
    // last quote, so the operand never closes. `%FF` is a byte that UTF-8 never uses.
    std::string target;
    HeaderMap headers;
    // A std::string, not a const char*, because a body may hold a NUL and must be sent at its full
    // length.
    std::string body;
    // The exact status, not just any 4xx: the same `%FF` is 404 as a table name, where the path
    // leads nowhere, and 400 as a column in the query.
    int status;
  } cases[] = {
      // REST
      {"unclosed quote in an array operand", "GET", "/rest/v1/profiles?push_muted_categories=cs.(%22x%5C%22)", member, "",
       400},
      {"a table name that is not UTF-8", "GET", "/rest/v1/%FF", member, "", 404},
      {"a column name that is not UTF-8", "GET", "/rest/v1/profiles?select=%FF", member, "", 400},
      {"bytes after a NUL", "POST", "/rest/v1/rpc/username_available", member,
       afterNul(R"({"p_username":"someone"})", "{}"), 400},
      {"a write with bytes after a NUL", "PATCH", "/rest/v1/profiles?id=eq." + org.admin().id, member,
       afterNul(R"({"title":"x"})", "junk"), 400},
      // Short enough for the body limit, deep enough to run a recursive walk past the end of the stack.
      {"an argument nested 200,000 deep, with the public key alone", "POST", "/rest/v1/rpc/username_available", anon,
       R"({"p_username":)" + std::string(200000, '[') + std::string(200000, ']') + "}", 400},
      // Authentication
      {"provider as a number", "POST", "/auth/v1/token?grant_type=id_token", anon, R"({"provider":5})", 400},
      {"e-mail as a number", "POST", "/auth/v1/signup", anon, R"({"email":5,"password":"secret1"})", 400},
      {"sign-in with bytes after a NUL", "POST", "/auth/v1/token?grant_type=password", anon,
       afterNul(R"({"email":"a@b.cd","password":"x"})", "}"), 400},
      {"a sign-up address holding U+0000", "POST", "/auth/v1/signup", anon,
       R"({"email":"nul-)" + pobitest::uniqueSuffix() + R"(@example.test\u0000.evil","password":"secret1"})", 400},
      {"a path that is not UTF-8", "GET", "/auth/v1/%FF", anon, "", 404},
      {"a ban past any date", "POST", "/auth/v1/admin/users", service,
       R"({"email":"ban@example.test","ban_duration":"99999999999999999999h"})", 400},
      // Storage
      {"a link for 1e300 seconds", "POST", "/storage/v1/object/sign/avatars/" + org.admin().id + "/a.png", member,
       R"({"expiresIn":1e300})", 400},
      {"a link for text seconds", "POST", "/storage/v1/object/sign/avatars/x.png", member, R"({"expiresIn":"60"})",
       400},
      {"links for 1e300 seconds", "POST", "/storage/v1/object/sign/avatars", member,
       R"({"expiresIn":1e300,"paths":["a.png"]})", 400},
      {"a list limit of 1e300", "POST", "/storage/v1/object/list/avatars", member, R"({"limit":1e300})", 400},
      {"a sort column as a number", "POST", "/storage/v1/object/list/avatars", member, R"({"sortBy":{"column":5}})",
       400},
      {"a body that is a list", "POST", "/storage/v1/object/list/avatars", member, "[]", 400},
      {"a list with bytes after a NUL", "POST", "/storage/v1/object/list/avatars", member,
       afterNul(R"({"prefix":""})", "x"), 400},
      // Functions
      {"a function body with bytes after a NUL", "POST", "/functions/v1/claim-username", member,
       afterNul(R"({"action":"set_name","full_name":"A"})", "x"), 400},
      {"a name holding U+0000", "POST", "/functions/v1/claim-username", member,
       R"({"action":"set_name","full_name":"Ann\u0000Admin"})", 400},
      {"an action as a number", "POST", "/functions/v1/admin-users", member, R"({"action":5})", 400},
      // Realtime
      {"a protocol version that is not UTF-8", "GET", "/realtime/v1/websocket?apikey=" + env.anonKey + "&vsn=%FF",
       upgrade, "", 400},
  };
  for (const auto& c : cases) {
    auto r = gw.send(c.method, c.target, c.headers, c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    // ASSERT here, while the status above is only EXPECTed: a wrong status lets the remaining
    // cases run, but once the gateway no longer answers they would all fail and hide which request
    // stopped it.
    ASSERT_EQ(gw.send("GET", "/health").status, 200) << "the gateway stopped after: " << c.what;
  }
  std::filesystem::remove_all(dataDir);
}

}  // namespace

namespace {

// U+0000 deep inside an authentication body (a metadata value, a key, an item of a nested list) is
// refused with the same client error as one in a top-level field, before anything is written.
TEST(HostileInput, AnAuthBodyHoldingUPlus0000AtAnyDepthIsRefusedAndWritesNothing) {
  pobitest::InProcessGateway gw([&](gw::Config& config) {
    config.mailboxDir = (std::filesystem::temp_directory_path() / ("hostile-mail-" + pobitest::uniqueSuffix())).string();
  });
  const auto& env = pobitest::backendEnv();
  auto org = pobitest::makeOrg({"worker"});
  const auto& me = org.members[0];
  // Kept as text, so the comparison in the loop notices a change to any key of the metadata, not
  // only to the name.
  const std::string nameBefore =
      pobitest::superuserValue("select raw_user_meta_data::text from auth.users where id = $1", {me.id});
  const HeaderMap anon = {{"apikey", env.anonKey}, {"Content-Type", "application/json"}};
  const HeaderMap member = {{"apikey", env.anonKey}, {"Authorization", "Bearer " + me.token},
                            {"Content-Type", "application/json"}};
  const std::vector<std::pair<const char*, std::string>> metadata = {
      {"a value", R"({"full_name":"A\u0000nn"})"},
      {"a key", R"({"full\u0000name":"Ann"})"},
      {"an item of a nested list", R"({"tags":[["a","b\u0000"]]})"},
  };
  for (const auto& [where, data] : metadata) {
    SCOPED_TRACE(where);
    // A new address each round, shared by the sign-up and the code request, so one count of zero
    // answers for both.
    const std::string address = "nul-deep-" + pobitest::uniqueSuffix() + "@example.test";
    auto signUp = gw.send("POST", "/auth/v1/signup", anon,
                          R"({"email":")" + address + R"(","password":"secret1","data":)" + data + "}");
    EXPECT_EQ(signUp.status, 400) << signUp.body;
    // With `create_user` true this request also asks for a new account, which gives the count
    // below something to catch.
    auto code = gw.send("POST", "/auth/v1/otp", anon,
                        R"({"email":")" + address + R"(","create_user":true,"data":)" + data + "}");
    EXPECT_EQ(code.status, 400) << code.body;
    EXPECT_EQ(pobitest::superuserValue("select count(*) from auth.users where email = $1", {address}), "0");
    // This account already exists, so a write would show as changed metadata and not as an extra
    // row.
    auto mine = gw.send("PUT", "/auth/v1/user", member, R"({"data":)" + data + "}");
    EXPECT_EQ(mine.status, 400) << mine.body;
    // The message must name the character, which tells this refusal from a 400 given for some
    // other reason.
    EXPECT_NE(mine.body.find("U+0000"), std::string::npos) << mine.body;
    // Compared with the value read before the loop, so a change made in an earlier round would
    // still show.
    EXPECT_EQ(pobitest::superuserValue("select raw_user_meta_data::text from auth.users where id = $1", {me.id}),
              nameBefore);
  }
}

}  // namespace
