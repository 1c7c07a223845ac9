/*
 * Shows a worker's approvals and payments under a box of totals, and can hand one chosen payment
 * back to the caller. The sheet makes two empty containers once, and render() refills both when
 * the watched settlements or periods change; totals and rows come from the same list of movements,
 * so they agree. Nothing is removed here: picking a payment closes the sheet with it as the
 * result, which showPayHistorySheet() passes on, and acting on it is up to the caller.
 */
#include "app/features/timesheets/ui/pay_history_sheet.h"

#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/money/money.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/pay_sheet_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

QColor lockTint() { return AppTheme::alpha(AppTheme::colors().amber, 0.16); }

PayBadge* badgeFor(const PayMovement& m) {
  return m.kind == PayMovementKind::lock
             ? new PayBadge(LumoGlyph::lockClosed, AppTheme::colors().amber, lockTint(), 36, false)
             : new PayBadge(LumoGlyph::banknote, AppTheme::colors().confirmGreen, AppTheme::colors().confirmWell, 36,
                            false);
}

// Clears a container but keeps its layout, so it can be filled again. The widget must already have
// a layout. Only widgets placed directly in it are removed; those inside a nested layout would
// stay behind as children, so wrap such content in a widget first.
void emptyOut(QWidget* w) {
  QLayout* l = w->layout();
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* child = item->widget()) {
      child->hide();
      child->setParent(nullptr);
      // Deleting a layout item does not delete its widget, hence the separate call. It is deferred
      // because the rebuild may have been set off from within that child.
      child->deleteLater();
    }
    delete item;
  }
}

}  // namespace

PayHistoryBreakdown::PayHistoryBreakdown(const QList<PayMovement>& movements, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hist-breakdown"));
  const AppLocalizations& t = uiTexts(this);
  // Approvals and payments are summed apart, along with their counts, because each total has its
  // own row.
  qint64 approved = 0, paid = 0;
  int locks = 0, payments = 0;
  for (const PayMovement& m : movements) {
    if (m.kind == PayMovementKind::lock) {
      approved += m.pence;
      ++locks;
    } else {
      paid += m.pence;
      ++payments;
    }
  }
  // Approvals of 40000 and 25000 with one payment of 50000 leave 15000 owed. A negative result
  // means more was paid than approved.
  const qint64 difference = approved - paid;
  const std::optional<pobi::Instant> since =
      difference >= 1 ? pay_movements::owedSince(movements) : std::optional<pobi::Instant>();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 4, 16, 4);
  col->setSpacing(0);
  // The returned row has no parent yet; adding it to the column gives it one. The label reads the
  // theme each time its style is asked for, while the value keeps the colour passed in.
  const auto row = [&](const QString& label, const QString& value, const QColor& colour, bool tick, const QString& key) {
    auto* w = new QWidget;
    w->setMinimumHeight(48);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new StyledText(label, [] { return AppType::style(400, 15, AppTheme::colors().muted); }), 1,
                 Qt::AlignVCenter);
    if (tick) h->addWidget(new LumoIcon(LumoGlyph::tickLight, 15, AppTheme::colors().inkText), 0, Qt::AlignVCenter);
    auto* v = new StyledText(value, [colour] { return AppType::style(600, 16, colour); });
    v->setObjectName(key);
    v->setNoWrap(true);
    h->addWidget(v, 0, Qt::AlignVCenter);
    return w;
  };
  const QColor dark = AppTheme::colors().inkText;
  col->addWidget(row(t.balApprovedTotal() + QStringLiteral(" · ") + t.balCount(locks), moneyIn(t, approved), dark, false,
                     QStringLiteral("hist-approved")));
  col->addWidget(new FrameRule);
  // The minus sign goes in front only when something was paid, so a worker without payments sees a
  // plain zero and not a negative one.
  col->addWidget(row(t.balPaidTotal() + QStringLiteral(" · ") + t.balCount(payments),
                     paid > 0 ? QString(QChar(0x2212)) + moneyIn(t, paid) : moneyIn(t, 0), dark, false,
                     QStringLiteral("hist-paid")));
  col->addWidget(new FrameRule);
  QString label = t.balTitle();
  if (since)
    label += QStringLiteral(" · ") +
             t.balOwedSince(formatWallPattern(OrgClock::local(*since), QStringLiteral("d MMM yyyy"), t.localeName()));
  const QString status = difference >= 1 ? t.balOwed(moneyIn(t, difference))
                         : difference < 0 ? t.balAhead(moneyIn(t, -difference))
                                          : t.balSettled();
  // The conditions repeat those of the status text above, so a change to one chain has to be made
  // in the other.
  const QColor colour = difference >= 1 ? AppTheme::colors().deepBrass
                        : difference < 0 ? AppTheme::colors().confirmGreen
                                         : dark;
  // Equal totals are the same case as a difference of 0, so the tick appears exactly with the
  // settled text.
  col->addWidget(row(label, status, colour, approved == paid, QStringLiteral("hist-status")));
}

void PayHistoryBreakdown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Moved in by half a pixel on each side so the outline is not clipped at the widget's edge.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  p.fillPath(path, AppTheme::colors().surface);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.drawPath(path);
}

PayHistorySheet::PayHistorySheet(pobi::ProviderContainer& container, QString workerId, bool canRemove, QString subtitle,
                                 QWidget* parent)
    : QWidget(parent), workerId_(std::move(workerId)), canRemove_(canRemove) {
  setObjectName(QStringLiteral("pay-history-sheet"));
  const AppLocalizations& t = uiTexts(this);
  // Both containers are made before the sheet because it takes them as its children, and they stay
  // the same objects for as long as render() refills them.
  breakdown_ = new QWidget;
  breakdown_->setLayout(new QVBoxLayout);
  breakdown_->layout()->setContentsMargins(0, 0, 0, 0);
  list_ = new QWidget;
  // render() casts the layout of list_ to QVBoxLayout without a check, so it has to stay one.
  auto* listCol = new QVBoxLayout(list_);
  listCol->setContentsMargins(0, 0, 0, 0);
  listCol->setSpacing(0);
  auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.balHistoryTitle(),
                                                                    .subtitle = subtitle,
                                                                    .glyph = LumoGlyph::historyClock,
                                                                    .closeKey = QStringLiteral("hist-close")}),
                                    .children = {breakdown_, list_},
                                    .listKey = QStringLiteral("hist-list")});
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(sheet);
  // Comes last because the first render already writes into breakdown_ and list_ and reads watch_.
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

void PayHistorySheet::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto settlements = watch_->watch(settlementsProvider(workerId_));
  const auto periods = watch_->watch(payPeriodsProvider(workerId_));
  // A provider without a value counts as an empty list, so the sheet can show the records of one
  // source before the other has arrived.
  const QList<PaySettlement> paid = settlements.valueOrNull() ? *settlements.valueOrNull() : QList<PaySettlement>{};
  const QList<PayPeriod> locked = periods.valueOrNull() ? *periods.valueOrNull() : QList<PayPeriod>{};
  const QString locale = t.localeName();
  // The year and weekday are part of the pattern because the list reaches back over the whole
  // history. The formatter borrows the local locale string, so it must not be kept after this
  // call.
  movements_ = pay_movements::payMovements(t, locked, paid, [&locale](const pobi::Instant& at) {
    return formatWallPattern(OrgClock::local(at), QStringLiteral("EEE d MMM yyyy, HH:mm"), locale);
  });
  emptyOut(breakdown_);
  breakdown_->layout()->addWidget(new PayHistoryBreakdown(movements_));
  emptyOut(list_);
  auto* col = static_cast<QVBoxLayout*>(list_->layout());
  // The totals box is already filled at this point and shows zeros; only the rows are replaced by
  // the tile and the empty text.
  if (movements_.isEmpty()) {
    col->addSpacing(26);
    col->addWidget(new PayGlyphTile(LumoGlyph::banknote, 52, 22, 16, [] { return AppTheme::colors().surface; },
                                    [] { return AppTheme::colors().amber; }),
                   0, Qt::AlignHCenter);
    col->addSpacing(10);
    auto* none = new StyledText(t.balEmpty(), [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
    none->setObjectName(QStringLiteral("hist-empty"));
    none->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(none);
    col->addSpacing(8);
    return;
  }
  QPointer<PayHistorySheet> self(this);
  bool first = true;
  for (const PayMovement& m : movements_) {
    // A rule is put before each row but the first, so none hangs at the top or bottom.
    if (!first) col->addWidget(new FrameRule);
    first = false;
    FrameRow::Options o{.title = m.title,
                        .line = m.subtitle,
                        .leading = badgeFor(m),
                        .titleStyle = AppType::style(600, 15, AppTheme::colors().inkText)};
    // payMovements() fills settlement for payments and leaves it unset for approvals, so approval
    // rows get no key, no bin and no long press.
    if (m.settlement) {
      // A copy for the closure below, because the next render replaces movements_ while a tap may
      // still be pending.
      const PaySettlement s = *m.settlement;
      o.key = QStringLiteral("hist-settlement-") + s.id;
      if (canRemove_) {
        auto* bin = new PressFeedback(new LumoIcon(LumoGlyph::binOpen, 19, AppTheme::colors().faint), PressKind::pill);
        bin->setObjectName(QStringLiteral("hist-remove-") + s.id);
        bin->setToolTip(t.commonRemove());
        // The bin and a long press share this one action. QVariant::fromValue works for the type
        // through the Q_DECLARE_METATYPE in the header, and it must match the type that
        // showPayHistorySheet() asks the sheet for.
        const auto choose = [self, s] { if (self) popSheet(self, QVariant::fromValue(s)); };
        bin->setOnTap(choose);
        o.trailing = bin;
        o.onLongPress = choose;
      }
    }
    auto* row = new FrameRow(o);
    if (!o.key.isEmpty()) row->setObjectName(o.key);
    col->addWidget(row);
  }
}

// canRemove decides whether the bins are built, so without it the rows offer nothing to pick and
// the result stays empty. The container is held by reference and must outlive the open sheet.
QCoro::Task<std::optional<PaySettlement>> showPayHistorySheet(QWidget* context, pobi::ProviderContainer& container,
                                                              bool canRemove, QString subtitle, QString workerId) {
  auto* sheet = new PayHistorySheet(container, std::move(workerId), canRemove, std::move(subtitle));
  auto opening = showLiquidGlassSheet<PaySettlement>(context, sheet);
  co_return co_await std::move(opening);
}

}  // namespace app
