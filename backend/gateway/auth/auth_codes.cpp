// One-time codes (sign-in, recovery, phone and e-mail change), their links, and the PKCE exchange.
#include <regex>

#include "backend/gateway/auth/auth_internal.h"
#include "backend/gateway/jwt.h"

namespace gw::auth {

// Decides the error code for a refused send and the plus sign on delivery. A new phone kind must
// be added here as well as in verifyTypeOf and targetOf.
static bool isPhoneKind(const std::string& kind) { return kind == "sms_otp" || kind == "phone_change"; }

// What the client passes as "type" to verify a code of this kind.
static std::string verifyTypeOf(const std::string& kind) {
  // The result goes out with the code and comes back as the client's "type", so targetOf must
  // accept the kind under that name: email_otp goes out as "email", which targetOf maps to a set
  // containing email_otp.
  if (kind == "email_otp") return "email";
  if (kind == "sms_otp") return "sms";
  return kind;  // recovery, phone_change, email_change
}

// The stored kinds a verification type accepts, and whether its address is a phone.
struct VerifyTarget {
  std::string kinds;  // a text[] literal
  bool phone;
};

static VerifyTarget targetOf(const std::string& type) {
  // Both mail kinds are accepted for each of these types, so a code stored as recovery also
  // verifies under "email". The literal is cast to text[] in consumeCode, hence the braces and the
  // lack of spaces.
  if (type == "email" || type == "magiclink" || type == "signup" || type == "recovery" || type == "invite")
    return {"{email_otp,recovery}", false};
  if (type == "sms") return {"{sms_otp}", true};
  if (type == "phone_change") return {"{phone_change}", true};
  if (type == "email_change") return {"{email_change}", false};
  // This also stops a missing type, which handleVerify and handleVerifyLink pass on as an empty
  // string.
  fail(400, "validation_failed", "Verify requires a verification type");
}

// Codes are short, so the digest is keyed with the server secret and bound to the address.
static std::string codeDigest(const Call& call, const std::string& address, const std::string& code) {
  // The same digest is stored as token_hash and handed to deliverCode. The address must be
  // normalised identically when sending and when verifying, or the digests differ. Changing
  // jwtSecret makes typed codes that are still outstanding unmatchable.
  return hexOf(hmacSha256(call.ctx.config.jwtSecret, address + ":" + code));
}

void takeSendSlot(Call& call, const std::string& kind, const std::string& address) {
  const Limits& l = limits();
  // The key holds the address but not the kind, so a sign-in mail and a recovery mail to one
  // address hold each other back. The kind merely picks the error code.
  std::string key = "send:" + address;
  if (!limiter(call.ctx).take(key, 1, l.otpIntervalSeconds, call.now)) {
    // At least 1, so that the message does not ask the client to wait 0 seconds.
    long long wait = std::max(1LL, limiter(call.ctx).retryAfter(key, call.now));
    fail(429, isPhoneKind(kind) ? "over_sms_send_rate_limit" : "over_email_send_rate_limit",
         "For security purposes, you can only request this after " + std::to_string(wait) + " seconds.");
  }
}

void sendCode(Call& call, pqxx::work& tx, const std::string& userId, const std::string& kind,
              const std::string& address, const std::optional<std::string>& flowStateId, bool slotTaken) {
  const Limits& l = limits();
  // handleOtp and handleRecover take the slot themselves, before they act on whether the user
  // exists, and pass true here. Taking it again would charge the same key twice for one message.
  if (!slotTaken) takeSendSlot(call, kind, address);
  std::string code = sixDigitCode();
  std::string digest = codeDigest(call, address, code);
  // Asking again replaces the earlier code, so a user has one stored code per kind and an older
  // message stops working.
  tx.exec_params("delete from auth.one_time_tokens where user_id = $1::uuid and token_type = $2", userId, kind);
  tx.exec_params(
      "insert into auth.one_time_tokens (user_id, token_type, token_hash, relates_to, flow_state_id, expires_at) "
      "values ($1::uuid, $2, $3, $4, $5::uuid, to_timestamp($6))",
      userId, kind, digest, address, flowStateId, call.now + l.otpExpirySeconds);
  if (kind == "recovery")
    tx.exec_params("update auth.users set recovery_sent_at = now() where id = $1::uuid", userId);
  else if (kind == "email_otp" || kind == "sms_otp")
    tx.exec_params("update auth.users set confirmation_sent_at = now() where id = $1::uuid", userId);
  // The plus is added for delivery alone; the digest and relates_to keep the address as it was
  // passed in.
  deliverCode(call.ctx.config, isPhoneKind(kind) ? "+" + address : address, verifyTypeOf(kind), code, digest,
              call.now);
}

// The challenge a code request came with, checked before anything is sent or stored.
static std::pair<std::string, std::string> checkChallenge(Call& call) {
  std::string challenge = textField(call.body, "code_challenge").value_or("");
  std::string how = textField(call.body, "code_challenge_method").value_or("");
  // "S256" and "s256" are both accepted, and the lower-case form is what gets stored; exchangePkce
  // compares with exactly "s256". The cast matters because std::tolower is undefined for negative
  // char values.
  for (auto& c : how) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (how != "s256" && how != "plain") fail(400, "validation_failed", "Unsupported code challenge method");
  // 43 is the length of an unpadded base64url SHA-256 digest: 32 bytes are 256 bits, and at 6 bits
  // a character that takes 43 characters.
  if (challenge.size() < 43 || challenge.size() > 128)
    fail(400, "validation_failed", "code challenge has to be between 43 and 128 characters");
  return {challenge, how};
}

std::string startFlow(pqxx::work& tx, Call& call, const std::string& userId, const std::string& method) {
  auto [challenge, how] = checkChallenge(call);
  // Flows whose code was never used (a code typed in instead of a link followed) pile up otherwise.
  tx.exec("delete from auth.flow_state where created_at < now() - interval '1 day'");
  // The auth_code exists from the start but cannot be exchanged yet: auth_code_issued_at is not
  // set here, and exchangePkce skips rows without it. handleVerifyLink fills it in when the link
  // is followed. The returned id ties the one-time code to this flow.
  auto r = tx.exec_params(
      "insert into auth.flow_state (user_id, auth_code, code_challenge_method, code_challenge, "
      "authentication_method) values ($1::uuid, $2, $3, $4, $5) returning id::text",
      userId, newUuid(), how, challenge, method);
  return r[0][0].c_str();
}

// Decides whether a request uses PKCE at all. A missing, empty or non-string challenge means no
// flow, and the method is then not looked at.
static bool hasChallenge(const Json& body) {
  auto it = body.find("code_challenge");
  return it != body.end() && it->is_string() && !it->get<std::string>().empty();
}

// The email is compared with lower(email), so the caller must pass an already normalised address.
// Soft-deleted users are not found.
static std::optional<std::string> findUser(pqxx::work& tx, bool phone, const std::string& address) {
  auto r = tx.exec_params(std::string("select id::text from auth.users where deleted_at is null and ") +
                              (phone ? "phone = $1" : "lower(email) = $1"),
                          address);
  if (r.empty()) return std::nullopt;
  return std::string(r[0][0].c_str());
}

Response handleOtp(Call& call) {
  auto email = textField(call.body, "email");
  auto phone = textField(call.body, "phone");
  bool byEmail = email && !email->empty();
  if (!byEmail && (!phone || phone->empty())) fail(400, "validation_failed", "Only an email address or phone number should be provided");
  // When both an email and a phone are given, the email wins and the phone is ignored.
  std::string address = byEmail ? normaliseEmail(*email) : normalisePhone(*phone);
  bool create = true;
  if (call.body.contains("create_user") && !call.body["create_user"].is_null()) {
    if (!call.body["create_user"].is_boolean()) fail(400, "validation_failed", "\"create_user\" must be a boolean");
    create = call.body["create_user"].get<bool>();
  }
  Json data = call.body.contains("data") && call.body["data"].is_object() ? call.body["data"] : Json::object();

  const std::string kind = byEmail ? "email_otp" : "sms_otp";
  const std::string answer = byEmail ? "{}" : R"({"message_id":null})";
  // startFlow checks the challenge again, but by then the send slot is taken and a user may have
  // been created. Checking here keeps a bad challenge from costing the caller the slot.
  if (hasChallenge(call.body)) checkChallenge(call);
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  auto userId = findUser(tx, !byEmail, address);
  // The send slot is taken for every address, so an unknown one is held back exactly like a known one.
  takeSendSlot(call, kind, address);
  if (!userId) {
    // Without sign-ups nothing is sent, but the answer is the one a known address gets: it must not
    // tell who has an account.
    if (!create) return Response::json(200, answer);
    // The account starts with neither address confirmed; consumeCode sets the confirmation time
    // once the code comes back.
    userId = createUser(tx, byEmail ? std::optional(address) : std::nullopt,
                        byEmail ? std::nullopt : std::optional(address), std::nullopt, false, false, data,
                        Json::object(), "email_exists");
  }
  std::optional<std::string> flow;
  if (hasChallenge(call.body)) flow = startFlow(tx, call, *userId, "otp");
  sendCode(call, tx, *userId, kind, address, flow, true);
  tx.commit();
  return Response::json(200, answer);
}

Response handleRecover(Call& call) {
  auto email = textField(call.body, "email");
  if (!email || email->empty()) fail(400, "validation_failed", "Password recovery requires an email");
  std::string address = normaliseEmail(*email);
  if (hasChallenge(call.body)) checkChallenge(call);
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  // Unknown addresses get the same answer and the same hold on sending again, so the endpoint does
  // not tell who has an account.
  takeSendSlot(call, "recovery", address);
  // The flow is stored before the code because the code's row carries the flow's id. For an
  // unknown address the block is skipped and the commit below has nothing to write.
  if (auto userId = findUser(tx, false, address)) {
    std::optional<std::string> flow;
    if (hasChallenge(call.body)) flow = startFlow(tx, call, *userId, "recovery");
    sendCode(call, tx, *userId, "recovery", address, flow, true);
  }
  tx.commit();
  return Response::json(200, "{}");
}

// A copy of what the deleted code row held, since the row is gone once consumeCode has read it.
// flowStateId is empty when the code was requested without a challenge.
struct Consumed {
  std::string userId;
  std::string kind;
  std::string address;
  std::optional<std::string> flowStateId;
};

// Finds a live code, removes it (codes work once) and applies what verifying it means.
static std::optional<Consumed> consumeCode(Call& call, pqxx::work& tx, const VerifyTarget& target,
                                           const std::optional<std::string>& address, const std::string& digest) {
  // Finding and deleting in one statement lets just one of two simultaneous requests get the row.
  // A typed code must also match the address it was sent to; a token hash is looked up by itself,
  // and the address then comes from the row.
  auto r = address ? tx.exec_params(
                         "delete from auth.one_time_tokens where token_hash = $1 and relates_to = $2 and "
                         "token_type = any($3::text[]) returning user_id::text, token_type, relates_to, "
                         "flow_state_id::text, expires_at > to_timestamp($4)",
                         digest, *address, target.kinds, call.now)
                   : tx.exec_params(
                         "delete from auth.one_time_tokens where token_hash = $1 and token_type = any($2::text[]) "
                         "returning user_id::text, token_type, relates_to, flow_state_id::text, "
                         "expires_at > to_timestamp($3)",
                         digest, target.kinds, call.now);
  // Column 4 is the expiry test. An expired row has been deleted by now, yet the result is the
  // same as for no row, so callers must commit even on an empty result for that deletion to last.
  if (r.empty() || !r[0][4].as<bool>()) return std::nullopt;
  Consumed c{r[0][0].c_str(), r[0][1].c_str(), r[0][2].c_str(), std::nullopt};
  if (!r[0][3].is_null()) c.flowStateId = r[0][3].c_str();

  // Receiving a code proves control of the address it went to, so mail kinds confirm the email and
  // sms_otp the phone. coalesce keeps an earlier confirmation time.
  if (c.kind == "email_otp" || c.kind == "recovery") {
    tx.exec_params("update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()), "
                   "updated_at = now() where id = $1::uuid",
                   c.userId);
  } else if (c.kind == "sms_otp") {
    tx.exec_params("update auth.users set phone_confirmed_at = coalesce(phone_confirmed_at, now()), "
                   "updated_at = now() where id = $1::uuid",
                   c.userId);
  } else if (c.kind == "phone_change") {
    // Another account may have taken the number since the change was requested, so it is checked
    // again at the moment of the switch. email_change does the same for addresses.
    auto taken = tx.exec_params("select 1 from auth.users where phone = $1 and id <> $2::uuid", c.address, c.userId);
    if (!taken.empty()) fail(422, "phone_exists", "A user with this phone number has already been registered");
    tx.exec_params("update auth.users set phone = $2, phone_confirmed_at = now(), phone_change = null, "
                   "phone_change_sent_at = null, updated_at = now() where id = $1::uuid",
                   c.userId, c.address);
  } else if (c.kind == "email_change") {
    auto taken =
        tx.exec_params("select 1 from auth.users where lower(email) = $1 and id <> $2::uuid", c.address, c.userId);
    if (!taken.empty()) fail(422, "email_exists", "A user with this email address has already been registered");
    tx.exec_params("update auth.users set email = $2, email_confirmed_at = now(), email_change = null, "
                   "email_change_sent_at = null, updated_at = now() where id = $1::uuid",
                   c.userId, c.address);
  }
  // Comes after the updates but inside the caller's transaction: if it throws, the confirmation
  // and the removal of the code are rolled back together.
  rejectBanned(tx, c.userId);
  return c;
}

Response handleVerify(Call& call) {
  std::string type = textField(call.body, "type").value_or("");
  VerifyTarget target = targetOf(type);
  auto tokenHash = textField(call.body, "token_hash");
  std::optional<std::string> address;
  std::string digest;
  if (tokenHash && !tokenHash->empty()) {
    // A token hash is already the stored digest, so it is used as it is. address stays empty on
    // this path, which selects the lookup without an address in consumeCode.
    digest = *tokenHash;
  } else {
    auto token = textField(call.body, "token");
    auto raw = target.phone ? textField(call.body, "phone") : textField(call.body, "email");
    if (!raw || raw->empty())
      fail(400, "validation_failed", target.phone ? "Only a phone number is allowed" : "Only an email address is allowed");
    if (!token || token->empty()) fail(400, "validation_failed", "Verify requires a token or a token hash");
    address = target.phone ? normalisePhone(*raw) : normaliseEmail(*raw);
    takeAttempt(call, *address);
    std::string code;
    // Lets people type the code as they like to group it: "123 456" and "123-456" both become
    // "123456" before the digest is computed.
    for (char c : *token)
      if (c != ' ' && c != '-') code += c;
    digest = codeDigest(call, *address, code);
  }
  std::optional<Consumed> consumed;
  {
    auto lease = call.ctx.pool->acquire();
    pqxx::work tx(*lease);
    consumed = consumeCode(call, tx, target, address, digest);
    if (consumed) {
      if (address) attemptSucceeded(call, *address);
      // A typed code settles the sign-in; the link's flow for the same code has no use left.
      if (consumed->flowStateId)
        tx.exec_params("delete from auth.flow_state where id = $1::uuid", *consumed->flowStateId);
      // The session is written in the same transaction that removes the code, so if issuing it
      // throws, the code has not been used up.
      Json session = issueSession(call, tx, consumed->userId, "otp");
      tx.commit();
      return Response::json(200, session.dump());
    }
    tx.commit();  // an expired code found on the way is gone for good
  }
  fail(403, "otp_expired", "Token has expired or is invalid");
}

// Redirects only to this machine or to an app's own scheme: the local service has no allow list.
static bool safeRedirect(const std::string& url) {
  // After the host there may be just a port, or a path, query or fragment. localhost with port
  // 3000 and a path matches; a longer host name that merely begins with localhost does not.
  static const std::regex loopback(R"(^https?://(localhost|127\.0\.0\.1|\[::1\])(:\d+)?([/?#].*)?$)");
  static const std::regex appScheme(R"(^[a-zA-Z][a-zA-Z0-9+.-]*://.*$)");
  if (std::regex_match(url, loopback)) return true;
  if (url.rfind("http:", 0) == 0 || url.rfind("https:", 0) == 0) return false;
  return std::regex_match(url, appScheme);
}

static Response redirectTo(const std::string& url) {
  Response r;
  // 303 makes the browser fetch the new location with GET.
  r.status = 303;
  r.headers["Location"] = url;
  return r;
}

Response handleVerifyLink(Call& call) {
  std::string type = call.req.queryParam("type").value_or("");
  std::string token = call.req.queryParam("token").value_or("");
  std::string redirect = call.req.queryParam("redirect_to").value_or("");
  if (!redirect.empty() && !safeRedirect(redirect)) redirect.clear();
  // The fragment is cut off because the answer is added as a query or as a fragment of its own.
  // Without a '#', find gives npos and substr keeps the whole string.
  std::string base = redirect.substr(0, redirect.find('#'));
  VerifyTarget target = targetOf(type);

  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  // The link's token is the stored digest itself, so it goes to consumeCode unchanged and without
  // an address.
  auto consumed = token.empty() ? std::nullopt : consumeCode(call, tx, target, std::nullopt, token);
  if (!consumed) {
    tx.commit();
    if (!redirect.empty())
      return redirectTo(base +
                        "#error=access_denied&error_code=otp_expired&error_description="
                        "Email+link+is+invalid+or+has+expired");
    fail(403, "otp_expired", "Email link is invalid or has expired");
  }
  // The stored kind cannot tell these apart: magiclink and signup links can both come from an
  // email_otp code, so the method is taken from the link's type. Types not named here, such as
  // invite and sms, become "otp".
  std::string method = type == "recovery" ? "recovery"
                       : type == "magiclink" ? "magiclink"
                       : type == "signup"    ? "email/signup"
                       : type == "email_change" ? "email_change"
                                                : "otp";
  if (consumed->flowStateId) {
    // Setting auth_code_issued_at opens the five-minute window that exchangePkce checks. If the
    // flow row is already gone, for instance cleared by startFlow after a day, no row returns and
    // the session is issued directly below.
    auto r = tx.exec_params(
        "update auth.flow_state set auth_code_issued_at = now(), updated_at = now(), authentication_method = $2 "
        "where id = $1::uuid returning auth_code",
        *consumed->flowStateId, method);
    if (!r.empty()) {
      std::string code = r[0][0].c_str();
      tx.commit();
      if (redirect.empty()) return Response::json(200, Json{{"code", code}}.dump());
      // The code goes into the query, joined with "&" when the address already has one: a target
      // ending in "?a=1" becomes "?a=1&code=...".
      return redirectTo(base + (base.find('?') == std::string::npos ? "?" : "&") + "code=" + code);
    }
  }
  Json session = issueSession(call, tx, consumed->userId, method);
  tx.commit();
  if (redirect.empty()) return Response::json(200, session.dump());
  // The tokens travel in the fragment, which browsers do not send to the server. The commit comes
  // first, so the session exists before the client learns its tokens. type is one of targetOf's
  // fixed words by now.
  return redirectTo(base + "#access_token=" + session["access_token"].get<std::string>() +
                    "&expires_at=" + std::to_string(session["expires_at"].get<long long>()) +
                    "&expires_in=" + std::to_string(session["expires_in"].get<long long>()) +
                    "&refresh_token=" + session["refresh_token"].get<std::string>() +
                    "&token_type=bearer&type=" + type);
}

Json exchangePkce(Call& call) {
  auto authCode = textField(call.body, "auth_code");
  auto verifier = textField(call.body, "code_verifier");
  if (!authCode || authCode->empty() || !verifier || verifier->empty())
    fail(400, "validation_failed", "invalid request: both auth code and code verifier should be non-empty");
  if (verifier->size() < 43 || verifier->size() > 128)
    fail(400, "validation_failed", "code verifier should be at least 43 characters and at most 128 characters");
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  // "for update" locks the flow row, so a second exchange of the same code waits and, once the
  // first has deleted the row and committed, finds nothing. Codes whose link has not been followed
  // are filtered out here.
  auto r = tx.exec_params(
      "select id::text, user_id::text, code_challenge_method, code_challenge, authentication_method, "
      "auth_code_issued_at > now() - interval '5 minutes' from auth.flow_state "
      "where auth_code = $1 and auth_code_issued_at is not null and user_id is not null for update",
      *authCode);
  if (r.empty()) fail(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
  std::string flowId = r[0][0].c_str();
  std::string userId = r[0][1].c_str();
  if (!r[0][5].as<bool>()) {
    tx.exec_params("delete from auth.flow_state where id = $1::uuid", flowId);
    // Without this commit, leaving through fail would roll the deletion back and keep the expired
    // flow.
    tx.commit();
    fail(400, "flow_state_expired", "invalid flow state, flow state has expired");
  }
  std::string challenge = r[0][3].c_str();
  // For s256 the verifier is hashed and encoded the way the client made its challenge; for "plain"
  // the challenge is the verifier itself.
  std::string computed = std::string(r[0][2].c_str()) == "s256" ? base64UrlEncode(sha256Bytes(*verifier)) : *verifier;
  if (computed != challenge)
    fail(403, "bad_code_verifier", "code challenge does not match previously saved code verifier");
  // Deletion, ban check and new session commit together, so a flow yields one session, and a throw
  // in between leaves the row as it was.
  tx.exec_params("delete from auth.flow_state where id = $1::uuid", flowId);
  rejectBanned(tx, userId);
  Json session = issueSession(call, tx, userId, r[0][4].c_str());
  tx.commit();
  return session;
}

}  // namespace gw::auth
