#pragma once
// Which linen list a flat needs, and what a list of sets comes to in stock items.

#include "app/core/domain/housekeeping/data/linen_models.h"
#include "app/core/domain/stock/data/stock_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace app {

class Flat;

// The flat's own list when it carries one (possibly empty; the rule is then not consulted), else the
// rule of exactly its type and setup, else nothing. Lines come sorted by set id.
[[nodiscard]] LinenNeed linenFor(const Flat& flat, const QHash<QString, QList<LinenLine>>& ownLines,
                                 const QHash<LinenRuleKey, QList<LinenLine>>& rules);

// One text per stock item total ("6 × Pillowcase"), in the items' sort order then by name, followed
// by one text per line whose set has no contents ("2 × Double set", or the removed-set label for a
// set that is not listed).
[[nodiscard]] QStringList expandLinenNeed(const QList<LinenLine>& lines,
                                          const QHash<QString, QList<LinenSetItem>>& setContents,
                                          const QHash<QString, StockItem>& stockItems, const QString& removedSetLabel,
                                          const QList<LinenSet>& sets, const QString& unknownItemLabel);

// A labelled count, the unit of every totals list.
struct TotalLine {
  QString label;
  int count = 0;
  bool operator==(const TotalLine&) const = default;
};

// What the linen of a number of cleanings comes to.
struct LinenTotals {
  // Known sets in their sort order, then one `unknownSetLabel` line per set id that is not listed.
  QList<TotalLine> sets;
  // The stock items inside those sets, in the items' sort order then by name.
  QList<TotalLine> items;
  // Counted sets with no contents recorded: their items are missing from `items`.
  int setsWithoutContents = 0;
  // Flats that have neither their own list nor a rule.
  int withoutLinenRule = 0;
};

// The linen of one cleaning of each given flat (a flat listed twice is cleaned twice).
[[nodiscard]] LinenTotals linenTotalsOf(const QList<Flat>& cleaned, const QHash<QString, QList<LinenLine>>& ownLines,
                                        const QHash<LinenRuleKey, QList<LinenLine>>& rules,
                                        const QHash<QString, QList<LinenSetItem>>& setContents,
                                        const QList<LinenSet>& sets, const QHash<QString, StockItem>& stockItems,
                                        const QString& unknownSetLabel, const QString& unknownItemLabel);

}  // namespace app
