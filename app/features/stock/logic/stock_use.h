#pragma once
// What the planned work of a range of days uses: the days' totals summed, line by line.

#include "app/core/domain/day_list/logic/day_list_totals.h"
#include "app/core/domain/housekeeping/logic/linen.h"

#include <QList>

namespace app {

struct StockUse {
  QList<TotalLine> setLines;
  QList<TotalLine> itemLines;
  // By count, most first; equal counts by label.
  QList<TotalLine> kindLines;
  int notSetCleans = 0;
  int cleans = 0;

  [[nodiscard]] bool isEmpty() const { return cleans == 0 && setLines.isEmpty() && itemLines.isEmpty(); }
  bool operator==(const StockUse&) const = default;
};

// One line per label (compared exactly) in the order labels are first met, totals above 0 only.
[[nodiscard]] QList<TotalLine> sumTotalLines(const QList<QList<TotalLine>>& lists);
// The days in day order.
[[nodiscard]] StockUse buildStockUse(const QList<DayTotals>& days);

}  // namespace app
