#pragma once
// Before a worker's clock-out: open mandatory tasks refuse it; unfinished flats and jobs of the day
// ask first. Admins and managers pass.
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>

class QWidget;

namespace app {

class AppLocalizations;

// "2 flats · 1 job": the counts of the confirmation, flats first, present parts only.
[[nodiscard]] QString unfinishedCounts(const AppLocalizations& texts, int flats, int jobs);
// One "• name" line per entry.
[[nodiscard]] QString bulletLines(const QStringList& names);

// Yes: the clock-out may go on. `beforeSheet` runs just before a sheet is shown. Never fails.
[[nodiscard]] QCoro::Task<bool> ensureMayClockOut(QWidget* context, pobi::ProviderContainer& providers,
                                                  std::function<void()> beforeSheet);

}  // namespace app
