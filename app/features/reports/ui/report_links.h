#pragma once
// The day report opens the work it lists (housekeeping's flat and linen, maintenance's job, the task)
// and the assistant on that day; the app's composition puts the makers here when the library loads.

#include "app/core/domain/housekeeping/data/housekeeping_models.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using ReportWorkScreenMaker = std::function<QWidget*(pobi::ProviderContainer& container, const QString& id)>;
ReportWorkScreenMaker& reportFlatScreenMaker();
ReportWorkScreenMaker& reportJobScreenMaker();
ReportWorkScreenMaker& reportTaskScreenMaker();

using ReportFlatLinenScreenMaker = std::function<QWidget*(pobi::ProviderContainer& container, const Flat& flat)>;
ReportFlatLinenScreenMaker& reportFlatLinenScreenMaker();

using ReportAssistantScreenMaker = std::function<QWidget*(pobi::ProviderContainer& container, QDate day)>;
ReportAssistantScreenMaker& reportAssistantScreenMaker();

}  // namespace app
