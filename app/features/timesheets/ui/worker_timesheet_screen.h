#pragma once
// One worker's timesheet and pay for a range: the totals, the approval state, the weeks and days with
// their shifts, and what the office and the worker may do with them. The office opens it for a
// worker (openWorkerTimesheet); the worker's own view embeds it.

#include "app/core/auth/profile.h"
#include "app/core/domain/timesheets/data/pay_overview_providers.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/ui/behaviour/action_guards.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class AsyncView;
class PayrollExportRow;

struct WorkerTimesheetOptions {
  bool ownView = false;     // the signed-in member's own hours
  bool standalone = false;  // its own page, with its own title
  std::optional<QDate> initialStart;
  std::optional<QDate> initialEnd;
  std::function<void(QDate)> onOpenDay;  // own view: the worker's route of that day
};

class WorkerTimesheetScreen : public QWidget {
  Q_OBJECT
 public:
  // Opens the request to change a shift's times; true when a request was sent. Set at start-up by
  // the feature that owns that sheet; while it is empty the worker is offered no change button.
  using RequestChange = std::function<QCoro::Task<bool>(QWidget* context, Shift shift)>;
  static RequestChange& requestChangeHook();

  // What approving a range paid: at approval, and what is still pending, in pence.
  struct Approved {
    qint64 paidPence = 0;
    qint64 pendingPence = 0;
  };
  // Opens the approve period sheet for the range; none when it closed without approving. Set at
  // start-up by the admin pay screens; while it is empty no approve button shows.
  using Approve = std::function<QCoro::Task<std::optional<Approved>>(QWidget* context, TimesheetQuery query, Profile worker)>;
  static Approve& approveHook();
  // The toast after an approval.
  [[nodiscard]] static QString approvedText(const AppLocalizations& texts, const Approved& approved);

  WorkerTimesheetScreen(pobi::ProviderContainer& container, Profile worker, WorkerTimesheetOptions options = {},
                        QWidget* parent = nullptr);

  [[nodiscard]] QDate start() const { return start_; }
  [[nodiscard]] QDate end() const { return end_; }
  [[nodiscard]] TimesheetQuery query() const { return {worker_.id(), start_, end_}; }
  void setRange(QDate start, QDate end);
  // The pay providers of this worker and range, and the balances of every range.
  void refresh();
  // The pay figures of `workerId` over `range`, reloaded in `container`: what a write reaches also
  // when the screen that made it has closed meanwhile.
  static void refreshIn(pobi::ProviderContainer& container, const TimesheetQuery& range, const QString& workerId);

 private:
  void render();
  QWidget* build(const Timesheet& timesheet);
  void toast(const QString& text, bool ok);
  QCoro::Task<void> unlock(PayPeriod period, qint64 paidPence);
  QCoro::Task<void> editNote(Shift shift);
  QCoro::Task<void> shiftMenu(Shift shift, QDate day);
  // The office's tap on a day: the time clock's day of that date and worker.
  QCoro::Task<void> openClockDayOf(QDate day);
  QCoro::Task<void> requestChange(Shift shift);
  QCoro::Task<void> approve();
  QCoro::Task<void> addAdjustment(Timesheet timesheet, AdjustmentDirection direction);
  QCoro::Task<void> removeAdjustment(PayAdjustment adjustment);
  QCoro::Task<void> recordPayment();
  QCoro::Task<void> history();
  QCoro::Task<void> showChanges(Shift shift);
  QCoro::Task<void> paySettings();
  [[nodiscard]] QWidget* paySettingsButton();  // admin office only

  pobi::ProviderContainer& container_;
  Profile worker_;
  WorkerTimesheetOptions options_;
  QDate start_, end_;
  bool busy_ = false;
  bool saving_ = false;  // an adjustment or a payment is being written
  bool menuOpen_ = false;
  OneAtATime dayGuard_;
  QSet<QDate> collapsed_;
  std::optional<Profile> viewer_;
  QList<PayPeriod> periods_;
  QList<PaySettlement> settlements_;
  std::optional<PayCadence> cadence_;
  std::optional<PaidSplit> paidSplit_;
  QList<DateRange> pending_;
  // Shifts of the own view with a change request waiting.
  QSet<QString> requested_;
  std::optional<WorkerPayBalance> balance_;
  std::optional<UnapprovedPay> unapproved_;
  QHash<QString, Profile> members_;
  AsyncView* view_ = nullptr;
  QWidget* gate_ = nullptr;
  QPointer<PayrollExportRow> personExport_;  // moved into each new page
  pobi::WatchScope* watch_ = nullptr;
  pobi::Subscription cadenceSub_;
};

// Pushes the office's view of a worker's timesheet from `place`, on its own page.
void openWorkerTimesheet(QWidget* place, const Profile& worker, std::optional<QDate> start = std::nullopt,
                         std::optional<QDate> end = std::nullopt);

}  // namespace app
