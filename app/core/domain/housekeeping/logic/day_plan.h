#pragma once
// The rules of the managers' planning screens: which rounds a search keeps, how a round's size and a
// place's "added by" read, what a day of the cleaning calendar shows, how late unfinished work is and
// the line that dates a list of undone work.
#include "app/core/auth/profile.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/logic/day_summary.h"
#include "app/core/orgs/profiles_by_id.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

class AppLocalizations;

// One day's numbers in a month grid: the two counts, or a label in their place, and the bar.
struct MonthStat {
  int count = 0;
  int people = 0;
  double progress = 0;
  // A past day with work left undone: its bar is all red.
  bool missed = false;
  std::optional<QString> label;
  bool operator==(const MonthStat&) const = default;
};

// The cleaning calendar's numbers of a day: planned and waiting places from today on, planned ones
// only before today; none without a summary or with nothing to count.
[[nodiscard]] std::optional<MonthStat> cleaningStatOf(const std::optional<DaySummary>& summary, const QDate& date,
                                                      const QDate& today);

// The first day of the month `delta` months from `month`'s, across year ends.
[[nodiscard]] QDate shiftMonth(const QDate& month, int delta);

// The rounds, in their order, whose housekeeper's name or any place's name holds the query.
[[nodiscard]] QList<DailyAssignment> visibleRounds(const QList<DailyAssignment>& rounds,
                                                   const ProfilesById& people, const QString& query,
                                                   const AppLocalizations& texts);

// "2 flats · 1 building", "3 buildings", "0 flats".
[[nodiscard]] QString roundSizeText(const DailyAssignment& round, const AppLocalizations& texts);

// Who added a place, when it was someone known other than the round's planner.
[[nodiscard]] std::optional<QString> addedByName(const AssignmentFlat& place, const DailyAssignment& round,
                                                 const ProfilesById& people);

// Flat id -> the names of the other rounds' housekeepers that day who hold it ("Someone" when unknown).
[[nodiscard]] QHash<QString, QStringList> othersOnDay(const QList<DailyAssignment>& rounds, const QString& exceptRoundId,
                                                      const ProfilesById& people,
                                                      const QString& someone);

// "Yesterday", "3 days ago", or nothing for today, later days or without a today.
[[nodiscard]] QString lateLabel(const QDate& workDay, const std::optional<QDate>& today,
                                const AppLocalizations& texts);

// "From Mon 3 Mar", "Both from …", "All from …" for one distinct day, "Oldest from …" for several.
[[nodiscard]] QString notDoneLine(const AppLocalizations& texts, const QList<QDate>& dates);

}  // namespace app
