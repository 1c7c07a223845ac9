#pragma once
// The summary at the top of a worker's timesheet: the pay of the shown dates with its formula, the
// hours, the worked days and finished flats, what is approved already and what has been paid.

#include "app/core/domain/timesheets/logic/timesheet_builder.h"

#include <QWidget>

#include <optional>

namespace app {

class AppLocalizations;

struct TotalsStripInputs {
  Timesheet timesheet;
  bool showMoney = false;
  std::optional<PaidSplit> paidSplit;  // of the periods inside the range; only with money shown
  std::optional<qint64> dayRatePence;
};

class TotalsStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TotalsStrip(TotalsStripInputs inputs, QWidget* parent = nullptr);
};

namespace totals_strip {
// "3 Jun – 9 Jun", or the one date.
[[nodiscard]] QString span(QDate start, QDate end);
// The big figure: the approved period's net (else its total, else 0), or the range's net.
[[nodiscard]] qint64 payShown(const Timesheet& timesheet);
}  // namespace totals_strip

}  // namespace app
