#include "app/features/auth/ui/intro_pictures.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/lumo_icon.h"
#include "app/core/ui/ui_paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace app {

IntroPhotoTile::IntroPhotoTile(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF IntroPhotoTile::markRect(QSizeF size, Qt::LayoutDirection direction) {
  const double x = direction == Qt::RightToLeft ? size.width() - 6 - 20 : 6;
  return {x, size.height() - 6 - 20, 20, 20};
}

void IntroPhotoTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  QLinearGradient g(rtl ? box.topRight() : box.topLeft(), rtl ? box.bottomLeft() : box.bottomRight());
  g.setColorAt(0, QColor(0xE9, 0xDF, 0xCD));
  g.setColorAt(1, QColor(0xD9, 0xC9, 0xAE));
  QPainterPath shape;
  shape.addRoundedRect(box, 13, 13);
  p.fillPath(shape, g);
  const QRectF mark = markRect(box.size(), layoutDirection());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawEllipse(mark);
  LumoIcon::paint(p, mark.adjusted(4, 4, -4, -4), LumoGlyph::tickBold, AppTheme::colors().accent, 12, 2.6);
}

}  // namespace app
