/*
 * Paints a fixed-size rounded tile with a glyph in it and strips the bracketed part from a
 * caption. The tile holds two functions for its colours and calls them on each paint.
 */
#include "app/features/timesheets/ui/pay_sheet_pieces.h"

#include <QPainter>
#include <QPainterPath>

namespace app {

// Removes the first bracketed part only and trims the ends: "Fee (net)" gives "Fee". With no
// closing bracket everything from the opening one on is dropped, so "Fee (net" also gives "Fee".
QString bareLabel(const QString& text) {
  const qsizetype open = text.indexOf(QLatin1Char('('));
  if (open < 0) return text.trimmed();
  const qsizetype close = text.indexOf(QLatin1Char(')'), open);
  QString out = text.left(open) + (close < 0 ? QString() : text.mid(close + 1));
  return out.trimmed();
}

PayGlyphTile::PayGlyphTile(LumoGlyph glyph, double side, double glyphSize, double radius, std::function<QColor()> fill,
                     std::function<QColor()> colour, QWidget* parent)
    : QWidget(parent),
      glyph_(glyph),
      side_(side),
      glyphSize_(glyphSize),
      radius_(radius),
      fill_(std::move(fill)),
      colour_(std::move(colour)) {
  setFixedSize(int(side), int(side));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PayGlyphTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  p.fillPath(path, fill_());
  LumoIcon::paint(p, QRectF(rect()), glyph_, colour_(), glyphSize_, std::nullopt, layoutDirection());
}

}  // namespace app
