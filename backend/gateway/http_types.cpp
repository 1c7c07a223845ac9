/*
 * Looks up headers and query parameters in a request, and builds JSON responses. The query stays
 * encoded in the request and is split and decoded anew on each call.
 */
#include "backend/gateway/http_types.h"

#include <strings.h>

#include <utility>

namespace gw {

// Orders the header map, so "content-type" finds "Content-Type" and both share one entry.
bool CaseLess::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::optional<std::string> Request::header(const std::string& name) const {
  auto it = headers.find(name);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

std::vector<std::pair<std::string, std::string>> Request::queryParams() const {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  // Splits before decoding, so an encoded "%26" or "%3D" stays part of its name or value. Empty
  // parts are skipped: "a=1&&b" gives two pairs.
  while (i <= query.size() && !query.empty()) {
    size_t amp = query.find('&', i);
    if (amp == std::string::npos) amp = query.size();
    std::string part = query.substr(i, amp - i);
    if (!part.empty()) {
      size_t eq = part.find('=');
      if (eq == std::string::npos)
        out.emplace_back(percentDecode(part), "");
      else
        out.emplace_back(percentDecode(part.substr(0, eq)), percentDecode(part.substr(eq + 1)));
    }
    i = amp + 1;
  }
  return out;
}

// Decodes the whole query on each call; take queryParams() once to read several names.
std::optional<std::string> Request::queryParam(const std::string& name) const {
  for (auto& [k, v] : queryParams())
    if (k == name) return v;
  return std::nullopt;
}

Response Response::json(int status, std::string body) {
  Response r;
  r.status = status;
  r.headers["Content-Type"] = "application/json; charset=utf-8";
  r.body = std::move(body);
  return r;
}

// -1 marks a character that is no hex digit.
static int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41+b" gives "A b", or "A+b" when plusIsSpace is false. A '%' without two hex digits after it
// is kept as it stands.
std::string percentDecode(const std::string& s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%' && i + 2 < s.size()) {
      int hi = hexValue(s[i + 1]);
      int lo = hexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

}  // namespace gw
