#include "backend/gateway/caller.h"

#include <strings.h>

#include <ctime>

#include "backend/gateway/json_text.h"
#include "backend/gateway/jwt.h"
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

bool allowedRole(const std::string& role) {
  return role == "anon" || role == "authenticated" || role == "service_role";
}

long long nowOf(const Context& ctx) {
  return ctx.nowSeconds ? ctx.nowSeconds() : static_cast<long long>(std::time(nullptr));
}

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

std::variant<Caller, Response> identifyCaller(const Request& request, const Context& ctx) {
  auto key = request.header("apikey");
  if (!key) key = request.queryParam("apikey");
  if (!key || key->empty())
    return keyError("No API key found in request", "No `apikey` request header or url param was found.");
  const long long now = nowOf(ctx);
  auto keyResult = verifyJwtCached(*key, ctx.config.jwtSecret, now);
  std::string keyRole;
  if (keyResult.claims && keyResult.claims->contains("role") && (*keyResult.claims)["role"].is_string())
    keyRole = (*keyResult.claims)["role"].get<std::string>();
  if (!keyResult.claims || (keyRole != "anon" && keyRole != "service_role"))
    return keyError("Invalid API key", "Double check your `anon` or `service_role` API key.");

  Caller caller;
  auto auth = request.header("Authorization");
  if (auth && !auth->empty()) {
    std::string value = *auth;
    if (value.size() < 7 || strncasecmp(value.c_str(), "Bearer ", 7) != 0) return tokenError("JWT invalid");
    std::string token = value.substr(7);
    while (!token.empty() && token.front() == ' ') token.erase(token.begin());
    auto res = verifyJwtCached(token, ctx.config.jwtSecret, now);
    if (!res.claims) {
      if (res.error == JwtError::Expired) return tokenError("JWT expired");
      if (res.error == JwtError::BadSignature) return tokenError("JWSError JWSInvalidSignature");
      return tokenError("JWSError (CompactDecodeError Invalid number of parts: Expected 3 parts; got fewer)");
    }
    caller.claims = *res.claims;
    caller.claimsText = *res.claimsText;
    // A token outlives a sign-out until it expires; the session decides.
    switch (sessionState(ctx, caller.claims)) {
      case SessionState::Open: break;
      case SessionState::Ended: return tokenError("JWT session has ended");
      case SessionState::Unreachable:
        return restError(503, "PGRST001", "Could not connect with the database");
    }
  } else {
    caller.claims = *keyResult.claims;
    caller.claimsText = *keyResult.claimsText;
  }
  caller.role = caller.claims.contains("role") && caller.claims["role"].is_string()
                    ? caller.claims["role"].get<std::string>()
                    : "anon";
  if (!allowedRole(caller.role)) return tokenError("JWT role is not allowed: " + caller.role);
  if (caller.claims.contains("sub") && caller.claims["sub"].is_string())
    caller.userId = caller.claims["sub"].get<std::string>();
  return caller;
}

}  // namespace gw
