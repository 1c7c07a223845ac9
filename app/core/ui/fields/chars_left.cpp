/*
 * Counts the graphemes in a text controller's text and paints the used share as a ring, adding the
 * number left once the warning threshold is reached. The count is not stored: painting and
 * labelling both work it out again from the controller, whose change signal triggers them.
 */
#include "app/core/ui/fields/chars_left.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace app {

namespace {
constexpr double kRing = 22;
}

// The finder starts at 0 and each step passes one grapheme, so the steps before -1 are the count.
// An "e" followed by a combining accent is two QChars but one step.
int userCharacterCount(const QString& text) {
  if (text.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

// Cuts at the last boundary passed. For a two-unit emoji followed by "abc" and a max of 2, the
// boundaries are 2 and 3, so three QChars are kept.
QString firstUserCharacters(const QString& text, int max) {
  if (max <= 0) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  qsizetype end = 0;
  while (count < max) {
    const qsizetype next = finder.toNextBoundary();
    if (next == -1) return text;
    end = next;
    ++count;
  }
  return text.left(end);
}

void paintCharsRing(QPainter& p, const QRectF& square, double fraction, const QColor& color) {
  // Sizes are in 24ths of the square: at 22 points the radius is 8.25 and the stroke 2.75, which
  // keeps the outer edge inside the square.
  const double scale = square.width() / 24;
  const double r = 9 * scale;
  const QRectF circle(square.center().x() - r, square.center().y() - r, 2 * r, 2 * r);
  QPen pen(AppTheme::colors().skeleton, 3 * scale);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(circle);
  if (fraction <= 0) return;
  pen.setColor(color);
  p.setPen(pen);
  // Qt counts angles anticlockwise in sixteenths of a degree: start at the top, run clockwise.
  p.drawArc(circle, 90 * 16, -int(std::round(std::min(fraction, 1.0) * 360 * 16)));
}

CharsLeft::CharsLeft(TextController* controller, int limit, int warnAt, QWidget* parent)
    : QWidget(parent), controller_(controller), limit_(limit), warnAt_(warnAt) {
  setObjectName(QStringLiteral("chars-left-row"));
  if (controller) connect(controller, &TextController::changed, this, [this] {
      updateGeometry();
      update();
      labelIt();
    });
  labelIt();
}

// Heard as the count it stands for, also while the words are not shown.
void CharsLeft::labelIt() { setAccessibleName(uiTexts(this).charsLeftShort(left())); }

int CharsLeft::used() const { return controller_ ? userCharacterCount(controller_->text()) : 0; }
// Text over the limit counts as 0 left, so the warning stays on.
int CharsLeft::left() const { return std::max(0, limit_ - used()); }
// A limit of 0 or less gives a full ring and avoids the division.
double CharsLeft::fraction() const { return limit_ > 0 ? std::clamp(double(used()) / limit_, 0.0, 1.0) : 1.0; }

QSize CharsLeft::sizeHint() const { return {120, 7 + int(kRing)}; }

void CharsLeft::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const QColor color = warning() ? c.danger : c.accent;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Aligned to the end edge, 4 points in from it, 7 below the field.
  const double endX = rtl ? 4 : width() - 4;
  QString words;
  double wordsW = 0;
  const TextStyle style = AppType::style(700, 13, color);
  if (warning()) {
    words = uiTexts(this).charsLeftShort(left());
    wordsW = textWidth(style, words);
  }
  // The ring sits on the inner side of the words. At width 120 with words 20 wide, left to right
  // puts the ring at 67 to 89 and the words at 96 to 116; right to left puts the words at 4 to 24
  // and the ring at 31.
  const double ringX = rtl ? endX + (wordsW > 0 ? wordsW + 7 : 0) : endX - kRing - (wordsW > 0 ? wordsW + 7 : 0);
  paintCharsRing(p, QRectF(ringX, 7, kRing, kRing), fraction(), color);
  if (!words.isEmpty()) {
    const double tx = rtl ? endX : endX - wordsW;
    drawText(p, QRectF(tx, 7, wordsW + 1, kRing), style, words, {.align = Qt::AlignVCenter, .wrap = false});
  }
}

}  // namespace app
