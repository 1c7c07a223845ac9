/*
 * Makes the service's secrets and digests, brings addresses to one form, delivers one-time codes,
 * shapes refusals as JSON and counts attempts per key. A refusal meant for the client is thrown
 * through fail() as an AuthError, which errorResponse() renders; trouble on the server's side,
 * such as libsodium not starting or an unwritable mailbox, is a std::runtime_error. The limiter
 * keeps no counts in memory: its methods work on the rows of auth.rate_limits. Password cost comes
 * from limits(), which reads the environment on first use and then stays fixed.
 */
#include "backend/gateway/auth/auth_support.h"

#include <sodium.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <stdexcept>

#include "backend/gateway/json_text.h"
#include "backend/gateway/jwt.h"

namespace gw::auth {

void fail(int status, std::string code, std::string message) {
  throw AuthError{status, std::move(code), std::move(message)};
}

std::optional<std::string> apiVersionOf(const Request& request) {
  // The fixed width makes the plain text comparison below agree with date order.
  static const std::regex date(R"(\d{4}-\d{2}-\d{2})");
  auto named = request.header("X-Supabase-Api-Version");
  // Anything unreadable or older than the one dated version we know means the initial dialect.
  if (!named || !std::regex_match(*named, date) || *named < kApiVersion) return std::nullopt;
  // The result is the version spoken here, not the one asked for: a request naming "2025-03-01"
  // gets "2024-01-01".
  return std::string(kApiVersion);
}

Response errorResponse(const AuthError& e, const Request& request, bool tokenEndpoint) {
  nlohmann::json body = nlohmann::json::object();
  auto version = apiVersionOf(request);
  if (version) {
    body["code"] = e.code;
    body["message"] = e.message;
  } else {
    body["code"] = e.status;
    body["error_code"] = e.code;
    body["msg"] = e.message;
    if (tokenEndpoint) {
      // Only 429 gets its own word; a 400 and a 422 both read invalid_grant here, and error_code
      // keeps them apart.
      body["error"] = e.status == 429 ? "over_request_rate_limit" : "invalid_grant";
      body["error_description"] = e.message;
    }
  }
  // Extra fields go in last, so one that shares a name with a standard field replaces it.
  for (auto& [k, v] : e.extra.items()) body[k] = v;
  Response r = Response::json(e.status, jsonText(body));
  // Clients read the body's dialect off this header, not off the one they sent.
  if (version) r.headers["X-Supabase-Api-Version"] = *version;
  return r;
}

// sodium_init() may report that it already ran with a positive value, so only a negative one is a
// failure. When the lambda throws, the once_flag stays unset and the next caller tries again.
static void ensureSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  });
}

std::string randomBytes(size_t n) {
  ensureSodium();
  std::string out(n, '\0');
  randombytes_buf(out.data(), n);
  return out;
}

std::string randomToken() { return base64UrlEncode(randomBytes(32)); }

std::string sixDigitCode() {
  ensureSodium();
  char buf[8];
  // The uniform draw favours no code, as a plain remainder would, and the padding keeps leading
  // zeros: 42 becomes "000042". Codes must therefore stay text.
  std::snprintf(buf, sizeof buf, "%06u", unsigned(randombytes_uniform(1000000)));
  return buf;
}

std::string hexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Reading bytes as unsigned keeps the table index in 0..15: 0xaf gives digits[10] and
  // digits[15], "af". A signed char would shift to a negative index.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string sha256Bytes(const std::string& data) {
  ensureSodium();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // The digest is raw bytes and may contain zeros, so the string is built with an explicit length.
  return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

std::string sha256Hex(const std::string& data) { return hexOf(sha256Bytes(data)); }

std::string newUuid() {
  std::string b = randomBytes(16);
  // Version 4 layout: the high half of byte 6 becomes 4, and the top two bits of byte 8 become
  // binary 10. A byte of 0xff turns into 0x4f in the first place and 0xbf in the second.
  b[6] = char((b[6] & 0x0f) | 0x40);
  b[8] = char((b[8] & 0x3f) | 0x80);
  std::string h = hexOf(b);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
         h.substr(20);
}

std::string hashPassword(const std::string& password) {
  ensureSodium();
  // The output is a zero-terminated string holding its own random salt, so hashing one password
  // twice gives two different strings. Compare through verifyArgonPassword(), never by equality.
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), limits().hashOps, limits().hashMemory) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool verifyArgonPassword(const std::string& hash, const std::string& password) {
  ensureSodium();
  // Searching backwards from position 0 tests the prefix alone. Another hash format gives false,
  // the same answer as a wrong password, so callers must tell formats apart beforehand.
  if (hash.rfind("$argon2", 0) != 0) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

static std::string trimmed(const std::string& s) {
  // For text that is all blanks, a runs up to b and the result is empty. The casts matter because
  // isspace is undefined for negative values.
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string normaliseEmail(const std::string& raw) {
  std::string e = trimmed(raw);
  for (auto& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Exactly one @, and a dot with text on both sides after it: "a@b" is refused. The length test
  // below comes first, so over-long input never reaches the regex.
  static const std::regex shape(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
  if (e.size() > 255 || !std::regex_match(e, shape))
    fail(400, "validation_failed", "Unable to validate email address: invalid format");
  return e;
}

// Drops the usual separators and refuses other characters: "+1 (202) 555-0100" becomes
// "12025550100".
std::string normalisePhone(const std::string& raw) {
  std::string digits;
  for (char c : trimmed(raw)) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      digits += c;
    else if (c != '+' && c != ' ' && c != '-' && c != '(' && c != ')')
      fail(400, "validation_failed", "Invalid phone number format (E.164 required)");
  }
  // Seven to fifteen digits without a leading zero, so a number written with a 00 prefix is
  // refused rather than converted.
  static const std::regex shape(R"(^[1-9]\d{6,14}$)");
  if (!std::regex_match(digits, shape))
    fail(400, "validation_failed", "Invalid phone number format (E.164 required)");
  return digits;
}

static std::string isoUtc(long long seconds) {
  std::time_t t = seconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

void deliverCode(const Config& config, const std::string& to, const std::string& type,
                 const std::string& code, const std::string& tokenHash, long long nowSeconds) {
  nlohmann::json msg = {{"to", to},        {"type", type}, {"code", code},
                        {"token_hash", tokenHash}, {"created_at", isoUtc(nowSeconds)}};
  std::cerr << "[auth] one-time code for " << to << " (" << type << "): " << code << std::endl;
  if (config.mailboxDir.empty()) return;
  namespace fs = std::filesystem;
  // A failure to create the folder is not thrown here; the file then cannot be opened, and the
  // check after the write reports it.
  std::error_code ec;
  fs::create_directories(config.mailboxDir, ec);
  // Unique, time-ordered names; written aside and renamed so a reader never sees half a file.
  std::string name = std::to_string(nowSeconds) + "-" + hexOf(randomBytes(6)) + ".json";
  fs::path final = fs::path(config.mailboxDir) / name;
  // Kept in the same folder so the rename stays within one file system.
  fs::path temp = fs::path(config.mailboxDir) / ("." + name + ".tmp");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << msg.dump(2) << "\n";
    if (!out) throw std::runtime_error("could not write to the mailbox folder");
  }
  // The block above has ended, so the stream is flushed and closed before the file gets its final
  // name.
  fs::rename(temp, final);
}

namespace {

// At least one of the two pools must be set.
DbPool::Lease countersLease(const Context& ctx) { return (ctx.counters ? ctx.counters : ctx.pool)->acquire(); }

}  // namespace

bool Limiter::take(const std::string& key, int limit, long long windowSeconds, long long now) {
  // The insert below stores a first event without looking at the limit, so a limit of zero has to
  // be refused here.
  if (limit <= 0) return false;
  auto lease = countersLease(ctx_);
  // Each statement commits by itself, so the new count is visible to other gateways as soon as it
  // has run.
  pqxx::nontransaction tx(*lease);
  // A window that has passed (or lies ahead of this clock) starts again with this event.
  const char* fresh = "(r.count = 0 or $3 >= r.window_start + r.window_seconds or $3 < r.window_start)";
  // The conflict locks the row, so parallel calls for one key queue up and each sees the count
  // left by the one before. With limit 3 the calls return 1, 2 and 3; the fourth fails the where
  // clause, changes nothing and returns no row. Refused calls therefore do not lengthen the
  // window: one started at 1000 for 300 seconds restarts at 1300. All set expressions read the old
  // row, so the three tests of freshness agree.
  auto r = tx.exec_params(std::string("insert into auth.rate_limits as r (key, window_start, window_seconds, count) "
                                      "values ($1, $3, $4, 1) on conflict (key) do update set "
                                      "window_start = case when ") +
                              fresh + " then $3 else r.window_start end, window_seconds = case when " + fresh +
                              " then $4 else r.window_seconds end, count = case when " + fresh +
                              " then 1 else r.count + 1 end where " + fresh + " or r.count < $2 returning count",
                          key, limit, now, windowSeconds);
  // Windows long gone are swept now and then, so the table does not grow without bound.
  if (randombytes_uniform(512) == 0)
    tx.exec_params("delete from auth.rate_limits where window_start + window_seconds < $1", now - 86400);
  return !r.empty();
}

// The count never drops below zero, and a missing row is left alone. A row brought to zero counts
// as fresh, so the next take() opens a new window.
void Limiter::giveBack(const std::string& key) {
  auto lease = countersLease(ctx_);
  pqxx::nontransaction tx(*lease);
  tx.exec_params("update auth.rate_limits set count = count - 1 where key = $1 and count > 0", key);
}

void Limiter::clear(const std::string& key) {
  auto lease = countersLease(ctx_);
  pqxx::nontransaction tx(*lease);
  tx.exec_params("delete from auth.rate_limits where key = $1", key);
}

// Tells when the window ends, not whether the key is blocked: a start of 1000, a length of 300 and
// now at 1120 give 180 even if attempts remain.
long long Limiter::retryAfter(const std::string& key, long long now) {
  auto lease = countersLease(ctx_);
  pqxx::nontransaction tx(*lease);
  auto r = tx.exec_params("select greatest(window_start + window_seconds - $2, 0) from auth.rate_limits where key = $1",
                          key, now);
  return r.empty() ? 0 : r[0][0].as<long long>();
}

// The whole value must be a number: "90s", "-1" and an empty value give the fallback, while "0" is
// accepted.
static long long envNumber(const char* name, long long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long long n = std::strtoll(v, &end, 10);
  return end && *end == '\0' && n >= 0 ? n : fallback;
}

// The static is initialised once, even with parallel first calls, so later changes to the
// environment have no effect. A failure limit of 0 passed to Limiter::take() refuses every
// attempt.
const Limits& limits() {
  static const Limits values = [] {
    Limits l;
    l.otpIntervalSeconds = envNumber("POBI_AUTH_OTP_INTERVAL_SECONDS", l.otpIntervalSeconds);
    l.otpExpirySeconds = envNumber("POBI_AUTH_OTP_EXPIRY_SECONDS", l.otpExpirySeconds);
    l.failuresPerAddress = int(envNumber("POBI_AUTH_FAILURES_PER_ADDRESS", l.failuresPerAddress));
    l.failuresPerPeer = int(envNumber("POBI_AUTH_FAILURES_PER_PEER", l.failuresPerPeer));
    l.failureWindowSeconds = envNumber("POBI_AUTH_FAILURE_WINDOW_SECONDS", l.failureWindowSeconds);
    // Each branch must set both cost fields, since their zero defaults are no usable cost.
    const char* cost = std::getenv("POBI_AUTH_PASSWORD_HASH");
    const std::string c = cost ? cost : "";
    if (c == "min") {
      l.hashOps = crypto_pwhash_OPSLIMIT_MIN, l.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
    } else if (c == "moderate") {
      l.hashOps = crypto_pwhash_OPSLIMIT_MODERATE, l.hashMemory = crypto_pwhash_MEMLIMIT_MODERATE;
    } else if (c == "sensitive") {
      l.hashOps = crypto_pwhash_OPSLIMIT_SENSITIVE, l.hashMemory = crypto_pwhash_MEMLIMIT_SENSITIVE;
    } else {
      // Unset and "interactive" land here silently; only an unknown word is reported, and it still
      // gets the interactive cost.
      if (!c.empty() && c != "interactive")
        std::fprintf(stderr, "pobi-backend: unknown POBI_AUTH_PASSWORD_HASH \"%s\", using interactive\n", c.c_str());
      l.hashOps = crypto_pwhash_OPSLIMIT_INTERACTIVE, l.hashMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    }
    return l;
  }();
  return values;
}

}  // namespace gw::auth
