/*
 * Handles the location side of a clock-out and explains a refused location permission.
 * clockOutPosition() asks for permission first and takes a fix only when it is granted; on a
 * refusal it hands over to explainLocationRefusal() and returns once that is done. Its result
 * tells the caller whether to stop, write with a fix, write without one, or report a failure.
 */
#include "app/features/timeclock/ui/widgets/clock_write_failures.h"

#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/features/timeclock/ui/location_permission_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/location/location.h"
#include "platform/ui/navigator.h"

#include <QPointer>

namespace app {

QCoro::Task<void> explainLocationRefusal(QWidget* context, pobi::ProviderContainer& container,
                                         LocationPermissionResult result, QString verb) {
  // A toast alone is used for the other refusals. Without a navigator the page is skipped and the
  // task simply ends.
  if (result == LocationPermissionResult::deniedForever || result == LocationPermissionResult::serviceOff) {
    pobi::Navigator* nav = pobi::Navigator::of(context, true);
    if (!nav) co_return;
    auto pushing = nav->pushPage(new LocationPermissionScreen(container, LocationDisclosureMode::denied),
                                 QStringLiteral("location-permission"));
    co_await std::move(pushing);
    co_return;
  }
  AppFeedback::info(context, AppLocalizations::of(context).clockLocationNeeded(verb));
}

QCoro::Task<ClockOutPosition> clockOutPosition(QWidget* context, pobi::ProviderContainer& container,
                                               bool locationSkipped, QString verb) {
  ClockOutPosition out;
  if (locationSkipped) co_return out;
  QPointer<QWidget> shown(context);
  const std::shared_ptr<LocationService> location = container.read(locationServiceProvider);
  auto asking = location->ensurePunchPermission();
  const LocationPermissionResult permission = co_await std::move(asking);
  if (!locationAllowed(permission)) {
    // Set before the widget is tested, so the caller learns of the refusal even when nothing can
    // be shown.
    out.refused = true;
    if (shown) {
      auto explaining = explainLocationRefusal(shown, container, permission, verb);
      co_await std::move(explaining);
    }
    co_return out;
  }
  try {
    auto fixing = location->currentFix();
    out.fix = co_await std::move(fixing);
  } catch (const LocationFixUnavailable&) {
    // No position in time: the clock-out goes on without one.
  } catch (const pobi::PositionError&) {
    // Nor when the position source itself fails (a desktop with nothing behind it).
  } catch (...) {
    // Carried back as a value, not thrown, so the caller can treat it together with a failed
    // write.
    out.failure = std::current_exception();
  }
  co_return out;
}

}  // namespace app
