/*
 * Runs two differently seeded hashes over the text in one pass.
 */
#include "app/core/util/fnv_hash.h"

namespace app {

QString fnvHashHex(const QString& text) {
  constexpr quint32 kPrime = 16777619u;
  quint32 a = 0x811c9dc5u;
  quint32 b = 0xdacd7450u;
  for (QChar c : text) {
    a = (a ^ c.unicode()) * kPrime;
    b = (b ^ c.unicode()) * kPrime;
  }
  // Zero padding keeps the length at 16 for small values.
  return QStringLiteral("%1%2").arg(a, 8, 16, QLatin1Char('0')).arg(b, 8, 16, QLatin1Char('0'));
}

}  // namespace app
