/*
 * Supplies the bodies of the maintenance providers and decides when their kept results are
 * dropped. A read fetches through the repository and then narrows or converts the answer where
 * needed; the clock-out guard reads through the member's day provider instead of asking the
 * repository itself. After a write, invalidateMaintenanceIn drops the results that a change of
 * jobs can alter. The constants at the end exist for their initialisers, which at program start
 * register the live refreshes, the resets for a change of member and the clock-out hook.
 */
#include "app/core/domain/maintenance/data/maintenance_providers.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/data/providers_of.h"
#include "app/core/data/read_now.h"
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/orgs/org_members.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

namespace app {

namespace {

// 30 days come to 2,592,000 seconds.
constexpr qint64 kUnfinishedLookBackSeconds = 30LL * 24 * 3600;
// Must stay below the life that signedUrlForPath asks for, or a photo held on screen would keep a
// dead link.
constexpr qint64 kPhotoLinkRenewMs = 3'000'000;

// A QDate carries no time of day, so a valid date comes back equal.
QDate dateOnly(const QDate& d) { return QDate(d.year(), d.month(), d.day()); }

}  // namespace

QCoro::Task<QList<MaintenanceJob>> readMaintenanceDay(pobi::Ref& ref, QDate day) {
  const MaintenanceRepository repo = ref.watch(maintenanceRepositoryProvider);
  co_return co_await repo.jobsOn(dateOnly(day));
}

// Without a profile the result is an empty list and no job query is sent.
QCoro::Task<QList<MaintenanceJob>> readMyMaintenanceDay(pobi::Ref& ref, QDate day) {
  const MaintenanceRepository repo = ref.watch(maintenanceRepositoryProvider);
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile) co_return QList<MaintenanceJob>{};
  const QList<MaintenanceJob> jobs = co_await repo.myJobsOn(dateOnly(day), profile->id(), profile->orgId());
  QList<MaintenanceJob> mine;
  // The query already filters by member and organisation; this checks the rows once more. A job
  // without a handyman never matches, since an empty optional differs from every id.
  for (const MaintenanceJob& j : jobs)
    if (j.handymanId == profile->id() && j.orgId == profile->orgId()) mine.append(j);
  co_return mine;
}

// The reads that call keepFor are those whose providers are declared autoDispose.
QCoro::Task<MaintenanceJob> readMaintenanceJob(pobi::Ref& ref, QString jobId) {
  KeepFor::keepFor(ref);
  const MaintenanceRepository repo = ref.watch(maintenanceRepositoryProvider);
  co_return co_await repo.job(jobId);
}

QCoro::Task<QList<JobUpdate>> readMaintenanceJobUpdates(pobi::Ref& ref, QString jobId) {
  KeepFor::keepFor(ref);
  const MaintenanceRepository repo = ref.watch(maintenanceRepositoryProvider);
  co_return co_await repo.jobUpdates(jobId);
}

QCoro::Task<QList<MaintenanceTemplateItem>> readMaintenanceTemplate(pobi::Ref& ref) {
  const MaintenanceRepository repo = ref.watch(maintenanceRepositoryProvider);
  co_return co_await repo.templateSteps();
}

// The repository reduces the key to its month, so 3 May and 20 May give the same counts.
QCoro::Task<QHash<QDate, int>> readMaintenanceMonth(pobi::Ref& ref, QDate anyDay) {
  KeepFor::keepFor(ref);
  const MaintenanceRepository repo = ref.watch(maintenanceRepositoryProvider);
  co_return co_await repo.jobCountsForMonth(anyDay);
}

QCoro::Task<int> readHomeJobCount(pobi::Ref& ref, QDate day) {
  const MaintenanceRepository repo = ref.watch(maintenanceRepositoryProvider);
  co_return co_await repo.jobCountOn(dateOnly(day));
}

// Built from the member list and not from jobs, so a maintenance write does not drop it; only the
// reset below does.
QCoro::Task<QList<Profile>> readHandymen(pobi::Ref& ref) {
  const QList<Profile> members = co_await ref.future(orgMembersProvider);
  QList<Profile> out;
  for (const Profile& p : members)
    if (p.isHandyman()) out.append(p);
  co_return out;
}

QCoro::Task<QList<UnfinishedJob>> readUnfinishedPastJobs(pobi::Ref& ref) {
  const MaintenanceRepository repo = ref.watch(maintenanceRepositoryProvider);
  const QDate today = co_await ref.future(orgTodayProvider);
  // With today at 31 January the range starts on 1 January. It also includes today, which is why
  // today is passed on to unfinishedJobsBefore as the bound.
  const QDate from = QDateTime(today, QTime(0, 0)).addSecs(-kUnfinishedLookBackSeconds).date();
  const QList<MaintenanceJob> jobs = co_await repo.jobsInRange(from, today);
  co_return unfinishedJobsBefore(jobs, today);
}

QCoro::Task<QString> readMaintenancePhotoUrl(pobi::Ref& ref, QString path) {
  KeepFor::keepFor(ref, {.maxAgeMs = kPhotoLinkRenewMs});
  const MaintenanceRepository repo = ref.watch(maintenanceRepositoryProvider);
  co_return co_await repo.signedUrlForPath(path);
}

// Leaves out comments, photo links, handymen and the optimistic step statuses; a write that
// changes one of those must refresh it separately.
void invalidateMaintenanceIn(pobi::ProviderContainer& c) {
  c.invalidate(maintenanceDayProvider);
  c.invalidate(myMaintenanceDayProvider);
  c.invalidate(maintenanceJobProvider);
  c.invalidate(maintenanceMonthProvider);
  c.invalidate(maintenanceTemplateProvider);
  c.invalidate(unfinishedPastJobsProvider);
  // The home's count of the day's jobs follows every change of jobs.
  c.invalidate(homeJobCountProvider);
}

// The pointer must be null or point to a live object. A StateError ends quietly here, while other
// exceptions reach the caller.
void invalidateMaintenance(const QObject* view) {
  if (!view) return;
  try {
    invalidateMaintenanceIn(ProvidersOf::providers(view));
  } catch (const pobi::StateError&) {
  }
}

// Paused and not started jobs count as unfinished too. The texts are fetched after the await, so
// no reference to them is held while the read is suspended.
QCoro::Task<QStringList> unfinishedJobsOfDay(pobi::ProviderContainer& providers, QDate day) {
  const auto member = myMaintenanceDayProvider(dateOnly(day));
  const QList<MaintenanceJob> jobs = co_await readNow(providers, member);
  QStringList names;
  const AppLocalizations& texts = uiTexts();
  for (const MaintenanceJob& j : jobs)
    if (j.progress != JobProgress::finished) names << j.placeName(texts);
  co_return names;
}

namespace {

using Container = pobi::ProviderContainer;
LiveInvalidations& live() { return LiveInvalidations::instance(); }

// Jobs, steps and photos written on another device show at once.
const bool kLiveMaintenance = live().add("invalidateMaintenanceIn", [](Container& c) { invalidateMaintenanceIn(c); });
// Comments need their own entry because invalidateMaintenanceIn does not drop them.
const bool kLiveJobUpdates = live().add(maintenanceJobUpdatesProvider);
const bool kLiveUnfinished = live().add(unfinishedPastJobsProvider);

// The day's work of the member who leaves is not the next one's.
const bool kMaintenanceReset = OrgScopedCaches::instance().add(
    OrgCacheStep::maintenance, QStringLiteral("maintenance"), [](Container& c) {
      // Beyond what a write drops, this also clears comments, handymen and the chosen step
      // statuses. A new provider holding a member's data belongs here as well.
      c.invalidate(maintenanceDayProvider);
      c.invalidate(myMaintenanceDayProvider);
      c.invalidate(maintenanceJobProvider);
      c.invalidate(maintenanceJobUpdatesProvider);
      c.invalidate(maintenanceTemplateProvider);
      c.invalidate(maintenanceMonthProvider);
      c.invalidate(handymenProvider);
      c.invalidate(unfinishedPastJobsProvider);
      c.invalidate(homeJobCountProvider);
      c.invalidate(stepStatusOverridesProvider);
    });
const bool kMaintenancePhotosReset = OrgScopedCaches::instance().add(
    OrgCacheStep::maintenancePhotos, QStringLiteral("maintenance photos"),
    [](Container& c) { c.invalidate(maintenancePhotoUrlProvider); });

// The clock-out guard asks for the member's unfinished jobs of the day.
const bool kClockOutJobs = (ClockDoorHooks::instance().unfinishedJobs = unfinishedJobsOfDay, true);

}  // namespace

}  // namespace app
