#pragma once
// Picking files through the platform's picker.

#include "platform/device/device.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace app {

// None when the member cancels. A failure that is not the platform's own reaches the caller as a
// platform failure coded "pick_failed".
QCoro::Task<std::optional<pobi::PickedFile>> pickOneFile(pobi::FilePicker::Kind kind,
                                                         QStringList allowedExtensions = {});
// Empty when cancelled.
QCoro::Task<QList<pobi::PickedFile>> pickManyFiles(pobi::FilePicker::Kind kind);

}  // namespace app
