#pragma once
// Building blocks of the authentication service: errors in the service's wire shape, secrets and
// digests, address checks, the mailbox, and the limiter.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/gateway/context.h"
#include "backend/gateway/http_types.h"

namespace gw::auth {

// A refusal with the service's status, error code and message. Handlers throw it; the router turns
// it into the error body.
struct AuthError {
  int status;
  std::string code;
  std::string message;
  nlohmann::json extra = nlohmann::json::object();  // e.g. "weak_password": {"reasons": [...]}
};

[[noreturn]] void fail(int status, std::string code, std::string message);

// The dated API version whose error dialect a request asked for: "2024-01-01" when the request's
// X-Supabase-Api-Version names that day or a later one, else none (the initial dialect).
inline constexpr const char* kApiVersion = "2024-01-01";
std::optional<std::string> apiVersionOf(const Request& request);

// The error body: the newer dialect ({"code": "...", "message": "..."}) when the request names an API
// version, else {"code": status, "error_code", "msg"}; the token endpoint also carries the OAuth
// fields "error" and "error_description". The newer dialect names its version in the response header.
Response errorResponse(const AuthError& e, const Request& request, bool tokenEndpoint);

// Secrets and digests.
std::string randomBytes(size_t n);
std::string randomToken();          // 32 random bytes, base64url
std::string sixDigitCode();
std::string sha256Hex(const std::string& data);
std::string sha256Bytes(const std::string& data);
std::string hexOf(const std::string& bytes);
std::string newUuid();
std::string hashPassword(const std::string& password);
// Argon2id hashes from this service; bcrypt hashes ("$2...") are checked by the caller in SQL.
bool verifyArgonPassword(const std::string& hash, const std::string& password);

// Addresses. Both throw a 400 validation_failed for a malformed value.
std::string normaliseEmail(const std::string& raw);
std::string normalisePhone(const std::string& raw);  // E.164 digits without "+"

// Writes one message file into the mailbox folder and echoes the code on stderr.
void deliverCode(const Config& config, const std::string& to, const std::string& type,
                 const std::string& code, const std::string& tokenHash, long long nowSeconds);

// Counters per key over fixed windows, kept in the database so that a limit holds whichever gateway
// a request reaches. Each step is one statement on a connection apart from the request's (see
// Context::counters), so it stands even when the request's own transaction rolls back.
class Limiter {
 public:
  explicit Limiter(const Context& ctx) : ctx_(ctx) {}
  // Checks and counts in one step: true (and counted) when another event fits, i.e. fewer than
  // `limit` events are inside the window. Checking and counting apart would let parallel callers all
  // pass the check before any of them counts.
  bool take(const std::string& key, int limit, long long windowSeconds, long long now);
  // Undoes one take() whose event turned out not to count.
  void giveBack(const std::string& key);
  void clear(const std::string& key);
  // Seconds until the window of `key` ends (0 when there is none).
  long long retryAfter(const std::string& key, long long now);

 private:
  const Context& ctx_;
};

inline Limiter limiter(const Context& ctx) { return Limiter(ctx); }

// Settings read once from the environment, so a test run can shorten or tighten them.
struct Limits {
  long long otpIntervalSeconds = 60;   // one code per address per interval
  long long otpExpirySeconds = 3600;
  int failuresPerAddress = 10;         // wrong passwords / codes per address per window
  // ... and per remote address. Every local client shares the loopback address, so this one is
  // a ceiling against scripted guessing rather than a per-person limit.
  int failuresPerPeer = 500;
  long long failureWindowSeconds = 300;
  // The cost of a new password hash (POBI_AUTH_PASSWORD_HASH): "interactive" by default, "moderate"
  // or "sensitive" for more, "min" for test runs that create many members. A stored hash carries its
  // own cost, so changing this never locks anyone out.
  unsigned long long hashOps = 0;
  size_t hashMemory = 0;
};
const Limits& limits();

}  // namespace gw::auth
