// The authentication service: routing, sessions, password and refresh grants, the user endpoints.
#include "backend/gateway/auth/auth.h"

#include <chrono>
#include <iostream>
#include <regex>

#include <strings.h>

#include "backend/gateway/auth/auth_internal.h"
#include "backend/gateway/json_text.h"
#include "backend/gateway/jwt.h"
#include "backend/gateway/rest.h"
#include "backend/gateway/sessions.h"

namespace gw::auth {

// How long after signing in a member may change an existing password without signing in again.
constexpr long long kPasswordChangeWindowSeconds = 600;

// Checked before a value from outside is cast with ::uuid in a query, where a malformed one would
// raise a database error instead of a clear refusal. Both letter cases pass.
bool isUuid(const std::string& s) {
  static const std::regex shape("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
  return std::regex_match(s, shape);
}

// Requests without a peer address all share the one name "unknown", and so one rate-limit count.
std::string peerOf(const Request& req) { return req.peer.empty() ? "unknown" : req.peer; }

// A missing field and a null both give nullopt, while an empty string comes back as a value.
// Callers that need text must therefore test for empty as well. Any other JSON type ends the
// request with a 400.
std::optional<std::string> textField(const Json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) fail(400, "validation_failed", std::string("\"") + name + "\" must be a string");
  // The database would see the text only up to the U+0000, and judge that instead of what was sent.
  if (it->get_ref<const std::string&>().find('\0') != std::string::npos)
    fail(400, "validation_failed", std::string("\"") + name + "\" cannot hold the character U+0000");
  return it->get<std::string>();
}

// Builds the SQL that prints a timestamp column in UTC with six decimals and a closing Z. A null
// column stays null, which lets loadUser strip the field. The column name is spliced into the
// query, so it must come from the code and not from a request.
static std::string tsSql(const char* col) {
  return std::string("to_char(") + col + " at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"')";
}

std::optional<Json> loadUser(pqxx::work& tx, const std::string& userId) {
  // Fields without a value are left out, as the service does; metadata is added after stripping
  // so that nulls inside it survive.
  static const std::string query =
      "select (jsonb_strip_nulls(jsonb_build_object("
      "'id', u.id, 'aud', u.aud, 'role', u.role, 'email', coalesce(u.email, ''), "
      "'phone', coalesce(u.phone, ''), "
      "'email_confirmed_at', " + tsSql("u.email_confirmed_at") + ", "
      "'phone_confirmed_at', " + tsSql("u.phone_confirmed_at") + ", "
      "'confirmed_at', " + tsSql("u.confirmed_at") + ", "
      "'confirmation_sent_at', " + tsSql("u.confirmation_sent_at") + ", "
      "'recovery_sent_at', " + tsSql("u.recovery_sent_at") + ", "
      "'new_email', u.email_change, 'email_change_sent_at', " + tsSql("u.email_change_sent_at") + ", "
      "'new_phone', u.phone_change, 'phone_change_sent_at', " + tsSql("u.phone_change_sent_at") + ", "
      "'last_sign_in_at', " + tsSql("u.last_sign_in_at") + ", "
      "'banned_until', " + tsSql("u.banned_until") + ", "
      "'deleted_at', " + tsSql("u.deleted_at") + ", "
      "'created_at', " + tsSql("u.created_at") + ", "
      "'updated_at', " + tsSql("u.updated_at") + ", "
      "'is_anonymous', u.is_anonymous)) || jsonb_build_object("
      "'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data, "
      "'identities', coalesce((select jsonb_agg(jsonb_build_object("
      "  'identity_id', i.id, 'id', i.provider_id, 'user_id', i.user_id, "
      "  'identity_data', i.identity_data, 'provider', i.provider, 'email', i.email, "
      "  'last_sign_in_at', " + tsSql("i.last_sign_in_at") + ", "
      "  'created_at', " + tsSql("i.created_at") + ", 'updated_at', " + tsSql("i.updated_at") +
      ") order by i.created_at) from auth.identities i where i.user_id = u.id), '[]'::jsonb)))::text "
      "from auth.users u where u.id = $1::uuid";
  // Rows marked deleted are returned too, with deleted_at filled in; authenticate is where such
  // users are turned away. An unknown id gives nullopt.
  auto r = tx.exec_params(query, userId);
  if (r.empty()) return std::nullopt;
  return Json::parse(r[0][0].c_str());
}

static std::string storeRefreshToken(pqxx::work& tx, const std::string& userId, const std::string& sessionId,
                                     const std::optional<std::string>& parentHash) {
  // The plain token exists just in the return value. The table keeps its SHA-256, which is what
  // refreshGrant looks up, so a lost token cannot be read back from the database. The parent is
  // the hash of the token this one replaces, or null for the first of a session.
  std::string token = randomToken();
  tx.exec_params(
      "insert into auth.refresh_tokens (token_hash, user_id, session_id, parent) values ($1, $2::uuid, $3::uuid, $4)",
      sha256Hex(token), userId, sessionId, parentHash);
  return token;
}

// Builds the token answer and writes nothing itself. It reads the user through the caller's
// transaction, so changes made just before, such as last_sign_in_at, already show. The caller
// commits afterwards.
Json sessionResponse(Call& call, pqxx::work& tx, const std::string& userId, const std::string& sessionId,
                     const Json& amr, const std::string& refreshToken) {
  auto user = loadUser(tx, userId);
  if (!user) fail(404, "user_not_found", "User not found");
  // With now at 1,000 and a lifetime of 3,600 seconds, exp is 4,600. The same figure goes into the
  // claims and into expires_at, so client and server agree on the end.
  long long exp = call.now + call.ctx.config.accessTokenSeconds;
  // The claims copy the user's metadata and role as they stand now. A later change reaches the
  // token at the next refresh, because the signed text cannot be altered.
  Json claims = {
      {"iss", "http://" + call.ctx.config.host + ":" + std::to_string(call.ctx.config.port) + "/auth/v1"},
      {"sub", userId},
      {"aud", "authenticated"},
      {"exp", exp},
      {"iat", call.now},
      {"email", (*user)["email"]},
      {"phone", (*user)["phone"]},
      {"app_metadata", (*user)["app_metadata"]},
      {"user_metadata", (*user)["user_metadata"]},
      {"role", (*user)["role"]},
      {"aal", "aal1"},
      {"amr", amr},
      {"session_id", sessionId},
      {"is_anonymous", (*user)["is_anonymous"]},
  };
  return Json{{"access_token", signJwt(claims, call.ctx.config.jwtSecret)},
              {"token_type", "bearer"},
              {"expires_in", call.ctx.config.accessTokenSeconds},
              {"expires_at", exp},
              {"refresh_token", refreshToken},
              {"user", *user}};
}

// Opens a session row, stamps the sign-in and stores the first refresh token, all in the caller's
// transaction. Nothing holds until the caller commits, so a failure further on leaves no half-made
// session.
Json issueSession(Call& call, pqxx::work& tx, const std::string& userId, const std::string& method) {
  // Records how and when the user proved who they are. It is stored with the session, so that
  // refreshes can repeat it unchanged.
  Json amr = Json::array({Json{{"method", method}, {"timestamp", call.now}}});
  auto ua = call.req.header("User-Agent");
  if (ua && !isUtf8(*ua)) ua.reset();  // kept as text, so only when it is text
  auto r = tx.exec_params(
      "insert into auth.sessions (user_id, amr, user_agent, ip) values ($1::uuid, $2::jsonb, $3, $4) returning id::text",
      userId, amr.dump(), ua, peerOf(call.req));
  std::string sessionId = r[0][0].c_str();
  // Comes before sessionResponse, which reads the user again and should return the new sign-in
  // time.
  tx.exec_params(
      "update auth.users set last_sign_in_at = now(), updated_at = now() where id = $1::uuid", userId);
  tx.exec_params(
      "update auth.identities set last_sign_in_at = now() where user_id = $1::uuid", userId);
  std::string refresh = storeRefreshToken(tx, userId, sessionId, std::nullopt);
  return sessionResponse(call, tx, userId, sessionId, amr, refresh);
}

static std::string bearerOf(const Request& req) {
  auto h = req.header("Authorization");
  if (!h) return {};
  const std::string& v = *h;
  // The scheme matches in any letter case, and at least one character must follow the space.
  // Anything else gives an empty string, which verifiedClaims answers like a missing header.
  if (v.size() > 7 && strncasecmp(v.c_str(), "bearer ", 7) == 0) return v.substr(7);
  return {};
}

// Checks signature and expiry without touching the database. An expired token gets its own
// wording; every other failure is reported as an invalid signature.
static Json verifiedClaims(Call& call) {
  std::string token = bearerOf(call.req);
  if (token.empty()) fail(401, "no_authorization", "This endpoint requires a valid Bearer token");
  auto result = verifyJwt(token, call.ctx.config.jwtSecret, call.now);
  if (!result.claims) {
    std::string why = result.error == JwtError::Expired ? "token has invalid claims: token is expired"
                                                         : "signature is invalid";
    fail(401, "bad_jwt", "invalid JWT: unable to parse or verify signature, " + why);
  }
  return *result.claims;
}

// Turns the bearer token into a user who still exists, and a session that is still open if the
// token names one. A token without session_id is accepted with an empty sessionId, so callers must
// handle that case, as updateUser and logout do. It runs in the caller's transaction and leaves
// the commit to the caller.
SessionUser authenticate(Call& call, pqxx::work& tx) {
  Json claims = verifiedClaims(call);
  // A sub that is present but not a string makes value() throw, which handle() answers with a 400.
  std::string sub = claims.value("sub", "");
  if (sub.empty() || !isUuid(sub)) fail(403, "bad_jwt", "invalid claim: missing sub claim");
  std::string sid = claims.contains("session_id") && claims["session_id"].is_string()
                        ? claims["session_id"].get<std::string>()
                        : "";
  if (!sid.empty() && !isUuid(sid)) fail(403, "bad_jwt", "invalid claim: session_id claim must be a UUID");
  // The user first: a deleted user's sessions go with them, and their token must say the user is
  // gone (the app signs a removed member out with that reason), not merely that the session is.
  auto u = tx.exec_params("select 1 from auth.users where id = $1::uuid and deleted_at is null", sub);
  if (u.empty()) fail(403, "user_not_found", "User from sub claim in JWT does not exist");
  if (!sid.empty()) {
    // Matching the user as well as the id stops a session from counting for somebody else. Because
    // the row must exist, deleting a session shuts out its access tokens here before they expire.
    auto r = tx.exec_params("select 1 from auth.sessions where id = $1::uuid and user_id = $2::uuid", sid, sub);
    if (r.empty()) fail(403, "session_not_found", "Session from session_id claim in JWT does not exist");
  }
  return SessionUser{sub, sid, claims};
}

// Decided by the role claim of the verified token alone; no user or session is looked up.
void requireServiceRole(Call& call) {
  Json claims = verifiedClaims(call);
  if (claims.value("role", "") != "service_role") fail(403, "not_admin", "User not allowed");
}

void checkPasswordStrength(const std::string& password) {
  // Counted in characters, not bytes.
  size_t chars = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts once
  // through its first byte. "ñandú" is 7 bytes but 5 characters, and is refused.
  for (unsigned char c : password)
    if ((c & 0xC0) != 0x80) ++chars;
  if (chars < 6) {
    AuthError e{422, "weak_password", "Password should be at least 6 characters."};
    e.extra["weak_password"] = {{"reasons", {"length"}}};
    throw e;
  }
}

// Gives an SQL expression that merges a JSON object into a column at the top level: new keys win,
// and keys sent as null are removed. {"a":1,"b":2} merged with {"b":null,"c":3} becomes
// {"a":1,"c":3}. Both arguments are spliced in as SQL text, so they must come from the code.
std::string mergedMetaSql(const char* column, const char* param) {
  std::string p = std::string(param) + "::jsonb";
  // The coalesce matters when no key is null: array_agg over no rows is null, and subtracting null
  // would turn the whole column into null.
  return std::string("((") + column + " || " + p + ") - coalesce((select array_agg(key) from jsonb_each(" + p +
         ") where value = 'null'::jsonb), '{}'::text[]))";
}

// Inserts the user and one matching identity in the caller's transaction and returns the new id.
// Addresses must arrive normalised, since the e-mail is compared with lower(email) as it stands.
// takenCode picks the wording for an address in use: "user_already_exists" gives the sign-up
// answer, anything else the one naming e-mail or phone.
std::string createUser(pqxx::work& tx, const std::optional<std::string>& email,
                       const std::optional<std::string>& phone, const std::optional<std::string>& password,
                       bool emailConfirmed, bool phoneConfirmed, const Json& userMeta, const Json& appMeta,
                       const std::string& takenCode) {
  // The look-up gives a clear answer in the ordinary case. Two requests at once can both pass it,
  // and then the unique index stops the second, which handle() translates.
  if (email) {
    auto r = tx.exec_params("select 1 from auth.users where lower(email) = $1", *email);
    if (!r.empty())
      fail(422, takenCode == "user_already_exists" ? takenCode : "email_exists",
           takenCode == "user_already_exists" ? "User already registered"
                                               : "A user with this email address has already been registered");
  }
  if (phone) {
    auto r = tx.exec_params("select 1 from auth.users where phone = $1", *phone);
    if (!r.empty())
      fail(422, takenCode == "user_already_exists" ? takenCode : "phone_exists",
           takenCode == "user_already_exists" ? "User already registered"
                                               : "A user with this phone number has already been registered");
  }
  // With both addresses given, the e-mail names the provider, though both are stored.
  std::string provider = email ? "email" : "phone";
  Json app = {{"provider", provider}, {"providers", Json::array({provider})}};
  // Keys in appMeta replace the defaults, including provider and providers. The identity row below
  // still uses the provider worked out from the address.
  if (appMeta.is_object())
    for (auto& [k, v] : appMeta.items()) app[k] = v;
  Json meta = userMeta.is_object() ? userMeta : Json::object();
  std::optional<std::string> hash;
  // Without a password the column stays null, and passwordGrant then refuses the account as it
  // does an unknown one.
  if (password) hash = hashPassword(*password);
  std::string id = newUuid();
  // A confirmation time is set just for an address that was given, whatever the flags say, so a
  // user with an e-mail alone has no confirmed phone.
  tx.exec_params(
      "insert into auth.users (id, email, phone, encrypted_password, email_confirmed_at, phone_confirmed_at, "
      "raw_user_meta_data, raw_app_meta_data) values ($1::uuid, $2, $3, $4, "
      "case when $5 then now() end, case when $6 then now() end, $7::jsonb, $8::jsonb)",
      id, email, phone, hash, emailConfirmed && email.has_value(), phoneConfirmed && phone.has_value(),
      meta.dump(), app.dump());
  Json identity = {{"sub", id}, {"email_verified", false}, {"phone_verified", false}};
  if (email) identity["email"] = *email;
  if (phone) identity["phone"] = *phone;
  // The user's own id serves as provider_id too, matching the sub inside identity_data.
  tx.exec_params(
      "insert into auth.identities (provider_id, user_id, identity_data, provider) values ($1::text, $1::uuid, $2::jsonb, $3)",
      id, identity.dump(), provider);
  return id;
}

// Counts an attempt before its outcome is known, so guesses sent in parallel cannot all start
// ahead of the first failure. The caller reports a success with attemptSucceeded; after a failure
// the count simply stands. Two counts apply, one for the peer and one for the address tried.
void takeAttempt(Call& call, const std::string& address) {
  const Limits& l = limits();
  const std::string peer = "fail:peer:" + peerOf(call.req);
  if (!limiter(call.ctx).take(peer, l.failuresPerPeer, l.failureWindowSeconds, call.now))
    fail(429, "over_request_rate_limit", "Request rate limit reached");
  if (!limiter(call.ctx).take("fail:addr:" + address, l.failuresPerAddress, l.failureWindowSeconds, call.now)) {
    // The address was already at its limit, so this refusal should not use up the peer's allowance
    // as well.
    limiter(call.ctx).giveBack(peer);
    fail(429, "over_request_rate_limit", "Request rate limit reached");
  }
}

// The address starts afresh, but the peer gets back just what takeAttempt took. Earlier failures
// against other addresses still count, so signing in to one's own account does not wipe them out.
void attemptSucceeded(Call& call, const std::string& address) {
  limiter(call.ctx).clear("fail:addr:" + address);
  limiter(call.ctx).giveBack("fail:peer:" + peerOf(call.req));
}

// A ban that has run out passes without any clean-up, as the end is compared with the database's
// clock. In passwordGrant it is called after the password check, so the ban is not revealed to
// someone who does not know the password.
void rejectBanned(pqxx::work& tx, const std::string& userId) {
  auto r = tx.exec_params(
      "select 1 from auth.users where id = $1::uuid and banned_until is not null and banned_until > now()", userId);
  if (!r.empty()) fail(400, "user_banned", "User is banned");
}

// --- grants -----------------------------------------------------------------------------------

static Json passwordGrant(Call& call) {
  auto email = textField(call.body, "email");
  auto phone = textField(call.body, "phone");
  auto password = textField(call.body, "password");
  if ((!email || email->empty()) && (!phone || phone->empty()))
    fail(400, "validation_failed", "missing email or phone");
  if (!password || password->empty()) fail(400, "validation_failed", "missing password");
  // A non-empty e-mail takes precedence and the phone is then ignored. An empty e-mail beside a
  // phone means sign-in by phone.
  bool byEmail = email && !email->empty();
  std::string address = byEmail ? normaliseEmail(*email) : normalisePhone(*phone);
  // Comes before a connection is taken, so an attempt over the limit costs neither a pool slot nor
  // a password hash.
  takeAttempt(call, address);

  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  // Read by position below: id, hash, e-mail confirmed, phone confirmed. An account without a
  // password gives an empty hash.
  auto r = tx.exec_params(
      std::string("select id::text, coalesce(encrypted_password, ''), email_confirmed_at is not null, "
                  "phone_confirmed_at is not null from auth.users where deleted_at is null and ") +
          (byEmail ? "lower(email) = $1" : "phone = $1"),
      address);
  bool ok = false;
  std::string userId;
  if (r.empty() || r[0][1].size() == 0) {
    // Same work as a real check, so the answer's timing does not tell who has an account.
    static const std::string decoy = hashPassword(randomToken());
    // The result is dropped on purpose: ok stays false, whatever was typed.
    verifyArgonPassword(decoy, *password);
  } else {
    userId = r[0][0].c_str();
    // The account's own count too: its e-mail address and its phone number are two addresses.
    const Limits& l = limits();
    // Without this count, someone could double their guesses by trying the same account first by
    // e-mail and then by phone.
    if (!limiter(call.ctx).take("fail:user:" + userId, l.failuresPerAddress, l.failureWindowSeconds, call.now))
      fail(429, "over_request_rate_limit", "Request rate limit reached");
    std::string hash = r[0][1].c_str();
    // Hashes starting with "$2" are bcrypt and are checked in the database by crypt(). The stored
    // hash carries its own salt and cost, so hashing the password with it must give the same text
    // again. Other hashes are taken as Argon.
    if (hash.rfind("$2", 0) == 0)
      ok = tx.exec_params("select crypt($1, $2) = $2", *password, hash)[0][0].as<bool>();
    else
      ok = verifyArgonPassword(hash, *password);
  }
  // An unknown address, an account without a password and a wrong password all get this same
  // answer.
  if (!ok) fail(400, "invalid_credentials", "Invalid login credentials");
  // The password was right, so the counts are settled here, even if the account is refused below
  // for being unconfirmed or banned.
  attemptSucceeded(call, address);
  limiter(call.ctx).clear("fail:user:" + userId);
  // What must be confirmed is the address used to sign in; the other one does not matter.
  if (byEmail && !r[0][2].as<bool>()) fail(400, "email_not_confirmed", "Email not confirmed");
  if (!byEmail && !r[0][3].as<bool>()) fail(400, "phone_not_confirmed", "Phone not confirmed");
  rejectBanned(tx, userId);
  Json session = issueSession(call, tx, userId, "password");
  // Commits before the tokens are returned, so a failed commit throws and no client receives a
  // token that was not stored.
  tx.commit();
  return session;
}

static Json refreshGrant(Call& call) {
  auto token = textField(call.body, "refresh_token");
  if (!token || token->empty()) fail(400, "validation_failed", "refresh_token required");
  std::string hash = sha256Hex(*token);
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  // The row locks put two uses of the same token in order. The second waits for the first to
  // commit, then sees revoked as true and takes the branch for a reused token. The join also means
  // that a token whose session was deleted is simply not found.
  auto r = tx.exec_params(
      "select rt.revoked, rt.session_id::text, rt.user_id::text, s.amr::text from auth.refresh_tokens rt "
      "join auth.sessions s on s.id = rt.session_id where rt.token_hash = $1 for update of rt, s",
      hash);
  if (r.empty()) fail(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  std::string sessionId = r[0][1].c_str();
  std::string userId = r[0][2].c_str();
  if (r[0][0].as<bool>()) {
    // A rotated token came back: someone holds a copy, so the whole session ends.
    tx.exec_params("delete from auth.sessions where id = $1::uuid", sessionId);
    // Must commit before fail(), which throws: otherwise the transaction would roll back and the
    // session would survive.
    tx.commit();
    forgetOpenSessions();
    fail(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
  }
  rejectBanned(tx, userId);
  // The old row stays, marked as revoked, because a later reuse can be recognised just as long as
  // its hash is found.
  tx.exec_params("update auth.refresh_tokens set revoked = true, updated_at = now() where token_hash = $1", hash);
  tx.exec_params("update auth.sessions set refreshed_at = now(), updated_at = now() where id = $1::uuid", sessionId);
  // The old hash becomes the parent, which links the session's tokens into a chain.
  std::string next = storeRefreshToken(tx, userId, sessionId, hash);
  // The amr comes from the session, so the token still shows the original method and time of
  // sign-in; a refresh is not a new proof of identity.
  Json session = sessionResponse(call, tx, userId, sessionId, Json::parse(r[0][3].c_str()), next);
  tx.commit();
  return session;
}

static Response tokenEndpoint(Call& call) {
  // The grant type is read from the query string, not from the body. A missing one ends as
  // unsupported, like any unknown name.
  std::string grant = call.req.queryParam("grant_type").value_or("");
  Json session;
  if (grant == "password")
    session = passwordGrant(call);
  else if (grant == "refresh_token")
    session = refreshGrant(call);
  else if (grant == "pkce")
    session = exchangePkce(call);
  else if (grant == "id_token")
    fail(400, "provider_disabled", "Provider (issuer \"" + textField(call.body, "provider").value_or("") +
                                       "\") is not enabled");
  else
    fail(400, "unsupported_grant_type", "unsupported_grant_type");
  return Response::json(200, session.dump());
}

// --- sign-up and the user endpoints --------------------------------------------------------------

static Response signup(Call& call) {
  auto email = textField(call.body, "email");
  auto phone = textField(call.body, "phone");
  auto password = textField(call.body, "password");
  bool byEmail = email && !email->empty();
  if (!byEmail && (!phone || phone->empty())) fail(400, "validation_failed", "Signup requires a valid email or phone");
  std::string address = byEmail ? normaliseEmail(*email) : normalisePhone(*phone);
  if (!password || password->empty()) fail(400, "validation_failed", "Signup requires a valid password");
  checkPasswordStrength(*password);
  // Metadata that is not an object is ignored here, whereas updateUser refuses it.
  Json data = call.body.contains("data") && call.body["data"].is_object() ? call.body["data"] : Json::object();

  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  // Local sign-ups are confirmed at once, so the answer carries a session.
  std::string id = createUser(tx, byEmail ? std::optional(address) : std::nullopt,
                              byEmail ? std::nullopt : std::optional(address), password, true, true, data,
                              Json::object(), "user_already_exists");
  // User and session share one transaction, so if the session cannot be opened, no account is left
  // behind to block a second try.
  Json session = issueSession(call, tx, id, "password");
  tx.commit();
  return Response::json(200, session.dump());
}

static Response getUser(Call& call) {
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  SessionUser caller = authenticate(call, tx);
  // Read from the database rather than from the token, so the answer shows changes made since the
  // token was signed.
  auto user = loadUser(tx, caller.userId);
  tx.commit();
  return Response::json(200, user->dump());
}

// Applies password, metadata, phone and e-mail in that order in a single transaction. If a later
// step is refused, for instance because the e-mail is taken, the earlier ones are undone too, the
// password included.
static Response updateUser(Call& call) {
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  SessionUser caller = authenticate(call, tx);
  auto password = textField(call.body, "password");
  auto phone = textField(call.body, "phone");
  auto email = textField(call.body, "email");
  Json data = Json::object();
  // A null counts as not sent; any other value that is not an object is refused.
  if (call.body.contains("data") && !call.body["data"].is_null()) {
    if (!call.body["data"].is_object()) fail(400, "validation_failed", "\"data\" must be an object");
    data = call.body["data"];
  }

  // An empty password is still a value here, so it fails the strength check instead of being
  // ignored.
  if (password) {
    checkPasswordStrength(*password);
    auto r = tx.exec_params("select coalesce(encrypted_password, '') from auth.users where id = $1::uuid",
                            caller.userId);
    std::string current = r[0][0].c_str();
    // Changing a password that exists needs proof that the caller knows it or just signed in (the
    // app signs in with the current password first): a session opened in the last few minutes. A
    // stolen token alone cannot lock the member out. A first password needs no proof.
    if (!current.empty()) {
      // With now at 10,000 and a window of 600, the session must have been created after 9,400.
      // refreshGrant does not touch created_at, so refreshing an old session does not make it
      // fresh. A token without a session cannot give this proof.
      bool fresh = !caller.sessionId.empty() &&
                   !tx.exec_params("select 1 from auth.sessions where id = $1::uuid and user_id = $2::uuid "
                                   "and created_at > to_timestamp($3) - make_interval(secs => $4)",
                                   caller.sessionId, caller.userId, call.now, kPasswordChangeWindowSeconds)
                        .empty();
      if (!fresh) fail(400, "reauthentication_needed", "Password update requires reauthentication");
    }
    // The new password has to be verified against the old hash: hashes are salted, so two hashes
    // of the same password differ and cannot be compared as text.
    bool same = current.rfind("$2", 0) == 0
                    ? tx.exec_params("select crypt($1, $2) = $2", *password, current)[0][0].as<bool>()
                    : verifyArgonPassword(current, *password);
    if (same) fail(422, "same_password", "New password should be different from the old password.");
    tx.exec_params("update auth.users set encrypted_password = $2, updated_at = now() where id = $1::uuid",
                   caller.userId, hashPassword(*password));
    // Whoever held the old password keeps no session; the caller's own stays.
    if (caller.sessionId.empty())
      tx.exec_params("delete from auth.sessions where user_id = $1::uuid", caller.userId);
    else
      tx.exec_params("delete from auth.sessions where user_id = $1::uuid and id <> $2::uuid", caller.userId,
                     caller.sessionId);
  }
  // An empty object changes nothing, not even updated_at. Otherwise keys merge as in
  // mergedMetaSql, so a client removes one by sending it as null.
  if (!data.empty()) {
    tx.exec_params("update auth.users set raw_user_meta_data = " + mergedMetaSql("raw_user_meta_data", "$2") +
                       ", updated_at = now() where id = $1::uuid",
                   caller.userId, data.dump());
  }
  // An empty phone is ignored, so a number cannot be removed this way. A new number is put in
  // phone_change while the phone column keeps the old one, which therefore still works for signing
  // in.
  if (phone && !phone->empty()) {
    std::string p = normalisePhone(*phone);
    auto mine = tx.exec_params("select 1 from auth.users where id = $1::uuid and phone = $2", caller.userId, p);
    // Sending the number already on the account does nothing: no pending change and no code.
    if (mine.empty()) {
      auto taken = tx.exec_params("select 1 from auth.users where phone = $1 and id <> $2::uuid", p, caller.userId);
      if (!taken.empty()) fail(422, "phone_exists", "A user with this phone number has already been registered");
      tx.exec_params(
          "update auth.users set phone_change = $2, phone_change_sent_at = now(), updated_at = now() "
          "where id = $1::uuid",
          caller.userId, p);
      sendCode(call, tx, caller.userId, "phone_change", p, std::nullopt);
    }
  }
  // The same steps as for the phone. Comparing with lower(email) makes a stored address that
  // differs just in letter case count as the caller's own.
  if (email && !email->empty()) {
    std::string e = normaliseEmail(*email);
    auto mine = tx.exec_params("select 1 from auth.users where id = $1::uuid and lower(email) = $2", caller.userId, e);
    if (mine.empty()) {
      auto taken =
          tx.exec_params("select 1 from auth.users where lower(email) = $1 and id <> $2::uuid", e, caller.userId);
      if (!taken.empty()) fail(422, "email_exists", "A user with this email address has already been registered");
      tx.exec_params(
          "update auth.users set email_change = $2, email_change_sent_at = now(), updated_at = now() "
          "where id = $1::uuid",
          caller.userId, e);
      sendCode(call, tx, caller.userId, "email_change", e, std::nullopt);
    }
  }
  // Read after the updates in the same transaction, so the answer already carries new_email and
  // new_phone.
  auto user = loadUser(tx, caller.userId);
  tx.commit();
  // A password change is the one branch here that deletes sessions. The call waits for the commit,
  // when the deletion holds.
  if (password) forgetOpenSessions();
  return Response::json(200, user->dump());
}

static Response logout(Call& call) {
  // Without a scope, all of the user's sessions end. "local" ends the caller's own and "others"
  // keeps just that one.
  std::string scope = call.req.queryParam("scope").value_or("global");
  if (scope != "global" && scope != "local" && scope != "others")
    fail(400, "validation_failed", "Unsupported logout scope \"" + scope + "\"");
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  SessionUser caller = authenticate(call, tx);
  // A token without a session cannot tell its own from the others, so all of them end whatever the
  // scope. Deleting the row is enough to stop both kinds of token: authenticate no longer finds
  // the session, and refreshGrant joins on it.
  if (scope == "global" || caller.sessionId.empty())
    tx.exec_params("delete from auth.sessions where user_id = $1::uuid", caller.userId);
  else if (scope == "local")
    tx.exec_params("delete from auth.sessions where id = $1::uuid", caller.sessionId);
  else
    tx.exec_params("delete from auth.sessions where user_id = $1::uuid and id <> $2::uuid", caller.userId,
                   caller.sessionId);
  tx.commit();
  forgetOpenSessions();
  Response r;
  r.status = 204;
  return r;
}

static Response settings() {
  // Fixed answers that need no database. They have to match the code: signup confirms both kinds
  // of address at once, and tokenEndpoint refuses id_token grants.
  Json external = {{"email", true}, {"phone", true}, {"anonymous_users", false}, {"google", false},
                   {"apple", false}};
  Json body = {{"external", external},
               {"disable_signup", false},
               {"mailer_autoconfirm", true},
               {"phone_autoconfirm", true},
               {"sms_provider", "mailbox"},
               {"saml_enabled", false}};
  return Response::json(200, body.dump());
}

// --- entry --------------------------------------------------------------------------------------

// The public and the service key are tokens signed with our secret; the API gateway in front of the
// hosted service refuses anything else before the auth service sees it.
static std::optional<Response> refuseApiKey(const Request& req, const Context& ctx, long long now) {
  // Returns nullopt when the key is accepted, otherwise the finished refusal. An empty header
  // counts as missing, and the query parameter is tried next.
  auto key = req.header("apikey");
  if (!key || key->empty()) key = req.queryParam("apikey");
  if (!key || key->empty()) return Response::json(401, R"({"message":"No API key found in request"})");
  // The two configured keys pass by plain comparison, without their signature or expiry being
  // read.
  if (*key == ctx.config.anonKey || *key == ctx.config.serviceKey) return std::nullopt;
  auto v = verifyJwt(*key, ctx.config.jwtSecret, now);
  if (v.claims) {
    std::string role = v.claims->value("role", "");
    // A member's access token is signed with the same secret but normally carries another role,
    // such as "authenticated", so it does not pass as an API key.
    if (role == "anon" || role == "service_role") return std::nullopt;
  }
  return Response::json(401, R"({"message":"Invalid API key"})");
}

// The database is away (restarting, stopped): worth trying again, and nothing of the driver's words.
static AuthError unavailable() {
  return {503, "service_unavailable", "The service is not available right now, please try again shortly"};
}

Response handle(const Request& request, Context& ctx) {
  // The time is taken once per request, so the token times, the rate limits and the password
  // window all work from the same second. A clock set in the context takes precedence over the
  // system's.
  long long now = ctx.nowSeconds ? ctx.nowSeconds()
                                 : std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
  const std::string prefix = "/auth/v1";
  // The min keeps the start within the path, as substr throws beyond the end. "/auth/v1/user/"
  // becomes "/user/" and then "/user", while "/auth/v1" alone becomes "/".
  std::string path = request.path.substr(std::min(request.path.size(), prefix.size()));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) path = "/";
  const std::string& m = request.method;
  // Handed to errorResponse, so that it knows when an error belongs to the token endpoint.
  bool token = path == "/token";

  Call call{request, ctx, now, Json::object()};
  try {
    // Comes before the body is parsed, so a request without a valid key costs no JSON work.
    if (auto refused = refuseApiKey(request, ctx, now)) return *refused;
    if (m == "OPTIONS") return Response{204, {}, ""};
    // Without a body, or on a GET, call.body stays the empty object, so handlers can look up
    // fields without testing for one.
    if (!request.body.empty() && m != "GET") {
      auto body = parseJsonText(request.body);
      if (!body) fail(400, "bad_json", "Could not parse request body as JSON: not one JSON value");
      if (!body->is_object()) fail(400, "bad_json", "Could not parse request body as JSON: not an object");
      // Metadata goes into the database whole: a U+0000 at any depth would fail there, not here.
      if (nulIn(*body)) fail(400, "validation_failed", "The request cannot hold the character U+0000");
      call.body = std::move(*body);
    }

    if (path == "/health" && m == "GET")
      return Response::json(200, R"({"version":"pobi-local","name":"GoTrue","description":"Local authentication service"})");
    if (path == "/settings" && m == "GET") return settings();
    if (token && m == "POST") return tokenEndpoint(call);
    if (path == "/signup" && m == "POST") return signup(call);
    if (path == "/otp" && m == "POST") return handleOtp(call);
    if (path == "/verify" && m == "POST") return handleVerify(call);
    if (path == "/verify" && m == "GET") return handleVerifyLink(call);
    if (path == "/recover" && m == "POST") return handleRecover(call);
    if (path == "/user" && m == "GET") return getUser(call);
    if (path == "/user" && m == "PUT") return updateUser(call);
    if (path == "/logout" && m == "POST") return logout(call);
    if (path == "/user/identities/authorize" && m == "GET")
      fail(404, "manual_linking_disabled", "Manual linking is disabled");
    // The handler receives what follows "/admin/users": an empty string for the list, "/" and the
    // rest for a single user.
    if (path == "/admin/users" || path.rfind("/admin/users/", 0) == 0)
      return handleAdmin(call, path.substr(std::string("/admin/users").size()));
    // A known path with the wrong method ends here too, as a 404.
    fail(404, "not_found", "Not found: " + m + " " + request.path);
  } catch (const AuthError& e) {
    // By the time a handler's error is caught, its transaction has gone out of scope and rolled
    // back, unless it had already committed. The order of the catches matters: unique_violation is
    // a kind of sql_error, and Json::exception a kind of std::exception, so each must stand before
    // the wider one.
    return errorResponse(e, request, token);
  } catch (const pqxx::unique_violation& e) {
    // Two sign-ups for the same address at once: the index decides.
    std::string what = e.what();
    if (what.find("phone") != std::string::npos)
      return errorResponse({422, "phone_exists", "A user with this phone number has already been registered"},
                           request, token);
    return errorResponse({422, "email_exists", "A user with this email address has already been registered"},
                         request, token);
  } catch (const pqxx::broken_connection& e) {
    // The driver's text goes to the log and the client gets the general answer, which also leads
    // it to try again.
    std::cerr << "[auth] " << m << " " << request.path << ": " << e.what() << std::endl;
    return errorResponse(unavailable(), request, token);
  } catch (const pqxx::sql_error& e) {
    std::cerr << "[auth] " << m << " " << request.path << " failed: " << e.what() << std::endl;
    // An error without an SQLSTATE brought no code from the server, so it is treated like a lost
    // connection: 503 rather than 500.
    if (e.sqlstate().empty() || connectionLost(e.sqlstate())) return errorResponse(unavailable(), request, token);
    return errorResponse({500, "unexpected_failure", "Unexpected failure, please check server logs"}, request,
                         token);
  } catch (const Json::exception&) {
    // A field of a type the handler did not expect.
    return errorResponse({400, "validation_failed", "A field of the request has the wrong type"}, request, token);
  } catch (const std::exception& e) {
    std::cerr << "[auth] " << m << " " << request.path << " failed: " << e.what() << std::endl;
    return errorResponse({500, "unexpected_failure", "Unexpected failure, please check server logs"}, request,
                         token);
  }
}

}  // namespace gw::auth
