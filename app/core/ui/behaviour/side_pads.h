#pragma once
// Side padding that belongs at the start and end of a row rather than at its left and right. Qt keeps
// a layout's left and right margins where they were set, so a right-to-left row would keep its start
// padding on the wrong edge.

#include <QMargins>
#include <QObject>

class QLayout;
class QWidget;

namespace app {

// Gives `layout` the margins `pads`, reading `pads.left()` as the start and `pads.right()` as the end
// of `host`'s direction, and swaps them again whenever that direction changes. Calling it again for
// the same layout replaces the pads.
void setStartEndMargins(QWidget* host, QLayout* layout, QMargins pads);

// `pads` as physical margins for direction `dir`.
[[nodiscard]] QMargins startEndMargins(QMargins pads, Qt::LayoutDirection dir);

}  // namespace app
