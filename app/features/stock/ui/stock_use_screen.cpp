/*
 * Shows what a range of days uses, as a period row above a view that follows the provider for that
 * range. The constructor, setRange and changes in the watched providers all end in render, which
 * fixes the default range, replaces the period row when the dates have changed and hands the
 * result to the view, with build making the body. The two ends of the range are set together, so a
 * set from_ means that to_ is set too.
 */
#include "app/features/stock/ui/stock_use_screen.h"

#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/ui/widgets/stock_pieces.h"
#include "app/features/stock/ui/widgets/stock_screen_parts.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// A section label over one card of "label × count" rows.
QWidget* section(const QString& title, const QList<TotalLine>& lines, const QString& key) {
  auto* box = new QWidget;
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  l->addWidget(new StyledText(title.toUpper(), [] { return AppType::style(700, 11.5, AppTheme::colors().faint); }));
  auto* rows = new QWidget;
  auto* rl = new QVBoxLayout(rows);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(0);
  for (const TotalLine& line : lines) {
    auto* row = new QWidget;
    row->setMinimumHeight(48);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 0, 16, 0);
    // The stretch of 1 gives the label the spare width, which puts the count at the right edge.
    h->addWidget(new StyledText(line.label, [] { return AppType::style(500, 15); }), 1, Qt::AlignVCenter);
    h->addWidget(new StyledText(QStringLiteral("× ") + QString::number(line.count), [] { return AppType::style(700, 15); }),
                 0, Qt::AlignVCenter);
    rl->addWidget(row);
  }
  auto* card = new SectionCard(rows, std::nullopt, nullptr, {}, 0);
  card->setObjectName(key);
  l->addWidget(card);
  return box;
}

}  // namespace

StockUseScreen::StockUseScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("stock-use-screen"));
  column_ = stockScrollColumn(this, QStringLiteral("stock-use-scroll"), QMargins(16, 12, 16, 24));
  // Until a range exists there is no provider to invalidate, so the callback does nothing then.
  view_ = new AsyncView([this] {
    if (from_ && to_) providers_.invalidate(stockUseProvider(StockUseRange{*from_, *to_}));
  });
  column_->addWidget(view_);
  column_->addStretch(1);
  // render uses column_, view_ and watch_ itself, so the first pass waits until all three are set.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void StockUseScreen::setRange(QDate from, QDate to) {
  from_ = from;
  to_ = to;
  watch_->rebuildNow();
}

void StockUseScreen::render() {
  const auto today = watch_->watch(orgTodayProvider);
  // Only the first day to arrive sets the range; a later today leaves it alone, and so does one
  // arriving after setRange. With today 14 May the range is 8 to 14 May, seven days with both ends
  // counted.
  if (!from_ && today.hasValue()) {
    to_ = today.value();
    from_ = today.value().addDays(-6);
  }
  if (!from_) {
    view_->showLoading();
    return;
  }
  // render also runs when only the data changes, and the row is kept then. A new range can come
  // from a tap inside the old row, so that row is deleted later and not under its own callback.
  if (!shownPeriod_ || *shownPeriod_ != std::pair(*from_, *to_)) {
    shownPeriod_ = std::pair(*from_, *to_);
    if (period_) period_->deleteLater();
    QPointer<StockUseScreen> self(this);
    period_ = new StockPeriodRow(uiTexts(this).stockUseTitle(), *from_, *to_, std::nullopt,
                                 [self](QDate f, QDate t) {
                                   if (self) self->setRange(f, t);
                                 },
                                 QStringLiteral("stock-use-period"));
    column_->insertWidget(0, period_);
  }
  const auto use = watch_->watch(stockUseProvider(StockUseRange{*from_, *to_}));
  // Loading shows only when there is no value yet, so a reload keeps the old figures up. Errors go
  // on to setValue.
  if (use.isLoading() && !use.hasValue()) {
    view_->showLoading();
    return;
  }
  view_->setValue<StockUse>(use, [this](const StockUse& u) { return build(u); });
}

QWidget* StockUseScreen::build(const StockUse& use) {
  const AppLocalizations& t = uiTexts(this);
  if (use.isEmpty()) {
    auto* empty = new AppEmptyState(t.stockUseEmptyTitle(), t.stockUseEmptyBody(), LumoGlyph::bed);
    empty->setObjectName(QStringLiteral("stock-use-empty"));
    return empty;
  }
  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(16);
  l->addWidget(new StockHero(use.cleans, t.stockUseCleansLabel(), QStringLiteral("stock-use-cleans")));
  // The types card is left out when notSetCleans covers all the cleans: 5 of 5 hides it, 4 of 5
  // shows it.
  if (!use.kindLines.isEmpty() && use.notSetCleans < use.cleans)
    l->addWidget(section(t.boardFlatTypes(), use.kindLines, QStringLiteral("stock-use-types")));
  if (!use.setLines.isEmpty()) l->addWidget(section(t.flatMenuLinen(), use.setLines, QStringLiteral("stock-use-sets")));
  if (!use.itemLines.isEmpty())
    l->addWidget(section(t.stockItemsTitle(), use.itemLines, QStringLiteral("stock-use-items")));
  return body;
}

}  // namespace app
