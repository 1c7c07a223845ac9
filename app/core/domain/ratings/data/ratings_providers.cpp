/*
 * Backs the rating views with reads that each go through one watched repository, and says when the
 * cached answers are dropped. A reader takes the repository, awaits its query and returns the
 * parsed result; the day's read first awaits the rounds and jobs whose ids it needs. One shared
 * list of invalidations serves saves made from a view, the live feed and the session reset. The
 * last two are hooked up while the program's static objects are initialised, before a view asks
 * for anything.
 */
#include "app/core/domain/ratings/data/ratings_providers.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"

namespace app {

// Mixes in both ids because equality compares both: two workers on one task are two separate keys.
size_t qHash(const TaskRatingKey& key, size_t seed) { return qHashMulti(seed, key.taskId, key.workerId); }

namespace ratings_providers {

namespace {

// 90 × 86,400 = 7,776,000 seconds; the LL suffix keeps the product in 64 bits.
constexpr qint64 kPunctualityWindowSecs = 90LL * 86400;

}  // namespace

RatingsRepository makeRatingsRepository(pobi::Ref& ref) { return RatingsRepository(ref.watch(supabaseClientProvider)); }

QCoro::Task<RatingStats> readStats(pobi::Ref& ref, const QString& workerId) {
  KeepFor::keepFor(ref);
  // Held by value in the coroutine's frame, so the object that stats() runs on is still there when
  // the read resumes.
  const RatingsRepository repo = ref.watch(ratingsRepositoryProvider);
  co_return co_await repo.stats(workerId);
}

QCoro::Task<QList<WorkRating>> readWorkerRatings(pobi::Ref& ref, const QString& workerId) {
  KeepFor::keepFor(ref);
  const RatingsRepository repo = ref.watch(ratingsRepositoryProvider);
  co_return co_await repo.forWorker(workerId);
}

QCoro::Task<std::optional<WorkRating>> readFlatRating(pobi::Ref& ref, const QString& assignmentFlatId) {
  KeepFor::keepFor(ref);
  const RatingsRepository repo = ref.watch(ratingsRepositoryProvider);
  co_return co_await repo.forFlat(assignmentFlatId);
}

QCoro::Task<std::optional<WorkRating>> readJobRating(pobi::Ref& ref, const QString& jobId) {
  KeepFor::keepFor(ref);
  const RatingsRepository repo = ref.watch(ratingsRepositoryProvider);
  co_return co_await repo.forJob(jobId);
}

QCoro::Task<std::optional<WorkRating>> readTaskRating(pobi::Ref& ref, const TaskRatingKey& key) {
  KeepFor::keepFor(ref);
  const RatingsRepository repo = ref.watch(ratingsRepositoryProvider);
  co_return co_await repo.forTask(key.taskId, key.workerId);
}

QCoro::Task<DayRatings> readDayRatings(pobi::Ref& ref, const QDate& day) {
  KeepFor::keepFor(ref);
  const RatingsRepository repo = ref.watch(ratingsRepositoryProvider);
  const QList<DailyAssignment> rounds = co_await ref.future(dayAssignmentsProvider(day));
  const QList<MaintenanceJob> jobs = co_await ref.future(maintenanceDayProvider(day));
  // A day without rounds or jobs leaves both lists empty; forDay then answers an empty list and
  // DayRatings is built from that.
  QStringList flatIds, jobIds;
  for (const DailyAssignment& round : rounds)
    for (const AssignmentFlat& f : round.flats) flatIds << f.id;
  for (const MaintenanceJob& j : jobs) jobIds << j.id;
  const QList<WorkRating> ratings = co_await repo.forDay(flatIds, jobIds);
  co_return DayRatings::of(ratings);
}

QCoro::Task<Punctuality> readPunctuality(pobi::Ref& ref, const QString& workerId) {
  KeepFor::keepFor(ref);
  const RatingsRepository repo = ref.watch(ratingsRepositoryProvider);
  // The window is counted back from the moment of the read, so a cached answer keeps its old start
  // until it is read again.
  co_return co_await repo.punctuality(workerId, pobi::Instant::now().addSecs(-kPunctualityWindowSecs));
}

QCoro::Task<QHash<QString, RatingStats>> readOrgStats(pobi::Ref& ref) {
  // No keepFor here: this provider is not declared autoDispose, so its answer stays until it is
  // invalidated.
  const RatingsRepository repo = ref.watch(ratingsRepositoryProvider);
  co_return co_await repo.orgStats();
}

}  // namespace ratings_providers

// Punctuality is not in this list, so a saved rating leaves it cached; the session reset below
// drops it on its own.
void invalidateRatingsOf(pobi::ProviderContainer& c) {
  c.invalidate(ratingStatsProvider);
  c.invalidate(workerRatingsProvider);
  c.invalidate(flatRatingProvider);
  c.invalidate(jobRatingProvider);
  c.invalidate(dayRatingsProvider);
  c.invalidate(taskRatingProvider);
  c.invalidate(orgRatingStatsProvider);
}

void invalidateRatings(const QObject* view) {
  if (!view) return;
  // Only StateError is swallowed; any other exception reaches the caller.
  try {
    invalidateRatingsOf(ProvidersOf::providers(view));
  } catch (const pobi::StateError&) {
    // The view has left its scope.
  }
}

namespace {

const bool kRatingsLive = LiveInvalidations::instance().add(QStringLiteral("ratingProviders"), invalidateRatingsOf);

// One member's ratings are not the next one's.
const bool kRatingsReset = OrgScopedCaches::instance().add(
    OrgCacheStep::ratingStats, QStringLiteral("ratingStats"), [](pobi::ProviderContainer& c) {
      c.invalidate(orgRatingStatsProvider);
      invalidateRatingsOf(c);
      c.invalidate(workerPunctualityProvider);
    });

}  // namespace

}  // namespace app
