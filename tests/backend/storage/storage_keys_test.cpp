// Object keys: what is kept, what is tidied and what may never reach the disk or the database.
#include <gtest/gtest.h>

#include "backend/gateway/storage/storage_keys.h"

namespace {

using gw::storage::normaliseObjectKey;
using gw::storage::normalisePrefix;

TEST(StorageKeys, TidiesHarmlessForms) {
  struct Case {
    std::string raw, normal;
  } cases[] = {
      {"u1/1700000000000-a.jpg", "u1/1700000000000-a.jpg"},
      {"u1//a.jpg", "u1/a.jpg"},
      {"u1/./a.jpg", "u1/a.jpg"},
      {"u1/a.jpg/", "u1/a.jpg"},
      {"u1/K\xC3\xBC" "che 1.jpg", "u1/K\xC3\xBC" "che 1.jpg"},
      {"u1/..a.jpg", "u1/..a.jpg"},  // dots inside a name are a name
  };
  // The literal with the umlaut is split because a hex escape takes every hex digit after it, and
  // the "c" of "che" is one.
  for (const auto& c : cases) {
    auto k = normaliseObjectKey(c.raw);
    ASSERT_TRUE(k.key) << c.raw << ": " << k.reason;
    EXPECT_EQ(*k.key, c.normal) << c.raw;
  }
}

// The length 9 keeps the NUL inside the key: "u1/a" is 4 bytes, the NUL 1 and ".jpg" 4. Without it
// the string would end at "u1/a", a valid key.
TEST(StorageKeys, RefusesKeysThatLeaveTheBucketOrAreNotText) {
  const std::string refused[] = {
      "",
      "/etc/passwd",
      "..",
      "../other-bucket/x",
      "u1/../../x",
      "u1/..",
      "u1\\..\\x",
      std::string("u1/a\0.jpg", 9),
      "u1/a\n.jpg",
      "u1/\xFF.jpg",          // not UTF-8
      "u1/\xC0\xAE\xC0\xAE",  // overlong dots
      "./.",
      std::string(1025, 'a'),
  };
  for (const auto& raw : refused) EXPECT_FALSE(normaliseObjectKey(raw).key) << "accepted: " << raw;
}

// An empty prefix is accepted, unlike an empty key, but a lone slash is still refused.
TEST(StorageKeys, PrefixMayBeEmptyButNotEscape) {
  EXPECT_EQ(*normalisePrefix("").key, "");
  EXPECT_EQ(*normalisePrefix("u1/").key, "u1");
  EXPECT_FALSE(normalisePrefix("u1/..").key);
  EXPECT_FALSE(normalisePrefix("/").key);
}

// The quote and the semicolon each become "_" in the plain name and %22 and %3B in the encoded
// one; the folder is dropped.
TEST(StorageKeys, DispositionNamesCannotBreakTheHeader) {
  std::string d = gw::storage::contentDisposition("u1/a\";b.jpg", false);
  EXPECT_EQ(d, "inline; filename=\"a__b.jpg\"; filename*=UTF-8''a%22%3Bb.jpg");
}

}  // namespace
