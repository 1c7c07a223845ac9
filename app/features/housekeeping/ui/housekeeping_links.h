#pragma once
// A flat's or a building's past visits open the place history feature's screen, and a flat's guide
// the assistant's; the app's composition puts the openers here when the library loads.

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using PlaceHistoryOpener = std::function<QCoro::Task<void>(QWidget* context, pobi::ProviderContainer& providers,
                                                           std::optional<QString> flatId, std::optional<QString> buildingId)>;
PlaceHistoryOpener& placeHistoryOpener();

using FlatGuideOpener = std::function<QCoro::Task<void>(QWidget* context, pobi::ProviderContainer& providers,
                                                        QString flatId, QString flatName)>;
FlatGuideOpener& flatGuideOpener();

}  // namespace app
