/*
 * Gathers what the day report needs from the providers and passes it to the pure builders, which
 * do the sorting and counting. The two read functions serve the report and its supplies;
 * invalidateDayReport drops one day's inputs together with both results. The rest maps a section's
 * open or folded state to entries in a stored list, where a mark means "folded" for every section
 * except "ready".
 */
#include "app/features/reports/data/day_report_providers.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/card_folds.h"
#include "app/core/data/keep_for.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/admin/data/day_confirmations.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/time/work_clock.h"

#include <QWidget>

namespace app {

namespace day_report_providers {

// Each source is awaited before the next is requested, and the report is built only when all have
// arrived. `ref` and `day` are references used after suspension, so both must stay alive until the
// task ends.
QCoro::Task<DayReport> readDayReport(pobi::Ref& ref, const QDate& day) {
  KeepFor::keepFor(ref);
  const QString zone = co_await ref.future(orgTimezoneProvider);
  const QList<DailyAssignment> rounds = co_await ref.future(dayAssignmentsProvider(day));
  const QList<MaintenanceJob> jobs = co_await ref.future(maintenanceDayProvider(day));
  const QList<PlannedShift> planned = co_await ref.future(dayPlannedShiftsProvider(day));
  const QList<Shift> worked = co_await ref.future(orgTodayShiftsProvider(day));
  // Today a break now may be on a shift begun before the organisation's midnight.
  QList<Shift> runningNow;
  // "Today" is judged in the organisation's zone, not the device's. For other days the list stays
  // empty, so someone on a break now does not show up in a past day's report.
  if (day == orgDateNow(zone, pobi::Instant::nowOn(ref.clock())))
    runningNow = co_await ref.future(orgRunningShiftsProvider);
  const QList<DayConfirmation> confirmations = co_await ref.future(dayConfirmationsProvider(day));
  const QList<Task> tasks = co_await ref.future(orgTasksProvider);
  const QList<UnfinishedFlat> leftoverFlats = co_await ref.future(unfinishedPastFlatsProvider);
  const QList<UnfinishedJob> leftoverJobs = co_await ref.future(unfinishedPastJobsProvider);
  const QList<FlatOption> types = co_await ref.future(flatOptionsProvider(FlatOptionKind::type));
  const LinenRules rules = co_await ref.future(linenRulesProvider);
  const LinenByOwner own = co_await ref.future(flatLinenProvider);
  UsualMinutes usual;
  // Types without a maximum are left out of the map. Their flats can then never count as over
  // time, and the quick check falls back to a fixed ten minutes.
  for (const FlatOption& o : types)
    if (o.maxMinutes) usual.insert(o.id, *o.maxMinutes);
  co_return buildDayReport(rounds, confirmations, jobs, leftoverFlats, leftoverJobs, own, rules, usual,
                           pobi::Instant::now(), planned, worked, tasks, zone, runningNow);
}

QCoro::Task<QList<DayListRow>> readDayReportSupplies(pobi::Ref& ref, const QDate& day) {
  KeepFor::keepFor(ref);
  const QList<Flat> flats = co_await ref.future(flatsProvider);
  const QHash<QString, DayStatus> statuses = co_await ref.future(flatDayStatusesProvider(day));
  const QList<DailyAssignment> rounds = co_await ref.future(dayAssignmentsProvider(day));
  const QList<MaintenanceJob> jobs = co_await ref.future(maintenanceDayProvider(day));
  co_return buildDayListRows(rounds, flats, jobs, statuses);
}

}  // namespace day_report_providers

namespace {

// The report's folds keep a name of their own; what an earlier version kept is read once.
const bool kReportFoldsKey = CardFolds::keepGroupUnder(kReportFoldGroup, QStringLiteral("report.folded."));

// One organisation's day is not the next one's.
const bool kDayReportReset = OrgScopedCaches::instance().add(
    OrgCacheStep::housekeepingDay, QStringLiteral("dayReport"), [](pobi::ProviderContainer& c) {
      // Both families are named without a day here, whereas invalidateDayReport names a single
      // one.
      c.invalidate(dayReportProvider);
      c.invalidate(dayReportSuppliesProvider);
    });

}  // namespace

// The inputs are dropped before the two results built from them. The zone, flats, flat types,
// linen and leftovers are not dropped here. A new day-bound source in either read function needs
// its line here too.
void invalidateDayReport(const QWidget* view, const QDate& day) {
  if (!view) return;
  try {
    pobi::ProviderContainer& c = ProvidersOf::providers(view);
    c.invalidate(dayAssignmentsProvider(day));
    c.invalidate(maintenanceDayProvider(day));
    c.invalidate(dayPlannedShiftsProvider(day));
    c.invalidate(orgTodayShiftsProvider(day));
    c.invalidate(orgRunningShiftsProvider);
    c.invalidate(dayConfirmationsProvider(day));
    c.invalidate(orgTasksProvider);
    c.invalidate(flatDayStatusesProvider(day));
    c.invalidate(dayReportProvider(day));
    c.invalidate(dayReportSuppliesProvider(day));
  } catch (const pobi::StateError&) {
    // The view has left its scope.
  }
}

// "ready" is stored under another key because its mark has the opposite meaning: "open:ready" in
// the list opens it, while "linen" in the list folds the linen section.
QString reportFoldEntry(const QString& section) {
  return section == QLatin1String("ready") ? QStringLiteral("open:ready") : section;
}

// With an empty list every section is open except "ready".
bool reportCardOpen(const QStringList& folds, const QString& section) {
  const bool marked = folds.contains(reportFoldEntry(section));
  return section == QLatin1String("ready") ? marked : !marked;
}

void setReportCardOpen(pobi::ProviderContainer& c, const QString& section, bool open) {
  const QStringList folds = c.read(cardFoldsProvider(kReportFoldGroup));
  // toggle() flips the entry, so it is called only when the state differs; asking twice for "open"
  // must not fold the card again.
  if (reportCardOpen(folds, section) != open) c.notifier(cardFoldsProvider(kReportFoldGroup)).toggle(reportFoldEntry(section));
}

// Folding all marks every section but "ready" and clears "open:ready"; opening all does the
// reverse. Each section lands in exactly one of the two lists, so the result does not depend on
// the earlier state.
void setAllReportCards(pobi::ProviderContainer& c, bool fold) {
  QStringList marked, cleared;
  for (const QString& section : kReportSections) {
    const bool markMeansOpen = section == QLatin1String("ready");
    (fold != markMeansOpen ? marked : cleared) << reportFoldEntry(section);
  }
  CardFolds& folds = c.notifier(cardFoldsProvider(kReportFoldGroup));
  folds.setAll(cleared, false);
  folds.setAll(marked, true);
}

}  // namespace app
