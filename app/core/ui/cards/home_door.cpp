/*
 * Paints a row with a tile, a title, an optional second line, a count and a chevron, all by hand
 * in one widget. The painting works inward from both ends: the tile fixes where the text starts,
 * and each item at the far end moves `end` back, so the text gets what is left. The face paints
 * from its own copy of the options, taken at construction, while the press view around it handles
 * the tap.
 */
#include "app/core/ui/cards/home_door.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"

#include <QHBoxLayout>
#include <QPainter>

namespace app {

namespace {

class DoorFace : public QWidget {
 public:
  explicit DoorFace(const HomeDoorRow::Options& o) : o_(o) { setMinimumHeight(70); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Positions are worked out left to right and mirrored here: in a row 320 wide, the tile at 14
    // with width 42 lands at 320 - 14 - 42 = 264.
    auto at = [&](double x, double w) { return rtl ? width() - x - w : x; };
    const double cy = height() / 2.0;
    const QRectF tile(at(14, 42), cy - 21, 42, 42);
    fillRounded(p, tile, 12, o_.loading ? c.skeleton : c.warmWell);
    if (!o_.loading) LumoIcon::paint(p, tile.adjusted(11, 11, -11, -11), o_.glyph, c.accent, 20, {}, layoutDirection());
    double end = width() - 14;
    if (!o_.loading) {
      LumoIcon::paint(p, QRectF(at(end - 16, 16), cy - 8, 16, 16), LumoGlyph::chevronNext, c.faint, 16, {}, layoutDirection());
      end -= 26;
    }
    if (o_.count) {
      const QString n = QString::number(*o_.count);
      const TextStyle s = AppType::style(600, 15, c.deepBrass);
      const double w = textWidth(s, n);
      // The box is already mirrored, so AlignAbsolute keeps the alignment from being flipped a
      // second time.
      drawText(p, QRectF(at(end - w, w + 1), 0, w + 1, height()), s, n, {.align = Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, .wrap = false});
      end -= w + 12;
    }
    const double textX = 14 + 42 + 14;
    // At width 320 with a chevron and a count 10 wide, end is 320 - 14 - 26 - 22 = 258 and the
    // text gets 258 - 70 = 188. A very narrow row would go negative, hence the floor of 0.
    const double textW = std::max(0.0, end - textX);
    if (o_.loading) {
      fillRounded(p, QRectF(at(textX, 110), cy - 15, 110, 13), 6.5, c.skeleton);
      fillRounded(p, QRectF(at(textX, std::min(170.0, textW)), cy + 4, std::min(170.0, textW), 11), 5.5, c.skeleton);
      return;
    }
    const QRectF textBox(at(textX, textW), 0, textW, height());
    const TextStyle title = AppType::style(600, 16), line = AppType::style(400, 13.5, c.muted);
    // A line too long for one row takes a second one rather than losing its end.
    const int lines = o_.line.isEmpty() ? 0 : (textWidth(line, o_.line) > textW ? 2 : 1);
    // Title and line are centred as one block, so a title without a line sits in the middle.
    const double total = title.lineHeight() + lines * line.lineHeight();
    const double top = cy - total / 2;
    drawText(p, QRectF(textBox.left(), top, textW, title.lineHeight()), title, o_.title, {.maxLines = 1, .wrap = false});
    if (lines > 0)
      drawText(p, QRectF(textBox.left(), top + title.lineHeight(), textW, lines * line.lineHeight()), line, o_.line,
               {.maxLines = lines, .wrap = lines > 1});
  }

 private:
  HomeDoorRow::Options o_;
};

}  // namespace

HomeDoorRow::HomeDoorRow(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  // Copied from o_, since options has already been moved from.
  auto* face = new DoorFace(o_);
  auto* press = new PressFeedback(face, PressKind::row);
  press->setBorderRadius(16);
  if (o_.onTap) press->setOnTap(o_.onTap);
  press->setAccessibleName(o_.title);
  setAccessibleRole(press, QAccessible::Button);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(press);
}

}  // namespace app
