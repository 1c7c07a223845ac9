/*
 * Holds the day list's rules as free functions that change no stored data: laying unsaved edits
 * over the rows, deciding whose cleaning a member may check, splitting rows for clearing, and
 * working out what an assignment changed. The check rules build on signableCleanings, so the test
 * for a row's check action and the choice of its targets agree on what counts as someone else's
 * work.
 */
#include "app/features/day_list/logic/day_list_edit_rules.h"

#include "app/core/auth/profile.h"

namespace app {

DayFlags unionOf(const DayFlags& a, const DayFlags& b) {
  return {a.deepCleaning || b.deepCleaning, a.maintenance || b.maintenance, a.earlyCheckin || b.earlyCheckin,
          a.lateCheckout || b.lateCheckout};
}

QList<DayListRow> applyDayListOverlays(QList<DayListRow> rows, const DayListOverlays& overlays) {
  if (overlays.isEmpty()) return rows;
  for (DayListRow& row : rows) {
    const QString id = row.flat.id();
    if (overlays.clearedFlats.contains(id)) {
      // Clearing wins over the other overlays: the row keeps its flat alone, and the continue
      // stops planned people or statuses from being laid back on it.
      row = DayListRow{.flat = row.flat};
      continue;
    }
    if (const auto it = overlays.statusOverrides.constFind(id); it != overlays.statusOverrides.constEnd()) {
      // An override without a status changes flags alone. Flags are joined, so an override can
      // switch one on but never off.
      if (it->first) row.status = it->first;
      row.flags = unionOf(row.flags, it->second);
    }
    if (const auto it = overlays.addedAssignees.constFind(id); it != overlays.addedAssignees.constEnd()) {
      for (const DayListAssignee& added : *it) {
        // The same person may stand on a flat once per kind, so a planned cleaning is still added
        // beside that person's maintenance. Skipping matches keeps a person from showing twice
        // once the written row arrives.
        const bool there = std::any_of(row.assignees.cbegin(), row.assignees.cend(), [&](const DayListAssignee& a) {
          return a.personId == added.personId && a.kind == added.kind;
        });
        if (!there) row.assignees.append(added);
      }
    }
    // Runs after the planned people are appended, and a check already on the row is kept over the
    // pending one.
    if (!overlays.pendingChecks.isEmpty())
      for (DayListAssignee& a : row.assignees)
        if (const auto it = overlays.pendingChecks.constFind(a.recordId); it != overlays.pendingChecks.constEnd() && !a.check)
          a.check = *it;
  }
  return rows;
}

// Forgets a pending check once the loaded rounds carry a check for the same place; the others stay
// and keep showing through the overlay.
void dropConfirmedChecks(QHash<QString, FlatCheck>& pending, const QList<DailyAssignment>& rounds) {
  if (pending.isEmpty()) return;
  for (const DailyAssignment& round : rounds)
    for (const AssignmentFlat& place : round.flats)
      if (place.check) pending.remove(place.id);
}

// Leaves out cleanings the member was assigned to or finished, so nobody signs off their own work;
// without a member the list is empty.
QList<DayListAssignee> signableCleanings(const DayListRow& row, const Profile* me) {
  QList<DayListAssignee> out;
  if (!me) return out;
  for (const DayListAssignee& a : row.cleaningToCheck())
    if (a.personId != me->id() && a.finishedBy != me->id()) out.append(a);
  return out;
}

bool canCheckRow(const DayListRow& row, const Profile* me) {
  return me && me->hasAdminAccess() && !signableCleanings(row, me).isEmpty();
}

bool canOpenCheckRow(const DayListRow& row, const Profile* me) {
  return me && me->hasAdminAccess() && row.latestCheck().has_value();
}

// Picks the first group that is not empty: cleanings still to sign, then checked ones of other
// people, then checked ones including the member's own. With one checked cleaning by the member
// and one by a colleague, only the colleague's is returned and maySign is true; with the member's
// alone, it is returned with maySign false.
std::optional<CheckTargets> checkTargets(const DayListRow& row, const Profile& me) {
  const QList<DayListAssignee> signable = signableCleanings(row, &me);
  QList<DayListAssignee> checked;
  QList<DayListAssignee> checkedByOthers;
  for (const DayListAssignee& a : row.assignees) {
    if (a.kind != AssigneeKind::cleaning || !a.check) continue;
    checked.append(a);
    if (a.personId != me.id() && a.finishedBy != me.id()) checkedByOthers.append(a);
  }
  const QList<DayListAssignee>& targets = !signable.isEmpty() ? signable : !checkedByOthers.isEmpty() ? checkedByOthers : checked;
  if (targets.isEmpty()) return std::nullopt;
  CheckTargets out;
  out.maySign = !signable.isEmpty() || !checkedByOthers.isEmpty();
  for (const DayListAssignee& a : targets) out.recordIds << a.recordId;
  return out;
}

ClearSplit splitForClearing(const QList<DayListRow>& rows) {
  ClearSplit out;
  for (const DayListRow& row : rows) {
    const bool started = std::any_of(row.assignees.cbegin(), row.assignees.cend(),
                                     [](const DayListAssignee& a) { return a.started || a.finished; });
    (started ? out.kept : out.toClear).append(row);
  }
  return out;
}

// Compares the ticked people with those the row started from, per kind. With A (started) and B
// seeded for cleaning and only C ticked, B is removed, C is added, and A stays because work has
// begun.
AssignResult assignResultOf(const QList<DayListAssignee>& seed, const QStringList& cleaning,
                            const QStringList& maintenance, const QString& note) {
  AssignResult out;
  const auto inSeed = [&](AssigneeKind kind, const QString& id) {
    return std::any_of(seed.cbegin(), seed.cend(),
                       [&](const DayListAssignee& a) { return a.kind == kind && a.personId == id; });
  };
  for (const DayListAssignee& a : seed) {
    const QStringList& ticked = a.kind == AssigneeKind::cleaning ? cleaning : maintenance;
    if (!ticked.contains(a.personId) && !a.started) out.removed.append(a);
  }
  for (const QString& id : cleaning)
    if (!inSeed(AssigneeKind::cleaning, id)) out.housekeepersAdded << id;
  for (const QString& id : maintenance)
    if (!inSeed(AssigneeKind::maintenance, id)) out.handymenAdded << id;
  const QString trimmed = note.trimmed();
  if (!trimmed.isEmpty()) out.jobNote = trimmed;
  return out;
}

QList<Profile> matchingPeople(const QList<Profile>& people, const QString& search) {
  const QString q = search.trimmed().toLower();
  // A blank search keeps the whole list; otherwise matches keep their order.
  if (q.isEmpty()) return people;
  QList<Profile> out;
  for (const Profile& p : people)
    if (p.displayName().toLower().contains(q)) out.append(p);
  return out;
}

}  // namespace app
