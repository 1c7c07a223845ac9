#pragma once
// Every approval and payment of a worker with the totals approved, paid and still owed. An admin in
// the office view may pick a payment to remove; the sheet hands that choice back to its caller.
#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/features/timesheets/ui/pay_movements.h"

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QMetaType>
#include <QWidget>

#include <optional>

namespace pobi {
class WatchScope;
}  // namespace pobi

namespace app {

class PayHistorySheet : public QWidget {
  Q_OBJECT
 public:
  PayHistorySheet(pobi::ProviderContainer& container, QString workerId, bool canRemove, QString subtitle,
                  QWidget* parent = nullptr);
  [[nodiscard]] const QList<PayMovement>& movements() const { return movements_; }

 private:
  void render();
  QString workerId_;
  bool canRemove_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* breakdown_ = nullptr;
  QWidget* list_ = nullptr;
  QList<PayMovement> movements_;
};

// The totals box: approved, paid and the balance with the day since when money is owed.
class PayHistoryBreakdown : public QWidget {
  Q_OBJECT
 public:
  explicit PayHistoryBreakdown(const QList<PayMovement>& movements, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The payment chosen for removal, or none.
QCoro::Task<std::optional<PaySettlement>> showPayHistorySheet(QWidget* context, pobi::ProviderContainer& container,
                                                              bool canRemove, QString subtitle, QString workerId);

}  // namespace app

Q_DECLARE_METATYPE(app::PaySettlement)
