#pragma once
// Read-only summaries of a worker's stars: the large average with a bar per star value, the compact
// badge beside a name, and a profile's ratings card with the latest ratings.

#include "app/features/ratings/data/work_rating.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

// "4.3": one decimal.
[[nodiscard]] QString averageText(double average);
// The line beside a rating's stars: its place and work day, joined by " · ".
[[nodiscard]] QString ratingPlaceLine(const WorkRating& rating, const QString& localeName);

class RatingAverage : public QWidget {
  Q_OBJECT
 public:
  explicit RatingAverage(const RatingStats& stats, QWidget* parent = nullptr);
  // The share of ratings with `stars` stars, 0..1.
  [[nodiscard]] static double barFill(const RatingStats& stats, int stars);
};

class RatingBadge : public QWidget {
  Q_OBJECT
 public:
  explicit RatingBadge(const RatingStats& stats, QWidget* parent = nullptr);
};

class RatingSummaryCard : public QWidget {
  Q_OBJECT
 public:
  RatingSummaryCard(const RatingStats& stats, const QList<WorkRating>& latest, std::function<void()> onSeeAll,
                    std::optional<QString> title = std::nullopt, QWidget* parent = nullptr);
};

}  // namespace app
