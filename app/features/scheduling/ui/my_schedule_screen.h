#pragma once
// The member's own schedule: their coming shifts (acknowledged, to-do lines ticked, a swap asked or
// withdrawn), the open shifts they may take, and their availability. Also the home's row that names
// the next shift and leads here.
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class AsyncView;
class SegmentTrack;
struct SwapRequest;

enum class MyScheduleTab { schedule, open, availability };

class MyScheduleScreen : public QWidget {
  Q_OBJECT
 public:
  MyScheduleScreen(pobi::ProviderContainer& container, MyScheduleTab tab, std::optional<QDate> focusDay = {},
                   QWidget* parent = nullptr);
  [[nodiscard]] MyScheduleTab tab() const { return tab_; }
  void setTab(MyScheduleTab tab);

  QCoro::Task<void> acknowledge(QString shiftId);
  QCoro::Task<void> tick(QString lineId, bool done);
  QCoro::Task<void> claim(PlannedShift shift, QString zone);
  QCoro::Task<void> shiftMenu(PlannedShift shift, std::optional<SwapRequest> request);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void render();
  QWidget* scheduleBody();
  QWidget* openBody();
  QWidget* availabilityBody();

  pobi::ProviderContainer& container_;
  MyScheduleTab tab_;
  std::optional<MyScheduleTab> shownTab_;
  std::optional<QDate> focusDay_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* page_ = nullptr;
  QPointer<SegmentTrack> track_;
  QWidget* body_ = nullptr;
};

// The home row's second line; `shifts` none while the list has not loaded.
[[nodiscard]] QString scheduleSubtitle(const AppLocalizations& t, const std::optional<QList<PlannedShift>>& shifts,
                                       const QString& zone);

// The worker home's row: the next shift, leading to the schedule.
class MyScheduleCard : public QWidget {
  Q_OBJECT
 public:
  explicit MyScheduleCard(pobi::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* row_ = nullptr;
  QString shown_;
};

}  // namespace app
