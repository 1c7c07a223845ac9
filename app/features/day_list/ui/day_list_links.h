#pragma once
// A round's flat opens housekeeping's screen of it; the app's composition puts the maker here when the
// library loads.

#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using DayListFlatScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers, const QString& assignmentFlatId)>;
DayListFlatScreenMaker& dayListFlatScreenMaker();

}  // namespace app
