/*
 * Turns raw object keys and prefixes into one normal form, checks bucket ids, and renders keys for
 * links and download headers. Both normalise functions share checkKey, which either returns the
 * rebuilt key or leaves it unset and gives a reason. The link and header helpers do not validate,
 * so they encode whatever bytes they receive.
 */
#include "backend/gateway/storage/storage_keys.h"

#include <vector>

namespace gw::storage {

namespace {

bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of continuation bytes; 99 marks a byte that cannot start a
    // character, such as 0x80. The length test must come before the loop that reads s[i + k].
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 99;
    if (extra == 99 || i + extra >= s.size()) return false;
    unsigned cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

KeyCheck checkKey(std::string_view raw, bool allowEmpty) {
  if (raw.size() > 1024) return {std::nullopt, "key too long"};
  for (char ch : raw) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return {std::nullopt, "control character in key"};
    if (c == '\\') return {std::nullopt, "backslash in key"};
  }
  if (!validUtf8(raw)) return {std::nullopt, "key is not UTF-8"};
  if (!raw.empty() && raw.front() == '/') return {std::nullopt, "absolute key"};
  std::vector<std::string_view> parts;
  size_t i = 0;
  // The bound is <= so that an empty last segment also gets a pass; "a//./b/" becomes "a/b". A
  // ".." segment is refused rather than resolved, so even "a/../b" fails.
  while (i <= raw.size()) {
    size_t slash = raw.find('/', i);
    if (slash == std::string_view::npos) slash = raw.size();
    std::string_view part = raw.substr(i, slash - i);
    if (part == "..") return {std::nullopt, "key leaves its bucket"};
    if (!part.empty() && part != ".") parts.push_back(part);
    i = slash + 1;
  }
  std::string out;
  for (auto p : parts) {
    if (!out.empty()) out.push_back('/');
    out.append(p);
  }
  // Input such as "." or "./" also ends up empty here, not just "".
  if (out.empty() && !allowEmpty) return {std::nullopt, "empty key"};
  return {out, {}};
}

}  // namespace

KeyCheck normaliseObjectKey(std::string_view raw) { return checkKey(raw, false); }

KeyCheck normalisePrefix(std::string_view raw) { return checkKey(raw, true); }

bool isValidBucketId(std::string_view id) {
  if (id.size() < 2 || id.size() > 63) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    char c = id[i];
    // The first character must be a letter or digit, so "." and ".." can never begin an id.
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (i > 0 && (c == '.' || c == '_' || c == '-'));
    if (!ok) return false;
  }
  return true;
}

std::string encodeKeyForUrl(std::string_view key) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : key) {
    // The unsigned cast keeps the hex index within 0 to 15 for bytes above 0x7F; "é" gives
    // "%C3%A9".
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~' || c == '/') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string contentDisposition(std::string_view key, bool attachment) {
  size_t slash = key.rfind('/');
  std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  std::string plain;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Replacement is per byte, so "é.txt" becomes "__.txt" here, while filename* carries the exact
    // name. A raw quote would end the quoted value early.
    plain.push_back(c < 0x20 || c >= 0x7F || c == '"' || c == '\\' || c == ';' ? '_' : ch);
  }
  std::string encoded = encodeKeyForUrl(name);
  // encodeKeyForUrl keeps "/", which a file name never holds here.
  return std::string(attachment ? "attachment" : "inline") + "; filename=\"" + plain + "\"; filename*=UTF-8''" +
         encoded;
}

}  // namespace gw::storage
