#pragma once
// The organisation's guide opens on the assistant feature's screen; the app's composition puts the
// opener here when the library loads.

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using OrgGuideOpener = std::function<QCoro::Task<void>(QWidget* context, pobi::ProviderContainer& providers)>;
OrgGuideOpener& orgGuideOpener();

}  // namespace app
