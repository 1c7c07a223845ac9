/*
 * Picks the linen lines that apply to a flat and adds a list of sets up into stock items. linenFor
 * decides between the flat's own list and a rule and hands back lines ordered by set id;
 * expandLinenNeed turns such lines into display texts. Both work only on the tables passed in and
 * keep no state.
 */
#include "app/features/housekeeping/logic/linen.h"

#include "app/features/housekeeping/data/housekeeping_models.h"

#include <algorithm>

namespace app {

namespace {

// Items missing from stock sort after every real one.
constexpr int kUnknownItemSortKey = 1 << 30;

// Takes the list by value, so the caller's list keeps its order; two lines of the same set stay in
// the order given.
QList<LinenLine> sortedBySet(QList<LinenLine> lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const LinenLine& a, const LinenLine& b) {
    return QString::compare(a.setId, b.setId, Qt::CaseSensitive) < 0;
  });
  return lines;
}

}  // namespace

LinenNeed linenFor(const Flat& flat, const QHash<QString, QList<LinenLine>>& ownLines,
                   const QHash<LinenRuleKey, QList<LinenLine>>& rules) {
  // value() gives an empty list when the flat has no entry in ownLines, and that result still
  // counts as overridden instead of falling through to the rule.
  if (flat.linenOverridden()) return {sortedBySet(ownLines.value(flat.id())), LinenSource::overridden};
  const auto rule = rules.constFind(LinenRuleKey::ofFlat(flat));
  if (rule == rules.constEnd()) return LinenNeed::nothing();
  return {sortedBySet(*rule), LinenSource::rule};
}

QStringList expandLinenNeed(const QList<LinenLine>& lines, const QHash<QString, QList<LinenSetItem>>& setContents,
                            const QHash<QString, StockItem>& stockItems, const QString& removedSetLabel,
                            const QList<LinenSet>& sets, const QString& unknownItemLabel) {
  QHash<QString, QString> setNames;
  for (const LinenSet& s : sets) setNames.insert(s.id, s.name);

  QStringList kept;
  QList<QString> itemOrder;  // in the order items first appear
  QHash<QString, qint64> totals;
  for (const LinenLine& line : lines) {
    const QList<LinenSetItem> contents = setContents.value(line.setId);
    if (contents.isEmpty()) {
      kept << QStringLiteral("%1 × %2").arg(line.quantity).arg(setNames.value(line.setId, removedSetLabel));
      continue;
    }
    for (const LinenSetItem& item : contents) {
      if (!totals.contains(item.itemId)) itemOrder.append(item.itemId);
      // Multiplied in 64 bits and summed across sets: 3 sets with 2 of an item plus 1 set with 1
      // of it make 3 * 2 + 1 * 1 = 7.
      totals[item.itemId] += qint64(line.quantity) * item.quantity;
    }
  }

  struct Total {
    int sortKey;
    QString name;
    qint64 count;
  };
  QList<Total> out;
  out.reserve(itemOrder.size());
  for (const QString& itemId : itemOrder) {
    const auto stock = stockItems.constFind(itemId);
    const bool known = stock != stockItems.constEnd();
    out.append({known ? stock->sortOrder : kUnknownItemSortKey, known ? stock->name : unknownItemLabel,
                totals.value(itemId)});
  }
  std::stable_sort(out.begin(), out.end(), [](const Total& a, const Total& b) {
    if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
    return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
  });
  QStringList texts;
  for (const Total& t : out) texts << QStringLiteral("%1 × %2").arg(t.count).arg(t.name);
  return texts + kept;
}

}  // namespace app
