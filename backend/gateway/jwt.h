#pragma once
// HS256 tokens: the access tokens the gateway issues and the keys it checks.
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <string>

namespace gw {

std::string base64UrlEncode(const std::string& bytes);
std::optional<std::string> base64UrlDecode(const std::string& text);
std::string hmacSha256(const std::string& key, const std::string& data);

std::string signJwt(const nlohmann::json& claims, const std::string& secret);

enum class JwtError { Malformed, BadSignature, Expired };

struct JwtResult {
  std::optional<nlohmann::json> claims;  // set when valid
  std::optional<JwtError> error;
};

// Checks the signature (HS256 only) and "exp" against nowSeconds.
JwtResult verifyJwt(const std::string& token, const std::string& secret, long long nowSeconds);

struct VerifiedJwt {
  using Claims = nlohmann::json;
  std::shared_ptr<const Claims> claims;  // set when valid
  std::shared_ptr<const std::string> claimsText;  // the claims as JSON text, made once per token
  std::optional<JwtError> error;
};

// verifyJwt for tokens that come again and again (a client sends its token with every request):
// a valid one is remembered until it expires, so only its expiry is checked the next time.
VerifiedJwt verifyJwtCached(const std::string& token, const std::string& secret, long long nowSeconds);

}  // namespace gw
