// Feeds arbitrary query strings to the REST query parser: it may refuse them, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backend/gateway/query_parser.h"

// Splits the input at '&' and the first '=' without percent-decoding: "a=1&b" gives ("a", "1") and
// ("b", ""). Empty input still gives one empty pair.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::pair<std::string, std::string>> params;
  size_t start = 0;
  while (start <= text.size()) {
    size_t amp = text.find('&', start);
    std::string part = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    size_t eq = part.find('=');
    if (eq == std::string::npos)
      params.emplace_back(part, "");
    else
      params.emplace_back(part.substr(0, eq), part.substr(eq + 1));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  // Only ParseError counts as a refusal; anything else thrown leaves the function and ends the
  // fuzz run.
  try {
    gw::q::parseQuery(params, {"arg"});
  } catch (const gw::q::ParseError&) {
  }
  // Has its own try, so a refused query doesn't keep the select parser from seeing the same bytes.
  try {
    gw::q::parseSelect(text);
  } catch (const gw::q::ParseError&) {
  }
  return 0;
}
