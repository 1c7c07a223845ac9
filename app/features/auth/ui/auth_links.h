#pragma once
// The first questions explain the location ask on the time clock's screen of it; the app's composition
// puts the maker here when the library loads.

#include "app/core/domain/timeclock/data/location_service.h"

#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using LocationPermissionScreenMaker = std::function<QWidget*(pobi::ProviderContainer& container, LocationDisclosureMode mode)>;
LocationPermissionScreenMaker& locationPermissionScreenMaker();

}  // namespace app
