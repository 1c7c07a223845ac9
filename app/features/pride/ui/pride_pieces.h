#pragma once
// Small pieces the pride views share: figures of equal width, the hairline between rows, and
// emptying a column before it is built again.

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"

#include <QLayout>
#include <QPalette>
#include <QWidget>

namespace app::pride_pieces {

[[nodiscard]] inline TextStyle figures(TextStyle s) {
  s.tabularFigures = true;
  return s;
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

}  // namespace app::pride_pieces
