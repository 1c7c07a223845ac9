#pragma once
// The drop shadow of every card, pill and tile: thinned, or without its blur, as rendering lightens.

#include "app/core/ui/paint/ui_paint.h"

class QWidget;

namespace app {

// The list thinned by `amount`: 0 or less unchanged; 1 or more keeps only unblurred shadows; in
// between every blurred shadow's alpha is multiplied by 1 - amount.
[[nodiscard]] Shadows fadeShadows(const Shadows& shadows, double amount);
// The shadows to draw at `place`: faded by the low-cost rendering amount there.
[[nodiscard]] Shadows softShadow(const QWidget* place, const Shadows& shadows);

// The three dots of the fallback app icon, in the page colour, on a canvas of `size`.
void paintIconDots(QPainter& p, const QSizeF& size);

}  // namespace app
