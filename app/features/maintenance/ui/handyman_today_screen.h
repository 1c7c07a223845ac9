#pragma once
// The handyman's own jobs of one day as cards under a day navigator: place, guests' arrival,
// status, reminders, address, notes, the office's note and progress chips. A card opens the job beside the list on a desktop window,
// pushed on a phone. It paints first from the device copy of the day's last read.
#include "app/core/domain/day_list/data/day_status.h"
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/ui/shell/split_page.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QHash>
#include <QTime>
#include <QCoroTask>
#include <QWidget>

#include <memory>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

namespace maintenance_views {
class StateSlot;
class DayPageChrome;
}
class DayNavigator;

// One job of the day, with its flat's arrival time and reminders of that day.
class MyJobCard : public QWidget {
  Q_OBJECT
 public:
  MyJobCard(MaintenanceJob job, std::function<void()> onTap, std::optional<QTime> eta = std::nullopt,
            DayFlags flags = {}, QWidget* parent = nullptr);
  [[nodiscard]] const MaintenanceJob& job() const { return job_; }
  [[nodiscard]] QString statusText() const;

 private:
  MaintenanceJob job_;
};

class HandymanTodayScreen : public QWidget, public PaneRootScreen {
  Q_OBJECT
 public:
  explicit HandymanTodayScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  ~HandymanTodayScreen() override;
  [[nodiscard]] std::optional<QDate> shownDay() const { return day_; }
  void shift(int delta);
  // Pull to refresh and the refresh button: the jobs, arrival times and reminders read again.
  void refresh();
  [[nodiscard]] MyJobCard* card(const QString& jobId) const { return cards_.value(jobId); }
  void open(const QString& jobId);

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  QCoro::Task<void> pickDay();

  pobi::ProviderContainer& providers_;
  std::optional<QDate> day_;
  std::optional<QDate> lastToday_;
  pobi::WatchScope* watch_;
  QVBoxLayout* column_;
  QVBoxLayout* header_;
  DayNavigator* navigator_;
  std::unique_ptr<maintenance_views::DayPageChrome> chrome_;
  QWidget* confirmSlot_;
  QString confirmKey_;
  QWidget* dayDone_;
  maintenance_views::StateSlot* stateSlot_;
  QWidget* cardsBox_;
  QString shownKey_;
  QHash<QString, MyJobCard*> cards_;
};

}  // namespace app
