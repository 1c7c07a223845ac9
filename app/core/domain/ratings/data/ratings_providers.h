#pragma once
// What the rating views watch. Everything in `ratingProviders` is refreshed together after a rating
// is saved or removed, by the live feed on changes of "work_ratings" and by the session reset.

#include "app/core/domain/ratings/data/ratings_repository.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QHash>

class QObject;

namespace app {

// One assignee's share of a task.
struct TaskRatingKey {
  QString taskId;
  QString workerId;
  bool operator==(const TaskRatingKey&) const = default;
};
[[nodiscard]] size_t qHash(const TaskRatingKey& key, size_t seed = 0);

namespace ratings_providers {

RatingsRepository makeRatingsRepository(pobi::Ref& ref);
QCoro::Task<RatingStats> readStats(pobi::Ref& ref, const QString& workerId);
QCoro::Task<QList<WorkRating>> readWorkerRatings(pobi::Ref& ref, const QString& workerId);
QCoro::Task<std::optional<WorkRating>> readFlatRating(pobi::Ref& ref, const QString& assignmentFlatId);
QCoro::Task<std::optional<WorkRating>> readJobRating(pobi::Ref& ref, const QString& jobId);
QCoro::Task<std::optional<WorkRating>> readTaskRating(pobi::Ref& ref, const TaskRatingKey& key);
QCoro::Task<DayRatings> readDayRatings(pobi::Ref& ref, const QDate& day);
QCoro::Task<Punctuality> readPunctuality(pobi::Ref& ref, const QString& workerId);
QCoro::Task<QHash<QString, RatingStats>> readOrgStats(pobi::Ref& ref);

}  // namespace ratings_providers

inline const pobi::Provider<RatingsRepository> ratingsRepositoryProvider{
    QStringLiteral("ratingsRepositoryProvider"), ratings_providers::makeRatingsRepository};
inline const pobi::FutureProviderFamily<RatingStats, QString> ratingStatsProvider{
    QStringLiteral("ratingStatsProvider"), ratings_providers::readStats, pobi::Lifetime::autoDispose};
// Newest first, at most 50.
inline const pobi::FutureProviderFamily<QList<WorkRating>, QString> workerRatingsProvider{
    QStringLiteral("workerRatingsProvider"), ratings_providers::readWorkerRatings, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<std::optional<WorkRating>, QString> flatRatingProvider{
    QStringLiteral("flatRatingProvider"), ratings_providers::readFlatRating, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<std::optional<WorkRating>, QString> jobRatingProvider{
    QStringLiteral("jobRatingProvider"), ratings_providers::readJobRating, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<std::optional<WorkRating>, TaskRatingKey> taskRatingProvider{
    QStringLiteral("taskRatingProvider"), ratings_providers::readTaskRating, pobi::Lifetime::autoDispose};
// The ratings of the day's flats and jobs; follows the day's rounds and jobs.
inline const pobi::FutureProviderFamily<DayRatings, QDate> dayRatingsProvider{
    QStringLiteral("dayRatingsProvider"), ratings_providers::readDayRatings, pobi::Lifetime::autoDispose};
// The last 90 days.
inline const pobi::FutureProviderFamily<Punctuality, QString> workerPunctualityProvider{
    QStringLiteral("workerPunctualityProvider"), ratings_providers::readPunctuality, pobi::Lifetime::autoDispose};
// Every worker's summary the member may read, by worker id; kept for the session.
inline const pobi::FutureProvider<QHash<QString, RatingStats>> orgRatingStatsProvider{
    QStringLiteral("orgRatingStatsProvider"), ratings_providers::readOrgStats};

// Every provider of `ratingProviders`, in its order, each family with all its members.
void invalidateRatingsOf(pobi::ProviderContainer& container);
// The same from a view; nothing once the view has left its scope.
void invalidateRatings(const QObject* view);

}  // namespace app
