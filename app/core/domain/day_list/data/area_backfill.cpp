/*
 * Gives one worker the flats that already have a plan on the days of newly saved shifts. Flats,
 * day statuses and, for cleaning, existing rounds are read up front for the whole span; then each
 * day is handled in turn from those lists. The two pick functions decide without any I/O which
 * flats qualify, and the loop writes the outcome through the housekeeping repository, awaiting
 * each write before the next. The running total decides whether the day list is renewed at the
 * end.
 */
#include "app/core/domain/day_list/data/area_backfill.h"

#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/domain/day_list/logic/bulk_assign.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_repository.h"

#include <algorithm>

namespace app {

QStringList backfillCleaningPicks(const QList<Flat>& flats, const QHash<QString, DayStatus>& statuses,
                                  const QSet<QString>& inRound, const QStringList& areaIds,
                                  const QStringList& buildingIds) {
  QStringList out;
  for (const Flat& flat : flats)
    if (statuses.contains(flat.id()) && !inRound.contains(flat.id()) && coversFlat(areaIds, buildingIds, flat))
      out << flat.id();
  return out;
}

// The marked ids are collected first so the result can follow the order of flats rather than that
// of rows.
QStringList backfillMaintenancePicks(const QList<Flat>& flats, const QList<FlatDayStatusRow>& rows,
                                     const QStringList& areaIds, const QStringList& buildingIds) {
  QSet<QString> marked;
  for (const FlatDayStatusRow& row : rows)
    if (row.flags.maintenance) marked.insert(row.flatId);
  QStringList out;
  for (const Flat& flat : flats)
    if (marked.contains(flat.id()) && coversFlat(areaIds, buildingIds, flat)) out << flat.id();
  return out;
}

QCoro::Task<int> backfillAreaAssignments(pobi::ProviderContainer& container, BackfillArgs args) {
  if (args.days.isEmpty() || (args.areaIds.isEmpty() && args.buildingIds.isEmpty())) co_return 0;
  // std::unique drops only neighbouring duplicates, so the sort must come first: 5, 3, 5 May
  // becomes 3, 5 May. A day handled twice would be picked twice, because the rounds are read once,
  // before any write. Sorting also makes the first and last entries the bounds of the range reads.
  QList<QDate> days = args.days;
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  const QDate first = days.first();
  const QDate last = days.last();

  const DayListRepository dayList = container.read(dayListRepositoryProvider);
  const HousekeepingRepository rounds = container.read(housekeepingRepositoryProvider);
  auto flatsRead = container.future(flatsProvider);
  const QList<Flat> flats = co_await std::move(flatsRead);
  auto statusRead = dayList.statusesInRange(first, last);
  const QMap<QDate, QList<FlatDayStatusRow>> byDay = co_await std::move(statusRead);
  QList<DailyAssignment> roundsRead;
  if (coversCleaning(args.kind)) {
    auto reading = rounds.assignmentsInRange(first, last);
    roundsRead = co_await std::move(reading);
  }

  int total = 0;
  for (const QDate& day : days) {
    const QList<FlatDayStatusRow> rows = byDay.value(day);
    // The range reads also return days between the saved shifts; looping over days leaves those
    // out.
    if (rows.isEmpty()) continue;
    if (coversCleaning(args.kind)) {
      QSet<QString> inRound;
      // Flats from every round the worker has that day count as taken, but the next position comes
      // from the first matching round alone. If that one holds 4 flats, new ones go to 4, 5 and so
      // on; with no round they start at 0.
      std::optional<int> firstRoundLength;
      for (const DailyAssignment& round : roundsRead) {
        if (round.housekeeperId != args.workerId || round.workDate != day) continue;
        if (!firstRoundLength) firstRoundLength = int(round.flats.size());
        for (const AssignmentFlat& place : round.flats)
          if (place.flatId) inRound.insert(*place.flatId);
      }
      // Rows with only an arrival time or reminders are left out, so they never lead to a cleaning
      // pick. Every picked flat therefore has an entry when its occupancy is looked up below.
      QHash<QString, DayStatus> statuses;
      for (const FlatDayStatusRow& row : rows)
        if (row.status) statuses.insert(row.flatId, *row.status);
      const QStringList picked = backfillCleaningPicks(flats, statuses, inRound, args.areaIds, args.buildingIds);
      if (!picked.isEmpty()) {
        auto ensuring = rounds.ensureAssignment(args.managerId, day, args.workerId, args.orgId);
        const QString round = co_await std::move(ensuring);
        int position = firstRoundLength.value_or(0);
        for (const QString& flatId : picked) {
          auto adding = rounds.addFlatToAssignment(
              round, position++, PlaceToAdd{.flatId = flatId, .occupancy = occupancyFor(statuses.value(flatId))});
          co_await std::move(adding);
        }
        total += int(picked.size());
      }
    }
    if (coversMaintenance(args.kind)) {
      const QStringList picked = backfillMaintenancePicks(flats, rows, args.areaIds, args.buildingIds);
      if (!picked.isEmpty()) {
        auto assigning = rounds.assignPlaces(day, picked, {}, QStringList{args.workerId});
        const AssignedPlaces made = co_await std::move(assigning);
        // Counts the jobs the call reports, not the flats picked, as the two may differ.
        total += made.jobs;
      }
    }
  }
  if (total > 0) invalidateDayListIn(container);
  co_return total;
}

}  // namespace app
