/*
 * Turns a region code into a round flag, rendering the SVG once per pixel size and reusing the
 * pixmap. Where no valid SVG is found, the painter draws the code's letters on a disc instead. The
 * widget only holds a code and a diameter and leaves the drawing to paintCountryFlag(), which
 * works on any painter.
 */
#include "app/core/ui/glyphs/country_flag.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace app {

namespace {

QString flagPath(const QString& code) {
  return countryFlagFolder() + QLatin1Char('/') + code.toLower() + QStringLiteral(".svg");
}

// Round flags by code, size and pixel ratio: the country list draws the same few dozen again and
// again while it scrolls.
QPixmap roundFlag(const QString& code, int px) {
  static QHash<QString, QPixmap> cache;
  // The size is in device pixels, so it covers the pixel ratio too: "DE" at 24 on a 1.5 screen is
  // "DE@36".
  const QString key = code + QLatin1Char('@') + QString::number(px);
  const auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  QPixmap pm(px, px);
  pm.fill(Qt::transparent);
  QSvgRenderer svg(flagPath(code));
  if (svg.isValid()) {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, px, px));
    p.setClipPath(circle);
    svg.render(&p, QRectF(0, 0, px, px));
  } else {
    // The null pixmap is cached as well, so a missing flag is not looked for on disk at each
    // repaint.
    pm = QPixmap();
  }
  // Emptied whole rather than entry by entry; the check comes before the insert, so at most 601
  // entries are held.
  if (cache.size() > 600) cache.clear();
  cache.insert(key, pm);
  return pm;
}

}  // namespace

QString countryFlagFolder() { return QStringLiteral("/usr/share/iso-flags-svg/country-squared"); }

// Asks the disk on each call and checks only that the file exists, not that it parses.
bool hasCountryFlag(const QString& regionCode) { return QFileInfo::exists(flagPath(regionCode)); }

void paintCountryFlag(QPainter& p, const QRectF& box, const QString& regionCode) {
  const double d = std::min(box.width(), box.height());
  // Centred on the longer side: a 40 by 24 box gives a disc of 24 that starts 8 in.
  const QRectF disc(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
  const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QPixmap flag = roundFlag(regionCode, int(std::ceil(d * ratio)));
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!flag.isNull()) {
    p.drawPixmap(disc, flag, QRectF(flag.rect()));
    // A faint edge keeps white flags apart from a white row.
    p.setPen(QPen(AppTheme::alpha(AppTheme::colors().shadeBrown, 0.12), 1));
    // Without this the caller's brush would fill the ellipse and cover the flag.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
  } else {
    fillRounded(p, disc, d / 2, AppTheme::colors().warmWell);
    drawText(p, disc, AppType::style(600, d * 0.36, AppTheme::colors().accent, 1.0), regionCode.toUpper(),
             {Qt::AlignCenter, 1, false, Qt::LeftToRight});
  }
  p.restore();
}

CountryFlag::CountryFlag(const QString& regionCode, double diameter, QWidget* parent)
    : QWidget(parent), code_(regionCode), diameter_(diameter) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CountryFlag::setCode(const QString& regionCode) {
  // The size depends on the diameter alone, so a new code needs a repaint but no new layout.
  code_ = regionCode;
  update();
}

QSize CountryFlag::sizeHint() const { return {int(std::ceil(diameter_)), int(std::ceil(diameter_))}; }

void CountryFlag::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCountryFlag(p, rect(), code_);
}

}  // namespace app
