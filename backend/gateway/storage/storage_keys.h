#pragma once
// Object keys and bucket ids as the storage service accepts them. A key comes from a URL or a JSON
// body; it must stay inside its bucket whatever it holds.
#include <optional>
#include <string>
#include <string_view>

namespace gw::storage {

struct KeyCheck {
  std::optional<std::string> key;  // the key in normal form when accepted
  std::string reason;              // why it was refused
};

// Drops empty and "." segments; refuses "..", absolute keys, backslashes, control characters
// (NUL included), bad UTF-8 and keys longer than 1024 bytes.
KeyCheck normaliseObjectKey(std::string_view raw);

// The same rules for a folder prefix, which may be empty; the result has no trailing "/".
KeyCheck normalisePrefix(std::string_view raw);

bool isValidBucketId(std::string_view id);

// Percent-encodes everything of a key but unreserved characters and "/", for links.
std::string encodeKeyForUrl(std::string_view key);

// A file name for Content-Disposition: the last segment of the key.
std::string contentDisposition(std::string_view key, bool attachment);

}  // namespace gw::storage
