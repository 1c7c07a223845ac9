#pragma once
// The bonuses and deductions of a timesheet's dates with their totals. Adding and removing are the
// host's actions; without them the card only lists.
#include "app/core/auth/profile.h"
#include "app/core/domain/timesheets/logic/timesheet_builder.h"

#include <QHash>
#include <QWidget>

#include <functional>

namespace app {

class AdjustmentsCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    Timesheet timesheet;
    QHash<QString, Profile> profiles;  // the authors, by member id
    std::function<void(AdjustmentDirection)> onAdd{};
    std::function<void(PayAdjustment)> onRemove{};
  };
  explicit AdjustmentsCard(Options options, QWidget* parent = nullptr);

  // "+£5.00", "−12.5% (−£10.00)": the sign, and for a percent its share of the gross pay.
  [[nodiscard]] static QString moneyOf(const PayAdjustment& adjustment, qint64 grossPence);
  // Hundredths of a percent as a person writes them: 1200 is "12", 1250 "12.5", 1205 "12.05".
  [[nodiscard]] static QString percentText(qint64 hundredths);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
