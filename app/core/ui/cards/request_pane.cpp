/*
 * Stacks an app bar over a scroll area and keeps the caller's card at its top centre, resizing it
 * with the pane. The card must not be null.
 */
#include "app/core/ui/cards/request_pane.h"

#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

RequestPane::RequestPane(PageTitle title, QWidget* card, QWidget* parent) : QWidget(parent), card_(card) {
  card_->setObjectName(QStringLiteral("request-pane-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new PobiGlassAppBar({.title = std::move(title)}));
  auto* body = new QWidget;
  auto* inner = new QVBoxLayout(body);
  inner->setContentsMargins(28, 40, 28, 24);
  inner->addWidget(card_, 0, Qt::AlignTop | Qt::AlignHCenter);
  inner->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(new PageWidth(body));
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
}

void RequestPane::resizeEvent(QResizeEvent*) {
  // 56 is the two side margins of 28. A pane 500 wide gives a card of 444, one 1000 wide stops at
  // 560, and one narrower than 56 gives 0 instead of a negative width.
  card_->setFixedWidth(std::min(kCardMaxWidth, std::max(0, width() - 56)));
}

}  // namespace app
