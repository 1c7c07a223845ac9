#include "app/core/ui/paint/ui_paint.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/focus_ring.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTextLayout>
#include <QWidget>

#include <cmath>

namespace app {

namespace {

QTextOption optionFor(const TextLayoutOptions& o, double width) {
  QTextOption opt;
  opt.setWrapMode(o.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  opt.setTextDirection(o.direction);
  // Lines are laid out from their left edge; drawText places each one by the alignment itself.
  opt.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  (void)width;
  return opt;
}

struct Laid {
  QSizeF size;
  int lines = 0;
  bool cut = false;
};

// Lays `text` out in `layout`; lines stand `style.lineHeight()` apart.
Laid layOut(QTextLayout& layout, const TextStyle& style, double width, const TextLayoutOptions& o) {
  const double lh = style.lineHeight();
  QFontMetricsF fm(style.font);
  const double lead = (lh - fm.height()) / 2;
  layout.beginLayout();
  double y = 0, widest = 0;
  int n = 0;
  bool cut = false;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    if (o.maxLines > 0 && n == o.maxLines) {
      cut = true;
      line.setNumColumns(0);
      break;
    }
    line.setLineWidth(o.wrap ? width : 1e6);
    line.setPosition(QPointF(0, y + lead));
    widest = std::max(widest, line.naturalTextWidth());
    y += lh;
    ++n;
  }
  layout.endLayout();
  return {QSizeF(o.wrap ? std::min(widest, width) : widest, y), n, cut};
}

}  // namespace

QColor mixColors(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

double textWidth(const TextStyle& style, const QString& text) {
  return QFontMetricsF(style.font).horizontalAdvance(text);
}

QSizeF measureText(const TextStyle& style, const QString& text, double width, const TextLayoutOptions& options) {
  QTextLayout layout(text, style.font);
  layout.setTextOption(optionFor(options, width));
  return layOut(layout, style, width, options).size;
}

void drawLeadParagraph(QPainter& p, const QRectF& box, const TextStyle& style, int leadWeight, const QString& lead,
                       const QString& rest, Qt::LayoutDirection direction) {
  const QString text = rest.isEmpty() ? lead : lead + QLatin1Char(' ') + rest;
  QTextLayout layout(text, style.font);
  QTextLayout::FormatRange bold;
  bold.start = 0;
  bold.length = int(lead.size());
  bold.format.setFontWeight(style.withWeight(leadWeight).standardWeight);
  layout.setFormats({bold});
  QTextOption opt;
  opt.setWrapMode(QTextOption::WordWrap);
  opt.setTextDirection(direction);
  layout.setTextOption(opt);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(box.width());
    line.setPosition(QPointF(0, y + (style.lineHeight() - QFontMetricsF(style.font).height()) / 2));
    y += style.lineHeight();
  }
  layout.endLayout();
  p.save();
  p.setPen(style.color);
  layout.draw(&p, box.topLeft());
  p.restore();
}

QSizeF drawText(QPainter& p, const QRectF& box, const TextStyle& style, const QString& text,
                const TextLayoutOptions& options) {
  if (text.isEmpty()) return {};
  QTextLayout layout(text, style.font);
  layout.setTextOption(optionFor(options, box.width()));
  Laid laid = layOut(layout, style, box.width(), options);
  const double lh = style.lineHeight();
  double top = box.top();
  if (options.align & Qt::AlignVCenter) top = box.center().y() - laid.size.height() / 2;
  if (options.align & Qt::AlignBottom) top = box.bottom() - laid.size.height();
  p.save();
  p.setPen(style.color);
  p.setFont(style.font);
  const bool rtl = options.direction == Qt::RightToLeft ||
                   (options.direction == Qt::LayoutDirectionAuto && text.isRightToLeft());
  for (int i = 0; i < layout.lineCount(); ++i) {
    QTextLine line = layout.lineAt(i);
    const bool last = i == layout.lineCount() - 1;
    const bool elide = (laid.cut && last) || (!options.wrap && line.naturalTextWidth() > box.width() + 0.5);
    double x = box.left();
    const double w = elide ? box.width() : line.naturalTextWidth();
    Qt::Alignment h = options.align & Qt::AlignHorizontal_Mask;
    // Leading and trailing share their bits with left and right, so map once: a leading line
    // turned right in a right-to-left text must not be read again as trailing.
    if (h & Qt::AlignLeading || h == 0) h = rtl ? Qt::AlignRight : Qt::AlignLeft;
    else if (h & Qt::AlignTrailing) h = rtl ? Qt::AlignLeft : Qt::AlignRight;
    if (h & Qt::AlignHCenter) x = box.left() + (box.width() - w) / 2;
    else if (h & Qt::AlignRight) x = box.right() - w;
    if (elide) {
      const QString rest = text.mid(line.textStart());
      const QString shown = QFontMetricsF(style.font).elidedText(rest.simplified(), Qt::ElideRight, box.width());
      const double y = top + i * lh + (lh - QFontMetricsF(style.font).height()) / 2 + QFontMetricsF(style.font).ascent();
      const double sw = QFontMetricsF(style.font).horizontalAdvance(shown);
      double sx = box.left();
      if (h & Qt::AlignHCenter) sx = box.left() + (box.width() - sw) / 2;
      else if (h & Qt::AlignRight) sx = box.right() - sw;
      p.drawText(QPointF(sx, y), shown);
    } else {
      line.draw(&p, QPointF(x - line.x(), top));
    }
  }
  p.restore();
  return laid.size;
}

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& fill) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  p.restore();
}

void strokeRounded(QPainter& p, const QRectF& r, double radius, const QColor& color, double width) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, width));
  p.setBrush(Qt::NoBrush);
  const double h = width / 2;
  p.drawRoundedRect(r.adjusted(h, h, -h, -h), std::max(0.0, radius - h), std::max(0.0, radius - h));
  p.restore();
}

void paintFocusRing(QPainter& p, const QWidget* view, const QRectF& r, double radius, const QWidget* focusOf) {
  FocusRing::paint(p, view, r, radius, focusOf);
}

namespace {

// Three box blurs approximate a Gaussian of the given sigma.
void blurAlpha(QImage& img, double sigma) {
  if (sigma <= 0.3) return;
  const int r = std::max(1, int(std::round(sigma * std::sqrt(3.0))) );
  const int w = img.width(), h = img.height();
  std::vector<int> buf(std::max(w, h));
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      uchar* row = img.scanLine(y);
      for (int x = 0; x < w; ++x) buf[x] = row[x];
      int sum = 0;
      for (int x = -r; x <= r; ++x) sum += buf[std::clamp(x, 0, w - 1)];
      for (int x = 0; x < w; ++x) {
        row[x] = uchar(sum / (2 * r + 1));
        sum += buf[std::min(x + r + 1, w - 1)] - buf[std::max(x - r, 0)];
      }
    }
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) buf[y] = img.scanLine(y)[x];
      int sum = 0;
      for (int y = -r; y <= r; ++y) sum += buf[std::clamp(y, 0, h - 1)];
      for (int y = 0; y < h; ++y) {
        img.scanLine(y)[x] = uchar(sum / (2 * r + 1));
        sum += buf[std::min(y + r + 1, h - 1)] - buf[std::max(y - r, 0)];
      }
    }
  }
}

// An alpha mask of a blurred rounded rectangle, cached by its geometry.
QImage blurredShape(QSizeF size, double radius, double sigma, double dpr) {
  const int margin = int(std::ceil(sigma * 3 * dpr)) + 1;
  const QString key = QStringLiteral("pobi-shadow-%1x%2-%3-%4-%5")
                          .arg(size.width()).arg(size.height()).arg(radius).arg(sigma).arg(dpr);
  static QHash<QString, QImage> cache;
  if (auto it = cache.find(key); it != cache.end()) return *it;
  QImage img(int(std::ceil(size.width() * dpr)) + 2 * margin, int(std::ceil(size.height() * dpr)) + 2 * margin,
             QImage::Format_Alpha8);
  img.fill(0);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(margin, margin, size.width() * dpr, size.height() * dpr), radius * dpr, radius * dpr);
  }
  blurAlpha(img, sigma * dpr);
  if (cache.size() > 256) cache.clear();
  cache.insert(key, img);
  return img;
}

}  // namespace

void paintShadows(QPainter& p, const QRectF& shape, double radius, const Shadows& shadows, bool outsideOnly) {
  if (shadows.empty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (outsideOnly) {
    QPainterPath outer;
    outer.addRect(shape.adjusted(-80, -80, 80, 80));
    QPainterPath inner;
    inner.addRoundedRect(shape, radius, radius);
    p.setClipPath(outer.subtracted(inner), Qt::IntersectClip);
  }
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  for (const BoxShadow& s : shadows) {
    const QRectF r = shape.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
    const double rr = std::max(0.0, radius + s.spread);
    if (s.blur <= 0) {
      fillRounded(p, r, rr, s.color);
      continue;
    }
    const double sigma = s.blur * 0.57735 + 0.5;
    const QImage mask = blurredShape(r.size(), rr, sigma, dpr);
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(s.color);
    {
      QPainter tp(&tinted);
      tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      tp.drawImage(0, 0, mask);
    }
    tinted.setDevicePixelRatio(dpr);
    const double margin = (mask.width() / dpr - r.width()) / 2;
    p.drawImage(QPointF(r.left() - margin, r.top() - margin), tinted);
  }
  p.restore();
}

namespace {

class PaintBehindFilter : public QObject {
 public:
  PaintBehindFilter(QWidget* w, std::function<void(QPainter&, QWidget&)> paint) : QObject(w), paint_(std::move(paint)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      auto* widget = static_cast<QWidget*>(o);
      QPainter p(widget);
      p.setRenderHint(QPainter::Antialiasing);
      paint_(p, *widget);
    }
    return false;
  }

 private:
  std::function<void(QPainter&, QWidget&)> paint_;
};

}  // namespace

void paintBehind(QWidget* w, std::function<void(QPainter&, QWidget&)> paint) {
  w->installEventFilter(new PaintBehindFilter(w, std::move(paint)));
}

}  // namespace app
