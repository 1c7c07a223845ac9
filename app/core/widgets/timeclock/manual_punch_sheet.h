#pragma once
// The office records, corrects or removes a worker's shift by hand. Times are entered as wall times
// of the shift's zone (the organisation's for a new shift; saving reads them in the worker's own
// zone when the worker has one); the backend keeps every change in the shift's history.
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/time/work_clock.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class GlassPlainField;

// True when the sheet saved or deleted; false when it closed without a change.
QCoro::Task<bool> showManualPunchSheet(QWidget* context, QDate day, std::optional<Shift> existing = std::nullopt);

// The remove question of the sheet and the row menu: the trimmed reason (maybe empty), or none when
// cancelled.
QCoro::Task<std::optional<QString>> askRemoveReason(QWidget* context);

class ManualPunchSheet : public QWidget {
  Q_OBJECT
 public:
  ManualPunchSheet(pobi::ProviderContainer& container, QDate day, std::optional<Shift> existing,
                   QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& workerId() const { return workerId_; }
  [[nodiscard]] const WallTime& clockIn() const { return clockIn_; }
  [[nodiscard]] const std::optional<WallTime>& clockOut() const { return clockOut_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] bool busy() const { return saving_ || deleting_; }

  // What the controls do.
  void chooseWorker(const QString& id);
  void setClockIn(const WallTime& wall);
  void setClockOut(const std::optional<WallTime>& wall);
  void setNote(const QString& text);
  void setReason(const QString& text);
  QCoro::Task<void> save();
  QCoro::Task<void> confirmDelete();

 private:
  void render();
  void renderState();
  void fail(const QString& message);
  QCoro::Task<void> pickWorker();
  QCoro::Task<void> pickMoment(bool clockIn);
  [[nodiscard]] QString zoneLabel() const;

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  QDate day_;
  std::optional<Shift> existing_;
  std::optional<QString> workerId_;
  WallTime clockIn_;
  std::optional<WallTime> clockOut_;
  QString note_;
  QString reason_;
  bool saving_ = false;
  bool deleting_ = false;
  std::optional<QString> error_;
  QWidget* workerBox_ = nullptr;
  QWidget* timesBox_ = nullptr;
  QWidget* errorBox_ = nullptr;
  QWidget* buttonsBox_ = nullptr;
  GlassPlainField* noteField_ = nullptr;
  GlassPlainField* reasonField_ = nullptr;
};

}  // namespace app
