/*
 * Thins a widget's shadows by the low-cost rendering amount found there, and paints the fallback
 * icon's dots in proportion to the canvas.
 */
#include "app/core/ui/paint/soft_shadow.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/shell/render_lite.h"

#include <QPainter>

namespace app {

Shadows fadeShadows(const Shadows& shadows, double amount) {
  if (amount <= 0) return shadows;
  Shadows out;
  out.reserve(shadows.size());
  for (const BoxShadow& s : shadows) {
    if (s.blur == 0) {
      out.push_back(s);
    } else if (amount < 1) {
      BoxShadow f = s;
      // Only the alpha changes: 0.06 at amount 0.5 becomes 0.03, while blur, offset and spread
      // keep the shadow's reach.
      f.color.setAlphaF(s.color.alphaF() * (1 - amount));
      out.push_back(f);
    }
  }
  return out;
}

Shadows softShadow(const QWidget* place, const Shadows& shadows) {
  if (shadows.empty()) return {};
  return fadeShadows(shadows, RenderLite::amountOf(place));
}

void paintIconDots(QPainter& p, const QSizeF& size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::colors().page);
  // Taken from the width alone, so the dots stay round on an oblong canvas.
  const double r = 0.1 * size.width();
  for (QPointF c : {QPointF(0.5, 0.24), QPointF(0.29, 0.75), QPointF(0.72, 0.74)})
    p.drawEllipse(QPointF(c.x() * size.width(), c.y() * size.height()), r, r);
  p.restore();
}

}  // namespace app
