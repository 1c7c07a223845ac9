#pragma once
// The desktop's power state for "pobi/power" and "pobi/power/changes", read over the system bus:
// the power-profiles daemon's "power-saver" profile, or UPower's battery running low. Where neither
// service is on the bus, "isLowPower" answers nothing (an empty value, not a flag) and the changes end
// at once: no exception is thrown on that path, which every start on such a machine takes.

#include <QString>

#include <optional>

namespace pobi {
class Channels;
}

namespace host {

// Low power: the power-saver profile, or on battery at UPower's "low" warning level or worse.
[[nodiscard]] bool lowPowerFrom(const std::optional<QString>& activeProfile, std::optional<bool> onBattery,
                                std::optional<uint> warningLevel);

void registerPowerChannels(pobi::Channels& channels);

}  // namespace host
