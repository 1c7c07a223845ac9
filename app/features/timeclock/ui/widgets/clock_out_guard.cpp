/*
 * Runs the checks before a clock-out in a fixed order and answers yes or no. The worker's profile
 * comes first, then the tasks that block, then unfinished flats and jobs; the first check that
 * settles the matter ends the run. Lookups and sheets go through ClockDoorHooks, and the two text
 * helpers build what the sheets say. Exceptions from the lookups are caught here, and each has a
 * set outcome.
 */
#include "app/features/timeclock/ui/widgets/clock_out_guard.h"

#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/time/work_clock.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QWidget>

namespace app {

// With flats 0 and jobs 3 the text holds the jobs part alone, without a separator; with both at 0
// it is empty.
QString unfinishedCounts(const AppLocalizations& texts, int flats, int jobs) {
  QStringList parts;
  if (flats > 0) parts << texts.notifRoundFlats(flats);
  if (jobs > 0) parts << texts.clockOutUnfinishedJobs(jobs);
  return parts.join(QStringLiteral(" · "));
}

QString bulletLines(const QStringList& names) {
  QStringList lines;
  for (const QString& name : names) lines << QStringLiteral("• ") + name;
  return lines.join(QLatin1Char('\n'));
}

QCoro::Task<bool> ensureMayClockOut(QWidget* context, pobi::ProviderContainer& providers,
                                    std::function<void()> beforeSheet) {
  // The widget may be destroyed during an await, so each later use tests this pointer first.
  QPointer<QWidget> shown = context;
  std::optional<Profile> me;
  try {
    const auto profile = providers.read(profileProvider);
    if (const ProfileValue* loaded = profile.valueOrNull()) me = *loaded;
  } catch (...) {
  }
  // A profile that is not loaded passes like an admin's: the checks below need the member's id.
  if (!me || me->hasAdminAccess()) co_return true;

  QDate day = OrgClock::today();
  QString zone = OrgClock::timezone();
  try {
    // Held in locals: a pointer into read()'s temporary would dangle inside the if.
    const auto todayValue = providers.read(orgTodayProvider);
    if (const QDate* today = todayValue.valueOrNull()) day = *today;
    const auto zoneValue = providers.read(orgTimezoneProvider);
    if (const QString* known = zoneValue.valueOrNull()) zone = *known;
  } catch (...) {
  }

  ClockDoorHooks& hooks = ClockDoorHooks::instance();
  QStringList blocking;
  // A failed lookup leaves the list empty, so the run goes on to the unfinished work.
  try {
    blocking = co_await hooks.blockingTasks(providers, day, zone, me->id());
  } catch (...) {
  }
  if (!blocking.isEmpty()) {
    if (shown) {
      if (beforeSheet) beforeSheet();
      const AppLocalizations& t = AppLocalizations::of(shown);
      const QString title = t.clockOutMandatoryTitle();
      const QString body = t.clockOutMandatoryBody(bulletLines(blocking));
      co_await hooks.notice(shown, title, body);
    }
    co_return false;
  }

  QStringList flats;
  QStringList jobs;
  // Both lookups share one try: if the jobs fail, flats already found are dropped too.
  try {
    flats = co_await hooks.unfinishedFlats(providers, day);
    jobs = co_await hooks.unfinishedJobs(providers, day);
  } catch (...) {
    co_return true;  // a lookup that fails lets the clock-out through
  }
  if (flats.isEmpty() && jobs.isEmpty()) co_return true;
  // There is unfinished work but no widget left to ask on, so the answer is no.
  if (!shown) co_return false;

  if (beforeSheet) beforeSheet();
  const AppLocalizations& t = AppLocalizations::of(shown);
  const QString counts = unfinishedCounts(t, int(flats.size()), int(jobs.size()));
  DoorConfirm ask;
  ask.title = t.clockOutUnfinishedTitle();
  ask.body = t.clockOutUnfinishedBody(counts, bulletLines(flats + jobs));
  ask.confirmLabel = t.clockOutAnyway();
  ask.cancelLabel = t.clockOutGoBack();
  ask.danger = true;
  const bool confirmed = co_await hooks.confirm(shown, ask);
  co_return confirmed;
}

}  // namespace app
