#pragma once
// The signed-in member's own hours and pay: their pay period holding a day (today by default),
// shown in the timesheet's own view. A new period starts a fresh timesheet.

#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pobi {
class WatchScope;
}

namespace app {


class WorkerOwnTimesheetScreen : public QWidget {
  Q_OBJECT
 public:
  explicit WorkerOwnTimesheetScreen(pobi::ProviderContainer& container, std::optional<QDate> day = std::nullopt,
                                    QWidget* parent = nullptr);

  [[nodiscard]] WorkerTimesheetScreen* timesheet() const { return inner_; }

 private:
  void render();
  void show(QWidget* view, const QString& key);

  pobi::ProviderContainer& container_;
  std::optional<QDate> day_;
  QString shownKey_;
  QPointer<QWidget> shown_;
  QPointer<WorkerTimesheetScreen> inner_;
  pobi::WatchScope* watch_;
};

}  // namespace app
