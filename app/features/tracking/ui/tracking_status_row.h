#pragma once
// How well the route recorder works while a worker is clocked in: a quiet card leading to their own
// route when recording is healthy, otherwise a coloured box that opens a sheet on what to change in
// the device's settings. And the reminder to clock out while the location is recorded.
#include "app/core/domain/tracking/data/tracking_service.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <memory>

namespace app {

class TrackingStatusRow : public QWidget {
  Q_OBJECT
 public:
  TrackingStatusRow(TrackingStatus status, std::function<void()> onFix, std::function<void()> onOpenRoute = {},
                    QWidget* parent = nullptr);
  [[nodiscard]] const TrackingStatus& status() const { return status_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TrackingStatus status_;
};

// Follows the recorder's status; takes no room while it is not recording.
class ActiveTrackingStatusRow : public QWidget {
  Q_OBJECT
 public:
  explicit ActiveTrackingStatusRow(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] TrackingStatusRow* row() const { return row_; }
  // What the recorder published last; the row follows it.
  void follow(const TrackingStatus& status);

 private:
  pobi::ProviderContainer& providers_;
  TrackingStatusRow* row_ = nullptr;
  OneAtATime opening_;
  std::shared_ptr<TrackingService> service_;
};

// Completes when the sheet closes.
QCoro::Task<void> showTrackingFixSheet(QWidget* context, TrackingStatus status);

enum class ClockOutReminderOn { home, shift };

// Shows only while the recorder's health is full or limited.
class ClockOutReminder : public QWidget {
  Q_OBJECT
 public:
  ClockOutReminder(pobi::ProviderContainer& providers, ClockOutReminderOn on, QMargins padding,
                   QWidget* parent = nullptr);
  [[nodiscard]] bool showing() const { return notice_ != nullptr; }
  void follow(const TrackingStatus& status);

 private:
  ClockOutReminderOn on_;
  QWidget* notice_ = nullptr;
  std::shared_ptr<TrackingService> service_;
};

}  // namespace app
