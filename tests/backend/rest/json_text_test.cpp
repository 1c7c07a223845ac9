// JSON text from a client as the gateway takes it in: how deep it may nest, and what counts.
#include <gtest/gtest.h>

#include "backend/gateway/json_text.h"

namespace {

std::string nested(int depth, char open = '[', char close = ']') {
  return std::string(size_t(depth), open) + std::string(size_t(depth), close);
}

// Arrays and objects count alike; brackets inside a string, behind an escaped quote or not, do not.
TEST(JsonText, DepthCountsArraysAndObjectsButNotBracketsInStrings) {
  std::string objects;
  for (int i = 0; i < 256; ++i) objects += "{\"a\":[";
  objects += "1";
  for (int i = 0; i < 256; ++i) objects += "]}";
  const std::string brackets(600, '[');
  const struct {
    const char* what;
    std::string text;
    bool within;
  } cases[] = {
      {"512 deep", nested(512), true},
      {"513 deep", nested(513), false},
      {"512 deep of objects and arrays", objects, true},
      {"one more around them", "[" + objects + "]", false},
      {"a string of brackets", "[\"" + brackets + "\"]", true},
      {"a string of brackets after an escaped quote", "[\"say \\\"" + brackets + "\"]", true},
      {"a string of brackets after an escaped backslash", "[\"\\\\" + brackets + "\"]", true},
      {"brackets after a string that ends in an escaped backslash", "[\"\\\\\"," + nested(512) + "]", false},
      {"closed and opened again, never past 512", "[" + nested(511) + "," + nested(511) + "]", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gw::jsonDepthWithin(c.text), c.within) << c.what;
    EXPECT_EQ(gw::parseJsonText(c.text).has_value(), c.within) << c.what;
  }
}

}  // namespace
