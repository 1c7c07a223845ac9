/*
 * Paints the wordmark and the icon from bundled images, or draws them when there is no image. Each
 * widget loads its image once, at construction, and a null image is the one sign that sends both
 * sizing and painting to the fallback.
 */
#include "app/core/ui/glyphs/brand_marks.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QFile>
#include <QPainter>

#include <cmath>

namespace app {

namespace {
QImage brandImage(const QString& name) {
  // The brand images ship beside the app's other assets; a missing one gives the drawn fallback.
  const QString path = QStringLiteral(":/assets/brand/") + name;
  // A file that exists but cannot be decoded also yields a null image, and so the fallback.
  return QFile::exists(path) ? QImage(path) : QImage();
}
}  // namespace

PobiWordmark::PobiWordmark(double height, QWidget* parent)
    : QWidget(parent), height_(height), image_(brandImage(QStringLiteral("wordmark.png"))) {
  setObjectName(QStringLiteral("pobi-wordmark"));
  setAccessibleName(QStringLiteral("POBI"));
  // sizeHint() reads height_ and image_, so both must be set by now.
  setFixedSize(sizeHint());
}

QSize PobiWordmark::sizeHint() const {
  // Width follows the image's proportions: 400 by 100 at height 20 gives 80 by 20. Fractions round
  // up.
  if (!image_.isNull()) return {int(std::ceil(image_.width() * height_ / image_.height())), int(std::ceil(height_))};
  const TextStyle s = AppType::style(900, 0.72 * height_, {}, 1.0, 0.02 * height_);
  return {int(std::ceil(textWidth(s, QStringLiteral("POBI")))) + 2, int(std::ceil(height_))};
}

void PobiWordmark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!image_.isNull()) {
    p.drawImage(rect(), image_);
    return;
  }
  // Must stay the same style sizeHint() measures, or the unwrapped text may not fit the fixed
  // width.
  const TextStyle s = AppType::style(900, 0.72 * height_, {}, 1.0, 0.02 * height_);
  TextLayoutOptions o;
  o.wrap = false;
  o.align = Qt::AlignLeft | Qt::AlignVCenter;
  drawText(p, rect(), s, QStringLiteral("POBI"), o);
}

PobiIcon::PobiIcon(double size, QWidget* parent)
    : QWidget(parent), size_(size), image_(brandImage(QStringLiteral("icon-rounded.png"))) {
  setObjectName(QStringLiteral("pobi-icon"));
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void PobiIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!image_.isNull()) {
    // Uses the exact size, not rect(): at 23.5 the widget is 24 wide and the icon 23.5.
    p.drawImage(QRectF(0, 0, size_, size_), image_);
    return;
  }
  fillRounded(p, QRectF(0, 0, size_, size_), 0.26 * size_, AppTheme::colors().accent);
  paintIconDots(p, QSizeF(size_, size_));
}

}  // namespace app
