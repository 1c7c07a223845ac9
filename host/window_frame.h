#pragma once
// The main window's frame: the content is never smaller than 390 x 700, and the frame the member
// left it in comes back at the next start.
#include <QRect>
#include <QSize>

class QMainWindow;

namespace host {

inline constexpr QSize kMinimumContent{390, 700};

// A content rectangle grown to the minimum: the top and left edges stay, the window grows down
// and to the right; one that already meets both minimums is unchanged.
[[nodiscard]] QRect grownContent(const QRect& content, QSize minimum = kMinimumContent);

// Restores the frame saved at the last close (then grown to the minimum), or gives `fallback` to a
// window that has none saved. Saving happens when the window closes.
void restoreFrame(QMainWindow& window, QSize fallback);
void saveFrame(const QMainWindow& window);

}  // namespace host
