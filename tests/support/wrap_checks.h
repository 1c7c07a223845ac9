#pragma once
// Where a wrapped text ends its lines: a view's text, wrapped at every width, breaks only between its
// words (a date or a moment may go over two lines, a word never does).

#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"

#include <QList>
#include <QStringList>

namespace pobitest {

// The text as its wrapped lines read once joined by spaces: no-break spaces as spaces, and without
// the joiners and direction marks that a layout adds.
inline QString asLinesRead(QString text) {
  text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
  text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
  return text;
}

// The widths from `narrowest` to `widest` at which `view`'s text ends a line inside a word.
inline QList<int> widthsBreakingAWord(const app::StyledText& view, int narrowest, int widest) {
  QList<int> out;
  const QString whole = asLinesRead(view.text());
  for (int width = narrowest; width <= widest; ++width) {
    const QStringList lines = app::wrappedLines(view.style(), view.text(), width);
    if (asLinesRead(lines.join(QLatin1Char(' '))) != whole) out << width;
  }
  return out;
}

}  // namespace pobitest
