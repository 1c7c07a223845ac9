#pragma once
// The member's own shifts of the organisation's today, grouped by calendar day, each with its
// clock-in and clock-out times, zones and places, and a worked total per day that moves with the
// minutes while a shift of the day runs and the page is on screen.
#include "app/core/domain/timeclock/data/shift.h"
#include "platform/async/clock.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class AsyncView;
class StyledText;

struct ShiftDay {
  QDate date;
  QList<Shift> shifts;
  // Worked time: finished shifts' up to their clock-out, a running one's up to `now`.
  [[nodiscard]] std::chrono::microseconds total(const pobi::Instant& now) const;
  [[nodiscard]] bool running() const;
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

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void render();
  QWidget* build(const QList<Shift>& shifts);
  [[nodiscard]] pobi::Instant now() const;
  // Writes the running days' totals again, and asks for the next minute while one runs on screen.
  void refreshTotals();
  void syncTicking();

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  AsyncView* view_;
  std::vector<std::pair<QPointer<StyledText>, ShiftDay>> totals_;
  pobi::Timer tick_;
};

}  // namespace app
