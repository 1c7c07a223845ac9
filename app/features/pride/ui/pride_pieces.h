#pragma once
// Small pieces the pride views share: figures of equal width, the hairline between rows, the
// bordered white card, and emptying a column before it is built again.

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"

#include <QLayout>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <optional>

namespace app::pride_pieces {

[[nodiscard]] inline TextStyle figures(TextStyle s) {
  s.tabularFigures = true;
  return s;
}

[[nodiscard]] inline TextStyle figures(int weight, double size, std::optional<QColor> colour = {}) {
  return figures(AppType::style(weight, size, colour));
}

[[nodiscard]] inline QWidget* hairline() {
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, AppTheme::colors().hairline);
  line->setPalette(pal);
  return line;
}

inline void clearColumn(QLayout* column) {
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
    delete item;
  }
}

// Empties a layout before it is built again: its widgets leave the tree at once, so nothing finds the
// old content before it is gone; inner layouts are emptied too.
inline void clearRebuilt(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearRebuilt(inner);
    delete item;
  }
}

// A white card with a thin border, over the whole of `card`.
inline void paintBorderedCard(QWidget* card) {
  QPainter p(card);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.setBrush(AppTheme::colors().surface);
  p.drawRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

class BorderedCard : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { paintBorderedCard(this); }
};

}  // namespace app::pride_pieces
