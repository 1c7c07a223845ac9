/*
 * Counts a day's rows into flats, cleanings and jobs and turns the counts into sorted, labelled
 * lines. buildDayTotals walks the rows once, filling one set of pair counts for the chosen flats
 * and another for those to be cleaned, and collects the cleaned flats for the linen count. The
 * helpers then look up labels and sort orders for the option ids. Nothing is kept between calls.
 */
#include "app/core/domain/day_list/logic/day_list_totals.h"

#include "app/l10n/app_localizations.h"

#include <algorithm>
#include <map>

namespace app {

namespace {

// Flats without an option sort after those whose option was deleted, and both sort after options
// whose sortOrder is below 1073741823.
constexpr int kMissingOrder = 1 << 30;
constexpr int kRemovedOrder = kMissingOrder - 1;

using OptionId = std::optional<QString>;
using Pair = std::pair<OptionId, OptionId>;

struct PairCount {
  Pair pair;
  int count = 0;
};

// Counts in first-seen order.
struct PairCounts {
  QList<PairCount> list;
  // Compares pairs by equality, an unset id being equal to another unset one: A, B, A gives A with
  // 2 and B with 1.
  void add(const Pair& p) {
    for (PairCount& c : list)
      if (c.pair == p) {
        ++c.count;
        return;
      }
    list.append({p, 1});
  }
};

struct OptionLook {
  QString label;
  int order = 0;
};

OptionLook lookOf(const OptionId& id, const QHash<QString, FlatOption>& options, const AppLocalizations& t) {
  if (!id) return {t.flatOptionNotSet(), kMissingOrder};
  const auto it = options.constFind(*id);
  // The same word in every language: a flat still points at an option that was deleted.
  if (it == options.constEnd()) return {QStringLiteral("Removed"), kRemovedOrder};
  return {it->label, it->sortOrder};
}

QList<TotalLine> pairLines(const PairCounts& counts, const QHash<QString, FlatOption>& options,
                           const AppLocalizations& t, const std::optional<QString>& notSet) {
  struct Keyed {
    int typeOrder, numberOrder;
    QString text;
    int count;
  };
  QList<Keyed> keyed;
  for (const PairCount& c : counts.list) {
    const OptionLook type = lookOf(c.pair.first, options, t);
    const OptionLook number = lookOf(c.pair.second, options, t);
    QStringList parts;
    if (c.pair.first) parts << type.label;
    if (c.pair.second) parts << number.label;
    QString text = parts.join(QStringLiteral(" · "));
    // Besides a pair with neither id, this catches a single option whose label is empty. Two empty
    // labels still give the separator.
    if (text.isEmpty()) {
      if (!notSet) continue;
      text = *notSet;
    }
    keyed.append({type.order, number.order, text, c.count});
  }
  // Pairs are compared by id before this, so two different options with the same label remain two
  // lines here.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.typeOrder, a.numberOrder, a.text) < std::tie(b.typeOrder, b.numberOrder, b.text);
  });
  QList<TotalLine> out;
  for (const Keyed& k : keyed) out.append({k.text, k.count});
  return out;
}

// Flats with neither a type nor a number say nothing about a type, so they are left out; a deleted
// type keeps a group of its own ("Removed") instead of folding into the flats without one.
QList<TypeGroup> typeGroupsOf(const PairCounts& counts, const QHash<QString, FlatOption>& options,
                              const AppLocalizations& t) {
  struct Group {
    OptionId typeId;
    OptionLook look;
    QList<PairCount> numbers;
  };
  QList<Group> groups;
  for (const PairCount& c : counts.list) {
    if (!c.pair.first && !c.pair.second) continue;
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.typeId == c.pair.first; });
    // Inserting can move the list's storage, so g must be taken from insert's result rather than
    // kept from the search. Groups are told apart by id, so two deleted types give two groups
    // labelled "Removed".
    if (g == groups.end()) g = groups.insert(groups.end(), Group{c.pair.first, lookOf(c.pair.first, options, t), {}});
    auto n = std::find_if(g->numbers.begin(), g->numbers.end(), [&](const PairCount& x) { return x.pair.second == c.pair.second; });
    if (n == g->numbers.end()) g->numbers.append(c);
    else n->count += c.count;
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return std::tie(a.look.order, a.look.label) < std::tie(b.look.order, b.look.label);
  });
  QList<TypeGroup> out;
  for (const Group& g : groups) {
    TypeGroup group{.label = g.look.label};
    QList<std::pair<OptionLook, int>> numbers;
    for (const PairCount& n : g.numbers) {
      // The total also takes in flats without a number, which get no line. With 2 flats of one
      // number and 3 without any, the group has a total of 5 and a single line of 2.
      group.total += n.count;
      if (n.pair.second) numbers.append({lookOf(n.pair.second, options, t), n.count});
    }
    std::stable_sort(numbers.begin(), numbers.end(),
                     [](const auto& a, const auto& b) { return a.first.order < b.first.order; });
    for (const auto& [look, count] : numbers) group.lines.append({look.label, count});
    out.append(group);
  }
  return out;
}

}  // namespace

DayTotals buildDayTotals(const DayTotalsInput& in, const AppLocalizations& texts) {
  DayTotals out;
  QList<Flat> cleaned;
  PairCounts all;
  PairCounts cleaning;
  for (const DayListRow& row : in.rows) {
    const bool counts = statusCountsForCleaning(row.status);
    // When planning, a status other than empty is enough to choose a row, but
    // statusCountsForCleaning must hold as well. Otherwise countsTowardTotals decides alone.
    const bool chosen = in.planning ? (countsTowardTotals(row) || (row.status && *row.status != DayStatus::empty)) && counts
                                    : countsTowardTotals(row);
    if (!chosen) continue;
    if (in.hideReady && row.isReady()) continue;
    // A planned row with a status counts as a cleaning even if needsCleaning is false. With
    // hideReady, the finished half of a row is dropped while its open half still counts.
    const bool wantsCleaning = (row.needsCleaning() || (in.planning && row.status)) && counts &&
                               !(in.hideReady && row.cleaningDone());
    const bool wantsMaintenance = row.needsMaintenance() && !(in.hideReady && row.maintenanceDone());
    const Pair pair{row.flat.typeOptionId(), row.flat.numberOptionId()};
    ++out.rowCount;
    if (wantsCleaning) {
      ++out.cleanings;
      cleaned.append(row.flat);
      cleaning.add(pair);
      if (!pair.first && !pair.second) ++out.cleaningsWithoutType;
    }
    if (wantsMaintenance) ++out.jobs;
    // Such a row is already in both cleanings and jobs, so 5 cleanings and 3 jobs with 2 needing
    // both come from 6 rows.
    if (wantsCleaning && wantsMaintenance) ++out.needBoth;
    all.add(pair);
  }

  const LinenTotals linen = linenTotalsOf(cleaned, in.flatLinen, in.rules, in.setContents, in.sets, in.stockItems,
                                          texts.linenUnknownSet(), texts.stockUnknownItem());
  out.linenSets = linen.sets;
  out.linenItems = linen.items;
  out.setsWithoutContents = linen.setsWithoutContents;
  out.withoutLinenRule = linen.withoutLinenRule;
  // Flats with neither option are left out here, while cleaningCombos below gathers them under the
  // "not set" text.
  out.flatCombos = pairLines(all, in.options, texts, std::nullopt);
  out.typeGroups = typeGroupsOf(all, in.options, texts);
  out.cleaningCombos = pairLines(cleaning, in.options, texts, texts.flatOptionNotSet());
  return out;
}

}  // namespace app
