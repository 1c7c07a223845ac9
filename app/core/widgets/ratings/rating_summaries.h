#pragma once
// Read-only summaries of a worker's stars: the large average with a bar per star value, the compact
// badge beside a name, and a profile's ratings card with the latest ratings.

#include "app/core/domain/ratings/data/work_rating.h"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class QLayout;

namespace app {

class AppLocalizations;

// Empties a view's layout before it is filled again, its nested rows too: a row's views belong to
// the view, not to the row, so deleting the row alone would leave them painted under the new ones.
void clearRatingRows(QLayout* layout);

// "4.3": one decimal.
[[nodiscard]] QString averageText(double average);
// The line beside a rating's stars: its place and work day, joined by " · ".
[[nodiscard]] QString ratingPlaceLine(const WorkRating& rating, const QString& localeName);

// A white card with rounded corners and a thin border around `child`.
class RatingsCard : public QWidget {
  Q_OBJECT
 public:
  explicit RatingsCard(QWidget* child, double radius = 22, QMargins padding = QMargins(16, 14, 16, 14),
                       QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double radius_;
};

// The thin rule between a card's rows.
[[nodiscard]] QWidget* ratingsHairline();

// A rounded bar split in proportion from the start edge: a dark part for `good`, a red part for `bad`,
// 2 apart when both show; a part of zero is left out.
class SplitBar : public QWidget {
  Q_OBJECT
 public:
  struct Look {
    int height = 8;
    double redOpacity = 1;
    bool roundEachPart = false;  // else the bar's ends are round and the parts meet the gap square
  };
  SplitBar(int good, int bad, Look look, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int good_;
  int bad_;
  Look look_;
};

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
