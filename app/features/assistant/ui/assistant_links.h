#pragma once
// The guide's flat records open the place history feature's screen; the app's composition puts the
// opener here when the library loads.

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using FlatRecordsOpener = std::function<QCoro::Task<void>(QWidget* context, pobi::ProviderContainer& providers)>;
FlatRecordsOpener& flatRecordsOpener();

}  // namespace app
