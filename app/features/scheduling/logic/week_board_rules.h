#pragma once
// The week board's rules, apart from its views: the cards of a day and their groups, the line a
// shift's clash with time off reads, who counts as away on a day and in a week and how that is worded,
// and the week's summary and totals. The caller passes the zone, the members and the moment.

#include "app/core/domain/scheduling/data/availability_models.h"
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/domain/scheduling/data/scheduling_models.h"
#include "app/core/orgs/profiles_by_id.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

// The text kept as one left-to-right run when the language is Arabic; otherwise as it is.
[[nodiscard]] QString ltrRun(const AppLocalizations& texts, const QString& text);
// "Planned by {name}" with the name isolated, so a Latin name in an Arabic line (or an Arabic one in
// English) stays one run and the line lays out in the language's order.
[[nodiscard]] QString plannerLine(const AppLocalizations& texts, const QString& name);

// The name of the member who created the shift, when known and named.
[[nodiscard]] std::optional<QString> plannerName(const PlannedShift& shift, const ProfilesById& profiles);

// Whether both ends are at midnight in the zone and at least 23 hours apart.
[[nodiscard]] bool wholeDays(const Unavailability& entry, const QString& zone);
// The first of the viewer's zone, the worker's own and the organisation's in which the entry is whole days.
[[nodiscard]] std::optional<QString> wholeDayZone(const Unavailability& entry, const std::optional<QString>& workerZone,
                                                  const QString& zone);
// "09:00–12:00" as the zone's clock shows the entry.
[[nodiscard]] QString entryTimes(const AppLocalizations& texts, const Unavailability& entry, const QString& zone);

// What a shift's worker being away during it reads; none for an open shift or nobody away.
[[nodiscard]] std::optional<QString> clashLine(const AppLocalizations& texts, const PlannedShift& shift,
                                               const QList<Unavailability>& entries, const QString& zone,
                                               const QHash<QString, std::optional<QString>>& workerZones);

// The publish question's body: what publishing does, then each draft whose worker is away during it
// ("name · day · clash line", by start, the first few), so nobody is put on their time off unawares.
[[nodiscard]] QString publishBody(const AppLocalizations& texts, const QList<PlannedShift>& shifts,
                                  const QList<Unavailability>& entries, const QString& zone,
                                  const QHash<QString, std::optional<QString>>& workerZones,
                                  const ProfilesById& members);

// Whether an entry that blocks `day` in the viewer's zone counts as away on it: a whole-day entry
// only on the days it names where it is whole.
[[nodiscard]] bool awayOnDay(const Unavailability& entry, QDate day, const QString& zone,
                             const std::optional<QString>& workerZone);
// The entries that make someone away on the day, in their order.
[[nodiscard]] QList<Unavailability> awayEntriesOn(const QList<Unavailability>& entries, QDate day, const QString& zone,
                                                  const QHash<QString, std::optional<QString>>& memberZones);
// The entries that make someone away in the week beginning on `weekStart`.
[[nodiscard]] QList<Unavailability> weekAway(const QList<Unavailability>& entries, QDate weekStart, const QString& zone,
                                             const QHash<QString, std::optional<QString>>& memberZones);
// The long and the short words of when someone is away.
[[nodiscard]] QString awayWhen(const AppLocalizations& texts, const Unavailability& entry, const QString& zone,
                               const std::optional<QString>& workerZone);
[[nodiscard]] QString awayWhenShort(const AppLocalizations& texts, const Unavailability& entry, const QString& zone,
                                    const std::optional<QString>& workerZone);

// The shifts of the day that pass the filter, grouped: shifts of one group id with the same start and
// end stand together; a shift without a group alone. Groups keep the order of their first shift.
[[nodiscard]] QList<QList<PlannedShift>> dayGroups(const QList<PlannedShift>& shifts, QDate day, const QString& zone,
                                                   const std::optional<QString>& filter);
// The same for each day of the week beginning on `weekStart`, reading each shift's day once.
[[nodiscard]] std::array<QList<QList<PlannedShift>>, 7> weekDayGroups(const QList<PlannedShift>& shifts, QDate weekStart,
                                                                     const QString& zone,
                                                                     const std::optional<QString>& filter);
// Whether the filter ("colour:<name>", "worker:<id>" or none) lets the shift through.
[[nodiscard]] bool filterMatches(const std::optional<QString>& filter, const PlannedShift& shift);

// The group key a copy into `week` sends. A retry sends the key kept for the week. A fresh copy drops a
// kept key whose copy has landed (a loaded shift carries it) and keeps using one that has not; without
// a key it stores a new one from `newKey`.
[[nodiscard]] QString copyKeyToSend(QHash<QDate, QString>& keys, QDate week, bool retry,
                                    const QList<PlannedShift>& loaded, const std::function<QString()>& newKey);

// The filter pill's words: the label colour's name ("Label" outside the palette) or the member's name.
[[nodiscard]] QString filterLabel(const AppLocalizations& texts, const QString& filter, const ProfilesById& members);
// What the filter sheet offers: the week's label colours and workers, each in order of first appearance.
struct FilterChoices {
  QStringList colours;
  QStringList workers;
};
[[nodiscard]] FilterChoices filterChoices(const QList<PlannedShift>& shifts);

// What approving a swap onto `taker` would clash with in the shown week: another shift of theirs at that
// time first, else time they are marked away; none when the request's shift is not in the week.
[[nodiscard]] std::optional<QString> swapClash(const AppLocalizations& texts, const SwapRequest& request,
                                               const QString& taker, const QString& takerName,
                                               const QList<PlannedShift>& week, const QList<Unavailability>& away,
                                               const QString& zone);

// "7.5h"; a negative time reads 0h.
[[nodiscard]] QString hoursText(const AppLocalizations& texts, std::chrono::microseconds worked);
// The card's hours line: the hours and, with a break, " · 30 min break".
[[nodiscard]] QString shiftHoursLine(const AppLocalizations& texts, const PlannedShift& shift);

struct WeekSummary {
  int drafts = 0;
  std::chrono::microseconds planned{0};  // published shifts with a worker
  QStringList people;                    // workers of published shifts, in first appearance
  int awayPeople = 0;                    // distinct workers with an approved entry
  int waiting = 0;                       // entries waiting for a decision
};
[[nodiscard]] WeekSummary weekSummaryOf(const QList<PlannedShift>& shifts, const QList<Unavailability>& away);

struct TotalsRow {
  QString workerId;
  std::chrono::microseconds published{0};
  std::chrono::microseconds draft{0};
  QList<QDate> days;  // days of the published shifts, in order, once each
  [[nodiscard]] bool over() const { return published > std::chrono::hours(48); }
};
// Published totals longest first (ties in first appearance), then draft-only workers.
[[nodiscard]] QList<TotalsRow> totalsRowsOf(const QList<PlannedShift>& shifts, const QString& zone);
// Every published shift's worked time, open ones too.
[[nodiscard]] std::chrono::microseconds publishedHeadline(const QList<PlannedShift>& shifts);

}  // namespace app
