// The authentication service in-process on a fake clock: expiry and limit windows without waiting.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "backend/gateway/auth/auth.h"
#include "backend/gateway/jwt.h"
#include "tests/backend/support/backend_support.h"

namespace {

using nlohmann::json;

// Read once by the service when it first runs in this process.
const bool kTightPeerLimit = [] {
  // Runs during static initialisation, before any test can call the service, because a later
  // change would not be noticed. The final 1 overwrites a value inherited from the environment;
  // the last test counts on exactly three failures.
  setenv("POBI_AUTH_FAILURES_PER_PEER", "3", 1);
  return true;
}();

// Requests are built by hand and passed straight to the service's handler, so no server or socket
// is involved. Tests move time by adding to `now_`, and read the mailed codes from a mailbox
// directory of their own.
class AuthOnClock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kTightPeerLimit);
    const auto& env = pobitest::backendEnv();
    mailbox_ = std::filesystem::temp_directory_path() / ("auth-clock-" + pobitest::uniqueSuffix());
    pool_ = std::make_unique<gw::DbPool>(env.superuserConnectionString(), 2);
    ctx_.config.jwtSecret = env.jwtSecret;
    ctx_.config.anonKey = env.anonKey;
    ctx_.config.serviceKey = env.serviceKey;
    ctx_.config.mailboxDir = mailbox_.string();
    ctx_.pool = pool_.get();
    // Starts at the real time and then stands still until a test moves it. The lambda captures
    // `this`, so the service sees a change at its next call.
    now_ = std::time(nullptr);
    ctx_.nowSeconds = [this] { return now_; };
    // The counts live in the database, which outlasts this run: every test counts under a peer of its own.
    peer_ = "10.9." + pobitest::uniqueSuffix();
  }
  void TearDown() override { std::filesystem::remove_all(mailbox_); }

  gw::Response call(const std::string& method, const std::string& target, const json& body = nullptr,
                    const std::string& bearer = {}) {
    // The target is split at the first question mark: "/token?grant_type=password" becomes path
    // "/auth/v1/token" and query "grant_type=password". Without one, `substr` takes the whole
    // target. A null body is sent as an empty string, not as "null".
    gw::Request r;
    r.method = method;
    size_t q = target.find('?');
    r.path = "/auth/v1" + target.substr(0, q);
    if (q != std::string::npos) r.query = target.substr(q + 1);
    r.headers["apikey"] = ctx_.config.anonKey;
    if (!bearer.empty()) r.headers["Authorization"] = "Bearer " + bearer;
    if (!body.is_null()) r.body = body.dump();
    r.peer = peer_;
    return gw::auth::handle(r, ctx_);
  }
  static json parsed(const gw::Response& r) { return json::parse(r.body); }
  static std::string code(const gw::Response& r) { return parsed(r).value("error_code", ""); }

  std::string lastCode() {
    // Directory order is unspecified, so the greatest file name is taken as the newest, which
    // relies on names that sort by time. Names with a leading dot are skipped, and an empty
    // mailbox gives an empty string.
    std::string newest, found;
    for (auto& e : std::filesystem::directory_iterator(mailbox_)) {
      std::string name = e.path().filename().string();
      if (name[0] == '.' || name < newest) continue;
      newest = name;
      std::ifstream in(e.path());
      found = json::parse(in)["code"];
    }
    return found;
  }

  std::string email() { return "clock-" + pobitest::uniqueSuffix() + "@example.test"; }

  gw::Context ctx_;
  std::unique_ptr<gw::DbPool> pool_;
  std::filesystem::path mailbox_;
  long long now_ = 0;
  std::string peer_;
};

TEST_F(AuthOnClock, SendWindowReopensAndTheNewCodeReplacesTheOld) {
  std::string to = email();
  ASSERT_EQ(call("POST", "/otp", {{"email", to}}).status, 200);
  std::string first = lastCode();
  // The second request comes at 59 seconds and is refused, the third at 61 and is accepted, so the
  // refused one did not start the window anew.
  now_ += 59;
  EXPECT_EQ(call("POST", "/otp", {{"email", to}}).status, 429);
  now_ += 2;
  ASSERT_EQ(call("POST", "/otp", {{"email", to}}).status, 200);
  std::string second = lastCode();
  if (first != second) {  // one chance in a million that both draws match
    EXPECT_EQ(call("POST", "/verify", {{"type", "email"}, {"email", to}, {"token", first}}).status, 403)
        << "only the newest code counts";
  }
  EXPECT_EQ(call("POST", "/verify", {{"type", "email"}, {"email", to}, {"token", second}}).status, 200);
}

TEST_F(AuthOnClock, CodesExpireAfterAnHour) {
  std::string to = email();
  ASSERT_EQ(call("POST", "/otp", {{"email", to}}).status, 200);
  std::string c = lastCode();
  // Lands exactly on the hour, so the code must already be invalid at that second, not one later.
  now_ += 3600;
  auto r = call("POST", "/verify", {{"type", "email"}, {"email", to}, {"token", c}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(code(r), "otp_expired");
}

TEST_F(AuthOnClock, AccessTokenRunsOutButTheRefreshTokenDoesNot) {
  std::string to = email();
  ASSERT_EQ(call("POST", "/signup", {{"email", to}, {"password", "secret1"}}).status, 200);
  json s = parsed(call("POST", "/token?grant_type=password", {{"email", to}, {"password", "secret1"}}));
  EXPECT_EQ(call("GET", "/user", nullptr, s["access_token"]).status, 200);
  // Moves to the very second of expiry, taken from the answer itself so that the test holds for
  // whatever lifetime is configured.
  now_ += s["expires_in"].get<long long>();
  auto late = call("GET", "/user", nullptr, s["access_token"]);
  EXPECT_EQ(late.status, 401);
  EXPECT_EQ(code(late), "bad_jwt");
  auto fresh = call("POST", "/token?grant_type=refresh_token", {{"refresh_token", s["refresh_token"]}});
  ASSERT_EQ(fresh.status, 200);
  EXPECT_EQ(call("GET", "/user", nullptr, parsed(fresh)["access_token"]).status, 200);
}

TEST_F(AuthOnClock, FailuresFromOnePeerAreLimitedAcrossAddresses) {
  // Each try uses a new address, so no address fails more than once and only the count for the
  // peer can reach three. The third failure is still answered normally.
  for (int i = 0; i < 3; ++i) {
    auto r = call("POST", "/token?grant_type=password", {{"email", email()}, {"password", "wrong1"}});
    ASSERT_EQ(code(r), "invalid_credentials");
  }
  // The hold already applies to the fourth request, and to another endpoint than the one where the
  // failures happened.
  auto held = call("POST", "/verify", {{"type", "email"}, {"email", email()}, {"token", "123456"}});
  EXPECT_EQ(held.status, 429);
  EXPECT_EQ(code(held), "over_request_rate_limit");

  std::string mine = peer_;
  // The clock has not moved here, so only the different peer explains the normal answer. The first
  // peer is then restored before time advances, so that the last check is about the one that was
  // held.
  peer_ = mine + "1";
  EXPECT_EQ(code(call("POST", "/token?grant_type=password", {{"email", email()}, {"password", "wrong1"}})),
            "invalid_credentials")
      << "another peer is not held back";
  peer_ = mine;
  now_ += 300;
  EXPECT_EQ(code(call("POST", "/token?grant_type=password", {{"email", email()}, {"password", "wrong1"}})),
            "invalid_credentials")
      << "the window has passed";
}

}  // namespace
