#include "app/features/chat/ui/conversation/bubble_text_hit.h"

#include <QTextLine>

namespace app {

int bodyOffsetAt(const QTextLayout& layout, const QPointF& at) {
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const QRectF box = line.naturalTextRect();
    // The line's full height counts, so a tap between two lines still lands on one of them.
    if (at.y() < line.y() || at.y() >= line.y() + line.height()) continue;
    if (at.x() < box.left() || at.x() > box.right()) return -1;
    const int cursor = line.xToCursor(at.x(), QTextLine::CursorOnCharacter);
    if (cursor < line.textStart() || cursor >= line.textStart() + line.textLength()) return -1;
    return cursor;
  }
  return -1;
}

}  // namespace app
