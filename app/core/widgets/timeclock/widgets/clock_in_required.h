#pragma once
// Work (a flat, a maintenance job) starts only on the clock. Admins and managers are never stopped,
// and neither is anyone whose running shift the app cannot be sure of: only a known "not clocked in"
// stops the work.
#include "app/core/domain/timeclock/data/shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace app {

[[nodiscard]] bool mayBeginWork(const std::optional<Shift>& shift, bool isManager, bool unsure);

// Yes: go on. No: the member was told to clock in first (while `context` was still shown). `noun`
// names the work twice in the notice. Never fails.
[[nodiscard]] QCoro::Task<bool> ensureClockedIn(QWidget* context, pobi::ProviderContainer& providers, bool required,
                                                QString noun);

}  // namespace app
