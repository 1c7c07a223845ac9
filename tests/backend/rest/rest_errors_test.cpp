// Keys, tokens, time-outs, limits and malformed input: each gets the dialect's error shape.
#include <gtest/gtest.h>

#include "backend/gateway/jwt.h"
#include "tests/backend/rest/rest_fixture.h"

using nlohmann::json;
using pobitest::HeaderMap;

namespace {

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
    if (*c.code) {
      EXPECT_EQ(r.json()["code"], c.code) << c.what;
    }
  }
  auto expired = pobitest::httpRequest("GET", "/rest/v1/app_release_config",
                                       {{"apikey", env.anonKey},
                                        {"Authorization", "Bearer " + pobitest::accessTokenFor(user.id, "authenticated", -1)}});
  EXPECT_EQ(expired.json()["message"], "JWT expired");
}

// A token verified once is remembered, but not past its expiry, nor by a gateway of another secret.
TEST(RestErrors, ATokenVerifiedOnceIsRefusedAfterItExpiresAndUnderAnotherSecret) {
  auto user = pobitest::makeUser();
  const auto& env = pobitest::backendEnv();
  const std::string token = pobitest::accessTokenFor(user.id, "authenticated", 60);
  const std::string read = "/rest/v1/app_release_config?select=platform";
  auto readThrough = [&](pobitest::InProcessGateway& gw, const std::string& key) {
    return gw.send("GET", read, {{"apikey", key}, {"Authorization", "Bearer " + token}});
  };
  pobitest::InProcessGateway clocked({}, {.manualClock = true});
  ASSERT_EQ(readThrough(clocked, env.anonKey).status, 200);

  const std::string otherSecret(40, 'z');
  const std::string otherKey = gw::signJwt({{"role", "anon"}}, otherSecret);
  pobitest::InProcessGateway rekeyed([&](gw::Config& c) {
    c.jwtSecret = otherSecret;
    c.anonKey = otherKey;
  });
  auto foreign = readThrough(rekeyed, otherKey);
  EXPECT_EQ(foreign.status, 401) << foreign.body;
  EXPECT_EQ(foreign.errorField("message"), "JWSError JWSInvalidSignature");

  clocked.advanceClock(61);
  auto late = readThrough(clocked, env.anonKey);
  EXPECT_EQ(late.status, 401) << late.body;
  EXPECT_EQ(late.errorField("message"), "JWT expired");
}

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
    EXPECT_TRUE(body.contains("message") && body.contains("details") && body.contains("hint")) << k.query;
  }
}

TEST(RestErrors, StatementTimeOutIs57014) {
  resttest::ensureTestSchema();
  auto user = pobitest::makeUser();
  resttest::LocalGateway quick([](gw::Config& c) { c.statementTimeoutMs = 150; });
  auto r = quick.send("POST", "/rest/v1/rpc/test_slow",
                      {{"apikey", pobitest::backendEnv().anonKey}, {"Authorization", "Bearer " + user.token},
                       {"Content-Type", "application/json"}},
                      "{}");
  EXPECT_EQ(r.status, 500) << r.body;
  EXPECT_EQ(r.json()["code"], "57014");
  // The connection is fine afterwards.
  auto after = quick.send("GET", "/rest/v1/app_release_config?select=platform", {{"apikey", pobitest::backendEnv().anonKey}});
  EXPECT_EQ(after.status, 200) << after.body;
}

TEST(RestErrors, RequestSizeLimits) {
  resttest::LocalGateway small([](gw::Config& c) {
    c.maxBodyBytes = 1024;
    c.maxHeaderBytes = 2048;
  });
  HeaderMap h = {{"apikey", pobitest::backendEnv().anonKey}, {"Content-Type", "application/json"}};
  auto big = small.send("POST", "/rest/v1/rpc/test_add", h, "{\"a\": \"" + std::string(4096, '1') + "\"}");
  EXPECT_EQ(big.status, 413);
  h["X-Filler"] = std::string(4096, 'f');
  auto header = small.send("GET", "/rest/v1/app_release_config", h);
  EXPECT_EQ(header.status, 431);
}

}  // namespace
