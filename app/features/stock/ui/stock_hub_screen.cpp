/*
 * Builds the stock page from a title bar, a segment track and a stack of pages, with setTab as the
 * one path that changes the page on show. The constructor and the track's own callback both go
 * through it: it creates the page if needed, raises it and has placeTrack make a new track for the
 * current tab_. A resize makes the track again only when the window form differs from trackForm_.
 */
#include "app/features/stock/ui/stock_hub_screen.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/features/stock/ui/linen_plan_screen.h"
#include "app/features/stock/ui/stock_locations_screen.h"
#include "app/features/stock/ui/stock_use_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace app {

namespace {

// Gives the suffix for object names, so StockTab::use yields stock-page-use and stock-tab-use. The
// count case leaves the switch for the last return.
QString tabName(StockTab tab) {
  switch (tab) {
    case StockTab::use: return QStringLiteral("use");
    case StockTab::linen: return QStringLiteral("linen");
    case StockTab::count: break;
  }
  return QStringLiteral("count");
}

}  // namespace

StockHubScreen::StockHubScreen(pobi::ProviderContainer& providers, StockTab tab, QWidget* parent)
    : QWidget(parent), providers_(providers), tab_(tab) {
  setObjectName(QStringLiteral("stock-hub"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(new PobiGlassAppBar({.title = &AppLocalizations::stockTitle}));
  trackHolder_ = new QWidget;
  auto* th = new QHBoxLayout(trackHolder_);
  th->setContentsMargins(16, 8, 16, 4);
  root->addWidget(trackHolder_);
  auto* body = new QWidget;
  stack_ = new QStackedLayout(body);
  root->addWidget(body, 1);
  // Comes last because setTab needs stack_ and trackHolder_ in place.
  setTab(tab);
}

void StockHubScreen::setTab(StockTab tab) {
  tab_ = tab;
  // The enum value is the index into pages_, so count is 0 and linen is 2. A fourth tab would need
  // a larger array as well as its own case below.
  const int at = int(tab);
  // Each tab is built when first shown and kept from then on.
  if (!pages_[at]) {
    switch (tab) {
      case StockTab::count: pages_[at] = new StockLocationsScreen(providers_); break;
      case StockTab::use: pages_[at] = new PageWidth(new StockUseScreen(providers_)); break;
      case StockTab::linen: pages_[at] = new PageWidth(new LinenPlanScreen(providers_)); break;
    }
    pages_[at]->setObjectName(QStringLiteral("stock-page-") + tabName(tab));
    stack_->addWidget(pages_[at]);
  }
  stack_->setCurrentWidget(pages_[at]);
  placeTrack();
}

void StockHubScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int form = pobi::Desktop::of(this) ? (pobi::Desktop::railOf(this) ? 2 : 1) : 0;
  if (form != trackForm_) placeTrack();
}

void StockHubScreen::placeTrack() {
  const AppLocalizations& t = uiTexts(this);
  trackForm_ = pobi::Desktop::of(this) ? (pobi::Desktop::railOf(this) ? 2 : 1) : 0;
  // The old track may be the very widget whose callback is running, so it is hidden now and
  // deleted later from the event loop.
  if (track_) {
    track_->hide();
    track_->deleteLater();
  }
  QPointer<StockHubScreen> self(this);
  const std::vector<StockTab> tabs{StockTab::count, StockTab::use, StockTab::linen};
  auto* track = makeSegmentTrack<StockTab>(
      tabs, tab_,
      [&t](const StockTab& tab) {
        switch (tab) {
          case StockTab::use: return t.stockUseTitle();
          case StockTab::linen: return t.linenPlanTitle();
          case StockTab::count: break;
        }
        return t.stockCountTitle();
      },
      [](const StockTab& tab) { return QStringLiteral("stock-tab-") + tabName(tab); },
      [self](const StockTab& tab) {
        // A tap on the tab already showing is dropped, which spares a new track.
        if (self && tab != self->tab_) self->setTab(tab);
      });
  // On a desktop-size window the track stays narrow: 348, or 288 beside the rail.
  const bool desktop = pobi::Desktop::of(this);
  if (desktop) track->setFixedWidth(pobi::Desktop::railOf(this) ? 288 : 348);
  track_ = track;
  auto* th = static_cast<QHBoxLayout*>(trackHolder_->layout());
  if (desktop) th->insertWidget(0, track_, 0, Qt::AlignLeading);
  else th->insertWidget(0, track_, 1);
}

}  // namespace app
