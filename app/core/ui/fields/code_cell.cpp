/*
 * Paints one character cell whose whole appearance follows from a single look derived from its
 * state. A new state reaches three painters: the cell draws fill, border and character, a child
 * bar serves as the caret, and an underlay draws the ring or shadow outside the bounds. They have
 * to be refreshed together, which setState does.
 */
#include "app/core/ui/fields/code_cell.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QPainter>

namespace app {

namespace {

class Caret : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), 1, AppTheme::colors().accent);
  }
};

}  // namespace

CodeCellLook codeCellLook(const CodeCellState& s) {
  // The order settles overlaps: a disabled cell with an error still looks like an error, and an
  // active cell that holds a character looks active, not filled.
  if (s.error) return CodeCellLook::error;
  if (s.active && !s.disabled) return CodeCellLook::active;
  if (s.disabled) return CodeCellLook::disabled;
  if (!s.character.isEmpty()) return CodeCellLook::filled;
  return CodeCellLook::empty;
}

CodeCell::CodeCell(const QString& key, const QString& caretKey, double fontSize, QWidget* parent)
    : QWidget(parent), fontSize_(fontSize), caret_(new Caret(this)) {
  setObjectName(key);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  caret_->setObjectName(caretKey);
  caret_->hide();
  // The accent ring and the soft shadow lie outside the cell, so the row of cells fills its field.
  shadow_ = ShadowUnderlay::cast(this, 6, [this](QPainter& p, const QRectF& box) {
    const AppColorRoles& c = AppTheme::colors();
    switch (look()) {
      case CodeCellLook::active:
        // The 4-wide stroke runs 2 points outside the box, so it covers the band from the cell's
        // edge to 4 points out.
        strokeRounded(p, box.adjusted(-2, -2, 2, 2), kRadius + 2, AppTheme::alpha(c.accent, 0.12), 4);
        break;
      case CodeCellLook::filled:
      case CodeCellLook::empty:
        paintShadows(p, box, kRadius, softShadow(this, {{AppTheme::alpha(c.shadeBrown, 0.04), {0, 1}, 2, 0}}), true);
        break;
      case CodeCellLook::error:
      case CodeCellLook::disabled:
        break;
    }
  });
}

// The last cell of a full code can be active yet hold a character; it then keeps the accent border
// without a caret.
bool CodeCell::caretShown() const { return look() == CodeCellLook::active && state_.character.isEmpty(); }

void CodeCell::setState(const CodeCellState& state) {
  // The invite field pushes a state to its eight cells on every refresh; this keeps the unchanged
  // ones from repainting.
  if (state == state_) return;
  state_ = state;
  caret_->setVisible(caretShown());
  update();
  shadow_->update();
}

void CodeCell::resizeEvent(QResizeEvent*) {
  // No layout places the caret, so it is centred here: in a 40 by 54 cell it lands at x 19, y 14.
  caret_->setGeometry(QRect(width() / 2 - 1, (height() - 26) / 2, 2, 26));
}

void CodeCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const CodeCellLook look = this->look();
  const QRectF box = QRectF(rect());
  // These are the values of the empty look; the cases below change only what differs.
  QColor fill = c.surface, border = c.hairline, ink = c.inkText;
  double borderWidth = 1;
  switch (look) {
    case CodeCellLook::error:
      fill = c.dangerWell;
      border = c.danger;
      ink = c.danger;
      borderWidth = 1.5;
      break;
    case CodeCellLook::active:
      border = c.accent;
      borderWidth = 1.5;
      break;
    case CodeCellLook::disabled:
      fill = c.disabledFill;
      break;
    case CodeCellLook::filled:
      border = c.strongHairline;
      break;
    case CodeCellLook::empty:
      break;
  }
  fillRounded(p, box, kRadius, fill);
  // Inset by half the stroke so the border is not clipped at the widget's edge: a 1.5 border moves
  // in 0.75 and its radius drops to 13.25.
  strokeRounded(p, box.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2),
                kRadius - borderWidth / 2, border, borderWidth);
  if (!state_.character.isEmpty()) {
    TextStyle style = AppType::style(600, fontSize_, ink);
    style.font.setStyleStrategy(QFont::PreferAntialias);
    drawText(p, box, style, state_.character, {.align = Qt::AlignCenter, .wrap = false, .direction = Qt::LeftToRight});
  }
}

}  // namespace app
