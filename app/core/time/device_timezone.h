#pragma once
// The device's own time zone, asked through the "pobi/timezone" channel.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

// The zone name the host reports when the database knows it; none for no answer, an empty or unknown
// name, or any channel failure.
QCoro::Task<std::optional<QString>> deviceTimezone();

}  // namespace app
