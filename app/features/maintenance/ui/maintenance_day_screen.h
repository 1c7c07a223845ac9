#pragma once
// The managers' plan of one day's maintenance: the day's jobs grouped per handyman (the jobs nobody
// has yet first), each job with its status and steps; a job opens beside the list or pushed,
// "Assign a job" books a new one, and the month door opens the maintenance calendar.
#include "app/features/maintenance/data/maintenance_job.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

namespace maintenance_views {
class StateSlot;
}
class DayNavigator;

class MaintenanceDayScreen : public QWidget {
  Q_OBJECT
 public:
  MaintenanceDayScreen(pobi::ProviderContainer& providers, std::optional<QDate> day = std::nullopt,
                       QWidget* parent = nullptr);
  [[nodiscard]] std::optional<QDate> shownDay() const { return day_; }
  void shift(int delta);
  void open(const QString& jobId);
  void newJob();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void render();

  pobi::ProviderContainer& providers_;
  std::optional<QDate> day_;
  pobi::WatchScope* watch_;
  QVBoxLayout* column_;
  QVBoxLayout* header_;
  DayNavigator* navigator_;
  maintenance_views::StateSlot* stateSlot_;
  QWidget* groups_;
  QString shownKey_;
};

}  // namespace app
