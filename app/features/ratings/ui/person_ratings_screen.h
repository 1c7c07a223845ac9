#pragma once
// One member's ratings: who they are, how often their cleanings kept to the usual time over the last
// 90 days, their average, and the list of rated work, each row opening the flat, job or task.

#include "app/core/domain/ratings/data/work_rating.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class PersonRatingsScreen : public QWidget {
  Q_OBJECT
 public:
  // Without a member id: the signed-in member's own ratings. `titled`: the page it is pushed in
  // carries the title, so the screen shows no bar of its own.
  PersonRatingsScreen(pobi::ProviderContainer& container, std::optional<QString> personId = std::nullopt,
                      QWidget* parent = nullptr, bool titled = false);

 private:
  void render();
  QWidget* personCard(const QString& memberId, bool own);
  QWidget* onTimeCard(const QString& memberId);
  QWidget* averageCard(const QString& memberId);
  QWidget* ratingRow(const WorkRating& rating, bool adminView);

  pobi::ProviderContainer& container_;
  std::optional<QString> personId_;
  bool titled_ = false;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* page_ = nullptr;
};

// Pushes the screen as a full page.
void openPersonRatings(QWidget* context, pobi::ProviderContainer& container, std::optional<QString> personId);

}  // namespace app
