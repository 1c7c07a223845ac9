/*
 * Draws a small set of controls by hand with QPainter and palettes. paintGlyph holds the line
 * icons as paths, and GateButton places one beside its text, choosing size, side and direction
 * from its kind and the layout direction. Hover and glyph changes store state and ask for a
 * repaint, and paintEvent reads that state afresh. BusyRing repaints in the same way, driven by an
 * animation, while showToast builds a label that is deleted after a delay.
 */
#include "app/core/update/gate_chrome.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace app::gate {

// The scale applies to the pen as well: in a 16 px box the factor is 16 / 24, so the 2.0 stroke
// comes out about 1.3 px wide. A box that is not square stretches the glyph. Saving and restoring
// keeps the caller's transform, pen and brush as they were.
void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color) {
  if (glyph == Glyph::none) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  p.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  switch (glyph) {
    case Glyph::downloadTray:
      path.moveTo(12, 4);
      path.lineTo(12, 14);
      path.moveTo(8, 10);
      path.lineTo(12, 14);
      path.lineTo(16, 10);
      path.moveTo(4, 14);
      path.lineTo(4, 18);
      path.quadTo(4, 20, 6, 20);
      path.lineTo(18, 20);
      path.quadTo(20, 20, 20, 18);
      path.lineTo(20, 14);
      break;
    case Glyph::sparkle:
      // Four curves run from tip to tip. Their control points lie one unit off the centre at 12,12
      // on both axes, which pulls the sides inwards into a star.
      path.moveTo(12, 3);
      path.quadTo(13, 11, 21, 12);
      path.quadTo(13, 13, 12, 21);
      path.quadTo(11, 13, 3, 12);
      path.quadTo(11, 11, 12, 3);
      break;
    case Glyph::close:
      path.moveTo(6, 6);
      path.lineTo(18, 18);
      path.moveTo(18, 6);
      path.lineTo(6, 18);
      break;
    case Glyph::arrowGo:
      path.moveTo(5, 12);
      path.lineTo(19, 12);
      path.moveTo(13, 6);
      path.lineTo(19, 12);
      path.lineTo(13, 18);
      break;
    case Glyph::arrowBack:
      path.moveTo(19, 12);
      path.lineTo(5, 12);
      path.moveTo(11, 6);
      path.lineTo(5, 12);
      path.lineTo(11, 18);
      break;
    case Glyph::chevronNext:
      path.moveTo(9, 6);
      path.lineTo(15, 12);
      path.lineTo(9, 18);
      break;
    case Glyph::chevronBack:
      path.moveTo(15, 6);
      path.lineTo(9, 12);
      path.lineTo(15, 18);
      break;
    case Glyph::fileDoc:
      path.moveTo(14, 3);
      path.lineTo(7, 3);
      path.quadTo(5, 3, 5, 5);
      path.lineTo(5, 19);
      path.quadTo(5, 21, 7, 21);
      path.lineTo(17, 21);
      path.quadTo(19, 21, 19, 19);
      path.lineTo(19, 8);
      // Closing draws the slanted corner from 19,8 back to 14,3; the three steps after it add the
      // fold.
      path.closeSubpath();
      path.moveTo(14, 3);
      path.lineTo(14, 8);
      path.lineTo(19, 8);
      path.moveTo(9, 13);
      path.lineTo(15, 13);
      path.moveTo(9, 17);
      path.lineTo(15, 17);
      break;
    case Glyph::globe:
      path.addEllipse(QPointF(12, 12), 9, 9);
      path.moveTo(3, 12);
      path.lineTo(21, 12);
      path.addEllipse(QPointF(12, 12), 4, 9);
      break;
    case Glyph::none:
      break;
  }
  p.drawPath(path);
  p.restore();
}

QLabel* label(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f(QStringLiteral("Inter"));
  f.setPixelSize(pixelSize);
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  l->setWordWrap(true);
  return l;
}

Wordmark::Wordmark(int height, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wordmark"));
  setFixedHeight(height);
  setMinimumWidth(height * 2);
  // The word is painted rather than held as text, so this name is what assistive tools can read.
  setAccessibleName(QStringLiteral("Pobi"));
}

void Wordmark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f(QStringLiteral("Inter"));
  // The letters follow the widget's height: 40 gives 24.8, rounded to 25 px.
  f.setPixelSize(qRound(height() * 0.62));
  f.setWeight(QFont::Weight(700));
  f.setLetterSpacing(QFont::AbsoluteSpacing, -1.0);
  p.setFont(f);
  p.setPen(colors::ink());
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("pobi"));
}

GateButton::GateButton(Kind kind, const QString& text, Glyph glyph, QWidget* parent)
    : QPushButton(text, parent), kind_(kind), glyph_(glyph) {
  setCursor(Qt::PointingHandCursor);
  // Keyboard focus shows a ring; a mouse click does not move focus.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(kind == Kind::primary || kind == Kind::secondary ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                QSizePolicy::Fixed);
}

void GateButton::setGlyph(Glyph glyph) {
  if (glyph_ == glyph) return;
  glyph_ = glyph;
  update();
}

// Width is the text, 24 for a glyph if there is one, and padding by kind: a pill with 50 px of
// text and a glyph asks for 50 + 24 + 28 = 102 by 32. A link leaves the switch and takes the last
// return.
QSize GateButton::sizeHint() const {
  QFont f = font();
  const QFontMetrics fm(f);
  const int glyphRoom = glyph_ == Glyph::none ? 0 : 24;
  switch (kind_) {
    case Kind::primary:
    case Kind::secondary: return {fm.horizontalAdvance(text()) + glyphRoom + 48, 52};
    case Kind::pill: return {fm.horizontalAdvance(text()) + glyphRoom + 28, 32};
    case Kind::link: break;
  }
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

// Return and Enter click whether or not this is a dialog's default button. The early return keeps
// the base class from acting on the same key again; other keys, Space included, go to it.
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
  // The inset leaves room for the outline, which is stroked half outside its path.
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  const bool on = isEnabled();
  QColor fill, fore;
  switch (kind_) {
    case Kind::primary:
      fill = on ? colors::night() : AppTheme::alpha(colors::night(), 60 / 255.0);
      if (on && (hover_ || isDown())) fill = fill.lighter(130);
      fore = on ? QColor(Qt::white) : QColor(255, 255, 255, 200);
      break;
    case Kind::secondary:
      fill = hover_ ? AppTheme::alpha(AppTheme::colors().inkText, 14 / 255.0) : QColor(Qt::transparent);
      fore = colors::ink();
      break;
    case Kind::pill:
      fill = hover_ ? QColor(228, 193, 133, 110) : QColor(228, 193, 133, 70);
      fore = colors::ink();
      break;
    case Kind::link:
      fill = hover_ ? AppTheme::alpha(AppTheme::colors().inkText, 10 / 255.0) : QColor(Qt::transparent);
      fore = colors::ink();
      break;
  }
  const qreal radius = kind_ == Kind::pill ? r.height() / 2 : 14;
  p.setPen(kind_ == Kind::secondary ? QPen(AppTheme::alpha(AppTheme::colors().inkText, 60 / 255.0), 1) : Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  if (hasFocus()) {
    p.setPen(QPen(colors::sand().darker(130), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
  }
  QFont f = font();
  f.setWeight(kind_ == Kind::primary ? QFont::Weight(600) : QFont::Weight(500));
  p.setFont(f);
  const QFontMetrics fm(f);
  const int glyphSize = kind_ == Kind::pill ? 16 : 20;
  const int gap = glyph_ == Glyph::none ? 0 : 8;
  const int textWidth = fm.horizontalAdvance(this->text());
  // Leading glyphs for pills, a trailing one for the main buttons and links.
  const bool glyphFirst = kind_ == Kind::pill;
  // Text and glyph are centred as one block. In a pill 120 wide with 60 px of text and a glyph,
  // total is 60 + 16 + 8 = 84, so x starts at 60 - 42 = 18 and the text at 18 + 24 = 42.
  const int total = textWidth + (glyph_ == Glyph::none ? 0 : glyphSize + gap);
  int x = int(r.center().x() - total / 2.0);
  const int cy = int(r.center().y());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  auto glyphBox = [&](int left) { return QRectF(left, cy - glyphSize / 2.0, glyphSize, glyphSize); };
  // Arrows and chevrons point the other way right to left.
  Glyph shown = glyph_;
  // The swap touches only the local copy, so glyph() still returns what was set.
  if (rtl && glyph_ == Glyph::chevronNext) shown = Glyph::chevronBack;
  else if (rtl && glyph_ == Glyph::chevronBack) shown = Glyph::chevronNext;
  else if (rtl && glyph_ == Glyph::arrowGo) shown = Glyph::arrowBack;
  // Left to right, a pill draws its glyph here and the other kinds draw it after the text; right
  // to left turns this round. The test after the text is the exact opposite, so the glyph is
  // painted once.
  if (glyph_ != Glyph::none && glyphFirst != rtl) {
    paintGlyph(p, shown, glyphBox(x), fore);
    x += glyphSize + gap;
  }
  p.setPen(fore);
  p.drawText(QRect(x, int(r.top()), textWidth + 2, int(r.height())), Qt::AlignVCenter | Qt::AlignLeft, this->text());
  x += textWidth + gap;
  if (glyph_ != Glyph::none && glyphFirst == rtl) paintGlyph(p, shown, glyphBox(x), fore);
}

BusyRing::BusyRing(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("busy"));
  setFixedSize(28, 28);
  // 0 and 360 degrees are the same position, so the endless loop has no jump between turns of 900
  // ms.
  spin_.setStartValue(0.0);
  spin_.setEndValue(360.0);
  spin_.setDuration(900);
  spin_.setLoopCount(-1);
  connect(&spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void BusyRing::showEvent(QShowEvent*) { spin_.start(); }
// Stopping ends the repaints while hidden; the next show starts the turn from 0 again.
void BusyRing::hideEvent(QHideEvent*) { spin_.stop(); }

void BusyRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
  p.setPen(QPen(AppTheme::alpha(AppTheme::colors().inkText, 30 / 255.0), 3));
  p.drawEllipse(r);
  p.setPen(QPen(colors::ink(), 3, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, anticlockwise, so the minus sign makes the ring turn
  // clockwise. At 180 degrees the start is -2880, and the arc spans 90 * 16 = 1440, a quarter of
  // the circle.
  p.drawArc(r, int(-spin_.currentValue().toDouble() * 16), 90 * 16);
}

void showToast(QWidget* host, const QString& text, const QString& objectName) {
  if (!host) return;
  auto* toast = new QLabel(text, host);
  toast->setObjectName(objectName);
  toast->setAccessibleName(text);
  toast->setWordWrap(true);
  toast->setAlignment(Qt::AlignCenter);
  toast->setStyleSheet(QString());
  QPalette pal = toast->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  pal.setColor(QPalette::Window, colors::danger());
  toast->setPalette(pal);
  toast->setAutoFillBackground(true);
  toast->setContentsMargins(16, 12, 16, 12);
  // A host 360 wide gives 328 and one 800 wide gives 420. The floor below wins on a narrow host:
  // 100 would give 68 and becomes 120.
  const int width = std::min(host->width() - 32, 420);
  toast->setFixedWidth(std::max(width, 120));
  // The width must be fixed first, as the height of wrapped text depends on it, and the move needs
  // the final height. The place is worked out once, so a later resize of the host does not shift
  // the toast.
  toast->adjustSize();
  toast->move((host->width() - toast->width()) / 2, host->height() - toast->height() - 24);
  toast->show();
  toast->raise();
  QPointer<QLabel> guard = toast;
  // The toast is the timer's context object, so if the host is destroyed within the 3 s and takes
  // the toast with it, the callback does not run.
  QTimer::singleShot(3000, toast, [guard] {
    if (guard) guard->deleteLater();
  });
}

}  // namespace app::gate
