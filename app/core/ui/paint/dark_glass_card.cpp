/*
 * Draws a dark, solid card around an optional child. The base surface paints the look set up here,
 * then paintEvent() lays three translucent gradients over it: a diagonal sheen, a white highlight
 * and a gold line along the top edge.
 */
#include "app/core/ui/paint/dark_glass_card.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {
using namespace dark_glass;
}  // namespace

GlassLook DarkGlassCard::look() {
  GlassLook l;
  l.radius = Corners::all(20);
  l.glass = false;  // always solid, whatever the rendering
  l.liteColor = kInk;
  l.tint = withAlpha(kWarmWhite, 128);
  l.blur = 10;
  l.lens = 1.06;
  l.rim = true;
  l.rimStrength = 0.45;
  l.shadows = {{withAlpha(kInk, 56), {0, 14}, 30, 0}};
  return l;
}

DarkGlassCard::DarkGlassCard(QWidget* child, QMargins padding, const QString& key, QWidget* parent)
    : GlassSurface(look(), parent) {
  if (!key.isEmpty()) setObjectName(key);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(padding);
  if (child) l->addWidget(child);
}

void DarkGlassCard::paintEvent(QPaintEvent* e) {
  // The base goes first, since the gradients are translucent and would be covered by its fill.
  GlassSurface::paintEvent(e);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = shape();
  // The fills below are plain rectangles; the clip, with the radius of the card itself, keeps them
  // out of the rounded corners.
  p.setClipPath(roundedPath(r, look().radius));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The sheen runs from the top-start corner to the bottom-end corner.
  QLinearGradient sheen(rtl ? r.topRight() : r.topLeft(), rtl ? r.bottomLeft() : r.bottomRight());
  sheen.setColorAt(0, QColor(255, 255, 255, 20));
  sheen.setColorAt(0.45, QColor(255, 255, 255, 0));
  sheen.setColorAt(1, QColor(255, 255, 255, 10));
  p.fillRect(r, sheen);
  // Inset by 26 on both sides: a card 300 wide gets a highlight of 248, and one narrower than 52
  // gets none.
  const QRectF top(r.left() + 26, r.top(), std::max(0.0, r.width() - 52), 1.5);
  QLinearGradient white(top.topLeft(), top.topRight());
  white.setColorAt(0, QColor(255, 255, 255, 0));
  white.setColorAt(0.5, QColor(255, 255, 255, 89));
  white.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(top, white);
  // Spans the full width and is painted over the highlight, fading to nothing at both ends.
  const QRectF brass(r.left(), r.top(), r.width(), 1);
  QLinearGradient gold(brass.topLeft(), brass.topRight());
  gold.setColorAt(0, withAlpha(kGold, 0));
  gold.setColorAt(0.5, withAlpha(kGold, 115));
  gold.setColorAt(1, withAlpha(kGold, 0));
  p.fillRect(brass, gold);
}

}  // namespace app
