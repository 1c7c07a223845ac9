#pragma once
// Tells the office that past pay periods of a worker still wait for approval: the first of them with
// its number of days, how many others there are, and a button that opens the first.
#include "app/core/domain/timesheets/logic/pay_cadence.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace app {

class PendingPeriodCard : public QWidget {
  Q_OBJECT
 public:
  PendingPeriodCard(QList<DateRange> ranges, std::function<void(DateRange)> onOpen, QWidget* parent = nullptr);

  // "3 Mar – 9 Mar", or the one date of a one-day range.
  [[nodiscard]] static QString rangeText(const DateRange& range);
  [[nodiscard]] QString title() const { return title_; }
  [[nodiscard]] QString line() const { return line_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_, line_;
};

}  // namespace app
