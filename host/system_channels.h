#pragma once

namespace pobi {
class Channels;
}

namespace host {

// The zone this device is given in the environment, before the system's: a demo's desktop stands
// where its team works (scripts/run sets the team's), whatever zone the machine's clock runs in.
inline constexpr const char* kDeviceZoneVariable = "POBI_DEVICE_TIMEZONE";

// "get" on "pobi/timezone": the given or the system's IANA zone name, or null when it has none.
void registerTimezoneChannel(pobi::Channels& channels);

}  // namespace host
