#pragma once
// What a day's rows come to: cleanings and jobs, flats by type and setup, the linen sets the
// cleanings take out and the stock items inside them (counted by linenTotalsOf).

#include "app/core/domain/day_list/logic/day_list_rows.h"
#include "app/core/domain/housekeeping/data/linen_models.h"
#include "app/core/domain/housekeeping/logic/linen.h"
#include "app/core/domain/stock/data/stock_item.h"

#include <QHash>
#include <QList>
#include <QString>

namespace app {

// The counted flats of one flat type: all of them, and one line per number (setup) of that type.
struct TypeGroup {
  QString label;
  int total = 0;
  QList<TotalLine> lines;
  bool operator==(const TypeGroup&) const = default;
};

struct DayTotals {
  QList<TotalLine> linenSets;
  QList<TotalLine> linenItems;
  int setsWithoutContents = 0;
  QList<TotalLine> flatCombos;
  QList<TypeGroup> typeGroups;
  QList<TotalLine> cleaningCombos;
  int cleaningsWithoutType = 0;
  int rowCount = 0;
  int cleanings = 0;
  int jobs = 0;
  int needBoth = 0;
  int withoutLinenRule = 0;

  [[nodiscard]] bool isEmpty() const {
    return linenSets.isEmpty() && linenItems.isEmpty() && flatCombos.isEmpty() && rowCount == 0;
  }
};

struct DayTotalsInput {
  bool hideReady = false;
  QHash<QString, FlatOption> options;
  QHash<QString, QList<LinenLine>> flatLinen;
  QList<DayListRow> rows;
  QHash<LinenRuleKey, QList<LinenLine>> rules;
  QHash<QString, QList<LinenSetItem>> setContents;
  QList<LinenSet> sets;
  QHash<QString, StockItem> stockItems;
  // A planned day counts flats by their status even before anybody is assigned.
  bool planning = false;
};

[[nodiscard]] DayTotals buildDayTotals(const DayTotalsInput& in, const AppLocalizations& texts);

}  // namespace app
