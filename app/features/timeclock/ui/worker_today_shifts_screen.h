#pragma once
// The member's own shifts of the organisation's today, grouped by calendar day, each with its
// clock-in and clock-out times, zones and places, and a worked total per day.
#include "app/core/domain/timeclock/data/shift.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <chrono>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class AsyncView;

struct ShiftDay {
  QDate date;
  QList<Shift> shifts;
  // Finished shifts' worked time; running shifts add nothing.
  [[nodiscard]] std::chrono::microseconds total() const;
};

// Neighbours on the same date of their own zone are one day; the list's order decides.
[[nodiscard]] QList<ShiftDay> groupShiftsByDay(const QList<Shift>& shifts);
// "45m", "1h 5m".
[[nodiscard]] QString dayTotalText(const AppLocalizations& texts, std::chrono::microseconds total);

class WorkerTodayShiftsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit WorkerTodayShiftsScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  void reload();

 private:
  void render();
  QWidget* build(const QList<Shift>& shifts);

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  AsyncView* view_;
};

}  // namespace app
