/*
 * Works out what a day plan shows: the calendar figures of a day, the rounds that match a search,
 * and short texts on size, lateness and unfinished work. The functions keep no state and do not
 * call each other. People are looked up in ProfilesById, which may not hold them, so each lookup
 * handles a null profile in its own way.
 */
#include "app/core/domain/housekeeping/logic/day_plan.h"

#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/util/search_match.h"
#include "app/l10n/app_localizations.h"

#include <algorithm>

namespace app {

std::optional<MonthStat> cleaningStatOf(const std::optional<DaySummary>& summary, const QDate& date,
                                        const QDate& today) {
  if (!summary) return std::nullopt;
  const bool past = date < today;
  // Waiting flats count only from today on: with 6 flats and 2 waiting, a past day shows 6 and
  // today shows 8.
  const int count = past ? summary->flats : summary->flats + summary->waiting;
  // For a past day the count is also the divisor below, so this return keeps it above zero; 3
  // finished of 6 then give 0.5.
  if (count <= 0) return std::nullopt;
  const double progress = past ? double(summary->finished) / summary->flats : summary->plannedProgress();
  return MonthStat{.count = count, .people = summary->housekeepers, .progress = progress};
}

QDate shiftMonth(const QDate& month, int delta) {
  // Counting months from zero lets a shift cross the year without a special case: December 2024
  // plus 1 is 24300, which gives year 2025, remainder 0, so January. The day of the month is
  // dropped.
  const int index = month.year() * 12 + (month.month() - 1) + delta;
  return QDate(index / 12, index % 12 + 1, 1);
}

QList<DailyAssignment> visibleRounds(const QList<DailyAssignment>& rounds, const ProfilesById& people,
                                     const QString& query, const AppLocalizations& texts) {
  QList<DailyAssignment> out;
  for (const DailyAssignment& round : rounds) {
    std::vector<std::optional<QString>> searched;
    const Profile* person = people.find(round.housekeeperId);
    // An unknown person adds an empty text instead of dropping the round, which can still be found
    // by its places.
    searched.push_back(person ? person->name().value_or(QString()) : QString());
    for (const AssignmentFlat& place : round.flats) searched.push_back(place.placeName(texts));
    if (searchMatches(query, searched)) out.append(round);
  }
  return out;
}

QString roundSizeText(const DailyAssignment& round, const AppLocalizations& texts) {
  int buildings = 0;
  for (const AssignmentFlat& place : round.flats) buildings += place.buildingOptionId ? 1 : 0;
  const int flats = int(round.flats.size()) - buildings;
  // Tested first, so a round without any places reads as zero flats.
  if (buildings == 0) return texts.notifRoundFlats(flats);
  if (flats == 0) return texts.dayBuildingCount(buildings);
  return texts.notifRoundFlats(flats) + QStringLiteral(" · ") + texts.dayBuildingCount(buildings);
}

std::optional<QString> addedByName(const AssignmentFlat& place, const DailyAssignment& round,
                                   const ProfilesById& people) {
  // Someone is named only when a person other than the round's creator added the place.
  if (!place.createdBy || place.createdBy == round.createdBy) return std::nullopt;
  const Profile* person = people.find(*place.createdBy);
  if (!person) return std::nullopt;
  return person->name();
}

QHash<QString, QStringList> othersOnDay(const QList<DailyAssignment>& rounds, const QString& exceptRoundId,
                                        const ProfilesById& people, const QString& someone) {
  QHash<QString, QStringList> out;
  for (const DailyAssignment& round : rounds) {
    if (round.id == exceptRoundId) continue;
    const Profile* person = people.find(round.housekeeperId);
    const QString name = person ? person->name().value_or(someone) : someone;
    for (const AssignmentFlat& place : round.flats)
      if (place.flatId) out[*place.flatId].append(name);
  }
  return out;
}

QString lateLabel(const QDate& workDay, const std::optional<QDate>& today, const AppLocalizations& texts) {
  if (!today) return {};
  // Positive when the work day lies before today; today and later days fall through to an empty
  // label.
  const qint64 days = workDay.daysTo(*today);
  if (days == 1) return texts.dayYesterday();
  if (days > 1) return texts.dayDaysAgo(int(days));
  return {};
}

QString notDoneLine(const AppLocalizations& texts, const QList<QDate>& dates) {
  QList<QDate> days;
  for (const QDate& d : dates)
    if (!days.contains(d)) days.append(d);
  if (days.isEmpty()) return {};
  std::sort(days.begin(), days.end());
  const QString first = formatWallPattern(WallTime(days.first()), QStringLiteral("EEE d MMM"), texts.localeName());
  // The choice depends on distinct days but the number counts every entry: three entries on one
  // day give 3 with that day, while entries on the 4th and 5th name only the 4th.
  if (days.size() == 1) return texts.notDoneAllFrom(int(dates.size()), first);
  return texts.notDoneOldestFrom(first);
}

}  // namespace app
