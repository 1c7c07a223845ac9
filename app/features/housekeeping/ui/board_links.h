#pragma once
// The board's day report link opens the reports feature's screen (reports stand above housekeeping), and
// a job or the maintenance day the maintenance feature's; the app's composition puts the hooks here
// when the library loads.

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using DayReportOpener = std::function<void(QWidget* context, pobi::ProviderContainer& providers, QDate day)>;
DayReportOpener& dayReportOpener();

using BoardJobScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers, const QString& jobId)>;
BoardJobScreenMaker& boardJobScreenMaker();

using MaintenanceDayScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers, QDate day)>;
MaintenanceDayScreenMaker& maintenanceDayScreenMaker();

}  // namespace app
