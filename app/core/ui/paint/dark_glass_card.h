#pragma once
// The ink summary card at the top of the manager's home, the live board and the worker's clock: a
// solid near-black glass card with a faint sheen and a brass hairline along its top edge.

#include "app/core/ui/paint/glass_surface.h"

namespace app {

// The fixed colours of the dark pieces.
namespace dark_glass {
inline const QColor kInk{15, 14, 12};
inline const QColor kGold{228, 193, 133};
inline const QColor kCream{250, 246, 236};
inline const QColor kTaupe{58, 54, 48};
inline const QColor kWarmWhite{253, 252, 249};
inline QColor withAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}
}  // namespace dark_glass

class DarkGlassCard : public GlassSurface {
  Q_OBJECT
 public:
  // `padding` is start, top, end, bottom around the child (taken over).
  DarkGlassCard(QWidget* child, QMargins padding, const QString& key = {}, QWidget* parent = nullptr);
  [[nodiscard]] static GlassLook look();

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
