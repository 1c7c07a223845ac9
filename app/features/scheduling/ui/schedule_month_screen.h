#pragma once
// A whole month of planned shifts as a Monday-first calendar with a few coloured dots per day. It
// reads the month one week window at a time, through the same week reads the board uses. The board
// opens it to jump to a day (a tap answers the day); the worker's schedule to look ahead (a tap lists
// the day's shifts in a sheet).
#include "app/core/domain/scheduling/data/planned_shift.h"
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

// What a day's cell marks: up to three dot colours and how many shifts go beyond them.
struct MonthDayDots {
  QList<QColor> dots;
  int more = 0;
};
[[nodiscard]] MonthDayDots monthDayDots(const QList<PlannedShift>& shifts);
// The Mondays of the rows that show `month`: from the week holding its first day to the one
// holding its last.
[[nodiscard]] QList<QDate> monthWeekStarts(QDate month);

class ScheduleMonthScreen : public QWidget {
  Q_OBJECT
 public:
  ScheduleMonthScreen(pobi::ProviderContainer& container, QDate initialDay, bool showDays, QWidget* parent = nullptr);
  ~ScheduleMonthScreen() override;
  [[nodiscard]] QDate month() const { return month_; }
  void stepMonth(int months);
  // What a tap on a day does: answers the day, or opens the day's sheet.
  void tapDay(QDate day);

 private:
  void render();
  QCoro::Task<void> showDay(QDate day, QList<PlannedShift> shifts, QString zone);
  pobi::ProviderContainer& container_;
  bool showDays_;
  QDate month_;
  QHash<QDate, QList<PlannedShift>> byDay_;
  QString zone_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* body_ = nullptr;
};

// The day tapped; none when the page was left.
QCoro::Task<std::optional<QDate>> pickDayInMonth(QWidget* context, pobi::ProviderContainer& container, QDate initialDay);

}  // namespace app
