#pragma once
// The card of a worker's timesheet that lists the range's days: a heading with the range and the
// total time, week bands when the range spans weeks, a row per day with its shifts, pay day line and
// notes, and one line for a run of empty days.

#include "app/core/domain/timesheets/logic/timesheet_builder.h"

#include <QSet>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace app {

struct PeriodBlockInputs {
  Timesheet timesheet;
  bool showMoney = false;
  bool ownView = false;
  bool locked = false;  // a locked period covers the range's first day
  QString zone;         // the organisation's
  std::function<void(const Shift&)> onEditNote;
  std::function<void(const Shift&)> onRequestChange;  // own view only
  QSet<QString> requested;                            // shifts whose change request waits
  std::function<void(const Shift&)> onShowChanges;
  std::function<void(QDate)> onOpenDay;
  std::function<void(const Shift&, QDate)> onShiftMenu;  // office only
  QSet<QDate> collapsed;                                 // weeks hidden at first
  std::function<void(const QSet<QDate>&)> onCollapsed;   // the host keeps them across rebuilds
};

class PeriodBlock : public QWidget {
  Q_OBJECT
 public:
  explicit PeriodBlock(PeriodBlockInputs inputs, QWidget* parent = nullptr);

  // Weeks whose days are hidden, by their first day; kept while the block lives.
  [[nodiscard]] const QSet<QDate>& collapsed() const { return collapsed_; }
  void toggleWeek(QDate weekStart);

 private:
  void rebuild();
  QWidget* dayRow(const TimesheetDay& day, bool readOnly);

  PeriodBlockInputs in_;
  QSet<QDate> collapsed_;
  QVBoxLayout* rows_;
};

namespace period_block {
// Empty days that are not pay days, two or more in a row within a week, folded into one line:
// each item is (first, last) of a run or of a single day shown on its own row.
struct DaySpan {
  QDate first;
  QDate last;
  bool folded = false;
};
[[nodiscard]] QList<DaySpan> spansOf(const TimesheetWeek& week, const Timesheet& timesheet);
// The shift's clock-out falls on a later date than its clock-in, in its own zone.
[[nodiscard]] bool endsNextDay(const Shift& shift);
}  // namespace period_block

}  // namespace app
