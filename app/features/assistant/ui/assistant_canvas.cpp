/*
 * Paints the assistant's tile and page background by hand and builds the head of its sheets from
 * ordinary layouts. The tile's widget is larger than the square it shows: margin() reserves room
 * for the shadow, sizeHint() adds it on both sides, and paintEvent() starts the square at that
 * offset. The canvas paints itself beneath its child, so the child must leave its own background
 * clear for the glow to show.
 */
#include "app/features/assistant/ui/assistant_canvas.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace app {

namespace {
const QColor kTileTop(46, 40, 33);
const QColor kTileBottom(24, 21, 17);
const QColor kSparkle(226, 190, 122);
}  // namespace

AssistantSheetFrame assistantSheetFrame(QWidget* sheet) {
  auto* col = new QVBoxLayout(sheet);
  col->setContentsMargins(4, 4, 4, 12);
  col->setSpacing(16);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(kAssistantTile(34, 12, 16), 0, Qt::AlignVCenter);
  col->addLayout(head);
  return {.column = col, .head = head};
}

QWidget* assistantSheetTitle(const QString& text) {
  return new StyledText(text, [] { return AppType::style(600, 20, {}, 1.25); });
}

AssistantTile::AssistantTile(double size, double radius, double glyph, QWidget* parent)
    : QWidget(parent), size_(size), radius_(radius), glyph_(glyph) {
  setObjectName(QStringLiteral("assistant-tile"));
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

int AssistantTile::margin() const { return largeShadow() ? 16 : 6; }

// The shadow margin counts twice: a 36 tile asks for 36 + 2 * 6 = 48, a 64 tile for 64 + 2 * 16 =
// 96.
QSize AssistantTile::sizeHint() const {
  const int side = int(std::ceil(size_)) + 2 * margin();
  return {side, side};
}

void AssistantTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(margin(), margin(), size_, size_);
  // A soft shadow in a few passes: offset 4 and blur 10, or offset 14 and blur 30 pulled in by 8.
  const double offset = largeShadow() ? 14 : 4, blur = largeShadow() ? 30 : 10, spread = largeShadow() ? -8 : 0;
  const double strength = largeShadow() ? 0.30 : 0.16;
  const int passes = 6;
  // The widest pass goes first and each lays the same faint alpha, so the overlap darkens towards
  // the tile. For the large shadow grow runs from -8 + 15 = 7 down to -8 + 2.5 = -5.5.
  for (int i = passes; i >= 1; --i) {
    const double grow = spread + blur * 0.5 * i / passes;
    QPainterPath shadow;
    QRectF r = box.translated(0, offset).adjusted(-grow, -grow, grow, grow);
    // The offset can push a pass past the widget: a 36 tile's widest would end at 6 + 36 + 4 + 5 =
    // 51 of 48, so it is cut to the widget's edge.
    r = r.intersected(QRectF(rect()));
    shadow.addRoundedRect(r, radius_ + grow, radius_ + grow);
    p.fillPath(shadow, QColor(40, 30, 15, int(255 * strength / passes)));
  }
  QPainterPath tile;
  tile.addRoundedRect(box, radius_, radius_);
  QLinearGradient fill(box.topLeft(), box.bottomRight());
  fill.setColorAt(0, kTileTop);
  fill.setColorAt(1, kTileBottom);
  p.fillPath(tile, fill);
  LumoIcon::paint(p, box, LumoGlyph::sparkle, kSparkle, glyph_);
}

AssistantCanvas::AssistantCanvas(QWidget* child, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-canvas"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(child);
}

void AssistantCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(250, 248, 243));
  const QRectF r = rect();
  // Below a width of 400 the glow stops shrinking: its radius holds at 280.
  QRadialGradient sand(QPointF(r.center().x(), 0), std::max(r.width(), 400.0) * 0.7);
  sand.setColorAt(0, QColor(236, 222, 196, 120));
  sand.setColorAt(1, QColor(236, 222, 196, 0));
  p.fillRect(rect(), sand);
  const double endX = layoutDirection() == Qt::RightToLeft ? 0 : r.width();
  QRadialGradient amber(QPointF(endX, r.height()), std::max(r.width(), 400.0) * 0.6);
  amber.setColorAt(0, QColor(240, 200, 130, 50));
  amber.setColorAt(1, QColor(240, 200, 130, 0));
  p.fillRect(rect(), amber);
}

}  // namespace app
