#pragma once
// Where a tap falls in a bubble's laid-out text: the character under it, so a link or a mention
// there can be opened.
#include <QPointF>
#include <QTextLayout>

namespace app {

// The offset (UTF-16) of the character under `at`, in the layout's own coordinates; -1 when the
// point lies outside every line's text.
[[nodiscard]] int bodyOffsetAt(const QTextLayout& layout, const QPointF& at);

}  // namespace app
