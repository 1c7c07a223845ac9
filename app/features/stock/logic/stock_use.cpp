/*
 * Adds up the totals of several days into one StockUse. buildStockUse() gathers each day's lists
 * and lets sumTotalLines() merge them by label.
 */
#include "app/features/stock/logic/stock_use.h"

#include <QHash>

#include <algorithm>

namespace app {

QList<TotalLine> sumTotalLines(const QList<QList<TotalLine>>& lists) {
  // The hash has no order of its own, so this list remembers when each label was first met. Lists
  // (A 2, B 1) and (A 3) give A 5, B 1.
  QList<QString> order;
  QHash<QString, int> totals;
  for (const QList<TotalLine>& list : lists) {
    for (const TotalLine& line : list) {
      if (!totals.contains(line.label)) order.append(line.label);
      totals[line.label] += line.count;
    }
  }
  QList<TotalLine> out;
  for (const QString& label : order)
    if (const int total = totals.value(label); total > 0) out.append({label, total});
  return out;
}

StockUse buildStockUse(const QList<DayTotals>& days) {
  QList<QList<TotalLine>> sets, items, kinds;
  StockUse use;
  for (const DayTotals& day : days) {
    sets.append(day.linenSets);
    items.append(day.linenItems);
    kinds.append(day.cleaningCombos);
    use.notSetCleans += day.cleaningsWithoutType;
    use.cleans += day.cleanings;
  }
  use.setLines = sumTotalLines(sets);
  use.itemLines = sumTotalLines(items);
  use.kindLines = sumTotalLines(kinds);
  // Only the kinds are ranked; sets and items keep the order of first appearance.
  std::stable_sort(use.kindLines.begin(), use.kindLines.end(), [](const TotalLine& a, const TotalLine& b) {
    if (a.count != b.count) return a.count > b.count;
    return QString::compare(a.label, b.label, Qt::CaseSensitive) < 0;
  });
  return use;
}

}  // namespace app
