#pragma once
// The handyman's own jobs of one day as cards under a day navigator: place, status, address, notes,
// the office's note and progress chips. A card opens the job beside the list on a desktop window,
// pushed on a phone. It paints first from the device copy of the day's last read.
#include "app/features/maintenance/data/maintenance_job.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QHash>
#include <QWidget>

#include <functional>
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

// One job of the day.
class MyJobCard : public QWidget {
  Q_OBJECT
 public:
  MyJobCard(MaintenanceJob job, std::function<void()> onTap, QWidget* parent = nullptr);
  [[nodiscard]] const MaintenanceJob& job() const { return job_; }
  [[nodiscard]] QString statusText() const;

 private:
  MaintenanceJob job_;
};

class HandymanTodayScreen : public QWidget {
  Q_OBJECT
 public:
  explicit HandymanTodayScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] std::optional<QDate> shownDay() const { return day_; }
  void shift(int delta);
  void refresh();
  [[nodiscard]] MyJobCard* card(const QString& jobId) const { return cards_.value(jobId); }
  void open(const QString& jobId);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void render();

  pobi::ProviderContainer& providers_;
  std::optional<QDate> day_;
  std::optional<QDate> lastToday_;
  pobi::WatchScope* watch_;
  QVBoxLayout* column_;
  QVBoxLayout* header_;
  DayNavigator* navigator_;
  QWidget* confirmSlot_;
  QString confirmKey_;
  QWidget* dayDone_;
  maintenance_views::StateSlot* stateSlot_;
  QWidget* cardsBox_;
  QString shownKey_;
  QHash<QString, MyJobCard*> cards_;
};

}  // namespace app
