#pragma once
// The signed-in member's own time clock: whether they are clocked in, and the three actions on
// their own shift (clock in, pause or resume, clock out). It is the one place a clock-in starts.
// Whether the member is clocked in always comes from the shift it is given.
#include "app/core/domain/timeclock/data/location_service.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "platform/async/clock.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class ClockHero;
class IdleClockCard;
class PointerTip;
class RunningTimerCard;

class MyClockCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr qint64 kArrivalWaitMs = 2'000;
  // The large hero of the worker's home, or the small card of the manager's clock day.
  enum class Layout { hero, compact };

  explicit MyClockCard(pobi::ProviderContainer& container, Layout layout = Layout::hero, QWidget* parent = nullptr);
  ~MyClockCard() override;

  // The running shift as activeShiftProvider answers it, or none.
  void setShift(std::optional<Shift> shift);
  [[nodiscard]] const std::optional<Shift>& shift() const { return shift_; }
  [[nodiscard]] ClockHero* hero() const { return hero_; }
  [[nodiscard]] IdleClockCard* idleCard() const { return idle_; }
  [[nodiscard]] RunningTimerCard* timerCard() const { return timer_; }
  [[nodiscard]] bool busy() const { return busy_; }

  // The card's actions; each returns when it is over and never fails.
  QCoro::Task<void> clockIn();
  QCoro::Task<void> clockOut(Shift shift);
  QCoro::Task<void> setPaused(Shift shift, bool pause);

 private:
  void render();
  void setBusy(bool busy);
  void refreshClocks();
  void bumpOnRedraw(const QString& id);
  void bumpAfterFrame();
  QCoro::Task<bool> ensureDisclosed();
  QCoro::Task<void> requirePrecise();
  QCoro::Task<bool> goWithoutLocation(bool manager);
  QCoro::Task<void> clockInFailed(std::exception_ptr error);
  struct Failure {
    std::exception_ptr error;
  };
  QCoro::Task<Failure> showElsewhere(ElsewhereShift other);
  QCoro::Task<void> openShift();

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  ClockHero* hero_ = nullptr;
  IdleClockCard* idle_ = nullptr;
  RunningTimerCard* timer_ = nullptr;
  PointerTip* tip_ = nullptr;
  std::optional<Shift> shift_;
  bool busy_ = false;
  bool sheetOpen_ = false;
  std::optional<QString> arrivalId_;
  pobi::Timer arrival_;
};

}  // namespace app
