/*
 * Signs and verifies HS256 tokens and remembers the verified ones. Verification decodes the three
 * parts, recomputes the HMAC over the token's own text and only then looks at the expiry. The
 * cached path asks a sharded, locked map first and falls back to full verification, keeping
 * successes only. Each thread reuses its own keyed HMAC context, so hashing needs no lock.
 */
#include "backend/gateway/jwt.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>

#include <array>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace gw {

static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Takes three bytes to four characters and leaves out the '=' padding: "M" (77) gives indexes 19
// and 16, so "TQ".
std::string base64UrlEncode(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  while (i + 2 < in.size()) {
    // The casts keep a byte above 127 from being sign-extended over its neighbours.
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
    i += 3;
  }
  if (i + 1 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
  } else if (i + 2 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
  }
  return out;
}

std::optional<std::string> base64UrlDecode(const std::string& in) {
  // Takes the standard alphabet's '+' and '/' as well as the URL forms.
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-' || c == '+') return 62;
    if (c == '_' || c == '/') return 63;
    return -1;
  };
  std::string s = in;
  while (!s.empty() && s.back() == '=') s.pop_back();
  // One character left over holds just six bits, too few for a byte.
  if (s.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : s) {
    int v = value(c);
    if (v < 0) return std::nullopt;
    // Old bits may shift out at the top; only the lowest ones are still needed. For "TQ", acc is
    // 19, then 1232 with 12 bits; 1232 >> 4 gives 77, "M".
    acc = acc << 6 | unsigned(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char(acc >> bits & 0xff);
    }
  }
  return out;
}

namespace {

// HMAC-SHA256 keyed once per thread and key: a one-shot HMAC fetches the algorithm and sets the key
// up again every time, which costs more than hashing a token.
class KeyedMac {
 public:
  // Both calls accept null, so a context that was never set up needs no check.
  ~KeyedMac() {
    EVP_MAC_CTX_free(ctx_);
    EVP_MAC_free(mac_);
  }
  // False on any OpenSSL failure, and the caller then takes the one-shot path. out must have room
  // for EVP_MAX_MD_SIZE bytes.
  bool sign(const std::string& key, const std::string& data, unsigned char* out, size_t* len) {
    if (!mac_ && !(mac_ = EVP_MAC_fetch(nullptr, "HMAC", nullptr))) return false;
    if (!ctx_ || key != key_) {
      EVP_MAC_CTX_free(ctx_);
      // Forgotten until the new key is in place, so a failed setup never leaves key_ naming a key
      // the context doesn't hold.
      key_.clear();
      if (!(ctx_ = EVP_MAC_CTX_new(mac_))) return false;
      char digest[] = "SHA256";
      OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                             OSSL_PARAM_construct_end()};
      if (EVP_MAC_init(ctx_, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params) != 1) {
        EVP_MAC_CTX_free(ctx_);
        ctx_ = nullptr;
        return false;
      }
      key_ = key;
    } else if (EVP_MAC_init(ctx_, nullptr, 0, nullptr) != 1) {  // the same key again
      return false;
    }
    return EVP_MAC_update(ctx_, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1 &&
           EVP_MAC_final(ctx_, out, len, EVP_MAX_MD_SIZE) == 1;
  }

 private:
  EVP_MAC* mac_ = nullptr;
  EVP_MAC_CTX* ctx_ = nullptr;
  std::string key_;
};

}  // namespace

// Returns the raw 32 bytes, not hex. The context is per thread, so calls need no lock; an empty
// key or a failed sign() goes to the one-shot HMAC below.
std::string hmacSha256(const std::string& key, const std::string& data) {
  thread_local KeyedMac keyed;
  unsigned char mac[EVP_MAX_MD_SIZE];
  size_t keyedLen = 0;
  if (!key.empty() && keyed.sign(key, data, mac, &keyedLen)) return std::string(reinterpret_cast<char*>(mac), keyedLen);
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), mac, &len);
  return std::string(reinterpret_cast<char*>(mac), len);
}

// The signature covers the encoded "head.body" text, the same bytes verifyJwt() hashes again.
std::string signJwt(const nlohmann::json& claims, const std::string& secret) {
  std::string head = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
  std::string body = base64UrlEncode(claims.dump());
  std::string signingInput = head + "." + body;
  return signingInput + "." + base64UrlEncode(hmacSha256(secret, signingInput));
}

// claims is set only when every check has passed; otherwise error names the first that failed.
// Expired therefore means that the signature did match, unlike Malformed and BadSignature.
JwtResult verifyJwt(const std::string& token, const std::string& secret, long long nowSeconds) {
  JwtResult r;
  size_t a = token.find('.');
  // Exactly two dots are wanted: "x.y.z" has a = 1 and b = 3, so the payload is the one character
  // from 2.
  size_t b = a == std::string::npos ? a : token.find('.', a + 1);
  if (a == std::string::npos || b == std::string::npos || token.find('.', b + 1) != std::string::npos) {
    r.error = JwtError::Malformed;
    return r;
  }
  auto header = base64UrlDecode(token.substr(0, a));
  auto payload = base64UrlDecode(token.substr(a + 1, b - a - 1));
  auto sig = base64UrlDecode(token.substr(b + 1));
  if (!header || !payload || !sig) {
    r.error = JwtError::Malformed;
    return r;
  }
  nlohmann::json h, claims;
  try {
    h = nlohmann::json::parse(*header);
    claims = nlohmann::json::parse(*payload);
  } catch (...) {
    r.error = JwtError::Malformed;
    return r;
  }
  // The algorithm is fixed here, so a token can't choose another, such as "none", through its own
  // header.
  if (!h.is_object() || !claims.is_object() || h.value("alg", "") != "HS256") {
    r.error = JwtError::Malformed;
    return r;
  }
  // Hashes the text as received; JSON written out again could differ in spacing or key order.
  std::string expected = hmacSha256(secret, token.substr(0, b));
  // Lengths are compared first because CRYPTO_memcmp reads the same count from both. Its running
  // time doesn't tell how many bytes matched.
  if (expected.size() != sig->size() || CRYPTO_memcmp(expected.data(), sig->data(), expected.size()) != 0) {
    r.error = JwtError::BadSignature;
    return r;
  }
  // A token without exp doesn't expire. With exp 1000 it is valid at 999 and expired at 1000; an
  // exp that is no number counts as expired.
  if (claims.contains("exp")) {
    if (!claims["exp"].is_number() || claims["exp"].get<double>() <= double(nowSeconds)) {
      r.error = JwtError::Expired;
      return r;
    }
  }
  r.claims = std::move(claims);
  return r;
}

namespace {

// Verified tokens by their text, until they expire. Sharded so that many clients don't queue on one
// lock; a shard that fills up lets its expired entries go, and starts over when that is not enough.
class VerifiedTokens {
 public:
  // An entry counts only for the secret it was verified with, and its expiry is checked again on
  // every hit. The shared pointers handed out stay valid after the entry is dropped.
  bool find(const std::string& token, const std::string& secret, long long now, VerifiedJwt& out) {
    Shard& s = shardOf(token);
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.map.find(token);
    if (it == s.map.end() || it->second.secret != secret) return false;
    if (it->second.expires && *it->second.expires <= double(now)) {
      s.map.erase(it);
      return false;
    }
    out.claims = it->second.claims;
    out.claimsText = it->second.claimsText;
    return true;
  }

  void keep(const std::string& token, const std::string& secret, const VerifiedJwt& verified,
            std::optional<double> expires, long long now) {
    Shard& s = shardOf(token);
    std::lock_guard<std::mutex> lock(s.mu);
    // Expired entries are swept only when the shard holds 1024. If all are still live, the shard
    // is emptied, which costs those tokens one more full verification.
    if (s.map.size() >= kPerShard) {
      for (auto it = s.map.begin(); it != s.map.end();)
        it = it->second.expires && *it->second.expires <= double(now) ? s.map.erase(it) : std::next(it);
      if (s.map.size() >= kPerShard) s.map.clear();
    }
    s.map[token] = Entry{secret, verified.claims, verified.claimsText, expires};
  }

 private:
  static constexpr size_t kShards = 16;
  static constexpr size_t kPerShard = 1024;
  struct Entry {
    std::string secret;
    std::shared_ptr<const VerifiedJwt::Claims> claims;
    std::shared_ptr<const std::string> claimsText;
    std::optional<double> expires;
  };
  struct Shard {
    std::mutex mu;
    std::unordered_map<std::string, Entry> map;
  };
  // The same token always hashes to the same shard, so that shard's mutex is enough to guard its
  // entry.
  Shard& shardOf(const std::string& token) { return shards_[std::hash<std::string>{}(token) % kShards]; }
  std::array<Shard, kShards> shards_;
};

VerifiedTokens& verifiedTokens() {
  static VerifiedTokens tokens;
  return tokens;
}

}  // namespace

// Failures aren't kept, so a bad token is verified in full each time. Two threads that miss on one
// token both verify it, and the later keep() overwrites the earlier.
VerifiedJwt verifyJwtCached(const std::string& token, const std::string& secret, long long nowSeconds) {
  VerifiedJwt out;
  if (verifiedTokens().find(token, secret, nowSeconds, out)) return out;
  JwtResult r = verifyJwt(token, secret, nowSeconds);
  if (!r.claims) {
    out.error = r.error;
    return out;
  }
  std::optional<double> expires;
  // verifyJwt() has already made sure that exp is a number.
  if (r.claims->contains("exp")) expires = (*r.claims)["exp"].get<double>();
  // Moves the claims out of r, so the text below is written from out.claims.
  out.claims = std::make_shared<const VerifiedJwt::Claims>(std::move(*r.claims));
  out.claimsText = std::make_shared<const std::string>(
      out.claims->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  verifiedTokens().keep(token, secret, out, expires, nowSeconds);
  return out;
}

}  // namespace gw
