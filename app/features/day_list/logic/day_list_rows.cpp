/*
 * Joins the day's rounds, jobs, statuses and flats into one row per flat, then answers questions
 * about those rows. People are first gathered by flat id and afterwards looked up for each flat.
 * The row predicates read only the gathered people, and the board counts combine them with the
 * flat's status.
 */
#include "app/features/day_list/logic/day_list_rows.h"

#include <algorithm>

namespace app {

namespace {

// Unlike std::all_of, this is false when nobody of that kind is there, so a flat without cleaners
// never passes as cleaned.
template <typename Test>
bool allOf(const QList<DayListAssignee>& people, AssigneeKind kind, Test test) {
  bool any = false;
  for (const DayListAssignee& a : people) {
    if (a.kind != kind) continue;
    any = true;
    if (!test(a)) return false;
  }
  return any;
}

bool anyOf(const QList<DayListAssignee>& people, AssigneeKind kind) {
  return std::any_of(people.begin(), people.end(), [kind](const DayListAssignee& a) { return a.kind == kind; });
}

}  // namespace

bool DayListRow::needsCleaning() const { return anyOf(assignees, AssigneeKind::cleaning); }
bool DayListRow::needsMaintenance() const { return anyOf(assignees, AssigneeKind::maintenance); }
bool DayListRow::cleaningDone() const {
  return allOf(assignees, AssigneeKind::cleaning, [](const DayListAssignee& a) { return a.finished; });
}
bool DayListRow::maintenanceDone() const {
  return allOf(assignees, AssigneeKind::maintenance, [](const DayListAssignee& a) { return a.finished; });
}
// The first test is needed because std::all_of is true for an empty list.
bool DayListRow::isReady() const {
  return hasAssignees() &&
         std::all_of(assignees.begin(), assignees.end(), [](const DayListAssignee& a) { return a.finished; });
}
bool DayListRow::cleaningChecked() const {
  return cleaningDone() &&
         allOf(assignees, AssigneeKind::cleaning, [](const DayListAssignee& a) { return a.check.has_value(); });
}
// One cleaning with remarks and no fixedAt is enough; a later fix closes only its own check.
bool DayListRow::hasOpenRemarks() const {
  return std::any_of(assignees.begin(), assignees.end(), [](const DayListAssignee& a) {
    return a.kind == AssigneeKind::cleaning && a.check && a.check->verdict == CheckVerdict::remarks && !a.check->fixedAt;
  });
}

QList<DayListRow> buildDayListRows(const QList<DailyAssignment>& rounds, const QList<Flat>& flats,
                                   const QList<MaintenanceJob>& jobs, const QHash<QString, DayStatus>& statuses) {
  QHash<QString, QList<DayListAssignee>> people;
  for (const DailyAssignment& round : rounds)
    for (const AssignmentFlat& place : round.flats) {
      // A place without a flat id has no row to land on.
      if (!place.flatId) continue;
      people[*place.flatId].append({.check = place.check,
                                    .finishedBy = place.finishedBy,
                                    .personId = round.housekeeperId,
                                    .kind = AssigneeKind::cleaning,
                                    .recordId = place.id,
                                    .started = place.progress != Progress::notStarted,
                                    .finished = place.progress == Progress::finished});
    }
  // Jobs are appended after the rounds, which puts cleaners ahead of handymen in each flat's list.
  for (const MaintenanceJob& job : jobs) {
    if (!job.flatId || !job.handymanId) continue;
    people[*job.flatId].append({.personId = *job.handymanId,
                                .kind = AssigneeKind::maintenance,
                                .recordId = job.id,
                                .started = job.progress != JobProgress::notStarted,
                                .finished = job.progress == JobProgress::finished});
  }
  QList<DayListRow> rows;
  rows.reserve(flats.size());
  for (const Flat& flat : flats) {
    // A flat missing from the hash gets no status rather than a default one.
    const auto status = statuses.constFind(flat.id());
    rows.append({.flat = flat,
                 .status = status == statuses.constEnd() ? std::nullopt : std::optional<DayStatus>(*status),
                 .assignees = people.value(flat.id())});
  }
  return rows;
}

bool statusCountsForCleaning(const std::optional<DayStatus>& status) {
  return !status || *status == DayStatus::turnover || *status == DayStatus::checkout || *status == DayStatus::service;
}

// A row without a status differs from DayStatus::empty, so it still counts when somebody works
// there.
bool countsTowardTotals(const DayListRow& row) { return row.hasAssignees() && row.status != DayStatus::empty; }

bool needsBoth(const DayListRow& row) {
  return countsTowardTotals(row) && row.needsCleaning() && statusCountsForCleaning(row.status) &&
         row.needsMaintenance();
}

QSet<QString> bothPlaceIds(const QList<DayListRow>& rows) {
  QSet<QString> out;
  for (const DayListRow& row : rows)
    if (needsBoth(row)) out.insert(row.flat.id());
  return out;
}

// Each row can raise several counters. A checkout flat with a finished cleaner and an unfinished
// handyman adds one to assigned, cleanings, jobs and needBoth, and nothing to ready. A flat with
// people but status empty adds nothing at all.
BoardCounts boardCounts(const QList<DayListRow>& rows) {
  BoardCounts c;
  for (const DayListRow& row : rows) {
    if (!countsTowardTotals(row)) continue;
    ++c.assigned;
    c.ready += row.isReady() ? 1 : 0;
    c.cleanings += row.needsCleaning() && statusCountsForCleaning(row.status) ? 1 : 0;
    c.jobs += row.needsMaintenance() ? 1 : 0;
    c.needBoth += needsBoth(row) ? 1 : 0;
  }
  return c;
}

}  // namespace app
