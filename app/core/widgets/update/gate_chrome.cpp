/*
 * Provides a wrapping text label and a small button that paints itself in two forms. The button
 * keeps QPushButton's click handling and replaces its look: the enter and leave handlers record
 * the hover state, and paintEvent reads it together with the kind, the glyph and the layout
 * direction.
 */
#include "app/core/widgets/update/gate_chrome.h"

#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/layout_alignment.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace app::gate {

QLabel* label(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f(QStringLiteral("Inter"));
  f.setPixelSize(pixelSize);
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  // WindowText is the palette role QLabel draws plain text with.
  l->setPalette(pal);
  l->setWordWrap(true);
  alignByLayout(l);
  return l;
}

GateButton::GateButton(Kind kind, const QString& text, std::optional<LumoGlyph> glyph, QWidget* parent)
    : QPushButton(text, parent), kind_(kind), glyph_(glyph) {
  setCursor(Qt::PointingHandCursor);
  // Keyboard focus shows a ring; a mouse click does not move focus.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A pill with a glyph and a text 60 wide asks for 60 + 24 + 28 = 112 by 32. A link has less
// padding but is 44 high, which gives it a larger area to hit.
QSize GateButton::sizeHint() const {
  QFont f = font();
  const QFontMetrics fm(f);
  const int glyphRoom = glyph_ ? 24 : 0;
  if (kind_ == Kind::pill) return {fm.horizontalAdvance(text()) + glyphRoom + 28, 32};
  return {fm.horizontalAdvance(text()) + glyphRoom + 12, 44};
}

void GateButton::enterEvent(QEnterEvent* e) {
  hover_ = true;
  update();
  QPushButton::enterEvent(e);
}

void GateButton::leaveEvent(QEvent* e) {
  hover_ = false;
  update();
  QPushButton::leaveEvent(e);
}

// Return and Enter click the button as Space does through the base class. They are not passed on,
// so no widget further up reacts to them as well.
void GateButton::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (isEnabled()) click();
    return;
  }
  QPushButton::keyPressEvent(e);
}

void GateButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  const bool pill = kind_ == Kind::pill;
  const QColor fill = pill ? (hover_ ? QColor(228, 193, 133, 110) : QColor(228, 193, 133, 70))
                           : (hover_ ? AppTheme::alpha(AppTheme::colors().inkText, 10 / 255.0) : QColor(Qt::transparent));
  const QColor fore = colors::ink();
  // Half the height gives the pill fully round ends.
  const qreal radius = pill ? r.height() / 2 : 14;
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  paintFocusRing(p, this, r, radius);
  QFont f = font();
  f.setWeight(QFont::Weight(500));
  p.setFont(f);
  const QFontMetrics fm(f);
  const int glyphSize = pill ? 16 : 20;
  const int gap = glyph_ ? 8 : 0;
  const int textWidth = fm.horizontalAdvance(this->text());
  // Leading glyphs for pills, a trailing one for links; mirrored glyphs turn round right to left.
  const int total = textWidth + (glyph_ ? glyphSize + gap : 0);
  // Centres glyph, gap and text together. In a pill 112 wide with a text 60 wide, total is 84 and
  // x is 14, so the text starts at 38.
  int x = int(r.center().x() - total / 2.0);
  const int cy = int(r.center().y());
  const Qt::LayoutDirection direction = layoutDirection();
  const bool rtl = direction == Qt::RightToLeft;
  auto paintGlyphAt = [&](int left) {
    LumoIcon::paint(p, QRectF(left, cy - glyphSize / 2.0, glyphSize, glyphSize), *glyph_, fore, glyphSize, {}, direction);
  };
  // True when the glyph belongs on the left: a pill read left to right or a link read right to
  // left. The test after the text is its exact opposite, so the glyph is painted once.
  if (glyph_ && pill != rtl) {
    paintGlyphAt(x);
    x += glyphSize + gap;
  }
  p.setPen(fore);
  p.drawText(QRect(x, int(r.top()), textWidth + 2, int(r.height())), Qt::AlignVCenter | Qt::AlignLeft, this->text());
  x += textWidth + gap;
  if (glyph_ && pill == rtl) paintGlyphAt(x);
}

}  // namespace app::gate
