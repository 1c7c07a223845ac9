#pragma once
// Where a wrapped text ends its lines: pieces that must never be cut (a date, a moment with its time)
// stand whole on one of the lines a view's text wraps into, at every width.

#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace pobitest {

// The widths from `narrowest` to `widest` at which `view`'s text ends a line inside one of `pieces`.
inline QList<int> widthsCutting(const app::StyledText& view, const QStringList& pieces, int narrowest, int widest) {
  QList<int> out;
  for (int width = narrowest; width <= widest; ++width) {
    const QStringList lines = app::wrappedLines(view.style(), view.text(), width);
    const auto whole = [&lines](const QString& piece) {
      return std::any_of(lines.begin(), lines.end(), [&piece](const QString& line) { return line.contains(piece); });
    };
    if (!std::all_of(pieces.begin(), pieces.end(), whole)) out << width;
  }
  return out;
}

}  // namespace pobitest
