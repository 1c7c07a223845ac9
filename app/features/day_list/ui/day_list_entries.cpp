/*
 * Turns the day's flats, building entries and view settings into one flat list of entries, and
 * patches that list when a single flat changes. dayListBody orders the rows, narrows them by
 * filter and search, gathers building entries into cards and then lays out cards, headings and
 * flats. patchDayListBody works on a body built earlier and refuses a change that could move, add
 * or hide a row. One row is copied into allRows, shownRows, its flat entry and the headings above
 * it, so a change has to reach each copy.
 */
#include "app/features/day_list/ui/day_list_entries.h"

#include "app/core/domain/day_list/logic/bulk_assign.h"
#include "app/l10n/app_localizations.h"

#include <algorithm>

namespace app {

namespace {

// Building entries with the same label share one card. The label also forms the card's key, so it
// must not repeat between groups.
struct CardGroup {
  QString label;
  QList<BuildingEntry> entries;
};

DayListEntry flatEntry(const DayListRow& row, const DayListBodyInput& in, int gap) {
  DayListEntry e;
  e.kind = DayListEntry::Kind::flat;
  e.key = QStringLiteral("flat-card-") + row.flat.id();
  e.row = row;
  e.linen = in.linen.value(row.flat.id());
  e.selected = in.selected.contains(row.flat.id());
  e.gapBelow = gap;
  return e;
}

DayListEntry cardEntry(const CardGroup& g) {
  DayListEntry e;
  e.kind = DayListEntry::Kind::building;
  e.key = QStringLiteral("building-round-") + g.label;
  e.title = g.label;
  e.buildings = g.entries;
  return e;
}

// `rows` may span several inner sections. assignKey is set only when at least one of them is
// assignable, and patchDayListBody keeps to the same rule later.
DayListEntry heading(const QString& key, const QString& title, const QList<DayListRow>& rows, bool indent, bool pin,
                     const QString& assignKey) {
  DayListEntry e;
  e.kind = DayListEntry::Kind::heading;
  e.key = key;
  e.title = title;
  e.count = int(rows.size());
  e.indent = indent;
  e.pinGlyph = pin;
  e.groupRows = rows;
  if (!assignableRows(rows).isEmpty()) e.assignKey = assignKey;
  e.gapBelow = 0;
  return e;
}

// Gives keys a fixed word where the outer section has no title, as in "subsection-null-North".
QString nullText(const std::optional<QString>& s) { return s.value_or(QStringLiteral("null")); }

}  // namespace

DayListBody dayListBody(const DayListBodyInput& in, const AppLocalizations& t) {
  DayListBody out;
  // The pending order goes on top of the normal one, and every list below is taken from allRows,
  // so a drag not yet saved shows everywhere.
  out.allRows = applyOptimisticOrder(orderDayListRows(in.rows), in.pendingOrder);
  const bool unassigned = in.groupBy == DayListGroupBy::unassigned;
  const bool filtered = unassigned || in.workOnly;
  // Both filters can apply together: a flat with only an arrival time passes workOnly but not
  // unassigned, which needs a status.
  const auto passes = [&](const DayListRow& r) {
    if (unassigned && !(r.status && !r.hasAssignees())) return false;
    if (in.workOnly && !(r.status || r.eta || r.hasAssignees())) return false;
    return true;
  };
  QList<DayListRow> candidates;
  // Names are collected before the search narrows the rows, so they don't shrink as the query
  // grows.
  for (const DayListRow& r : out.allRows)
    if (passes(r)) {
      candidates.append(r);
      out.candidateNames << r.flat.name();
    }
  out.shownRows = filterDayListRows(candidates, in.query);
  const QString q = in.query.trimmed().toLower();
  out.searching = !q.isEmpty();
  // An area id without a label counts as no area.
  const auto areaOf = [&](const DayListRow& r) -> std::optional<QString> {
    if (!r.flat.areaOptionId()) return std::nullopt;
    const auto it = in.areaLabels.constFind(*r.flat.areaOptionId());
    return it == in.areaLabels.constEnd() ? std::nullopt : std::optional<QString>(*it);
  };

  // Selection takes the flats with a status that the unassigned test and the search let through.
  QSet<QString> matching;
  if (out.searching)
    for (const DayListRow& r : filterDayListRows(out.allRows, in.query)) matching.insert(r.flat.id());
  for (const DayListRow& r : out.allRows)
    if (r.status && (!unassigned || !r.hasAssignees()) && (!out.searching || matching.contains(r.flat.id())))
      out.selectableIds << r.flat.id();
  // Under workOnly a shown flat may have no status and so not be selectable. With three flats with
  // a status and one with only an arrival time, the total is 3; without workOnly it is 4.
  out.selectionTotal = in.workOnly ? int(out.selectableIds.size()) : int(out.shownRows.size());

  QList<CardGroup> groups;
  if (!unassigned)
    for (const BuildingEntry& b : in.buildingEntries) {
      if (out.searching && !b.label.toLower().contains(q)) continue;
      // Groups keep the order in which their labels first appear.
      auto g = std::find_if(groups.begin(), groups.end(), [&](const CardGroup& x) { return x.label == b.label; });
      if (g == groups.end()) groups.append({b.label, {b}});
      else g->entries.append(b);
    }
  out.buildingGroups = int(groups.size());

  // Tested on all rows, not the shown ones, so the layout does not switch between grouped and
  // plain during a search.
  const bool anyBuilding = std::any_of(out.allRows.begin(), out.allRows.end(),
                                       [](const DayListRow& r) { return r.flat.buildingName().has_value(); });
  out.hasAreas = std::any_of(out.allRows.begin(), out.allRows.end(),
                             [](const DayListRow& r) { return r.flat.areaOptionId().has_value(); });
  switch (in.groupBy) {
    case DayListGroupBy::none: out.grouped = false; break;
    case DayListGroupBy::building: out.grouped = anyBuilding; break;
    case DayListGroupBy::area: out.grouped = out.hasAreas; break;
    case DayListGroupBy::areaBuilding: out.grouped = anyBuilding || out.hasAreas; break;
    case DayListGroupBy::unassigned: out.grouped = true; break;
  }
  if (in.workOnly) out.grouped = true;

  out.summary = out.searching || filtered ? t.listShownOfTotal(out.shownRows.size(), out.allRows.size())
                                          : dayListSummary(out.allRows, t, out.buildingGroups);

  // A matching card alone keeps the list from being empty. With flats on the day but none shown,
  // unassigned without a query gives allCovered, workOnly alone gives nothingPlanned, and any
  // query gives noMatch.
  if (out.shownRows.isEmpty() && groups.isEmpty()) {
    if (out.allRows.isEmpty()) out.empty = DayListEmpty::noFlats;
    else if (!in.workOnly || out.searching || unassigned)
      out.empty = !unassigned || out.searching ? DayListEmpty::noMatch : DayListEmpty::allCovered;
    else out.empty = DayListEmpty::nothingPlanned;
    return out;
  }

  if (!out.grouped) {
    for (const CardGroup& g : groups) out.entries.append(cardEntry(g));
    for (const DayListRow& r : out.shownRows) out.entries.append(flatEntry(r, in, 8));
    return out;
  }

  const bool nested = in.groupBy == DayListGroupBy::areaBuilding;
  // Both kinds of grouping are brought to the nested shape, a simple section holding one untitled
  // inner section, so a single loop can lay them out.
  QList<DayListNestedSection> sections;
  if (nested) {
    sections = groupNestedDayListRows(out.shownRows, areaOf);
  } else {
    DayListKey key;
    if (in.groupBy == DayListGroupBy::building) key = [](const DayListRow& r) { return r.flat.buildingName(); };
    else if (in.groupBy == DayListGroupBy::area) key = areaOf;
    else key = [](const DayListRow&) { return std::optional<QString>(); };
    for (const DayListSection& s : groupDayListRows(out.shownRows, key)) sections.append({s.title, {{std::nullopt, s.rows}}});
  }

  // With the building grouping, a building's card stands in its own group.
  const bool cardsInGroups = in.groupBy == DayListGroupBy::building;
  // Cards whose building has no shown flat would have no group to stand in, so they go to the top.
  // In the other groupings this set stays empty and all cards go there.
  QSet<QString> placed;
  if (cardsInGroups)
    for (const DayListRow& r : out.shownRows)
      if (const auto b = r.flat.buildingName()) placed.insert(*b);
  for (const CardGroup& g : groups)
    if (!placed.contains(g.label)) out.entries.append(cardEntry(g));

  for (const DayListNestedSection& s : sections) {
    if (s.title) {
      QList<DayListRow> all;
      for (const DayListSection& inner : s.sections) all += inner.rows;
      out.entries.append(heading(QStringLiteral("section-") + *s.title, *s.title, all, false, nested,
                                 QStringLiteral("section-assign-") + *s.title));
      if (cardsInGroups)
        for (const CardGroup& g : groups)
          if (g.label == *s.title) out.entries.append(cardEntry(g));
    }
    // Flats without a building get their own heading only beside titled buildings; alone in an
    // area they follow the area's heading directly.
    const bool someTitledInner = std::any_of(s.sections.begin(), s.sections.end(),
                                             [](const DayListSection& x) { return x.title.has_value(); });
    for (const DayListSection& inner : s.sections) {
      const QString outer = nullText(s.title);
      if (inner.title) {
        out.entries.append(heading(QStringLiteral("subsection-") + outer + QLatin1Char('-') + *inner.title, *inner.title,
                                   inner.rows, true, false,
                                   QStringLiteral("subsection-assign-") + outer + QLatin1Char('-') + *inner.title));
      } else if (nested && s.title && someTitledInner) {
        out.entries.append(heading(QStringLiteral("subsection-") + outer + QStringLiteral("-none"),
                                   t.listNoBuildingHeading(), inner.rows, true, false,
                                   QStringLiteral("subsection-assign-") + outer + QStringLiteral("-none")));
      }
      const int gap = s.title || inner.title ? 4 : 8;
      for (const DayListRow& r : inner.rows) out.entries.append(flatEntry(r, in, gap));
    }
    // Widens the space before the next section: a last flat with a gap of 4 ends with 12.
    if (s.title && !out.entries.isEmpty()) out.entries.last().gapBelow += 8;
  }
  return out;
}

// False means the body is untouched and must be built again; true means it now holds `row`.
// Indexes are appended to changedEntries, which is not cleared first and may be null.
bool patchDayListBody(DayListBody& body, const DayListRow& row, QList<int>* changedEntries) {
  if (body.empty != DayListEmpty::none) return false;
  const QString& id = row.flat.id();
  const auto at = std::find_if(body.allRows.begin(), body.allRows.end(),
                               [&](const DayListRow& r) { return r.flat.id() == id; });
  if (at == body.allRows.end()) return false;
  const DayListRow& old = *at;
  // Times compare by whole minutes: 09:30:10 and 09:30:45 both give 570. No time gives -1,
  // distinct from midnight's 0.
  const auto minutes = [](const std::optional<QTime>& t) { return t ? t->hour() * 60 + t->minute() : -1; };
  // Order, groups, filters, search and selection all read only these.
  if (!(old.flat == row.flat) || minutes(old.eta) != minutes(row.eta) || old.status != row.status ||
      old.hasAssignees() != row.hasAssignees())
    return false;
  // An equal row succeeds without reporting any entry. `old` refers to the stored row, so all
  // comparisons must come before the assignment.
  if (old == row) return true;
  *at = row;
  for (DayListRow& r : body.shownRows)
    if (r.flat.id() == id) {
      r = row;
      break;
    }
  // The loop runs to the end because a flat can sit in its own entry and under both an area and a
  // building heading. Linen, selection and gaps stay as they were.
  for (int i = 0; i < body.entries.size(); ++i) {
    DayListEntry& e = body.entries[i];
    if (e.kind == DayListEntry::Kind::flat && e.row.flat.id() == id) {
      e.row = row;
    } else if (e.kind == DayListEntry::Kind::heading) {
      const auto in = std::find_if(e.groupRows.begin(), e.groupRows.end(),
                                   [&](const DayListRow& r) { return r.flat.id() == id; });
      if (in == e.groupRows.end()) continue;
      *in = row;
      // "section-…" assigns through "section-assign-…", "subsection-…" through "subsection-assign-…".
      const QString key = e.key.left(int(e.key.indexOf(QLatin1Char('-'))) + 1) + QStringLiteral("assign-") +
                          e.key.mid(e.key.indexOf(QLatin1Char('-')) + 1);
      // A change of people can make the group's last assignable flat unassignable, or the reverse,
      // so the key is worked out again. Splitting at the first hyphen keeps those in titles:
      // "section-North-1" becomes "section-assign-North-1".
      e.assignKey = assignableRows(e.groupRows).isEmpty() ? QString() : key;
    } else {
      continue;
    }
    if (changedEntries) changedEntries->append(i);
  }
  return true;
}

}  // namespace app
