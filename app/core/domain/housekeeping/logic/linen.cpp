/*
 * Picks the linen list of a flat and adds such lists up into sets and stock items. A flat's need
 * comes from its own lines or from the rule for its type and setup. Totals over many flats first
 * merge those needs per set and then open the sets into items, through the same helper that
 * expands a single list. Sets without contents cannot be opened, so they are shown or counted
 * separately instead of dropping out unnoticed.
 */
#include "app/core/domain/housekeeping/logic/linen.h"

#include "app/core/domain/housekeeping/data/housekeeping_models.h"

#include <QSet>

#include <algorithm>

namespace app {

namespace {

// Items missing from stock sort after every real one.
constexpr int kUnknownItemSortKey = 1 << 30;

// Takes the list by value, so the caller's lines keep their order while the copy is sorted.
QList<LinenLine> sortedBySet(QList<LinenLine> lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const LinenLine& a, const LinenLine& b) {
    return QString::compare(a.setId, b.setId, Qt::CaseSensitive) < 0;
  });
  return lines;
}

}  // namespace

LinenNeed linenFor(const Flat& flat, const QHash<QString, QList<LinenLine>>& ownLines,
                   const QHash<LinenRuleKey, QList<LinenLine>>& rules) {
  // The flag decides, not the lines: a flagged flat with no entry in ownLines gets an empty list
  // whose source is still overridden, so linenTotalsOf does not count it as lacking a rule.
  if (flat.linenOverridden()) return {sortedBySet(ownLines.value(flat.id())), LinenSource::overridden};
  // One exact lookup of type and setup together; there is no fallback to a rule for the type
  // alone.
  const auto rule = rules.constFind(LinenRuleKey::ofFlat(flat));
  if (rule == rules.constEnd()) return LinenNeed::nothing();
  return {sortedBySet(*rule), LinenSource::rule};
}

namespace {

struct ItemTotal {
  int sortKey;
  QString name;
  qint64 count;
};

// Stock item totals of (set id, how many of that set) lines whose sets have contents, in the items'
// sort order then by name; an item missing from stock gets `unknownItemLabel` and sorts last.
QList<ItemTotal> itemTotalsOf(const QList<LinenLine>& lines, const QHash<QString, QList<LinenSetItem>>& setContents,
                              const QHash<QString, StockItem>& stockItems, const QString& unknownItemLabel) {
  QList<QString> itemOrder;  // in the order items first appear
  QHash<QString, qint64> totals;
  for (const LinenLine& line : lines) {
    for (const LinenSetItem& item : setContents.value(line.setId)) {
      if (!totals.contains(item.itemId)) itemOrder.append(item.itemId);
      // Widened before multiplying so the product is formed in 64 bits. Two of a set with 2
      // pillowcases and one of a set with 1 give 2 × 2 + 1 × 1 = 5.
      totals[item.itemId] += qint64(line.quantity) * item.quantity;
    }
  }
  QList<ItemTotal> out;
  out.reserve(itemOrder.size());
  for (const QString& itemId : itemOrder) {
    const auto stock = stockItems.constFind(itemId);
    const bool known = stock != stockItems.constEnd();
    // Items missing from stock stay separate entries by id, so two of them give two lines with the
    // same label.
    out.append({known ? stock->sortOrder : kUnknownItemSortKey, known ? stock->name : unknownItemLabel,
                totals.value(itemId)});
  }
  std::stable_sort(out.begin(), out.end(), [](const ItemTotal& a, const ItemTotal& b) {
    if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
    return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
  });
  return out;
}

}  // namespace

QStringList expandLinenNeed(const QList<LinenLine>& lines, const QHash<QString, QList<LinenSetItem>>& setContents,
                            const QHash<QString, StockItem>& stockItems, const QString& removedSetLabel,
                            const QList<LinenSet>& sets, const QString& unknownItemLabel) {
  QHash<QString, QString> setNames;
  for (const LinenSet& s : sets) setNames.insert(s.id, s.name);

  QStringList kept;
  for (const LinenLine& line : lines) {
    // These lines are the ones itemTotalsOf passes over, as it finds nothing to add for them.
    // Together the two loops cover the whole list, with the unopened sets placed last.
    if (setContents.value(line.setId).isEmpty())
      kept << QStringLiteral("%1 × %2").arg(line.quantity).arg(setNames.value(line.setId, removedSetLabel));
  }
  QStringList texts;
  for (const ItemTotal& t : itemTotalsOf(lines, setContents, stockItems, unknownItemLabel))
    texts << QStringLiteral("%1 × %2").arg(t.count).arg(t.name);
  return texts + kept;
}

LinenTotals linenTotalsOf(const QList<Flat>& cleaned, const QHash<QString, QList<LinenLine>>& ownLines,
                          const QHash<LinenRuleKey, QList<LinenLine>>& rules,
                          const QHash<QString, QList<LinenSetItem>>& setContents, const QList<LinenSet>& sets,
                          const QHash<QString, StockItem>& stockItems, const QString& unknownSetLabel,
                          const QString& unknownItemLabel) {
  LinenTotals totals;
  QList<LinenLine> counted;  // one line per set id, in the order first counted
  for (const Flat& flat : cleaned) {
    const LinenNeed need = linenFor(flat, ownLines, rules);
    // Counted per cleaning, so a flat without a list or rule that is given twice adds 2.
    if (need.source == LinenSource::none) ++totals.withoutLinenRule;
    for (const LinenLine& line : need.lines) {
      // Merging per set id matters for setsWithoutContents below, which would otherwise rise once
      // per flat rather than once per set.
      auto it = std::find_if(counted.begin(), counted.end(), [&](const LinenLine& c) { return c.setId == line.setId; });
      if (it == counted.end()) counted.append(line);
      else it->quantity += line.quantity;
    }
  }
  // Dropped after merging, so it is the summed quantity that decides. Such sets then appear in
  // neither the set lines, the items nor the count of sets without contents.
  counted.removeIf([](const LinenLine& c) { return c.quantity <= 0; });

  QList<LinenSet> bySortOrder = sets;
  std::stable_sort(bySortOrder.begin(), bySortOrder.end(),
                   [](const LinenSet& a, const LinenSet& b) { return a.sortOrder < b.sortOrder; });
  // Listed sets are noted as known even if nothing was counted for them. The next loop uses this
  // to give the unknown label only to ids outside the list.
  QSet<QString> known;
  for (const LinenSet& set : bySortOrder) {
    known.insert(set.id);
    const auto it = std::find_if(counted.cbegin(), counted.cend(), [&](const LinenLine& c) { return c.setId == set.id; });
    if (it != counted.cend()) totals.sets.append({set.name, it->quantity});
  }
  for (const LinenLine& c : counted) {
    if (!known.contains(c.setId)) totals.sets.append({unknownSetLabel, c.quantity});
    // A set can be listed by name and still have no contents, so this check is separate from the
    // one for unknown ids.
    if (setContents.value(c.setId).isEmpty()) ++totals.setsWithoutContents;
  }
  for (const ItemTotal& t : itemTotalsOf(counted, setContents, stockItems, unknownItemLabel))
    totals.items.append({t.name, int(t.count)});
  return totals;
}
}  // namespace app
