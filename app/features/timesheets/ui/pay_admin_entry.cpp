// The admin pay sheets the worker timesheet opens: approval goes through the approve period sheet.
#include "app/core/data/providers_of.h"
#include "app/features/timesheets/ui/approve_period_sheet.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"

namespace app {

namespace {

QCoro::Task<std::optional<WorkerTimesheetScreen::Approved>> approveFromTimesheet(QWidget* context, TimesheetQuery query,
                                                                                  Profile worker) {
  auto opening = showApprovePeriodSheet(context, ProvidersOf::providers(context), std::move(query), std::move(worker));
  const std::optional<ApprovalResult> approved = co_await std::move(opening);
  if (!approved) co_return std::nullopt;
  co_return WorkerTimesheetScreen::Approved{.paidPence = approved->paidPence, .pendingPence = approved->pendingPence};
}

const bool kApproveEntry = (WorkerTimesheetScreen::approveHook() = approveFromTimesheet, true);

}  // namespace

}  // namespace app
