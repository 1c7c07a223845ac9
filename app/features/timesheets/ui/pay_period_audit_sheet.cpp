/*
 * Shows the approval history of one pay period as a scrolling list inside a glass sheet. The
 * constructor builds the header, the body and a watch scope; render() then reads the audit entries
 * and the members' profiles through that scope and hands the entries to the body, which asks a
 * builder for the rows. The body's retry invalidates the same provider entry that render()
 * watches, so both must use the same period id.
 */
#include "app/features/timesheets/ui/pay_period_audit_sheet.h"

#include "app/core/data/keep_for.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/sheet_async_view.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

QCoro::Task<QList<PayPeriodAuditEntry>> readPeriodAudit(pobi::Ref& ref, const QString& periodId) {
  KeepFor::keepFor(ref);
  const TimesheetRepository repo = ref.watch(timesheetRepositoryProvider);
  co_return co_await repo.periodAudit(periodId);
}

namespace pay_period_audit_sheet {

// Falls back to "an admin" when no member is recorded, when the id has no profile, and when the
// profile's name is empty. Without a time the line is the name alone, with no dot after it.
QString whoAndWhen(const PayPeriodAuditEntry& e, const ProfilesById& members) {
  std::optional<QString> name;
  if (e.changedBy)
    if (const Profile* p = members.find(*e.changedBy)) name = p->name();
  // The same words in every language: the member is simply not known any more.
  QString line = name && !name->isEmpty() ? *name : QStringLiteral("an admin");
  if (e.changedAt)
    line += QStringLiteral(" \u00B7 ") + formatWallPattern(OrgClock::local(*e.changedAt), QStringLiteral("EEE d MMM yyyy, HH:mm"),
                                                            AppLocalizations::of().localeName());
  return line;
}

QCoro::Task<void> showPayPeriodAuditSheet(QWidget* context, PayPeriod period) {
  // The sheet keeps its own copy of the period but only a reference to the container, so the
  // container must outlive it.
  auto* sheet = new PayPeriodAuditSheet(ProvidersOf::providers(context), std::move(period));
  auto showing = showLiquidGlassSheetResult(context, sheet);
  co_await showing;
}

}  // namespace pay_period_audit_sheet

PayPeriodAuditSheet::PayPeriodAuditSheet(pobi::ProviderContainer& container, PayPeriod period, QWidget* parent)
    : QWidget(parent), container_(container), period_(std::move(period)) {
  setObjectName(QStringLiteral("pay-audit-sheet"));
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  col->addWidget(new GlassSheetHeader({.title = t.payAuditTitle(), .closeKey = QStringLiteral("pay-audit-close")}));
  const QString id = period_.id;
  body_ = new SheetAsyncView(&AppLocalizations::auditHistoryLoadFailed,
                             [this, id] { container_.invalidate(periodAuditProvider(id)); });
  col->addWidget(body_, 1);
  // The scope is stored before its first run is requested, because render() reads through watch_
  // and fills body_; both must be set by then.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void PayPeriodAuditSheet::render() {
  // Copied into the builder below, so the names stay valid however long the builder is kept.
  const ProfilesById members = orgProfilesNow(*watch_);
  body_->setValue<QList<PayPeriodAuditEntry>>(
      watch_->watch(periodAuditProvider(period_.id)), [this, members](const QList<PayPeriodAuditEntry>& entries) -> QWidget* {
        const AppLocalizations& t = AppLocalizations::of(this);
        if (entries.isEmpty()) {
          auto* empty = new StyledText(t.payAuditEmpty(), [] { return AppType::bodySmall(); });
          empty->setObjectName(QStringLiteral("pay-audit-empty"));
          return empty;
        }
        std::vector<QWidget*> rows;
        int n = 0;
        for (const PayPeriodAuditEntry& e : entries) {
          // An action other than "locked" gets the unlocked title and the open lock.
          const bool locked = e.action == QStringLiteral("locked");
          auto* lines = new QWidget;
          auto* v = new QVBoxLayout(lines);
          v->setContentsMargins(0, 0, 0, 0);
          v->setSpacing(2);
          v->addWidget(new StyledText(pay_period_audit_sheet::whoAndWhen(e, members), [] { return AppType::bodySmall(); }));
          if (e.note && !e.note->isEmpty())
            v->addWidget(new StyledText(*e.note, [] { return AppType::bodySmall(); }));
          // The number in the key is the row's place in the list, from 0, so an entry's key shifts
          // when a newer one arrives above it.
          rows.push_back(new FrameRow({.title = locked ? t.reqStatusApproved() : t.tsUnlockedAction(),
                                       .lineView = lines,
                                       .leading = new FrameGlyphWell(locked ? LumoGlyph::lockClosed : LumoGlyph::lockOpen),
                                       .key = QStringLiteral("pay-audit-row-%1").arg(n++)}));
        }
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        // The card follows the viewport's width, so the sideways scroll bar can stay off;
        // setWidget() below makes the scroll area its owner.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(new FrameListCard({.rows = rows}));
        return scroll;
      });
}

}  // namespace app
