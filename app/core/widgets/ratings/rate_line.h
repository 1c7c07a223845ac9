#pragma once
// The rating lines under finished work, for admins and managers only: the current stars with "Rate"
// or "Change rating", which opens the rate sheet, and the line naming who rated it.

#include "app/core/domain/ratings/data/ratings_repository.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class RateLine : public QWidget {
  Q_OBJECT
 public:
  // One target: a flat, a job, or a task with the assignee's worker id.
  struct Spec {
    QString orgId;
    QString title;
    std::optional<pobi::Instant> workDate{};
    RateTarget target{};
    QString key{};
    // Given: shown before the stars, as the lead cards do.
    std::optional<QString> label{};
  };
  RateLine(pobi::ProviderContainer& container, Spec spec, QWidget* parent = nullptr);
  // Whether the line shows anything (the viewer may rate).
  [[nodiscard]] bool shown() const { return shown_; }
  [[nodiscard]] const std::optional<WorkRating>& rating() const { return rating_; }

 private:
  void render();

  Spec spec_;
  pobi::WatchScope* watch_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  std::optional<WorkRating> rating_;
  bool shown_ = false;
};

class RatedByLine : public QWidget {
  Q_OBJECT
 public:
  // The flat's line when a flat id is given, else the job's.
  RatedByLine(pobi::ProviderContainer& container, std::optional<QString> assignmentFlatId,
              std::optional<QString> maintenanceJobId, QWidget* parent = nullptr);

 private:
  void render();

  std::optional<QString> flatId_;
  std::optional<QString> jobId_;
  pobi::WatchScope* watch_ = nullptr;
  QHBoxLayout* row_ = nullptr;
};

// The rating row of a finished flat's or job's lead card: a label with the rate line beside it and
// the rated-by line under them.
[[nodiscard]] QWidget* ratingRow(pobi::ProviderContainer& container, const QString& label, RateLine::Spec spec);

}  // namespace app
