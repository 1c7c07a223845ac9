#pragma once
// Who is calling: the API key check and the bearer token, shared by the services behind the gateway.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "backend/gateway/context.h"
#include "backend/gateway/http_types.h"

namespace gw {

struct Caller {
  std::string role;       // "anon", "authenticated" or "service_role"
  nlohmann::json claims;  // the token's claims (the API key's when no bearer token was sent)
  std::string userId;     // "sub", empty when none
  std::string claimsText;  // `claims` as JSON text, as the database settings take them
};

// The same caller with the claims as the verified-token cache holds them, shared instead of copied:
// for the paths that take every request's claims as text only.
struct SharedCaller {
  std::string role;
  std::shared_ptr<const nlohmann::json> claims;
  std::shared_ptr<const std::string> claimsText;
  std::string userId;
};

// Either the caller or the error response to send (401 for a missing/bad key or token).
std::variant<Caller, Response> identifyCaller(const Request& request, const Context& ctx);
std::variant<SharedCaller, Response> identifySharedCaller(const Request& request, const Context& ctx);

// {"code","message","details","hint"} with nulls for the absent parts.
Response restError(int status, const std::string& code, const std::string& message,
                   const std::optional<std::string>& details = std::nullopt,
                   const std::optional<std::string>& hint = std::nullopt);

}  // namespace gw
