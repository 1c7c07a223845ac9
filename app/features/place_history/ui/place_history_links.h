#pragma once
// A cleaned flat's visit opens housekeeping's screen of it; housekeeping stands above this feature, so
// the app's composition puts the maker here when the library loads.

#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using FlatVisitScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers, const QString& assignmentFlatId)>;
FlatVisitScreenMaker& flatVisitScreenMaker();

}  // namespace app
