/*
 * Scrolls a header and a body as one column, with the body stretched over what the viewport leaves
 * free, and runs one refresh at a time under a spinner. A resize or a new height of the shell's
 * bar leads to fitBody, which sets the body's least height and places the spinner. The refresh key
 * goes through runRefresh, which callers may also start directly.
 */
#include "app/core/ui/shell/tab_state_page.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/shell/page_width.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace app {

TabStatePage::TabStatePage(QWidget* header, QWidget* body, std::function<QCoro::Task<void>()> refresh, double topInset,
                           double bottomInset, QWidget* parent)
    : QScrollArea(parent), refresh_(std::move(refresh)), header_(header), top_(topInset), bottom_(bottomInset) {
  setObjectName(QStringLiteral("tab-state-page"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column_ = column;
  column->setContentsMargins(0, int(top_), 0, int(bottom_));
  column->setSpacing(0);
  if (header_) column->addWidget(header_);
  bodyBox_ = new QWidget;
  auto* bl = new QVBoxLayout(bodyBox_);
  bl->setContentsMargins(0, 0, 0, 0);
  if (body) bl->addWidget(body);
  column->addWidget(bodyBox_, 1);
  setWidget(inner);
  spinner_ = new BusySpinner(22, AppTheme::colors().accent, AppTheme::alpha(AppTheme::colors().inkText, 0.22), this);
  spinner_->hide();
  // A tab's page: the shell's bar stands over its top, which the rows scroll under.
  TopReserve::scrolls(this, [this](int room) {
    room_ = room;
    column_->setContentsMargins(0, int(top_) + room_, 0, int(bottom_));
    fitBody();
  });
}

void TabStatePage::fitBody() {
  const int above = header_ ? header_->sizeHint().height() : 0;
  const double top = top_ + room_;
  // With a viewport of 700, a top of 60, a header of 100 and a bottom of 80 the body gets at least
  // 460; at 500 the sum is 260, so 280 holds and the page scrolls.
  bodyBox_->setMinimumHeight(std::max(280, int(viewport()->height() - top - above - bottom_)));
  spinner_->move((width() - spinner_->width()) / 2, int(top) + 12);
}

void TabStatePage::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  fitBody();
}

void TabStatePage::keyPressEvent(QKeyEvent* e) {
  if (isRefreshKey(e)) {
    runRefresh();
    return;
  }
  QScrollArea::keyPressEvent(e);
}

QCoro::Task<void> TabStatePage::runRefresh() {
  if (refreshing_ || !refresh_) co_return;
  // The page may be deleted during the wait; this copy of the flag outlives it and tells whether
  // members may still be touched.
  auto alive = alive_;
  refreshing_ = true;
  spinner_->show();
  spinner_->raise();
  try {
    co_await refresh_();
  } catch (...) {
  }
  if (!*alive) co_return;
  refreshing_ = false;
  spinner_->hide();
}

}  // namespace app
