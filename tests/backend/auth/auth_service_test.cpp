// The authentication service of the local backend, over HTTP against the running gateway.
#include <sodium.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

namespace {

using nlohmann::json;
using pobitest::HttpResponse;

// Sends one request to the auth service. An empty apiKey falls back to the anon key, so this
// helper cannot leave the apikey header out; a test that needs a request without it calls
// pobitest::httpRequest itself. A null body sends neither text nor Content-Type, and a braced list
// of string-keyed pairs becomes a JSON object.
HttpResponse authCall(const std::string& method, const std::string& target, const json& body = nullptr,
                      const std::string& bearer = {}, const std::string& apiKey = {}) {
  pobitest::HeaderMap headers{{"apikey", apiKey.empty() ? pobitest::backendEnv().anonKey : apiKey}};
  // With an empty bearer there is no Authorization header at all, which the "missing" case of
  // AccessTokensAreChecked depends on.
  if (!bearer.empty()) headers["Authorization"] = "Bearer " + bearer;
  std::string text;
  if (!body.is_null()) {
    headers["Content-Type"] = "application/json";
    text = body.dump();
  }
  return pobitest::httpRequest(method, "/auth/v1" + target, headers, text);
}

// A JSON object without error_code gives an empty string, so a test on a successful answer fails
// as a plain mismatch instead of throwing.
std::string errorCode(const HttpResponse& r) { return r.json().value("error_code", ""); }

// Other tests rely on the fixed "auth-" at the front: one splits the address after its third
// letter, another swaps the first four letters for capitals. Changing the prefix means changing
// them too.
std::string uniqueEmail() { return "auth-" + pobitest::uniqueSuffix() + "@example.test"; }

// Returns the number with its plus sign, while the query looks it up without one, the form in
// which the service stores and returns numbers. The number is looked up but not reserved; it
// counts as taken once a request has stored it.
std::string uniquePhone() {
  // +44 7700 9xxxxx: a drama range that never reaches anyone. Its 100,000 numbers fill up over many
  // runs on one database, so a number some earlier run took is passed over.
  auto db = pobitest::superuser();
  while (true) {
    std::string digits;
    // Folds the first five characters of the suffix into digits by their character code: 'a' is 97
    // and gives '7', '3' is 51 and gives '1'. The unsigned cast keeps the remainder from going
    // negative.
    for (char c : pobitest::uniqueSuffix())
      if (digits.size() < 5) digits += char('0' + (unsigned char)c % 10);
    // Opened anew in each round and closed at its end, because a pqxx connection carries one
    // transaction at a time. It just reads, so nothing is committed.
    pqxx::work tx(*db);
    // phone_change is searched as well, so a number that is waiting for its code on some account
    // is passed over like a confirmed one.
    if (tx.exec_params("select 1 from auth.users where phone = $1 or phone_change = $1", "4477009" + digits).empty())
      return "+4477009" + digits;
  }
}

// Reads the claims of a token without checking its signature, so it tells what the service wrote
// and not whether the token is valid. The token must have the three dot-separated parts of a JWT.
json claimsOf(const std::string& token) {
  size_t a = token.find('.'), b = token.find('.', a + 1);
  // The payload lies between the two dots: in "aaa.bbbb.cc" a is 3 and b is 8, so four characters
  // are taken from position 4.
  std::string payload = token.substr(a + 1, b - a - 1);
  // JWTs use the URL alphabet without padding, but the decoder below is told to expect the
  // standard alphabet with padding. Both are restored first: a payload of 6 characters gets two
  // '=' to reach 8.
  for (auto& c : payload) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (payload.size() % 4) payload += '=';
  // Base64 text is longer than the bytes it stands for, so a buffer of the text's length is
  // enough. It is cut to the decoded length afterwards, since leftover zero bytes would make the
  // JSON parser fail.
  std::string out(payload.size(), '\0');
  size_t len = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), payload.c_str(), payload.size(),
                    nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(len);
  return json::parse(out);
}

std::string base64Url(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The size macro also counts the closing NUL that sodium writes, and it must not stay in the
  // string. A 32-byte digest reserves 44 bytes and leaves 43 characters.
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The newest message for this address in the mailbox folder.
json lastMail(const std::string& to) {
  // Stays null when no message matches, and CodeRequestsDoNotTellWhoHasAnAccount uses that to show
  // that nothing was sent.
  json found;
  // Newest is judged by comparing file names, not file times, as a directory is listed in no set
  // order. This holds as long as the mailbox names its files so that later ones sort higher.
  std::string newest;
  for (auto& entry : std::filesystem::directory_iterator(pobitest::backendEnv().mailboxDir)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".json" || name[0] == '.') continue;
    std::ifstream in(entry.path());
    // With exceptions turned off, a file that does not parse yields a discarded value. That is not
    // an object, so the next condition passes over it.
    json msg = json::parse(in, nullptr, false);
    if (msg.is_object() && msg.value("to", "") == to && name > newest) {
      newest = name;
      found = msg;
    }
  }
  return found;
}

// Checks with EXPECT because the fatal ASSERT macros need a function that returns void. After a
// failed sign-up the caller therefore goes on with the error body, and its later checks fail too.
// The data object comes back as the account's user_metadata.
json signUp(const std::string& email, const std::string& password, const json& data = json::object()) {
  auto r = authCall("POST", "/signup", {{"email", email}, {"password", password}, {"data", data}});
  EXPECT_EQ(r.status, 200) << r.body;
  return r.json();
}

// Hands back the whole response and checks nothing, because many callers expect a refusal.
HttpResponse signIn(const std::string& email, const std::string& password) {
  return authCall("POST", "/token?grant_type=password", {{"email", email}, {"password", password}});
}

// A successful call replaces the token, so callers must go on with the refresh_token of the
// answer. Sending the old one again ends the session.
HttpResponse refresh(const std::string& token) {
  return authCall("POST", "/token?grant_type=refresh_token", {{"refresh_token", token}});
}

TEST(AuthService, PasswordSignUpSignInAndTokenClaims) {
  std::string email = uniqueEmail();
  json session = signUp("  " + email.substr(0, 3) + "X" + email.substr(3) + " ", "secret1", {{"full_name", "Ana"}});
  std::string stored = email.substr(0, 3) + "x" + email.substr(3);  // addresses are kept in lower case
  EXPECT_EQ(session["token_type"], "bearer");
  EXPECT_EQ(session["user"]["email"], stored);
  EXPECT_EQ(session["user"]["user_metadata"]["full_name"], "Ana");

  auto r = signIn(stored, "secret1");
  ASSERT_EQ(r.status, 200) << r.body;
  json s = r.json();
  json c = claimsOf(s["access_token"]);
  EXPECT_EQ(c["sub"], s["user"]["id"]);
  EXPECT_EQ(c["aud"], "authenticated");
  EXPECT_EQ(c["role"], "authenticated");
  EXPECT_EQ(c["amr"][0]["method"], "password");
  EXPECT_EQ(c["user_metadata"]["full_name"], "Ana");
  // The lifetime is compared with the answer's own expires_in, so the test holds whatever duration
  // the gateway is set to.
  EXPECT_EQ(c["exp"].get<long long>() - c["iat"].get<long long>(), s["expires_in"].get<long long>());
  EXPECT_EQ(c["exp"], s["expires_at"]);
  // Signing up already opened a session, and signing in opens a second one instead of joining it.
  // The logout tests build on this.
  EXPECT_NE(c["session_id"], claimsOf(session["access_token"])["session_id"]);

  auto me = authCall("GET", "/user", nullptr, s["access_token"]);
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.json()["id"], s["user"]["id"]);

  auto again = authCall("POST", "/signup", {{"email", stored}, {"password", "another1"}});
  EXPECT_EQ(again.status, 422);
  EXPECT_EQ(errorCode(again), "user_already_exists");

  // The test gateway hashes at the cost its setting names; the hash carries that cost for checks.
  const std::string hash = pobitest::superuserValue("select encrypted_password from auth.users where id = $1::uuid",
                                                    {s["user"]["id"].get<std::string>()});
  // A search that may start only at position 0 works as a prefix test. Salt and digest follow the
  // parameters and differ from hash to hash, so they are left out.
  EXPECT_EQ(hash.rfind("$argon2id$v=19$m=8,t=1,", 0), 0u) << hash;
}

TEST(AuthService, WrongOrWeakPasswordsAreRefused) {
  std::string email = uniqueEmail();
  signUp(email, "secret1");
  // The cases are another password, the right one in the wrong case, and the right one for an
  // address without an account. They must get the same answer, so that a refusal does not tell
  // whether the address is known.
  for (auto [who, password] : std::vector<std::pair<std::string, std::string>>{
           {email, "secret2"}, {email, "SECRET1"}, {uniqueEmail(), "secret1"}}) {
    auto r = signIn(who, password);
    EXPECT_EQ(r.status, 400) << who << " / " << password;
    EXPECT_EQ(errorCode(r), "invalid_credentials");
    EXPECT_EQ(r.json()["error"], "invalid_grant");
  }
  // The least length is six characters. In UTF-8 "äöü12" is five characters but eight bytes, so a
  // byte count would let it through. An empty password is answered with 400, as if the field were
  // missing, and not with the 422 of a weak one.
  for (std::string weak : {"", "12345", "äöü12"}) {
    auto r = authCall("POST", "/signup", {{"email", uniqueEmail()}, {"password", weak}});
    EXPECT_EQ(r.status, weak.empty() ? 400 : 422) << weak;
    if (!weak.empty()) {
      EXPECT_EQ(errorCode(r), "weak_password") << weak;
    }
  }
  auto six = authCall("POST", "/signup", {{"email", uniqueEmail()}, {"password", "äöü123"}});
  EXPECT_EQ(six.status, 200) << "six characters count, not bytes: " << six.body;
}

TEST(AuthService, ErrorDialectFollowsTheNamedApiVersion) {
  std::string email = uniqueEmail();
  signUp(email, "secret1");
  // Request header value (empty: none) -> whether the newer dialect and its response header come back.
  for (auto [named, newer] : std::vector<std::pair<std::string, bool>>{
           {"", false}, {"2024-01-01", true}, {"2025-06-30", true}, {"2023-12-31", false}, {"latest", false}}) {
    // Built by hand because authCall has no way to add another header. The five failed sign-ins in
    // this loop share one address and stay under its limit of ten wrong guesses.
    pobitest::HeaderMap headers{{"apikey", pobitest::backendEnv().anonKey}, {"Content-Type", "application/json"}};
    if (!named.empty()) headers["X-Supabase-Api-Version"] = named;
    auto r = pobitest::httpRequest("POST", "/auth/v1/token?grant_type=password", headers,
                                   json{{"email", email}, {"password", "wrong"}}.dump());
    ASSERT_EQ(r.status, 400) << named;
    auto body = r.json();
    // The same failure in two shapes. In the newer one "code" is the error's name and "message"
    // its text; in the older one "code" is the HTTP status as a number and "error_code" the name.
    // A later date such as 2025-06-30 is still answered with 2024-01-01, and an earlier date or a
    // value that is no date gets the older shape.
    if (newer) {
      EXPECT_EQ(r.header("X-Supabase-Api-Version"), std::optional<std::string>("2024-01-01")) << named;
      EXPECT_EQ(body["code"], "invalid_credentials") << named;
      EXPECT_TRUE(body["message"].is_string()) << named;
    } else {
      EXPECT_FALSE(r.header("X-Supabase-Api-Version")) << named;
      EXPECT_EQ(body["code"], 400) << named;
      EXPECT_EQ(body["error_code"], "invalid_credentials") << named;
    }
  }
}

TEST(AuthService, PasswordAttemptsAreLimitedPerAddress) {
  std::string email = uniqueEmail();
  signUp(email, "secret1");
  int refusedAfter = -1;
  // Ends at the first 429 or after 40 tries. With a limit of ten, wrong-0 to wrong-9 are checked
  // and wrong-10 is refused, which leaves refusedAfter at 10. If it stays at -1, no limit was met
  // and the check after the loop fails.
  for (int i = 0; i < 40 && refusedAfter < 0; ++i) {
    auto r = signIn(email, "wrong-" + std::to_string(i));
    if (r.status == 429) refusedAfter = i;
    else ASSERT_EQ(errorCode(r), "invalid_credentials");
  }
  ASSERT_GT(refusedAfter, 0) << "no limit reached";
  auto right = signIn(email, "secret1");
  EXPECT_EQ(right.status, 429) << "the right password waits for the window too";
  EXPECT_EQ(errorCode(right), "over_request_rate_limit");
  // This address has no account, so 400 is its normal refusal; a 429 here would mean that the
  // count is shared between addresses.
  EXPECT_EQ(signIn(uniqueEmail(), "whatever1").status, 400) << "other addresses are not held back";
}

TEST(AuthService, CodeRequestsDoNotTellWhoHasAnAccount) {
  for (const char* route : {"/otp", "/recover"}) {
    const std::string known = uniqueEmail(), unknown = uniqueEmail();
    signUp(known, "secret1");
    auto ask = [&](const std::string& email) {
      // create_user is false so that /otp does not open an account for the unknown address. With
      // an account made on the spot, there would be no difference left to hide.
      return authCall("POST", route, {{"email", email}, {"create_user", false}});
    };
    auto a = ask(known), b = ask(unknown);
    EXPECT_EQ(a.status, 200) << route << " " << a.body;
    EXPECT_EQ(b.status, a.status) << route << " " << b.body;
    // The bodies are compared as raw text, so even an extra field or another order of fields would
    // show up.
    EXPECT_EQ(b.body, a.body) << route;
    // Asking again at once is held back alike.
    auto a2 = ask(known), b2 = ask(unknown);
    EXPECT_EQ(a2.status, 429) << route;
    EXPECT_EQ(b2.status, a2.status) << route;
    EXPECT_EQ(errorCode(b2), errorCode(a2)) << route;

    // The mailbox and the users table show what the HTTP answer must not: nothing was sent to the
    // unknown address and no account was made for it.
    EXPECT_TRUE(lastMail(unknown).is_null()) << route;
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    EXPECT_EQ(tx.exec_params("select count(*) from auth.users where lower(email) = $1", unknown)[0][0].as<int>(), 0)
        << route << ": no account is made without sign-ups";
  }
}

TEST(AuthService, EmailCodeSignInThroughTheMailbox) {
  std::string email = uniqueEmail();
  ASSERT_EQ(authCall("POST", "/otp", {{"email", email}, {"data", {{"full_name", "Bea"}}}}).status, 200);
  json mail = lastMail(email);
  ASSERT_TRUE(mail.is_object());
  EXPECT_EQ(mail["type"], "email");
  // The code is a JSON string, not a number, so leading zeros are kept and the length is six for
  // each code.
  std::string code = mail["code"];
  ASSERT_EQ(code.size(), 6u);

  auto again = authCall("POST", "/otp", {{"email", email}});
  EXPECT_EQ(again.status, 429);
  EXPECT_EQ(errorCode(again), "over_email_send_rate_limit");
  EXPECT_EQ(lastMail(email)["code"], code) << "a refused send writes nothing";

  // Must differ from the real code for certain. Should that happen to be "000000", the
  // neighbouring "000001" is used.
  std::string wrong = code == "000000" ? "000001" : "000000";
  // A single wrong guess does not use up the code, since the right one is still accepted next. The
  // refusal has the same name as for an expired code, so the answer does not tell the two apart.
  auto bad = authCall("POST", "/verify", {{"type", "email"}, {"email", email}, {"token", wrong}});
  EXPECT_EQ(bad.status, 403);
  EXPECT_EQ(errorCode(bad), "otp_expired");

  // The address had no account before: /otp took the name along, and the verified code signs the
  // new user in with the address confirmed.
  auto ok = authCall("POST", "/verify", {{"type", "email"}, {"email", email}, {"token", code}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  json c = claimsOf(ok.json()["access_token"]);
  EXPECT_EQ(c["amr"][0]["method"], "otp");
  EXPECT_EQ(c["user_metadata"]["full_name"], "Bea");
  EXPECT_TRUE(ok.json()["user"].contains("email_confirmed_at"));

  auto reuse = authCall("POST", "/verify", {{"type", "email"}, {"email", email}, {"token", code}});
  EXPECT_EQ(reuse.status, 403) << "a code works once";

  // At rest only a digest is kept.
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  EXPECT_EQ(tx.exec_params("select count(*) from auth.one_time_tokens where token_hash = $1 or relates_to = $1",
                           code)[0][0].as<int>(), 0);
}

TEST(AuthService, ExpiredCodeIsRefused) {
  std::string email = uniqueEmail();
  ASSERT_EQ(authCall("POST", "/otp", {{"email", email}}).status, 200);
  std::string code = lastMail(email)["code"];
  {
    // Moves the expiry into the past instead of waiting for it. The change must be committed
    // before /verify is called, because the gateway works on its own connection and would not see
    // it; pqxx also rolls back a transaction that ends without a commit.
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec_params("update auth.one_time_tokens set expires_at = now() - interval '1 second' where relates_to = $1",
                   email);
    tx.commit();
  }
  auto r = authCall("POST", "/verify", {{"type", "email"}, {"email", email}, {"token", code}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(errorCode(r), "otp_expired");
}

TEST(AuthService, PhoneCodeSignInAndPhoneChange) {
  std::string phone = uniquePhone();
  ASSERT_EQ(authCall("POST", "/otp", {{"phone", phone}}).status, 200);
  json mail = lastMail(phone);
  ASSERT_EQ(mail["type"], "sms");
  auto r = authCall("POST", "/verify", {{"type", "sms"}, {"phone", phone}, {"token", mail["code"]}});
  ASSERT_EQ(r.status, 200) << r.body;
  json s = r.json();
  // The service returns numbers without the plus sign, so it is put back for the comparison.
  // Further down, next.substr(1) removes it for the same reason.
  EXPECT_EQ("+" + s["user"]["phone"].get<std::string>(), phone);
  EXPECT_TRUE(s["user"].contains("phone_confirmed_at"));

  // A number already taken by someone else is refused before any code goes out.
  std::string other = uniqueEmail();
  json otherSession = signUp(other, "secret1");
  auto taken = authCall("PUT", "/user", {{"phone", phone}}, otherSession["access_token"]);
  EXPECT_EQ(taken.status, 422);
  EXPECT_EQ(errorCode(taken), "phone_exists");

  std::string next = uniquePhone();
  auto start = authCall("PUT", "/user", {{"phone", next}}, otherSession["access_token"]);
  ASSERT_EQ(start.status, 200) << start.body;
  // Until the code is verified, the wanted number stands in new_phone and "phone" stays empty.
  EXPECT_EQ(start.json()["new_phone"], next.substr(1));
  EXPECT_EQ(start.json()["phone"], "") << "the number is not the account's until its code is verified";
  // The code goes to the new number and not to a contact the account already has, so entering it
  // proves that the user can read messages there.
  json change = lastMail(next);
  ASSERT_EQ(change["type"], "phone_change");
  std::string wrong = change["code"].get<std::string>() == "000000" ? "111111" : "000000";
  // The exact status does not matter here, so anything from 400 up will do. What counts is the
  // next line: the account still has no number.
  EXPECT_GE(authCall("POST", "/verify", {{"type", "phone_change"}, {"phone", next}, {"token", wrong}}).status, 400);
  EXPECT_EQ(authCall("GET", "/user", nullptr, otherSession["access_token"]).json()["phone"], "");
  // Sent without a bearer token, so the service finds the account by the number and its code. The
  // e-mail address in the answer shows that the number went to the account that asked for it.
  auto done = authCall("POST", "/verify", {{"type", "phone_change"}, {"phone", next}, {"token", change["code"]}});
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(done.json()["user"]["phone"], next.substr(1));
  EXPECT_EQ(done.json()["user"]["email"], other);
}

TEST(AuthService, PkceRecoveryLinkExchangesOnceWithTheRightVerifier) {
  std::string email = uniqueEmail();
  signUp(email, "secret1");
  // The 48 added letters carry the verifier past the 43 characters that PKCE asks for at least.
  std::string verifier = "v-" + pobitest::uniqueSuffix() + std::string(48, 'k');
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
  // The S256 challenge is the unpadded base64url text of the verifier's SHA-256 digest. The length
  // is passed explicitly because a digest may contain zero bytes, at which a C string would end.
  std::string challenge = base64Url(std::string(reinterpret_cast<char*>(digest), sizeof digest));

  ASSERT_EQ(authCall("POST", "/recover",
                     {{"email", email}, {"code_challenge", challenge}, {"code_challenge_method", "s256"}})
                .status,
            200);
  json mail = lastMail(email);
  ASSERT_EQ(mail["type"], "recovery");
  // Opens the link as a browser would, with the token hash from the mail in place of a typed code.
  // The redirect target must be percent-encoded to remain one query value.
  auto link = authCall("GET", "/verify?type=recovery&token=" + mail["token_hash"].get<std::string>() +
                                  "&redirect_to=http%3A%2F%2Flocalhost%3A3000%2Fcb");
  ASSERT_EQ(link.status, 303) << link.body;
  // A missing header becomes an empty string and so fails the prefix check with a readable
  // message.
  std::string location = link.header("Location").value_or("");
  const std::string prefix = "http://localhost:3000/cb?code=";
  ASSERT_EQ(location.rfind(prefix, 0), 0u) << location;
  // Takes the rest of the address as the code, so the test expects the code to be the last thing
  // in the redirect.
  std::string authCode = location.substr(prefix.size());

  auto exchange = [&](const std::string& v) {
    return authCall("POST", "/token?grant_type=pkce", {{"auth_code", authCode}, {"code_verifier", v}});
  };
  // The order of the three exchanges matters. A wrong verifier must leave the auth code usable,
  // the right one then spends it, and a repeat finds nothing and gets 404.
  auto wrong = exchange(verifier + "x");
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(errorCode(wrong), "bad_code_verifier");
  auto ok = exchange(verifier);
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.json()["user"]["email"], email);
  // The token names the recovery link as the way in, though the session was opened by the later
  // exchange.
  EXPECT_EQ(claimsOf(ok.json()["access_token"])["amr"][0]["method"], "recovery");
  EXPECT_EQ(exchange(verifier).status, 404) << "an auth code is exchanged once";

  auto foreign = authCall("GET", "/verify?type=recovery&token=x&redirect_to=https%3A%2F%2Fevil.example%2F");
  EXPECT_NE(foreign.status, 303) << "no redirects to other hosts";
}

TEST(AuthService, RefreshTokensRotateAndReuseEndsTheSession) {
  std::string email = uniqueEmail();
  json first = signUp(email, "secret1");
  auto r1 = refresh(first["refresh_token"]);
  ASSERT_EQ(r1.status, 200) << r1.body;
  json second = r1.json();
  EXPECT_NE(second["refresh_token"], first["refresh_token"]);
  // Rotation changes the tokens but not the session: its id and the record of how the user signed
  // in are carried over.
  EXPECT_EQ(claimsOf(second["access_token"])["session_id"], claimsOf(first["access_token"])["session_id"]);
  EXPECT_EQ(claimsOf(second["access_token"])["amr"], claimsOf(first["access_token"])["amr"]);

  // The replay has to come before the second token is tried, because it is the replay that ends
  // the session. Until then the second token would still have worked.
  auto reused = refresh(first["refresh_token"]);
  EXPECT_EQ(reused.status, 400);
  EXPECT_EQ(errorCode(reused), "refresh_token_already_used");
  EXPECT_EQ(errorCode(refresh(second["refresh_token"])), "refresh_token_not_found")
      << "a replayed token ends the whole session";
  // The access token has not expired, yet it is refused because its session is gone.
  EXPECT_EQ(authCall("GET", "/user", nullptr, second["access_token"]).status, 403);
  EXPECT_EQ(errorCode(refresh("not-a-token")), "refresh_token_not_found");
}

TEST(AuthService, LogoutScopes) {
  std::string email = uniqueEmail();
  // Three sessions of one account, so that each scope can be seen to end some and spare others.
  json a = signUp(email, "secret1");
  json b = signIn(email, "secret1").json();
  json c = signIn(email, "secret1").json();

  ASSERT_EQ(authCall("POST", "/logout?scope=local", nullptr, a["access_token"]).status, 204);
  EXPECT_EQ(errorCode(refresh(a["refresh_token"])), "refresh_token_not_found");
  auto gone = authCall("GET", "/user", nullptr, a["access_token"]);
  EXPECT_EQ(gone.status, 403);
  EXPECT_EQ(errorCode(gone), "session_not_found");
  // Refreshing replaces b's tokens, so from here on the test has to use those in bNext.
  auto bNext = refresh(b["refresh_token"]);
  ASSERT_EQ(bNext.status, 200) << "other sessions live on";

  // "others" ends the remaining sessions but keeps the caller's own, so c is refused while bNext
  // still answers. Without a scope, as below, the calling session ends too.
  ASSERT_EQ(authCall("POST", "/logout?scope=others", nullptr, bNext.json()["access_token"]).status, 204);
  EXPECT_EQ(refresh(c["refresh_token"]).status, 400);
  EXPECT_EQ(authCall("GET", "/user", nullptr, bNext.json()["access_token"]).status, 200);

  ASSERT_EQ(authCall("POST", "/logout", nullptr, bNext.json()["access_token"]).status, 204);
  EXPECT_EQ(refresh(bNext.json()["refresh_token"]).status, 400);
}

// Guesses sent all at once take their place in the count before they are checked, so no more than the
// limit are ever checked however many arrive together.
TEST(AuthService, ParallelGuessesAreCheckedNoMoreThanTheLimit) {
  const int limit = 10;  // wrong guesses per address and window, as the local backend runs
  const int sent = 64;
  const std::string byPassword = uniqueEmail(), byCode = uniqueEmail();
  signUp(byPassword, "secret1");
  ASSERT_EQ(authCall("POST", "/otp", {{"email", byCode}}).status, 200);
  const std::string code = lastMail(byCode)["code"];
  // checkedStatus is the answer to a guess that was really checked and found wrong: 400 for
  // passwords, 403 for codes. A guess held back by the limit gets 429 in both cases.
  struct Case {
    const char* what;
    std::function<HttpResponse(int)> guess;
    int checkedStatus;
  } cases[] = {
      {"passwords", [&](int i) { return signIn(byPassword, "wrong-" + std::to_string(i)); }, 400},
      {"codes",
       [&](int i) {
         // Gives 100000 to 100063, a different six-digit code for each call. If one of them is the
         // real code it is swapped for 999999, which lies outside that range and so is still
         // wrong.
         std::string wrong = std::to_string(100000 + i);
         if (wrong == code) wrong = "999999";
         return authCall("POST", "/verify", {{"type", "email"}, {"email", byCode}, {"token", wrong}});
       },
       403},
  };
  for (const auto& c : cases) {
    std::vector<std::future<HttpResponse>> answers;
    // launch::async gives each guess its own thread. The default policy may put a call off until
    // get(), and the guesses would then run one after another and prove nothing about parallel
    // counting.
    for (int i = 0; i < sent; ++i) answers.push_back(std::async(std::launch::async, c.guess, i));
    int checked = 0, held = 0;
    for (auto& a : answers) {
      HttpResponse r = a.get();
      if (r.status == c.checkedStatus) ++checked;
      if (r.status == 429) ++held;
    }
    // The two counts, 10 and 54, make up the 64 guesses sent, so a guess answered with any other
    // status breaks one of the checks.
    EXPECT_EQ(checked, limit) << c.what;
    EXPECT_EQ(held, sent - limit) << c.what;
  }
}

// An access token stops working once its session has ended, for every service, not only at expiry.
TEST(AuthService, AnEndedSessionEndsItsAccessToken) {
  // Each case ends the session in its own way and returns the HTTP status of doing so, which lets
  // one loop run the same checks before and after.
  struct Case {
    const char* how;
    std::function<int(const std::string& token)> end;
  } cases[] = {
      {"sign-out", [](const std::string& token) { return authCall("POST", "/logout?scope=local", nullptr, token).status; }},
      {"account deleted",
       [](const std::string& token) {
         return pobitest::httpRequest("POST", "/functions/v1/admin-users",
                                      {{"apikey", pobitest::backendEnv().anonKey},
                                       {"Authorization", "Bearer " + token},
                                       {"Content-Type", "application/json"}},
                                      json{{"action", "delete_self"}}.dump())
             .status;
       }},
  };
  for (const auto& c : cases) {
    // A fresh account for each case, because the case uses up its session or the whole account.
    const std::string token = signUp(uniqueEmail(), "secret1")["access_token"];
    pobitest::RestClient rest{token, {}};
    auto list = [&] { return rest.send("POST", "/storage/v1/object/list/avatars", R"({"prefix":""})"); };
    // Both services must first accept the token; otherwise the 401 after the session's end could
    // have another cause.
    ASSERT_EQ(rest.get("app_release_config?select=platform").status, 200) << c.how;
    ASSERT_EQ(list().status, 200) << c.how;
    ASSERT_LT(c.end(token), 300) << c.how;
    auto read = rest.get("app_release_config?select=platform");
    // The REST and storage services answer 401 for an ended session, whereas the auth service's
    // own /user answers 403, as LogoutScopes shows.
    EXPECT_EQ(read.status, 401) << c.how << ": " << read.body;
    EXPECT_EQ(read.json().value("code", ""), "PGRST301") << c.how;
    EXPECT_EQ(list().status, 401) << c.how;
  }
}

TEST(AuthService, AccessTokensAreChecked) {
  json s = signUp(uniqueEmail(), "secret1");
  std::string id = s["user"]["id"];
  std::string valid = s["access_token"];
  // The signature's first character carries six whole bits; its last ones partly padding, which a
  // change there can leave the same.
  std::string tampered = valid;
  // The signature begins after the last dot. Swapping to 'B' when the character is 'A', and to 'A'
  // otherwise, changes it in each case and keeps it within the base64 alphabet.
  const size_t sig = tampered.rfind('.') + 1;
  tampered[sig] = tampered[sig] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string token;
    int status;
    const char* code;
  } cases[] = {
      {"missing", "", 401, "no_authorization"},
      {"expired", pobitest::accessTokenFor(id, "authenticated", -5), 401, "bad_jwt"},
      {"tampered", tampered, 401, "bad_jwt"},
      {"anon key", pobitest::backendEnv().anonKey, 403, "bad_jwt"},
  };
  // The code alone does not tell the cases apart: the anon key is refused with bad_jwt like an
  // expired or tampered token, but with 403 instead of 401.
  for (const auto& c : cases) {
    auto r = authCall("GET", "/user", nullptr, c.token);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_EQ(errorCode(r), c.code) << c.name;
  }
  // Goes round authCall, which would fill in the anon key. The line after it sends a wrong key,
  // which must be refused in the same way.
  EXPECT_EQ(pobitest::httpRequest("GET", "/auth/v1/health").status, 401) << "the API key is required";
  EXPECT_EQ(authCall("GET", "/health", nullptr, {}, "not-a-key").status, 401);
  EXPECT_EQ(authCall("GET", "/health").status, 200);
}

TEST(AuthService, UserUpdatesPasswordAndMetadata) {
  std::string email = uniqueEmail();
  json s = signUp(email, "secret1", {{"full_name", "Cleo"}, {"keep", 1}});
  std::string token = s["access_token"];
  // A second session of the same account, opened before the password changes, to see what the
  // change does to it.
  json elsewhere = signIn(email, "secret1").json();

  auto same = authCall("PUT", "/user", {{"password", "secret1"}}, token);
  EXPECT_EQ(same.status, 422);
  EXPECT_EQ(errorCode(same), "same_password");
  EXPECT_EQ(errorCode(authCall("PUT", "/user", {{"password", "123"}}, token)), "weak_password");

  auto r = authCall("PUT", "/user",
                    {{"password", "secret2"}, {"data", {{"has_password", true}, {"full_name", nullptr}}}}, token);
  ASSERT_EQ(r.status, 200) << r.body;
  json meta = r.json()["user_metadata"];
  // The whole object is compared, so a key too many fails as well: "keep" is left from sign-up,
  // has_password is new, and full_name is gone.
  EXPECT_EQ(meta, json({{"has_password", true}, {"keep", 1}})) << "merged; a null removes the key";
  EXPECT_EQ(signIn(email, "secret1").status, 400);
  ASSERT_EQ(signIn(email, "secret2").status, 200);
  EXPECT_EQ(refresh(elsewhere["refresh_token"]).status, 400) << "a new password ends the other sessions";
  // The session that made the change lives on and can be refreshed. Claims are written when a
  // token is issued, so the new metadata appears in the next token.
  EXPECT_EQ(claimsOf(refresh(s["refresh_token"]).json()["access_token"])["user_metadata"], meta)
      << "a refreshed token carries the new metadata";

  auto app = authCall("PUT", "/user", {{"app_metadata", {{"role", "admin"}}}}, token);
  EXPECT_EQ(app.json()["app_metadata"].count("role"), 0u) << "app metadata is not the user's to write";
}

// A password that exists changes only right after a sign-in (the app signs in with the current one
// first); a token whose session was opened long ago is refused. A first password needs no proof.
TEST(AuthService, PasswordChangeNeedsAFreshSignIn) {
  // Makes a session look an hour old by moving its start in the database. The session is found
  // through the token's session_id claim, and the change must be committed for the gateway to see
  // it.
  auto age = [](const std::string& token) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec_params("update auth.sessions set created_at = now() - interval '1 hour' where id = $1::uuid",
                   claimsOf(token)["session_id"].get<std::string>());
    tx.commit();
  };
  std::string email = uniqueEmail();
  std::string stale = signUp(email, "secret1")["access_token"];
  age(stale);
  auto refused = authCall("PUT", "/user", {{"password", "secret2"}}, stale);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(errorCode(refused), "reauthentication_needed");
  // This sign-in opens a session of its own and does not renew the stale one. Freshness belongs to
  // the session behind the token, not to the account.
  EXPECT_EQ(signIn(email, "secret1").status, 200) << "the password stays";
  EXPECT_EQ(authCall("PUT", "/user", {{"data", {{"note", 1}}}}, stale).status, 200) << "metadata needs no proof";

  std::string fresh = signIn(email, "secret1").json()["access_token"];
  ASSERT_EQ(authCall("PUT", "/user", {{"password", "secret2"}}, fresh).status, 200);
  EXPECT_EQ(signIn(email, "secret2").status, 200);

  // An account opened by phone code has no password yet. Its session is aged as well, so accepting
  // the change shows that age is not held against a first password.
  std::string phone = uniquePhone();
  ASSERT_EQ(authCall("POST", "/otp", {{"phone", phone}}).status, 200);
  auto code = authCall("POST", "/verify", {{"type", "sms"}, {"phone", phone}, {"token", lastMail(phone)["code"]}});
  ASSERT_EQ(code.status, 200) << code.body;
  std::string passwordless = code.json()["access_token"];
  age(passwordless);
  EXPECT_EQ(authCall("PUT", "/user", {{"password", "first-one"}}, passwordless).status, 200);
}

TEST(AuthService, AdminEndpointsNeedTheServiceRole) {
  json member = signUp(uniqueEmail(), "secret1");
  const auto& env = pobitest::backendEnv();
  // Neither the public key nor an ordinary member counts as an administrator. The deletion aims at
  // the member's own account, so owning the account does not help on this route either.
  for (std::string bearer : {env.anonKey, member["access_token"].get<std::string>()}) {
    EXPECT_EQ(authCall("GET", "/admin/users", nullptr, bearer).status, 403);
    EXPECT_EQ(authCall("POST", "/admin/users", {{"email", uniqueEmail()}}, bearer).status, 403);
    auto del = authCall("DELETE", "/admin/users/" + member["user"]["id"].get<std::string>(), nullptr, bearer);
    EXPECT_EQ(del.status, 403);
    EXPECT_EQ(errorCode(del), "not_admin");
  }
  EXPECT_EQ(authCall("GET", "/user", nullptr, member["access_token"]).status, 200) << "still there";

  std::string email = uniqueEmail();
  std::string service = env.serviceKey;
  // authCall still sends the anon key as apikey here; it is the service key in the Authorization
  // header that opens the admin routes.
  auto made = authCall("POST", "/admin/users",
                       {{"email", email}, {"password", "secret1"}, {"email_confirm", true},
                        {"user_metadata", {{"full_name", "Dee"}}}},
                       service);
  ASSERT_EQ(made.status, 200) << made.body;
  std::string id = made.json()["id"];
  EXPECT_EQ(errorCode(authCall("POST", "/admin/users", {{"email", email}}, service)), "email_exists");

  // The title is merged into the metadata and full_name stays, just as when users update their
  // own.
  auto put = authCall("PUT", "/admin/users/" + id, {{"user_metadata", {{"title", "Lead"}}}}, service);
  EXPECT_EQ(put.json()["user_metadata"], json({{"full_name", "Dee"}, {"title", "Lead"}}));
  EXPECT_EQ(authCall("GET", "/admin/users/" + id, nullptr, service).json()["email"], email);
  // At least two accounts exist by now, so a single entry shows that per_page is obeyed.
  auto page = authCall("GET", "/admin/users?per_page=1", nullptr, service);
  EXPECT_EQ(page.json()["users"].size(), 1u);
  EXPECT_TRUE(page.header("X-Total-Count").has_value());

  ASSERT_EQ(signIn(email, "secret1").status, 200);
  ASSERT_EQ(authCall("DELETE", "/admin/users/" + id, nullptr, service).status, 200);
  EXPECT_EQ(authCall("GET", "/admin/users/" + id, nullptr, service).status, 404);
  // Once deleted, the account is refused with the 400 of an address that never had one.
  EXPECT_EQ(signIn(email, "secret1").status, 400);
}

TEST(AuthService, SocialSignInAndLinkingSayTheyAreOff) {
  // The token is a mere placeholder, and the expected error names the provider as switched off
  // instead of complaining about the token.
  auto google = authCall("POST", "/token?grant_type=id_token", {{"provider", "google"}, {"id_token", "x.y.z"}});
  EXPECT_EQ(google.status, 400);
  EXPECT_EQ(errorCode(google), "provider_disabled");
  json s = signUp(uniqueEmail(), "secret1");
  auto link = authCall("GET", "/user/identities/authorize?provider=apple", nullptr, s["access_token"]);
  EXPECT_EQ(link.status, 404);
  EXPECT_EQ(errorCode(link), "manual_linking_disabled");
}

TEST(AuthService, AuthTablesAreClosedToTheApiRoles) {
  auto db = pobitest::superuser();
  for (const char* role : {"anon", "authenticated"}) {
    for (const char* table : {"auth.users", "auth.sessions", "auth.refresh_tokens", "auth.one_time_tokens"}) {
      // Each table needs its own transaction: PostgreSQL refuses further statements in one that
      // has failed. "set local" also ends with it, so the next round starts as the superuser
      // again.
      pqxx::work tx(*db);
      tx.exec(std::string("set local role ") + role);
      // PostgreSQL checks the right to read before it looks at rows, so the error comes even when
      // the table is empty.
      EXPECT_THROW(tx.exec(std::string("select 1 from ") + table + " limit 1"), pqxx::insufficient_privilege)
          << role << " reads " << table;
    }
  }
}

}  // namespace

// A token of a deleted user names the user as gone, though its session went with the user: the app
// signs a removed member out with that reason.
TEST(AuthService, ADeletedUsersTokenSaysTheUserIsGone) {
  json s = signUp(uniqueEmail(), "secret1");
  std::string id = s["user"]["id"];
  ASSERT_EQ(authCall("DELETE", "/admin/users/" + id, nullptr, pobitest::backendEnv().serviceKey).status, 200);
  // An ended session and a deleted user both get 403 from /user, so a client has to go by the
  // error code: session_not_found for one, user_not_found for the other.
  auto r = authCall("GET", "/user", nullptr, s["access_token"]);
  EXPECT_EQ(r.status, 403) << r.body;
  EXPECT_EQ(errorCode(r), "user_not_found");
}

// An account's e-mail address and its phone number share one count of wrong passwords.
TEST(AuthService, WrongPasswordsCountPerAccountAcrossItsAddresses) {
  const std::string email = uniqueEmail(), phone = uniquePhone();
  // The admin route makes an account with both addresses confirmed and a password in one step,
  // without any codes.
  auto made = authCall("POST", "/admin/users",
                       {{"email", email}, {"phone", phone}, {"password", "secret1"}, {"email_confirm", true},
                        {"phone_confirm", true}},
                       pobitest::backendEnv().serviceKey);
  ASSERT_EQ(made.status, 200) << made.body;
  auto byPhone = [&](const std::string& password) {
    return authCall("POST", "/token?grant_type=password", {{"phone", phone}, {"password", password}});
  };
  // Nine wrong guesses by e-mail and one by phone make ten. If each address had its own count, the
  // phone would stand at one and the right password below would be accepted.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(errorCode(signIn(email, "wrong-" + std::to_string(i))), "invalid_credentials");
  ASSERT_EQ(errorCode(byPhone("wrong-phone")), "invalid_credentials");
  auto right = byPhone("secret1");
  EXPECT_EQ(right.status, 429) << "the tenth wrong password of the account was its last: " << right.body;
  EXPECT_EQ(errorCode(right), "over_request_rate_limit");
}

// The sign-in screen's first question: how an identifier signs in.
TEST(SignInStep, AnswersHowAnIdentifierSignsIn) {
  const std::string withPassword = uniqueEmail(), byCode = uniqueEmail(), phone = uniquePhone();
  signUp(withPassword, "secret1");
  // The verified code opens an account that has no password, which is the case that must be
  // answered with "code".
  ASSERT_EQ(authCall("POST", "/otp", {{"email", byCode}}).status, 200);
  ASSERT_EQ(authCall("POST", "/verify", {{"type", "email"}, {"email", byCode}, {"token", lastMail(byCode)["code"]}})
                .status,
            200);
  ASSERT_EQ(authCall("POST", "/admin/users", {{"phone", phone}, {"password", "secret1"}, {"phone_confirm", true}},
                     pobitest::backendEnv().serviceKey)
                .status,
            200);
  const std::string username = "step" + pobitest::uniqueSuffix().substr(0, 8);
  ASSERT_EQ(authCall("POST", "/admin/users",
                     {{"email", username + "@users.pobi.local"}, {"password", "secret1"}, {"email_confirm", true}},
                     pobitest::backendEnv().serviceKey)
                .status,
            200);
  struct Case {
    std::string identifier;
    const char* answer;
  } cases[] = {
      {withPassword, "password"},
      {"  AUTH" + withPassword.substr(4) + " ", "password"},
      {byCode, "code"},
      {phone, "password"},
      {username + "@users.pobi.local", "password"},
      {uniqueEmail(), "new_account"},
      {uniquePhone(), "new_account"},
      {"", "new_account"},
  };
  for (const auto& c : cases) {
    // The function returns a bare JSON string, so the whole body is compared with the expected
    // word.
    auto r = pobitest::anonClient().rpc("sign_in_step_v1", {{"p_identifier", c.identifier}});
    ASSERT_EQ(r.status, 200) << c.identifier << ": " << r.body;
    EXPECT_EQ(r.json(), c.answer) << c.identifier;
  }
}

TEST(SignInStep, SlowsDownPerIdentifierAndPerCaller) {
  const std::string email = uniqueEmail();
  signUp(email, "secret1");
  auto ask = [](const std::string& identifier) {
    return pobitest::anonClient().rpc("sign_in_step_v1", {{"p_identifier", identifier}}).json();
  };
  // Ten questions about one identifier are answered and the eleventh gets "slow_down", which is an
  // ordinary answer and not an error.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(ask(email), "password") << i;
  EXPECT_EQ(ask(email), "slow_down");
  EXPECT_EQ(ask(" " + email), "slow_down") << "one identifier however it is typed";
  EXPECT_EQ(ask(uniqueEmail()), "new_account") << "other identifiers are not held back";

  // Every caller of this machine shares the loopback address, so the caller's limit is run under an
  // address of its own straight in the database.
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  // Runs the function with the rights of the role that the API uses for callers who are not signed
  // in, until the transaction ends.
  tx.exec("set local role anon");
  // The transaction is rolled back at the end, so its counts go with it.
  tx.exec("select set_config('request.headers', '{\"x-forwarded-for\": \"198.51.100.7\"}', true)");
  int answered = 0;
  std::string refusal;
  // Goes a little past the limit of 200, so a missing limit shows as 205 answers, and stops at the
  // first refusal.
  for (int i = 0; i < 205 && refusal.empty(); ++i) {
    // In PostgreSQL an error blocks the whole transaction until it goes back to a savepoint. With
    // one before each call, the refusal can be undone alone; otherwise even the statements after
    // it would fail.
    tx.exec("savepoint ask");
    try {
      // A new identifier each time keeps the limit of ten per identifier out of play, so just the
      // caller's count grows.
      tx.exec_params("select public.sign_in_step_v1($1)", uniqueEmail());
      tx.exec("release savepoint ask");
      ++answered;
    } catch (const pqxx::sql_error& e) {
      refusal = e.what();
      tx.exec("rollback to savepoint ask");
    }
  }
  // The 201st call raises an error, unlike the limit per identifier, which answers "slow_down".
  // The caller's refusal is therefore looked for in the exception's text.
  EXPECT_EQ(answered, 200);
  EXPECT_NE(refusal.find("over_request_rate_limit"), std::string::npos) << refusal;
}
