#pragma once
// What the day list shows for a set of rows and the screen's choices: the entries of the list
// (headings, building cards, flats), the summary, what can be selected and which empty state
// stands when nothing is left. Pure, so every rule of the body is testable without a window.

#include "app/features/day_list/logic/day_list_groups.h"
#include "app/features/day_list/ui/day_list_view.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

struct DayListBodyInput {
  QList<DayListRow> rows;
  QList<BuildingEntry> buildingEntries;
  DayListGroupBy groupBy = DayListGroupBy::building;
  bool workOnly = false;
  QString query;
  std::optional<QStringList> pendingOrder;
  QHash<QString, QString> areaLabels;  // area option id -> label
  QHash<QString, QList<TotalLine>> linen;
  QSet<QString> selected;
};

enum class DayListEmpty { none, noFlats, noMatch, allCovered, nothingPlanned };

struct DayListBody {
  QList<DayListRow> allRows;    // in the day's order
  QList<DayListRow> shownRows;  // after the filters and the search
  QList<DayListEntry> entries;
  QString summary;
  QStringList selectableIds;
  int selectionTotal = 0;
  int buildingGroups = 0;
  bool grouped = false;
  bool searching = false;
  DayListEmpty empty = DayListEmpty::none;
  // The names of the flats that passed the filters, for "Did you mean".
  QStringList candidateNames;
  bool hasAreas = false;
};

[[nodiscard]] DayListBody dayListBody(const DayListBodyInput& in, const AppLocalizations& texts);

// One flat's row changed without moving it (same flat, time to the minute, status and whether
// anybody works there): its entry and the headings of its groups take the new row in place, and
// `changedEntries` gets their indexes. False, with the body untouched, for any other change: the
// body must then be made again from the input.
[[nodiscard]] bool patchDayListBody(DayListBody& body, const DayListRow& row, QList<int>* changedEntries = nullptr);

}  // namespace app
