#pragma once
// Reads and writes of "work_ratings", the summaries of "worker_rating_stats" and the on-time record
// of "worker_punctuality". No role is checked here: the backend's row rules decide what a member
// reads and writes.

#include "app/core/domain/ratings/data/work_rating.h"
#include "platform/backend/backend_client.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QStringList>

#include <optional>

namespace app {

// The work one rating is about: a flat of a round, a job, or one assignee's share of a task.
struct RateTarget {
  std::optional<QString> assignmentFlatId;
  std::optional<QString> maintenanceJobId;
  std::optional<QString> taskId;
  std::optional<QString> workerId;
};

class RatingsRepository {
 public:
  explicit RatingsRepository(pobi::BackendClient* client) : client_(client) {}

  [[nodiscard]] QCoro::Task<std::optional<WorkRating>> forFlat(QString assignmentFlatId) const;
  [[nodiscard]] QCoro::Task<std::optional<WorkRating>> forJob(QString maintenanceJobId) const;
  [[nodiscard]] QCoro::Task<std::optional<WorkRating>> forTask(QString taskId, QString workerId) const;
  // Newest first, at most 50.
  [[nodiscard]] QCoro::Task<QList<WorkRating>> forWorker(QString workerId) const;
  // No request when both lists are empty.
  [[nodiscard]] QCoro::Task<QList<WorkRating>> forDay(QStringList flatIds, QStringList jobIds) const;
  [[nodiscard]] QCoro::Task<RatingStats> stats(QString workerId) const;
  [[nodiscard]] QCoro::Task<QHash<QString, RatingStats>> orgStats() const;
  // Looks the target's rating up again and changes its stars and note, or adds one. A flat wins over
  // a job, a job over a task; a task needs both its id and the worker's.
  [[nodiscard]] QCoro::Task<void> rate(RateTarget target, QString orgId, int stars, std::optional<QString> note) const;
  [[nodiscard]] QCoro::Task<void> remove(QString ratingId) const;
  // A backend without the procedure counts as no flats.
  [[nodiscard]] QCoro::Task<Punctuality> punctuality(QString workerId, pobi::Instant since) const;

  // The or-filter of a day's read; empty when both lists are.
  [[nodiscard]] static QString dayFilter(const QStringList& flatIds, const QStringList& jobIds);
  // The row a first rating inserts.
  [[nodiscard]] static QJsonObject insertRow(const RateTarget& target, const QString& orgId, int stars,
                                             const std::optional<QString>& note);
  // The procedure's answer: null, a list, or a failure.
  [[nodiscard]] static Punctuality punctualityOf(const QJsonValue& answer);

 private:
  [[nodiscard]] QCoro::Task<std::optional<WorkRating>> single(pobi::PostgrestQuery query) const;

  pobi::BackendClient* client_;
};

}  // namespace app
