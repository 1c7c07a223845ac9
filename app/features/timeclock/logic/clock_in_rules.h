#pragma once
// The decisions of a clock-in, apart from the card that asks and draws: what a punch permission lets
// the clock-in do, whether a plan is looked for, and what the member is told when it fails.
#include "app/core/domain/timeclock/data/location_service.h"

#include <QString>

#include <exception>
#include <optional>

namespace app {

class AppLocalizations;
class OrgSettings;

// After asking for punch permission: on with location, or first the reason there is none (the
// member may then go on without location).
enum class PermissionStep { withLocation, askForPrecise, explainRefusal };
[[nodiscard]] PermissionStep permissionStep(LocationPermissionResult result);

// The minutes before a plan's start from which it allows a clock-in, when this member needs a plan
// at all: only where the organisation asks for one, and never for admins and managers. Settings not
// read yet ask for none.
[[nodiscard]] std::optional<int> planWindowFor(const OrgSettings* settings, bool manager);

// What the card does with a failed clock-in.
enum class ClockInFailureStep {
  noPlan,          // the organisation clocks in only on a plan, and none is in reach
  periodLocked,    // the day lies in an approved pay period
  alreadyRunning,  // the server holds a running shift: look for it in another organisation, else refresh
  refresh,         // the device found the shift running: refresh, say nothing
  noFix,           // no position: said in words, with Try again
  unexpected,      // reported, and the failure toast with Try again
};

struct ClockInFailure {
  ClockInFailureStep step = ClockInFailureStep::unexpected;
  bool haptic = false;  // the failure haptic first
  QString message;      // the error toast's words; empty for none or for the failure toast's own
};

// A failed clock-in, the server's refusals of it read by their codes.
[[nodiscard]] ClockInFailure clockInFailure(std::exception_ptr error, const AppLocalizations& t);
// Any other failure on the way: a failed switch away from a shift elsewhere, say.
[[nodiscard]] ClockInFailure clockInOtherFailure(std::exception_ptr error, const AppLocalizations& t);

}  // namespace app
