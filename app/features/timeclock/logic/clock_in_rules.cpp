/*
 * Turns the outcomes around a clock-in into the next step for the screen: what to do after a
 * location permission answer, whether a plan is needed, and how to present a failure. Failures go
 * through clockInFailure(), which tests for known backend refusals and passes the rest to
 * clockInOtherFailure().
 */
#include "app/features/timeclock/logic/clock_in_rules.h"

#include "app/core/orgs/org_settings.h"
#include "app/core/domain/timeclock/data/shift_transitions.h"
#include "app/features/timeclock/logic/clock_refusals.h"
#include "app/l10n/app_localizations.h"
#include "platform/location/location.h"

namespace app {

PermissionStep permissionStep(LocationPermissionResult result) {
  // Only phones give an approximate position; it is too vague for a route.
  if (result == LocationPermissionResult::approximateOnly) return PermissionStep::askForPrecise;
  return locationAllowed(result) ? PermissionStep::withLocation : PermissionStep::explainRefusal;
}

// None means no plan is required, which is the case for managers and before settings are there;
// zero would still require one.
std::optional<int> planWindowFor(const OrgSettings* settings, bool manager) {
  if (!settings || !settings->clockInNeedsPlan() || manager) return std::nullopt;
  return settings->clockInEarlyMinutes();
}

ClockInFailure clockInFailure(std::exception_ptr error, const AppLocalizations& t) {
  if (refusedWith(error, kNoPlanForClockInCode)) return {ClockInFailureStep::noPlan, false, t.clockNoPlan()};
  if (refusedWith(error, "PL001")) return {ClockInFailureStep::periodLocked, true, t.clockPeriodLocked()};
  // Recognised by code and message together, and given no text of its own.
  if (const std::optional<BackendRefusal> refusal = backendRefusalOf(error);
      refusal && isRunningShiftRefusal(refusal->code, refusal->message))
    return {ClockInFailureStep::alreadyRunning, false, {}};
  return clockInOtherFailure(error, t);
}

ClockInFailure clockInOtherFailure(std::exception_ptr error, const AppLocalizations& t) {
  if (failedWith<ShiftStateError>(error)) return {ClockInFailureStep::refresh, false, {}};
  // A failed position source is no position, said in words, never a fault on our side.
  if (failedWith<LocationFixUnavailable>(error) || failedWith<pobi::PositionError>(error))
    return {ClockInFailureStep::noFix, true, t.clockNoFix()};
  // Whatever matched nothing above ends here with an empty text.
  return {ClockInFailureStep::unexpected, true, {}};
}

}  // namespace app
