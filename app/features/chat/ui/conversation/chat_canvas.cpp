/*
 * Paints the conversation's background into one opaque image, layer over layer, so the order of
 * the fills matters: the wash, two corner glows, the fades at bottom and top, and the light near
 * the middle. The glows scale with the shorter side, while the fades have a fixed depth plus the
 * inset.
 */
#include "app/features/chat/ui/conversation/chat_canvas.h"

#include <QPainter>
#include <QRadialGradient>

namespace app {

namespace chat_canvas {

const QColor kBase(243, 235, 221);

// Keeps the colour and changes only its opacity, so a gradient fades out without shifting towards
// another tint.
QColor withAlpha(QColor c, double a) {
  c.setAlphaF(a);
  return c;
}

// A glow of `colour` from `centre`, gone at `stop` of `radius`.
void glow(QPainter& p, const QRectF& box, QPointF centre, double radius, const QColor& colour, double stop) {
  QRadialGradient g(centre, radius);
  g.setColorAt(0, colour);
  g.setColorAt(stop, withAlpha(colour, 0));
  g.setColorAt(1, withAlpha(colour, 0));
  p.fillRect(box, g);
}

}  // namespace chat_canvas

QImage ChatWallpaper::paint(QSize size, double topInset, double bottomInset) {
  using namespace chat_canvas;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(kBase);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(QPointF(0, 0), QSizeF(size));
  const double shorter = std::min(box.width(), box.height());
  QLinearGradient wash(box.topLeft(), box.bottomLeft());
  wash.setColorAt(0, QColor(247, 241, 230));
  wash.setColorAt(1, QColor(238, 227, 207));
  p.fillRect(box, wash);
  // On a 400 by 800 box the radius is 320 and the glow is gone 224 from the corner.
  glow(p, box, box.bottomLeft(), 0.8 * shorter, QColor(201, 160, 100, 77), 0.7);
  glow(p, box, box.topRight(), 0.9 * shorter, QColor(255, 255, 255, 179), 0.6);
  // Fades under the bars, as deep as the insets plus the bars' own room.
  const double bottom = bottomInset + 96;
  QLinearGradient low(QPointF(0, box.height()), QPointF(0, box.height() - bottom));
  low.setColorAt(0, withAlpha(kBase, 0.9));
  low.setColorAt(1, withAlpha(kBase, 0));
  p.fillRect(QRectF(0, box.height() - bottom, box.width(), bottom), low);
  const double top = topInset + 76;
  QLinearGradient high(QPointF(0, 0), QPointF(0, top));
  high.setColorAt(0, QColor(250, 248, 243, 230));
  high.setColorAt(1, QColor(250, 248, 243, 0));
  p.fillRect(QRectF(0, 0, box.width(), top), high);
  // A soft light a little above the middle.
  glow(p, box, QPointF(box.center().x(), box.center().y() - 0.12 * box.height() / 2), 0.6 * shorter,
       QColor(255, 252, 246, 140), 1.0);
  return image;
}

}  // namespace app
