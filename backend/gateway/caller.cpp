/*
 * Works out who sent a request, or which error response to answer with. The API key is checked
 * first and is needed even when a bearer token is present; a bearer token is then verified, its
 * session looked up, and its claims take the place of the key's. Role and user id are read from
 * whichever claims won. identifyCaller() runs the same path and copies the shared claims into a
 * caller that owns them. Refusals come back as the Response alternative of the variant, so callers
 * must test for it before using the caller.
 */
#include "backend/gateway/caller.h"

#include <strings.h>

#include <algorithm>
#include <ctime>

#include "backend/gateway/json_text.h"
#include "backend/gateway/jwt.h"
#include "backend/gateway/last_seen.h"
#include "backend/gateway/sessions.h"

namespace gw {

Response restError(int status, const std::string& code, const std::string& message,
                   const std::optional<std::string>& details, const std::optional<std::string>& hint) {
  nlohmann::json body = {{"code", code}, {"message", message}, {"details", nullptr}, {"hint", nullptr}};
  if (details) body["details"] = *details;
  if (hint) body["hint"] = *hint;
  return Response::json(status, jsonText(body));
}

namespace {

// Exact, case-sensitive names; a token with another role is refused even if its signature is good.
bool allowedRole(const std::string& role) {
  return role == "anon" || role == "authenticated" || role == "service_role";
}

long long nowOf(const Context& ctx) {
  return ctx.nowSeconds ? ctx.nowSeconds() : static_cast<long long>(std::time(nullptr));
}

// Unlike restError(), this body has no code or details field.
Response keyError(const std::string& message, const std::string& hint) {
  nlohmann::json body = {{"message", message}, {"hint", hint}};
  return Response::json(401, jsonText(body));
}

Response tokenError(const std::string& message) {
  Response r = restError(401, "PGRST301", message);
  r.headers["WWW-Authenticate"] = "Bearer error=\"invalid_token\", error_description=\"" + message + "\"";
  return r;
}

}  // namespace

std::variant<SharedCaller, Response> identifySharedCaller(const Request& request, const Context& ctx) {
  auto keyHeader = request.headers.find("apikey");
  std::optional<std::string> keyParam;
  if (keyHeader == request.headers.end()) keyParam = request.queryParam("apikey");
  // The header wins over the query parameter, which is read only when the header is absent: an
  // empty header is refused even if the URL carries a key. keyParam is declared outside so that
  // this pointer stays valid.
  const std::string* key = keyHeader != request.headers.end() ? &keyHeader->second : keyParam ? &*keyParam : nullptr;
  if (!key || key->empty())
    return keyError("No API key found in request", "No `apikey` request header or url param was found.");
  // One clock reading serves both checks, so key and token are judged at the same moment.
  const long long now = nowOf(ctx);
  auto keyResult = verifyJwtCached(*key, ctx.config.jwtSecret, now);
  // Stays empty when the claim is missing or not text, which the test below refuses. A member's
  // access token with role "authenticated" verifies too, but does not pass as an API key.
  std::string keyRole;
  if (keyResult.claims && keyResult.claims->contains("role") && (*keyResult.claims)["role"].is_string())
    keyRole = (*keyResult.claims)["role"].get<std::string>();
  if (!keyResult.claims || (keyRole != "anon" && keyRole != "service_role"))
    return keyError("Invalid API key", "Double check your `anon` or `service_role` API key.");

  SharedCaller caller;
  // An empty Authorization header counts as none, and the key's own claims are used.
  auto auth = request.headers.find("Authorization");
  if (auth != request.headers.end() && !auth->second.empty()) {
    const std::string& value = auth->second;
    if (value.size() < 7 || strncasecmp(value.c_str(), "Bearer ", 7) != 0) return tokenError("JWT invalid");
    // Skips extra blanks: in "Bearer   abc" the token starts at index 9. With nothing but blanks
    // the search finds no position, and min() turns that into the text's length, giving an empty
    // token instead of an exception from substr.
    std::string token = value.substr(std::min(value.size(), value.find_first_not_of(' ', 7)));
    auto res = verifyJwtCached(token, ctx.config.jwtSecret, now);
    if (!res.claims) {
      if (res.error == JwtError::Expired) return tokenError("JWT expired");
      if (res.error == JwtError::BadSignature) return tokenError("JWSError JWSInvalidSignature");
      // Shared by all remaining verification errors, so the text does not pin down the cause.
      return tokenError("JWSError (CompactDecodeError Invalid number of parts: Expected 3 parts; got fewer)");
    }
    // Claims and their text move together, since both must describe the same token.
    caller.claims = std::move(res.claims);
    caller.claimsText = std::move(res.claimsText);
    // A token outlives a sign-out until it expires; the session decides.
    switch (sessionState(ctx, *caller.claims)) {
      case SessionState::Open: break;
      case SessionState::Ended: return tokenError("JWT session has ended");
      // A 503 rather than a 401, so that a database outage is not reported to the client as a bad
      // token.
      case SessionState::Unreachable:
        return restError(503, "PGRST001", "Could not connect with the database");
    }
  } else {
    caller.claims = std::move(keyResult.claims);
    caller.claimsText = std::move(keyResult.claimsText);
  }
  const nlohmann::json& claims = *caller.claims;
  auto role = claims.find("role");
  // A missing or non-text role falls back to the least privileged one. The refusal below can only
  // concern a bearer token, because the key's role was checked earlier.
  caller.role = role != claims.end() && role->is_string() ? role->get<std::string>() : "anon";
  if (!allowedRole(caller.role)) return tokenError("JWT role is not allowed: " + caller.role);
  auto sub = claims.find("sub");
  if (sub != claims.end() && sub->is_string()) caller.userId = sub->get<std::string>();
  // A member at work is seen by her calls, not only when she opens the app.
  if (ctx.lastSeen && caller.role == "authenticated") ctx.lastSeen->seen(caller.userId);
  return caller;
}

std::variant<Caller, Response> identifyCaller(const Request& request, const Context& ctx) {
  auto who = identifySharedCaller(request, ctx);
  if (auto* err = std::get_if<Response>(&who)) return std::move(*err);
  auto& shared = std::get<SharedCaller>(who);
  Caller caller;
  caller.role = std::move(shared.role);
  // The claims are shared and const, so they are copied; role and user id belong to this result
  // alone and can be moved.
  caller.claims = *shared.claims;
  caller.userId = std::move(shared.userId);
  caller.claimsText = *shared.claimsText;
  return caller;
}

}  // namespace gw
