#pragma once
// The board's rate link under finished work: "Rate", or a star with the number of stars once rated;
// a tap opens the rate sheet. Reads the day's ratings itself, so the rows around it need not.

#include "app/core/domain/ratings/data/ratings_repository.h"

#include <QDate>
#include <QWidget>

class QHBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class DayRateLink : public QWidget {
  Q_OBJECT
 public:
  struct Spec {
    QDate day;
    QString orgId;
    QString title;
    std::optional<pobi::Instant> workDate{};
    RateTarget target{};  // a flat or a job
    QString key{};
    // The page's providers; found above the link once it stands in the page when none.
    pobi::ProviderContainer* providers = nullptr;
  };
  explicit DayRateLink(Spec spec, QWidget* parent = nullptr);
  [[nodiscard]] const std::optional<WorkRating>& rating() const { return rating_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void render();

  Spec spec_;
  pobi::WatchScope* watch_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  std::optional<WorkRating> rating_;
};

}  // namespace app
