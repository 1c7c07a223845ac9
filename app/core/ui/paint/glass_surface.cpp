/*
 * Paints a glass widget in two passes: the backdrop pass reads the pixels already painted beneath
 * the surface, boosts and blurs them, and the surface pass lays shadows, fill and rim on top. One
 * number, `solidAmount()`, steers both: it weakens blur and lens, moves the fill from `tint` to
 * `liteColor`, and at 1 drops the backdrop and its kept pictures. The backdrop must come first,
 * since the surface's own pixels would otherwise be read back as its background. When no backdrop
 * can be drawn, `paintSurface` uses the opaque `shownColor()` instead of the translucent fill.
 */
#include "app/core/ui/paint/glass_surface.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/shell/render_lite.h"

#include <QHash>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace app {

namespace {
QColor lerp(const QColor& a, const QColor& b, double t) {
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                          float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}
// Relative luminance as WCAG defines it, 0 for black to 1 for white: each sRGB channel is made
// linear before the weighted sum.
double luminance(const QColor& c) {
  auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
}

// An outline moved inward by `by` needs radii smaller by the same amount to stay parallel to the
// outer one; a square corner stays at 0.
Corners shrunk(const Corners& c, double by) {
  return {std::max(0.0, c.topLeft - by), std::max(0.0, c.topRight - by), std::max(0.0, c.bottomRight - by),
          std::max(0.0, c.bottomLeft - by)};
}

// The pixels of `rect` of the device a painter draws on, while it draws; none for a device whose
// pixels cannot be read.
std::optional<QImage> readPixels(QPaintDevice* device, const QRect& rect) {
  // The device type is checked before each cast, because `QPaintDevice` alone does not tell which
  // class stands behind the pointer.
  if (device->devType() == QInternal::Image)
    return static_cast<QImage*>(device)->copy(rect).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (device->devType() == QInternal::Pixmap)
    return static_cast<QPixmap*>(device)->copy(rect).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return std::nullopt;
}

QRect pixelBounds(QPaintDevice* device) {
  if (device->devType() == QInternal::Image) return static_cast<QImage*>(device)->rect();
  if (device->devType() == QInternal::Pixmap) return static_cast<QPixmap*>(device)->rect();
  return {};
}

// A window's own pixels are opaque; a picture of one widget taken off screen starts clear.
bool opaque(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(line[x]) != 255) return false;
  }
  return true;
}

// Compares row by row, because `fresh` is usually narrower than `kept`. The caller must make sure
// that `fresh`, placed at `at`, lies wholly inside `kept` and that both hold 32-bit pixels;
// nothing is checked here.
bool samePixels(const QImage& kept, const QPoint& at, const QImage& fresh) {
  const size_t bytes = size_t(fresh.width()) * sizeof(QRgb);
  for (int y = 0; y < fresh.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(kept.constScanLine(at.y() + y)) + at.x();
    if (std::memcmp(a, fresh.constScanLine(y), bytes) != 0) return false;
  }
  return true;
}

void putPixels(QImage& kept, const QPoint& at, const QImage& fresh) {
  const size_t bytes = size_t(fresh.width()) * sizeof(QRgb);
  for (int y = 0; y < fresh.height(); ++y)
    std::memcpy(reinterpret_cast<QRgb*>(kept.scanLine(at.y() + y)) + at.x(), fresh.constScanLine(y), bytes);
}

// The soft inner glow of the rim: a wide stroke along the edge blurred with sigma 4, as an alpha
// mask kept for each size, shape and pixel ratio.
QImage glowMask(const QSizeF& size, const Corners& radius, double dpr) {
  const QString key = QStringLiteral("%1x%2-%3-%4-%5-%6-%7")
                          .arg(size.width()).arg(size.height()).arg(radius.topLeft).arg(radius.topRight)
                          .arg(radius.bottomRight).arg(radius.bottomLeft).arg(dpr);
  static QHash<QString, QImage> cache;
  if (auto it = cache.find(key); it != cache.end()) return *it;
  // Rounded up so a fractional size is still covered: 100.5 wide at ratio 1.5 gives 150.75, so 151
  // pixels.
  QImage mask(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))), QImage::Format_Alpha8);
  mask.fill(0);
  {
    // The painter lives in its own block so that it has ended before `boxBlur` works on the same
    // pixels.
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    const QRectF r = QRectF(QPointF(), size).adjusted(0.5, 0.5, -0.5, -0.5);
    // The 6 wide stroke is centred half a unit inside the edge, so it reaches 3.5 units inward
    // before the blur spreads it.
    p.strokePath(roundedPath(r, shrunk(radius, 0.5)), QPen(Qt::black, 6.0));
  }
  boxBlur(mask, 4 * dpr, false);
  mask.setDevicePixelRatio(dpr);
  // A surface that changes size adds an entry for each size, so the cache is emptied whole once it
  // holds more than 64.
  if (cache.size() > 64) cache.clear();
  cache.insert(key, mask);
  return mask;
}
}  // namespace

QPainterPath roundedPath(const QRectF& r, const Corners& c) {
  QPainterPath p;
  if (c.topLeft == c.topRight && c.topRight == c.bottomRight && c.bottomRight == c.bottomLeft) {
    p.addRoundedRect(r, c.topLeft, c.topLeft);
    return p;
  }
  // No radius may pass half the shorter side, or neighbouring arcs would overlap: in a 20 by 100
  // box a radius of 16 becomes 10.
  auto cl = [&](double v) { return std::clamp(v, 0.0, std::min(r.width(), r.height()) / 2); };
  const double tl = cl(c.topLeft), tr = cl(c.topRight), br = cl(c.bottomRight), bl = cl(c.bottomLeft);
  p.moveTo(r.left() + tl, r.top());
  p.lineTo(r.right() - tr, r.top());
  // Qt counts angles counter-clockwise from three o'clock, so a sweep of -90 runs clockwise like
  // the rest of the outline. A zero radius skips its arc and leaves the two lines meeting in a
  // square corner.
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

// ---- the backdrop filter

QRgb GlassBackdrop::boost(QRgb c) {
  // The channels are premultiplied, so each result is held between 0 and alpha; the added 50
  // rounds to nearest. Opaque (200, 100, 50) gives red (23000 - 1000 - 250 + 50) / 100 = 218,
  // green 100 and blue 33.
  const int r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
  // Rows of the matrix, in hundredths.
  auto row = [a](int x, int y, int z) { return std::clamp((x + y + z + 50) / 100, 0, a); };
  return qRgba(row(115 * r, -10 * g, -5 * b), row(-5 * r, 115 * g, -10 * b), row(-10 * r, -5 * g, 115 * b), a);
}

QImage GlassBackdrop::filter(const QImage& picture, double blur, double lens) {
  if (picture.isNull()) return {};
  const QImage in = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A wide blur looks the same made at a lower resolution, at a fraction of the cost.
  const int k = std::clamp(int(blur / 4), 1, 4);
  QImage out;
  // With nothing to shrink or magnify, a plain copy avoids a needless resampling.
  if (k == 1 && lens == 1) {
    out = in.copy();
  } else {
    // Rounded up, so a small picture keeps at least one pixel: 101 wide with `k` 2 gives 51.
    out = QImage(QSize(std::max(1, (in.width() + k - 1) / k), std::max(1, (in.height() + k - 1) / k)),
                 QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Uses the true ratio of the two sizes, not 1 / `k`, so the picture fills `out` exactly even
    // when its size was rounded up.
    p.scale(double(out.width()) / in.width(), double(out.height()) / in.height());
    const QPointF centre(in.width() / 2.0, in.height() / 2.0);
    // Painter transforms apply to the picture in reverse order: its centre goes to the origin, is
    // scaled there and is moved back, so the lens magnifies about the centre.
    p.translate(centre);
    p.scale(lens, lens);
    p.translate(-centre);
    p.drawImage(0, 0, in);
  }
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) line[x] = boost(line[x]);
  }
  // One pixel of `out` stands for `k` source pixels, so sigma shrinks with it: blur 10 gives `k` 2
  // and a sigma of 5.
  boxBlur(out, blur / k, true);
  return out;
}

// With `raw_` null the next `paint` counts as a first one and reads the whole box again. `runs_`
// keeps counting.
void GlassBackdrop::release() {
  raw_ = QImage();
  filtered_ = QImage();
  key_ = {};
}

void GlassBackdrop::draw(QPainter& p, const QTransform& toDevice, const QPainterPath& shape) const {
  p.save();
  p.setClipPath(shape, Qt::IntersectClip);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The kept device box is mapped back to painter coordinates, which also stretches a picture made
  // at lower resolution. `key_` and `filtered_` must therefore belong to the same paint.
  p.drawImage(toDevice.inverted().mapRect(QRectF(key_.device)), filtered_);
  p.restore();
}

bool GlassBackdrop::paint(QPainter& p, QWidget* owner, const QRectF& box, const QPainterPath& shape,
                          const QRegion& region, double blur, double lens) {
  QPaintEngine* engine = p.paintEngine();
  QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  const QTransform t = p.deviceTransform();
  // Only a device standing pixel for pixel under the surface reads back as what lies behind it.
  if (!device || t.type() > QTransform::TxScale || t.m11() <= 0 || t.m11() != t.m22()) return false;
  const QRect bounds = pixelBounds(device);
  const QRect dev = t.mapRect(box).toAlignedRect() & bounds;
  if (bounds.isEmpty()) return false;
  if (dev.isEmpty()) return true;  // off the device: nothing of it shows
  // The blur is turned into device pixels, so 10 at a scale of 2 becomes 20; the lens is a ratio
  // and needs no scaling. Any difference in the key makes the kept pictures unusable.
  const Key key{dev, blur * t.m11(), lens};
  const QRegion dirty = region.isEmpty() ? QRegion(dev) : (t.map(region) & dev);
  const bool same = key == key_ && !raw_.isNull();
  // Moved, resized or first: the whole box; otherwise only what this paint repainted under it.
  const QRect read = same ? dirty.boundingRect() : dev;
  // Empty only when the key is unchanged and the repaint misses the box, so the kept picture still
  // holds.
  if (read.isEmpty()) {
    if (same) draw(p, t, shape);
    return same;
  }
  const std::optional<QImage> fresh = readPixels(device, read);
  // Pixels that cannot be read or are not fully opaque are no backdrop. A kept picture with the
  // same key is drawn instead; without one the caller gets false.
  if (!fresh || !opaque(*fresh)) {
    if (same) draw(p, t, shape);
    return same;
  }
  bool changed = true;
  if (same) {
    // Places the part just read inside the kept picture: a box at (100, 50) and a read at (120,
    // 60) give (20, 10).
    const QPoint at = read.topLeft() - dev.topLeft();
    changed = !samePixels(raw_, at, *fresh);
    if (changed) putPixels(raw_, at, *fresh);
  } else {
    raw_ = *fresh;
    key_ = key;
  }
  if (changed) {
    // The whole kept picture is filtered again even if a small part changed. The update below
    // leads to a repaint of the full box, which does not ask for another.
    filtered_ = filter(raw_, key.blur, lens);
    ++runs_;
    // The blur carries a change past the repainted part: the rest of the surface follows next frame.
    if (!dirty.contains(dev) && owner) owner->update();
  }
  draw(p, t, shape);
  return true;
}

// ---- the surface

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
  // Shadows have one painter at a time: the underlay when there are no margins, `paintSurface`
  // when there are.
  const bool outside = !look_.shadows.empty() && shadowMargins_.isNull();
  if (outside) {
    shadow_ = ShadowUnderlay::cast(this, ShadowUnderlay::reachOf(look_.shadows), [this](QPainter& p, const QRectF& box) {
      // Look and solid amount are read when the shadow is painted, so it follows later changes.
      // Only the top left radius shapes it.
      paintShadows(p, box, look_.radius.topLeft, fadeShadows(look_.shadows, solidAmount()), true);
    });
  }
  if (shadow_) {
    shadow_->setCasting(outside);
    shadow_->update();
  }
}

QRectF GlassSurface::shape() const { return QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins_)); }

// The render-lite amount, where there is one, takes precedence over the reduced motion setting.
// `solidFloor` can only raise the result: a floor of 0.3 gives 0.3 at amount 0 and 0.5 at amount
// 0.5.
double GlassSurface::solidAmount() const {
  if (!look_.glass) return 1;
  std::optional<double> lite = RenderLite::maybeAmountOf(this);
  const double l = lite ? *lite : (PobiMotion::isReduced() ? 1.0 : 0.0);
  return std::clamp(std::max(look_.solidFloor.value_or(0.0), l), 0.0, 1.0);
}

double GlassSurface::backdropBlur() const { return look_.blur * (1 - solidAmount()); }

double GlassSurface::backdropLens() const { return (look_.lens - 1) * (1 - solidAmount()) + 1; }

QColor GlassSurface::fillColor() const { return lerp(look_.tint, look_.liteColor, solidAmount()); }

// Ordinary source-over blending on `liteColor` forced opaque: a fill with alpha 0.6 gives 60 %
// fill and 40 % floor.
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

void GlassSurface::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const bool behind = paintBackdrop(p, e->region());
  paintSurface(p, behind);
}

bool GlassSurface::paintBackdrop(QPainter& p, const QRegion& region) {
  if (!backdropEnabled()) {
    backdrop_.release();  // a solid surface keeps no layer
    return false;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = shape();
  const bool drawn = backdrop_.paint(p, this, r, roundedPath(r, look_.radius), region, backdropBlur(), backdropLens());
  p.restore();
  return drawn;
}

void GlassSurface::paintSurface(QPainter& p, bool overBackdrop) const {
  p.setRenderHint(QPainter::Antialiasing);
  const double a = solidAmount();
  const QRectF r = shape();
  const QPainterPath path = roundedPath(r, look_.radius);
  const Shadows shadows = shadowMargins_.isNull() ? Shadows{} : fadeShadows(look_.shadows, a);
  if (!shadows.empty()) {
    p.save();
    QPainterPath outer;
    outer.addRect(rect());
    // Shadows are clipped to the outside of the shape, or they would darken the backdrop seen
    // through the translucent fill.
    p.setClipPath(outer.subtracted(path));
    paintShadows(p, r, look_.radius.topLeft, shadows);
    p.restore();
  }
  p.fillPath(path, overBackdrop ? fillColor() : shownColor());
  if (!look_.rim) return;
  p.save();
  p.setClipPath(path);
  const double strength = look_.rimStrength;
  // Only a light `liteColor` trades the rim light for the hairline. On a dark one this stays 0, so
  // the glow and edge light remain even when the surface is fully solid.
  const double solid = luminance(look_.liteColor) > 0.5 ? a : 0.0;
  auto faded = [&](QColor c) {
    c.setAlphaF(c.alphaF() * strength * (1 - solid));
    return c;
  };
  auto strokeInset = [&](double inset, double width, const QBrush& brush) {
    // An inset of half the width keeps the stroke's outer side on the edge of the shape: 0.5 with
    // width 1 covers the first unit inward.
    p.strokePath(roundedPath(r.adjusted(inset, inset, -inset, -inset), shrunk(look_.radius, inset)), QPen(brush, width));
  };
  // The rim border itself.
  strokeInset(0.5, 1.0, QColor::fromRgbF(1, 1, 1, float(0.25 * strength)));
  if (solid > 0) {
    QColor hair = AppTheme::colors().hairline;
    hair.setAlphaF(solid);
    strokeInset(0.5, 1.0, hair);
  }
  if (solid < 1) {
    // The soft inner glow, then the light along the edge, brightest at the top start.
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage mask = glowMask(r.size(), look_.radius, dpr);
    // Ratio 1 makes the mask land pixel for pixel on `glow`, which has the same pixel size; the
    // real ratio is set on `glow` before it is drawn. The cached mask keeps its own ratio.
    mask.setDevicePixelRatio(1);
    QImage glow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    glow.fill(faded(QColor::fromRgbF(1, 1, 1, 0.2f)));
    {
      QPainter gp(&glow);
      // Keeps the flat glow colour only where the mask has alpha, in proportion to it.
      gp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      gp.drawImage(0, 0, mask);
    }
    glow.setDevicePixelRatio(dpr);
    p.drawImage(r.topLeft(), glow);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, faded(QColor::fromRgbF(1, 1, 1, 0.95f)));
    g.setColorAt(0.35, faded(QColor::fromRgbF(1, 1, 1, 0.4f)));
    g.setColorAt(0.7, faded(QColor::fromRgbF(1, 1, 1, 0)));
    g.setColorAt(1.0, faded(QColor::fromRgbF(0, 0, 0, 0.1f)));
    strokeInset(0.75, 1.5, g);
  }
  p.restore();
}

}  // namespace app
