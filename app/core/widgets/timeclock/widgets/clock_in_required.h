#pragma once
// The checks before work (a flat, a maintenance job) starts: is the member on the clock, and is
// another flat or job of theirs already running? Each answers true (go on) or false (stop; the
// member was told why). Admins and managers are never stopped by the clock, and neither is anyone
// whose running shift the app cannot be sure of: only a known "not clocked in" stops the work. A
// check that cannot find out lets the member go on: the backend's refusals have the last word.
#include "app/core/domain/housekeeping/logic/progress_machine.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace app {

[[nodiscard]] bool mayBeginWork(const std::optional<Shift>& shift, bool isManager, bool unsure);

// Yes: go on. No: the member was told to clock in first (while `context` was still shown). `noun`
// names the work twice in the notice. Never fails.
[[nodiscard]] QCoro::Task<bool> ensureClockedIn(QWidget* context, pobi::ProviderContainer& providers, bool required,
                                                QString noun);

// The flat and the job being changed, which must not count against themselves.
struct OngoingBesides {
  std::optional<QString> assignmentFlatId;
  std::optional<QString> jobId;
};

// On the clock when the change starts the flat; no change needs nothing.
[[nodiscard]] QCoro::Task<bool> canBeginFlat(QWidget* context, pobi::ProviderContainer& providers,
                                             std::optional<ProgressChange> change);
[[nodiscard]] QCoro::Task<bool> canTickFlat(QWidget* context, pobi::ProviderContainer& providers);
// Nothing else running when the change starts the flat or moves it to in progress. Asks the backend
// only; a start still waiting in the outbox is the caller's to look at.
[[nodiscard]] QCoro::Task<bool> ensureOnlyFlatInProgress(QWidget* context, pobi::ProviderContainer& providers,
                                                         QString assignmentFlatId,
                                                         std::optional<ProgressChange> change);
// No other running (not paused) flat or maintenance job of the signed-in member.
[[nodiscard]] QCoro::Task<bool> ensureNothingOngoing(QWidget* context, pobi::ProviderContainer& providers,
                                                     bool starting, OngoingBesides besides = {});

}  // namespace app
