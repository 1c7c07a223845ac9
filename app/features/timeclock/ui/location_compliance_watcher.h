#pragma once
// Stands around a shell and asks the location compliance check at start, on every return to the
// app and once a minute; when the check has just ended the member's shift for a location reason,
// it tells them why, what happened to their hours and how to start again. It has no look of its own.
#include "platform/async/clock.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLifecycleListener;
class AppLocalizations;

class LocationComplianceWatcher : public QWidget {
  Q_OBJECT
 public:
  static constexpr qint64 kIntervalMs = 60'000;
  // The automatic clock-out reason the check ended the running shift with, or none.
  using Check = std::function<QCoro::Task<std::optional<QString>>(pobi::ProviderContainer&)>;

  // `child` is shown unchanged and taken over; `check` none: the time clock's own check.
  LocationComplianceWatcher(pobi::ProviderContainer& container, QWidget* child, Check check = {},
                            QWidget* parent = nullptr);
  ~LocationComplianceWatcher() override;

  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] bool checking() const { return checking_; }
  [[nodiscard]] AppLifecycleListener* lifecycle() const { return lifecycle_; }

  // The first of the explanation's three paragraphs, by reason.
  [[nodiscard]] static QString reasonText(const AppLocalizations& texts, const QString& reason);
  // Runs one check unless one (or its explanation) is still open.
  QCoro::Task<void> check();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void armTimer();
  QCoro::Task<void> explain(QString reason);

  pobi::ProviderContainer& container_;
  QWidget* child_;
  Check check_;
  AppLifecycleListener* lifecycle_ = nullptr;
  pobi::Timer timer_;
  bool checking_ = false;
  bool shownOnce_ = false;
};

}  // namespace app
