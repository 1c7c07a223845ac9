#pragma once
// The frosted glass surface of bars, cards, sheets and toasts. Under low-cost rendering (every routed
// page) it turns solid: its fill becomes `liteColor`, blurred shadows fade and the rim light gives way
// to a hairline. The backdrop blur and magnification are not drawn by this desktop build: a
// translucent tint stands in for them while the surface is not fully solid.

#include "app/core/ui/paint/ui_paint.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace app {

class ShadowUnderlay;

struct Corners {
  double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  static Corners all(double r) { return {r, r, r, r}; }
  static Corners top(double r) { return {r, r, 0, 0}; }
};

struct GlassLook {
  Corners radius = Corners::all(20);
  QColor tint;        // fill of full glass (translucent)
  QColor liteColor;   // fill of solid glass
  double blur = 10;
  Shadows shadows;
  bool glass = true;  // false: always solid
  double lens = 1;
  bool rim = false;
  std::optional<double> solidFloor;
  double rimStrength = 1;
};

// A rounded rectangle path with per-corner radii.
[[nodiscard]] QPainterPath roundedPath(const QRectF& r, const Corners& c);

class GlassSurface : public QWidget {
  Q_OBJECT
 public:
  explicit GlassSurface(GlassLook look, QWidget* parent = nullptr);

  void setLook(const GlassLook& look);
  [[nodiscard]] const GlassLook& look() const { return look_; }
  // Room kept around the shape for its shadows; children lie inside the shape. Without room the
  // shadows lie under the surface, outside it (see ShadowUnderlay).
  void setShadowMargins(const QMargins& m);
  [[nodiscard]] QRectF shape() const;
  // The solid amount now in force (0 full glass .. 1 solid).
  [[nodiscard]] double solidAmount() const;
  [[nodiscard]] QColor fillColor() const;
  // What the surface shows: the fill laid on the opaque `liteColor`, since no blurred backdrop lies under it.
  [[nodiscard]] QColor shownColor() const;

  // The pressed shading of tappable glass: ink text at 4 % of `pressed` (0..1) within the corners.
  static void paintPressOverlay(QPainter& p, const QRectF& r, const Corners& c, double pressed);

 protected:
  void paintEvent(QPaintEvent*) override;
  // What paintEvent paints, onto any painter standing in the surface's coordinates.
  void paintGlass(QPainter& p) const;

 private:
  void castShadows();
  GlassLook look_;
  QMargins shadowMargins_;
  QPointer<ShadowUnderlay> shadow_;
};

}  // namespace app
