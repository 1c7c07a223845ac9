#pragma once
// What a worker is owed over every approved period less every payment, what it would be with the
// work not approved yet, since when money is owed, and the latest approvals and payments.

#include "app/core/domain/timesheets/data/pay_overview_providers.h"
#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/features/timesheets/ui/pay_movements.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class PayBalanceCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::optional<WorkerPayBalance> balance;  // none while it loads
    QList<PayPeriod> periods;
    QList<PaySettlement> settlements;
    std::optional<UnapprovedPay> unapproved;
    bool canRecord = false;  // an admin in the office view
    std::function<void()> onRecord{};
    std::function<void()> onHistory{};
    std::function<void(DateRange)> onOpenPeriod{};
  };
  explicit PayBalanceCard(Options options, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
