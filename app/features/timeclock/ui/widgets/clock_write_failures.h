#pragma once
// The steps both of the clock's screens take when location is refused, with what they read from a
// failed clock write.
#include "app/core/domain/timeclock/data/location_service.h"
#include "app/features/timeclock/logic/clock_refusals.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

class QWidget;

namespace app {

// Refused for good or location services off: the explanation page in its denied form, until it
// closes. Any other refusal: a toast that location is needed to `verb`.
QCoro::Task<void> explainLocationRefusal(QWidget* context, pobi::ProviderContainer& container,
                                         LocationPermissionResult result, QString verb);

// The position of a clock-out. A shift clocked in without location needs none. Without permission
// the refusal is explained and `refused` is set: the shift stays open. No position in time is no
// fix; any other failure of the fix comes back in `failure`.
struct ClockOutPosition {
  bool refused = false;
  std::optional<PunchFix> fix;
  std::exception_ptr failure;
};
QCoro::Task<ClockOutPosition> clockOutPosition(QWidget* context, pobi::ProviderContainer& container,
                                               bool locationSkipped, QString verb);

}  // namespace app
