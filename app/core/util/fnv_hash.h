#pragma once

#include <QString>

namespace app {

// Two 32-bit FNV-1a hashes of the text's UTF-16 code units (from 0x811c9dc5 and from 0xdacd7450),
// as 16 lower-case hex digits: a short name for cache files that is the same on every device.
[[nodiscard]] QString fnvHashHex(const QString& text);

}  // namespace app
