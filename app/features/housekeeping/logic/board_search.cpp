/*
 * Narrows rounds and jobs either by search text or by a set of flat ids. Each filter builds a new
 * list in the input's order and leaves the input untouched. Rounds are cut down place by place and
 * dropped when no place is left, while jobs are kept or dropped whole.
 */
#include "app/features/housekeeping/logic/board_search.h"

#include "app/core/auth/login_id.h"

namespace app {

namespace {

// The query must already be lower-cased, as only the candidate is lowered here; a missing name
// never matches.
bool matches(const std::optional<QString>& candidate, const QString& query) {
  return candidate && candidate->toLower().contains(query);
}

// The round with only the given places; everything else about it stays.
DailyAssignment withPlaces(const DailyAssignment& round, QList<AssignmentFlat> places) {
  DailyAssignment copy = round;
  copy.flats = std::move(places);
  return copy;
}

}  // namespace

QList<DailyAssignment> filterAssignments(const QList<DailyAssignment>& rounds, const PersonNameOf& personName,
                                         const std::function<std::optional<QString>(const AssignmentFlat&)>& placeName,
                                         const QString& search) {
  const QString query = normaliseUsername(search);
  // Returned early because an empty query is contained in every name, yet entries without names
  // would still drop out.
  if (query.isEmpty()) return rounds;
  QList<DailyAssignment> out;
  for (const DailyAssignment& round : rounds) {
    // A match on the person skips the place test: "ann" keeps all of Anna's places, even those
    // whose names lack "ann".
    if (matches(personName(round.housekeeperId), query)) {
      out.append(round);
      continue;
    }
    QList<AssignmentFlat> kept;
    for (const AssignmentFlat& place : round.flats)
      if (matches(placeName(place), query)) kept.append(place);
    if (!kept.isEmpty()) out.append(withPlaces(round, std::move(kept)));
  }
  return out;
}

QList<DailyAssignment> keepAssignmentFlats(const QList<DailyAssignment>& rounds, const QSet<QString>& flatIds) {
  QList<DailyAssignment> out;
  for (const DailyAssignment& round : rounds) {
    QList<AssignmentFlat> kept;
    // A place without a flat id is dropped before the id is read; an empty set therefore gives an
    // empty list.
    for (const AssignmentFlat& place : round.flats)
      if (place.flatId && flatIds.contains(*place.flatId)) kept.append(place);
    if (!kept.isEmpty()) out.append(withPlaces(round, std::move(kept)));
  }
  return out;
}

QList<MaintenanceJob> filterJobs(const QList<MaintenanceJob>& jobs, const PersonNameOf& personName,
                                 const std::function<std::optional<QString>(const MaintenanceJob&)>& placeName,
                                 const QString& search) {
  const QString query = normaliseUsername(search);
  if (query.isEmpty()) return jobs;
  QList<MaintenanceJob> out;
  for (const MaintenanceJob& job : jobs) {
    // The id is tested before it is read, so a job without a handyman can still match by its place
    // name.
    const bool byHandyman = job.handymanId && matches(personName(*job.handymanId), query);
    if (byHandyman || matches(placeName(job), query)) out.append(job);
  }
  return out;
}

QList<MaintenanceJob> keepJobFlats(const QList<MaintenanceJob>& jobs, const QSet<QString>& flatIds) {
  QList<MaintenanceJob> out;
  for (const MaintenanceJob& job : jobs)
    if (job.flatId && flatIds.contains(*job.flatId)) out.append(job);
  return out;
}

}  // namespace app
