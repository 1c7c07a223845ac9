#pragma once
// A day's route opens the live board of housekeeping for that day and worker, and the worker's own
// hours of the timesheets feature; the app's composition puts the makers here when the library loads.

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using DayBoardScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers, QDate day, const QString& workerId)>;
DayBoardScreenMaker& dayBoardScreenMaker();

using OwnTimesheetScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers, QDate day)>;
OwnTimesheetScreenMaker& ownTimesheetScreenMaker();

}  // namespace app
