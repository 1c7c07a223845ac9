#pragma once
// The board's day report link opens the reports feature's screen; reports stand above housekeeping, so
// the app's composition puts the opener here when the library loads.

#include <QDate>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using DayReportOpener = std::function<void(QWidget* context, pobi::ProviderContainer& providers, QDate day)>;
DayReportOpener& dayReportOpener();

}  // namespace app
