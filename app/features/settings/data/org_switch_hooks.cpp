// The time clock's "switch to that organisation" goes through the one organisation switch.
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/net/offline.h"
#include "app/core/orgs/switch_org.h"
#include "app/core/support/crash_reporting.h"

namespace app {

namespace {

QCoro::Task<void> switchFromClock(pobi::ProviderContainer& providers, QString orgId) {
  SwitchOrg switchOrg = providers.read(switchOrgProvider);
  try {
    co_await switchOrg(orgId);
  } catch (...) {
    // The member stays where they are; the clock card shows the same question next time.
    const std::exception_ptr error = std::current_exception();
    if (!looksOffline(error)) CrashReporting::report(QStringLiteral("clock_switch_org"), error);
  }
}

const bool kClockSwitch = (ClockDoorHooks::instance().switchOrg = switchFromClock, true);

}  // namespace

}  // namespace app
