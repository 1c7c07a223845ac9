// Keys, tokens, time-outs, limits and malformed input: each gets the dialect's error shape.
#include <gtest/gtest.h>

#include "backend/gateway/jwt.h"
#include "tests/backend/rest/rest_fixture.h"

using nlohmann::json;
using pobitest::HeaderMap;

namespace {

// A bad apikey and a bad bearer token are both a 401, but only the token's refusal carries the
// code PGRST301. The token cases therefore send a good apikey, so that the token alone can be at
// fault.
TEST(RestErrors, KeysAndTokens) {
  auto user = pobitest::makeUser();
  const auto& env = pobitest::backendEnv();
  struct Case {
    const char* what;
    HeaderMap headers;
    int status;
    const char* code;  // "" when the answer has no code
  } cases[] = {
      {"no key", {}, 401, ""},
      {"key signed elsewhere", {{"apikey", gw::signJwt({{"role", "anon"}}, std::string(40, 'x'))}}, 401, ""},
      {"expired token",
       {{"apikey", env.anonKey}, {"Authorization", "Bearer " + pobitest::accessTokenFor(user.id, "authenticated", -10)}},
       401, "PGRST301"},
      {"bad signature",
       {{"apikey", env.anonKey}, {"Authorization", "Bearer " + gw::signJwt({{"sub", user.id}, {"role", "authenticated"}}, std::string(40, 'y'))}},
       401, "PGRST301"},
      {"garbage token", {{"apikey", env.anonKey}, {"Authorization", "Bearer not-a-token"}}, 401, "PGRST301"},
      {"unknown role",
       {{"apikey", env.anonKey}, {"Authorization", "Bearer " + pobitest::accessTokenFor(user.id, "postgres")}}, 401,
       "PGRST301"},
      {"valid", {{"apikey", env.anonKey}, {"Authorization", "Bearer " + user.token}}, 200, ""},
  };
  for (auto& c : cases) {
    auto r = pobitest::httpRequest("GET", "/rest/v1/app_release_config?select=platform", c.headers);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    // Looks at the first character: an empty code means there is none to compare, as in the
    // answers to a missing or foreign key.
    if (*c.code) {
      EXPECT_EQ(r.json()["code"], c.code) << c.what;
    }
  }
  // One second past the expiry is already too late, so no leeway is granted.
  auto expired = pobitest::httpRequest("GET", "/rest/v1/app_release_config",
                                       {{"apikey", env.anonKey},
                                        {"Authorization", "Bearer " + pobitest::accessTokenFor(user.id, "authenticated", -1)}});
  EXPECT_EQ(expired.json()["message"], "JWT expired");
}

// A token verified once is remembered, but not past its expiry, nor by a gateway of another secret.
TEST(RestErrors, ATokenVerifiedOnceIsRefusedAfterItExpiresAndUnderAnotherSecret) {
  auto user = pobitest::makeUser();
  const auto& env = pobitest::backendEnv();
  // Lives for 60 seconds, so that moving the clock by 61 below ends it without any waiting.
  const std::string token = pobitest::accessTokenFor(user.id, "authenticated", 60);
  const std::string read = "/rest/v1/app_release_config?select=platform";
  auto readThrough = [&](pobitest::InProcessGateway& gw, const std::string& key) {
    return gw.send("GET", read, {{"apikey", key}, {"Authorization", "Bearer " + token}});
  };
  // This gateway reads the token first, which is what lets it be remembered; the refusals below
  // would show little if the token had not been accepted once.
  pobitest::InProcessGateway clocked({}, {.manualClock = true});
  ASSERT_EQ(readThrough(clocked, env.anonKey).status, 200);

  const std::string otherSecret(40, 'z');
  const std::string otherKey = gw::signJwt({{"role", "anon"}}, otherSecret);
  // Secret and public key change together. The apikey is then valid for this gateway, and the 401
  // can only come from the token, which was signed with the usual secret.
  pobitest::InProcessGateway rekeyed([&](gw::Config& c) {
    c.jwtSecret = otherSecret;
    c.anonKey = otherKey;
  });
  auto foreign = readThrough(rekeyed, otherKey);
  EXPECT_EQ(foreign.status, 401) << foreign.body;
  // The message tells a failed signature from an expiry. The token is still within its 60 seconds,
  // and this gateway runs in the same process as the one that accepted it, so a memory shared
  // between them without regard to the secret would show here.
  EXPECT_EQ(foreign.errorField("message"), "JWSError JWSInvalidSignature");

  clocked.advanceClock(61);
  auto late = readThrough(clocked, env.anonKey);
  EXPECT_EQ(late.status, 401) << late.body;
  EXPECT_EQ(late.errorField("message"), "JWT expired");
}

// Text that does not parse is PGRST100. Text that parses but does not fit the schema carries
// PostgreSQL's own code: 42703 for an unknown column, 22P02 for a value its type cannot read,
// 42P01 for an unknown table, which alone answers 404.
TEST(RestErrors, MalformedQueriesAnswer400) {
  resttest::ensureTestSchema();
  auto org = pobitest::makeOrg({"admin"});
  auto c = org.admin().client();
  struct Case {
    const char* query;
    int status;
    const char* code;
  } cases[] = {
      {"test_items?qty=eq", 400, "PGRST100"},
      {"test_items?qty=equals.1", 400, "PGRST100"},
      {"test_items?select=id,(", 400, "PGRST100"},
      {"test_items?select=id::text", 400, "PGRST100"},
      {"test_items?or=(qty.eq.1", 400, "PGRST100"},
      {"test_items?order=qty.sideways", 400, "PGRST100"},
      {"test_items?limit=-1", 400, "PGRST100"},
      {"test_items?name=is.maybe", 400, "PGRST100"},
      {"test_items?colour=eq.red", 400, "42703"},
      {"test_items?select=colour", 400, "42703"},
      {"test_items?qty=eq.lots", 400, "22P02"},
      {"no_such_table", 404, "42P01"},
  };
  for (auto& k : cases) {
    auto r = c.get(k.query);
    EXPECT_EQ(r.status, k.status) << k.query << ": " << r.body;
    json body = r.json();
    EXPECT_EQ(body["code"], k.code) << k.query;
    // The keys must be present even when they have nothing to say, because clients read the same
    // four fields from each error.
    EXPECT_TRUE(body.contains("message") && body.contains("details") && body.contains("hint")) << k.query;
  }
}

// repeated("id", 3) gives "id,id,id", and zero times gives an empty string.
std::string repeated(const std::string& item, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += (i ? "," : "") + item;
  return out;
}

// A request past a limit of the database is the caller's to make smaller: refused before it reaches
// the database where the gateway can count, and otherwise without the database's own text.
TEST(RestErrors, ARequestPastALimitOfTheDatabaseIsRefusedAsTheCallersWithAPlainMessage) {
  resttest::ensureTestSchema();
  auto org = pobitest::makeOrg({"admin"});
  const auto admin = org.admin().client();
  struct Case {
    const char* what;
    pobitest::RestClient by;
    std::string query;
    int status;
    std::string code;
  };
  // How the numbers come about: PostgreSQL allows 1,664 result columns, so 1,665 stars are one too
  // many. The embed case is id, the embed itself and its 999 columns, 1,001 together. test_items
  // has six columns, so 200 stars stand for 1,200. An array may have six dimensions, and %7B is an
  // opening brace, sent seven times.
  const std::vector<Case> cases{
      {"1,665 stars, with the public key alone", pobitest::anonClient(),
       "app_release_config?select=" + repeated("*", 1665), 400, "PGRST100"},
      {"1,001 columns", admin, "test_items?select=" + repeated("id", 1001), 400, "PGRST100"},
      {"1,000 columns", admin, "test_items?select=" + repeated("id", 1000), 200, ""},
      {"the columns of an embed, counted with the rest", admin,
       "test_rounds?select=id,test_round_flats(" + repeated("id", 999) + ")", 400, "PGRST100"},
      {"few stars standing for more than 1,000 columns", admin, "test_items?select=" + repeated("*", 200), 400,
       "PGRST100"},
      {"an array of seven dimensions", admin, "test_items?tags=cs.%7B%7B%7B%7B%7B%7B%7Ba%7D%7D%7D%7D%7D%7D%7D", 400,
       "54000"},
  };
  for (const Case& c : cases) {
    const auto r = c.by.get(c.query);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.substr(0, 300);
    if (!c.code.empty()) EXPECT_EQ(r.errorField(), c.code) << c.what;
    // The one case that only the database can refuse, with its code 54000. The code is passed on,
    // but the message must be the gateway's own sentence.
    if (c.code == "54000")
      EXPECT_EQ(r.errorField("message"), "The request goes past a limit of the database; make it smaller or simpler.")
          << c.what;
  }
}

// The database's texts cannot hold U+0000, and a text bound up to it would be judged as what comes
// before: "pear\0x" as "pear". Wherever it is sent, it is refused, and nothing is written.
TEST(RestErrors, TextHoldingU0000IsRefusedWhereverItIsSentAndNothingIsWritten) {
  resttest::ensureTestSchema();
  auto org = pobitest::makeOrg({"admin"});
  const auto admin = org.admin().client();
  // Ids are a primary key shared by the rows of all organisations, so each run draws its own. Six
  // hex digits modulo 800,000, times 8, leave a gap of eight: "00000a" gives 9,100,080, and id + 1
  // to id + 3 stay free for the rows tried below. The largest result, 15,499,992, fits an integer.
  const int id =
      9100000 + static_cast<int>(std::stoull(pobitest::uniqueSuffix().substr(0, 6), nullptr, 16) % 800000) * 8;
  const std::string pear = std::to_string(id);
  ASSERT_EQ(admin.post("test_items", {{"id", id}, {"name", "pear"}, {"qty", 1}}).status, 201);
  // Built in pieces because a literal "pear\0x" would end at the zero when turned into a string;
  // this one has all six characters.
  const std::string cut = std::string("pear") + '\0' + "x";
  struct Case {
    const char* what;
    const char* method;
    std::string target;
    json body;
    HeaderMap headers;
  };
  // In a target the character travels as %00, in a body as the escape that dump() writes. The
  // cases cover both ways in, for reads, calls, inserts, upserts and updates.
  const std::vector<Case> cases{
      {"a filter value", "GET", "test_items?select=id&name=eq.pear%00x", nullptr, {}},
      {"a value of an in-list", "GET", "test_items?select=id&name=in.(pear%00x)", nullptr, {}},
      {"a filter of an update", "PATCH", "test_items?name=eq.pear%00x", {{"qty", 2}}, {}},
      // It raises its argument as its message, which would read "Clock" alone.
      {"an argument in the query", "GET", "rpc/test_refuse?p_reason=Clock%00in", nullptr, {}},
      {"an argument in the body", "POST", "rpc/username_available", {{"p_username", "olivia" + cut}}, {}},
      // A JSON argument would carry it through as the escape \u0000.
      {"a key nested in an object argument", "POST", "rpc/test_echo",
       {{"p_value", {{"rows", json::object({{cut, 1}})}}}}, {}},
      {"a new row's value", "POST", "test_items", {{"id", id + 1}, {"name", cut}}, {}},
      {"a value of one row of several", "POST", "test_items",
       json::array({{{"id", id + 2}, {"name", "plum"}}, {{"id", id + 3}, {"name", cut}}}), {}},
      {"an upsert's value", "POST", "test_items?on_conflict=id",
       {{"id", id}, {"org_id", org.id}, {"name", cut}, {"qty", 3}}, {{"Prefer", "resolution=merge-duplicates"}}},
      {"an update's value", "PATCH", "test_items?id=eq." + pear, {{"name", cut}}, {}},
  };
  for (const Case& c : cases) {
    // A null body stands for no body at all; dumping it would send the text "null".
    const auto r = admin.send(c.method, c.target, c.body.is_null() ? std::string() : c.body.dump(), c.headers);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body;
    EXPECT_EQ(r.errorField(), "22P05") << c.what;
    EXPECT_EQ(r.errorField("message"), "Text cannot hold the character U+0000") << c.what;
  }
  // Only the first row may be left, and with quantity 1. Had the filter been cut to "pear", the
  // update would have matched and set 2; the upsert would have set 3, and the inserts would have
  // added rows.
  EXPECT_EQ(admin.get("test_items?select=id,name,qty&org_id=eq." + org.id).json(),
            json::parse("[{\"id\":" + pear + ",\"name\":\"pear\",\"qty\":1}]"));
}

TEST(RestErrors, StatementTimeOutIs503With57014) {
  resttest::ensureTestSchema();
  auto user = pobitest::makeUser();
  // test_slow sleeps for five seconds, so a limit of 150 ms cancels it long before it ends; 57014
  // is PostgreSQL's code for a cancelled query. The call needs the user's token, as the function
  // is granted to authenticated alone.
  resttest::LocalGateway quick([](gw::Config& c) { c.statementTimeoutMs = 150; });
  auto r = quick.send("POST", "/rest/v1/rpc/test_slow",
                      {{"apikey", pobitest::backendEnv().anonKey}, {"Authorization", "Bearer " + user.token},
                       {"Content-Type", "application/json"}},
                      "{}");
  EXPECT_EQ(r.status, 503) << r.body;
  EXPECT_EQ(r.json()["code"], "57014");
  // The connection is fine afterwards.
  auto after = quick.send("GET", "/rest/v1/app_release_config?select=platform", {{"apikey", pobitest::backendEnv().anonKey}});
  EXPECT_EQ(after.status, 200) << after.body;
}

TEST(RestErrors, RequestSizeLimits) {
  // Both limits are lowered so that 4,096 characters pass either of them.
  resttest::LocalGateway small([](gw::Config& c) {
    c.maxBodyBytes = 1024;
    c.maxHeaderBytes = 2048;
  });
  HeaderMap h = {{"apikey", pobitest::backendEnv().anonKey}, {"Content-Type", "application/json"}};
  auto big = small.send("POST", "/rest/v1/rpc/test_add", h, "{\"a\": \"" + std::string(4096, '1') + "\"}");
  EXPECT_EQ(big.status, 413);
  // Added only after the body has been tried, so that each request goes past one limit: the first
  // has small headers, and the second has no body.
  h["X-Filler"] = std::string(4096, 'f');
  auto header = small.send("GET", "/rest/v1/app_release_config", h);
  EXPECT_EQ(header.status, 431);
}

}  // namespace
