#include "backend/gateway/jwt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace gw {

static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64UrlEncode(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  while (i + 2 < in.size()) {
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
  if (s.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : s) {
    int v = value(c);
    if (v < 0) return std::nullopt;
    acc = acc << 6 | unsigned(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char(acc >> bits & 0xff);
    }
  }
  return out;
}

std::string hmacSha256(const std::string& key, const std::string& data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), mac, &len);
  return std::string(reinterpret_cast<char*>(mac), len);
}

std::string signJwt(const nlohmann::json& claims, const std::string& secret) {
  std::string head = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
  std::string body = base64UrlEncode(claims.dump());
  std::string signingInput = head + "." + body;
  return signingInput + "." + base64UrlEncode(hmacSha256(secret, signingInput));
}

JwtResult verifyJwt(const std::string& token, const std::string& secret, long long nowSeconds) {
  JwtResult r;
  size_t a = token.find('.');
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
  if (!h.is_object() || !claims.is_object() || h.value("alg", "") != "HS256") {
    r.error = JwtError::Malformed;
    return r;
  }
  std::string expected = hmacSha256(secret, token.substr(0, b));
  if (expected.size() != sig->size() || CRYPTO_memcmp(expected.data(), sig->data(), expected.size()) != 0) {
    r.error = JwtError::BadSignature;
    return r;
  }
  if (claims.contains("exp")) {
    if (!claims["exp"].is_number() || claims["exp"].get<double>() <= double(nowSeconds)) {
      r.error = JwtError::Expired;
      return r;
    }
  }
  r.claims = std::move(claims);
  return r;
}

}  // namespace gw
