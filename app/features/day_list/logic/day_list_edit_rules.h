#pragma once
// The rules behind the day list's edits: what the list shows ahead of a bulk write, who may check a
// flat's cleaning, which selected flats can be taken off the day, and what the assign sheet answers.

#include "app/core/domain/day_list/logic/day_list_rows.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace app {

class Profile;

// What the screen shows before the server confirms a bulk change.
struct DayListOverlays {
  QSet<QString> clearedFlats;
  // Flat id -> the status to show (none keeps the row's) and the reminders to add.
  QHash<QString, std::pair<std::optional<DayStatus>, DayFlags>> statusOverrides;
  // Flat id -> people planned there and not yet written.
  QHash<QString, QList<DayListAssignee>> addedAssignees;
  // Round place id -> a check just submitted and not yet read back.
  QHash<QString, FlatCheck> pendingChecks;
  [[nodiscard]] bool isEmpty() const {
    return clearedFlats.isEmpty() && statusOverrides.isEmpty() && addedAssignees.isEmpty() && pendingChecks.isEmpty();
  }
};

// Cleared flats lose everything but the flat; overrides set the status and add reminders; planned
// people follow the row's own, unless the row already has that person in that kind; a pending check
// stands on its cleaning until the cleaning carries one.
[[nodiscard]] QList<DayListRow> applyDayListOverlays(QList<DayListRow> rows, const DayListOverlays& overlays);
// Drops the pending checks whose place now carries a check in the day's rounds.
void dropConfirmedChecks(QHash<QString, FlatCheck>& pending, const QList<DailyAssignment>& rounds);

// The reminders of both: each on when on in either.
[[nodiscard]] DayFlags unionOf(const DayFlags& a, const DayFlags& b);

// The row's unchecked finished cleanings that the member neither did nor finished.
[[nodiscard]] QList<DayListAssignee> signableCleanings(const DayListRow& row, const Profile* me);
[[nodiscard]] bool canCheckRow(const DayListRow& row, const Profile* me);
[[nodiscard]] bool canOpenCheckRow(const DayListRow& row, const Profile* me);

// What checking a flat opens: the cleanings the check covers and whether the member may sign it.
struct CheckTargets {
  QStringList recordIds;
  bool maySign = false;
};
// None when there is nothing to open.
[[nodiscard]] std::optional<CheckTargets> checkTargets(const DayListRow& row, const Profile& me);

// Selected rows split into those where work has started (kept) and the rest (to clear), in order.
struct ClearSplit {
  QList<DayListRow> kept;
  QList<DayListRow> toClear;
};
[[nodiscard]] ClearSplit splitForClearing(const QList<DayListRow>& rows);

// The answer of the assign sheet: people added and people taken off, with the handyman's note.
struct AssignResult {
  QStringList housekeepersAdded;
  QStringList handymenAdded;
  QList<DayListAssignee> removed;
  std::optional<QString> jobNote;
  // A note alone changes nothing.
  [[nodiscard]] bool isEmpty() const {
    return housekeepersAdded.isEmpty() && handymenAdded.isEmpty() && removed.isEmpty();
  }
};

// The ticks of the sheet against the flat's people (`seed`, empty for several flats): who is new and
// who was unticked; started work is never taken off. The note is trimmed, blank gives none.
[[nodiscard]] AssignResult assignResultOf(const QList<DayListAssignee>& seed, const QStringList& cleaning,
                                          const QStringList& maintenance, const QString& note);

// The people whose name (or "Unnamed") holds the trimmed search text, any case; all for a blank one.
[[nodiscard]] QList<Profile> matchingPeople(const QList<Profile>& people, const QString& search);

}  // namespace app
