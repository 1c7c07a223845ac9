/*
 * Paints the round badge mark and the progress bar, and supplies the colours they share. A mark
 * stores its nominal size, earned flag and glyph; ring and glyph sizes are derived from that size
 * at each paint, so the same widget can be drawn on screen or into a denser picture. The bar
 * stores a fraction held to 0..1 and fills from the start edge of the layout direction.
 */
#include "app/features/pride/ui/badge_mark.h"

#include "app/core/theme/app_theme.h"
#include "app/core/widgets/pride/pride_glyphs.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace app {

namespace PrideLook {
QColor earnedRing() { return AppTheme::colors().accent; }
QColor earnedFill() { return AppTheme::colors().paneSand; }
QColor lockedRing() { return {0xD3, 0xCE, 0xC3}; }
QColor lockedGlyph() { return {0xBD, 0xB8, 0xAC}; }
QColor lockedFill() { return {0xFA, 0xF8, 0xF3}; }
QColor track() { return {0xEF, 0xEA, 0xE0}; }
QColor shareGround() { return {0xFA, 0xF8, 0xF3}; }
}  // namespace PrideLook

BadgeMark::BadgeMark(BadgeKind kind, double size, bool earned, std::optional<LumoGlyph> glyph,
                     std::optional<QString> key, QWidget* parent)
    : QWidget(parent), size_(size), earned_(earned), glyph_(glyph.value_or(badge_kinds::glyph(kind))) {
  setObjectName(key.value_or(QStringLiteral("badge-mark-") + badge_kinds::wireName(kind)));
  // Rounded up so a fractional size is not cut off: 20.5 gets a 21 pixel widget, while painting
  // still uses 20.5.
  const int side = static_cast<int>(std::ceil(size));
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The fixed steps meet the formula at 40, where 0.055 * 40 is also 2.2, so the ring does not jump
// there.
double BadgeMark::ringWidth(double size) {
  if (size <= 20) return 1.5;
  if (size <= 28) return 1.6;
  if (size <= 40) return 2.2;
  return 0.055 * size;
}

double BadgeMark::glyphSize(double size) {
  if (size <= 20) return 11;
  if (size <= 28) return 15;
  if (size <= 40) return 22;
  return std::round(0.54 * size);
}

QSize BadgeMark::sizeHint() const { return size(); }

void BadgeMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double ring = ringWidth(size_);
  // A pen is centred on its outline, so the box is inset by half the ring to keep the stroke
  // inside the widget.
  const QRectF box(ring / 2, ring / 2, size_ - ring, size_ - ring);
  p.setPen(QPen(earned_ ? PrideLook::earnedRing() : PrideLook::lockedRing(), ring));
  p.setBrush(earned_ ? PrideLook::earnedFill() : PrideLook::lockedFill());
  p.drawEllipse(box);
  const double g = glyphSize(size_);
  const QRectF glyphBox((size_ - g) / 2, (size_ - g) / 2, g, g);
  const QColor ink = earned_ ? PrideLook::earnedRing() : PrideLook::lockedGlyph();
  // Drawn into a share picture at several times the screen's density, the glyph is made at that
  // density too rather than scaled up from the screen's.
  const QTransform& t = p.deviceTransform();
  // The length of the transform's first row is the horizontal scale, which stays right under
  // rotation. A glyph of 22 at scale 3 gets a 66 pixel image that still measures 22 when drawn.
  const double scale = std::hypot(t.m11(), t.m12());
  if (scale <= devicePixelRatioF() + 0.01) {
    LumoIcon::paint(p, glyphBox, glyph_, ink, g);
    return;
  }
  QImage sharp(QSize(int(std::ceil(g * scale)), int(std::ceil(g * scale))), QImage::Format_ARGB32_Premultiplied);
  sharp.setDevicePixelRatio(scale);
  sharp.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the image is drawn below.
    QPainter ip(&sharp);
    LumoIcon::paint(ip, QRectF(0, 0, g, g), glyph_, ink, g);
  }
  p.drawImage(glyphBox.topLeft(), sharp);
}

PrideBar::PrideBar(double fraction, double width, double height, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)) {
  if (width > 0) setFixedWidth(static_cast<int>(width));
  else setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(static_cast<int>(height));
}

void PrideBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double r = height() / 2.0;
  p.setBrush(PrideLook::track());
  p.drawRoundedRect(QRectF(rect()), r, r);
  if (fraction_ <= 0) return;
  // Never narrower than the bar is high, so the round ends keep their shape: 2% of a 100 by 6 bar
  // is drawn 6 wide, not 2.
  const double w = std::max<double>(height(), width() * fraction_);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  p.setBrush(PrideLook::earnedRing());
  p.drawRoundedRect(QRectF(rtl ? width() - w : 0, 0, w, height()), r, r);
}

}  // namespace app
