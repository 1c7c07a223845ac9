#pragma once
// The approval history of one pay period: when it was approved and unlocked, by whom, with which note.

#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/core/orgs/profiles_by_id.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

namespace pobi {
class WatchScope;
}

namespace app {

class SheetAsyncView;

QCoro::Task<QList<PayPeriodAuditEntry>> readPeriodAudit(pobi::Ref& ref, const QString& periodId);

// Newest first, at most 200 lines; kept 600 s after the sheet closes.
inline const pobi::FutureProviderFamily<QList<PayPeriodAuditEntry>, QString> periodAuditProvider{
    QStringLiteral("periodAuditProvider"), readPeriodAudit, pobi::Lifetime::autoDispose};

class PayPeriodAuditSheet : public QWidget {
  Q_OBJECT
 public:
  PayPeriodAuditSheet(pobi::ProviderContainer& container, PayPeriod period, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& container_;
  PayPeriod period_;
  SheetAsyncView* body_;
  pobi::WatchScope* watch_;
};

namespace pay_period_audit_sheet {
// "Name · Tue 5 Mar 2024, 14:02": "an admin" for a member no longer known.
[[nodiscard]] QString whoAndWhen(const PayPeriodAuditEntry& entry, const ProfilesById& members);
QCoro::Task<void> showPayPeriodAuditSheet(QWidget* context, PayPeriod period);
}  // namespace pay_period_audit_sheet

}  // namespace app
