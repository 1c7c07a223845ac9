/*
 * Lets a sheet's body ask for the height it needs at the width it gets, with sideways scrolling
 * off.
 */
#include "app/core/ui/sheets/shrink_scroll.h"

#include <algorithm>

namespace app {

ShrinkScroll::ShrinkScroll(QWidget* content, int minimumHeight, QWidget* parent)
    : QScrollArea(parent), minimumHeight_(minimumHeight) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setWidget(content);
  content->setAutoFillBackground(false);  // setWidget turns it on
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

int ShrinkScroll::heightForWidth(int w) const {
  const QWidget* c = widget();
  const int h = c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height();
  // A plain widget with no layout hints a height of -1, which becomes 0 here.
  return std::max(h, 0);
}

QSize ShrinkScroll::sizeHint() const {
  // Without a width yet, 360 is assumed.
  const int w = width() > 0 ? width() : 360;
  return {w, heightForWidth(w)};
}

}  // namespace app
