/*
 * Draws 128 random bits, marks them as a version 4 UUID and writes them as 36 characters.
 */
#include "app/core/util/uuid.h"

#include <QRandomGenerator>

#include <array>

namespace app {

QString newUuid() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
  std::array<quint8, 16> b{};
  for (int i = 0; i < 16; ++i) b[i] = quint8(words[i / 4] >> (8 * (i % 4)));
  // The high half of byte 6 becomes 4 and the top two bits of byte 8 become 10, so 0xFF there
  // turns into 0xBF.
  b[6] = quint8((b[6] & 0x0F) | 0x40);
  b[8] = quint8((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  QString out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += QLatin1Char('-');
    out += QLatin1Char(kHex[b[i] >> 4]);
    out += QLatin1Char(kHex[b[i] & 0x0F]);
  }
  return out;
}

}  // namespace app
