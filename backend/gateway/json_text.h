#pragma once
// JSON in and out at the edges of the gateway, where the text comes from a client.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace gw {

// Far deeper than any client's JSON. A value is walked and written out again by recursion, and one
// nested a hundred thousand deep (a few hundred kilobytes) would run the stack out and end the gateway.
inline constexpr int kMaxJsonDepth = 512;

// Whether no array or object of the text lies deeper than kMaxJsonDepth; brackets inside strings
// don't count. Malformed text may pass: the parser refuses it.
inline bool jsonDepthWithin(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Exactly one JSON value: a NUL byte can never stand in valid JSON text, and the parser would take it
// for the end of the input and ignore whatever follows. Nullopt when the text is anything else, or
// nested too deep.
inline std::optional<nlohmann::json> parseJsonText(std::string_view text) {
  if (text.find('\0') != std::string_view::npos || !jsonDepthWithin(text)) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// Whether a key or string of a JSON value, at any depth, holds U+0000: the database's texts cannot
// hold it, and a value bound as text ends at it.
inline bool nulIn(const nlohmann::json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().find('\0') != std::string::npos;
  if (value.is_array())
    return std::any_of(value.begin(), value.end(), [](const nlohmann::json& item) { return nulIn(item); });
  if (value.is_object())
    for (const auto& [key, item] : value.items())
      if (key.find('\0') != std::string::npos || nulIn(item)) return true;
  return false;
}

// JSON text that never throws: a string that is not UTF-8 (a decoded path, say) is repaired, not refused.
inline std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Whether the bytes are well-formed UTF-8 (what a text column will take).
inline bool isUtf8(std::string_view text) {
  try {
    (void)nlohmann::json(std::string(text)).dump();  // refuses malformed UTF-8
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

}  // namespace gw
