#pragma once
// The frosted glass surface of bars, cards, sheets and toasts: what lies behind it shows through
// blurred, magnified slightly and colour boosted, under a translucent tint and a lit rim. Under
// low-cost rendering (every routed page) or when the platform asks for less motion it turns solid:
// its fill becomes `liteColor`, the backdrop filter goes, blurred shadows fade and the rim light
// gives way to a hairline.

#include "app/core/ui/paint/ui_paint.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPaintEvent;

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

// The backdrop filter of glass. Its picture is what the window has just painted under the surface,
// read back from the painter's device; the filtered picture is kept and drawn again while those
// pixels stay the same, so a surface over a still page filters once.
class GlassBackdrop {
 public:
  // The colour boost: each colour row sums to 1, so greys stay grey and colours gain saturation.
  [[nodiscard]] static QRgb boost(QRgb premultiplied);
  // The filter over a picture of what lies under a box: magnified by `lens` about its centre, then
  // boosted, then blurred with sigma `blur` (in the picture's pixels), mirrored at its edges. A wide
  // blur is made at a lower resolution: the result may be smaller than the picture and is drawn
  // stretched over the box.
  [[nodiscard]] static QImage filter(const QImage& picture, double blur, double lens);

  // Paints the filtered backdrop over `box` (in `p`'s coordinates), clipped to `shape`; `region` is
  // what the paint event repaints. False when the device holds nothing under the box (a picture of
  // the surface alone, taken off screen): the caller lays its fill on a solid floor instead.
  bool paint(QPainter& p, QWidget* owner, const QRectF& box, const QPainterPath& shape, const QRegion& region,
             double blur, double lens);
  // Lets go of the kept pictures: the surface turned solid.
  void release();
  [[nodiscard]] bool kept() const { return !filtered_.isNull(); }
  // How many times the filter has run.
  [[nodiscard]] int runs() const { return runs_; }

 private:
  struct Key {
    QRect device;  // the box in the device's pixels
    double blur = 0;
    double lens = 1;
    bool operator==(const Key&) const = default;
  };
  void draw(QPainter& p, const QTransform& toDevice, const QPainterPath& shape) const;
  Key key_;
  QImage raw_;       // what lay under the box, in the device's pixels
  QImage filtered_;
  int runs_ = 0;
};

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
  // The colour the surface shows where no backdrop stands under it: the fill laid on the opaque
  // `liteColor`, so a surface painted off screen never lets the page run through it unblurred.
  [[nodiscard]] QColor shownColor() const;
  // The backdrop filter's strength now: off when solid, else blur and magnification eased by the
  // solid amount.
  [[nodiscard]] bool backdropEnabled() const { return solidAmount() < 1; }
  [[nodiscard]] double backdropBlur() const;
  [[nodiscard]] double backdropLens() const;
  [[nodiscard]] const GlassBackdrop& backdrop() const { return backdrop_; }

  // The pressed shading of tappable glass: ink text at 4 % of `pressed` (0..1) within the corners.
  static void paintPressOverlay(QPainter& p, const QRectF& r, const Corners& c, double pressed);

 protected:
  void paintEvent(QPaintEvent* e) override;
  // The backdrop under the shape, on the painter of a paint event of this surface; true when it was
  // drawn. Off (and let go of) while the surface is solid.
  bool paintBackdrop(QPainter& p, const QRegion& region);
  // Shadows, fill and rim, onto any painter standing in the surface's coordinates; `overBackdrop`:
  // the translucent fill lies on the backdrop, else on the solid floor.
  void paintSurface(QPainter& p, bool overBackdrop) const;

 private:
  void castShadows();
  GlassLook look_;
  QMargins shadowMargins_;
  QPointer<ShadowUnderlay> shadow_;
  GlassBackdrop backdrop_;
};

}  // namespace app
