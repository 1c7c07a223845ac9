#include "app/core/ui/paint/glass_surface.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/shell/render_lite.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace app {

namespace {
QColor lerp(const QColor& a, const QColor& b, double t) {
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                          float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}
double luminance(const QColor& c) {
  auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
}
}  // namespace

QPainterPath roundedPath(const QRectF& r, const Corners& c) {
  QPainterPath p;
  if (c.topLeft == c.topRight && c.topRight == c.bottomRight && c.bottomRight == c.bottomLeft) {
    p.addRoundedRect(r, c.topLeft, c.topLeft);
    return p;
  }
  auto cl = [&](double v) { return std::clamp(v, 0.0, std::min(r.width(), r.height()) / 2); };
  const double tl = cl(c.topLeft), tr = cl(c.topRight), br = cl(c.bottomRight), bl = cl(c.bottomLeft);
  p.moveTo(r.left() + tl, r.top());
  p.lineTo(r.right() - tr, r.top());
  if (tr > 0) p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  p.lineTo(r.right(), r.bottom() - br);
  if (br > 0) p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  p.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  p.lineTo(r.left(), r.top() + tl);
  if (tl > 0) p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  p.closeSubpath();
  return p;
}

GlassSurface::GlassSurface(GlassLook look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
  setObjectName(QStringLiteral("glass-fill"));
  castShadows();
}

void GlassSurface::setLook(const GlassLook& look) {
  look_ = look;
  castShadows();
  update();
}

void GlassSurface::setShadowMargins(const QMargins& m) {
  shadowMargins_ = m;
  setContentsMargins(m);
  castShadows();
  update();
}

// Drawn inside the surface without room, a shadow would be cut square at its corners.
void GlassSurface::castShadows() {
  const bool outside = !look_.shadows.empty() && shadowMargins_.isNull();
  if (outside) {
    shadow_ = ShadowUnderlay::cast(this, ShadowUnderlay::reachOf(look_.shadows), [this](QPainter& p, const QRectF& box) {
      paintShadows(p, box, look_.radius.topLeft, fadeShadows(look_.shadows, solidAmount()), true);
    });
  }
  if (shadow_) {
    shadow_->setCasting(outside);
    shadow_->update();
  }
}

QRectF GlassSurface::shape() const { return QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins_)); }

double GlassSurface::solidAmount() const {
  if (!look_.glass) return 1;
  std::optional<double> lite = RenderLite::maybeAmountOf(this);
  const double l = lite ? *lite : (PobiMotion::isReduced() ? 1.0 : 0.0);
  return std::clamp(std::max(look_.solidFloor.value_or(0.0), l), 0.0, 1.0);
}

QColor GlassSurface::fillColor() const { return lerp(look_.tint, look_.liteColor, solidAmount()); }

// No backdrop filter stands behind the fill here, so the translucent tint lies on the solid colour: a
// sheet opened outside a lite scope must not let the page run through it.
QColor GlassSurface::shownColor() const {
  const QColor fill = fillColor();
  QColor floor = look_.liteColor;
  floor.setAlphaF(1);
  const double a = fill.alphaF();
  return QColor::fromRgbF(float(fill.redF() * a + floor.redF() * (1 - a)), float(fill.greenF() * a + floor.greenF() * (1 - a)),
                          float(fill.blueF() * a + floor.blueF() * (1 - a)), 1.0f);
}

void GlassSurface::paintPressOverlay(QPainter& p, const QRectF& r, const Corners& c, double pressed) {
  if (pressed <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(roundedPath(r, c), AppTheme::alpha(AppTheme::colors().inkText, 0.04 * std::min(pressed, 1.0)));
  p.restore();
}

void GlassSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintGlass(p);
}

void GlassSurface::paintGlass(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing);
  const double a = solidAmount();
  const QRectF r = shape();
  const QPainterPath path = roundedPath(r, look_.radius);
  const Shadows shadows = shadowMargins_.isNull() ? Shadows{} : fadeShadows(look_.shadows, a);
  if (!shadows.empty()) {
    p.save();
    QPainterPath outer;
    outer.addRect(rect());
    p.setClipPath(outer.subtracted(path));
    paintShadows(p, r, look_.radius.topLeft, shadows);
    p.restore();
  }
  p.fillPath(path, shownColor());
  if (!look_.rim) return;
  p.save();
  p.setClipPath(path);
  const double strength = look_.rimStrength;
  const double solid = luminance(look_.liteColor) > 0.5 ? a : 0.0;
  auto faded = [&](QColor c) {
    c.setAlphaF(c.alphaF() * strength * (1 - solid));
    return c;
  };
  auto strokeInset = [&](double inset, double width, const QBrush& brush) {
    p.strokePath(roundedPath(r.adjusted(inset, inset, -inset, -inset),
                             {std::max(0.0, look_.radius.topLeft - inset), std::max(0.0, look_.radius.topRight - inset),
                              std::max(0.0, look_.radius.bottomRight - inset),
                              std::max(0.0, look_.radius.bottomLeft - inset)}),
                 QPen(brush, width));
  };
  // The rim border itself.
  strokeInset(0.5, 1.0, QColor::fromRgbF(1, 1, 1, float(0.25 * strength)));
  if (solid > 0) {
    QColor hair = AppTheme::colors().hairline;
    hair.setAlphaF(solid);
    strokeInset(0.5, 1.0, hair);
  }
  if (solid < 1) {
    strokeInset(1.5, 3.0, faded(QColor::fromRgbF(1, 1, 1, 0.2)));
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, faded(QColor::fromRgbF(1, 1, 1, 0.95)));
    g.setColorAt(0.35, faded(QColor::fromRgbF(1, 1, 1, 0.4)));
    g.setColorAt(0.7, faded(QColor::fromRgbF(1, 1, 1, 0)));
    g.setColorAt(1.0, faded(QColor::fromRgbF(0, 0, 0, 0.1)));
    strokeInset(0.75, 1.5, g);
  }
  p.restore();
}

}  // namespace app
