#pragma once
// Which linen list a flat needs, and what a list of sets comes to in stock items.

#include "app/features/housekeeping/data/linen_models.h"
#include "app/features/stock/data/stock_item.h"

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

}  // namespace app
