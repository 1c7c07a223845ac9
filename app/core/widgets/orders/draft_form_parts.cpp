/*
 * Builds the shared parts of the order forms: slots whose row can be swapped, a bare text line,
 * and the foot with the save button. A slot from draftFormSlot is refilled by fillDraftFormSlot,
 * which relies on the layout made there.
 */
#include "app/core/widgets/orders/draft_form_parts.h"

#include "app/core/ui/shell/page_width.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

QWidget* draftFormSlot() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  return w;
}

void fillDraftFormSlot(QWidget* place, QWidget* content) {
  QLayout* v = place->layout();
  while (QLayoutItem* old = v->takeAt(0)) {
    // Deleted later, as the swap may be started from the old row's own event; hidden now, so it
    // does not show until then. Null content just empties the slot.
    if (QWidget* w = old->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete old;
  }
  if (content) v->addWidget(content);
}

QLineEdit* draftPlainLine(const QString& hint, const QString& key) {
  auto* e = new QLineEdit;
  e->setFrame(false);
  e->setPlaceholderText(hint);
  e->setObjectName(key);
  e->setFont(fieldFont(AppType::style(400, 14, AppTheme::colors().inkText)));
  QPalette pal = e->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, AppTheme::colors().inkText);
  pal.setColor(QPalette::PlaceholderText, AppTheme::colors().faint);
  e->setPalette(pal);
  alignByLayout(e);  // an Arabic hint or an empty field's caret stands beside the row's label
  return e;
}

DraftSaveFoot::DraftSaveFoot(QWidget* page, QWidget* button) : FootBand(page) {
  auto* fv = new QVBoxLayout(this);
  fv->setContentsMargins(20, kAbove, 20, 16);
  fv->addWidget(button);
}

void placeDraftSaveFoot(QWidget* foot) {
  QWidget* page = foot->parentWidget();
  // Centres a column of 600: a page 1000 wide gets sides of 200, one 400 wide the least, 20.
  const int side = std::max(20, (page->width() - 600) / 2);
  foot->layout()->setContentsMargins(side, FootBand::kAbove, side, 16);
  const int h = foot->sizeHint().height();
  foot->setGeometry(0, page->height() - h, page->width(), h);
  foot->raise();
  // What is scrolled into view on the page keeps clear of the foot.
  FootReserve::set(page, h);
}

}  // namespace app
