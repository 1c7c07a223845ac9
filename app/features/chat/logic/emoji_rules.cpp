/*
 * Checks a reaction text by its code points, recognises one database error code, and rebuilds the
 * recent list without duplicates.
 */
#include "app/features/chat/logic/emoji_rules.h"

#include "platform/backend/errors.h"

namespace app {

bool isReactionEmojiAllowed(const QString& text) {
  const QList<uint> points = text.toUcs4();
  if (points.isEmpty() || points.size() > kReactionMaxCodePoints) return false;
  bool beyondAscii = false;
  for (const uint cp : points) {
    if (QChar::isSpace(cp)) return false;
    beyondAscii = beyondAscii || cp >= 128;
  }
  return beyondAscii;
}

bool isCheckViolation(const std::exception_ptr& error) {
  // Rethrowing a null exception_ptr is undefined, so it is answered first.
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return e.code == QStringLiteral("23514");
  } catch (...) {
    return false;
  }
}

QStringList rememberRecentEmoji(const QStringList& recent, const QString& emoji) {
  // Starting with the new emoji makes it count towards the limit, so a full list drops its last
  // entry when a new one arrives.
  QStringList out{emoji};
  for (const QString& e : recent) {
    if (out.size() >= kRecentEmojiLimit) break;
    if (e != emoji) out.append(e);
  }
  return out;
}

}  // namespace app
