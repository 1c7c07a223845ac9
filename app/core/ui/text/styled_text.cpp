/*
 * Measures and paints one text in a style fetched from a callback whenever it is needed. The
 * setters store a value and ask for a new layout, a repaint or both. The size methods and
 * paintEvent then work from the same stored fields, so an option that changes line breaking has to
 * reach both. Shrinking happens by scaling the painter, so the size hints describe the text at
 * full size. The style callback must not be empty, since measuring and painting both call it.
 */
#include "app/core/ui/text/styled_text.h"

#include "app/core/ui/paint/ui_paint.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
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
void StyledText::setShrinkFloor(double pixels) {
  shrinkFloor_ = pixels;
  update();
}
void StyledText::setNoWrap(bool on) {
  noWrap_ = on;
  updateGeometry();
}
void StyledText::setBalanced(bool on) {
  balanced_ = on;
  update();
}

int StyledText::hardLines() const {
  const int lines = int(text_.count(QLatin1Char('\n'))) + 1;
  // Three paragraphs give 3 with no limit and 2 with a limit of 2.
  return maxLines_ > 0 ? std::min(lines, maxLines_) : lines;
}

// The text stands inside the contents margins; the sizes below include them.
int StyledText::heightForWidth(int w) const {
  const QMargins m = contentsMargins();
  const TextStyle s = style_();
  // In these cases the height does not depend on the width. An empty text still takes the height
  // of one line.
  if (shrink_ || noWrap_ || text_.isEmpty())
    return int(std::ceil(s.lineHeight() * hardLines())) + m.top() + m.bottom();
  TextLayoutOptions o;
  o.maxLines = maxLines_;
  o.balanced = balanced_;
  o.noLoneWord = true;
  // Margins wider than `w` would leave zero or less to wrap in, so one pixel is the least.
  const int inner = std::max(1, w - m.left() - m.right());
  return int(std::ceil(measureText(s, text_, inner, o).height())) + m.top() + m.bottom();
}

QSize StyledText::sizeHint() const {
  const QMargins m = contentsMargins();
  const TextStyle s = style_();
  // The extra pixel leaves room for rounding, so a widget given its hinted width is not a fraction
  // too narrow for its own text.
  const double natural = textWidth(s, text_) + 1;
  return {int(std::ceil(natural)) + m.left() + m.right(),
          int(std::ceil(s.lineHeight() * hardLines())) + m.top() + m.bottom()};
}

QSize StyledText::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  if (shrink_ || noWrap_)
    return {m.left() + m.right(), int(std::ceil(style_().lineHeight() * hardLines())) + m.top() + m.bottom()};
  // The width asks for the margins alone, so a layout may squeeze the text; the height is then the
  // one the present width needs.
  return {m.left() + m.right(), heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void StyledText::changeEvent(QEvent* e) {
  // The direction is read while painting, so a change needs a repaint but no new size.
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
  o.balanced = balanced_;
  o.noLoneWord = true;
  o.direction = layoutDirection();
  QRectF box = contentsRect();
  if (shrink_) {
    o.wrap = false;
    const double natural = textWidth(s, text_);
    // A view may set a size it is never scaled below, a bar's title the type scale's smallest.
    const double floor = shrinkFloor_;
    // The smallest scale allowed: size 20 with a floor of 15 gives 0.75. A text 200 wide in a box
    // of 100 would need 0.5, so it goes to the wrapping branch.
    const double least = floor > 0 && s.size > floor ? floor / s.size : 0.0;
    if (natural > box.width() && natural > 0 && box.width() / natural >= least) {
      const double k = box.width() / natural;
      p.translate(box.center());
      p.scale(k, k);
      p.translate(-box.center());
      // The box is widened to the unscaled text around the same centre. A text 125 wide in a box
      // of 100 has k = 0.8, and 125 * 0.8 fills the 100 again.
      box = QRectF(box.center().x() - natural / 2, box.top(), natural, box.height());
    } else if (natural > box.width() && natural > 0) {
      // At the floor the words take as many lines as the height holds, and only the last is cut.
      const double k = least;
      const QPointF c = box.center();
      // Counts lines at their scaled height: a box 40 high with lines of 24 at 0.75 holds 40.5 /
      // 18, so 2. The half pixel forgives a height rounded down. This replaces maxLines_.
      o.maxLines = std::max(1, int((box.height() + 0.5) / (s.lineHeight() * k)));
      o.wrap = o.maxLines > 1;
      p.translate(c);
      p.scale(k, k);
      p.translate(-c);
      // Dividing both sides by k makes the scaled box cover the contents rectangle exactly, so the
      // words wrap at its real edge.
      box = QRectF(c.x() - box.width() / k / 2, c.y() - box.height() / k / 2, box.width() / k, box.height() / k);
    }
  } else if (noWrap_) {
    o.wrap = false;
  }
  drawText(p, box, s, text_, o);
}

}  // namespace app
