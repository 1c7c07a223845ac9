/*
 * Formats a row's time; both instants are moved to the same zone before their dates are compared,
 * so 23:50 yesterday shows a date even at 00:05.
 */
#include "app/core/domain/chat/logic/conversation_list.h"

#include "app/core/time/icu_patterns.h"

namespace app {

QString conversationTimeLabel(const pobi::Instant& instant, const QString& localeName, const pobi::Instant& now,
                              const QString& zone) {
  const WallTime wall = orgLocal(instant, zone);
  const bool today = wall.date() == orgLocal(now, zone).date();
  return formatWallPattern(wall, today ? QStringLiteral("HH:mm") : QStringLiteral("d MMM"), localeName);
}

}  // namespace app
