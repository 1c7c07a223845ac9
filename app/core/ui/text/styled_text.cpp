#include "app/core/ui/text/styled_text.h"

#include "app/core/ui/paint/ui_paint.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace app {

StyledText::StyledText(QString text, StyleFn style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setAccessibleName(text_);
}

void StyledText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

void StyledText::setStyle(StyleFn style) {
  style_ = std::move(style);
  updateGeometry();
  update();
}

void StyledText::setAlignment(Qt::Alignment a) {
  align_ = a;
  update();
}
void StyledText::setMaxLines(int lines) {
  maxLines_ = lines;
  updateGeometry();
}
void StyledText::setShrinkToFit(bool on) {
  shrink_ = on;
  updateGeometry();
}
void StyledText::setNoWrap(bool on) {
  noWrap_ = on;
  updateGeometry();
}

int StyledText::heightForWidth(int w) const {
  const TextStyle s = style_();
  if (shrink_ || noWrap_ || text_.isEmpty()) return int(std::ceil(s.lineHeight()));
  TextLayoutOptions o;
  o.maxLines = maxLines_;
  return int(std::ceil(measureText(s, text_, std::max(1, w), o).height()));
}

QSize StyledText::sizeHint() const {
  const TextStyle s = style_();
  const double natural = textWidth(s, text_) + 1;
  return {int(std::ceil(natural)), int(std::ceil(s.lineHeight()))};
}

QSize StyledText::minimumSizeHint() const {
  if (shrink_ || noWrap_) return {0, int(std::ceil(style_().lineHeight()))};
  return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void StyledText::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LayoutDirectionChange) update();
  QWidget::changeEvent(e);
}

void StyledText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  TextStyle s = style_();
  TextLayoutOptions o;
  o.align = align_;
  o.maxLines = maxLines_;
  o.direction = layoutDirection();
  QRectF box = rect();
  if (shrink_) {
    o.wrap = false;
    const double natural = textWidth(s, text_);
    if (natural > width() && natural > 0) {
      const double k = width() / natural;
      p.translate(box.center());
      p.scale(k, k);
      p.translate(-box.center());
      box = QRectF(box.center().x() - natural / 2, box.top(), natural, box.height());
    }
  } else if (noWrap_) {
    o.wrap = false;
  }
  drawText(p, box, s, text_, o);
}

}  // namespace app
